// Converting a large metafile into movie objects: records per second through the reader, the
// reference device and the shape conversion (with every shape then encoded by MakeStream).
//
// The metafile is drawn with the canvas's own calls: 20,000 figures of every kind (rectangles,
// ellipses, rounded rectangles, pies, polygons, Bezier curves, line chains) with pen and brush
// changes between them, clipping and saved states now and then.
//
// Run: build/glint_bench --benchmark_filter=Canvas
#include <benchmark/benchmark.h>

#include <vector>

#include "movie/FlashCanvas.h"
#include "movie/FlashObjects.h"

namespace {

using namespace glint;

std::vector<std::uint8_t> LargeMetafile(std::size_t& records) {
  TFlashMovie movie(0, 0, 2000, 2000, 12, TSystemCoord::Pixels);
  TFlashCanvas& c = movie.Canvas();
  for (int i = 0; i < 20000; ++i) {
    const int x = (i * 37) % 1900, y = (i * 91) % 1900;
    if (i % 50 == 0) {
      c.SaveDC();
      c.IntersectClipRect(x, y, x + 400, y + 400);
    }
    c.SetBrush(TFlashCanvas::BrushSolid, static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF);
    c.SetPen(TFlashCanvas::PenSolid, 1 + i % 4, static_cast<std::uint32_t>(i * 40503u) & 0xFFFFFF);
    switch (i % 7) {
      case 0: c.Rectangle(x, y, x + 60, y + 40); break;
      case 1: c.Ellipse(x, y, x + 60, y + 40); break;
      case 2: c.RoundRect(x, y, x + 60, y + 40, 12, 12); break;
      case 3: c.Pie(x, y, x + 60, y + 60, x + 60, y + 30, x + 30, y); break;
      case 4: {
        const TEmfPointL p[] = {{x, y}, {x + 50, y + 10}, {x + 30, y + 60}, {x + 5, y + 40}};
        c.Polygon(p);
        break;
      }
      case 5: {
        const TEmfPointL p[] = {{x, y}, {x + 20, y - 30}, {x + 40, y + 30}, {x + 60, y}};
        c.PolyBezier(p);
        break;
      }
      default:
        c.MoveTo(x, y);
        c.LineTo(x + 30, y + 10);
        c.LineTo(x + 60, y);
    }
    if (i % 50 == 49) c.RestoreDC();
  }
  const std::vector<std::uint8_t> bytes = c.Metafile();
  records = TEmfReader(bytes).Records().size();
  return bytes;
}

void BM_CanvasConvert(benchmark::State& state) {
  std::size_t records = 0;
  const std::vector<std::uint8_t> emf = LargeMetafile(records);
  for (auto _ : state) {
    TFlashMovie movie(0, 0, 2000, 2000, 12, TSystemCoord::Pixels);
    movie.SetVersion(8);
    benchmark::DoNotOptimize(movie.Canvas().DrawMetafile(emf, 1));
    if (state.range(0)) movie.MakeStream();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * emf.size()));
}
BENCHMARK(BM_CanvasConvert)->Arg(0)->Arg(1)->ArgNames({"write"})->Unit(benchmark::kMillisecond);

}  // namespace
