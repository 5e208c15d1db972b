// Helpers of the font and text tests: tags split back out of written bytes, tags read back through
// the reading convention (body size set, engine limited to the body), and placements by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {

// The tags of the movie's current body.
std::vector<TTagBytes> BodyTags(TFlashMovie& movie);
// The first tag of that code, or a failure.
const TTagBytes& FindTag(const std::vector<TTagBytes>& tags, std::uint16_t code, int nth = 0);

// Writes the tag and reads its body back into `out` as the SWF reader would.
void RoundTrip(TSWFObject& tag, TSWFObject& out);
// Reads a body into the tag as the SWF reader would.
void ReadBody(TSWFObject& tag, const std::vector<std::uint8_t>& body);
std::vector<std::uint8_t> Body(TSWFObject& tag);

// A PlaceObject2 of the character at the depth, with no transform.
std::unique_ptr<TSWFByteCodeTag> PlaceTag(std::uint16_t id, std::uint16_t depth);

// The whole file of the movie after MakeStream.
std::vector<std::uint8_t> SaveMovie(TFlashMovie& movie);

}  // namespace glint::test
