// Reading speed of the SWF reader over a large generated movie (shape- and bitmap-sized tags).
// The same file can be written with `glint sample --large-mb 40 FILE.swf` for other readers.
#include <benchmark/benchmark.h>

#include "movie/SampleMovies.h"
#include "swf/read/SWFStreams.h"

using namespace glint;

namespace {

const std::vector<std::uint8_t>& LargeMovie(bool compressed) {
  static const std::vector<std::uint8_t> plain = MakeLargeSampleMovie(40ull << 20, false);
  static const std::vector<std::uint8_t> packed = MakeLargeSampleMovie(40ull << 20, true);
  return compressed ? packed : plain;
}

// Bytes processed are counted as the uncompressed file length, so MB/s compare across forms.
void Read(benchmark::State& state, bool compressed, bool createObjects, bool writeBack) {
  const auto& file = LargeMovie(compressed);
  std::uint64_t length = 0;
  for (auto _ : state) {
    TMemoryStream in(file.data(), file.size());
    TSWFStreamReader reader;
    reader.LoadFromStream(in);
    reader.ReadTags(createObjects);
    if (writeBack) reader.MakeStream();
    length = reader.FileLength();
    benchmark::DoNotOptimize(reader.TagList.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(length) / 1e6,
                                             benchmark::Counter::kIsIterationInvariantRate);
}

// Framing only (no tag objects), objects made and checked against a re-encoding, and a full
// read and write back.
void BM_ReadFramingOnly(benchmark::State& s) { Read(s, false, false, false); }
void BM_ReadTagObjects(benchmark::State& s) { Read(s, false, true, false); }
void BM_ReadAndWriteBack(benchmark::State& s) { Read(s, false, true, true); }
void BM_ReadCompressed(benchmark::State& s) { Read(s, true, true, false); }

BENCHMARK(BM_ReadFramingOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTagObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCompressed)->Unit(benchmark::kMillisecond);

}  // namespace
