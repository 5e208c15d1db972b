// A small PNG writer for the tests: any colour type and bit depth, a palette and tRNS chunk,
// Adam7 interlacing, every row with filter 0; chunks can be changed before the file is joined.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glint::test {

struct PngChunk {
  std::string Type;
  std::vector<std::uint8_t> Data;
};

struct PngFile {
  int Width = 0, Height = 0;
  int BitDepth = 8;
  int ColorType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  bool Interlaced = false;
  std::vector<std::uint8_t> Palette;  // RGB triples
  std::vector<std::uint8_t> Trns;     // tRNS chunk body, when not empty
  // Sample `channel` of the pixel at (x, y), x from the left and y from the top, in the depth's range.
  std::function<std::uint32_t(int x, int y, int channel)> Sample;
};

int PngChannels(int colorType);
// The chunks of the file: IHDR, PLTE, tRNS, IDAT, IEND.
std::vector<PngChunk> PngChunks(const PngFile& f);
// Signature and chunks with their lengths and CRCs.
std::vector<std::uint8_t> JoinPng(const std::vector<PngChunk>& chunks);
std::vector<std::uint8_t> MakePng(const PngFile& f);

}  // namespace glint::test
