// Sound files: a RIFF/WAV reader (PCM of 8 and 16 bits, mono and stereo; Microsoft and IMA ADPCM,
// decoded to 16-bit PCM; MPEG audio inside a WAV), MP3 files through the MPEG analysis, and the
// encoder of the SWF ADPCM format.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/MPEGaudio.h"

namespace glint {

enum : std::uint16_t {
  kWaveFormatPCM = 1,
  kWaveFormatMSADPCM = 2,
  kWaveFormatIMAADPCM = 0x11,
  kWaveFormatMPEG = 0x50,
  kWaveFormatMPEGLayer3 = 0x55,
  kWaveFormatExtensible = 0xFFFE,
  // Not a WAV tag: the reader's mark for a bare MP3 file.
  kWaveFormatMP3File = 336,
};

// Sample rates a SWF sound header can state, by rate code 0..3.
constexpr std::uint32_t kSWFSoundRates[4] = {5512, 11025, 22050, 44100};
// The SWF rate code of a sample rate when it is one of the four (5513 counts as 5512), else -1.
int SWFSoundRateCode(std::uint32_t sampleRate);
// The code of the nearest of the four rates.
int NearestSWFSoundRateCode(std::uint32_t sampleRate);

class TWaveReader {
 public:
  // Reads the file: ".mp3" (any case) as MPEG audio, anything else as RIFF/WAV. Throws
  // EStreamError when it cannot be read, EMediaFormatError when it holds no usable sound.
  void LoadFromFile(const std::string& fileName);
  // Reads a WAV held in memory (or MPEG audio when isMP3).
  void LoadFromBytes(std::vector<std::uint8_t> bytes, bool isMP3 = false);

  std::uint16_t FormatTag = 0;      // kWaveFormat...; EXTENSIBLE PCM is reported as PCM
  std::uint16_t Channels = 0;
  std::uint32_t SampleRate = 0;
  std::uint16_t BitsPerSample = 0;  // of the source (4 for ADPCM)
  std::uint16_t BlockAlign = 0;
  std::uint64_t SampleCount = 0;    // sample frames
  double Duration = 0;
  std::uint64_t DataOffset = 0, DataSize = 0;  // the sound data in the file (clamped to the file)

  bool IsPCM() const { return FormatTag == kWaveFormatPCM; }
  bool IsADPCM() const { return FormatTag == kWaveFormatMSADPCM || FormatTag == kWaveFormatIMAADPCM; }
  bool IsMPEG() const { return MPEG != nullptr; }
  // The sound data bytes (for MPEG: from the first audio frame to the end of the last).
  std::span<const std::uint8_t> Data() const;
  // The whole file.
  std::span<const std::uint8_t> FileBytes() const { return bytes_; }
  // ADPCM sources decoded to 16-bit samples, channels interleaved (SampleCount x Channels values).
  // Decoded once and kept.
  const std::vector<std::int16_t>& DecodedSamples();

  // MPEG audio analysis (MP3 files and MPEG inside a WAV), and the bytes its frame positions
  // count from.
  std::unique_ptr<TMPEGaudio> MPEG;
  std::span<const std::uint8_t> MPEGSource() const;
  std::vector<std::string> Warnings;

 private:
  void ParseRIFF();
  void ParseFormat(std::uint64_t offset, std::uint32_t size);
  void ParseMP3(std::uint64_t offset, std::uint64_t size, bool lookForTags);
  void DecodeMSADPCM();
  void DecodeIMAADPCM();

  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> formatExtra_;  // the format chunk after its first 16 bytes
  std::uint16_t samplesPerBlock_ = 0;
  std::uint64_t mpegBase_ = 0;
  std::vector<std::int16_t> decoded_;
  bool decodedDone_ = false;
};

// The SWF ADPCM encoder. Samples are interleaved 16-bit values (channels 1 or 2); codeBits 2..5.
// Writes the 2-bit code-size field first when withCodeSize, then packets of 4096 sample frames,
// each starting with every channel's first sample (16 bits) and step index (6 bits). The output is
// padded with zero bits to a whole byte.
std::vector<std::uint8_t> EncodeSWFADPCM(std::span<const std::int16_t> samples, int channels, int codeBits,
                                         bool withCodeSize = true);
// 8-bit unsigned PCM to the 16-bit form the encoder takes ((v - 128) x 256).
std::vector<std::int16_t> PCM8To16(std::span<const std::uint8_t> samples);
// Little-endian 16-bit PCM bytes to samples (an odd last byte is ignored).
std::vector<std::int16_t> PCM16FromBytes(std::span<const std::uint8_t> bytes);

}  // namespace glint
