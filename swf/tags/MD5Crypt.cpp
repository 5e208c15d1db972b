/*
 * Computes MD5 digests and the "$1$" crypt string built on them. TMD5 gathers input into 64-byte
 * blocks and runs the compression step on each full one; Final pads the message and returns the
 * state as 16 bytes. MD5Crypt settles on a two-character salt, hashes password and salt in two
 * preliminary passes, stirs the result through 1000 further MD5 rounds and encodes the last digest
 * with a 64-character alphabet. Each hash here uses a fresh TMD5, since Final pads into the
 * running state.
 */
#include "swf/tags/MD5Crypt.h"

#include <cstring>
#include <random>

namespace glint {

namespace {

class TMD5 {
 public:
  void Update(std::string_view data) { Update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()); }
  // Copies input into block_ until it holds 64 bytes, then compresses it and starts over, so any
  // split of the input gives the same digest; length_ counts every byte for the final length
  // field.
  void Update(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      std::size_t take = std::min<std::size_t>(n, 64 - fill_);
      std::memcpy(block_ + fill_, p, take);
      fill_ += take;
      p += take;
      n -= take;
      length_ += take;
      if (fill_ == 64) {
        Transform(block_);
        fill_ = 0;
      }
    }
  }
  // The bit count is taken before padding so it covers only the message. After the 0x80 byte,
  // zeros go in until 56 bytes of the block are used, leaving 8 for the little-endian length: a
  // 55-byte message fits in one block, a 56-byte one spills into a second.
  std::array<std::uint8_t, 16> Final() {
    std::uint64_t bits = length_ * 8;
    std::uint8_t pad = 0x80;
    Update(&pad, 1);
    std::uint8_t zero = 0;
    while (fill_ != 56) Update(&zero, 1);
    std::uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Update(len, 8);
    std::array<std::uint8_t, 16> out{};
    // The four state words are emitted low byte first.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
    return out;
  }

 private:
  // Only called with the S amounts, all between 4 and 23, so neither shift reaches 32.
  static std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
  void Transform(const std::uint8_t* b) {
    // The additive constant and the left-rotation amount for each of the 64 steps, as MD5 defines
    // them.
    static const std::uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::uint32_t M[16];
    // Block bytes become 16 little-endian words; the top byte is widened first so shifting it by
    // 24 stays unsigned.
    for (int i = 0; i < 16; ++i)
      M[i] = b[4 * i] | (b[4 * i + 1] << 8) | (b[4 * i + 2] << 16) | (static_cast<std::uint32_t>(b[4 * i + 3]) << 24);
    std::uint32_t a = state_[0], bb = state_[1], c = state_[2], d = state_[3];
    // Each quarter has its own mixing function and word order: steps 0-15 take word i, 16-31 word
    // (5i+1) mod 16, 32-47 (3i+5) mod 16, 48-63 7i mod 16, so step 17 takes word 86 mod 16 = 6.
    // The registers then shift one place and only b gets the new value.
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      if (i < 16) { f = (bb & c) | (~bb & d); g = i; }
      else if (i < 32) { f = (d & bb) | (~d & c); g = (5 * i + 1) % 16; }
      else if (i < 48) { f = bb ^ c ^ d; g = (3 * i + 5) % 16; }
      else { f = c ^ (bb | ~d); g = (7 * i) % 16; }
      std::uint32_t t = d;
      d = c;
      c = bb;
      bb = bb + Rotl(a + f + K[i] + M[g], S[i]);
      a = t;
    }
    // Adding the block's result into the running state chains each block to the ones before it.
    state_[0] += a;
    state_[1] += bb;
    state_[2] += c;
    state_[3] += d;
  }

  std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint8_t block_[64] = {};
  std::size_t fill_ = 0;
  std::uint64_t length_ = 0;
};

// Indexed by 6-bit values for both random salt characters and output characters.
const char kItoa64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A view over the digest's bytes; it stays valid only while the array lives.
std::string_view Bytes(const std::array<std::uint8_t, 16>& d) {
  return {reinterpret_cast<const char*>(d.data()), d.size()};
}

}  // namespace

std::array<std::uint8_t, 16> MD5Digest(std::string_view data) {
  TMD5 m;
  m.Update(data);
  return m.Final();
}

std::string MD5Crypt(std::string_view password, std::string_view salt) {
  // The "$1$" prefix is dropped and the first two characters kept, so "abcdef" gives "ab"; with
  // fewer than two, two random characters from the alphabet are drawn, each as rd() modulo 64.
  if (salt.substr(0, 3) == "$1$") salt.remove_prefix(3);
  std::string s;
  if (salt.size() >= 2) {
    s = std::string(salt.substr(0, 2));
  } else {
    std::random_device rd;  // the operating system's random source
    for (int i = 0; i < 2; ++i) s.push_back(kItoa64[rd() % 64]);
  }

  // Digest of password, salt, password; its bytes are mixed into the main hash below.
  TMD5 b;
  b.Update(password);
  b.Update(s);
  b.Update(password);
  auto digestB = b.Final();

  // Main hash: password, "$1$", salt, then digestB repeated for as many bytes as the password has,
  // e.g. 16 and then 4 bytes for a 20-byte password.
  TMD5 a;
  a.Update(password);
  a.Update("$1$");
  a.Update(s);
  for (std::size_t left = password.size(); left > 0; left -= std::min<std::size_t>(left, 16))
    a.Update(digestB.data(), std::min<std::size_t>(left, 16));
  // The full length, as standard MD5-crypt does (a length cut to 8 bits would give a different
  // hash for passwords of 256 bytes or more).
  const std::uint8_t zero = 0;
  // Walks the length's bits from the lowest: a set bit adds a zero byte, a clear bit the
  // password's first character. Length 5 (binary 101) adds zero, password[0], zero; an empty
  // password adds nothing.
  for (std::size_t i = password.size(); i; i >>= 1) {
    if (i & 1) a.Update(&zero, 1);
    else a.Update(password.substr(0, 1));
  }
  auto digest = a.Final();

  // Odd rounds open with the password and close with the digest, even rounds the reverse; the salt
  // is left out when i divides by 3 and the middle password when i divides by 7. Round 0 is digest
  // then password; round 1 is password, salt, password, digest.
  for (int i = 0; i < 1000; ++i) {
    TMD5 r;
    if (i & 1) r.Update(password); else r.Update(Bytes(digest));
    if (i % 3) r.Update(s);
    if (i % 7) r.Update(password);
    if (i & 1) r.Update(Bytes(digest)); else r.Update(password);
    digest = r.Final();
  }

  std::string out = "$1$" + s + "$";
  auto put = [&](std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k, v >>= 6) out.push_back(kItoa64[v & 0x3f]);
  };
  // Each group packs three digest bytes into 24 bits and emits four characters, lowest 6 bits
  // first; byte 11 alone adds two more, so 5 x 4 + 2 = 22 characters and every byte is used once.
  const int groups[5][3] = {{0, 6, 12}, {1, 7, 13}, {2, 8, 14}, {3, 9, 15}, {4, 10, 5}};
  for (auto& g : groups) put((digest[g[0]] << 16) | (digest[g[1]] << 8) | digest[g[2]], 4);
  put(digest[11], 2);
  return out;
}

}  // namespace glint
