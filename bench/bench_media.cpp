// Import throughput of the sound and video readers: an MP3 stream walked frame by frame and
// written as a DefineSound, and an FLV with H.263 video and MP3 audio parsed and written as a
// video character with every frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "media/FLV.h"
#include "media/MPEGaudio.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "platform/Streams.h"
#include "swf/core/BitsEngine.h"

namespace {

using namespace glint;

// MPEG-1 layer III at 44.1 kHz, 128 kbit/s: frames of 417 bytes, every third one padded (418), as
// an encoder alternates them to hold the bit rate.
std::vector<std::uint8_t> Mp3Frames(std::size_t bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes + 418);
  std::uint32_t noise = 1;
  for (int i = 0; out.size() < bytes; ++i) {
    const bool padded = i % 3 == 2;
    const std::size_t start = out.size();
    out.insert(out.end(), {0xFF, 0xFB, static_cast<std::uint8_t>(padded ? 0x92 : 0x90), 0x44});
    out.resize(start + (padded ? 418 : 417));
    for (std::size_t j = start + 4; j < out.size(); ++j) {
      noise = noise * 1103515245u + 12345u;
      out[j] = static_cast<std::uint8_t>((noise >> 16) & 0x7F);  // no stray sync bytes
    }
  }
  return out;
}

void PutBE(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void FLVTag(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint32_t ms, const std::uint8_t* data, std::size_t n,
            std::uint8_t first) {
  out.push_back(type);
  PutBE(out, static_cast<std::uint32_t>(n + 1), 3);
  PutBE(out, ms, 3);
  out.push_back(0);
  PutBE(out, 0, 3);
  out.push_back(first);
  out.insert(out.end(), data, data + n);
  PutBE(out, static_cast<std::uint32_t>(n + 12), 4);
}

// 24 fps H.263 QVGA frames of about 6 KB, with the MP3 frames above spread between them.
std::vector<std::uint8_t> FlvFile(std::size_t bytes) {
  std::vector<std::uint8_t> out = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
  std::vector<std::uint8_t> picture(6000, 0x5A);
  const std::uint8_t header[] = {0x00, 0x00, 0x80, 0x02, 0x80};  // start code, version 0, size code 5
  std::copy(std::begin(header), std::end(header), picture.begin());
  const std::vector<std::uint8_t> audio = Mp3Frames(bytes / 8);
  std::size_t audioAt = 0;
  for (int frame = 0; out.size() < bytes; ++frame) {
    const std::uint32_t ms = static_cast<std::uint32_t>(frame * 1000 / 24);
    FLVTag(out, 9, ms, picture.data(), picture.size(), frame % 12 ? 0x22 : 0x12);
    for (int k = 0; k < 2 && audioAt + 418 <= audio.size(); ++k) {
      const std::size_t length = audio[audioAt + 2] == 0x92 ? 418 : 417;
      FLVTag(out, 8, ms, audio.data() + audioAt, length, 0x2F);
      audioAt += length;
    }
  }
  return out;
}

void BM_MP3Walk(benchmark::State& state) {
  const auto bytes = Mp3Frames(16 << 20);
  for (auto _ : state) {
    TMPEGaudio mp3;
    mp3.Analyse(bytes);
    benchmark::DoNotOptimize(mp3.FrameCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MP3Walk)->Unit(benchmark::kMillisecond);

void BM_MP3ImportAsEventSound(benchmark::State& state) {
  const auto bytes = Mp3Frames(16 << 20);
  for (auto _ : state) {
    TFlashSound sound;
    sound.LoadFromBytes(bytes, true);
    TMemoryStream out;
    TBitsEngine be(out);
    sound.WriteToStream(be);
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MP3ImportAsEventSound)->Unit(benchmark::kMillisecond);

void BM_FLVParse(benchmark::State& state) {
  const auto bytes = FlvFile(32 << 20);
  for (auto _ : state) {
    TFLVData flv;
    flv.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(flv.FrameCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FLVParse)->Unit(benchmark::kMillisecond);

void BM_FLVImportAllFrames(benchmark::State& state) {
  const auto bytes = FlvFile(32 << 20);
  for (auto _ : state) {
    TFlashVideo video;
    video.LoadFromBytes(bytes);
    TMemoryStream out;
    TBitsEngine be(out);
    video.WriteToStream(be);
    for (std::uint16_t i = 0; i < video.FrameCount(); ++i) {
      auto data = video.FrameData(i);
      be.WriteBytes(data.data(), data.size());
    }
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FLVImportAllFrames)->Unit(benchmark::kMillisecond);

}  // namespace
