// The SWF container: the file header (signature, version, length, frame size, rate and count)
// with a body of framed tags, written plain ("FWS") or zlib-compressed ("CWS"); and tag framing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Streams.h"
#include "swf/core/BitsEngine.h"
#include "swf/tags/SWFObject.h"

namespace glint {

class TXMLReadWriteSettings;

enum class TSystemCoord : std::uint8_t { Twips = 0, Pixels = 1 };

// Progress report: percent 0..100; stage 0 reading tags, 1 building tags, 2 compressing.
using TProgressEvent = std::function<void(class TBasedSWFStream& sender, int percent, int stage)>;

// Tag codes that always get the long (32-bit length) header.
bool TagNeedsLongHeader(std::uint16_t code);
// Appends a tag header for a body of `length` bytes to the stream: the short form for bodies under
// 63 bytes, unless the code always takes the long one.
void WriteTagHeader(TStream& target, std::uint16_t code, std::uint32_t length);
// Appends a tag header in the form asked for; the short form needs a length under 63.
void WriteTagHeader(TStream& target, std::uint16_t code, std::uint32_t length, bool longForm);

// A tag header as found in a file.
struct TTagHeader {
  std::uint16_t Code = 0;
  std::uint32_t Length = 0;  // of the body
  bool IsLong = false;       // the 6-byte form
  std::size_t Size() const { return IsLong ? 6 : 2; }
};
// Why ReadTagHeader found no tag.
enum class TTagHeaderStatus : std::uint8_t {
  Ok,
  Cut,         // fewer bytes than the header needs (one stray byte, or a long header cut short)
  BodyPastEnd  // the header is whole; the body it declares runs past the bytes available
};
// Reads the tag header at data[0, available). With BodyPastEnd `header` is still filled in, so
// that a caller can keep the bytes that are there.
TTagHeaderStatus ReadTagHeader(const std::uint8_t* data, std::size_t available, TTagHeader& header);
// Writes a prepared body as a tag. With length 0 the body runs from the stream's position to its
// end, and the header declares exactly the bytes copied.
void WriteTag(TStream& target, std::uint16_t code, TStream& body, std::uint64_t length = 0);

class TBasedSWFStream {
 public:
  TBasedSWFStream();
  TBasedSWFStream(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax, double fps,
                  TSystemCoord coord);
  virtual ~TBasedSWFStream();
  TBasedSWFStream(const TBasedSWFStream&) = delete;
  TBasedSWFStream& operator=(const TBasedSWFStream&) = delete;

  // Hook after a change of version, frame rate, movie rectangle or compression.
  virtual void Changed() {}
  // Position in the subclass's tag or object list of the frame-th ShowFrame.
  virtual int FrameIndex(int frame) = 0;
  virtual void MakeStream() = 0;
  virtual void MoveResource(int toFrame, int startFrom, int endFrom) = 0;

  TMemoryStream& GetBodyStream();
  // Attaches a caller's stream as the body; it is not owned and must outlive this object.
  void SetBodyStream(TMemoryStream& stream);

  TSystemCoord SystemCoord() const { return systemCoord_; }
  void SetSystemCoord(TSystemCoord coord);
  std::uint8_t CoordFactor() const { return coordFactor_; }

  std::uint8_t Version() const { return version_; }
  // A new movie that is compressed gets at least version 6, the first version whose players were
  // made to inflate it. A movie read from a file keeps the version and the compression it was read
  // with (players inflate compressed files of any version).
  void SetVersion(std::uint8_t v);
  bool Compressed() const { return compressed_; }
  void SetCompressed(bool v);
  // False for movies read from a file: compression then leaves the version as it is.
  bool RaisesVersionToCompress() const { return raiseVersionToCompress_; }
  void SetRaisesVersionToCompress(bool v) { raiseVersionToCompress_ = v; }
  std::uint16_t FrameRate() const { return frameRate_; }  // 8.8
  void SetFrameRate(double fps);
  float GetFrameRate() const { return Fixed8ToFloat(frameRate_); }
  std::uint16_t FrameCount() const { return frameCount_; }
  void SetFrameCount(std::uint16_t n) { frameCount_ = n; }
  // The frame size in twips.
  const TRect& MovieRect() const { return movieRect_; }
  // Coordinates are multiplied by CoordFactor.
  void SetMovieRect(const TRect& r);
  void SetMovieRectTwips(const TRect& r) { movieRect_ = r; Changed(); }
  // The width of the frame rectangle's fields in the header: what the values need, or this many
  // bits when that is more (a movie read from a file keeps the width the file used).
  std::uint8_t HeaderRectBits() const { return rectBits_; }
  void SetHeaderRectBits(std::uint8_t bits) { rectBits_ = bits; }
  std::uint32_t FileLength() const { return fileLength_; }
  const char* Signature() const { return signature_; }

  TXMLReadWriteSettings& XMLSettings() { return *xmlSettings_; }
  TProgressEvent OnProgress;

  std::uint32_t HeaderSize() const;
  // part 0: whole header; 1: the 8-byte block; 2: rectangle, rate and count.
  void WriteHeader(TStream& target, int part = 0);
  // Writes the complete file from the current body. MakeStream is the caller's job, except that an
  // empty body (never made) is made first.
  void SaveToStream(TStream& target);
  void SaveToFile(const std::string& path);

 protected:
  void SetFileLength(std::uint32_t n) { fileLength_ = n; }
  void SetSignature(const char* sig);
  std::uint8_t& VersionRef() { return version_; }

 private:
  std::unique_ptr<TMemoryStream> ownedBody_;
  TMemoryStream* body_ = nullptr;
  bool compressed_ = false;
  std::uint8_t coordFactor_ = 1;
  TSystemCoord systemCoord_ = TSystemCoord::Twips;
  std::unique_ptr<TXMLReadWriteSettings> xmlSettings_;
  char signature_[4] = {'F', 'W', 'S', 0};
  std::uint8_t version_ = 5;
  std::uint8_t rectBits_ = 0;
  bool raiseVersionToCompress_ = true;
  std::uint32_t fileLength_ = 0;
  TRect movieRect_;
  std::uint16_t frameRate_ = 0;
  std::uint16_t frameCount_ = 0;
};

// What the reader keeps of one tag found in a file.
struct TSWFTagInfo {
  TSWFTagInfo(std::uint16_t tagCode, bool createObject);
  ~TSWFTagInfo();
  TSWFTagInfo(const TSWFTagInfo&) = delete;
  TSWFTagInfo& operator=(const TSWFTagInfo&) = delete;

  std::uint32_t FullSize() const { return BodySize + 2 + (IsLongHeader ? 4 : 0); }
  TSWFObject* SWFObject() const { return object_.get(); }
  // Replaces the object; owned when `owns`.
  void SetObject(std::unique_ptr<TSWFObject> object) { object_ = std::move(object); }
  std::unique_ptr<TSWFObject> ReleaseObject() { return std::move(object_); }

  std::uint32_t BodySize = 0;
  std::uint16_t FrameNumber = 0;
  bool IsLongHeader = false;
  std::uint32_t Position = 0;
  std::unique_ptr<std::vector<std::unique_ptr<TSWFTagInfo>>> SubTags;  // DefineSprite only
  std::uint16_t TagCode = 0;

 private:
  std::unique_ptr<TSWFObject> object_;
};

}  // namespace glint
