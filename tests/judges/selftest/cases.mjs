// The self-test's movies and expectation files. Each case says whether the judges must pass it or which
// reasons (patterns) its failure must name.
import fs from "node:fs";
import path from "node:path";
import { movie, toCws, tag, traceStr, traceSum } from "./make-swf.mjs";

const RED = [255, 0, 0], WHITE = [255, 255, 255], BLUE = [0, 0, 255], GREEN = [0, 160, 0];
const helloActions = Buffer.concat([traceStr("hello"), traceSum(1, 2)]);
const hello = movie({ frames: [helloActions] });   // 300x300, white, red box (50,50)-(250,250)

// Samples on both sides of every edge of the red box: they hold only if the stage is shown at 1:1.
const helloPixels = [
  { x: 150, y: 150, rgb: RED }, { x: 10, y: 10, rgb: WHITE }, { x: 299, y: 299, rgb: WHITE },
  { x: 50, y: 50, rgb: RED }, { x: 49, y: 49, rgb: WHITE }, { x: 249, y: 249, rgb: RED }, { x: 250, y: 250, rgb: WHITE },
  { x: 49, y: 150, rgb: WHITE, tol: 0 }, { x: 250, y: 150, rgb: WHITE, tol: 0 },
];

const withLength = (swf, length) => { const b = Buffer.from(swf); b.writeUInt32LE(length, 4); return b; };

// name -> { swf, expect (object, or a raw string for the sidecar), want: "pass" | [RegExp, ...] }
const CASES = {
  "hello.swf": {
    swf: hello, want: "pass",
    expect: {
      trace: ["hello", "3"], pixels: helloPixels, notPixels: [{ x: 150, y: 150, rgb: WHITE }],
      parser: [{ path: "header.frame_count", equals: 1 }, { path: "header.frameRate", equals: 12 * 256 },
        { path: "header.frame_size", equals: { x_min: 0, x_max: 6000, y_min: 0, y_max: 6000 } },
        { path: "tags.1.type", equals: "SetBackgroundColor" }, { path: "tags.4.actions_decoded.1.action", equals: "Trace" }],
    },
  },
  "hello-cws.swf": { swf: toCws(hello), want: "pass", expect: { sameAs: "hello.swf", trace: ["hello", "3"] } },
  "nested/deeper/frames.swf": {
    swf: movie({ fps: 30, frames: Array.from({ length: 24 }, (_, i) => traceStr(`frame ${i + 1}`)) }),
    want: "pass", expect: { frames: 5, trace: ["frame 1", "frame 2", "frame 3", "frame 4", "frame 5"], sameAs: "../../frames-again.swf" },
  },
  "frames-again.swf": { swf: movie({ fps: 30, frames: Array.from({ length: 24 }, (_, i) => traceStr(`frame ${i + 1}`)) }), want: "pass" },
  "wide.swf": {
    swf: movie({ width: 640, height: 200, background: BLUE, box: [600, 150, 640, 200], boxColour: GREEN }),
    want: "pass",
    expect: { play: true, pixels: [{ x: 5, y: 5, rgb: BLUE }, { x: 620, y: 175, rgb: GREEN }, { x: 639, y: 199, rgb: GREEN },
      { x: 599, y: 175, rgb: BLUE }, { x: 620, y: 149, rgb: BLUE }] },
  },
  "big.swf": {   // larger than the browser window
    swf: movie({ width: 1200, height: 900, background: BLUE, box: [1100, 800, 1200, 900] }),
    want: "pass", expect: { pixels: [{ x: 1150, y: 850, rgb: RED }, { x: 1099, y: 850, rgb: BLUE }, { x: 20, y: 20, rgb: BLUE }] },
  },
  "parse-only.swf": { swf: hello, want: "pass", expect: { parser: [{ path: "tags.0.type", equals: "FileAttributes" }] } },
  "plain.swf": { swf: movie({ box: null }), want: "pass" },

  "bad-trace.swf": { swf: hello, expect: { trace: ["hello", "4"] }, want: [/trace line 2: expected "4", got "3"/] },
  "bad-trace-extra.swf": { swf: hello, expect: { trace: ["hello"] }, want: [/trace line 2: expected nothing, got "3"/] },
  "bad-frames.swf": {   // one frame too many played would show as an extra trace line
    swf: movie({ frames: [traceStr("one"), traceStr("two"), traceStr("three")] }),
    expect: { frames: 2, trace: ["one", "two", "three"] }, want: [/trace line 3: expected "three", got nothing/],
  },
  "bad-pixel.swf": { swf: hello, expect: { pixels: [{ x: 150, y: 150, rgb: BLUE }] }, want: [/pixel \(150,150\): expected rgb\(0,0,255\) ±16, got rgb\(255,0,0\)/] },
  "bad-notpixel.swf": { swf: hello, expect: { notPixels: [{ x: 150, y: 150, rgb: [250, 10, 5] }] }, want: [/pixel \(150,150\): .* must not be/] },
  "bad-outside.swf": { swf: hello, expect: { pixels: [{ x: 300, y: 10, rgb: WHITE }] }, want: [/pixel \(300,10\): outside the 300x300 stage/] },
  "bad-parser.swf": {
    swf: hello, expect: { parser: [{ path: "header.frame_count", equals: 2 }, { path: "tags.99.type", equals: "End" }] },
    want: [/parser header.frame_count: expected 2, got 1/, /parser tags.99.type: not found/],
  },
  "bad-sameas.swf": { swf: movie({ width: 640 }), expect: { sameAs: "hello.swf" }, want: [/sameAs hello.swf: differs at header.frame_size.x_max: 12800 vs 6000/] },
  "bad-sameas-missing.swf": { swf: hello, expect: { sameAs: "nowhere.swf" }, want: [/sameAs nowhere.swf: that file is missing/] },
  "bad-truncated.swf": { swf: hello.subarray(0, hello.length >> 1), want: [/header file length/, /swf-parser/] },
  "bad-length.swf": { swf: withLength(hello, hello.length + 1), want: [/header file length \d+ != actual uncompressed length/] },
  "bad-taglen.swf": {   // a DoAction whose declared length runs past the end of the file
    swf: Buffer.concat([hello.subarray(0, hello.length - 2), Buffer.from([0x3f, 0x03, 0xff, 0xff, 0xff, 0x7f])]),
    want: [/header file length/],
  },
  "bad-opcode.swf": {
    swf: movie({ frames: [Buffer.concat([traceStr("before"), Buffer.from([0x7f]), traceStr("after")])] }),
    want: [/AVM1 Raw action/],
  },
  "bad-pushlen.swf": {
    swf: movie({ frames: [Buffer.concat([Buffer.from([0x96, 0x90, 0x01, 0x00]), Buffer.from("hi\0")])] }),
    want: [/AVM1/],
  },
  "bad-unknown-tag.swf": {   // a tag code no SWF version defines
    swf: (() => { const body = Buffer.concat([hello.subarray(8, hello.length - 2), tag(1000, Buffer.from([1, 2, 3])), tag(0)]);
      return withLength(Buffer.concat([hello.subarray(0, 8), body]), 8 + body.length); })(),
    want: [/RawBody tag \(code 1000\)/],
  },
  "bad-signature.swf": { swf: Buffer.concat([Buffer.from("XWS"), hello.subarray(3)]), expect: { play: true }, want: [/signature "XWS"/, /ruffle/i] },
  "bad-key.swf": { swf: hello, expect: { trcae: ["hello"] }, want: [/unknown key "trcae"/] },
  "bad-json.swf": { swf: hello, expect: "{ trace: [hello] }", want: [/bad-json.swf.expect.json: .*JSON/] },
  "bad-sample.swf": { swf: hello, expect: { pixels: [{ x: 1.5, y: 2, rgb: [1, 2] }] }, want: [/pixels entry .* must be/] },
  "orphan.swf.expect.json": { swf: null, expect: { trace: [] }, want: [/no SWF file beside this expectation file/] },
};

// Writes every case under `dir`; returns a Map from file name (relative to dir) to its wanted outcome.
export function writeCases(dir) {
  const wanted = new Map();
  for (const [name, c] of Object.entries(CASES)) {
    const file = path.join(dir, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    if (c.swf) fs.writeFileSync(file, c.swf);
    if (c.expect !== undefined) {
      const sidecar = c.swf ? `${file}.expect.json` : file;
      fs.writeFileSync(sidecar, typeof c.expect === "string" ? c.expect : JSON.stringify(c.expect, null, 1));
    }
    wanted.set(name, c.want);
  }
  return wanted;
}
