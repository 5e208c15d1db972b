// Writing a large movie: MakeStream and SaveToStream over 10,000 characters, each placed once.
//
// The characters are DefineShape tags held as raw bytes and the placements raw PlaceObject2 tags,
// so this measures the timeline walk, tag framing, body assembly and compression, not shape
// encoding. Once shape objects exist, a variant with TFlashShape characters and TFlashPlaceObject
// placements belongs beside it.
//
// Run: build/glint_bench --benchmark_filter=Movie
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

#include "movie/FlashObjects.h"
#include "swf/tags/SWFObjects.h"

namespace {

using namespace glint;

// Body of a DefineShape with one solid fill: a 100-twip square at (x, y).
std::vector<std::uint8_t> SquareBody(std::uint16_t id, std::int32_t x, std::int32_t y) {
  TMemoryStream out;
  TBitsEngine be(out);
  be.WriteWord(id);
  be.WriteRect(TRect{x, y, x + 100, y + 100});
  be.WriteByte(1);
  be.WriteByte(0x00);
  be.WriteRGB({static_cast<std::uint8_t>(id), 0x40, 0x80});
  be.WriteByte(0);
  be.WriteBits(0x10, 8);              // 1 fill bit, 0 line bits
  be.WriteBits(0b000101, 6);          // move and fill 1
  be.WriteBits(16, 5);
  be.WriteBits(static_cast<std::uint32_t>(x), 16);
  be.WriteBits(static_cast<std::uint32_t>(y), 16);
  be.WriteBits(1, 1);
  for (std::uint32_t edge : {0b11'0110'0'0'01100100u, 0b11'0110'0'1'01100100u, 0b11'0110'0'0'10011100u,
                             0b11'0110'0'1'10011100u})
    be.WriteBits(edge, 16);           // four 8-bit axis lines of +-100 twips
  be.WriteBits(0, 6);
  be.FlushLastByte(true);
  return std::move(out.Bytes());
}

std::unique_ptr<TFlashMovie> LargeMovie(int characters) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 800, 600, 24, TSystemCoord::Pixels);
  for (int i = 1; i <= characters; ++i) {
    auto id = static_cast<std::uint16_t>(i);
    auto shape = std::make_unique<TSWFByteCodeTag>(2);
    shape->Data = SquareBody(id, (i % 150) * 100, (i / 150 % 110) * 100);
    movie->AddObject(std::move(shape));
    auto place = std::make_unique<TSWFByteCodeTag>(26);
    place->Data = {0x02, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                   static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
    movie->AddObject(std::move(place));
  }
  movie->ShowFrame();
  return movie;
}

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_MovieBuildTimeline(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LargeMovie(static_cast<int>(state.range(0))));
  PeakMemory(state);
}
BENCHMARK(BM_MovieBuildTimeline)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MovieMakeAndSave(benchmark::State& state) {
  auto movie = LargeMovie(static_cast<int>(state.range(0)));
  movie->SetCompressed(state.range(1) != 0);
  std::size_t size = 0;
  for (auto _ : state) {
    movie->MakeStream();
    TMemoryStream file;
    movie->SaveToStream(file);
    size = file.Size();
    benchmark::DoNotOptimize(file.Data());
  }
  state.counters["file_KB"] = static_cast<double>(size) / 1024.0;
  PeakMemory(state);
}
BENCHMARK(BM_MovieMakeAndSave)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
