/*
 * Frames tag bodies behind short or long tag headers, parses such headers back, and assembles the
 * SWF file header in front of a body that a subclass builds through MakeStream. TBasedSWFStream
 * keeps the frame rectangle in twips, multiplying pixel coordinates by CoordFactor as they come
 * in, and either owns its body stream or borrows a caller's. SaveToStream works out the whole
 * uncompressed length first, so the header can carry it. It then writes either the header and body
 * as they are, or the 8-byte block followed by one zlib stream of the rest. TSWFTagInfo records a
 * tag as read, and for DefineSprite it also holds a list for the nested tags.
 */
#include "swf/core/SWFStream.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "swf/tags/SWFObject.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/XMLSettings.h"

namespace glint {

bool TagNeedsLongHeader(std::uint16_t code) { return code == TTagCode::DefineBitsLossless || code == TTagCode::DefineBitsLossless2 ||
         code == TTagCode::DefineVideoStream; }

void WriteTagHeader(TStream& target, std::uint16_t code, std::uint32_t length) {
  // The short form holds lengths 0..62, because 63 in the 6-bit field marks the long form. A
  // 62-byte body gets 2 header bytes; a 63-byte body gets 6.
  WriteTagHeader(target, code, length, length >= 63 || TagNeedsLongHeader(code));
}

void WriteTagHeader(TStream& target, std::uint16_t code, std::uint32_t length, bool longForm) {
  // The code must fit 10 bits because it shares one 16-bit word with the 6-bit length.
  if (code > 1023) throw ESWFRangeError("tag code " + std::to_string(code) + " does not fit 10 bits");
  if (!longForm && length >= 63)
    throw ESWFRangeError("a body of " + std::to_string(length) + " bytes needs the long tag header");
  std::uint8_t h[6];
  if (!longForm) {
    // Code 9 with length 3 gives (9 << 6) | 3 = 0x0243, written low byte first as 0x43 0x02.
    std::uint16_t w = static_cast<std::uint16_t>((code << 6) | length);
    h[0] = static_cast<std::uint8_t>(w);
    h[1] = static_cast<std::uint8_t>(w >> 8);
    target.Write(h, 2);
    return;
  }
  std::uint16_t w = static_cast<std::uint16_t>((code << 6) | 63);
  h[0] = static_cast<std::uint8_t>(w);
  h[1] = static_cast<std::uint8_t>(w >> 8);
  for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  target.Write(h, 6);
}

TTagHeaderStatus ReadTagHeader(const std::uint8_t* data, std::size_t available, TTagHeader& header) {
  // Cleared first, so a Cut result leaves a zeroed header.
  header = {};
  if (available < 2) return TTagHeaderStatus::Cut;
  const std::uint16_t word = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  header.Code = static_cast<std::uint16_t>(word >> 6);
  header.Length = word & 63;
  header.IsLong = header.Length == 63;
  if (header.IsLong) {
    if (available < 6) return TTagHeaderStatus::Cut;
    header.Length = data[2] | (data[3] << 8) | (data[4] << 16) | (static_cast<std::uint32_t>(data[5]) << 24);
  }
  // The checks above guarantee available >= Size(), so the subtraction cannot wrap. With 10 bytes
  // available and a short header declaring 9, the body needs 9 > 8 and the result is BodyPastEnd.
  return header.Length > available - header.Size() ? TTagHeaderStatus::BodyPastEnd : TTagHeaderStatus::Ok;
}

void WriteTag(TStream& target, std::uint16_t code, TStream& body, std::uint64_t length) {
  // A length of 0 means the rest of the stream from its current position.
  std::uint64_t n = length == 0 ? body.Remaining() : length;
  if (n > UINT32_MAX) throw ESWFRangeError("tag body of " + std::to_string(n) + " bytes");
  WriteTagHeader(target, code, static_cast<std::uint32_t>(n));
  if (n) target.CopyFrom(body, n);
}

TBasedSWFStream::TBasedSWFStream() : xmlSettings_(std::make_unique<TXMLReadWriteSettings>()) {}

TBasedSWFStream::TBasedSWFStream(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax,
                                 double fps, TSystemCoord coord)
    : xmlSettings_(std::make_unique<TXMLReadWriteSettings>()) {
  SetSystemCoord(coord);
  // SetSystemCoord must come first so that coordFactor_ is set. In pixels, a width of 550 becomes
  // 11000 twips.
  movieRect_ = {xmin * coordFactor_, ymin * coordFactor_, xmax * coordFactor_, ymax * coordFactor_};
  // 8.8 fixed point: 24 fps is stored as 6144 (0x1800).
  frameRate_ = FloatToFixed8(fps);
}

TBasedSWFStream::~TBasedSWFStream() = default;

TMemoryStream& TBasedSWFStream::GetBodyStream() {
  // The body is created on first use and owned until SetBodyStream replaces it.
  if (!body_) {
    ownedBody_ = std::make_unique<TMemoryStream>();
    body_ = ownedBody_.get();
  }
  return *body_;
}

void TBasedSWFStream::SetBodyStream(TMemoryStream& stream) {
  ownedBody_.reset();
  body_ = &stream;
}

void TBasedSWFStream::SetSystemCoord(TSystemCoord coord) {
  systemCoord_ = coord;
  // One pixel is 20 twips.
  coordFactor_ = coord == TSystemCoord::Twips ? 1 : 20;
}

void TBasedSWFStream::SetVersion(std::uint8_t v) {
  // A compressed movie with the raise flag set cannot go below 6: SetVersion(4) stores 6.
  version_ = (compressed_ && v < 6 && raiseVersionToCompress_) ? 6 : v;
  Changed();
}

void TBasedSWFStream::SetCompressed(bool v) {
  compressed_ = v;
  // Only turning compression on raises the version. Turning it off never lowers it.
  if (v && version_ < 6 && raiseVersionToCompress_) version_ = 6;
  Changed();
}

void TBasedSWFStream::SetFrameRate(double fps) {
  frameRate_ = FloatToFixed8(fps);
  Changed();
}

void TBasedSWFStream::SetMovieRect(const TRect& r) {
  movieRect_ = {r.Left * coordFactor_, r.Top * coordFactor_, r.Right * coordFactor_, r.Bottom * coordFactor_};
  Changed();
}

// Copies exactly three characters, so signature_[3] stays 0.
void TBasedSWFStream::SetSignature(const char* sig) { std::memcpy(signature_, sig, 3); }

std::uint32_t TBasedSWFStream::HeaderSize() const {
  // Each rectangle field gets the signed bits its largest magnitude needs, at least rectBits_ and
  // at most 31. Those are 4 fields plus a 5-bit count, rounded up to bytes, plus 12 bytes for the
  // block, rate and count. At 15 bits: 12 + (5 + 60 + 7) / 8 = 21.
  int n = GetSignedBitsCount(MaxAbsValue(movieRect_.Left, movieRect_.Top, movieRect_.Right, movieRect_.Bottom));
  n = std::min(std::max<int>(n, rectBits_), 31);
  return 12 + (5 + 4 * n + 7) / 8;
}

void TBasedSWFStream::WriteHeader(TStream& target, int part) {
  if (part == 0 || part == 1) {
    std::uint8_t h[8] = {static_cast<std::uint8_t>(signature_[0]), static_cast<std::uint8_t>(signature_[1]),
                         static_cast<std::uint8_t>(signature_[2]), version_};
    // Writes fileLength_ as it stands, which SaveToStream sets before calling this.
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<std::uint8_t>(fileLength_ >> (8 * i));
    target.Write(h, 8);
  }
  if (part == 0 || part == 2) {
    TMemoryStream buf;
    TBitsEngine be(buf);
    be.WriteRect(movieRect_, rectBits_);
    be.WriteWord(frameRate_);
    be.WriteWord(frameCount_);
    target.Write(buf.Data(), buf.Size());
  }
}

namespace {

// The whole zlib stream of `data` at zlib's default level (6). libdeflate compresses a buffer in one
// call about twice as fast as zlib's streaming deflate, and its output is an ordinary zlib stream.
std::vector<std::uint8_t> ZlibCompress(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(libdeflate_alloc_compressor(6),
                                                                                  libdeflate_free_compressor);
  if (!c) throw EStreamError("deflate: out of memory");
  // The output buffer is sized to the bound so that one call suffices. A result of 0 means the
  // output did not fit.
  std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c.get(), size));
  const std::size_t n = libdeflate_zlib_compress(c.get(), data, size, out.data(), out.size());
  if (n == 0) throw EStreamError("deflate: output larger than its bound");
  out.resize(n);
  return out;
}

}  // namespace

void TBasedSWFStream::SaveToStream(TStream& target) {
  // A body always ends with an End tag, so an empty one was never made: make it now rather than
  // write a movie without tags.
  if (GetBodyStream().Size() == 0) MakeStream();
  TMemoryStream& body = GetBodyStream();
  // The stored length is this uncompressed total, even when the file is compressed.
  std::uint64_t total = body.Size() + HeaderSize();
  if (total > UINT32_MAX) throw ESWFRangeError("movie of " + std::to_string(total) + " bytes exceeds 4 GB");
  fileLength_ = static_cast<std::uint32_t>(total);
  body.SetPosition(0);
  // Space is reserved only for plain output, whose exact final size is known here.
  if (auto* mem = dynamic_cast<TMemoryStream*>(&target); mem && !compressed_)
    mem->Reserve(static_cast<std::size_t>(mem->Size() + total));
  if (!compressed_) {
    SetSignature("FWS");
    WriteHeader(target, 0);
    target.Write(body.Data(), body.Size());
    return;
  }
  SetSignature("CWS");
  // Checked again because VersionRef can change the version without going through the SetVersion
  // rule.
  if (version_ < 6 && raiseVersionToCompress_) version_ = 6;
  // The 8-byte block stays uncompressed; everything after it is deflated.
  WriteHeader(target, 1);
  // The compressed part is the rest of the header and the body, deflated as one stream.
  TMemoryStream head;
  WriteHeader(head, 2);
  if (OnProgress) OnProgress(*this, 0, 2);
  // Joined into one buffer because ZlibCompress deflates a single buffer in one call.
  std::vector<std::uint8_t> plain(head.Size() + body.Size());
  std::memcpy(plain.data(), head.Data(), head.Size());
  if (body.Size()) std::memcpy(plain.data() + head.Size(), body.Data(), body.Size());
  const std::vector<std::uint8_t> packed = ZlibCompress(plain.data(), plain.size());
  // The plain copy is freed before writing, which lowers peak memory.
  plain = {};
  target.Write(packed.data(), packed.size());
  if (OnProgress) OnProgress(*this, 100, 2);
}

void TBasedSWFStream::SaveToFile(const std::string& path) {
  TFileStream f(path, TFileMode::Create);
  SaveToStream(f);
}

TSWFTagInfo::TSWFTagInfo(std::uint16_t tagCode, bool createObject) : TagCode(tagCode) {
  // SubTags exists only for DefineSprite, so a null SubTags means the tag has no nested tags.
  if (createObject) object_ = CreateTagObject(tagCode);
  if (tagCode == TTagCode::DefineSprite) SubTags = std::make_unique<std::vector<std::unique_ptr<TSWFTagInfo>>>();
}

TSWFTagInfo::~TSWFTagInfo() = default;

}  // namespace glint
