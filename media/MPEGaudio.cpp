/*
 * Parses an MPEG audio file held in memory. It strips ID3v2 and ID3v1 tags when asked, finds the
 * first frame whose successor confirms it, then walks from frame to frame and records each frame's
 * offset and length. DecodeMPEGHeader turns four header bytes into a TMPEGFrameHeader with its bit
 * rate, sample rate and frame length, and each later frame must belong to the same stream as the
 * first. Junk, truncated frames and trailing bytes become warnings, capped in number, not errors.
 * A Xing, Info or VBRI summary in the first layer III frame is read into VBR and that frame is
 * dropped, and the frames that remain give DataOffset and DataSize.
 */
#include "media/MPEGaudio.h"

#include <algorithm>
#include <cstring>

#include "media/MediaErrors.h"

namespace glint {

namespace {

// kbit/s by [row][index]; rows: MPEG-1 layers I, II, III; MPEG-2/2.5 layer I; MPEG-2/2.5 layers II and III.
constexpr std::uint16_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// Hz by [version field][index].
constexpr std::uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000},   // MPEG-2.5
    {0, 0, 0},              // reserved
    {22050, 24000, 16000},  // MPEG-2
    {44100, 48000, 32000},  // MPEG-1
};

// Warnings beyond this count are only counted, and Analyse adds one line with that count at the
// end.
constexpr std::size_t kMaxWarnings = 20;

void Warn(std::vector<std::string>& warnings, std::size_t& suppressed, std::string text) {
  if (warnings.size() < kMaxWarnings)
    warnings.push_back(std::move(text));
  else
    ++suppressed;
}

// Reads a big-endian 32-bit value; callers check first that four bytes are there.
std::uint32_t BE32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Cuts the field at its first NUL byte and then removes trailing spaces, since ID3v1 fields may be
// padded with either.
std::string TrimmedText(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  s = s.substr(0, s.find('\0'));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// version is the two-bit version field, where 3 is MPEG-1 according to kSampleRates; only layer
// III drops to 576 samples for the other versions.
std::uint16_t MPEGSamplesPerFrame(std::uint8_t version, std::uint8_t layer) {
  if (layer == 1) return 384;
  if (layer == 2) return 1152;
  return version == 3 ? 1152 : 576;
}

// p must point at four readable bytes. The raw fields are filled before the checks, so on any
// status other than kValid, h lacks the bit rate, sample rate and frame length.
TMPEGHeaderStatus DecodeMPEGHeader(const std::uint8_t* p, TMPEGFrameHeader& h) {
  // Sync is 0xFF followed by a byte with its top three bits set.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return TMPEGHeaderStatus::kNoSync;
  h.Version = (p[1] >> 3) & 3;
  const std::uint8_t layerBits = (p[1] >> 1) & 3;
  h.Protection = !(p[1] & 1);
  h.BitRateIndex = p[2] >> 4;
  h.SampleRateIndex = (p[2] >> 2) & 3;
  h.Padding = p[2] & 2;
  h.Private = p[2] & 1;
  h.ChannelMode = p[3] >> 6;
  h.ModeExtension = (p[3] >> 4) & 3;
  h.Copyright = p[3] & 8;
  h.Original = p[3] & 4;
  h.Emphasis = p[3] & 3;
  if (h.Version == 1) return TMPEGHeaderStatus::kReservedVersion;
  if (layerBits == 0) return TMPEGHeaderStatus::kReservedLayer;
  // Layer bits 3, 2 and 1 mean layers I, II and III.
  h.Layer = static_cast<std::uint8_t>(4 - layerBits);
  if (h.BitRateIndex == 0) return TMPEGHeaderStatus::kFreeFormat;
  if (h.BitRateIndex == 15) return TMPEGHeaderStatus::kBadBitRate;
  if (h.SampleRateIndex == 3) return TMPEGHeaderStatus::kReservedSampleRate;
  if (h.Emphasis == 2) return TMPEGHeaderStatus::kReservedEmphasis;
  const int row = h.IsMPEG1() ? h.Layer - 1 : (h.Layer == 1 ? 3 : 4);
  h.BitRate = std::uint32_t{kBitRates[row][h.BitRateIndex]} * 1000;
  h.SampleRate = kSampleRates[h.Version][h.SampleRateIndex];
  h.SamplesPerFrame = MPEGSamplesPerFrame(h.Version, h.Layer);
  // Bytes per frame = samples / 8 x bit rate / sample rate; layer I counts in 4-byte slots.
  if (h.Layer == 1)
    h.FrameLength = (12 * h.BitRate / h.SampleRate + (h.Padding ? 1 : 0)) * 4;
  else
    h.FrameLength = h.SamplesPerFrame / 8 * h.BitRate / h.SampleRate + (h.Padding ? 1 : 0);
  return TMPEGHeaderStatus::kValid;
}

const char* MPEGHeaderStatusText(TMPEGHeaderStatus status) {
  switch (status) {
    case TMPEGHeaderStatus::kValid: return "valid";
    case TMPEGHeaderStatus::kNoSync: return "no frame sync";
    case TMPEGHeaderStatus::kReservedVersion: return "a reserved MPEG version";
    case TMPEGHeaderStatus::kReservedLayer: return "a reserved layer";
    case TMPEGHeaderStatus::kFreeFormat: return "a free-format bit rate, which is not supported";
    case TMPEGHeaderStatus::kBadBitRate: return "an invalid bit rate index";
    case TMPEGHeaderStatus::kReservedSampleRate: return "a reserved sample rate";
    case TMPEGHeaderStatus::kReservedEmphasis: return "a reserved emphasis";
  }
  return "?";
}

// Averages over the audio data; e.g. 1,000,000 bytes lasting 62.5 seconds give 128000 bit/s.
// Without a positive duration, the first frame's rate is returned.
std::uint32_t TMPEGaudio::BitRate() const {
  const double seconds = Duration();
  if (seconds <= 0) return First.BitRate;
  return static_cast<std::uint32_t>(static_cast<double>(DataSize) * 8 / seconds + 0.5);
}

void TMPEGaudio::Analyse(std::span<const std::uint8_t> bytes, bool lookForTags) {
  *this = TMPEGaudio();
  const std::uint8_t* b = bytes.data();
  std::size_t start = 0, end = bytes.size();
  std::size_t suppressed = 0;

  if (lookForTags) {
    // ID3v2 sizes use seven bits per byte, so a set top bit means there is no valid tag. e.g. size
    // bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, which makes 267 with the 10-byte header; flag 0x10
    // adds a 10-byte footer.
    if (end >= 10 && std::memcmp(b, "ID3", 3) == 0 && !((b[6] | b[7] | b[8] | b[9]) & 0x80)) {
      const std::uint32_t inner = std::uint32_t{b[6]} << 21 | std::uint32_t{b[7]} << 14 | std::uint32_t{b[8]} << 7 | b[9];
      ID3v2.Present = true;
      ID3v2.Size = 10 + inner + ((b[5] & 0x10) ? 10 : 0);
      // A tag larger than the data is an error, not a reason to scan from the start.
      if (ID3v2.Size > end)
        throw EMediaFormatError("MPEG audio: the ID3v2 tag claims " + std::to_string(ID3v2.Size) +
                                " bytes, more than the file's " + std::to_string(end));
      start = ID3v2.Size;
    }
    // The 128-byte ID3v1 block is looked for only after any ID3v2 tag, and it is cut off the end
    // so no frame runs into it.
    if (end - start >= 128 && std::memcmp(b + end - 128, "TAG", 3) == 0) {
      const std::uint8_t* t = b + end - 128;
      ID3v1.Present = true;
      ID3v1.Title = TrimmedText(t + 3, 30);
      ID3v1.Artist = TrimmedText(t + 33, 30);
      ID3v1.Album = TrimmedText(t + 63, 30);
      ID3v1.Year = TrimmedText(t + 93, 4);
      ID3v1.Comment = TrimmedText(t + 97, 30);
      end -= 128;
    }
  }

  // A header is taken as a frame start when the next header follows right after it (or the frame
  // ends the data exactly), so that a stray 0xFF in the audio is not mistaken for one.
  std::string refusal;
  // confirm also checks the frame after this one; stream, when set, requires the same stream as
  // the first frame. refusal keeps only the first reason a synced header was rejected, for the
  // final error text.
  auto frameAt = [&](std::size_t p, const TMPEGFrameHeader* stream, TMPEGFrameHeader& h, bool confirm) {
    if (p + 4 > end) return false;
    TMPEGHeaderStatus status = DecodeMPEGHeader(b + p, h);
    if (status != TMPEGHeaderStatus::kValid) {
      if (status != TMPEGHeaderStatus::kNoSync && refusal.empty())
        refusal = "the header at offset " + std::to_string(p) + " has " + MPEGHeaderStatusText(status);
      return false;
    }
    if (stream && !h.SameStream(*stream)) return false;
    if (!confirm) return true;
    const std::size_t next = p + h.FrameLength;
    // A frame that ends exactly at the end of the data has no successor to check, so it is
    // accepted on its own.
    if (next == end) return true;
    TMPEGFrameHeader n;
    return next + 4 <= end && DecodeMPEGHeader(b + next, n) == TMPEGHeaderStatus::kValid && n.SameStream(h);
  };
  // Scans byte by byte from from and returns end when no confirmed frame is found.
  auto findFrame = [&](std::size_t from, const TMPEGFrameHeader* stream, TMPEGFrameHeader& h) -> std::size_t {
    for (std::size_t p = from; p + 4 <= end; ++p)
      if (b[p] == 0xFF && frameAt(p, stream, h, true)) return p;
    return end;
  };

  TMPEGFrameHeader h;
  std::size_t pos = findFrame(start, nullptr, h);
  if (pos >= end)
    throw EMediaFormatError("MPEG audio: no frame found" + (refusal.empty() ? std::string() : "; " + refusal));
  // Copied so that each later frame is compared with the first confirmed header, not with the
  // frame before it.
  const TMPEGFrameHeader stream = h;
  if (pos > start)
    Warn(Warnings, suppressed, std::to_string(pos - start) + " bytes before the first frame at offset " +
                                   std::to_string(pos) + " skipped");

  std::uint32_t lastBitRate = 0;
  while (pos + 4 <= end) {
    // Later frames are accepted without confirmation, since the walk reaches them by the previous
    // frame's length.
    if (frameAt(pos, &stream, h, false)) {
      // A frame longer than the data left ends the walk; pos is set to end so the trailing-bytes
      // warning below is not added as well.
      if (pos + h.FrameLength > end) {
        Warn(Warnings, suppressed, "the last frame at offset " + std::to_string(pos) + " is truncated (" +
                                       std::to_string(end - pos) + " of " + std::to_string(h.FrameLength) +
                                       " bytes) and was dropped");
        pos = end;
        break;
      }
      // A single bit-rate change between neighbouring frames is enough to mark the stream as
      // variable.
      if (!Frames.empty() && h.BitRate != lastBitRate) variable_ = true;
      lastBitRate = h.BitRate;
      Frames.push_back({static_cast<std::uint32_t>(pos), h.FrameLength});
      pos += h.FrameLength;
      continue;
    }
    // After a bad header, the walk picks up again at the next confirmed frame of the same stream;
    // if none is found, the rest is reported as trailing bytes.
    const std::size_t next = findFrame(pos + 1, &stream, h);
    if (next >= end) break;
    Warn(Warnings, suppressed, std::to_string(next - pos) + " bytes of garbage at offset " + std::to_string(pos) +
                                   " skipped");
    pos = next;
  }
  if (pos < end)
    Warn(Warnings, suppressed, std::to_string(end - pos) + " bytes after the last frame at offset " +
                                   std::to_string(pos) + " ignored");

  // An Xing/Info or VBRI frame carries the stream's summary, not sound.
  if (!Frames.empty() && stream.Layer == 3) {
    const TMPEGFrame& f = Frames.front();
    TMPEGFrameHeader fh;
    DecodeMPEGHeader(b + f.Position, fh);
    // The summary follows the header, the optional CRC and the side information, which is 17 or 32
    // bytes for MPEG-1 (mono or not) and 9 or 17 for the other versions; e.g. stereo MPEG-1
    // without CRC gives 4 + 0 + 32 = 36.
    const std::size_t side = fh.IsMPEG1() ? (fh.ChannelMode == 3 ? 17 : 32) : (fh.ChannelMode == 3 ? 9 : 17);
    const std::size_t crc = fh.Protection ? 2 : 0;
    auto has = [&](std::size_t off, const char* id) {
      return off + 4 <= f.Length && std::memcmp(b + f.Position + off, id, 4) == 0;
    };
    const std::size_t xing = 4 + crc + side;
    if (has(xing, "Xing") || has(xing, "Info")) {
      VBR.Present = true;
      VBR.Id.assign(reinterpret_cast<const char*>(b + f.Position + xing), 4);
      std::size_t at = xing + 8;
      // Flag bit 1 announces a frame count and bit 2 a byte count, stored in that order after the
      // flags; each is read only if it lies inside the frame.
      const std::uint32_t flags = xing + 8 <= f.Length ? BE32(b + f.Position + xing + 4) : 0;
      if ((flags & 1) && at + 4 <= f.Length) { VBR.Frames = BE32(b + f.Position + at); at += 4; }
      if ((flags & 2) && at + 4 <= f.Length) VBR.Bytes = BE32(b + f.Position + at);
    } else if (has(36, "VBRI") && 36 + 18 <= f.Length) {
      VBR.Present = true;
      VBR.Id = "VBRI";
      VBR.Bytes = BE32(b + f.Position + 36 + 10);
      VBR.Frames = BE32(b + f.Position + 36 + 14);
    }
    // The summary frame carries no audio, so it is removed before the data range is worked out.
    if (VBR.Present) Frames.erase(Frames.begin());
  }
  // Reached when the summary frame was the only frame recorded.
  if (Frames.empty()) throw EMediaFormatError("MPEG audio: no audio frame after the " + VBR.Id + " frame");
  DecodeMPEGHeader(b + Frames.front().Position, First);
  DataOffset = Frames.front().Position;
  // The data runs from the first audio frame to the end of the last, with any gaps between frames
  // included.
  DataSize = Frames.back().Position + Frames.back().Length - DataOffset;
  // Added after the cap, so the list can hold one line more than kMaxWarnings.
  if (suppressed) Warnings.push_back(std::to_string(suppressed) + " more problems of the same kinds");
}

}  // namespace glint
