// Helpers of the image tests: framing and reading tags, building the shapes and placements that
// show a bitmap in a judged movie, and files in a scratch folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "swf/tags/SWFObject.h"

namespace glint::test {

using Bytes = std::vector<std::uint8_t>;

// A whole tag: header (short, or long when forced or when the body needs it) and body.
Bytes Tag(std::uint16_t code, const Bytes& body, bool longHeader = false);
Bytes Concat(std::initializer_list<Bytes> parts);
// Reads every tag of a byte string the way the SWF reader frames them.
std::vector<std::unique_ptr<TSWFObject>> ReadTags(const Bytes& bytes);
// Inflates a zlib stream; fails the test when it is not one.
Bytes Inflate(const Bytes& packed);

// DefineShape body: a square of side pixels filled with the clipped bitmap at one bitmap pixel per
// screen pixel.
Bytes BitmapSquare(std::uint16_t shapeId, std::uint16_t bitmapId, int sidePx);
// PlaceObject2 body: the character at the depth, moved to (xPx, yPx).
Bytes PlaceAt(std::uint16_t depth, std::uint16_t id, int xPx, int yPx);
// A judge expectation for one screen pixel.
std::string PixelExpect(int x, int y, std::uint32_t rgb, int tol = 20);

// Writes bytes to a file in a scratch folder of the image tests and returns its path.
std::string ScratchFile(const std::string& name, const Bytes& bytes);

}  // namespace glint::test
