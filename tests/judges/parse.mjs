// Reads a SWF file with swf-parser and decodes its action bytes with avm1-parser, listing everything
// that shows the file is not well formed.
import zlib from "node:zlib";
import { parseSwf } from "swf-parser";
import { $Movie } from "swf-types/movie";
import { JSON_VALUE_WRITER } from "kryo-json/json-value-writer";
import { Avm1Parser } from "avm1-parser";
import { $Action } from "avm1-types/raw/action";

function decodeAvm1(hex, where, problems) {
  const code = Buffer.from(hex, "hex"), parser = new Avm1Parser(code), out = [];
  try {
    while (parser.getBytePos() < code.length) {
      const action = $Action.write(JSON_VALUE_WRITER, parser.readNext());
      out.push(action);
      if (action.action === "End") break;
      if (action.action === "Raw" || action.action === "Error")
        problems.push(`${where}: AVM1 ${action.action} action ${JSON.stringify(action)}`);
    }
  } catch (e) {
    out.push({ action: "Error", error: e.message });
    problems.push(`${where}: AVM1 decoding failed at byte ${parser.getBytePos()}: ${e.message}`);
  }
  return out;
}

// Returns { movie, problems }: movie is swf-parser's JSON value (null when the file could not be parsed),
// with every "actions" byte string decoded beside it as "actions_decoded".
export function parseSwfBytes(bytes) {
  const problems = [];
  const signature = bytes.subarray(0, 3).toString("latin1");
  if (bytes.length < 8) return { movie: null, problems: [`file too short for a SWF header (${bytes.length} bytes)`] };
  const declared = bytes.readUInt32LE(4);
  let actual = null;
  if (signature === "FWS") actual = bytes.length;
  else if (signature === "CWS") {
    try { actual = 8 + zlib.inflateSync(bytes.subarray(8)).length; } catch (e) { problems.push(`zlib: ${e.message}`); }
  } else problems.push(`signature ${JSON.stringify(signature)} is neither FWS nor CWS`);
  if (actual !== null && declared !== actual)
    problems.push(`header file length ${declared} != actual uncompressed length ${actual}`);

  let movie;
  try {
    movie = $Movie.write(JSON_VALUE_WRITER, parseSwf(bytes));
  } catch (e) {
    problems.push(`swf-parser: ${String(e.message || e).split("\n")[0]}`);
    return { movie: null, problems };
  }
  (function walk(node, where) {
    if (Array.isArray(node)) return node.forEach((n, i) => walk(n, `${where}.${i}`));
    if (!node || typeof node !== "object") return;
    if (node.type === "Raw" || node.type === "RawBody")
      problems.push(`${where}: ${node.type} tag${node.code !== undefined ? ` (code ${node.code})` : ""}, ${(node.data?.length ?? 0) / 2} bytes`);
    for (const [k, v] of Object.entries(node)) {
      if (k === "actions" && typeof v === "string") node.actions_decoded = decodeAvm1(v, `${where}.actions`, problems);
      else walk(v, `${where}.${k}`);
    }
  })(movie.tags, "tags");
  return { movie, problems };
}

// Looks up a dotted path ("tags.0.type") in a JSON value. A segment missing as written is also tried in
// snake_case, so "header.frameRate" finds swf-parser's "header.frame_rate". Returns { found, value }.
export function lookup(value, dotted) {
  let node = value;
  for (const seg of dotted.split(".")) {
    if (node === null || typeof node !== "object") return { found: false };
    const key = seg in node ? seg : seg.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
    if (!(key in node)) return { found: false };
    node = node[key];
  }
  return { found: true, value: node };
}

// The first path where two JSON values differ, or null when they are equal.
export function firstDifference(a, b, where = "") {
  const at = (k) => (where ? `${where}.${k}` : String(k));
  if (a === b) return null;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null || Array.isArray(a) !== Array.isArray(b))
    return { path: where || "(root)", a, b };
  if (Array.isArray(a)) {
    for (let i = 0; i < Math.min(a.length, b.length); i++) {
      const d = firstDifference(a[i], b[i], at(i));
      if (d) return d;
    }
    const n = Math.min(a.length, b.length);
    if (a.length !== b.length) return { path: at(n), a: a[n], b: b[n] };
    return null;
  }
  for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) {
    const d = firstDifference(a[k], b[k], at(k));
    if (d) return d;
  }
  return null;
}
