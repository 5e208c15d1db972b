// MPEG audio analysis: frame headers of MPEG-1, 2 and 2.5 (layers I to III, every bit rate and
// sample rate), the ID3v1 and ID3v2 tags around the audio, and the Xing/Info/VBRI frame that some
// encoders put first. The analysis walks every frame, so that stream blocks and event sounds are
// cut at real frame boundaries whatever the padding or the bit rate of each frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace glint {

// One decoded 4-byte frame header.
struct TMPEGFrameHeader {
  std::uint8_t Version = 0;  // the 2-bit field: 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  std::uint8_t Layer = 0;    // 1, 2 or 3
  bool Protection = false;   // a 16-bit CRC follows the header
  std::uint8_t BitRateIndex = 0, SampleRateIndex = 0;
  bool Padding = false, Private = false;
  std::uint8_t ChannelMode = 0;  // 3 = mono
  std::uint8_t ModeExtension = 0;
  bool Copyright = false, Original = false;
  std::uint8_t Emphasis = 0;

  std::uint32_t BitRate = 0;     // bit/s
  std::uint32_t SampleRate = 0;  // Hz
  std::uint32_t FrameLength = 0; // bytes, header included
  std::uint16_t SamplesPerFrame = 0;
  std::uint8_t Channels() const { return ChannelMode == 3 ? 1 : 2; }
  bool IsMPEG1() const { return Version == 3; }
  // Same stream: version, layer and sample rate agree (they may not change inside a stream).
  bool SameStream(const TMPEGFrameHeader& other) const {
    return Version == other.Version && Layer == other.Layer && SampleRateIndex == other.SampleRateIndex;
  }
};

// Why four bytes are not a usable frame header (kValid when they are).
enum class TMPEGHeaderStatus { kValid, kNoSync, kReservedVersion, kReservedLayer, kFreeFormat, kBadBitRate,
                               kReservedSampleRate, kReservedEmphasis };

// Decodes the header at p (4 bytes must be readable).
TMPEGHeaderStatus DecodeMPEGHeader(const std::uint8_t* p, TMPEGFrameHeader& header);
const char* MPEGHeaderStatusText(TMPEGHeaderStatus status);
// Samples per frame for the 2-bit version field and the layer (1..3).
std::uint16_t MPEGSamplesPerFrame(std::uint8_t version, std::uint8_t layer);

struct TMPEGFrame {
  std::uint32_t Position = 0;  // offset in the analysed bytes
  std::uint32_t Length = 0;
};

struct TID3v1 {
  bool Present = false;  // "TAG" in the last 128 bytes
  std::string Title, Artist, Album, Year, Comment;
};

struct TID3v2 {
  bool Present = false;
  std::uint32_t Size = 0;  // whole tag, header (and footer) included
};

struct TMPEGVBRHeader {
  bool Present = false;
  std::string Id;  // "Xing", "Info" or "VBRI"
  std::uint32_t Frames = 0, Bytes = 0;  // 0 when the header does not give them
};

// Analysis of MPEG audio held in memory (a whole .mp3 file, the data chunk of a WAV, or the audio
// payloads of an FLV joined together).
class TMPEGaudio {
 public:
  // Walks the bytes. Throws EMediaFormatError when no frame is found, naming the reason the first
  // candidate header was refused (free format, a reserved rate ...). Garbage between frames is
  // skipped and a truncated last frame dropped; both are noted in Warnings.
  void Analyse(std::span<const std::uint8_t> bytes, bool lookForTags = true);

  TID3v1 ID3v1;
  TID3v2 ID3v2;
  TMPEGVBRHeader VBR;
  TMPEGFrameHeader First;   // header of the first audio frame
  std::vector<TMPEGFrame> Frames;  // audio frames; an Xing/Info/VBRI frame is not among them

  // From the first audio frame to the end of the last one.
  std::uint32_t DataOffset = 0, DataSize = 0;
  std::uint32_t SampleRate() const { return First.SampleRate; }
  std::uint8_t Channels() const { return First.Channels(); }
  std::uint16_t SamplesPerFrame() const { return First.SamplesPerFrame; }
  std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(Frames.size()); }
  std::uint64_t SampleCount() const { return std::uint64_t{FrameCount()} * SamplesPerFrame(); }
  double Duration() const { return SampleRate() ? static_cast<double>(SampleCount()) / SampleRate() : 0; }
  // Average bit rate over the audio frames, bit/s.
  std::uint32_t BitRate() const;
  // True when frames differ in bit rate.
  bool IsVariable() const { return variable_; }

  std::vector<std::string> Warnings;

 private:
  bool variable_ = false;
};

}  // namespace glint
