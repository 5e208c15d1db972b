// The FLV reader: the video tags of a file (Sorenson H.263, screen video and screen video 2, VP6
// and VP6 with alpha) with the picture size of the first one, the audio tags (MP3 joined into one
// MPEG stream and walked frame by frame; Nellymoser kept per tag), and the numbers and strings of
// the onMetaData script object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/MPEGaudio.h"

namespace glint {

enum : std::uint8_t {
  kFLVCodecH263 = 2,
  kFLVCodecScreen = 3,
  kFLVCodecVP6 = 4,
  kFLVCodecVP6Alpha = 5,
  kFLVCodecScreen2 = 6,
};

enum : std::uint8_t { kFLVSoundADPCM = 1, kFLVSoundMP3 = 2, kFLVSoundNellymoser = 6 };

// A frame's bytes in the file.
struct TVFrame {
  std::uint32_t Position = 0;  // first byte after the tag's codec byte
  std::uint32_t Size = 0;
  std::uint32_t Timestamp = 0; // milliseconds
  std::uint8_t TypeByte = 0;   // the tag's first data byte (frame type and codec, or sound format)
  std::uint32_t Index = 0;     // audio: the number of video frames before it
};

// The sound format of the first accepted audio tag.
struct TSHeader {
  std::uint8_t Flags = 0;  // format (bits 7-4), rate code (3-2), 16-bit (1), stereo (0)
  std::uint8_t Format() const { return Flags >> 4; }
  std::uint8_t RateCode() const { return (Flags >> 2) & 3; }
  bool Is16Bit() const { return Flags & 2; }
  bool Stereo() const { return Flags & 1; }
};

struct TFLVMetaItem {
  std::string Name;
  std::uint8_t Type = 0;  // AMF0 type: 0 number, 1 boolean, 2 string, ...
  double Number = 0;
  std::string Text;
};

class TFLVData {
 public:
  // Largest picture side accepted: player decoders allocate width x height buffers.
  static constexpr std::uint32_t kMaxPictureSide = 4096;

  TFLVData() = default;
  // Reads and parses the file. Throws EStreamError when it cannot be read, EMediaFormatError when it
  // is not a usable FLV.
  explicit TFLVData(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);
  void LoadFromBytes(std::vector<std::uint8_t> bytes);

  std::string FileName;
  bool HasVideo = false, HasAudio = false;  // the header's flags
  std::uint8_t CodecID = 0;
  std::uint8_t FirstFrameType = 0;
  std::uint16_t Width = 0, Height = 0;
  std::uint16_t FrameRate = 0;  // 8.8 frames per second; 0 when the file does not tell
  std::vector<TVFrame> VideoFrames;
  std::vector<TVFrame> AudioFrames;  // accepted audio tags
  TSHeader AudioHeader;
  std::vector<TFLVMetaItem> MetaData;
  std::vector<std::string> Warnings;

  std::uint16_t FrameCount() const { return static_cast<std::uint16_t>(VideoFrames.size()); }
  std::size_t AudioFrameCount() const { return AudioFrames.size(); }
  // Frame i (audio: i modulo the count); throws std::out_of_range when there is none.
  const TVFrame& VideoFrame(std::size_t i) const;
  const TVFrame& AudioFrame(std::size_t i) const;
  // The frame's bytes (after the codec byte).
  std::span<const std::uint8_t> FrameBytes(const TVFrame& frame) const;
  // The last metadata item of that name (compared without regard to case), or none.
  const TFLVMetaItem* MetaItem(const std::string& name) const;

  // MP3 audio: the payloads of the audio tags joined, and their frame analysis (none for other
  // formats). Frame positions count from the start of MP3Bytes.
  std::unique_ptr<TMPEGaudio> MP3;
  std::vector<std::uint8_t> MP3Bytes;

 private:
  void Parse();
  void ReadVideoSize(const TVFrame& first);
  void ReadMetaData(std::uint64_t pos, std::uint64_t end);

  std::vector<std::uint8_t> bytes_;
};

}  // namespace glint
