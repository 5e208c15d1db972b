/*
 * Tests the JPEG code against files made directly with libjpeg from a 32 x 32 picture of four
 * solid quadrants. It covers the marker scan that reads size, components and scan mode, as well as
 * decoding, re-encoding and conversion to and from bitmaps. The reference files are built once and
 * cached. Broken copies are made by editing bytes at offsets counted from the frame header. Colour
 * checks sample each quadrant's centre, away from the edges where JPEG blocks mix colours, and
 * allow a few levels of error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "media/JPEGImage.h"
#include "platform/Streams.h"

namespace glint::test {
namespace {

// A 32 x 32 picture of four solid 16 x 16 quadrants, rows from the top, RGB.
constexpr int kSize = 32;
constexpr std::uint32_t kQuadrants[4] = {0xE02010, 0x20C040, 0x3040D0, 0xF0F0F0};

std::vector<std::uint8_t> QuadrantPicture() {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // The quadrant index is the row half times two plus the column half, so pixel x 20, y 5 is
      // top-right, index 1.
      std::uint32_t c = kQuadrants[(y / 16) * 2 + x / 16];
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    }
  return rgb;
}

// Encodes with libjpeg directly, independent of the codec wrapper under test.
std::vector<std::uint8_t> EncodeReference(bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size when compression finishes. The buffer is
  // copied out and then released with std::free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kSize;
  cinfo.image_height = kSize;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Quality 95. TRUE keeps the quantisation values within the baseline range.
  jpeg_set_quality(&cinfo, 95, TRUE);
  // Replaces the default single scan with a progressive scan script.
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  auto rgb = QuadrantPicture();
  while (cinfo.next_scanline < cinfo.image_height) {
    // Each row is kSize * 3 bytes, so next_scanline selects the row to feed.
    JSAMPROW row = rgb.data() + cinfo.next_scanline * kSize * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

const std::vector<std::uint8_t>& Baseline() {
  // Built on first use and shared by every test, so the tests can tell the two files apart by
  // address.
  static const auto bytes = EncodeReference(false);
  return bytes;
}
const std::vector<std::uint8_t>& Progressive() {
  static const auto bytes = EncodeReference(true);
  return bytes;
}

// Each quadrant's centre pixel is within a few levels of the source colour.
void ExpectQuadrants(const std::vector<std::uint8_t>& rgb, int width) {
  for (int q = 0; q < 4; ++q) {
    // Centre of quadrant q, so q = 3 gives x 24, y 24.
    int x = (q % 2) * 16 + 8, y = (q / 2) * 16 + 8;
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    // Component c takes bits 23..16, 15..8 or 7..0 of the colour, in the same R, G, B order as the
    // pixel bytes.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(p[c], (kQuadrants[q] >> (16 - 8 * c)) & 0xFF, 6) << "quadrant " << q << " component " << c;
  }
}

// Offset of the first frame header marker (0xFF 0xC0..0xC2).
std::size_t FrameOffset(const std::vector<std::uint8_t>& jpeg) {
  // The search starts after the two start-of-image bytes. 0xC0 to 0xC2 are baseline, extended
  // sequential and progressive frames. From the marker, the layout is: two marker bytes, two
  // length bytes, precision, height at +5, width at +7 and the component count at +9.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) return i;
  ADD_FAILURE() << "no frame header";
  // Returns 0 after recording the failure, so the calling test still runs on.
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Marker scan

TEST(JpegScan, ReadsTheSizeFromBaselineAndProgressiveFrames) {
  // Extra segments and fill bytes before the frame header must be walked over.
  std::vector<std::uint8_t> padded{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x06, 'E', 'x', 'i', 'f', 0xFF, 0xFF, 0xFF};
  // The three 0xFF bytes before APP0's 0xE0 act as fill, so the scanner has to skip repeated 0xFF
  // before a marker code.
  padded.insert(padded.end(), Baseline().begin() + 3, Baseline().end());  // from the byte after the first 0xFF of APP0
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool progressive;
  } cases[] = {{"baseline", Baseline(), false}, {"progressive", Progressive(), true}, {"padded", padded, false}};
  for (const Case& c : cases) {
    // The byte overload and the stream overload are both checked on each case.
    TJPEGInfo info = ScanJPEG(c.bytes);
    EXPECT_EQ(info.Width, kSize) << c.name;
    EXPECT_EQ(info.Height, kSize) << c.name;
    EXPECT_EQ(info.Components, 3) << c.name;
    EXPECT_EQ(info.Progressive, c.progressive) << c.name;
    TMemoryStream stream(c.bytes);
    TJPEGInfo fromStream = ScanJPEG(stream);
    EXPECT_EQ(fromStream.Width, kSize) << c.name;
    EXPECT_EQ(fromStream.Progressive, c.progressive) << c.name;
  }
}

TEST(JpegScan, RejectsDataWithoutAUsableFrameHeader) {
  // A quantisation-table segment, then a start-of-scan, with no frame header between them.
  std::vector<std::uint8_t> noFrame{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34};
  std::vector<std::uint8_t> zeroWidth = Baseline();
  std::size_t sof = FrameOffset(zeroWidth);
  // Sets both width bytes, at +7 and +8, to zero.
  zeroWidth[sof + 7] = 0, zeroWidth[sof + 8] = 0;
  std::vector<std::uint8_t> shortFrame = Baseline();
  // Sets the frame length field to 5, which is below the eight bytes the fixed part of a frame
  // header needs.
  shortFrame[sof + 2] = 0, shortFrame[sof + 3] = 5;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "start-of-image"},
      {"not a JPEG", {'B', 'M', 0, 0}, "start-of-image"},
      {"start then end", {0xFF, 0xD8, 0xFF, 0xD9}, "no frame header"},
      {"scan before frame", noFrame, "no frame header"},
      {"junk after start", {0xFF, 0xD8, 0x12, 0x34}, "no frame header"},
      {"segment longer than data", {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1, 2, 3}, "ends inside"},
      {"length below 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, "invalid length"},
      {"cut in the frame header", {Baseline().begin(), Baseline().begin() + static_cast<std::ptrdiff_t>(sof) + 6}, "ends inside"},
      {"zero width", zeroWidth, "empty size"},
      {"frame header too short", shortFrame, "too short"},
  };
  // Each case must fail both in ScanJPEG, with the expected message text, and in LoadFromBytes.
  for (const Case& c : cases) {
    try {
      ScanJPEG(c.bytes);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EImageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    TJPEGImage image;
    EXPECT_THROW(image.LoadFromBytes(c.bytes), EImageError) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Decoding and encoding

TEST(JpegCodec, DecodesBaselineAndProgressiveFiles) {
  // Loops over addresses so the progressive check can compare them with Progressive().
  for (const auto* bytes : {&Baseline(), &Progressive()}) {
    TJPEGImage image;
    image.LoadFromBytes(*bytes);
    EXPECT_EQ(image.Width(), kSize);
    EXPECT_EQ(image.Progressive(), bytes == &Progressive());
    ASSERT_EQ(image.Pixels().size(), std::size_t{kSize * kSize * 3});
    ExpectQuadrants(image.Pixels(), kSize);
    EXPECT_EQ(image.Data(), *bytes);  // loading keeps the file's bytes as they are
  }
}

TEST(JpegCodec, ReencodesProgressiveAsBaselineAtQuality90) {
  // The result is scanned for its mode and size, then decoded to show that the colours survive.
  auto baseline = ReencodeJPEGAsBaseline(Progressive());
  TJPEGInfo info = ScanJPEG(baseline);
  EXPECT_FALSE(info.Progressive);
  EXPECT_EQ(info.Width, kSize);
  EXPECT_EQ(info.Height, kSize);
  TJPEGImage again;
  again.LoadFromBytes(baseline);
  ExpectQuadrants(again.Pixels(), kSize);
  // Quality 90 gives other quantisation tables than quality 95, so the bytes are new.
  EXPECT_NE(baseline, Baseline());
}

TEST(JpegCodec, EncodesPixelsWithTheChosenScanMode) {
  for (bool progressive : {false, true}) {
    TJPEGImage image;
    image.SetPixels(kSize, kSize, QuadrantPicture());
    image.ProgressiveEncoding = progressive;
    TMemoryStream out;
    image.SaveToStream(out);
    TJPEGInfo info = ScanJPEG(out.Bytes());
    EXPECT_EQ(info.Progressive, progressive);
    TJPEGImage decoded;
    decoded.LoadFromBytes(out.Bytes());
    ExpectQuadrants(decoded.Pixels(), kSize);
  }
}

TEST(JpegCodec, CorruptDataGivesAnErrorWhenDecoded) {
  std::size_t scan = 0;
  // Finds the first start-of-scan marker. Keeping 30 bytes past it leaves the headers whole but
  // the compressed data short.
  for (std::size_t i = 2; i + 1 < Baseline().size() && !scan; ++i)
    if (Baseline()[i] == 0xFF && Baseline()[i + 1] == 0xDA) scan = i;
  std::vector<std::uint8_t> cut(Baseline().begin(), Baseline().begin() + static_cast<std::ptrdiff_t>(scan) + 30);
  std::vector<std::uint8_t> huge = Baseline();
  std::size_t sof = FrameOffset(huge);
  huge[sof + 5] = huge[sof + 7] = 0xEA;  // 60000 x 60000
  huge[sof + 6] = huge[sof + 8] = 0x60;
  std::vector<std::uint8_t> noComponents = Baseline();
  // Sets the component count at +9 to zero.
  noComponents[sof + 9] = 0;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"cut in the scan", cut, "Premature end"},
      {"too large", huge, "limit"},
      {"no components", noComponents, "JPEG decoding failed"},
  };
  for (const Case& c : cases) {
    TJPEGImage image;
    image.LoadFromBytes(c.bytes);  // the markers are intact
    try {
      // The pixels are decoded here on request, so the error appears at this call and not in
      // LoadFromBytes.
      image.Pixels();
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EImageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(JpegCodec, ConvertsToAndFromBitmaps) {
  TJPEGImage image;
  image.LoadFromBytes(Baseline());
  TBMPReader bmp;
  image.AssignToBitmap(bmp);
  EXPECT_EQ(bmp.BitCount(), 24);
  // The call takes the row, then the column. Memory row kSize - 1 - 8 is image row 8 from the top,
  // so this pixel lies in the top-left quadrant, with red 0xE0 and blue 0x10.
  std::uint32_t topLeft = bmp.GetPixel(kSize - 1 - 8, 8);  // memory rows are bottom-up
  EXPECT_NEAR(static_cast<int>(topLeft >> 16), 0xE0, 6);
  EXPECT_NEAR(static_cast<int>(topLeft & 0xFF), 0x10, 6);

  // From a paletted bitmap: the colours go through the palette.
  TBMPReader indexed;
  indexed.SetFormat(kSize, kSize, 8);
  // TRGBQuad holds blue, green, red and then the fourth byte, so entry 1 is red 0xE0, green 0x20
  // and blue 0x10.
  indexed.Palette()[1] = {0x10, 0x20, 0xE0, 255};
  for (int row = 0; row < kSize; ++row)
    for (int col = 0; col < kSize; ++col) indexed.SetPixelIndex(row, col, 1);
  TJPEGImage fromBitmap;
  fromBitmap.AssignFromBitmap(indexed);
  TJPEGImage decoded;
  decoded.LoadFromBytes(fromBitmap.Data());
  const auto& px = decoded.Pixels();
  // The first pixel's red, green and blue, which should match palette entry 1.
  EXPECT_NEAR(px[0], 0xE0, 6);
  EXPECT_NEAR(px[1], 0x20, 6);
  EXPECT_NEAR(px[2], 0x10, 6);
}

}  // namespace
}  // namespace glint::test
