#include "swf/core/SWFStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "swf/tags/SWFObject.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/XMLSettings.h"

namespace glint {

bool TagNeedsLongHeader(std::uint16_t code) { return code == TTagCode::DefineBitsLossless || code == TTagCode::DefineBitsLossless2 ||
         code == TTagCode::DefineVideoStream; }

void WriteTagHeader(TStream& target, std::uint16_t code, std::uint32_t length) {
  WriteTagHeader(target, code, length, length >= 63 || TagNeedsLongHeader(code));
}

void WriteTagHeader(TStream& target, std::uint16_t code, std::uint32_t length, bool longForm) {
  if (code > 1023) throw ESWFRangeError("tag code " + std::to_string(code) + " does not fit 10 bits");
  if (!longForm && length >= 63)
    throw ESWFRangeError("a body of " + std::to_string(length) + " bytes needs the long tag header");
  std::uint8_t h[6];
  if (!longForm) {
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
  return header.Length > available - header.Size() ? TTagHeaderStatus::BodyPastEnd : TTagHeaderStatus::Ok;
}

void WriteTag(TStream& target, std::uint16_t code, TStream& body, std::uint64_t length) {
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
  movieRect_ = {xmin * coordFactor_, ymin * coordFactor_, xmax * coordFactor_, ymax * coordFactor_};
  frameRate_ = FloatToFixed8(fps);
}

TBasedSWFStream::~TBasedSWFStream() = default;

TMemoryStream& TBasedSWFStream::GetBodyStream() {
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
  coordFactor_ = coord == TSystemCoord::Twips ? 1 : 20;
}

void TBasedSWFStream::SetVersion(std::uint8_t v) {
  version_ = (compressed_ && v < 6) ? 6 : v;
  Changed();
}

void TBasedSWFStream::SetCompressed(bool v) {
  compressed_ = v;
  if (v && version_ < 6) version_ = 6;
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

void TBasedSWFStream::SetSignature(const char* sig) { std::memcpy(signature_, sig, 3); }

std::uint32_t TBasedSWFStream::HeaderSize() const {
  int n = GetSignedBitsCount(MaxAbsValue(movieRect_.Left, movieRect_.Top, movieRect_.Right, movieRect_.Bottom));
  return 12 + (5 + 4 * n + 7) / 8;
}

void TBasedSWFStream::WriteHeader(TStream& target, int part) {
  if (part == 0 || part == 1) {
    std::uint8_t h[8] = {static_cast<std::uint8_t>(signature_[0]), static_cast<std::uint8_t>(signature_[1]),
                         static_cast<std::uint8_t>(signature_[2]), version_};
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<std::uint8_t>(fileLength_ >> (8 * i));
    target.Write(h, 8);
  }
  if (part == 0 || part == 2) {
    TMemoryStream buf;
    TBitsEngine be(buf);
    be.WriteRect(movieRect_);
    be.WriteWord(frameRate_);
    be.WriteWord(frameCount_);
    target.Write(buf.Data(), buf.Size());
  }
}

namespace {

// Deflates everything written to it into the target, in the zlib format.
class TDeflater {
 public:
  TDeflater(TStream& target) : target_(target) {
    if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) throw EStreamError("zlib: deflateInit failed");
  }
  ~TDeflater() { deflateEnd(&z_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Feed(const std::uint8_t* data, std::size_t size, bool finish) {
    z_.next_in = const_cast<std::uint8_t*>(data);
    z_.avail_in = static_cast<uInt>(size);
    int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      z_.next_out = out_;
      z_.avail_out = sizeof(out_);
      int rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) throw EStreamError("zlib: deflate failed");
      std::size_t produced = sizeof(out_) - z_.avail_out;
      if (produced) target_.Write(out_, produced);
      if (finish ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) break;
    }
  }

 private:
  TStream& target_;
  z_stream z_{};
  std::uint8_t out_[1 << 16];
};

}  // namespace

void TBasedSWFStream::SaveToStream(TStream& target) {
  TMemoryStream& body = GetBodyStream();
  std::uint64_t total = body.Size() + HeaderSize();
  if (total > UINT32_MAX) throw ESWFRangeError("movie of " + std::to_string(total) + " bytes exceeds 4 GB");
  fileLength_ = static_cast<std::uint32_t>(total);
  body.SetPosition(0);
  if (auto* mem = dynamic_cast<TMemoryStream*>(&target); mem && !compressed_)
    mem->Reserve(static_cast<std::size_t>(mem->Size() + total));
  if (!compressed_) {
    SetSignature("FWS");
    WriteHeader(target, 0);
    target.Write(body.Data(), body.Size());
    return;
  }
  SetSignature("CWS");
  if (version_ < 6) version_ = 6;
  WriteHeader(target, 1);
  TMemoryStream head;
  WriteHeader(head, 2);
  auto deflater = std::make_unique<TDeflater>(target);
  deflater->Feed(head.Data(), head.Size(), false);
  // Feed the body in slices so that progress can be reported; the percentage is of the bytes fed.
  const std::size_t slice = 1 << 20;
  std::uint64_t fed = head.Size();
  const std::uint64_t all = head.Size() + body.Size();
  for (std::size_t pos = 0; pos < body.Size(); pos += slice) {
    std::size_t n = std::min<std::size_t>(slice, body.Size() - pos);
    deflater->Feed(body.Data() + pos, n, false);
    fed += n;
    if (OnProgress) OnProgress(*this, static_cast<int>(std::clamp<std::uint64_t>(fed * 100 / std::max<std::uint64_t>(all, 1), 0, 100)), 2);
  }
  deflater->Feed(nullptr, 0, true);
  if (OnProgress) OnProgress(*this, 100, 2);
}

void TBasedSWFStream::SaveToFile(const std::string& path) {
  TFileStream f(path, TFileMode::Create);
  SaveToStream(f);
}

TSWFTagInfo::TSWFTagInfo(std::uint16_t tagCode, bool createObject) : TagCode(tagCode) {
  if (createObject) object_ = CreateTagObject(tagCode);
  if (tagCode == TTagCode::DefineSprite) SubTags = std::make_unique<std::vector<std::unique_ptr<TSWFTagInfo>>>();
}

TSWFTagInfo::~TSWFTagInfo() = default;

}  // namespace glint
