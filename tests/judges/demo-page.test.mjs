#!/usr/bin/env node
// The demo page in headless Chromium: starts glintdemo on a free port in a temporary folder, opens
// its page, and drives it as a user would (the "Make" button, the edits, the check boxes and the
// quality choice), checking the movies the server answers with (read with swf-parser), the file it
// saves, and what the player shows.
//
//   node tests/judges/demo-page.test.mjs build/glintdemo
//
// Prints one line per failed check and ends with "demo page: N passed, N failed"; exit 1 if any failed.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { launchChromium, decodePng } from "./ruffle.mjs";
import { parseSwfBytes, firstDifference } from "./parse.mjs";

const exe = path.resolve(process.argv[2] || "build/glintdemo");
let passed = 0, failed = 0;
const show = (v) => { const s = JSON.stringify(v); return s === undefined ? "nothing" : s.length > 160 ? `${s.slice(0, 157)}...` : s; };
function check(name, ok, detail = "") {
  if (ok) passed++;
  else { failed++; console.log(`FAIL ${name}${detail ? `: ${detail}` : ""}`); }
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- the server: a child process on a free port, in a folder of its own.
function startServer(folder) {
  const child = spawn(exe, ["--port", "0"], { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
  let out = "", err = "";
  child.stderr.on("data", (d) => { err += d; });
  const url = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address from glintdemo in 10 s (stderr: ${err.trim()})`)), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (m) { clearTimeout(timer); resolve(m[0]); }
    });
    child.once("exit", (code) => { clearTimeout(timer); reject(new Error(`glintdemo exited with ${code}: ${err.trim()}`)); });
    child.once("error", (e) => { clearTimeout(timer); reject(e); });
  });
  return { child, url, stderr: () => err };
}

// --- the page
const layout = {   // control: [left, top, width, height] within the window's client area
  eBlurX: [63, 5, 37, 21], eBlurY: [63, 29, 37, 21], eDistance: [63, 53, 37, 21], EAngle: [63, 76, 37, 21],
  RGQuality: [8, 100, 92, 77], GroupBox1: [120, 61, 170, 116], ButMake: [229, 190, 60, 23], Panel1: [298, 2, 310, 310],
};
const defaults = { eBlurX: "5", eBlurY: "5", eDistance: "5", EAngle: "45", eBrightness: "0", eContrast: "0",
  eSaturation: "0", eHue: "-150" };
const tabOrder = ["Panel1", "ButMake", "eBlurX", "eBlurY", "eDistance", "cbShowObj", "cbInner", "RGQuality", "EAngle",
  "chOnTop", "eBrightness", "eSaturation", "eContrast", "eHue"];
const captions = ["BlurX:", "BlurY:", "Distance:", "Angle:", "Quality", "Low", "Medium", "High", "Show object",
  "Inner show", "On top", "Adjust color", "Brightness (-100..100):", "Contrast (-100..100):",
  "Saturation (-100..100):", "Hue (-180..180):", "Make"];
const FIELDS = ["eBlurX", "eBlurY", "eDistance", "EAngle", "RGQuality", "cbShowObj", "cbInner", "chOnTop",
  "eBrightness", "eContrast", "eSaturation", "eHue"];

async function checkLayout(page) {
  check("title", (await page.title()) === "Glintdemo", await page.title());
  const info = await page.evaluate(({ ids, defaults }) => {
    const form = document.getElementById("Form3").getBoundingClientRect();
    const origin = { x: form.left + document.getElementById("Form3").clientLeft, y: form.top + document.getElementById("Form3").clientTop };
    const boxes = {};
    for (const id of ids) {
      const r = document.getElementById(id).getBoundingClientRect();
      boxes[id] = [r.left - origin.x, r.top - origin.y, r.width, r.height].map(Math.round);
    }
    const values = {};
    for (const id of Object.keys(defaults)) values[id] = document.getElementById(id).value;
    return {
      boxes, values, client: [document.getElementById("Form3").clientWidth, document.getElementById("Form3").clientHeight],
      text: document.getElementById("Form3").innerText,
      checks: ["cbShowObj", "cbInner", "chOnTop"].map((id) => document.getElementById(id).checked),
      quality: document.querySelector("input[name=RGQuality]:checked")?.value,
    };
  }, { ids: Object.keys(layout), defaults });
  check("client area 612 x 316", info.client[0] === 612 && info.client[1] === 316, show(info.client));
  for (const [id, want] of Object.entries(layout))
    check(`${id} at ${want}`, want.every((v, i) => Math.abs(v - info.boxes[id][i]) <= 1), show(info.boxes[id]));
  check("edit defaults", !firstDifference(info.values, defaults), show(info.values));
  check("check box defaults (Show object checked only)", show(info.checks) === show([true, false, false]), show(info.checks));
  check("quality default Low", info.quality === "0", show(info.quality));
  for (const c of captions) check(`caption "${c}"`, info.text.split("\n").some((line) => line.trim() === c));

  // Tab order, as the keyboard walks it.
  await page.evaluate(() => document.activeElement?.blur());
  const walk = [];
  for (let i = 0; i < tabOrder.length; i++) {
    await page.keyboard.press("Tab");
    walk.push(await page.evaluate(() => {
      const e = document.activeElement;
      return e?.type === "radio" ? e.name : e?.id;
    }));
  }
  check("tab order", show(walk) === show(tabOrder), show(walk));
}

// Clicks (or otherwise triggers) one make and returns { bytes, fields, movie } of the movie the page
// then shows; with { expectError } returns { message } of the error the page shows instead.
async function make(page, trigger, { expectError = false } = {}) {
  const before = Number(await page.evaluate(() => document.body?.dataset.made ?? 0)) || 0;
  const answer = page.waitForResponse((r) => r.url().endsWith("/make"), { timeout: 20000 });
  await trigger();
  const res = await answer;
  const fields = Object.fromEntries(new URLSearchParams(res.request().postData() || ""));
  if (expectError) {
    await page.waitForFunction(() => document.body.dataset.state === "error", null, { timeout: 20000 });
    return { status: res.status(), fields, message: await page.textContent("#message") };
  }
  await page.waitForFunction((n) => Number(document.body.dataset.made) > n && document.body.dataset.state === "ready",
    before, { timeout: 20000 });
  const bytes = await res.body();
  const { movie, problems } = parseSwfBytes(bytes);
  return { status: res.status(), type: res.headers()["content-type"], bytes, fields, movie, problems };
}

function background(movie) {
  const tag = movie?.tags?.find((t) => t.type === "SetBackgroundColor");
  return tag ? [tag.color.r, tag.color.g, tag.color.b] : null;
}

// Screenshot of the player panel; at(x, y) gives the colour at movie pixel (x, y) of the 300 x 300
// stage, which the player scales to the panel's inside.
async function panelShot(page) {
  const box = await page.evaluate(() => {
    const p = document.getElementById("Panel1"), r = p.getBoundingClientRect();
    return { x: r.left + p.clientLeft, y: r.top + p.clientTop, width: p.clientWidth, height: p.clientHeight };
  });
  const shot = decodePng(await page.screenshot({ clip: box }));
  const scale = Math.min(box.width, box.height) / 300;
  return {
    at(x, y) {
      const px = Math.min(shot.width - 1, Math.round(x * scale)), py = Math.min(shot.height - 1, Math.round(y * scale));
      const i = (py * shot.width + px) * shot.channels;
      return [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
    },
  };
}
const placeAt = (movie, depth) => movie?.tags?.find((t) => t.type === "PlaceObject" && t.depth === depth);
// Green label pixels in a rectangle of the stage.
function greenPixels(shot, x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) {
    const [r, g, b] = shot.at(x, y);
    if (g > r + 40 && g > b + 40) n++;
  }
  return n;
}
const near = (a, b, tol = 24) => a && b && a.every((v, i) => Math.abs(v - b[i]) <= tol);

// Waits until the player has drawn the movie (its background shows), then returns the screenshot.
async function shownMovie(page, bg) {
  let shot;
  for (let i = 0; i < 100; i++) {
    shot = await panelShot(page);
    if (near(shot.at(295, 5), bg, 4) && near(shot.at(5, 295), bg, 4)) return shot;
    await sleep(100);
  }
  return shot;
}

async function run() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "glintdemo-page-"));
  const server = startServer(folder);
  let browser;
  try {
    const baseUrl = await server.url;
    browser = await launchChromium({ viewport: { width: 700, height: 400 } });
    const page = await browser.context.newPage();
    const requests = [], pageErrors = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("pageerror", (e) => pageErrors.push(e.message));
    // First movie: the default inputs, made as the page loads, before any click.
    const first = await make(page, () => page.goto(baseUrl));
    await page.waitForFunction(() => window.RufflePlayer && document.querySelector("#Panel1 ruffle-player"), null, { timeout: 20000 });

    await checkLayout(page);

    check("make answers a SWF", first.status === 200 && first.type === "application/x-shockwave-flash", `${first.status} ${first.type}`);
    check("make sends every field", show(Object.keys(first.fields).sort()) === show([...FIELDS].sort()), show(first.fields));
    check("make sends the defaults", first.fields.eBlurX === "5" && first.fields.EAngle === "45" && first.fields.eHue === "-150"
      && first.fields.RGQuality === "0" && first.fields.cbShowObj === "1" && first.fields.cbInner === "0", show(first.fields));
    check("movie parses", first.movie && first.problems.length === 0, show(first.problems));
    const h = first.movie?.header;
    check("movie header: FWS, version 8, 300 x 300 px, 12 fps, one frame",
      first.bytes.subarray(0, 3).toString("latin1") === "FWS" && h?.swf_version === 8 && h.frame_size.x_max === 6000
      && h.frame_size.y_max === 6000 && h.frame_size.x_min === 0 && h.frame_size.y_min === 0 && h.frame_rate === 12 * 256
      && h.frame_count === 1, show(h));
    const saved = path.join(folder, "glintdemo.swf");
    check("glintdemo.swf saved with the same bytes", fs.existsSync(saved) && Buffer.compare(fs.readFileSync(saved), first.bytes) === 0);
    const bg = background(first.movie);
    const shot = await shownMovie(page, bg);
    const corners = [[2, 2], [297, 2], [2, 297], [297, 297], [250, 200]];
    check("player shows the movie's background", corners.every(([x, y]) => near(shot.at(x, y), bg, 4)),
      `background ${show(bg)}, panel ${show(corners.map(([x, y]) => shot.at(x, y)))}`);
    const places = [["the blue rectangle", 60, 40, [0, 0, 208]], ["its shadowed copy", 60, 100, [0, 0, 208]],
      ["its glowing copy", 60, 160, [0, 0, 208]], ["the star's yellow centre", 180, 50, [255, 255, 0]]];
    for (const [what, x, y, rgb] of places)
      check(`player shows ${what} at (${x}, ${y})`, near(shot.at(x, y), rgb, 60), show(shot.at(x, y)));
    check("player shows the recoloured star and the circle", !near(shot.at(180, 155), bg, 8) && !near(shot.at(150, 260), bg, 8),
      show([shot.at(180, 155), shot.at(150, 260)]));
    const labels = [greenPixels(shot, 10, 0, 60, 20), greenPixels(shot, 15, 210, 250, 230)];
    check("player draws the labels", labels[0] > 10 && labels[1] > 30, show(labels));

    // Two clicks in a row: only the background differs.
    const second = await make(page, () => page.click("#ButMake"));
    const third = await make(page, () => page.click("#ButMake"));
    const strip = (m) => ({ ...m, tags: m.tags.map((t) => (t.type === "SetBackgroundColor" ? { ...t, color: null } : t)) });
    const diff = second.movie && third.movie ? firstDifference(strip(second.movie), strip(third.movie)) : { path: "unparsed" };
    check("two clicks differ only in the background colour", !diff, show(diff));
    check("the background colour is drawn at random", show(background(first.movie)) !== show(background(second.movie))
      || show(background(second.movie)) !== show(background(third.movie)));

    // Blur X "abc" reads as 0.
    await page.fill("#eBlurX", "abc");
    const abc = await make(page, () => page.click("#ButMake"));
    const bevel = placeAt(abc.movie, 1)?.filters?.[0];
    check("Blur X \"abc\" gives a bevel with blur 0", abc.fields.eBlurX === "abc" && bevel?.filter === "Bevel"
      && bevel.blur_x === 0 && bevel.blur_y === 5 * 65536, show(bevel));
    await page.fill("#eBlurX", "5");

    // Unchecking "Show object" makes a movie by itself.
    const knock = await make(page, () => page.click("#cbShowObj"));
    const knocked = [1, 2, 3].map((d) => placeAt(knock.movie, d)?.filters?.[0]?.knockout);
    check("unchecking Show object sets knockout on the bevel, drop shadow and glow",
      knock.fields.cbShowObj === "0" && show(knocked) === show([true, true, true]), show(knocked));
    const circle = placeAt(knock.movie, 6)?.filters?.map((f) => f.knockout);
    check("the circle's bevel and glow keep knockout off", show(circle) === show([false, false]), show(circle));
    await make(page, () => page.click("#cbShowObj"));

    // The quality choice makes a movie by itself.
    const medium = await make(page, () => page.click("input[name=RGQuality][value='1']"));
    const passes = (medium.movie?.tags || []).filter((t) => t.type === "PlaceObject")
      .flatMap((t) => (t.filters || []).filter((f) => "passes" in f).map((f) => f.passes));
    check("choosing Medium gives two passes in every filter", medium.fields.RGQuality === "1" && passes.length === 6
      && passes.every((p) => p === 2), show(passes));

    // A request over 64 KiB is refused and shown; the next click starts afresh.
    await page.fill("#eBlurX", "9".repeat(70 * 1024));
    const big = await make(page, () => page.click("#ButMake"), { expectError: true });
    check("a body over 64 KiB is refused with 413 and the page says so", big.status === 413 && /64 KiB/.test(big.message),
      `${big.status} ${show(big.message)}`);
    await page.fill("#eBlurX", "5");
    const after = await make(page, () => page.click("#ButMake"));
    check("the next click after an error makes a movie", after.status === 200 && after.movie !== null);
    check("the error message is cleared", (await page.textContent("#message")).trim() === "");

    // A build that fails (here: the file cannot be replaced) is answered with its error, which the
    // page shows; the next click starts afresh.
    fs.rmSync(saved);
    fs.mkdirSync(saved);
    const failedSave = await make(page, () => page.click("#ButMake"), { expectError: true });
    check("a failed make answers 500 and the page shows the error", failedSave.status === 500
      && /glintdemo\.swf/.test(failedSave.message), `${failedSave.status} ${show(failedSave.message)}`);
    fs.rmdirSync(saved);
    const again = await make(page, () => page.click("#ButMake"));
    check("the next click after a failed make saves the movie again", again.status === 200
      && fs.existsSync(saved) && Buffer.compare(fs.readFileSync(saved), again.bytes) === 0);

    // Nothing was loaded from elsewhere.
    const outside = requests.filter((u) => !u.startsWith(baseUrl) && !/^(blob|data):/.test(u));
    check("the page loads nothing from outside 127.0.0.1", outside.length === 0, show(outside));
    check("no page errors", pageErrors.length === 0, show(pageErrors));

    // The server answers the loopback only, and refuses other host names.
    const status = await new Promise((resolve) => {
      const req = http.get(new URL("/", baseUrl), { headers: { Host: "rebound.example" } }, (res) => { res.resume(); resolve(res.statusCode); });
      req.on("error", (e) => resolve(e.message));
    });
    check("a request naming another host is refused", status === 403, show(status));
  } finally {
    if (browser) await browser.close();
    server.child.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

try {
  await run();
} catch (e) {
  check("demo page test ran to the end", false, e.stack || String(e));
}
console.log(`demo page: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
