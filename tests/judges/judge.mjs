#!/usr/bin/env node
// The independent judges of the SWF files the tests write.
//
//   node tests/judges/judge.mjs FOLDER      every *.swf under FOLDER (recursively)
//   node tests/judges/judge.mjs --self-test hand-written good and bad movies must be judged as such
//
// Every file is read with swf-parser and its action bytes with avm1-parser; a file fails on any parse
// problem. A file may carry expectations in FILE.swf.expect.json (see tests/support/TestSupport.h):
//   play, frames, trace, pixels, notPixels  played in Ruffle (one browser for all files)
//   input: [{after, mouse, x, y} | {after, key}]  mouse moves, presses, releases and clicks, and key
//                                            presses, sent after `after` frames have played
//   parser: [{path, equals}]                 values in swf-parser's JSON of the movie
//   sameAs: "OTHER.swf"                      swf-parser's JSON equals that of OTHER.swf (relative to the
//                                            expectation file's folder, or absolute); tags swf-parser keeps
//                                            raw are then compared as bytes instead of failing the file
//   allowRaw: [CODE, ...]                    tag codes swf-parser does not know, written on purpose
//   score: "NAME"                            prints "score NAME: K/N pixel samples within tolerance"
// Prints one line per failing file and ends with "judges: N passed, N failed"; exit 1 if any failed.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseSwfBytes, lookup, firstDifference } from "./parse.mjs";
import { openRuffle } from "./ruffle.mjs";

const SUFFIX = ".expect.json";
const KEYS = ["play", "frames", "trace", "pixels", "notPixels", "parser", "sameAs", "allowRaw", "score", "input"];
const MOUSE = ["move", "down", "up", "click"];
const DEFAULT_TOL = 16;
const show = (v) => { const s = JSON.stringify(v); return s === undefined ? "nothing" : s.length > 120 ? `${s.slice(0, 117)}...` : s; };

// Checks the shape of an expectation object; returns the list of mistakes in it.
function validateExpect(e) {
  if (!e || typeof e !== "object" || Array.isArray(e)) return ["is not a JSON object"];
  const bad = Object.keys(e).filter((k) => !KEYS.includes(k)).map((k) => `unknown key "${k}"`);
  if ("play" in e && typeof e.play !== "boolean") bad.push("play must be true or false");
  if ("score" in e && typeof e.score !== "string") bad.push("score must be a name");
  if (e.play === false && (e.trace || e.pixels || e.notPixels || e.frames || e.input)) bad.push("play is false but there is something to play");
  if ("frames" in e && !(Number.isInteger(e.frames) && e.frames >= 1)) bad.push("frames must be a positive integer");
  if ("trace" in e && !(Array.isArray(e.trace) && e.trace.every((t) => typeof t === "string"))) bad.push("trace must be a list of strings");
  for (const key of ["pixels", "notPixels"]) {
    if (!(key in e)) continue;
    if (!Array.isArray(e[key])) { bad.push(`${key} must be a list`); continue; }
    for (const p of e[key]) {
      const ok = p && typeof p === "object" && Object.keys(p).every((k) => ["x", "y", "rgb", "tol"].includes(k))
        && Number.isInteger(p.x) && Number.isInteger(p.y) && p.x >= 0 && p.y >= 0
        && Array.isArray(p.rgb) && p.rgb.length === 3 && p.rgb.every((c) => Number.isInteger(c) && c >= 0 && c <= 255)
        && (p.tol === undefined || (typeof p.tol === "number" && p.tol >= 0));
      if (!ok) bad.push(`${key} entry ${show(p)} must be {"x":X,"y":Y,"rgb":[R,G,B],"tol":T} with whole x, y >= 0`);
    }
  }
  if ("parser" in e) {
    if (!Array.isArray(e.parser)) bad.push("parser must be a list");
    else for (const a of e.parser)
      if (!a || typeof a.path !== "string" || !("equals" in a) || Object.keys(a).length !== 2)
        bad.push(`parser entry ${show(a)} must be {"path":"a.b.0","equals":V}`);
  }
  if ("input" in e) {
    if (!Array.isArray(e.input)) bad.push("input must be a list");
    else for (const i of e.input) {
      const frames = e.frames || 1;
      const ok = i && typeof i === "object" && Number.isInteger(i.after) && i.after >= 1 && i.after <= frames
        && (("key" in i && typeof i.key === "string" && Object.keys(i).length === 2)
          || (MOUSE.includes(i.mouse) && ((i.mouse === "down" || i.mouse === "up") ? Object.keys(i).length === 2
            : Number.isInteger(i.x) && Number.isInteger(i.y) && Object.keys(i).length === 4)));
      if (!ok) bad.push(`input entry ${show(i)} must be {"after":N,"mouse":"move"|"click","x":X,"y":Y}, `
        + `{"after":N,"mouse":"down"|"up"} or {"after":N,"key":"a"}, with 1 <= N <= frames`);
    }
  }
  if ("sameAs" in e && typeof e.sameAs !== "string") bad.push("sameAs must be a file name");
  if ("allowRaw" in e && !(Array.isArray(e.allowRaw) && e.allowRaw.every((c) => Number.isInteger(c))))
    bad.push("allowRaw must be a list of tag codes");
  return bad;
}

function listFolder(folder) {
  const names = fs.readdirSync(folder, { recursive: true }).map(String).sort();
  const isFile = (n) => fs.statSync(path.join(folder, n), { throwIfNoEntry: false })?.isFile();
  return {
    swfs: names.filter((n) => n.endsWith(".swf") && isFile(n)).map((n) => path.join(folder, n)),
    sidecars: names.filter((n) => n.endsWith(SUFFIX) && isFile(n)).map((n) => path.join(folder, n)),
  };
}

// Judges every SWF under `folder`. Returns { results: [{ file, reasons }], parsed, played }.
export async function judgeFolder(folder) {
  const { swfs, sidecars } = listFolder(folder);
  const entries = swfs.map((file) => ({ file, reasons: [], expect: null }));
  const byPath = new Map(entries.map((e) => [path.resolve(e.file), e]));
  for (const sidecar of sidecars) {
    const entry = byPath.get(path.resolve(sidecar.slice(0, -SUFFIX.length)));
    if (!entry) { entries.push({ file: sidecar, reasons: ["no SWF file beside this expectation file"] }); continue; }
    try {
      entry.expect = JSON.parse(fs.readFileSync(sidecar, "utf8"));
      const bad = validateExpect(entry.expect);
      if (bad.length) { entry.reasons.push(...bad.map((m) => `${path.basename(sidecar)}: ${m}`)); entry.expect = null; }
    } catch (e) {
      entry.reasons.push(`${path.basename(sidecar)}: ${e.message}`);
    }
  }
  const toPlay = entries.filter(({ expect: e }) => e && (e.play || e.trace || e.pixels || e.notPixels || e.frames || e.input));

  // Chromium starts in its own process while this one parses.
  // WebGL, as a user's browser draws (GLINT_RUFFLE_RENDERER=canvas compares with Ruffle's canvas renderer).
  const ruffleStart = toPlay.length ? openRuffle({ renderer: process.env.GLINT_RUFFLE_RENDERER || "webgl" }) : null;
  ruffleStart?.catch(() => {});

  const sameAsTarget = (e) => path.resolve(path.dirname(e.file), e.expect.sameAs);
  const keep = new Set(entries.filter((e) => e.expect?.sameAs).flatMap((e) => [path.resolve(e.file), sameAsTarget(e)]));
  const movies = new Map();   // resolved path -> movie JSON (or null) of the files sameAs compares
  const parseFile = (file) => {
    try { return parseSwfBytes(fs.readFileSync(file)); } catch (e) { return { movie: null, problems: [`cannot read: ${e.message}`] }; }
  };
  let parsed = 0;
  for (const entry of entries.filter((e) => byPath.has(path.resolve(e.file)))) {
    const { movie, problems } = parseFile(entry.file);
    parsed++;
    // A raw tag is a problem unless the expectation says why it is there: a rewrite compared with its
    // original by sameAs (which also compares the raw bytes), or a code listed in allowRaw.
    const allowed = entry.expect?.allowRaw || [];
    entry.reasons.push(...problems.filter((p) => {
      const raw = /: (Raw|RawBody) tag(?: \(code (\d+)\))?/.exec(p);
      return !raw || !(entry.expect?.sameAs || allowed.includes(Number(raw[2])));
    }));
    if (keep.has(path.resolve(entry.file))) movies.set(path.resolve(entry.file), movie);
    for (const a of entry.expect?.parser || []) {
      if (!movie) { entry.reasons.push(`parser ${a.path}: the movie could not be parsed`); continue; }
      const got = lookup(movie, a.path);
      if (!got.found) entry.reasons.push(`parser ${a.path}: not found`);
      else if (firstDifference(got.value, a.equals)) entry.reasons.push(`parser ${a.path}: expected ${show(a.equals)}, got ${show(got.value)}`);
    }
  }
  for (const entry of entries.filter((e) => e.expect?.sameAs)) {
    const other = sameAsTarget(entry);
    if (!movies.has(other)) movies.set(other, fs.existsSync(other) ? parseFile(other).movie : null);
    const mine = movies.get(path.resolve(entry.file)), theirs = movies.get(other);
    if (!mine) continue;   // its own parse problems are reported already
    if (!theirs) { entry.reasons.push(`sameAs ${entry.expect.sameAs}: that file is missing or could not be parsed`); continue; }
    const d = firstDifference(mine, theirs);
    if (d) entry.reasons.push(`sameAs ${entry.expect.sameAs}: differs at ${d.path}: ${show(d.a)} vs ${show(d.b)}`);
  }
  movies.clear();

  let ruffle = null;
  if (ruffleStart) {
    try { ruffle = await ruffleStart; } catch (e) {
      for (const entry of toPlay) entry.reasons.push(`Ruffle could not start: ${e.message.split("\n")[0]}`);
    }
  }
  const renderers = new Map();   // renderer Ruffle drew with -> files
  try {
    for (const entry of ruffle ? toPlay : []) {
      const e = entry.expect, pixels = e.pixels || [], notPixels = e.notPixels || [];
      let r;
      try {
        r = await ruffle.play(entry.file, { frames: e.frames || 1, samples: [...pixels, ...notPixels], input: e.input || [] });
      } catch (err) {
        entry.reasons.push(`player: ${err.message.split("\n")[0]}`);
        continue;
      }
      entry.reasons.push(...r.errors);
      if (r.renderer) renderers.set(r.renderer, (renderers.get(r.renderer) || 0) + 1);
      if (e.trace) {
        const i = e.trace.findIndex((t, k) => r.traces[k] !== t);
        const at = i >= 0 ? i : e.trace.length;
        if (i >= 0 || r.traces.length !== e.trace.length)
          entry.reasons.push(`trace line ${at + 1}: expected ${show(e.trace[at])}, got ${show(r.traces[at])}; `
            + `all traces: ${show(r.traces)}`);
      }
      if (r.errors.length && !r.samples) continue;
      let within = 0;
      [...pixels, ...notPixels].forEach((p, k) => {
        const must = k < pixels.length, got = r.samples?.[k], tol = p.tol ?? DEFAULT_TOL;
        const where = `pixel (${p.x},${p.y})`;
        if (!got) { entry.reasons.push(`${where}: outside the ${r.width}x${r.height} stage`); return; }
        const near = got.every((c, ch) => Math.abs(c - p.rgb[ch]) <= tol);
        if (must === near) within++;
        if (must && !near) entry.reasons.push(`${where}: expected rgb(${p.rgb}) ±${tol}, got rgb(${got})`);
        if (!must && near) entry.reasons.push(`${where}: rgb(${got}) is within ±${tol} of rgb(${p.rgb}), which it must not be`);
      });
      if (e.score) console.log(`score ${e.score}: ${within}/${pixels.length + notPixels.length} pixel samples within tolerance`);
    }
  } finally {
    await ruffle?.close();
  }
  // Pixels are judged as WebGL draws them; say so when Ruffle fell back to another renderer.
  for (const [name, count] of renderers)
    if (name !== "webgl") console.log(`judges: Ruffle drew ${count} files with the ${name} renderer, not WebGL`);
  return { results: entries.map(({ file, reasons }) => ({ file, reasons })), parsed, played: ruffle ? toPlay.length : 0 };
}

function report(results) {
  const failed = results.filter((r) => r.reasons.length);
  for (const r of failed) console.log(`FAIL ${r.file}: ${r.reasons.map((m) => (m.length > 400 ? `${m.slice(0, 397)}...` : m)).join("; ")}`);
  return failed.length;
}

// Writes the hand-made movies of selftest/cases.mjs into a temporary folder, judges it, and checks that
// each file passed or failed for the expected reasons.
async function selfTest() {
  const { writeCases } = await import("./selftest/cases.mjs");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "glint-judges-"));
  try {
    const cases = writeCases(dir);
    const t0 = Date.now();
    const { results } = await judgeFolder(dir);
    console.log(`judged ${results.length} files in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
    let passed = 0, failed = 0;
    for (const r of results) {
      const name = path.relative(dir, r.file), want = cases.get(name);
      let problem = null;
      if (!want) problem = "not a self-test case";
      else if (want === "pass") problem = r.reasons.length ? `should pass, but: ${r.reasons.join("; ")}` : null;
      else if (!r.reasons.length) problem = "should fail, but passed";
      else {
        const missing = want.filter((re) => !r.reasons.some((m) => re.test(m)));
        if (missing.length) problem = `should fail with ${missing.join(", ")}, but: ${r.reasons.join("; ")}`;
      }
      cases.delete(name);
      if (problem) { failed++; console.log(`FAIL - ${name}: ${problem}`); } else { passed++; console.log(`ok   - ${name}`); }
    }
    for (const name of cases.keys()) { failed++; console.log(`FAIL - ${name}: not judged`); }
    console.log(`judges self-test: ${passed} passed, ${failed} failed`);
    return failed ? 1 : 0;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main(args) {
  if (args.length === 1 && args[0] === "--self-test") return selfTest();
  if (args.length !== 1 || args[0].startsWith("--")) {
    console.error("usage: judge.mjs FOLDER | judge.mjs --self-test");
    return 2;
  }
  const folder = args[0];
  if (!fs.statSync(folder, { throwIfNoEntry: false })?.isDirectory()) {
    console.error(`judges: no such folder: ${folder}`);
    return 2;
  }
  const t0 = Date.now();
  const { results, parsed, played } = await judgeFolder(folder);
  const failed = report(results);
  console.log(`judges: parsed ${parsed} SWF files, played ${played} in Ruffle, ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  console.log(`judges: ${results.length - failed} passed, ${failed} failed`);
  return failed ? 1 : 0;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
