/*
 * Checks how a movie stream saves. A 300-pixel movie gets a 20-byte header, and a movie with no
 * tags gets an End tag. Compression raises the version to at least 6 and stores the body as zlib
 * data. Progress reports run from 0 to 100. Tags are framed with short or long headers, and
 * ReadTagHeader reports a whole tag, a cut header or a body that runs past the end.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "support/TestMovie.h"
#include "support/TestSupport.h"
#include "swf/core/SWFTools.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SWFStream, HeaderOfAPixelMovie) {
  test::TTestMovie movie(300, 300, 12, 5);
  // Pixels are converted at 20 twips each, so 300 gives 6000.
  EXPECT_EQ(movie.MovieRect(), (TRect{0, 0, 6000, 6000}));
  // The frame rate is 8.8 fixed point, so 12 fps is 0x0C00.
  EXPECT_EQ(movie.FrameRate(), 0x0C00);
  EXPECT_EQ(movie.Version(), 5);
  // The header is 8 bytes of signature, version and length, then an 8-byte RECT, then a 2-byte
  // rate and a 2-byte frame count.
  EXPECT_EQ(movie.HeaderSize(), 20u);

  // A body never made is made by the save: the header and the End tag, never a file without tags.
  TMemoryStream out;
  movie.SaveToStream(out);
  // The 20-byte header plus the 2-byte End tag gives 22 bytes.
  EXPECT_EQ(out.Size(), 22u);
  EXPECT_EQ(movie.FileLength(), 22u);
  // The file length is little-endian, so 22 is written as 22, 0, 0, 0.
  EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().begin() + 8), (Bytes{'F', 'W', 'S', 5, 22, 0, 0, 0}));
  EXPECT_EQ(Bytes(out.Bytes().begin() + 20, out.Bytes().end()), (Bytes{0, 0}));
}

TEST(SWFStream, CompressionRaisesTheVersionOnce) {
  test::TTestMovie movie(10, 10, 12, 5);
  movie.SetCompressed(true);
  // Compression needs version 6, and a later SetVersion(5) or turning compression off does not
  // lower it.
  EXPECT_EQ(movie.Version(), 6);
  movie.SetVersion(5);
  EXPECT_EQ(movie.Version(), 6);
  movie.SetCompressed(false);
  EXPECT_EQ(movie.Version(), 6);
}

TEST(SWFStream, CompressedBodyInflatesToFileLengthMinus8) {
  test::TTestMovie movie(300, 300, 24, 8);
  // 200 label and ShowFrame pairs give the body enough repetition to compress and set a frame
  // count of 200.
  for (int i = 0; i < 200; ++i) movie.Add<TSWFFrameLabel>("frame" + std::to_string(i)), movie.Add<TSWFShowFrame>();
  movie.SetCompressed(true);
  std::vector<int> progress;
  movie.OnProgress = [&](TBasedSWFStream&, int percent, int stage) {
    EXPECT_EQ(stage, 2);
    progress.push_back(percent);
  };
  Bytes file = movie.Bytes();
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'C', 'W', 'S', 8}));
  // The little-endian length in bytes 4 to 7 counts the whole uncompressed file, including these 8
  // bytes.
  std::uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (file[7] << 24);
  // The buffer has 16 spare bytes, so an overlong body shows up as a size mismatch rather than as
  // a buffer error from uncompress.
  Bytes plain(length - 8 + 16);
  uLongf plainSize = plain.size();
  ASSERT_EQ(uncompress(plain.data(), &plainSize, file.data() + 8, file.size() - 8), Z_OK);
  EXPECT_EQ(plainSize, length - 8);
  for (int p : progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  ASSERT_FALSE(progress.empty());
  // The last progress report must be exactly 100.
  EXPECT_EQ(progress.back(), 100);
  // The file and its expectations are written for an external parser to check the version and
  // frame count.
  test::WriteOutput("core-compressed.swf", file);
  test::WriteExpect("core-compressed.swf", R"({"parser":[{"path":"header.swf_version","equals":8},
    {"path":"header.frame_count","equals":200}]})");
}

TEST(SWFStream, EmptyCompressedMovieReportsSaneProgress) {
  test::TTestMovie movie(1, 1, 1, 6);
  movie.SetCompressed(true);
  int last = -1;
  movie.OnProgress = [&](TBasedSWFStream&, int percent, int) { last = percent; };
  // Even when only the End tag is compressed, the progress must end at 100.
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  EXPECT_EQ(last, 100);
}

TEST(TagFraming, ShortAndLongHeaders) {
  struct Case {
    std::uint16_t code;
    std::size_t body;
    std::size_t headerBytes;
  };
  // The short form's 6-bit length can hold 0 to 62, because 63 marks a long header. Codes 20, 36
  // and 60 take the long form even for small or empty bodies.
  const Case cases[] = {{12, 0, 2}, {12, 62, 2}, {12, 63, 6}, {12, 70000, 6},
                        {20, 10, 6}, {36, 0, 6},  {60, 10, 6}};
  for (const auto& c : cases) {
    TSWFRawBodyTag tag(c.code);
    tag.Data.assign(c.body, 0xAB);
    Bytes out = tag.ToBytes();
    EXPECT_EQ(out.size(), c.headerBytes + c.body) << c.code << "/" << c.body;
    std::uint16_t word = out[0] | (out[1] << 8);
    EXPECT_EQ(word >> 6, c.code);
    // A long header sets the low 6 bits to 63 and follows them with a 32-bit length.
    if (c.headerBytes == 6) EXPECT_EQ(word & 63, 63);
    else EXPECT_EQ(word & 63, c.body);
  }
  // ShowFrame is code 1 with no body: 1 << 6 = 0x40, written little-endian.
  EXPECT_EQ(TSWFShowFrame().ToBytes(), (Bytes{0x40, 0x00}));
  EXPECT_EQ(TSWFEnd().ToBytes(), (Bytes{0x00, 0x00}));
}

TEST(TagFraming, ReadTagHeaderTellsWholeCutAndOverlongTags) {
  struct Case {
    const char* name;
    Bytes bytes;
    TTagHeaderStatus status;
    std::uint16_t code;
    std::uint32_t length;
    bool isLong;
  };
  // For example, 0x033F decodes to code 12 (0x033F >> 6) with the long marker 63, and 0x0305
  // decodes to code 12 with length 5 but only 2 body bytes.
  const Case cases[] = {
      {"short", {0x43, 0x00, 1, 2, 3}, TTagHeaderStatus::Ok, 1, 3, false},
      {"long for a short body", {0x3F, 0x03, 2, 0, 0, 0, 7, 8}, TTagHeaderStatus::Ok, 12, 2, true},
      {"empty body at the end", {0x00, 0x00}, TTagHeaderStatus::Ok, 0, 0, false},
      {"one stray byte", {0x40}, TTagHeaderStatus::Cut, 0, 0, false},
      {"long header cut", {0x3F, 0x03, 2, 0}, TTagHeaderStatus::Cut, 12, 0, true},
      {"body past the end", {0x05, 0x03, 1, 2}, TTagHeaderStatus::BodyPastEnd, 12, 5, false},
      {"long body past the end", {0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}, TTagHeaderStatus::BodyPastEnd, 12,
       0xFFFFFFFF, true},
  };
  for (const Case& c : cases) {
    TTagHeader h;
    EXPECT_EQ(ReadTagHeader(c.bytes.data(), c.bytes.size(), h), c.status) << c.name;
    EXPECT_EQ(h.Code, c.code) << c.name;
    // A cut header still yields its code, but its length and form are not compared.
    if (c.status != TTagHeaderStatus::Cut) {
      EXPECT_EQ(h.Length, c.length) << c.name;
      EXPECT_EQ(h.IsLong, c.isLong) << c.name;
    }
  }
  // What the writer writes, in either form, reads back.
  for (bool longForm : {false, true}) {
    TMemoryStream out;
    WriteTagHeader(out, 43, 10, longForm);
    TTagHeader h;
    // The 10 body bytes are appended, or the declared length would read as BodyPastEnd.
    out.Bytes().resize(out.Bytes().size() + 10);
    ASSERT_EQ(ReadTagHeader(out.Data(), out.Size(), h), TTagHeaderStatus::Ok);
    EXPECT_EQ(h.Code, 43);
    EXPECT_EQ(h.Length, 10u);
    EXPECT_EQ(h.IsLong, longForm);
  }
  TMemoryStream out;
  // A short header cannot declare length 63, since that value is the long-form marker.
  EXPECT_THROW(WriteTagHeader(out, 43, 63, false), ESWFRangeError);
}

TEST(TagFraming, WriteTagFromAPositionDeclaresWhatItCopies) {
  TMemoryStream body(Bytes{1, 2, 3, 4, 5});
  body.SetPosition(2);
  TMemoryStream out;
  WriteTag(out, 12, body);
  // WriteTag copies only from the stream's position onward, so 3 bytes remain and the header is
  // (12 << 6) | 3 = 0x0303.
  EXPECT_EQ(out.Bytes(), (Bytes{0x03, 0x03, 3, 4, 5}));
}

}  // namespace
}  // namespace glint
