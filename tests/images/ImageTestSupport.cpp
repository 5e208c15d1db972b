/*
 * Builds and reads raw SWF tag bytes for the image tests. Tag frames a body with the SWF record
 * header and Concat joins such pieces, while ReadTags goes the other way: it splits bytes into
 * tags and has each tag object read its own body. BitmapSquare and PlaceAt produce the DefineShape
 * and PlaceObject2 bodies that put a bitmap on screen. PixelExpect writes the JSON expectation for
 * one sampled pixel, and ScratchFile writes bytes to a temporary folder so that loaders taking a
 * path can read them.
 */
#include "images/ImageTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "platform/Streams.h"
#include "support/TestSupport.h"
#include "swf/core/SWFTools.h"
#include "swf/tags/TagTable.h"

namespace glint::test {

Bytes Tag(std::uint16_t code, const Bytes& body, bool longHeader) {
  std::uint32_t n = static_cast<std::uint32_t>(body.size());
  bool isLong = longHeader || n >= 63;
  // The header word keeps the tag code in its upper ten bits and the length in its lower six. A 6
  // there means the length itself, and 63 means a 32-bit little-endian length follows, so a
  // 100-byte body gives 63 and then the bytes 100, 0, 0, 0.
  std::uint16_t word = static_cast<std::uint16_t>(code << 6 | (isLong ? 63 : n));
  Bytes out{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)};
  if (isLong)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::unique_ptr<TSWFObject>> ReadTags(const Bytes& bytes) {
  std::vector<std::unique_ptr<TSWFObject>> tags;
  for (const TTagBytes& tag : SplitTags(bytes)) {
    TMemoryStream stream(tag.Body);
    TBitsEngine be(stream);
    tags.push_back(CreateTagObject(tag.Code));
    tags.back()->BodySize = static_cast<std::uint32_t>(tag.Body.size());
    // The limit covers the body's length for as long as ReadFromStream runs on this tag.
    TReadLimitScope body(be, tag.Body.size());
    tags.back()->ReadFromStream(be);
  }
  return tags;
}

Bytes Inflate(const Bytes& packed) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  Bytes out;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  int rc = Z_OK;
  // inflate returns Z_OK while it still makes progress, so the loop also ends on an error or on
  // Z_BUF_ERROR when the input runs out early. Only Z_STREAM_END counts as a whole stream.
  while (rc == Z_OK) {
    std::uint8_t chunk[4096];
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  EXPECT_EQ(rc, Z_STREAM_END) << "not a whole zlib stream";
  inflateEnd(&z);
  return out;
}

Bytes BitmapSquare(std::uint16_t shapeId, std::uint16_t bitmapId, int sidePx) {
  TMemoryStream body;
  TBitsEngine be(body);
  // Twenty twips per pixel, so a 20-pixel side is 400 twips.
  const std::int32_t side = sidePx * 20;
  be.WriteWord(shapeId);
  be.WriteSWFRect({0, side, 0, side});
  be.WriteByte(1);     // one fill style
  be.WriteByte(0x41);  // clipped bitmap
  be.WriteWord(bitmapId);
  be.WriteMatrix(MakeMatrixRec(true, false, 20 << 16, 20 << 16, 0, 0, 0, 0));  // one bitmap pixel per 20 twips
  be.WriteByte(0);     // no line styles
  be.WriteBits(1, 4);  // fill index bits
  be.WriteBits(0, 4);  // line index bits
  // A non-edge record whose only set flags are new fill style 0 and move-to. The move-to then uses
  // one-bit fields holding 0 and 0, so the outline starts at the origin.
  be.WriteBits(0b000011, 6);  // style change: fill 0 and move to
  be.WriteBits(1, 5);
  be.WriteBits(0, 1);
  be.WriteBits(0, 1);
  be.WriteBits(1, 1);  // fill 0 = style 1
  const std::int32_t edges[4][2] = {{side, 0}, {0, side}, {-side, 0}, {0, -side}};
  for (const auto& e : edges) {
    be.WriteBits(0b11, 2);  // edge, straight
    // Edges store their bit count minus 2, so 14 means signed 16-bit deltas, which cover sides up
    // to 1638 pixels.
    be.WriteBits(16 - 2, 4);
    be.WriteBits(1, 1);  // general line
    be.WriteBits(static_cast<std::uint32_t>(e[0]) & 0xFFFF, 16);
    be.WriteBits(static_cast<std::uint32_t>(e[1]) & 0xFFFF, 16);
  }
  be.WriteBits(0, 6);  // end of shape
  // Pads the last partial byte so the body ends on a byte boundary.
  be.FlushLastByte(true);
  return body.Bytes();
}

Bytes PlaceAt(std::uint16_t depth, std::uint16_t id, int xPx, int yPx) {
  TMemoryStream body;
  TBitsEngine be(body);
  be.WriteByte(0x06);  // has matrix, has character
  be.WriteWord(depth);
  be.WriteWord(id);
  be.WriteMatrix(MakeMatrixRec(false, false, 0, 0, 0, 0, xPx * 20, yPx * 20));
  return body.Bytes();
}

std::string PixelExpect(int x, int y, std::uint32_t rgb, int tol) {
  // Splits rgb into its three eight-bit components, so 0xE02010 becomes [224,32,16].
  return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"rgb":[)" + std::to_string(rgb >> 16) + "," +
         std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF) + R"(],"tol":)" + std::to_string(tol) + "}";
}

std::string ScratchFile(const std::string& name, const Bytes& bytes) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "glint-image-tests";
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  WriteWholeFile(path, bytes);
  return path;
}

}  // namespace glint::test
