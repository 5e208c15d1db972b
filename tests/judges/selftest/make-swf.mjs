// Hand-written SWF 8 movies for the judge's self-test: written byte by byte here, so the self-test
// does not depend on the library it is meant to check.
import zlib from "node:zlib";

// MSB-first bit writer (RECT, shape records).
class Bits {
  constructor() { this.out = []; this.acc = 0; this.n = 0; }
  ub(nbits, v) {
    if (v < 0 || v >= 2 ** nbits) throw new RangeError(`${v} does not fit ${nbits} unsigned bits`);
    for (let i = nbits - 1; i >= 0; i--) {
      this.acc = (this.acc << 1) | (Math.floor(v / 2 ** i) & 1);
      if (++this.n === 8) { this.out.push(this.acc); this.acc = 0; this.n = 0; }
    }
  }
  sb(nbits, v) {
    if (v < -(2 ** (nbits - 1)) || v >= 2 ** (nbits - 1)) throw new RangeError(`${v} does not fit ${nbits} signed bits`);
    this.ub(nbits, v < 0 ? v + 2 ** nbits : v);
  }
  bytes() { if (this.n) this.ub(8 - this.n, 0); return Buffer.from(this.out); }
}

const sbitsNeeded = (...vals) => Math.max(1, ...vals.map((v) => Math.abs(v).toString(2).length + 1));
const u16 = (v) => { const b = Buffer.alloc(2); b.writeUInt16LE(v); return b; };
const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v); return b; };
const i32 = (v) => { const b = Buffer.alloc(4); b.writeInt32LE(v); return b; };

function rect(xmin, xmax, ymin, ymax) {
  const b = new Bits(), n = sbitsNeeded(xmin, xmax, ymin, ymax);
  b.ub(5, n);
  for (const v of [xmin, xmax, ymin, ymax]) b.sb(n, v);
  return b.bytes();
}

export function tag(code, body = Buffer.alloc(0)) {
  if (body.length < 0x3f) return Buffer.concat([u16((code << 6) | body.length), body]);
  return Buffer.concat([u16((code << 6) | 0x3f), u32(body.length), body]);
}

// --- AVM1 actions
const action = (code, payload) =>
  code < 0x80 ? Buffer.from([code]) : Buffer.concat([Buffer.from([code]), u16(payload.length), payload]);
const pushStr = (s) => Buffer.concat([Buffer.from([0]), Buffer.from(s, "latin1"), Buffer.from([0])]);
const pushInt = (i) => Buffer.concat([Buffer.from([7]), i32(i)]);
export const traceStr = (s) => Buffer.concat([action(0x96, pushStr(s)), action(0x26)]);
export const traceSum = (a, b) => Buffer.concat([action(0x96, Buffer.concat([pushInt(a), pushInt(b)])),
  action(0x47), action(0x26)]);

// DefineShape with one solid fill: the rectangle (x0,y0)-(x1,y1) in twips.
function defineShapeRect(id, [x0, y0, x1, y1], [r, g, b]) {
  const head = Buffer.concat([u16(id), rect(x0, x1, y0, y1), Buffer.from([1, 0x00, r, g, b, 0])]);
  const bits = new Bits();
  bits.ub(4, 1); bits.ub(4, 0);                            // one fill bit, no line bits
  for (const flag of [0, 0, 0, 1, 0, 1]) bits.ub(1, flag); // style change: fill style 1, move to
  const n = sbitsNeeded(x0, y0);
  bits.ub(5, n); bits.sb(n, x0); bits.sb(n, y0);
  bits.ub(1, 1);
  const w = x1 - x0, h = y1 - y0;
  for (const [vertical, d] of [[0, w], [1, h], [0, -w], [1, -h]]) {
    const nb = sbitsNeeded(d);
    bits.ub(1, 1); bits.ub(1, 1); bits.ub(4, nb - 2);      // straight edge
    bits.ub(1, 0); bits.ub(1, vertical); bits.sb(nb, d);
  }
  bits.ub(1, 0); bits.ub(5, 0);                            // end of shape
  return tag(2, Buffer.concat([head, bits.bytes()]));
}

// A SWF 8 movie (FWS): background colour, optionally a rectangle in pixels [x0,y0,x1,y1] placed at
// depth 1, and one DoAction per frame (null for a frame without actions).
export function movie({ width = 300, height = 300, fps = 12, background = [255, 255, 255], box = [50, 50, 250, 250],
  boxColour = [255, 0, 0], frames = [null] } = {}) {
  const parts = [tag(69, u32(0)), tag(9, Buffer.from(background))];
  if (box) {
    parts.push(defineShapeRect(1, box.map((v) => v * 20), boxColour));
    parts.push(tag(26, Buffer.concat([Buffer.from([0x06]), u16(1), u16(1), Buffer.from([0])])));
  }
  for (const acts of frames) {
    if (acts) parts.push(tag(12, Buffer.concat([acts, Buffer.from([0])])));
    parts.push(tag(1));
  }
  parts.push(tag(0));
  const fpsFixed = Math.round(fps * 256);
  const rest = Buffer.concat([rect(0, width * 20, 0, height * 20), u16(fpsFixed), u16(frames.length), ...parts]);
  return Buffer.concat([Buffer.from("FWS"), Buffer.from([8]), u32(8 + rest.length), rest]);
}

export const toCws = (fws) => Buffer.concat([Buffer.from("CWS"), fws.subarray(3, 8), zlib.deflateSync(fws.subarray(8))]);
