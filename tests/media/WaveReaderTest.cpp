// The RIFF/WAV reader over files made by sox, its decoders against sox's, hostile RIFF files, and
// the SWF ADPCM encoder decoded back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MediaTestSupport.h"
#include "media/MediaErrors.h"
#include "media/SoundReader.h"
#include "platform/Streams.h"

namespace glint::test {
namespace {

// Appends the n low bytes of v, least significant first: v = 22050 (0x5622) with n = 4 appends
// 0x22, 0x56, 0x00, 0x00.
void PutLE(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds a RIFF chunk from a four-byte id, a little-endian size and the body. A non-negative
// claimed value replaces the real size in the header only, so a chunk can lie about its length
// while its bytes stay as given.
Bytes Chunk(const char* id, const Bytes& body, std::int64_t claimed = -1) {
  Bytes b(id, id + 4);
  PutLE(b, claimed < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(claimed), 4);
  b.insert(b.end(), body.begin(), body.end());
  // RIFF keeps chunks at even offsets, so an odd body gets one pad byte that the size field does
  // not count: a 3-byte body gives a 12-byte chunk with size 3.
  if (body.size() & 1) b.push_back(0);
  return b;
}

// Builds the 16-byte 'fmt ' body, deriving byte rate and block align from the other fields.
// Integer division makes 4-bit mono give a block align of 1 * 4 / 8 = 0, which the zero-byte ADPCM
// row relies on.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, Bytes extra = {}) {
  Bytes b;
  PutLE(b, tag, 2);
  PutLE(b, channels, 2);
  PutLE(b, rate, 4);
  PutLE(b, rate * channels * bits / 8, 4);
  PutLE(b, channels * bits / 8, 2);
  PutLE(b, bits, 2);
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

// The RIFF size counts everything after itself: the 'WAVE' tag plus all chunks, pads included.
Bytes Riff(std::initializer_list<Bytes> chunks) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out = {'R', 'I', 'F', 'F'};
  PutLE(out, static_cast<std::uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

struct SoxCase {
  const char* name;
  const char* args;  // sox output options
  std::uint16_t tag, channels, bits;
  std::uint32_t rate;
  // Expected count for the one-second tone; 0 leaves the count checked only against soxi.
  std::uint64_t samples;
};

TEST(WaveReader, ReadsSoxFilesAndDecodesAsSoxDoes) {
  GLINT_NEED_TOOLS("sox");
  const SoxCase cases[] = {
      {"pcm16-stereo-44k", "-r 44100 -c 2 -b 16 -e signed", kWaveFormatPCM, 2, 16, 44100, 44100},
      {"pcm8-mono-22k", "-r 22050 -c 1 -b 8 -e unsigned", kWaveFormatPCM, 1, 8, 22050, 22050},
      {"pcm16-mono-11k", "-r 11025 -c 1 -b 16 -e signed", kWaveFormatPCM, 1, 16, 11025, 11025},
      {"ms-adpcm-mono-22k", "-r 22050 -c 1 -e ms-adpcm", kWaveFormatMSADPCM, 1, 4, 22050, 0},
      {"ms-adpcm-stereo-44k", "-r 44100 -c 2 -e ms-adpcm", kWaveFormatMSADPCM, 2, 4, 44100, 0},
      {"ima-adpcm-mono-11k", "-r 11025 -c 1 -e ima-adpcm", kWaveFormatIMAADPCM, 1, 4, 11025, 0},
      {"ima-adpcm-stereo-22k", "-r 22050 -c 2 -e ima-adpcm", kWaveFormatIMAADPCM, 2, 4, 22050, 0},
  };
  for (const SoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file is one second of a sweep mixed with a tone, so a PCM file holds exactly rate
    // samples, e.g. 44100 at 44.1 kHz.
    const std::string path = MakeMedia(std::string(c.name) + ".wav",
                                       std::string("sox -n ") + c.args + " {out} synth 1 sine 200-5000 sine 330 remix -");
    ASSERT_FALSE(path.empty());
    TWaveReader wave;
    wave.LoadFromFile(path);
    EXPECT_EQ(wave.FormatTag, c.tag);
    EXPECT_EQ(wave.Channels, c.channels);
    EXPECT_EQ(wave.SampleRate, c.rate);
    EXPECT_EQ(wave.BitsPerSample, c.bits);
    // soxi -s prints the sample count per channel, the reference even where no fixed count is
    // expected.
    const std::uint64_t soxSamples = std::stoull(RunCapture("soxi -s '" + path + "'"));
    EXPECT_EQ(wave.SampleCount, soxSamples);
    if (c.samples) {
      EXPECT_EQ(wave.SampleCount, c.samples);
    }
    EXPECT_NEAR(wave.Duration, static_cast<double>(soxSamples) / c.rate, 1e-9);
    // Every sample as sox decodes it.
    const std::string pcm = MakeMedia(std::string(c.name) + "-decoded.raw",
                                      "sox '" + path + "' -t raw -b 16 -e signed {out}");
    ASSERT_FALSE(pcm.empty());
    const Bytes soxBytes = ReadWholeFile(pcm);
    const std::vector<std::int16_t> ours = wave.DecodedSamples();
    // Decoded samples are 16-bit, so the raw file has twice as many bytes, and the compare is byte
    // for byte: a decoder off by one in any sample fails.
    ASSERT_EQ(ours.size() * 2, soxBytes.size());
    EXPECT_EQ(std::memcmp(ours.data(), soxBytes.data(), soxBytes.size()), 0);
  }
}

TEST(WaveReader, RefusesFormatsItCannotWrite) {
  GLINT_NEED_TOOLS("sox");
  // The reader parses these files but refuses them, and each error must name the format and the
  // file's path.
  const struct { const char* name; const char* args; const char* error; } cases[] = {
      {"float", "-r 44100 -c 1 -e floating-point -b 32", "format tag 0x0003"},
      {"alaw", "-r 8000 -c 1 -e a-law", "format tag 0x0006"},
      {"pcm24", "-r 44100 -c 2 -b 24 -e signed", "24-bit PCM"},
      {"three-channels", "-r 44100 -c 3 -b 16 -e signed", "3 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeMedia(std::string(c.name) + ".wav", std::string("sox -n ") + c.args + " {out} synth 0.1 sine 440");
    ASSERT_FALSE(path.empty());
    TWaveReader wave;
    try {
      wave.LoadFromFile(path);
      ADD_FAILURE() << "no error";
    } catch (const EMediaFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << "the message names the file";
    }
  }
}

TEST(WaveReader, HostileAndOddRIFFFiles) {
  // Mono 16-bit, so the 400 data bytes make 200 samples in the plain rows.
  const Bytes pcm = Fmt(1, 1, 22050, 16);
  const Bytes samples(400, 0x11);
  Bytes extensible = Fmt(0xFFFE, 2, 44100, 16);
  {
    Bytes extra;
    // cbSize 22 counts the bytes after it: 2 for valid bits, 4 for the channel mask and 16 for the
    // sub-format, of which only the first two bytes are set. Stereo 16-bit, so 400 bytes make 100
    // frames.
    PutLE(extra, 22, 2);
    PutLE(extra, 16, 2);
    PutLE(extra, 3, 4);
    PutLE(extra, 1, 2);  // the sub-format's first two bytes: PCM
    extra.resize(extra.size() + 14, 0);
    extensible.insert(extensible.end(), extra.begin(), extra.end());
  }
  Bytes cutData = Riff({Chunk("fmt ", pcm), Chunk("data", samples)});
  // Dropping the last 100 bytes leaves 300 of the 400 claimed data bytes, which is 150 samples.
  cutData.resize(cutData.size() - 100);
  struct Row {
    const char* name;
    Bytes file;
    const char* error;          // expected error text, or null
    std::uint64_t sampleCount;  // when no error
    const char* warning;
  };
  // Oversized claims split two ways: a data chunk past the end is clamped to the bytes present
  // with a warning, while any other chunk past the end is an error.
  const Row rows[] = {
      {"plain", Riff({Chunk("fmt ", pcm), Chunk("data", samples)}), nullptr, 200, nullptr},
      {"odd chunk with pad byte first", Riff({Chunk("LIST", {1, 2, 3}), Chunk("fmt ", pcm), Chunk("data", samples)}), nullptr, 200, nullptr},
      {"data size of 4 GB", Riff({Chunk("fmt ", pcm), Chunk("data", samples, 0xFFFFFFFF)}), nullptr, 200, "claims 4294967295 bytes"},
      {"data cut short", cutData, nullptr, 150, "claims 400 bytes, 300 are present"},
      {"extensible PCM", Riff({Chunk("fmt ", extensible), Chunk("data", samples)}), nullptr, 100, nullptr},
      {"chunk past the end", Riff({Chunk("LIST", {1, 2}, 5000), Chunk("fmt ", pcm), Chunk("data", samples)}), "claims 5000 bytes", 0, nullptr},
      {"fmt after data", Riff({Chunk("data", samples), Chunk("fmt ", pcm)}), "comes before the 'fmt ' chunk", 0, nullptr},
      {"no fmt", Riff({Chunk("LIST", {})}), "no 'fmt ' chunk", 0, nullptr},
      {"no data", Riff({Chunk("fmt ", pcm)}), "no 'data' chunk", 0, nullptr},
      {"short fmt", Riff({Chunk("fmt ", Bytes(pcm.begin(), pcm.begin() + 14)), Chunk("data", samples)}), "fewer than 16", 0, nullptr},
      {"0 channels", Riff({Chunk("fmt ", Fmt(1, 0, 22050, 16)), Chunk("data", samples)}), "0 channels", 0, nullptr},
      {"rate 0", Riff({Chunk("fmt ", Fmt(1, 1, 0, 16)), Chunk("data", samples)}), "sample rate of 0", 0, nullptr},
      {"empty data", Riff({Chunk("fmt ", pcm), Chunk("data", {})}), "holds no samples", 0, nullptr},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF file", 0, nullptr},
      {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not 'WAVE'", 0, nullptr},
      {"MS ADPCM block of 0 bytes", Riff({Chunk("fmt ", Fmt(2, 1, 22050, 4, {4, 0, 0xF4, 1, 1, 0, 0, 1, 0, 0})), Chunk("data", samples)}),
       "an ADPCM block of 0 bytes", 0, nullptr},
  };
  // Error rows must throw EMediaFormatError with the given text. The other rows must load, and
  // their warning is searched for in all warnings joined.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TWaveReader wave;
    if (r.error) {
      try {
        wave.LoadFromBytes(r.file);
        ADD_FAILURE() << "no error";
      } catch (const EMediaFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
      }
      continue;
    }
    wave.LoadFromBytes(r.file);
    EXPECT_EQ(wave.SampleCount, r.sampleCount);
    // Whatever the size fields claim, the data range the reader reports stays inside the given
    // bytes.
    EXPECT_LE(wave.DataOffset + wave.DataSize, r.file.size());
    if (r.warning) {
      std::string all;
      for (const auto& w : wave.Warnings) all += w + "\n";
      EXPECT_NE(all.find(r.warning), std::string::npos) << all;
    }
  }
}

TEST(WaveReader, MSADPCMPredictorOutsideTheCoefficientsIsAnError) {
  // One coefficient pair; the block asks for predictor 3.
  Bytes extra;
  // cbSize 8 counts what follows: samples per block, the pair count and one pair of two
  // coefficients.
  PutLE(extra, 8, 2);    // cbSize
  PutLE(extra, 20, 2);   // samples per block
  PutLE(extra, 1, 2);    // one pair
  PutLE(extra, 256, 2);
  PutLE(extra, 0, 2);
  Bytes fmt;
  PutLE(fmt, 2, 2);
  PutLE(fmt, 1, 2);
  PutLE(fmt, 22050, 4);
  PutLE(fmt, 11025, 4);
  PutLE(fmt, 16, 2);  // block align: 7 header bytes + 9 bytes of nibbles
  PutLE(fmt, 4, 2);
  fmt.insert(fmt.end(), extra.begin(), extra.end());
  // With 2 samples in the block header and 9 bytes of 4-bit codes, a block holds 2 + 18 = 20
  // samples. Byte 0 is the block's predictor index, set past the single pair.
  Bytes block(16, 0);
  block[0] = 3;
  TWaveReader wave;
  // Loading reads only headers, so the bad predictor passes here and the count comes from the
  // block size. The error must come from decoding.
  wave.LoadFromBytes(Riff({Chunk("fmt ", fmt), Chunk("data", block)}));
  EXPECT_EQ(wave.SampleCount, 20u);
  try {
    wave.DecodedSamples();
    ADD_FAILURE() << "no error";
  } catch (const EMediaFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("predictor 3 of 1"), std::string::npos) << e.what();
  }
}

// SWF ADPCM decoded the way players read it: per packet of 4096 sample frames each channel's first
// sample and step index, then codes interleaved by channel.
std::vector<std::int16_t> DecodeSWFADPCM(const Bytes& data, int channels, std::size_t frames) {
  static const int steps[89] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
                                66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
                                408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707,
                                1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132,
                                7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
                                27086, 29794, 32767};
  // Step-index changes, one row per code size from 2 to 5 bits, indexed by the code without its
  // sign bit.
  static const std::vector<std::vector<int>> indexes = {
      {-1, 2}, {-1, -1, 2, 4}, {-1, -1, -1, -1, 2, 4, 6, 8}, {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};
  std::size_t bit = 0;
  // Reads n bits most significant first, starting at each byte's high bit; data.at throws if the
  // stream ends early.
  auto read = [&](int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((data.at(bit / 8) >> (7 - bit % 8)) & 1);
    return v;
  };
  // Two leading bits hold the code size minus 2, giving 2 to 5 bits.
  const int bits = static_cast<int>(read(2)) + 2;
  std::vector<std::int16_t> out;
  // Two slots, so only mono and stereo decode.
  int predictor[2] = {}, index[2] = {};
  for (std::size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // The first frame of each 4096-frame packet carries each channel's literal 16-bit sample and
      // 6-bit index instead of a code.
      if (f % 4096 == 0) {
        // The cast reads the 16 bits as a signed sample, so 0xFFFF becomes -1.
        predictor[c] = static_cast<std::int16_t>(read(16));
        index[c] = static_cast<int>(read(6));
      } else {
        const std::uint32_t code = read(bits), sign = 1u << (bits - 1);
        // diff starts at step >> (bits - 1) and gains step, step / 2 and so on for each set
        // magnitude bit. With 4 bits, step 16 and code 0b0101 it is 2 + 16 + 4 = 22, added because
        // the sign bit is clear, and the index moves by 4.
        int step = steps[index[c]], diff = step >> (bits - 1);
        for (std::uint32_t k = sign >> 1; k; k >>= 1, step >>= 1)
          if (code & k) diff += step;
        // The sample is clamped to the 16-bit range, and the index to the table's 89 entries.
        predictor[c] = std::clamp((code & sign) ? predictor[c] - diff : predictor[c] + diff, -32768, 32767);
        index[c] = std::clamp(index[c] + indexes[bits - 2][code & (sign - 1)], 0, 88);
      }
      out.push_back(static_cast<std::int16_t>(predictor[c]));
    }
  }
  return out;
}

TEST(SWFADPCM, EncodedSoundDecodesCloseToTheSource) {
  for (int channels : {1, 2}) {
    for (int bits : {2, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << bits << " bits");
      const std::size_t frames = 10000;  // three packets
      std::vector<std::int16_t> source;
      // Each channel has its own sine plus a shared faster one, with peaks under 15000, inside the
      // 16-bit range.
      for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
          source.push_back(static_cast<std::int16_t>(12000 * std::sin(f * (0.01 + 0.02 * c)) + 3000 * std::sin(f * 0.13)));
      const Bytes encoded = EncodeSWFADPCM(source, channels, bits);
      // 2 bits of code size; per packet 22 bits per channel, then bits per sample.
      const std::size_t packets = (frames + 4095) / 4096;
      const std::size_t payload = 2 + packets * 22 * channels + (frames - packets) * channels * bits;
      // For 10000 mono frames at 4 bits: 3 packets, 2 + 66 + 9997 * 4 = 40056 bits, so 5007 bytes.
      EXPECT_EQ(encoded.size(), (payload + 7) / 8);
      const auto decoded = DecodeSWFADPCM(encoded, channels, frames);
      double signal = 0, noise = 0;
      for (std::size_t i = 0; i < source.size(); ++i) {
        signal += double(source[i]) * source[i];
        noise += double(source[i] - decoded[i]) * (source[i] - decoded[i]);
      }
      // Noise is floored at 1 so that an exact decode gives a finite ratio instead of dividing by
      // zero.
      const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
      // The bar rises 5 dB per code bit, from 14 dB at 2 bits to 29 dB at 5.
      EXPECT_GT(snr, 4.0 + 5.0 * bits) << "SNR " << snr << " dB";
      // The packets restart exactly at the source sample.
      EXPECT_EQ(decoded[4096 * channels], source[4096 * channels]);
    }
  }
}

}  // namespace
}  // namespace glint::test
