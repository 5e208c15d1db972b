// Scanning and parsing speed of the ActionScript compiler, and the whole compile, over a
// generated 20,000-line program of functions with arithmetic, branches and loops.
#include <benchmark/benchmark.h>

#include <string>

#include "ActionScript_Compiler/Compiler.h"

namespace {

// Each function is 20 source lines, its declaration plus one call, so Program(1000) gives the
// 20,000 lines the rate counters assume.
std::string Program(int functions) {
  std::string s;
  for (int i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    s += "function f" + n + "(a, b) {\n";
    s += "  var x = a * " + n + " + b;\n";
    s += "  var y = (x - 3) / 2;\n";
    s += "  if (x > y) {\n";
    s += "    x = x - y;\n";
    s += "  } else {\n";
    s += "    y = y - x;\n";
    s += "  }\n";
    s += "  for (var i = 0; i < 10; i++) {\n";
    s += "    x += i * 2;\n";
    s += "    y -= i;\n";
    s += "  }\n";
    s += "  while (x > 100) {\n";
    s += "    x = x / 2;\n";
    s += "  }\n";
    s += "  var s = \"r\" + x + \",\" + y;\n";
    s += "  trace(s);\n";
    s += "  return x + y;\n";
    s += "}\n";
    s += "f" + n + "(" + n + ", 2);\n";
  }
  return s;
}

const std::string& Source() {
  // Built once on first use and shared, so generating the text is not timed.
  static const std::string text = Program(1000);  // 20,000 lines
  return text;
}

void BM_ScanAndParse(benchmark::State& state) {
  // One compiler serves every round, so only scanning and parsing are timed.
  glint::as::TActionScriptCompiler compiler({});
  for (auto _ : state) benchmark::DoNotOptimize(compiler.ParseNodeCount(Source()));
  // kIsRate divides the total line count by the elapsed time, giving lines per second.
  state.counters["lines/s"] = benchmark::Counter(20000.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(Source().size() * state.iterations()));
}
BENCHMARK(BM_ScanAndParse)->Unit(benchmark::kMillisecond);

void BM_CompileToBytes(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh compiler each round, so its setup is part of the time.
    glint::as::TActionScriptCompiler compiler({});
    glint::TSWFActionList list;
    compiler.CompileScript(Source(), "w3.as", list);
    // Reading the byte count keeps the serialisation from being optimised away.
    benchmark::DoNotOptimize(list.ToBytes().size());
  }
  state.counters["lines/s"] = benchmark::Counter(20000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompileToBytes)->Unit(benchmark::kMillisecond);

}  // namespace
