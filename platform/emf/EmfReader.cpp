/*
 * Frames an enhanced metafile into per-record views and reads typed, little-endian fields from
 * them. The constructor validates the header, then walks records by their stated sizes until the
 * end-of-file record or the declared length. Each TEmfRecord keeps a span into the caller's bytes,
 * plus its offset and index for messages. Every accessor goes through Slice, which checks offset,
 * count and item size against the record's length and throws EEmfError through Fail otherwise. The
 * free helpers for points, fonts, text and bitmaps are built only on those accessors.
 */
#include "platform/emf/EmfReader.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace glint {

namespace {

// Formats offsets for messages; for example, 288 becomes "0x120".
std::string Hex(std::size_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%zx", v);
  return buf;
}

}  // namespace

bool IsEmfDrawingRecord(std::uint32_t t) {
  return (t >= 2 && t <= 8) || t == 15 || (t >= 41 && t <= 47) || (t >= 53 && t <= 56) || (t >= 62 && t <= 66) ||
         (t >= 71 && t <= 74) || (t >= 76 && t <= 79) || t == 81 || (t >= 83 && t <= 92) || t == 96 || t == 97 ||
         t == 105 || t == 108 || (t >= 114 && t <= 118);
}

std::string TEmfRecord::Where() const {
  // The size check lets a message be built even for a view shorter than 4 bytes, which then
  // reports type 0.
  const std::uint32_t type = bytes_.size() >= 4 ? EmfLe32(bytes_, 0) : 0;
  return "EMF record " + std::to_string(index_) + " (type " + std::to_string(type) + ") at offset " + Hex(offset_) +
         ": ";
}

void TEmfRecord::Fail(const std::string& what) const { throw EEmfError(Where() + what); }

// The offset may equal the record size, which yields an empty span when the count is 0.
std::span<const std::uint8_t> TEmfRecord::Slice(std::size_t at, std::uint64_t count, std::size_t itemSize) const {
  if (at > bytes_.size()) Fail("field offset " + std::to_string(at) + " is past the record's " +
                               std::to_string(bytes_.size()) + " bytes");
  const std::uint64_t left = bytes_.size() - at;
  // Comparing the count with the bytes left divided by the item size keeps count * itemSize from
  // overflowing. For example, 10 bytes left at item size 4 allow at most 2 items. An item size of
  // 0 skips the check and gives an empty span.
  if (itemSize != 0 && count > left / itemSize)
    Fail(std::to_string(count) + " items of " + std::to_string(itemSize) + " bytes at offset " + std::to_string(at) +
         " do not fit in the record's " + std::to_string(bytes_.size()) + " bytes");
  return bytes_.subspan(at, static_cast<std::size_t>(count * itemSize));
}

// Every fixed-size read goes through Slice, so a field running past the record throws instead of
// reading into the next one.
std::uint8_t TEmfRecord::U8(std::size_t at) const { return Slice(at, 1)[0]; }

std::uint16_t TEmfRecord::U16(std::size_t at) const {
  auto s = Slice(at, 2);
  return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
}

std::uint32_t TEmfRecord::U32(std::size_t at) const { return EmfLe32(Slice(at, 4), 0); }

float TEmfRecord::F32(std::size_t at) const {
  const std::uint32_t v = U32(at);
  float f;
  // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
  std::memcpy(&f, &v, 4);
  return f;
}

TEmfReader::TEmfReader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kEmfHeaderMinSize)
    throw EEmfError("EMF: " + std::to_string(bytes.size()) + " bytes are too few for a metafile header");
  if (EmfLe32(bytes, 0) != EmrHeader) throw EEmfError("EMF: the first record is not a header (type 1)");
  if (EmfLe32(bytes, 40) != kEmfSignature) throw EEmfError("EMF: the header lacks the \" EMF\" signature at offset 40");
  const std::uint32_t headSize = EmfLe32(bytes, 4);
  const std::uint32_t declared = EmfLe32(bytes, 48);
  // The declared length is checked against the buffer before the header size is compared with it.
  // The header size test therefore uses a length known to be present.
  if (declared > bytes.size())
    throw EEmfError("EMF: the header declares " + std::to_string(declared) + " bytes, the data holds " +
                    std::to_string(bytes.size()));
  if (headSize < kEmfHeaderMinSize || headSize % 4 != 0 || headSize > declared)
    throw EEmfError("EMF: header size " + std::to_string(headSize) + " is invalid");
  // Framing stops at the declared length, so bytes beyond it are ignored.
  const std::span<const std::uint8_t> file = bytes.first(declared);

  std::size_t pos = 0;
  while (pos < file.size()) {
    const std::size_t index = records_.size();
    auto fail = [&](const std::string& what) {
      throw EEmfError("EMF record " + std::to_string(index) + " at offset " + Hex(pos) + ": " + what);
    };
    // Each check relies on the one before it. The head must be readable before its size is read,
    // and file.size() - pos cannot underflow because pos is below file.size().
    if (file.size() - pos < 8) fail("fewer than 8 bytes left for a record head");
    const std::uint32_t size = EmfLe32(file, pos + 4);
    if (size < 8) fail("size " + std::to_string(size) + " is below 8");
    if (size % 4 != 0) fail("size " + std::to_string(size) + " is not a multiple of 4");
    if (size > file.size() - pos) fail("size " + std::to_string(size) + " runs past the end of the metafile");
    // Only record 0 may carry the header type.
    if (index > 0 && EmfLe32(file, pos) == EmrHeader) fail("a second header");
    records_.emplace_back(file.subspan(pos, size), pos, index);
    pos += size;
    // The type is read back at pos - size, the start of the record just added. Records after the
    // end-of-file record are never framed.
    if (EmfLe32(file, pos - size) == EmrEof) {
      hasEof_ = true;
      break;
    }
  }

  // The header fields are read through the checked accessors, so a header record shorter than
  // offset 88 throws here.
  const TEmfRecord& h = records_.front();
  header_.Bounds = h.RectL(8);
  header_.Frame = h.RectL(24);
  header_.Version = h.U32(44);
  header_.Bytes = declared;
  header_.Records = h.U32(52);
  header_.Handles = h.U16(56);
  header_.Device = {h.I32(72), h.I32(76)};
  header_.Millimeters = {h.I32(80), h.I32(84)};
}

// Slice checks that count points of 4 or 8 bytes fit before anything is reserved, so a huge count
// throws instead of allocating.
std::vector<TEmfPointL> EmfPolyPoints(const TEmfRecord& r, bool points16) {
  const std::uint32_t count = r.U32(24);
  auto data = r.Slice(28, count, points16 ? 4 : 8);
  std::vector<TEmfPointL> points;
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (points16)
      points.push_back({r.I16(28 + i * 4), r.I16(30 + i * 4)});
    else
      points.push_back({r.I32(28 + i * 8), r.I32(32 + i * 8)});
  }
  (void)data;
  return points;
}

// The count array and the whole point array are both checked up front.
std::vector<std::vector<TEmfPointL>> EmfPolyPolyPoints(const TEmfRecord& r, bool points16) {
  const std::uint32_t figures = r.U32(24);
  const std::uint32_t total = r.U32(28);
  r.Slice(32, figures, 4);
  const std::size_t pointsAt = 32 + std::size_t{figures} * 4;
  r.Slice(pointsAt, total, points16 ? 4 : 8);
  std::vector<std::vector<TEmfPointL>> result;
  result.reserve(figures);
  std::uint64_t used = 0;
  for (std::uint32_t f = 0; f < figures; ++f) {
    const std::uint32_t n = r.U32(32 + f * 4);
    // used never exceeds total, so total - used cannot underflow. For example, total 5 with
    // figures of 3 and 3 fails at the second figure.
    if (n > total - used) r.Fail("figure counts add up to more than the " + std::to_string(total) + " points");
    std::vector<TEmfPointL> figure;
    figure.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i, ++used) {
      const std::size_t at = pointsAt + static_cast<std::size_t>(used) * (points16 ? 4 : 8);
      if (points16)
        figure.push_back({r.I16(at), r.I16(at + 2)});
      else
        figure.push_back({r.I32(at), r.I32(at + 4)});
    }
    result.push_back(std::move(figure));
  }
  return result;
}

void EmfPolyDrawPoints(const TEmfRecord& r, bool points16, std::vector<TEmfPointL>& points,
                       std::vector<std::uint8_t>& types) {
  points = EmfPolyPoints(r, points16);
  // One type byte per point follows directly after the points, and Slice rejects a record too
  // short for them.
  auto t = r.Slice(28 + points.size() * (points16 ? 4 : 8), points.size());
  types.assign(t.begin(), t.end());
}

TEmfLogFont EmfReadLogFont(const TEmfRecord& r, std::size_t at) {
  // Copy what the record holds of the 92-byte structure; the rest stays zero.
  std::uint8_t raw[92] = {};
  // An offset at or past the end of the record leaves the whole font zero.
  if (at < r.Size()) {
    const std::size_t n = std::min<std::size_t>(92, r.Size() - at);
    auto s = r.Slice(at, n);
    std::memcpy(raw, s.data(), n);
  }
  auto i32 = [&](std::size_t o) { return static_cast<std::int32_t>(EmfLe32(std::span<const std::uint8_t>(raw, 92), o)); };
  TEmfLogFont f;
  f.Height = i32(0);
  f.Width = i32(4);
  f.Escapement = i32(8);
  f.Orientation = i32(12);
  f.Weight = i32(16);
  f.Italic = raw[20];
  f.Underline = raw[21];
  f.StrikeOut = raw[22];
  f.CharSet = raw[23];
  f.OutPrecision = raw[24];
  f.ClipPrecision = raw[25];
  f.Quality = raw[26];
  f.PitchAndFamily = raw[27];
  // Each UTF-16 unit is assembled little-endian from two bytes.
  for (int i = 0; i < 32; ++i) {
    const char16_t c = static_cast<char16_t>(raw[28 + i * 2] | (raw[29 + i * 2] << 8));
    if (c == 0) break;
    f.FaceName.push_back(c);
  }
  return f;
}

TEmfText EmfReadText(const TEmfRecord& r) {
  TEmfText t;
  std::uint32_t count = 0;
  std::size_t charsAt = 0;
  // The small text record stores its fields in its own order and its rectangle is optional. The
  // other two types give explicit offsets to the characters and to an optional spacing array.
  if (r.Type() == EmrSmallTextOut) {
    t.Reference = {r.I32(8), r.I32(12)};
    count = r.U32(16);
    t.Options = r.U32(20);
    t.GraphicsMode = r.U32(24);
    t.ScaleX = r.F32(28);
    t.ScaleY = r.F32(32);
    std::size_t at = 36;
    if (!(t.Options & 0x100)) {
      t.Rect = r.RectL(at);
      t.HasRect = true;
      at += 16;
    }
    t.Wide = !(t.Options & 0x200);
    charsAt = at;
  } else {
    t.GraphicsMode = r.U32(24);
    t.ScaleX = r.F32(28);
    t.ScaleY = r.F32(32);
    t.Reference = r.PointL(36);
    count = r.U32(44);
    charsAt = r.U32(48);
    t.Options = r.U32(52);
    t.Rect = r.RectL(56);
    // The rectangle is always read but marked present only when option bit 0x2 or 0x4 is set.
    t.HasRect = (t.Options & 0x6) != 0;
    const std::uint32_t offDx = r.U32(72);
    t.Wide = r.Type() == EmrExtTextOutW;
    if (offDx != 0 && count > 0) {
      const bool pdy = (t.Options & 0x2000) != 0;  // pairs of x and y advances
      r.Slice(offDx, count, pdy ? 8 : 4);
      // With pairs, the stride is 8 and only the first value of each pair is kept.
      for (std::uint32_t i = 0; i < count; ++i) t.Dx.push_back(r.I32(offDx + i * (pdy ? 8 : 4)));
    }
    if (count > 0 && charsAt < 8) r.Fail("text offset " + std::to_string(charsAt) + " points into the record head");
  }
  // Wide text takes 2 bytes per character, little-endian, while 8-bit text maps each byte to the
  // same code unit.
  auto chars = r.Slice(charsAt, count, t.Wide ? 2 : 1);
  t.Chars.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    t.Chars.push_back(t.Wide ? static_cast<char16_t>(chars[i * 2] | (chars[i * 2 + 1] << 8))
                             : static_cast<char16_t>(chars[i]));
  return t;
}

TEmfDib EmfReadDib(const TEmfRecord& r, std::size_t offInfoField, std::size_t cbInfoField, std::size_t offBitsField,
                   std::size_t cbBitsField) {
  TEmfDib dib;
  const std::uint32_t offInfo = r.U32(offInfoField), cbInfo = r.U32(cbInfoField);
  const std::uint32_t offBits = r.U32(offBitsField), cbBits = r.U32(cbBitsField);
  // A zero info size means the record carries no bitmap, and an empty TEmfDib is returned without
  // reading the bits.
  if (cbInfo == 0) return dib;
  dib.Info = r.Slice(offInfo, cbInfo);
  dib.Bits = r.Slice(offBits, cbBits);
  if (cbInfo < 40) r.Fail("bitmap info of " + std::to_string(cbInfo) + " bytes is shorter than a bitmap header");
  const std::uint32_t headerSize = EmfLe32(dib.Info, 0);
  if (headerSize < 40 || headerSize > cbInfo)
    r.Fail("bitmap header size " + std::to_string(headerSize) + " does not fit its " + std::to_string(cbInfo) +
           " bytes");
  dib.Width = static_cast<std::int32_t>(EmfLe32(dib.Info, 4));
  dib.Height = static_cast<std::int32_t>(EmfLe32(dib.Info, 8));
  dib.BitCount = static_cast<std::uint16_t>(dib.Info[14] | (dib.Info[15] << 8));
  const std::uint32_t compression = EmfLe32(dib.Info, 16);
  // A negative height counts by its magnitude below, and INT32_MIN is refused because its
  // magnitude does not fit an int32.
  if (dib.Width <= 0 || dib.Height == 0 || dib.Height == std::numeric_limits<std::int32_t>::min())
    r.Fail("bitmap of " + std::to_string(dib.Width) + " x " + std::to_string(dib.Height) + " pixels");
  switch (dib.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: r.Fail("bitmap depth " + std::to_string(dib.BitCount) + " is not supported");
  }
  // Only for compression 0 or 3 are the bits checked against the size the header needs, with each
  // row padded to 4 bytes. For example, width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes per
  // row, so 3 rows need 36.
  if (compression == 0 || compression == 3) {
    const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(dib.Width)} * dib.BitCount + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(dib.Height < 0 ? -std::int64_t{dib.Height} : dib.Height);
    if (stride * rows > cbBits)
      r.Fail("bitmap of " + std::to_string(dib.Width) + " x " + std::to_string(dib.Height) + " at " +
             std::to_string(dib.BitCount) + " bits needs " + std::to_string(stride * rows) + " bytes, the record has " +
             std::to_string(cbBits));
  }
  return dib;
}

}  // namespace glint
