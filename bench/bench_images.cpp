// Import throughput of the image readers: BMP decoding per depth and compression, and the JPEG
// codec paths of an image import (marker scan, decode, progressive-to-baseline re-encode).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/ImageReader.h"
#include "media/JPEGImage.h"
#include "movie/FlashImage.h"
#include "swf/core/BitsEngine.h"
#include "platform/Streams.h"

namespace {

using namespace glint;

constexpr int kSide = 1024;

// A picture with smooth gradients and some texture, so JPEG has realistic work to do.
std::uint32_t PictureColor(int x, int y) {
  std::uint32_t noise = (static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u) >> 27;
  return ((x / 4 + noise) & 0xFF) << 16 | ((y / 4) & 0xFF) << 8 | (((x + y) / 8 + noise) & 0xFF);
}

std::vector<std::uint8_t> BmpBytes(int bits) {
  TBMPReader bmp;
  bmp.SetFormat(kSide, kSide, bits);
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i) bmp.Palette()[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0, 255};
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      if (bits <= 8)
        bmp.SetPixelIndex(row, col, static_cast<int>(PictureColor(col, row) & ((1 << bits) - 1)));
      else
        bmp.SetPixel(row, col, PictureColor(col, row));
    }
  TMemoryStream out;
  bmp.SaveToStream(out);
  return out.Bytes();
}

// An RLE8 file of runs of 16 pixels with a literal of 8 in every row.
std::vector<std::uint8_t> Rle8Bytes() {
  std::vector<std::uint8_t> file = BmpBytes(8);
  file.resize(54 + 1024);
  file[30] = 1;  // compression RLE8
  for (int row = 0; row < kSide; ++row) {
    file.insert(file.end(), {0, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    for (int x = 8; x < kSide; x += 16)
      file.insert(file.end(), {static_cast<std::uint8_t>(std::min(16, kSide - x)), static_cast<std::uint8_t>(row + x)});
    file.insert(file.end(), {0, 0});
  }
  file.insert(file.end(), {0, 1});
  return file;
}

// Megapixels per second beside the bytes of input per second.
void CountPixels(benchmark::State& state) {
  state.counters["pixels"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
}

void DecodeBmp(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  // One reader for all rounds, as when a program loads many images of one size: the pixel memory
  // is reused, so the figure is the decoder's and not the page faults of a fresh 4 MB block.
  TBMPReader bmp;
  for (auto _ : state) {
    TMemoryStream stream(file.data(), file.size());
    bmp.LoadFromStream(stream);
    benchmark::DoNotOptimize(bmp.Bits().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  CountPixels(state);
}

void BM_BmpDecode(benchmark::State& state) {
  static const std::vector<std::uint8_t> files[] = {BmpBytes(1), BmpBytes(4), BmpBytes(8), BmpBytes(16), BmpBytes(24), BmpBytes(32)};
  static const int depths[] = {1, 4, 8, 16, 24, 32};
  for (int i = 0; i < 6; ++i)
    if (depths[i] == state.range(0)) DecodeBmp(state, files[i]);
}
BENCHMARK(BM_BmpDecode)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_BmpDecodeRle8(benchmark::State& state) {
  static const auto file = Rle8Bytes();
  DecodeBmp(state, file);
}
BENCHMARK(BM_BmpDecodeRle8)->Unit(benchmark::kMillisecond);

std::vector<std::uint8_t> JpegBytes(bool progressive) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      std::uint32_t c = PictureColor(x, y);
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    }
  TJPEGImage image;
  image.SetPixels(kSide, kSide, std::move(rgb));
  image.ProgressiveEncoding = progressive;
  return image.Data();
}

void BM_JpegScan(benchmark::State& state) {
  static const auto file = JpegBytes(false);
  for (auto _ : state) benchmark::DoNotOptimize(ScanJPEG(file));  // reads only the headers: time per file
}
BENCHMARK(BM_JpegScan);

void BM_JpegDecode(benchmark::State& state) {
  static const auto files = std::vector{JpegBytes(false), JpegBytes(true)};
  const auto& file = files[state.range(0)];
  for (auto _ : state) {
    TJPEGImage image;
    image.LoadFromBytes(file);
    benchmark::DoNotOptimize(image.Pixels().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  CountPixels(state);
  state.SetLabel(state.range(0) ? "progressive" : "baseline");
}
BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The import of a progressive file: decode and encode again as baseline at quality 90.
void BM_JpegReencodeProgressive(benchmark::State& state) {
  static const auto file = JpegBytes(true);
  for (auto _ : state) benchmark::DoNotOptimize(ReencodeJPEGAsBaseline(file).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  CountPixels(state);
}
BENCHMARK(BM_JpegReencodeProgressive)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- whole imports through the image builder: file to bitmap tag bytes

namespace {

std::string BenchFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::string path = "/tmp/glint-bench-" + name;
  WriteWholeFile(path, bytes);
  return path;
}

void ImportImage(benchmark::State& state, const std::string& path, std::size_t fileBytes) {
  for (auto _ : state) {
    TFlashImage image(nullptr, path);
    TMemoryStream out;
    TBitsEngine be(out);
    image.WriteToStream(be);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
  CountPixels(state);
}

// BMP file to DefineBitsLossless: decode, colour count, conversion and zlib.
void BM_ImportBmp(benchmark::State& state) {
  const auto bytes = BmpBytes(static_cast<int>(state.range(0)));
  ImportImage(state, BenchFile("import.bmp", bytes), bytes.size());
}
BENCHMARK(BM_ImportBmp)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// JPEG file to DefineBitsJPEG2: baseline files are scanned and copied, progressive ones re-encoded.
void BM_ImportJpeg(benchmark::State& state) {
  const auto bytes = JpegBytes(state.range(0) != 0);
  ImportImage(state, BenchFile(state.range(0) ? "import-p.jpg" : "import.jpg", bytes), bytes.size());
  state.SetLabel(state.range(0) ? "progressive" : "baseline");
}
BENCHMARK(BM_ImportJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
