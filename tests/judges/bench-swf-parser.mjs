#!/usr/bin/env node
// Reading speed of swf-parser over one SWF file, for comparison with the library's reader benchmark
// on the same bytes (`build/glint sample --large-mb 40 FILE` writes the benchmark's movie).
//   node tests/judges/bench-swf-parser.mjs FILE.swf [RUNS]
import fs from "node:fs";
import { parseSwf } from "swf-parser";

const [file, runsText] = process.argv.slice(2);
if (!file) { console.error("usage: bench-swf-parser.mjs FILE.swf [RUNS]"); process.exit(2); }
const bytes = fs.readFileSync(file);
const runs = Number(runsText || 3);
parseSwf(bytes);  // warm-up
const times = [];
for (let i = 0; i < runs; i++) {
  const t0 = process.hrtime.bigint();
  parseSwf(bytes);
  times.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
const best = Math.min(...times);
console.log(`swf-parser: ${(bytes.length / 1048576).toFixed(1)} MB in ${best.toFixed(0)} ms (best of ${runs}): ` +
  `${(bytes.length / 1048576 / (best / 1000)).toFixed(1)} MB/s`);
