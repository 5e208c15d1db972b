// Writing a large movie: MakeStream and SaveToStream over 10,000 characters, each placed once.
//
// The first cases hold DefineShape tags as raw bytes and raw PlaceObject2 tags, so they measure the
// timeline walk, tag framing, body assembly and compression, not shape encoding. The ShapeMovie
// cases build the same size of movie from TFlashShape objects (rectangles, circles with a radial
// gradient, rounded rectangles with an outline) and TFlashPlaceObject placements, and encode them.
//
// Run: build/glint_bench --benchmark_filter=Movie
// Peak memory is the process's: run one case at a time (e.g. --benchmark_filter=BM_ShapeMovieAll)
// for a figure of that case alone.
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

// MakeStream and SaveToStream of a built movie; range(1) != 0 compresses.
void MakeAndSave(benchmark::State& state, TFlashMovie& movie) {
  movie.SetCompressed(state.range(1) != 0);
  std::size_t size = 0;
  for (auto _ : state) {
    movie.MakeStream();
    TMemoryStream file;
    movie.SaveToStream(file);
    size = file.Size();
    benchmark::DoNotOptimize(file.Data());
  }
  state.counters["file_KB"] = static_cast<double>(size) / 1024.0;
  PeakMemory(state);
}

void BM_MovieMakeAndSave(benchmark::State& state) {
  MakeAndSave(state, *LargeMovie(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MovieMakeAndSave)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

std::unique_ptr<TFlashMovie> ShapeMovie(int shapes) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 800, 600, 24, TSystemCoord::Pixels);
  for (int i = 0; i < shapes; ++i) {
    const std::int32_t x = (i % 40) * 20, y = (i / 40 % 30) * 20;
    TFlashShape* s = nullptr;
    switch (i % 3) {
      case 0:
        s = &movie->AddRectangle(x, y, x + 16, y + 16);
        s->SetSolidColor(static_cast<std::uint8_t>(i), 0x40, 0x80);
        break;
      case 1:
        s = &movie->AddCircle(x + 8, y + 8, 8);
        s->SetRadialGradient(0xFF00FFFF, 0xFF0000FF, 50, 50);
        break;
      default:
        s = &movie->AddRoundRect(x, y, x + 16, y + 16, 4);
        s->SetSolidColor(0xFF808080);
        s->SetLineStyle(1, 0xFF000000);
        break;
    }
    movie->PlaceObject(*s, static_cast<std::uint16_t>(i + 1));
  }
  movie->ShowFrame();
  return movie;
}

void BM_ShapeMovieBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ShapeMovie(static_cast<int>(state.range(0))));
  PeakMemory(state);
}
BENCHMARK(BM_ShapeMovieBuild)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ShapeMovieMakeAndSave(benchmark::State& state) {
  MakeAndSave(state, *ShapeMovie(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShapeMovieMakeAndSave)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// Everything at once: build, MakeStream, SaveToStream (uncompressed).
void BM_ShapeMovieAll(benchmark::State& state) {
  for (auto _ : state) {
    auto movie = ShapeMovie(static_cast<int>(state.range(0)));
    movie->MakeStream();
    TMemoryStream file;
    movie->SaveToStream(file);
    benchmark::DoNotOptimize(file.Data());
  }
  PeakMemory(state);
}
BENCHMARK(BM_ShapeMovieAll)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
