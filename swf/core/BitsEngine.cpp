/*
 * Implements the free conversion helpers and TBitsEngine's bit-level reading and writing. Both
 * directions share lastByte_ and bitsCount_: WriteBits collects bits there and emits each full
 * byte, while ReadBits fetches bytes into it and hands out bits. Word, dword and double writers
 * pad the partial byte with zeros first. WriteBytes and the writers built on it (RGB, strings)
 * instead continue unaligned. Byte readers take the next stream byte and leave any pending bits in
 * place, so the RECT, MATRIX and CXFORM readers drop the rest of their last byte with
 * FlushLastByte(false). Every fetch first passes NeedBytes, which is bounded by both the read
 * limit and the stream size.
 */
#include "swf/core/BitsEngine.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <exception>
#include <cmath>
#include <cstring>
#include <limits>

namespace glint {

// ---- helpers --------------------------------------------------------------------------------

std::uint8_t GetBitsCount(std::uint32_t v) { return static_cast<std::uint8_t>(std::bit_width(v)); }

// The extra bit is for the sign: -5 gives |v| = 5, bit_width 3, plus 1 is 4 bits, whose range
// -8..7 holds -5. INT32_MIN gives 2^31, so 32 + 1 = 33.
std::uint8_t GetSignedBitsCount(std::int32_t v, std::uint8_t extra) {
  if (v == 0) return 0;
  std::int64_t a = v < 0 ? -static_cast<std::int64_t>(v) : v;
  return static_cast<std::uint8_t>(std::bit_width(static_cast<std::uint64_t>(a)) + extra);
}

// Widening before negating keeps INT32_MIN from overflowing; it becomes 2^31.
static std::int64_t Abs64(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

std::int32_t MaxAbsValue(std::int32_t a, std::int32_t b) {
  // The result is clamped to INT32_MAX, so INT32_MIN reports INT32_MAX. That is still above every
  // range limit the engine checks.
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::max(Abs64(a), Abs64(b)), INT32_MAX));
}

std::int32_t MaxAbsValue(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  return std::max(MaxAbsValue(a, b), MaxAbsValue(c, d));
}

bool IsBitSet(std::uint16_t v, std::uint8_t n) { return n >= 1 && n <= 16 && ((v >> (n - 1)) & 1u); }

TRect NormalizeRect(const TRect& r) {
  TRect out = r;
  if (out.Left > out.Right) std::swap(out.Left, out.Right);
  if (out.Top > out.Bottom) std::swap(out.Top, out.Bottom);
  return out;
}

// TRect and the SWF record list their fields in different orders, and min/max also puts reversed
// sides right. The twips factor is 20 per unit.
TSWFRectRec RectToSWFRect(const TRect& r, bool toTwips) {
  TSWFRectRec out{std::min(r.Left, r.Right), std::max(r.Left, r.Right), std::min(r.Top, r.Bottom),
                  std::max(r.Top, r.Bottom)};
  if (toTwips) {
    out.XMin *= 20;
    out.XMax *= 20;
    out.YMin *= 20;
    out.YMax *= 20;
  }
  return out;
}

std::int32_t FloatToFixed(double x) {
  // Examples: 1.5 gives 98304 and -0.5 gives -32768. Infinities pass trunc unchanged and saturate
  // on the checks below, while NaN becomes 0.
  double v = std::trunc(x * 65536.0);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

float FixedToFloat(std::int32_t v) { return static_cast<float>(v / 65536.0); }

std::uint16_t FloatToFixed8(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 256.0) return 0xFFFF;
  if (x <= -128.0) return 0x8000;
  // Negative values come out in two's complement, because the integer part carries the sign: -1.5
  // gives -256 - 128 = -384, stored as 0xFE80.
  double ip = std::trunc(x);
  double frac = std::nearbyint((x - ip) * 256.0);  // default rounding mode: half to even
  std::int32_t v = static_cast<std::int32_t>(ip) * 256 + static_cast<std::int32_t>(frac);
  // Rounding the fraction can carry into the integer part: 255.999 gives 255 * 256 + 256 = 65536,
  // which is capped to 0xFFFF.
  if (v > 0xFFFF) v = 0xFFFF;
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

std::int32_t RoundToTwips(double v, const char* what) {
  // Half to even: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);  // default rounding mode: half to even
  // The comparisons are false for NaN, so it is refused too.
  if (!(r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX)))
    throw ESWFRangeError(std::string(what) + " " + std::to_string(v) + " is outside the 32-bit twips range");
  return static_cast<std::int32_t>(r);
}

float Fixed8ToFloat(std::uint16_t w) { return static_cast<float>((w >> 8) + (w & 0xFF) / 256.0); }

TSWFRGBRec MakeSWFRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b}; }

TSWFRGBRec ColorToSWFRGB(std::uint32_t color) {
  return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
          static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

TSWFRGBAValue MakeSWFRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // The alpha is widened before the shift, because an int shifted by 24 would overflow for alpha
  // 128 and above.
  return r | (g << 8) | (b << 16) | (static_cast<std::uint32_t>(a) << 24);
}

TSWFRGBAValue ColorToSWFRGBA(std::uint32_t color, std::uint8_t alpha) {
  // Any alpha already present in bits 24-31 of color is replaced.
  return (color & 0xFFFFFF) | (static_cast<std::uint32_t>(alpha) << 24);
}

TSWFRGBAValue SWFRGBToRGBA(std::uint8_t alpha, const TSWFRGBRec& rgb) {
  return MakeSWFRGBA(rgb.R, rgb.G, rgb.B, alpha);
}

TSWFRGBRec SWFRGBAToRGB(TSWFRGBAValue v) { return ColorToSWFRGB(v); }

TSWFMatrixRec MakeMatrixRec(bool hasScale, bool hasRotate, std::int32_t scaleX, std::int32_t scaleY,
                            std::int32_t rotateSkew1, std::int32_t rotateSkew0, std::int32_t translateX,
                            std::int32_t translateY) {
  return {hasScale, hasRotate, scaleX, scaleY, rotateSkew1, rotateSkew0, translateX, translateY};
}

// Expands the curve into a t^3 + g t^2 + f t + p0. Differences are taken in 64 bits so that 3 *
// (p1 - p0) cannot overflow. At t = 0 it gives p0; at t = 1, a + g + f + p0 = p3.
double CubicBezierValue(std::int32_t p0, std::int32_t p1, std::int32_t p2, std::int32_t p3, float t) {
  std::int64_t f = 3 * (static_cast<std::int64_t>(p1) - p0);
  std::int64_t g = 3 * (static_cast<std::int64_t>(p2) - p1) - f;
  double a = static_cast<double>(static_cast<std::int64_t>(p3) - p0 - g - f);
  double td = t;
  return a * td * td * td + static_cast<double>(g) * td * td + static_cast<double>(f) * td + p0;
}

// ---- engine ---------------------------------------------------------------------------------

TBitsEngine::TBitsEngine(TStream& stream)
    : stream_(&stream), mem_(dynamic_cast<TMemoryStream*>(&stream)), exceptionsAtStart_(std::uncaught_exceptions()) {}

// exceptionsAtStart_ lets an engine that was created during unwinding still assert when its own
// bits are unflushed.
TBitsEngine::~TBitsEngine() {
  assert((!writingBits_ || bitsCount_ == 0 || std::uncaught_exceptions() > exceptionsAtStart_) &&
         "bits written into the last byte were not flushed");
}

// Trace with 3 pending bits 101 and value 11111 at count 5: acc is 10111111 and total is 8, so
// that byte is emitted and nothing stays pending. Only the low count bits of value are kept, so a
// negative number keeps its two's-complement low bits.
void TBitsEngine::WriteBits(std::uint32_t value, int count) {
  if (count <= 0) return;
  if (count > 32) count = 32;
  // Shifting 1u by 32 is undefined, so a full 32-bit value skips the mask.
  std::uint64_t bits = count == 32 ? value : (value & ((1u << count) - 1));
  // At most 7 pending bits plus 32 new ones fit in the 64-bit accumulator.
  std::uint64_t acc = (static_cast<std::uint64_t>(lastByte_) << count) | bits;
  int total = bitsCount_ + count;
  while (total >= 8) {
    total -= 8;
    PutByte(static_cast<std::uint8_t>(acc >> total));
  }
  bitsCount_ = static_cast<std::uint8_t>(total);
  lastByte_ = static_cast<std::uint8_t>(acc & ((1u << total) - 1));
  writingBits_ = true;
}

// When aligned the byte goes out directly; otherwise it straddles two bytes.
void TBitsEngine::WriteByte(std::uint8_t b) {
  if (bitsCount_ == 0) PutByte(b);
  else WriteBits(b, 8);
}

// With write true, pending bits are padded with zero bits and their byte emitted (3 pending gives
// 5 zeros). With write false they are dropped, which the readers use to skip to the next byte.
void TBitsEngine::FlushLastByte(bool write) {
  if (bitsCount_ == 0) return;
  if (write) WriteBits(0, 8 - bitsCount_);
  lastByte_ = 0;
  bitsCount_ = 0;
}

// Word fields are byte-aligned, so pending bits are padded first. Bytes are written low first.
void TBitsEngine::WriteWord(std::uint16_t w) {
  FlushLastByte(true);
  std::uint8_t b[2] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
  WriteBytes(b, 2);
}

void TBitsEngine::WriteDWord(std::uint32_t d) {
  FlushLastByte(true);
  std::uint8_t b[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                       static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
  WriteBytes(b, 4);
}

void TBitsEngine::WriteSingle(float x) { WriteDWord(std::bit_cast<std::uint32_t>(x)); }

// The low dword goes first, giving 8 little-endian bytes.
void TBitsEngine::WriteDouble(double x) {
  std::uint64_t v = std::bit_cast<std::uint64_t>(x);
  WriteDWord(static_cast<std::uint32_t>(v));
  WriteDWord(static_cast<std::uint32_t>(v >> 32));
}

// With bits pending, each byte is pushed through WriteBits and lands unaligned; callers that need
// alignment flush first.
void TBitsEngine::WriteBytes(const void* bytes, std::size_t length) {
  if (length == 0) return;
  if (bitsCount_ != 0) {
    auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i) WriteBits(p[i], 8);
    return;
  }
  stream_->Write(bytes, length);
}

void TBitsEngine::WriteRGB(const TSWFRGBRec& c) {
  std::uint8_t b[3] = {c.R, c.G, c.B};
  WriteBytes(b, 3);
}

void TBitsEngine::WriteRGBA(TSWFRGBAValue c) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)};
  WriteBytes(b, 4);
}

namespace {
constexpr std::int32_t kMaxRecordValue = (1 << 30) - 1;  // a 5-bit width holds at most 31 bits
constexpr std::int32_t kMaxCxformTerm = (1 << 14) - 1;   // a 4-bit width holds at most 15 bits

void CheckRange(std::int32_t maxAbs, std::int32_t limit, const char* record) {
  if (maxAbs > limit)
    throw ESWFRangeError(std::string(record) + ": value " + std::to_string(maxAbs) + " is beyond the field range " +
                         std::to_string(limit));
}
}  // namespace

// Example: a stage of 0..11000 twips needs 15 bits (bit_width 14 plus sign). That is 5 + 4 * 15 =
// 65 bits, padded to 9 bytes. minBits can only widen the fields, and the clamp keeps the width in
// the 5-bit field.
void TBitsEngine::WriteSWFRect(const TSWFRectRec& r, int minBits) {
  std::int32_t m = MaxAbsValue(r.XMin, r.XMax, r.YMin, r.YMax);
  CheckRange(m, kMaxRecordValue, "RECT");
  int n = std::clamp(std::max<int>(GetSignedBitsCount(m), minBits), 0, 31);
  WriteBits(static_cast<std::uint32_t>(n), 5);
  WriteBits(static_cast<std::uint32_t>(r.XMin), n);
  WriteBits(static_cast<std::uint32_t>(r.XMax), n);
  WriteBits(static_cast<std::uint32_t>(r.YMin), n);
  WriteBits(static_cast<std::uint32_t>(r.YMax), n);
  FlushLastByte(true);
}

// The utf8 flag is ignored; the bytes are written unchanged.
void TBitsEngine::WriteString(std::string_view s, bool addZero, bool /*utf8*/) {
  WriteBytes(s.data(), s.size());
  if (addZero) WriteByte(0);
}

// A length of 0 or below writes no bytes, though the terminator is still written when asked.
void TBitsEngine::WriteChars(const void* bytes, std::int64_t length, bool addZero) {
  if (length > 0) WriteBytes(bytes, static_cast<std::size_t>(length));
  if (addZero) WriteByte(0);
}

// No flush happens here: the pair continues the bit stream of the surrounding MATRIX.
void TBitsEngine::WriteSignedPair(std::int32_t a, std::int32_t b, const char* record) {
  std::int32_t m = MaxAbsValue(a, b);
  CheckRange(m, kMaxRecordValue, record);
  int n = GetSignedBitsCount(m);
  WriteBits(static_cast<std::uint32_t>(n), 5);
  WriteBits(static_cast<std::uint32_t>(a), n);  // a width of 0 writes nothing
  WriteBits(static_cast<std::uint32_t>(b), n);
}

// The rotate pair is written RotateSkew0 first. The translate pair is always present: an identity
// matrix is 0, 0 and a 5-bit width of 0, so 7 bits padded to one byte.
void TBitsEngine::WriteMatrix(const TSWFMatrixRec& m) {
  WriteBit(m.HasScale);
  if (m.HasScale) WriteSignedPair(m.ScaleX, m.ScaleY, "MATRIX scale");
  WriteBit(m.HasRotate);
  if (m.HasRotate) WriteSignedPair(m.RotateSkew0, m.RotateSkew1, "MATRIX rotate/skew");
  WriteSignedPair(m.TranslateX, m.TranslateY, "MATRIX translate");
  FlushLastByte(true);
}

// Both term groups share one width, and all checks run before any bit is written, so a range error
// leaves no partial record. The flag order is add then mult, but the values come mult first.
// Example: a mult of 256 (1.0) needs 10 bits.
void TBitsEngine::WriteColorTransform(const TSWFColorTransformRec& t) {
  int nAdd = 0, nMult = 0;
  if (t.HasAdd) {
    // An alpha term that will not be written must not widen the fields.
    std::int32_t a = MaxAbsValue(t.RedAdd, t.GreenAdd, t.BlueAdd, t.HasAlpha ? t.AlphaAdd : 0);
    CheckRange(a, kMaxCxformTerm, "CXFORM add term");
    nAdd = GetSignedBitsCount(a);
  }
  if (t.HasMult) {
    std::int32_t a = MaxAbsValue(t.RedMult, t.GreenMult, t.BlueMult, t.HasAlpha ? t.AlphaMult : 0);
    CheckRange(a, kMaxCxformTerm, "CXFORM multiplication term");
    nMult = GetSignedBitsCount(a);
  }
  int n = std::max(nAdd, nMult);
  WriteBit(t.HasAdd);
  WriteBit(t.HasMult);
  if (t.HasAdd || t.HasMult) {
    WriteBits(static_cast<std::uint32_t>(n), 4);
    // Each value is sign-extended to 32 bits; WriteBits then keeps its low n bits.
    auto put = [&](std::int16_t v) { WriteBits(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), n); };
    if (t.HasMult) {
      put(t.RedMult);
      put(t.GreenMult);
      put(t.BlueMult);
      if (t.HasAlpha) put(t.AlphaMult);
    }
    if (t.HasAdd) {
      put(t.RedAdd);
      put(t.GreenAdd);
      put(t.BlueAdd);
      if (t.HasAlpha) put(t.AlphaAdd);
    }
  }
  FlushLastByte(true);
}

// ---- reading --------------------------------------------------------------------------------

std::uint64_t TBitsEngine::BytesLeft() const {
  // With the default limit of UINT64_MAX, the stream size alone decides. A position past the end
  // yields 0 rather than wrapping around.
  std::uint64_t pos = stream_->Position();
  std::uint64_t end = std::min<std::uint64_t>(limit_, stream_->Size());
  return end > pos ? end - pos : 0;
}

// The limit never widens: with a limit of 100, SetReadLimit(150) keeps 100 and returns 100.
std::uint64_t TBitsEngine::SetReadLimit(std::uint64_t end) {
  std::uint64_t previous = limit_;
  limit_ = std::min(end, limit_);
  return previous;
}

void TBitsEngine::NeedBytes(std::uint64_t n) const {
  std::uint64_t left = BytesLeft();
  if (n > left)
    throw ESWFFormatError("unexpected end of data at byte " + std::to_string(stream_->Position()) + ": wanted " +
                          std::to_string(n) + " bytes, " + std::to_string(left) + " left");
}

// After NeedBytes has succeeded, pos is inside the memory buffer, so the byte is read in place
// without a stream call.
std::uint8_t TBitsEngine::NextByte() {
  NeedBytes(1);
  if (mem_) {
    std::uint64_t pos = mem_->Position();
    std::uint8_t b = mem_->Data()[pos];
    mem_->SetPosition(pos + 1);
    return b;
  }
  std::uint8_t b = 0;
  stream_->ReadBuffer(&b, 1);
  return b;
}

void TBitsEngine::ReadBytes(void* buffer, std::size_t length) {
  if (length == 0) return;
  NeedBytes(length);
  stream_->ReadBuffer(buffer, length);
}

// The length is checked before seeking, so a skip cannot pass the limit.
void TBitsEngine::Skip(std::uint64_t length) {
  NeedBytes(length);
  stream_->Seek(static_cast<std::int64_t>(length), TSeekOrigin::Current);
}

// Trace with nothing pending and count 5: byte 10110011 is loaded, keep is 3, and the result is
// 10110 (22), leaving 011 pending. Clearing writingBits_ marks pending bits as read, so the
// destructor's assert ignores them.
std::uint32_t TBitsEngine::ReadBits(int count) {
  if (count <= 0) return 0;
  if (count > 32) throw ESWFFormatError("bit field of " + std::to_string(count) + " bits");
  std::uint64_t result = 0;
  while (count > bitsCount_) {
    result = (result << bitsCount_) | lastByte_;
    count -= bitsCount_;
    lastByte_ = NextByte();
    bitsCount_ = 8;
    writingBits_ = false;
  }
  int keep = bitsCount_ - count;
  result = (result << count) | (static_cast<std::uint32_t>(lastByte_) >> keep);
  bitsCount_ = static_cast<std::uint8_t>(keep);
  lastByte_ = static_cast<std::uint8_t>(lastByte_ & ((1u << keep) - 1));
  return static_cast<std::uint32_t>(result);
}

// Sign extension: with count 4, 1011 has its top bit set, so the higher bits are filled and the
// result is -5.
std::int32_t TBitsEngine::ReadSBits(int count) {
  if (count <= 0) return 0;
  std::uint32_t v = ReadBits(count);
  if (count < 32 && (v & (1u << (count - 1)))) v |= ~((1u << count) - 1);
  return static_cast<std::int32_t>(v);
}

std::uint8_t TBitsEngine::ReadByte() { return NextByte(); }

std::uint16_t TBitsEngine::ReadWord() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t TBitsEngine::ReadDWord() {
  std::uint8_t b[4];
  ReadBytes(b, 4);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t TBitsEngine::ReadWordBE() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

// The count is clamped to 0..4 and the missing high bytes stay 0; with n = 3 this reads a 24-bit
// little-endian value.
std::uint32_t TBitsEngine::ReadUInt(int n) {
  n = std::clamp(n, 0, 4);
  std::uint8_t b[4] = {0, 0, 0, 0};
  ReadBytes(b, static_cast<std::size_t>(n));
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

float TBitsEngine::ReadSingle() { return std::bit_cast<float>(ReadDWord()); }

double TBitsEngine::ReadDouble() {
  std::uint64_t lo = ReadDWord();
  std::uint64_t hi = ReadDWord();
  return std::bit_cast<double>(lo | (hi << 32));
}

// The first byte is the most significant.
double TBitsEngine::ReadDoubleBE() {
  std::uint8_t b[8];
  ReadBytes(b, 8);
  std::uint64_t v = 0;
  for (std::uint8_t x : b) v = (v << 8) | x;
  return std::bit_cast<double>(v);
}

TSWFRGBRec TBitsEngine::ReadRGB() {
  std::uint8_t b[3];
  ReadBytes(b, 3);
  return {b[0], b[1], b[2]};
}

// Bytes R, G, B, A read little-endian give exactly the 0xAABBGGRR layout.
TSWFRGBAValue TBitsEngine::ReadRGBA() { return ReadDWord(); }

// The SWF order XMin, XMax, YMin, YMax maps onto Left, Right, Top, Bottom. A width of 0 reads
// every side as 0.
TRect TBitsEngine::ReadRect() {
  int n = static_cast<int>(ReadBits(5));
  TRect r;
  r.Left = ReadSBits(n);
  r.Right = ReadSBits(n);
  r.Top = ReadSBits(n);
  r.Bottom = ReadSBits(n);
  FlushLastByte(false);
  return r;
}

// Reads fields in the same order WriteMatrix writes them; an absent scale or rotate part keeps its
// defaults.
TSWFMatrixRec TBitsEngine::ReadMatrix() {
  TSWFMatrixRec m;
  m.HasScale = ReadBits(1);
  if (m.HasScale) {
    int n = static_cast<int>(ReadBits(5));
    m.ScaleX = ReadSBits(n);
    m.ScaleY = ReadSBits(n);
  }
  m.HasRotate = ReadBits(1);
  if (m.HasRotate) {
    int n = static_cast<int>(ReadBits(5));
    m.RotateSkew0 = ReadSBits(n);
    m.RotateSkew1 = ReadSBits(n);
  }
  int n = static_cast<int>(ReadBits(5));
  m.TranslateX = ReadSBits(n);
  m.TranslateY = ReadSBits(n);
  FlushLastByte(false);
  return m;
}

// Alpha presence comes from the caller (CXFORM or CXFORMWITHALPHA), not from the data. Widths up
// to 15 bits fit the int16 terms.
TSWFColorTransformRec TBitsEngine::ReadColorTransform(bool withAlpha) {
  TSWFColorTransformRec t;
  t.HasAdd = ReadBits(1);
  t.HasMult = ReadBits(1);
  t.HasAlpha = withAlpha;
  if (t.HasAdd || t.HasMult) {
    int n = static_cast<int>(ReadBits(4));
    auto get = [&]() { return static_cast<std::int16_t>(ReadSBits(n)); };
    if (t.HasMult) {
      t.RedMult = get();
      t.GreenMult = get();
      t.BlueMult = get();
      if (withAlpha) t.AlphaMult = get();
    }
    if (t.HasAdd) {
      t.RedAdd = get();
      t.GreenAdd = get();
      t.BlueAdd = get();
      if (withAlpha) t.AlphaAdd = get();
    }
  }
  FlushLastByte(false);
  return t;
}

// The memory path searches only up to the limit, so a 0 past the tag's end is not found and the
// string is an error. The position then moves past the 0.
std::string TBitsEngine::ReadString() {
  std::string s;
  if (mem_) {
    std::uint64_t pos = mem_->Position();
    std::uint64_t left = BytesLeft();
    const std::uint8_t* p = mem_->Data() + pos;
    // An empty stream has no data pointer to search.
    const void* z = left ? std::memchr(p, 0, static_cast<std::size_t>(left)) : nullptr;
    if (!z) throw ESWFFormatError("string at byte " + std::to_string(pos) + " has no terminating 0");
    std::size_t len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - p);
    s.assign(reinterpret_cast<const char*>(p), len);
    mem_->SetPosition(pos + len + 1);
    return s;
  }
  for (;;) {
    std::uint8_t b = NextByte();
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

// The full length is always consumed: "ab\0cd" with length 5 returns "ab" and advances 5 bytes.
std::string TBitsEngine::ReadFixedString(std::size_t length) {
  std::string s(length, '\0');
  ReadBytes(s.data(), length);
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The length is a big-endian word. Lengths up to 255 are cut at the first 0, while longer ones
// keep every byte, zeros included.
std::string TBitsEngine::ReadStringBE() {
  std::uint16_t n = ReadWordBE();
  if (n == 0) return {};
  if (n <= 255) return ReadFixedString(n);
  std::string s(n, '\0');
  ReadBytes(s.data(), n);
  return s;
}

// Versions 1 to 5 convert to the 8-bit code page. A failure is rethrown as ESWFRangeError that
// quotes the string cut by Utf8Truncate to 80.
std::string EncodeSWFString(std::string_view utf8, std::uint8_t version, std::string_view what) {
  if (version == 0 || version >= 6) return std::string(utf8);
  try {
    return Utf8ToAnsiExact(utf8);
  } catch (const ECodePageError& e) {
    throw ESWFRangeError(std::string(what) + " \"" + std::string(Utf8Truncate(utf8, 80)) + "\": " + e.what() +
                         ", the 8-bit code page files of version " + std::to_string(version) +
                         " store (version 6 and later store UTF-8)");
  }
}

std::string DecodeSWFString(std::string stored, std::uint8_t version) {
  return version == 0 || version >= 6 ? stored : AnsiToUtf8(stored);
}

// The string is always written with a terminating 0.
void TBitsEngine::WriteSWFString(std::string_view utf8, std::string_view what) {
  const std::string bytes = EncodeSWFString(utf8, stringVersion_, what);
  WriteChars(bytes.data(), static_cast<std::int64_t>(bytes.size()), true);
}

}  // namespace glint
