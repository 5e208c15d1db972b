/*
 * Helpers shared by the font tests. Tag bodies are written through a bits engine into a memory
 * stream. They are read back the way the SWF reader does: BodySize is set first and the engine is
 * limited to the body's length. RoundTrip chains the two.
 */
#include "FontTestSupport.h"

#include <gtest/gtest.h>

namespace glint::test {

std::vector<TTagBytes> BodyTags(TFlashMovie& movie) { return SplitTags(movie.GetBodyStream().Bytes()); }

const TTagBytes& FindTag(const std::vector<TTagBytes>& tags, std::uint16_t code, int nth) {
  for (const auto& t : tags)
    if (t.Code == code && nth-- == 0) return t;
  // Returned after the failure is recorded, so callers still get a reference when no tag matches.
  static const TTagBytes none;
  ADD_FAILURE() << "no tag " << code;
  return none;
}

std::vector<std::uint8_t> Body(TSWFObject& tag) {
  TMemoryStream s;
  TBitsEngine be(s);
  tag.WriteTagBody(be);
  be.FlushLastByte();
  return s.Bytes();
}

void ReadBody(TSWFObject& tag, const std::vector<std::uint8_t>& body) {
  TMemoryStream s(body);
  TBitsEngine be(s);
  tag.BodySize = static_cast<std::uint32_t>(body.size());
  TReadLimitScope limit(be, body.size());
  tag.ReadFromStream(be);
}

void RoundTrip(TSWFObject& tag, TSWFObject& out) { ReadBody(out, Body(tag)); }

std::unique_ptr<TSWFByteCodeTag> PlaceTag(std::uint16_t id, std::uint16_t depth) {
  auto tag = std::make_unique<TSWFByteCodeTag>(26);
  // PlaceObject2 body: flags 0x02 (character present), then depth and character ID, each
  // little-endian; depth 0x0102 gives 0x02, 0x01.
  tag->Data = {0x02, static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(depth >> 8),
               static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
  return tag;
}

std::vector<std::uint8_t> SaveMovie(TFlashMovie& movie) {
  TMemoryStream file;
  movie.SaveToStream(file);
  return file.Bytes();
}

}  // namespace glint::test
