// Headless Chromium kept off the network, and Ruffle (web build) inside it playing SWF files frame by
// frame. Used by judge.mjs; launchChromium() is also meant for browser tests of pages served on 127.0.0.1.
//
//   const ruffle = await openRuffle();
//   const r = await ruffle.play("a.swf", { frames: 2, samples: [{ x: 10, y: 10 }] });
//   // r = { traces: [...], errors: [...], warnings: [...], width, height, samples: [[r, g, b], ...] }
//   await ruffle.close();
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";
import { chromium } from "playwright-core";

export const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
// WebGL through SwiftShader (ANGLE's software renderer), the renderer Ruffle picks in a user's browser.
export const CHROMIUM_FLAGS = ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
  "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--force-device-scale-factor=1",
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"]; // no DNS look-ups: only 127.0.0.1 is reachable

export const RUFFLE_DIR = path.dirname(createRequire(import.meta.url).resolve("@ruffle-rs/ruffle/package.json"));

// Starts headless Chromium with a throw-away profile. Returns { context, close() }; close() also removes
// the profile.
export async function launchChromium({ viewport = { width: 1024, height: 768 } } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "glint-chromium-"));
  try {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS, viewport, deviceScaleFactor: 1,
    });
    return {
      context,
      close: async () => {
        await context.close().catch(() => {});
        fs.rmSync(profile, { recursive: true, force: true });
      },
    };
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}

// --- a tiny HTTP server on 127.0.0.1: the page, Ruffle's files and the SWF files (file:// cannot load
// Ruffle's wasm).
const MIME = { ".js": "text/javascript", ".wasm": "application/wasm", ".map": "application/json",
  ".swf": "application/x-shockwave-flash" };
const PAGE = `<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;background:#fff;overflow:hidden}ruffle-player{display:block}</style>
<script src="/ruffle/ruffle.js"></script></head><body></body></html>`;

function startServer(files) {
  const server = http.createServer((req, res) => {
    const p = new URL(req.url, "http://127.0.0.1").pathname;
    const swf = /^\/swf\/(\d+)\.swf$/.exec(p);
    if (p === "/") { res.writeHead(200, { "content-type": "text/html" }); return res.end(PAGE); }
    const file = p.startsWith("/ruffle/") ? path.join(RUFFLE_DIR, path.basename(p)) : swf ? files[+swf[1]] : null;
    if (!file || !fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    res.writeHead(200, { "content-type": MIME[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

// --- runs in the page before Ruffle: animation frames fire only when stepped, and Ruffle's log is kept.
function pageInit() {
  let queue = new Map(), nextId = 1, now = 0;
  window.requestAnimationFrame = (cb) => { queue.set(nextId, cb); return nextId++; };
  window.cancelAnimationFrame = (id) => { queue.delete(id); };
  window.__advance = (ms, step) => {         // fires animation frames covering `ms` in ticks <= step
    const n = Math.max(1, Math.ceil(ms / step));
    for (let i = 0; i < n; i++) {
      now += ms / n;
      const due = queue; queue = new Map();
      for (const cb of due.values()) cb(now);
    }
  };
  // Ruffle logs through console.log("%cLEVEL%c file:line%c message", ...css)
  window.__log = [];
  const log = console.log;
  console.log = (...args) => {
    const m = typeof args[0] === "string" && /^%c(ERROR|WARN)%c[^%]*%c\s*([\s\S]*)$/.exec(args[0]);
    if (m) window.__log.push({ level: m[1], text: m[2].split(/\s+log\.target = /)[0].trim() });
    const used = typeof args[0] === "string" && /Used renderer: ([^)]*)\)/.exec(args[0]);
    if (used) window.__renderer = used[1];
    log.apply(console, args);
  };
}

// --- runs in the page: loads one SWF, paused, and reports its stage size.
async function loadInPage({ url, renderer }) {
  document.body.replaceChildren();
  window.__log.length = 0;
  window.__traces = [];
  window.__renderer = undefined;
  const player = window.RufflePlayer.newest().createPlayer();
  window.__player = player;
  document.body.appendChild(player);
  await player.ruffle().load({
    url, autoplay: "off", unmuteOverlay: "hidden", splashScreen: false, preloader: false,
    letterbox: "off", scale: "noScale", forceScale: true, salign: "TL", forceAlign: true,
    preferredRenderer: renderer, logLevel: "warn", contextMenu: "off", warnOnUnsupportedContent: false,
    openUrlMode: "deny", allowNetworking: "none", maxExecutionDuration: 5,
  });
  player.ruffle().traceObserver = (msg) => window.__traces.push(String(msg)); // needs the instance: after load()
  window.__panic = () => {
    const root = player.shadowRoot, body = root?.querySelector("#panic-body");
    if (!body) return undefined;
    const detail = /Error message: (.*)/.exec(root.querySelector("#panic-details-content")?.textContent || "");
    return body.innerText.replace(/\s+/g, " ").trim() + (detail ? ` (${detail[1]})` : "");
  };
  const t0 = performance.now();
  while (player.ruffle().readyState !== 2 && !window.__panic()) {          // 2 = loaded
    if (performance.now() - t0 > 10000) return { panic: "the SWF did not load in 10 s" };
    await new Promise((r) => setTimeout(r, 5));
  }
  const md = player.ruffle().metadata;
  if (window.__panic() || !md) return { panic: window.__panic() || "no metadata" };
  return { width: md.width, height: md.height, frameRate: md.frameRate, renderer: window.__renderer || "unknown" };
}

// --- runs in the page: sizes the player to the stage at 1:1 and plays exactly `frames` frames.
async function stepInPage({ frames, width, height, frameRate }) {
  const player = window.__player;
  player.style.width = `${width}px`;
  player.style.height = `${height}px`;
  window.__advance(32, 16);                   // paused ticks: Ruffle picks up the new size
  const problems = [];
  const box = player.getBoundingClientRect();
  if (window.devicePixelRatio !== 1 || box.left !== 0 || box.top !== 0 || box.width !== width || box.height !== height)
    problems.push(`player is not at 1:1: ${box.width}x${box.height} at (${box.left},${box.top}), `
      + `devicePixelRatio ${window.devicePixelRatio}, stage ${width}x${height}`);
  player.ruffle().resume();
  const frameMs = 1000 / (frameRate > 0 ? frameRate : 12);
  for (let f = 1; f <= frames; f++) {         // (N + 0.5) frame times in all: exactly N frames
    window.__advance(f === frames ? 1.5 * frameMs : frameMs, Math.min(16, frameMs));
    await (globalThis.scheduler?.yield?.() ?? new Promise((r) => setTimeout(r)));  // lets async work run
  }
  return { traces: window.__traces, log: window.__log, panic: window.__panic(), problems };
}

// --- runs in the page: plays `frames` more frames after stepInPage (0: one short tick, which lets
// the player draw what input changed).
async function stepMoreInPage({ frames, frameRate }) {
  const frameMs = 1000 / (frameRate > 0 ? frameRate : 12);
  if (frames === 0) window.__advance(1, 1);
  for (let f = 1; f <= frames; f++) {
    window.__advance(frameMs, Math.min(16, frameMs));
    await (globalThis.scheduler?.yield?.() ?? new Promise((r) => setTimeout(r)));
  }
  return { traces: window.__traces, log: window.__log, panic: window.__panic(), problems: [] };
}

// Sends one input event to the page (the player sits at the page's origin at 1:1).
async function sendInput(page, e) {
  if (e.key !== undefined) return page.keyboard.press(e.key);
  if (e.mouse === "down") return page.mouse.down();
  if (e.mouse === "up") return page.mouse.up();
  await page.mouse.move(e.x, e.y);
  if (e.mouse === "click") {
    await page.mouse.down();
    await page.mouse.up();
  }
}

// Plays `frames` frames; the input events whose `after` is n are sent once n frames have played.
async function playFrames(page, frames, md, input) {
  const events = [...input].sort((a, b) => a.after - b.after);
  let done = events.length ? Math.min(events[0].after, frames) : frames;
  const first = await page.evaluate(stepInPage, { frames: done, ...md });
  let r = first;
  for (let i = 0; i < events.length && !r.panic;) {
    const after = events[i].after;
    for (; i < events.length && events[i].after === after; i++) await sendInput(page, events[i]);
    const next = i < events.length ? Math.min(events[i].after, frames) : frames;
    r = await page.evaluate(stepMoreInPage, { frames: next - done, frameRate: md.frameRate });
    done = next;
  }
  return { ...r, problems: first.problems };
}

// Reads an 8-bit RGB or RGBA, non-interlaced PNG (what Chromium's screenshots are) into
// { width, height, channels, data }.
export function decodePng(png) {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos + 8 <= png.length) {
    const len = png.readUInt32BE(pos), type = png.toString("latin1", pos + 4, pos + 8), body = png.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error(`unsupported PNG (depth ${depth}, colour ${colour}, interlace ${interlace})`);
    } else if (type === "IDAT") idat.push(body);
    else if (type === "IEND") break;
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels;
  if (raw.length !== height * (stride + 1)) throw new Error("PNG data has the wrong size");
  const data = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride, prev = out - stride;
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? data[out + i - channels] : 0, b = y ? data[prev + i] : 0;
      const c = y && i >= channels ? data[prev + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      data[out + i] = v & 0xff;
    }
  }
  return { width, height, channels, data };
}

// Opens one Chromium with one page running Ruffle; play() runs files one after another in it.
// `renderer` is Ruffle's preferred renderer; Ruffle falls back to the next one (in the end canvas)
// when it cannot start, and each play() result names the renderer that drew.
export async function openRuffle({ timeoutSec = 30, renderer = "webgl" } = {}) {
  const files = [];
  const server = await startServer(files);
  const baseUrl = `http://127.0.0.1:${server.address().port}/`;
  let browser;
  try {
    browser = await launchChromium();
  } catch (e) {
    server.close();
    throw e;
  }
  const pageErrors = [];
  const newPage = async () => {
    const page = await browser.context.newPage();
    page.on("pageerror", (e) => pageErrors.push(`page error: ${e.message}`));
    await page.addInitScript(pageInit);
    await page.goto(baseUrl);
    return page;
  };
  let page;
  try {
    page = await newPage();
  } catch (e) {
    await browser.close();
    server.close();
    throw e;
  }

  // Plays `file` for `frames` frames; `samples` lists {x, y} stage pixels to read from a screenshot;
  // `input` lists mouse and key events, each sent after its `after` frames.
  async function play(file, { frames = 1, samples = [], input = [] } = {}) {
    const id = files.push(path.resolve(file)) - 1;
    pageErrors.length = 0;
    const errors = [], warnings = [];
    const result = { traces: [], errors, warnings, samples: null, width: 0, height: 0, renderer: "" };
    let timer;
    const watchdog = new Promise((resolve) => {
      timer = setTimeout(() => resolve({ timedOut: true }), timeoutSec * 1000);
    });
    const pg = page;  // a run that timed out must not touch the page that replaced it
    const run = async () => {
      const md = await pg.evaluate(loadInPage, { url: `/swf/${id}.swf`, renderer });
      if (md.panic) return { panic: md.panic, log: await pg.evaluate(() => window.__log) };
      result.width = md.width; result.height = md.height; result.renderer = md.renderer;
      const size = pg.viewportSize();
      if (md.width > size.width || md.height > size.height)
        await pg.setViewportSize({ width: Math.max(size.width, Math.ceil(md.width)), height: Math.max(size.height, Math.ceil(md.height)) });
      const r = await playFrames(pg, frames, md, input);
      if (samples.length && !r.panic) {
        const shot = decodePng(await pg.screenshot({ clip: { x: 0, y: 0, width: md.width, height: md.height } }));
        r.samples = samples.map(({ x, y }) => {
          if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return null;
          const at = (y * shot.width + x) * shot.channels;
          return [shot.data[at], shot.data[at + 1], shot.data[at + 2]];
        });
      }
      return r;
    };
    try {
      const r = await Promise.race([run().catch((e) => ({ evalError: e.message })), watchdog]);
      if (r.timedOut) {
        errors.push(`timed out after ${timeoutSec} s`);
        await page.close().catch(() => {});
        page = await newPage();
        return result;
      }
      if (r.evalError) errors.push(`player: ${r.evalError.split("\n")[0]}`);
      if (r.panic) errors.push(`ruffle panic: ${r.panic.replace(`${baseUrl}swf/${id}.swf`, file)}`);
      for (const l of r.log || []) (l.level === "ERROR" ? errors : warnings).push(`ruffle ${l.level}: ${l.text}`);
      errors.push(...(r.problems || []), ...pageErrors);
      result.traces = r.traces || [];
      result.samples = r.samples || null;
      return result;
    } finally {
      clearTimeout(timer);
      files[id] = null;
    }
  }

  async function close() {
    await browser.close();
    server.close();
    server.closeAllConnections();
  }
  return { play, close };
}
