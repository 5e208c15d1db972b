/*
 * Test helpers that turn movie output back into fields and tags. ParseMovie reads the eight-byte
 * header, inflates a body signed "CWS" with zlib, then skips the frame rectangle to reach the
 * frame rate, frame count and tag list. The probes are movie objects that record what the movie
 * tells them while it writes.
 */
#include "MovieTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace glint::test {

// Counts live TFrameProbe objects; the constructor raises it and the destructor lowers it, so a
// test can check that probes were released.
int TFrameProbe::Alive = 0;

TParsedMovie ParseMovie(const std::vector<std::uint8_t>& file) {
  TParsedMovie m;
  if (file.size() < 8) {
    ADD_FAILURE() << "file of " << file.size() << " bytes";
    return m;
  }
  m.Signature.assign(file.begin(), file.begin() + 3);
  m.Version = file[3];
  std::memcpy(&m.FileLength, file.data() + 4, 4);
  m.Uncompressed.assign(file.begin(), file.begin() + 8);
  if (m.Signature == "CWS") {
    m.Uncompressed.resize(m.FileLength);
    uLongf size = m.FileLength - 8;
    int rc = uncompress(m.Uncompressed.data() + 8, &size, file.data() + 8, static_cast<uLong>(file.size() - 8));
    EXPECT_EQ(rc, Z_OK);
    EXPECT_EQ(size, m.FileLength - 8u) << "inflated size differs from the header's file length";
    m.Uncompressed.resize(8 + size);
  } else {
    m.Uncompressed = file;
  }
  const auto& u = m.Uncompressed;
  // The rectangle's first five bits give its field width, and it spans 5 + 4 * nbits bits rounded
  // up to whole bytes: nbits 15 gives 65 bits, 9 bytes, so the frame rate starts at byte 17.
  int nbits = u.at(8) >> 3;
  std::size_t pos = 8 + (5 + 4 * nbits + 7) / 8;
  m.FrameRate = static_cast<std::uint16_t>(u.at(pos) | (u.at(pos + 1) << 8));
  m.FrameCount = static_cast<std::uint16_t>(u.at(pos + 2) | (u.at(pos + 3) << 8));
  m.Tags = SplitTags(u, pos + 4);
  return m;
}

std::vector<TTagBytes> BodyTags(TFlashMovie& movie) { return SplitTags(movie.GetBodyStream().Bytes()); }
std::vector<std::uint16_t> BodyCodes(TFlashMovie& movie) { return Codes(BodyTags(movie)); }

std::unique_ptr<TSWFByteCodeTag> RawTag(std::uint16_t code, std::vector<std::uint8_t> body) {
  auto tag = std::make_unique<TSWFByteCodeTag>(code);
  tag->Data = std::move(body);
  return tag;
}

void TVersionProbe::WriteToStream(TBitsEngine& be) {
  // The second byte is 0 when the probe has no owner.
  std::uint8_t body[2] = {Told, Owner() ? Owner()->Version() : std::uint8_t(0)};
  TMemoryStream bodyStream(body, 2);
  WriteTag(be.Stream(), code_, bodyStream);
}

void TFrameProbe::WriteFrame(TBitsEngine& be, std::uint16_t frame) {
  Frames.push_back(frame);
  // A marker the test can find between the frames.
  TMemoryStream body(&frame, 2);
  WriteTag(be.Stream(), 61, body);
}

}  // namespace glint::test
