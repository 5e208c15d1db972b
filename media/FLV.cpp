/*
 * Parses an FLV file held in memory into its video frames, audio frames and metadata.
 * LoadFromBytes resets the object and hands the bytes to Parse, which checks the file header and
 * walks the tags. Video tags go to VideoFrames, audio tags go to AudioFrames, and script tags go
 * to ReadMetaData, which uses TAMFReader. After the walk, Parse reads the picture size from the
 * first video frame and the frame rate from the metadata or the timestamps. It then joins MP3
 * audio into one buffer and analyses it. Every problem that is not fatal becomes a line in
 * Warnings, up to kMaxWarnings.
 */
#include "media/FLV.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "media/MediaErrors.h"
#include "platform/Streams.h"

namespace glint {

namespace {

// Parse counts the warnings past this cap and adds one summary line for them; ReadMetaData drops
// its warning once the cap is reached, without counting it.
constexpr std::size_t kMaxWarnings = 20;

// Big-endian readers with no bounds check: the caller must make sure that 2, 3 or 4 bytes are
// there.
std::uint32_t BE16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t BE24(const std::uint8_t* p) { return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]; }
std::uint32_t BE32(const std::uint8_t* p) { return BE24(p) << 8 | p[3]; }

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads AMF0 values inside one script tag; any read past the tag throws std::out_of_range.
class TAMFReader {
 public:
  TAMFReader(const std::uint8_t* data, std::size_t size) : d_(data), n_(size) {}
  // Compares count with n_ - pos_ rather than pos_ + count, so a huge count cannot wrap; pos_
  // never exceeds n_, so the subtraction cannot wrap either.
  const std::uint8_t* Take(std::size_t count) {
    if (count > n_ - pos_) throw std::out_of_range("past the script tag");
    const std::uint8_t* p = d_ + pos_;
    pos_ += count;
    return p;
  }
  std::uint8_t Byte() { return *Take(1); }
  std::string String(std::size_t length) {
    const std::uint8_t* p = Take(length);
    return std::string(reinterpret_cast<const char*>(p), length);
  }
  std::string ShortString() { return String(BE16(Take(2))); }
  // AMF0 numbers are big-endian IEEE doubles: the bytes are put together most significant first,
  // then copied bit for bit into the double.
  double Number() {
    const std::uint8_t* p = Take(8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  std::size_t Left() const { return n_ - pos_; }

  // Reads one value of the type; false for a type that ends the reading (unknown, or an end mark).
  bool Value(std::uint8_t type, TFLVMetaItem* item, int depth) {
    // Bounds the recursion through nested objects and arrays; the throw reaches ReadMetaData,
    // which treats it like metadata that is cut short.
    if (depth > 16) throw std::out_of_range("nested too deep");
    switch (type) {
      // Only types 0, 1, 2, 4 and 12 fill the item; the other cases consume their bytes (a fixed
      // count, or nested values read with no item) so that the reading stays in step.
      case 0: { double v = Number(); if (item) item->Number = v; return true; }
      case 1: { std::uint8_t v = Byte(); if (item) item->Number = v; return true; }
      case 2: case 4: { std::string s = ShortString(); if (item) item->Text = std::move(s); return true; }
      case 12: { std::string s = String(BE32(Take(4))); if (item) item->Text = std::move(s); return true; }
      // A count of UINT32_MAX makes Properties stop only at an end mark, at fewer than 3 bytes
      // left, or at a value that ends the reading.
      case 3: Properties(nullptr, depth + 1, UINT32_MAX); return true;
      case 5: case 6: return true;
      case 7: Take(2); return true;
      // A declared count of 0 makes Properties read until an end mark, just as for an object.
      case 8: { std::uint32_t count = BE32(Take(4)); Properties(nullptr, depth + 1, count); return true; }
      case 10: {
        std::uint32_t count = BE32(Take(4));
        // Each value takes at least its type byte: a count beyond the bytes left is cut to them.
        for (std::uint32_t i = 0; i < count && Left() > 0; ++i)
          if (!Value(Byte(), nullptr, depth + 1)) return false;
        return true;
      }
      case 11: Take(10); return true;
      default: return false;
    }
  }
  // Named values up to the end mark (0, 0, 9), the count or the end of the tag.
  void Properties(std::vector<TFLVMetaItem>* out, int depth, std::uint32_t count) {
    // A count of 0 means no limit: ReadMetaData passes 0 for a top-level object.
    for (std::uint32_t i = 0; i < count || count == 0; ++i) {
      if (Left() < 3) return;
      if (BE24(d_ + pos_) == 9) { Take(3); return; }
      TFLVMetaItem item;
      item.Name = ShortString();
      item.Type = Byte();
      if (item.Type == 9) return;
      if (!Value(item.Type, out ? &item : nullptr, depth)) return;
      // Only numbers, booleans and strings are stored; nested containers are read through but
      // leave no item.
      if (out && (item.Type <= 2 || item.Type == 4 || item.Type == 12)) out->push_back(std::move(item));
    }
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

}  // namespace

TFLVData::TFLVData(const std::string& fileName) { LoadFromFile(fileName); }

// Format errors are thrown again with the file name in front; FileName is set only after a load
// that succeeds.
void TFLVData::LoadFromFile(const std::string& fileName) {
  try {
    LoadFromBytes(ReadWholeFile(fileName));
  } catch (const EMediaFormatError& e) {
    throw EMediaFormatError(fileName + ": " + e.what());
  }
  FileName = fileName;
}

void TFLVData::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  *this = TFLVData();
  bytes_ = std::move(bytes);
  Parse();
}

const TVFrame& TFLVData::VideoFrame(std::size_t i) const {
  if (i >= VideoFrames.size())
    throw std::out_of_range("video frame " + std::to_string(i) + " of " + std::to_string(VideoFrames.size()));
  return VideoFrames[i];
}

const TVFrame& TFLVData::AudioFrame(std::size_t i) const {
  if (AudioFrames.empty()) throw std::out_of_range("the video has no audio frames");
  // Audio wraps around: with 3 audio frames, i = 4 gives frame 1.
  return AudioFrames[i % AudioFrames.size()];
}

std::span<const std::uint8_t> TFLVData::FrameBytes(const TVFrame& frame) const {
  return std::span<const std::uint8_t>(bytes_).subspan(frame.Position, frame.Size);
}

const TFLVMetaItem* TFLVData::MetaItem(const std::string& name) const {
  // Scans the whole list without stopping, so when a name is repeated, the last one wins.
  const std::string key = Lower(name);
  const TFLVMetaItem* found = nullptr;
  for (const auto& item : MetaData)
    if (Lower(item.Name) == key) found = &item;
  return found;
}

void TFLVData::Parse() {
  const std::uint8_t* b = bytes_.data();
  const std::uint64_t size = bytes_.size();
  std::size_t suppressed = 0;
  auto warn = [&](std::string text) {
    if (Warnings.size() < kMaxWarnings) Warnings.push_back(std::move(text)); else ++suppressed;
  };
  // The 9-byte header holds "FLV", the version, the flag byte (bit 2 audio, bit 0 video) and a
  // 32-bit header size.
  if (size < 9 || std::memcmp(b, "FLV", 3) != 0) throw EMediaFormatError("FLV: no 'FLV' signature");
  if (b[3] != 1) throw EMediaFormatError("FLV: version " + std::to_string(b[3]) + "; only version 1 is known");
  HasAudio = b[4] & 4;
  HasVideo = b[4] & 1;
  const std::uint32_t headerSize = BE32(b + 5);
  if (headerSize < 9 || headerSize > size)
    throw EMediaFormatError("FLV: header size " + std::to_string(headerSize) + " (at least 9, at most the file)");

  bool audioRefused = false;
  std::uint32_t lastVideoTime = 0;
  std::vector<const TVFrame*> mp3Parts;
  std::uint64_t pos = headerSize + std::uint64_t{4};
  while (pos < size) {
    const std::string where = "tag at offset " + std::to_string(pos);
    if (size - pos < 11) {
      warn(std::to_string(size - pos) + " bytes after the last tag ignored (a cut tag header)");
      break;
    }
    const std::uint8_t type = b[pos] & 0x1F;
    const bool filtered = b[pos] & 0x20;
    std::uint64_t dataSize = BE24(b + pos + 1);
    // The 24-bit time is extended by byte 7 as bits 24 to 31: bytes 00 01 00 then 02 give
    // 0x02000100.
    const std::uint32_t timestamp = BE24(b + pos + 4) | std::uint32_t{b[pos + 7]} << 24;
    const std::uint64_t data = pos + 11;
    // The offsets are 64-bit, so a cut tag moves pos to size + 4, which ends the loop.
    if (dataSize > size - data) {
      warn(where + ": its data size " + std::to_string(dataSize) + " runs past the end of the file; cut to " +
           std::to_string(size - data));
      dataSize = size - data;
    }
    pos = data + dataSize + 4;
    if (filtered) {
      warn(where + ": an encrypted tag was skipped");
      continue;
    }
    if (dataSize == 0) {
      if (type == 8 || type == 9) warn(where + ": an empty tag was skipped");
      continue;
    }
    TVFrame frame;
    // The first data byte is the codec or sound format byte, which is kept in TypeByte; dataSize
    // is at least 1 here, so Size cannot wrap.
    frame.Position = static_cast<std::uint32_t>(data + 1);
    frame.Size = static_cast<std::uint32_t>(dataSize - 1);
    frame.Timestamp = timestamp;
    frame.TypeByte = b[data];
    if (type == 9) {
      const std::uint8_t codec = frame.TypeByte & 15, frameType = frame.TypeByte >> 4;
      if (frameType == 5) continue;  // a command frame, no picture
      // The first picture frame fixes the codec, which must lie in 2 to 6; later frames of another
      // codec are skipped, and a timestamp that goes back only warns.
      if (VideoFrames.empty()) {
        if (codec < kFLVCodecH263 || codec > kFLVCodecScreen2)
          throw EMediaFormatError("FLV: " + where + ": video codec " + std::to_string(codec) +
                                  (codec == 7 ? " (AVC)" : "") +
                                  " cannot be embedded in a SWF movie (codecs 2 to 6 can)");
        CodecID = codec;
        FirstFrameType = frameType;
      } else if (codec != CodecID) {
        warn(where + ": a frame of codec " + std::to_string(codec) + " in a video of codec " + std::to_string(CodecID) + " was skipped");
        continue;
      } else if (timestamp < lastVideoTime) {
        warn(where + ": the timestamp goes back from " + std::to_string(lastVideoTime) + " to " + std::to_string(timestamp) + " ms");
      }
      // The cap matches FrameCount, which returns the count as 16 bits.
      if (VideoFrames.size() == 0xFFFF)
        throw EMediaFormatError("FLV: more than 65535 video frames; a SWF video stream holds at most 65535");
      // Keeps the latest time, so the frame-rate estimate below spans the whole video even when
      // timestamps go back.
      lastVideoTime = std::max(lastVideoTime, timestamp);
      VideoFrames.push_back(frame);
    } else if (type == 8) {
      // Once the first audio tag has been refused, every later audio tag is ignored as well.
      if (audioRefused) continue;
      const std::uint8_t format = frame.TypeByte >> 4;
      if (AudioFrames.empty() && format != kFLVSoundMP3 && format != kFLVSoundNellymoser) {
        warn(where + ": sound format " + std::to_string(format) + " is not carried over (MP3 and Nellymoser are)");
        audioRefused = true;
        continue;
      }
      // The first accepted audio tag fixes the sound format; later tags of another format are
      // skipped.
      if (AudioFrames.empty()) AudioHeader.Flags = frame.TypeByte;
      if (format != AudioHeader.Format()) {
        warn(where + ": sound format " + std::to_string(format) + " after format " + std::to_string(AudioHeader.Format()) + " was skipped");
        continue;
      }
      // Records how many video frames came before this audio tag.
      frame.Index = static_cast<std::uint32_t>(VideoFrames.size());
      AudioFrames.push_back(frame);
    } else if (type == 18) {
      ReadMetaData(data, data + dataSize);
    } else {
      warn(where + ": unknown tag type " + std::to_string(type) + " skipped");
    }
  }
  if (VideoFrames.empty() && AudioFrames.empty()) throw EMediaFormatError("FLV: no video and no usable audio");

  if (!VideoFrames.empty()) ReadVideoSize(VideoFrames.front());

  // The rate is stored in 8.8 fixed point: a framerate of 29.97 gives lround(7672.32) = 7672.
  // Without usable metadata it is estimated from the timestamps: 11 frames from 0 to 1000 ms give
  // 10 fps, which is 2560. Otherwise FrameRate stays 0.
  if (const TFLVMetaItem* rate = MetaItem("framerate"); rate && rate->Type == 0 && rate->Number > 0 && rate->Number < 256) {
    FrameRate = static_cast<std::uint16_t>(std::lround(rate->Number * 256));
  } else if (VideoFrames.size() >= 2 && lastVideoTime > VideoFrames.front().Timestamp) {
    const double fps = static_cast<double>(VideoFrames.size() - 1) * 1000.0 /
                       static_cast<double>(lastVideoTime - VideoFrames.front().Timestamp);
    FrameRate = static_cast<std::uint16_t>(std::lround(std::min(fps, 255.0) * 256));
  }

  // The MP3 payloads are joined so that MPEG frames split across tags can be walked as one stream;
  // when the analysis fails, all audio is dropped but the video stays.
  if (!AudioFrames.empty() && AudioHeader.Format() == kFLVSoundMP3) {
    std::size_t total = 0;
    for (const auto& f : AudioFrames) total += f.Size;
    MP3Bytes.reserve(total);
    for (const auto& f : AudioFrames) {
      auto part = FrameBytes(f);
      MP3Bytes.insert(MP3Bytes.end(), part.begin(), part.end());
    }
    MP3 = std::make_unique<TMPEGaudio>();
    try {
      MP3->Analyse(MP3Bytes, false);
      for (auto& w : MP3->Warnings) warn("MP3 audio: " + w);
    } catch (const EMediaFormatError& e) {
      warn(std::string("the audio is dropped: ") + e.what());
      MP3.reset();
      MP3Bytes.clear();
      AudioFrames.clear();
    }
  }
  // Added after the cap, so Warnings can hold kMaxWarnings + 1 lines.
  if (suppressed) Warnings.push_back(std::to_string(suppressed) + " more problems of the same kinds");
}

void TFLVData::ReadVideoSize(const TVFrame& first) {
  std::span<const std::uint8_t> d = FrameBytes(first);
  auto need = [&](std::size_t n) {
    if (d.size() < n)
      throw EMediaFormatError("FLV: the first video frame (" + std::to_string(d.size()) +
                              " bytes) is too short for its picture header");
  };
  std::uint32_t w = 0, h = 0;
  switch (CodecID) {
    case kFLVCodecH263: {
      need(9);
      // The first 8 bytes form a 64-bit big-endian word; field(from, count) takes count bits
      // starting at bit from, counted from the most significant. For example, field(0, 17) is bits
      // >> 47 masked to 17 bits.
      std::uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 8 | d[i];
      auto field = [&](int from, int count) { return static_cast<std::uint32_t>((bits >> (64 - from - count)) & ((1u << count) - 1)); };
      if (field(0, 17) != 1) throw EMediaFormatError("FLV: the first H.263 frame has no picture start code");
      const std::uint32_t code = field(30, 3);
      static const std::uint16_t kSizes[7][2] = {{0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
      if (code == 0) {
        w = field(33, 8);
        h = field(41, 8);
      } else if (code == 1) {
        // Code 1 needs 16 bits at 33 and 16 bits at 49; since 49 + 16 = 65, the last bit comes
        // from the top of d[8], which is why need(9) asks for 9 bytes.
        w = field(33, 16);
        // 16-bit height from bit 49: 15 bits left in the first 8 bytes, then one from byte 8.
        h = (field(49, 15) << 1) | (d[8] >> 7);
      } else if (code <= 6) {
        w = kSizes[code][0];
        h = kSizes[code][1];
      } else {
        throw EMediaFormatError("FLV: the first H.263 frame has the reserved picture size code 7");
      }
      break;
    }
    case kFLVCodecScreen:
    case kFLVCodecScreen2:
      need(4);
      // Width and height are the low 12 bits of two 16-bit fields; the top 4 bits are masked off.
      w = BE16(d.data()) & 0xFFF;
      h = BE16(d.data() + 2) & 0xFFF;
      break;
    default: {  // VP6, VP6 with alpha
      const TFLVMetaItem* mw = MetaItem("width");
      const TFLVMetaItem* mh = MetaItem("height");
      if (mw && mh && mw->Type == 0 && mh->Type == 0 && mw->Number >= 0 && mh->Number >= 0 && mw->Number < 65536 &&
          mh->Number < 65536) {
        w = static_cast<std::uint32_t>(std::lround(mw->Number));
        h = static_cast<std::uint32_t>(std::lround(mh->Number));
        break;
      }
      // The first byte holds the size adjustment: the high nibble is taken off the width and the
      // low nibble off the height.
      const std::size_t header = CodecID == kFLVCodecVP6Alpha ? 4 : 1;  // adjustment byte (and alpha offset)
      need(header + 2);
      const std::uint8_t adjust = d[0];
      const std::uint8_t* v = d.data() + header;
      // Bit 7 of the first frame byte marks a frame that is not a key frame, which carries no
      // size.
      if (v[0] & 0x80) throw EMediaFormatError("FLV: the first VP6 frame is not a key frame");
      // When bit 0 of v[0] is set or bits 1 and 2 of v[1] are clear, 2 more bytes come before the
      // macroblock counts.
      const std::size_t skip = ((v[0] & 1) || !(v[1] & 6)) ? 2 : 0;
      need(header + 4 + skip);
      const std::uint32_t rows = v[2 + skip], cols = v[3 + skip];
      // Sizes are counted in 16-pixel macroblocks minus the adjustment: 20 columns with adjust
      // 0x40 give 320 - 4 = 316. A negative result becomes 0 and is rejected below.
      w = cols * 16 >= (adjust >> 4) ? cols * 16 - (adjust >> 4) : 0;
      h = rows * 16 >= (adjust & 15u) ? rows * 16 - (adjust & 15u) : 0;
      break;
    }
  }
  // Each side must lie in 1 to 4096, which also makes the casts to 16 bits lossless.
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide)
    throw EMediaFormatError("FLV: picture size " + std::to_string(w) + " x " + std::to_string(h) +
                            " (each side must be 1 to " + std::to_string(kMaxPictureSide) + ")");
  Width = static_cast<std::uint16_t>(w);
  Height = static_cast<std::uint16_t>(h);
}

void TFLVData::ReadMetaData(std::uint64_t pos, std::uint64_t end) {
  TAMFReader r(bytes_.data() + pos, static_cast<std::size_t>(end - pos));
  try {
    // Only a script tag that begins with the string "onMetaData" is read; an ECMA array (8)
    // carries a count, an object (3) runs to its end mark, and any other type is ignored. Items
    // read before a cut stay in MetaData.
    if (r.Byte() != 2 || r.ShortString() != "onMetaData") return;
    const std::uint8_t type = r.Byte();
    if (type == 8) {
      std::uint32_t count = BE32(r.Take(4));
      r.Properties(&MetaData, 0, count);
    } else if (type == 3) {
      r.Properties(&MetaData, 0, 0);
    }
  } catch (const std::out_of_range&) {
    if (Warnings.size() < kMaxWarnings)
      Warnings.push_back("script tag at offset " + std::to_string(pos - 11) + ": the metadata is cut short");
  }
}

}  // namespace glint
