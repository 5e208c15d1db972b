// Throughput of the bit engine and of writing whole files, plain and compressed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

#include "swf/core/SWFTools.h"

namespace glint {
namespace {

void BM_WriteBitFields(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<std::pair<std::uint32_t, int>> fields(4096);
  // Field widths run from 1 to 32 bits, so every width the bit writer accepts is exercised.
  for (auto& f : fields) f = {static_cast<std::uint32_t>(rng()), 1 + static_cast<int>(rng() % 32)};
  std::size_t bits = 0;
  for (auto& f : fields) bits += f.second;
  TMemoryStream out;
  // Reserving the whole output once keeps buffer growth out of the timed loop.
  out.Reserve(bits / 8 + 16);
  for (auto _ : state) {
    out.Clear();
    TBitsEngine be(out);
    for (auto& [v, n] : fields) be.WriteBits(v, n);
    be.FlushLastByte(true);
    benchmark::DoNotOptimize(out.Data());
  }
  // Only whole bytes are counted, the partial byte flushed at the end is not.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (bits / 8)));
}
BENCHMARK(BM_WriteBitFields);

void BM_WriteRectAndMatrix(benchmark::State& state) {
  std::mt19937 rng(2);
  std::vector<TSWFRectRec> rects(1024);
  std::vector<TSWFMatrixRec> matrices(1024);
  for (auto& r : rects) r = RectToSWFRect({int(rng() % 200000), int(rng() % 200000), int(rng() % 200000), int(rng() % 200000)});
  for (auto& m : matrices) m = MakeMatrixRec(true, true, 65536 + int(rng() % 1000), 65536, int(rng() % 5000), -int(rng() % 5000), int(rng() % 100000), int(rng() % 100000));
  TMemoryStream out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.Clear();
    TBitsEngine be(out);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      be.WriteSWFRect(rects[i]);
      be.WriteMatrix(matrices[i]);
    }
    // Every round writes the same records, so the last round's size stands for all rounds.
    bytes = out.Size();
    benchmark::DoNotOptimize(out.Data());
  }
  // Each pair is a rectangle and a matrix, so 2,048 items per round.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rects.size() * 2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteRectAndMatrix);

// MakeStream does nothing, so SaveToStream writes the preset body unchanged and only the header
// and optional compression are timed.
class TBodyMovie : public TBasedSWFStream {
 public:
  TBodyMovie() : TBasedSWFStream(0, 0, 550, 400, 24, TSystemCoord::Pixels) { SetVersion(8); }
  int FrameIndex(int) override { return -1; }
  void MakeStream() override {}
  void MoveResource(int, int, int) override {}
};

// A 64 MB body of semi-compressible data (like shape and bitmap tags).
const std::vector<std::uint8_t>& Body64() {
  static std::vector<std::uint8_t> body = [] {
    std::vector<std::uint8_t> b(64u << 20);
    std::mt19937 rng(3);
    // Every seventh byte is random and the rest equal i >> 10, so runs of one value across 1,024
    // bytes are broken up; bytes 1 to 6 are 0 and byte 7 random.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = (i % 7 == 0) ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>(i >> 10);
    return b;
  }();
  return body;
}

void BM_SaveToStream(benchmark::State& state) {
  TBodyMovie movie;
  // The body is a full 64 MB copy, made before timing starts.
  movie.GetBodyStream().Bytes() = Body64();
  // Argument 0 writes an uncompressed FWS file, 1 a zlib-compressed CWS file.
  movie.SetCompressed(state.range(0) != 0);
  for (auto _ : state) {
    TMemoryStream out;
    movie.SaveToStream(out);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Body64().size()));
  state.SetLabel(state.range(0) ? "CWS" : "FWS");
}
BENCHMARK(BM_SaveToStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Plain zlib on the same bytes, for comparison with the CWS case.
void BM_Compress2Reference(benchmark::State& state) {
  const auto& body = Body64();
  // compressBound gives the worst-case output size, so compress2 never runs short of room.
  std::vector<std::uint8_t> out(compressBound(body.size()));
  for (auto _ : state) {
    // n is reset each round because compress2 replaces it with the length it wrote.
    uLongf n = out.size();
    compress2(out.data(), &n, body.data(), body.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_Compress2Reference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glint
