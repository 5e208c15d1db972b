// The bit engine: reads and writes SWF data on a byte stream. Bit fields go most significant bit
// first, integers little-endian; the standard records RECT, MATRIX, CXFORM and CXFORMWITHALPHA are
// bit-packed. Beside it: the plain records and the free conversion helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Streams.h"
#include "swf/core/SWFErrors.h"

namespace glint {

// ---- plain records -------------------------------------------------------------------------

struct TSWFRGBRec {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TSWFRGBRec&) const = default;
};

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (0xAABBGGRR).
using TSWFRGBAValue = std::uint32_t;

// Ordinary rectangle (Left, Top, Right, Bottom).
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// Rectangle in SWF field order, twips.
struct TSWFRectRec {
  std::int32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  bool operator==(const TSWFRectRec&) const = default;
};

struct TSWFMatrixRec {
  bool HasScale = false;
  bool HasRotate = false;
  std::int32_t ScaleX = 0, ScaleY = 0;             // 16.16
  std::int32_t RotateSkew1 = 0, RotateSkew0 = 0;   // 16.16
  std::int32_t TranslateX = 0, TranslateY = 0;     // twips
  bool operator==(const TSWFMatrixRec&) const = default;
};

struct TSWFColorTransformRec {
  std::int16_t RedAdd = 0, GreenAdd = 0, BlueAdd = 0, AlphaAdd = 0;
  std::int16_t RedMult = 0, GreenMult = 0, BlueMult = 0, AlphaMult = 0;  // 8.8, 256 = 1.0
  bool HasAdd = false, HasMult = false, HasAlpha = false;
  bool operator==(const TSWFColorTransformRec&) const = default;
};

// ---- free helpers --------------------------------------------------------------------------

// 0 for 0, otherwise the smallest n with v < 2^n (n up to 32).
std::uint8_t GetBitsCount(std::uint32_t v);
// 0 for 0, otherwise GetBitsCount(|v|) + extra. |v| is taken in 64 bits, so INT32_MIN is safe.
std::uint8_t GetSignedBitsCount(std::int32_t v, std::uint8_t extra = 1);
std::int32_t MaxAbsValue(std::int32_t a, std::int32_t b);
std::int32_t MaxAbsValue(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
// True when bit n - 1 of v is set (bits numbered from 1).
bool IsBitSet(std::uint16_t v, std::uint8_t n);
TRect NormalizeRect(const TRect& r);
TSWFRectRec RectToSWFRect(const TRect& r, bool toTwips = false);

// 16.16 fixed point, truncated toward zero; values beyond the 32-bit range saturate.
std::int32_t FloatToFixed(double x);
float FixedToFloat(std::int32_t v);
// 8.8 fixed point: integer part truncated, fraction rounded half to even, two's complement for
// negative values. Values beyond the field saturate (0xFFFF for >= 256, 0x8000 for <= -128).
std::uint16_t FloatToFixed8(double x);
// The high byte is read unsigned (0xFF80 gives 255.5): the 8.8 fields of the format that this
// library reads (frame rate, filter strength, miter limit) are never negative.
float Fixed8ToFloat(std::uint16_t w);
// A coordinate or length in twips rounded half to even to the nearest integer. NaN, infinities and
// values outside the 32-bit range throw ESWFRangeError naming `what`.
std::int32_t RoundToTwips(double v, const char* what = "coordinate");

TSWFRGBRec MakeSWFRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Colour values are 0x00BBGGRR.
TSWFRGBRec ColorToSWFRGB(std::uint32_t color);
TSWFRGBAValue MakeSWFRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A colour by named channels, taken wherever a colour integer is (0xAABBGGRR, or 0x00BBGGRR where
// there is no alpha):
//   shape.SetSolidColor(TColor{.R = 255, .G = 255});  // opaque yellow
struct TColor {
  std::uint8_t R = 0, G = 0, B = 0, A = 255;
  constexpr operator TSWFRGBAValue() const {
    return static_cast<TSWFRGBAValue>(R | (G << 8) | (B << 16) | (static_cast<std::uint32_t>(A) << 24));
  }
};
TSWFRGBAValue ColorToSWFRGBA(std::uint32_t color, std::uint8_t alpha);
TSWFRGBAValue SWFRGBToRGBA(std::uint8_t alpha, const TSWFRGBRec& rgb);
TSWFRGBRec SWFRGBAToRGB(TSWFRGBAValue v);
TSWFMatrixRec MakeMatrixRec(bool hasScale, bool hasRotate, std::int32_t scaleX, std::int32_t scaleY,
                            std::int32_t rotateSkew1, std::int32_t rotateSkew0, std::int32_t translateX,
                            std::int32_t translateY);
double CubicBezierValue(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3, float t);

// ---- the engine ----------------------------------------------------------------------------

// A string of a file of `version` (see TBitsEngine::StringVersion) from and to UTF-8. Encoding
// raises ESWFRangeError naming `what` and the string for a character the code page cannot hold.
std::string EncodeSWFString(std::string_view utf8, std::uint8_t version, std::string_view what);
std::string DecodeSWFString(std::string stored, std::uint8_t version);

// One engine per direction and stream. Writing into a TMemoryStream appends straight to its
// buffer; reading from one takes bytes straight from it. Every read is bounded by the stream's
// end and by an optional read limit (the end of the tag or record being read): going past either
// throws ESWFFormatError.
class TBitsEngine {
 public:
  explicit TBitsEngine(TStream& stream);
  // Debug builds assert that bits written into a partial last byte were flushed (FlushLastByte),
  // unless an exception is unwinding the writer.
  ~TBitsEngine();
  TBitsEngine(const TBitsEngine&) = delete;
  TBitsEngine& operator=(const TBitsEngine&) = delete;

  TStream& Stream() { return *stream_; }
  std::uint64_t Position() const { return stream_->Position(); }

  // ---- writing
  void WriteBits(std::uint32_t value, int count);
  void WriteBit(bool bit) { WriteBits(bit ? 1u : 0u, 1); }
  void WriteByte(std::uint8_t b);
  void FlushLastByte(bool write = true);
  void WriteWord(std::uint16_t w);
  void WriteDWord(std::uint32_t d);
  void WriteInt(std::int32_t i) { WriteDWord(static_cast<std::uint32_t>(i)); }
  void WriteFixed(double x) { WriteDWord(static_cast<std::uint32_t>(FloatToFixed(x))); }
  void WriteSingle(float x);
  void WriteDouble(double x);  // 8 bytes little-endian IEEE-754 (as the SWF format stores doubles)
  void WriteRGB(const TSWFRGBRec& c);
  void WriteRGBA(TSWFRGBAValue c);
  // Throws ESWFRangeError when a value is beyond -(2^30 - 1)..2^30 - 1.
  // The fields take the bits the values need, or minBits when that is more (at most 31).
  void WriteSWFRect(const TSWFRectRec& r, int minBits = 0);
  void WriteRect(const TRect& r, int minBits = 0) { WriteSWFRect(RectToSWFRect(r), minBits); }
  // Strings are UTF-8 inside the library and written as they are, with a terminating 0 when
  // addZero. The utf8 flag tells whether the target version stores UTF-8; 8-bit code-page output
  // for older versions is produced by the callers that know the version.
  void WriteString(std::string_view s, bool addZero = true, bool utf8 = false);
  // The file version of the strings written and read with WriteSWFString and ReadSWFString:
  // versions 1 to 5 store the 8-bit code page, 6 and later UTF-8; 0 (the tag was told no
  // version) keeps the bytes as they are. Tags that hold such strings set it for their body.
  std::uint8_t StringVersion() const { return stringVersion_; }
  void SetStringVersion(std::uint8_t version) { stringVersion_ = version; }
  // A 0-terminated string. A character the code page cannot hold is an ESWFRangeError naming
  // `what` and the string.
  void WriteSWFString(std::string_view utf8, std::string_view what);
  void WriteChars(const void* bytes, std::int64_t length, bool addZero = false);
  void WriteBytes(const void* bytes, std::size_t length);
  void WriteMatrix(const TSWFMatrixRec& m);
  // Throws ESWFRangeError when a term is beyond -16383..16383.
  void WriteColorTransform(const TSWFColorTransformRec& t);

  // ---- reading
  std::uint32_t ReadBits(int count);
  std::int32_t ReadSBits(int count);
  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  std::uint32_t ReadDWord();
  std::uint16_t ReadWordBE();
  std::uint32_t ReadUInt(int n);
  float ReadSingle();
  double ReadDouble();  // 8 bytes little-endian
  float ReadFixed() { return FixedToFloat(static_cast<std::int32_t>(ReadDWord())); }
  double ReadDoubleBE();
  TSWFRGBRec ReadRGB();
  TSWFRGBAValue ReadRGBA();
  TRect ReadRect();
  TSWFMatrixRec ReadMatrix();
  TSWFColorTransformRec ReadColorTransform(bool withAlpha);
  // Bytes up to the next 0 byte (consumed, not returned). No 0 before the limit is an error.
  std::string ReadString();
  // ReadString, decoded from the encoding of StringVersion.
  std::string ReadSWFString() { return DecodeSWFString(ReadString(), stringVersion_); }
  // length bytes, cut at the first 0 among them.
  std::string ReadFixedString(std::size_t length);
  std::string ReadStringBE();
  void ReadBytes(void* buffer, std::size_t length);
  void Skip(std::uint64_t length);

  // Bytes that may still be read before the limit (or the stream's end).
  std::uint64_t BytesLeft() const;
  // Sets the absolute stream position past which reads fail; returns the previous limit so that
  // nested readers can restore it. A limit beyond the current one is cut to it.
  std::uint64_t SetReadLimit(std::uint64_t end);
  void RestoreReadLimit(std::uint64_t previous) { limit_ = previous; }
  std::uint64_t ReadLimit() const { return limit_; }

 private:
  void NeedBytes(std::uint64_t n) const;
  // A 5-bit width, then both values in it (MATRIX parts); throws when they exceed 31 bits.
  void WriteSignedPair(std::int32_t a, std::int32_t b, const char* record);
  void PutByte(std::uint8_t b) {
    if (mem_) mem_->PutByte(b); else stream_->Write(&b, 1);
  }
  std::uint8_t NextByte();

  TStream* stream_;
  TMemoryStream* mem_;          // the same stream when it is a memory stream
  std::uint8_t lastByte_ = 0;   // pending bits, right-aligned
  std::uint8_t bitsCount_ = 0;  // number of pending bits
  bool writingBits_ = false;    // the pending bits were written, not read
  [[maybe_unused]] int exceptionsAtStart_;  // read by the destructor's assert only
  std::uint64_t limit_ = UINT64_MAX;
  std::uint8_t stringVersion_ = 0;
};

// Sets the engine's string version for a tag body and restores it afterwards.
class TStringVersionScope {
 public:
  TStringVersionScope(TBitsEngine& be, std::uint8_t version) : be_(be), previous_(be.StringVersion()) {
    be.SetStringVersion(version);
  }
  ~TStringVersionScope() { be_.SetStringVersion(previous_); }
  TStringVersionScope(const TStringVersionScope&) = delete;
  TStringVersionScope& operator=(const TStringVersionScope&) = delete;

 private:
  TBitsEngine& be_;
  std::uint8_t previous_;
};

// Restores a read limit when it goes out of scope.
class TReadLimitScope {
 public:
  TReadLimitScope(TBitsEngine& be, std::uint64_t end) : be_(be), previous_(be.SetReadLimit(end)) {}
  ~TReadLimitScope() { be_.RestoreReadLimit(previous_); }
  TReadLimitScope(const TReadLimitScope&) = delete;
  TReadLimitScope& operator=(const TReadLimitScope&) = delete;

 private:
  TBitsEngine& be_;
  std::uint64_t previous_;
};

}  // namespace glint
