// Helpers of the shape tests: encode a shape tag body and read it back as the SWF reader would.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Streams.h"
#include "swf/tags/ShapeTags.h"
#include "swf/tags/TagTable.h"

namespace glint::test {

inline std::vector<std::uint8_t> ShapeBody(TSWFDefineShape& shape) {
  TMemoryStream out;
  TBitsEngine be(out);
  shape.WriteTagBody(be);
  be.FlushLastByte(true);
  return out.Bytes();
}

// Reads a body the way the reader does: fresh object for the code, BodySize set, reads limited to
// the body. Extra bytes after the body stay in the stream; `endPosition` receives where it stopped.
inline std::unique_ptr<TSWFDefineShape> ReadShape(std::uint16_t code, const std::vector<std::uint8_t>& body,
                                                  std::size_t trailing = 0, std::uint64_t* endPosition = nullptr) {
  std::vector<std::uint8_t> bytes = body;
  bytes.resize(body.size() + trailing, 0xEE);
  TMemoryStream in(bytes);
  TBitsEngine be(in);
  std::unique_ptr<TSWFObject> obj = CreateTagObject(code);
  auto* shape = dynamic_cast<TSWFDefineShape*>(obj.get());
  if (!shape) return nullptr;
  obj.release();
  std::unique_ptr<TSWFDefineShape> result(shape);
  result->BodySize = static_cast<std::uint32_t>(body.size());
  {
    TReadLimitScope limit(be, body.size());
    result->ReadFromStream(be);
  }
  if (endPosition) *endPosition = be.Position();
  return result;
}

template <typename T>
T& As(const std::unique_ptr<TSWFShapeRecord>& r) {
  return dynamic_cast<T&>(*r);
}

}  // namespace glint::test
