// The player takes "FWS" movies: compressed ones are inflated with the checks a reader makes.
#include <gtest/gtest.h>
#include <zlib.h>

#include "demo/PlayerAdapter.h"
#include "swf/core/SWFErrors.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain movie of `bodySize` body bytes after the 8-byte header (the bytes need not be tags here).
Bytes PlainMovie(std::size_t bodySize) {
  // The four length bytes start at zero and are filled in once the body is in place. Body bytes
  // follow i * 7 + 3 cut to eight bits, so they are not all equal.
  Bytes m = {'F', 'W', 'S', 8, 0, 0, 0, 0};
  for (std::size_t i = 0; i < bodySize; ++i) m.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  // The declared length counts the whole file including the header, little-endian:
  // PlainMovie(5000) gives 5008, written as 0x90 0x13 0x00 0x00.
  const auto n = static_cast<std::uint32_t>(m.size());
  m[4] = n & 0xFF, m[5] = (n >> 8) & 0xFF, m[6] = (n >> 16) & 0xFF, m[7] = n >> 24;
  return m;
}

// Deflates only the bytes after the header with zlib and keeps the header, so the declared length
// still counts the inflated file. The buffer is sized by compressBound and trimmed to what
// compress wrote. The input needs at least the 8 header bytes.
Bytes Compress(const Bytes& plain) {
  uLongf size = compressBound(plain.size() - 8);
  Bytes m(8 + size);
  EXPECT_EQ(compress(m.data() + 8, &size, plain.data() + 8, plain.size() - 8), Z_OK);
  m.resize(8 + size);
  std::copy_n(plain.begin(), 8, m.begin());
  m[0] = 'C';
  return m;
}

void SetDeclaredLength(Bytes& m, std::uint32_t n) {
  m[4] = n & 0xFF, m[5] = (n >> 8) & 0xFF, m[6] = (n >> 16) & 0xFF, m[7] = n >> 24;
}

TEST(PlayerAdapter, CompressedMovieBecomesThePlainOne) {
  const Bytes plain = PlainMovie(5000);
  EXPECT_EQ(MovieForPlayer(Compress(plain)), plain);
  EXPECT_EQ(MovieForPlayer(plain), plain);
  EXPECT_EQ(MovieForPlayer(Compress(PlainMovie(0))), PlainMovie(0));  // a header and nothing else
}

// Seeking past the four junk bytes checks that loading starts at the stream's current position,
// not at its start.
TEST(PlayerAdapter, StreamIsReadFromItsPosition) {
  const Bytes plain = PlainMovie(100);
  const Bytes packed = Compress(plain);
  TMemoryStream s;
  s.Write("junk", 4);
  s.Write(packed.data(), packed.size());
  s.Seek(4, TSeekOrigin::Begin);
  EXPECT_EQ(LoadMovieFromStream(s), plain);
}

TEST(PlayerAdapter, BadMoviesAreRefused) {
  const Bytes plain = PlainMovie(3000);
  const Bytes packed = Compress(plain);
  struct Case {
    const char* name;
    Bytes movie;
    std::uint32_t maxLength = kMaxPlayerMovieLength;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than a header", Bytes(packed.begin(), packed.begin() + 7)});
  cases.push_back({"unknown signature", [&] { Bytes m = plain; m[0] = 'Z'; return m; }()});
  cases.push_back({"compressed body cut short", Bytes(packed.begin(), packed.end() - packed.size() / 3)});
  // A zlib stream ends with a four-byte Adler-32 check, so dropping two bytes cuts only that
  // check.
  cases.push_back({"compressed body lacks its last bytes", Bytes(packed.begin(), packed.end() - 2)});
  cases.push_back({"length says more than the body holds",
                   [&] { Bytes m = packed; SetDeclaredLength(m, plain.size() + 100); return m; }()});
  cases.push_back({"length says less than the body holds",
                   [&] { Bytes m = packed; SetDeclaredLength(m, plain.size() - 100); return m; }()});
  cases.push_back({"length below the header", [&] { Bytes m = packed; SetDeclaredLength(m, 7); return m; }()});
  // The declared length is near the 32-bit maximum; the movie must be refused, not met by a buffer
  // of that size.
  cases.push_back({"huge length is not allocated",
                   [&] { Bytes m = packed; SetDeclaredLength(m, 0xFFFFFFF0u); return m; }()});
  cases.push_back({"length above a caller's limit", packed, static_cast<std::uint32_t>(plain.size() - 1)});
  // Bytes 8 and 9 are the two header bytes of the zlib stream.
  cases.push_back({"damaged compressed data", [&] { Bytes m = packed; m[8] ^= 0xFF; m[9] ^= 0xFF; return m; }()});
  cases.push_back({"plain movie shorter than its length", Bytes(plain.begin(), plain.end() - 1)});
  for (const auto& c : cases) EXPECT_THROW(MovieForPlayer(c.movie, c.maxLength), ESWFFormatError) << c.name;
}

}  // namespace
}  // namespace glint
