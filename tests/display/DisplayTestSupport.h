// Helpers of the display-list tests: reading a framed tag back as the SWF reader does, and a
// minimal movie that writes tags one after the other.
#pragma once

#include <memory>
#include <vector>

#include "support/TestSupport.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/SWFObject.h"
#include "swf/tags/TagTable.h"

namespace glint::test {

using Bytes = std::vector<std::uint8_t>;

// Adds one filter of every class, each with every field away from its default.
void FillEveryFilter(TSWFFilterList& list);

// Reads one framed tag (header and body) the way the SWF reader does: the object comes from the
// tag table, knows the file's version, and reads within its body. The whole input must be the tag.
inline std::unique_ptr<TSWFObject> ReadTag(const Bytes& bytes, std::uint8_t swfVersion, bool parseActions = true) {
  std::string problem;
  const std::vector<TTagBytes> tags = SplitTags(bytes, 0, &problem);
  if (!problem.empty() || tags.size() != 1) throw ESWFFormatError("test: not one whole tag: " + problem);
  auto tag = CreateTagObject(tags[0].Code);
  tag->SetSWFVersion(swfVersion);
  if (auto* po = dynamic_cast<TSWFPlaceObject2*>(tag.get())) po->ParseActions = parseActions;
  TMemoryStream ms(tags[0].Body);
  TBitsEngine be(ms);
  tag->BodySize = static_cast<std::uint32_t>(tags[0].Body.size());
  {
    TReadLimitScope limit(be, tags[0].Body.size());
    tag->ReadFromStream(be);
  }
  if (be.BytesLeft() != 0) throw ESWFFormatError("test: tag body not consumed");
  return tag;
}

// Reads a bare body (no header) into `tag`.
inline void ReadBody(TSWFObject& tag, const Bytes& body) {
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  tag.BodySize = static_cast<std::uint32_t>(body.size());
  TReadLimitScope limit(be, body.size());
  tag.ReadFromStream(be);
}

inline Bytes BodyOf(TSWFObject& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteTagBody(be);
  be.FlushLastByte(true);
  return ms.Bytes();
}

// A movie that is only a header and the tags given to it.
class TTagMovie : public TBasedSWFStream {
 public:
  explicit TTagMovie(std::uint8_t version) : TBasedSWFStream(0, 0, 200, 150, 12, TSystemCoord::Pixels) {
    SetVersion(version);
  }
  int FrameIndex(int /*frame*/) override { return 0; }
  void MakeStream() override {}
  void MoveResource(int, int, int) override {}

  void Add(TSWFObject& tag) {
    TBitsEngine be(GetBodyStream());
    tag.WriteToStream(be);
  }
  void Add(TSWFObject&& tag) { Add(tag); }
  // Appends the End tag and returns the whole file.
  Bytes Finish(std::uint16_t frames) {
    const std::uint8_t end[2] = {0, 0};
    GetBodyStream().Write(end, 2);
    SetFrameCount(frames);
    TMemoryStream out;
    SaveToStream(out);
    return out.Bytes();
  }
};

}  // namespace glint::test
