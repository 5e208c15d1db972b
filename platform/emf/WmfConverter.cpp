/*
 * Translates an old-style 16-bit metafile into enhanced-metafile bytes. Run reads an optional
 * 22-byte placeable header and the standard header, and emits mapping records that scale the
 * picture to 96-dpi pixels. It then walks the records, passing each to Record, which builds the
 * matching enhanced record through TEmfWriter. TParams bounds every parameter read and throws
 * EEmfError naming the record's index and offset. Old-style object indexes are mapped by adding 1;
 * this stays aligned because each object-creating record handled here allocates a writer handle,
 * even through Placeholder, and each deletion releases one.
 */
#include "platform/emf/WmfConverter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

namespace glint {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// A standard header has type 1 or 2, a header size of 9 words and version 0x100 or 0x300, and
// needs 18 bytes from at.
bool IsHeader(std::span<const std::uint8_t> b, std::size_t at) {
  if (b.size() < at + 18) return false;
  const std::uint16_t type = EmfLe16(b, at), words = EmfLe16(b, at + 2), version = EmfLe16(b, at + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

// Old-style record functions.
enum : std::uint16_t {
  // These are the function numbers Record recognizes; records with any other function are skipped.
  WmfEof = 0x0000, WmfSaveDC = 0x001E, WmfCreatePalette = 0x00F7, WmfSetBkMode = 0x0102, WmfSetMapMode = 0x0103,
  WmfSetRop2 = 0x0104, WmfSetPolyFillMode = 0x0106, WmfSetStretchBltMode = 0x0107, WmfRestoreDC = 0x0127,
  WmfSelectObject = 0x012D, WmfSetTextAlign = 0x012E, WmfDibCreatePatternBrush = 0x0142,
  WmfDeleteObject = 0x01F0, WmfCreatePatternBrush = 0x01F9, WmfSetBkColor = 0x0201, WmfSetTextColor = 0x0209,
  WmfSetWindowOrg = 0x020B, WmfSetWindowExt = 0x020C, WmfSetViewportOrg = 0x020D, WmfSetViewportExt = 0x020E,
  WmfLineTo = 0x0213, WmfMoveTo = 0x0214, WmfCreatePenIndirect = 0x02FA, WmfCreateFontIndirect = 0x02FB,
  WmfCreateBrushIndirect = 0x02FC, WmfPolygon = 0x0324, WmfPolyline = 0x0325, WmfExcludeClipRect = 0x0415,
  WmfIntersectClipRect = 0x0416, WmfEllipse = 0x0418, WmfRectangle = 0x041B, WmfSetPixel = 0x041F,
  WmfTextOut = 0x0521, WmfPolyPolygon = 0x0538, WmfRoundRect = 0x061C, WmfPatBlt = 0x061D,
  WmfCreateRegion = 0x06FF, WmfArc = 0x0817, WmfPie = 0x081A, WmfChord = 0x0830, WmfDibBitBlt = 0x0940,
  WmfExtTextOut = 0x0A32, WmfDibStretchBlt = 0x0B41, WmfStretchDib = 0x0F43,
};

// One record's parameters, every read checked against them.
class TParams {
 public:
  // Parameters are addressed in 16-bit words, starting at the first byte after the 6-byte record
  // head.
  TParams(std::span<const std::uint8_t> p, std::size_t index, std::size_t offset)
      : p_(p), index_(index), offset_(offset) {}
  std::size_t Size() const { return p_.size(); }
  std::span<const std::uint8_t> Bytes() const { return p_; }
  std::uint16_t U(std::size_t word) const {
    Need(word * 2 + 2);
    return EmfLe16(p_, word * 2);
  }
  std::int16_t I(std::size_t word) const { return static_cast<std::int16_t>(U(word)); }
  // Reads the low word first, so the words 0x5678, 0x1234 give 0x12345678.
  std::uint32_t U32(std::size_t word) const { return U(word) | (std::uint32_t{U(word + 1)} << 16); }
  std::span<const std::uint8_t> From(std::size_t byte, std::size_t count) const {
    Need(byte + count);
    return p_.subspan(byte, count);
  }
  // Throws through Fail unless at least the given number of parameter bytes exist.
  void Need(std::size_t bytes) const {
    if (bytes > p_.size()) Fail("needs " + std::to_string(bytes) + " bytes of parameters, has " + std::to_string(p_.size()));
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw EEmfError("old-style metafile record " + std::to_string(index_) + " at offset " + std::to_string(offset_) +
                    ": " + what);
  }

 private:
  std::span<const std::uint8_t> p_;
  std::size_t index_, offset_;
};

// A packed bitmap (header, colours, bits) split as the enhanced records store it.
struct TDibParts {
  std::span<const std::uint8_t> Info, Bits;
};

// Reads the 40-byte bitmap info header at byte at: header size at 0, bit count at 14, compression
// at 16 and colours used at 32.
TDibParts SplitDib(const TParams& p, std::size_t at, std::uint16_t usage) {
  const auto header = p.From(at, 40);
  const std::uint32_t size = EmfLe32(header, 0);
  // From has already checked at + 40, so p.Size() - at cannot wrap.
  if (size < 40 || size > p.Size() - at) p.Fail("bitmap header size " + std::to_string(size) + " does not fit");
  const std::uint16_t bits = EmfLe16(header, 14);
  const std::uint32_t compression = EmfLe32(header, 16), used = EmfLe32(header, 32);
  // Up to 8 bits, a zero count means the full 2^bits palette; deeper bitmaps have only the colours
  // listed. For example, 8 bits with count 0 and usage 0 gives 40 + 256 * 4 = 1064 info bytes.
  std::uint64_t colours = bits <= 8 ? (used ? used : (std::uint64_t{1} << bits)) : used;
  // Usage 1 stores 2-byte palette indexes instead of 4-byte colours.
  std::uint64_t info = size + colours * (usage == 1 ? 2 : 4);
  // Compression 3 with a 40-byte header is followed by three 4-byte colour masks.
  if (compression == 3 && size == 40) info += 12;
  if (info > p.Size() - at) p.Fail("bitmap colours run past the record");
  // Everything after the info, up to the record end, belongs to the bits.
  return {p.From(at, static_cast<std::size_t>(info)), p.Bytes().subspan(at + static_cast<std::size_t>(info))};
}

class TConverter {
 public:
  explicit TConverter(std::span<const std::uint8_t> wmf) : in_(wmf) {}

  std::vector<std::uint8_t> Run() {
    std::size_t at = 0;
    bool placeable = false;
    TEmfRectL box;
    std::uint16_t inch = 1440;
    // The placeable header starts with its key and is 22 bytes long. Its bounding box is four
    // signed 16-bit values at byte 6, and its units per inch sit at byte 14.
    if (in_.size() >= 22 && EmfLe32(in_, 0) == kPlaceableKey) {
      placeable = true;
      box = {static_cast<std::int16_t>(EmfLe16(in_, 6)), static_cast<std::int16_t>(EmfLe16(in_, 8)),
             static_cast<std::int16_t>(EmfLe16(in_, 10)), static_cast<std::int16_t>(EmfLe16(in_, 12))};
      inch = EmfLe16(in_, 14);
      // Rejected here because inch is the divisor of the pixel size below.
      if (inch == 0) throw EEmfError("old-style metafile: placeable header gives 0 units per inch");
      at = 22;
    }
    if (!IsHeader(in_, at)) throw EEmfError("old-style metafile: no metafile header at offset " + std::to_string(at));
    // The header size word counts 16-bit words, so a 9-word header puts the first record 18 bytes
    // later.
    const std::size_t first = at + std::size_t{EmfLe16(in_, at + 2)} * 2;

    TEmfRectL frame;
    if (placeable) {
      // Widening to 64 bits before subtracting keeps opposite extreme coordinates from
      // overflowing.
      const std::int64_t w = std::int64_t{box.Right} - box.Left, h = std::int64_t{box.Bottom} - box.Top;
      // For example, a box 2880 units wide at 1440 units per inch gives 2880 * 96 / 1440 = 192
      // pixels.
      const std::int32_t pw = static_cast<std::int32_t>(std::abs(w) * 96 / inch),
                         ph = static_cast<std::int32_t>(std::abs(h) * 96 / inch);
      frame = {0, 0, pw, ph};
      // Maps the placeable box onto the pixel frame. A reversed box keeps its negative window
      // extent while the viewport stays positive, which flips the picture.
      out_.Add(TEmfWriter::Value(EmrSetMapMode, MapAnisotropic));
      out_.Add(TEmfWriter::PointRecord(EmrSetWindowOrgEx, {box.Left, box.Top}));
      out_.Add(TEmfWriter::PointRecord(EmrSetWindowExtEx, {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}));
      out_.Add(TEmfWriter::PointRecord(EmrSetViewportExtEx, {pw, ph}));
    } else {
      // Without a placeable header, the first usable window extent sets the frame, one unit per
      // pixel.
      const TEmfSizeL ext = FirstWindowExtent(first);
      frame = {0, 0, std::abs(ext.Cx), std::abs(ext.Cy)};
      out_.Add(TEmfWriter::Value(EmrSetMapMode, MapAnisotropic));
      out_.Add(TEmfWriter::PointRecord(EmrSetWindowExtEx, {ext.Cx, ext.Cy}));
      out_.Add(TEmfWriter::PointRecord(EmrSetViewportExtEx, {std::abs(ext.Cx), std::abs(ext.Cy)}));
    }
    // The whole frame counts as drawn, so the header bounds cover the full picture.
    out_.IncludeBounds(frame);

    std::size_t index = 1;
    // Each record is a 32-bit size in words, a 16-bit function and then its parameters.
    for (at = first; at + 6 <= in_.size(); ++index) {
      const std::uint32_t words = EmfLe32(in_, at);
      const std::uint16_t function = EmfLe16(in_, at + 4);
      // Fewer than 3 words cannot hold the head. Comparing against the remaining bytes halved
      // keeps words * 2 from overflowing in the check.
      if (words < 3 || words > (in_.size() - at) / 2)
        throw EEmfError("old-style metafile record " + std::to_string(index) + " at offset " + std::to_string(at) +
                        ": size of " + std::to_string(words) + " words does not fit the file");
      const TParams p(in_.subspan(at + 6, std::size_t{words} * 2 - 6), index, at);
      at += std::size_t{words} * 2;
      // The end-of-file record ends conversion, and any bytes after it are ignored.
      if (function == WmfEof) return out_.Finish(frame);
      Record(function, p);
    }
    // Fewer than 6 leftover bytes cannot hold a record head. If nothing is left, the file ended
    // without an end record and is still finished.
    if (at < in_.size())
      throw EEmfError("old-style metafile record " + std::to_string(index) + " at offset " + std::to_string(at) +
                      ": " + std::to_string(in_.size() - at) + " bytes left are too few for a record: it does not fit the file");
    return out_.Finish(frame);
  }

 private:
  // Scans from at without converting anything. It stops at the first bad size rather than
  // throwing, leaving that error to Run's loop.
  TEmfSizeL FirstWindowExtent(std::size_t at) const {
    while (at + 6 <= in_.size()) {
      const std::uint32_t words = EmfLe32(in_, at);
      if (words < 3 || words > (in_.size() - at) / 2) break;
      if (EmfLe16(in_, at + 4) == WmfSetWindowExt && words >= 5) {
        // The parameters are stored in reverse: y at +6 and x at +8.
        const TEmfSizeL ext{static_cast<std::int16_t>(EmfLe16(in_, at + 8)), static_cast<std::int16_t>(EmfLe16(in_, at + 6))};
        // A zero extent is skipped in favour of a later record.
        if (ext.Cx != 0 && ext.Cy != 0) return ext;
      }
      at += std::size_t{words} * 2;
    }
    throw EEmfError("old-style metafile without a placeable header or a window extent: its size is unknown");
  }

  static TEmfRectL Box(const TParams& p, std::size_t word) {  // stored bottom, right, top, left
    return {p.I(word + 3), p.I(word + 2), p.I(word + 1), p.I(word)};
  }
  static TEmfPointL Point(const TParams& p, std::size_t word) { return {p.I(word + 1), p.I(word)}; }  // y, x

  // Each created object takes the lowest free writer handle.
  std::uint32_t NewObject() { return out_.AllocHandle(); }
  // A style-1 brush holds a handle for objects that are not translated, so later object indexes
  // stay aligned.
  void Placeholder() {
    TEmfRecordBuilder b(EmrCreateBrushIndirect);
    b.U32(NewObject()).U32(1).U32(0).U32(0);
    out_.Add(b);
  }

  std::vector<TEmfPointL> Points(const TParams& p, std::size_t word, std::size_t count) {
    // Checks the whole point array up front. Points in arrays are stored x then y, unlike the
    // reversed single-point parameters.
    p.Need((word + count * 2) * 2);
    std::vector<TEmfPointL> pts(count);
    for (std::size_t i = 0; i < count; ++i) pts[i] = {p.I(word + 2 * i), p.I(word + 2 * i + 1)};
    return pts;
  }

  void Text(TEmfPointL at, std::uint32_t options, const TEmfRectL& rect,
            std::span<const std::uint8_t> chars, std::span<const std::int32_t> dx) {
    // The ANSI text record gets a degenerate bounds box at the reference point, graphics mode 1
    // and zero scales.
    TEmfRecordBuilder b(EmrExtTextOutA);
    b.Rect({at.X, at.Y, at.X, at.Y}).U32(1).F32(0).F32(0);
    b.Point(at).U32(static_cast<std::uint32_t>(chars.size()));
    // 76 is 8 head + 16 bounds + 4 mode + 8 scales + 40 bytes of text fields. The spacing array
    // follows the string padded to 4 bytes, so 5 characters put it at 84.
    const std::uint32_t offString = 76, stringBytes = static_cast<std::uint32_t>((chars.size() + 3) / 4 * 4);
    // The spacing offset is 0 when no spacing is given.
    b.U32(offString).U32(options).Rect(rect).U32(dx.empty() ? 0 : offString + stringBytes);
    b.Bytes(chars).Align();
    for (std::int32_t d : dx) b.I32(d);
    out_.Add(b);
  }

  // src and dest hold x, y, width, height.
  void Dib(const TParams& p, std::uint32_t rop, std::uint16_t usage, TEmfRectL src, TEmfRectL dest, std::size_t at) {
    const TDibParts dib = SplitDib(p, at, usage);
    TEmfRecordBuilder b(EmrStretchDIBits);
    // The bounds run from dest x to x + width. They are followed by the dest position and the
    // source x, y, width and height.
    b.Rect({dest.Left, dest.Top, dest.Left + dest.Right, dest.Top + dest.Bottom}).I32(dest.Left).I32(dest.Top).I32(src.Left).I32(src.Top).I32(src.Right).I32(src.Bottom);
    // 80 is 8 head + 16 bounds + 24 of positions + 16 of offsets and sizes + 16 for usage, rop and
    // dest size, so the info follows directly and the bits follow the info.
    const std::uint32_t offInfo = 80;
    b.U32(offInfo).U32(static_cast<std::uint32_t>(dib.Info.size()));
    b.U32(offInfo + static_cast<std::uint32_t>(dib.Info.size())).U32(static_cast<std::uint32_t>(dib.Bits.size()));
    b.U32(usage).U32(rop).I32(dest.Right).I32(dest.Bottom);
    b.Bytes(dib.Info).Bytes(dib.Bits);
    out_.Add(b);
  }

  void PatBlt(std::uint32_t rop, TEmfRectL d) {  // d: x, y, width, height
    TEmfRecordBuilder b(EmrBitBlt);
    b.Rect({d.Left, d.Top, d.Left + d.Right, d.Top + d.Bottom}).I32(d.Left).I32(d.Top).I32(d.Right).I32(d.Bottom);
    // The rop is followed by a zero source position and the identity source transform (1, 0, 0, 1,
    // 0, 0), then zero colour, usage and bitmap offsets and sizes: a blit with no source bitmap.
    b.U32(rop).I32(0).I32(0).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    out_.Add(b);
  }

  void Record(std::uint16_t function, const TParams& p) {
    switch (function) {
      case WmfSetBkMode: out_.Add(TEmfWriter::Value(EmrSetBkMode, p.U(0))); break;
      case WmfSetMapMode:
        // Other mapping modes are dropped, so the anisotropic mapping set up in Run stays in
        // force.
        if (p.U(0) == MapIsotropic || p.U(0) == MapAnisotropic) out_.Add(TEmfWriter::Value(EmrSetMapMode, p.U(0)));
        break;
      case WmfSetRop2: out_.Add(TEmfWriter::Value(EmrSetRop2, p.U(0))); break;
      case WmfSetPolyFillMode: out_.Add(TEmfWriter::Value(EmrSetPolyFillMode, p.U(0))); break;
      case WmfSetStretchBltMode: out_.Add(TEmfWriter::Value(EmrSetStretchBltMode, p.U(0))); break;
      case WmfSetTextAlign: out_.Add(TEmfWriter::Value(EmrSetTextAlign, p.U(0))); break;
      // Clears the top byte of the colour.
      case WmfSetBkColor: out_.Add(TEmfWriter::Value(EmrSetBkColor, p.U32(0) & 0xFFFFFF)); break;
      case WmfSetTextColor: out_.Add(TEmfWriter::Value(EmrSetTextColor, p.U32(0) & 0xFFFFFF)); break;
      // Point reads y first, then x.
      case WmfSetWindowOrg: out_.Add(TEmfWriter::PointRecord(EmrSetWindowOrgEx, Point(p, 0))); break;
      case WmfSetWindowExt: out_.Add(TEmfWriter::PointRecord(EmrSetWindowExtEx, Point(p, 0))); break;
      case WmfSetViewportOrg: out_.Add(TEmfWriter::PointRecord(EmrSetViewportOrgEx, Point(p, 0))); break;
      case WmfSetViewportExt: out_.Add(TEmfWriter::PointRecord(EmrSetViewportExtEx, Point(p, 0))); break;
      case WmfMoveTo: out_.Add(TEmfWriter::PointRecord(EmrMoveToEx, Point(p, 0))); break;
      case WmfLineTo: out_.Add(TEmfWriter::PointRecord(EmrLineTo, Point(p, 0))); break;
      case WmfRectangle: out_.Add(TEmfWriter::Box(EmrRectangle, Box(p, 0))); break;
      case WmfEllipse: out_.Add(TEmfWriter::Box(EmrEllipse, Box(p, 0))); break;
      case WmfExcludeClipRect: out_.Add(TEmfWriter::Box(EmrExcludeClipRect, Box(p, 0))); break;
      case WmfIntersectClipRect: out_.Add(TEmfWriter::Box(EmrIntersectClipRect, Box(p, 0))); break;
      case WmfRoundRect: {
        // The parameters are corner height and corner width, with the box starting at word 2.
        TEmfRecordBuilder b = TEmfWriter::Box(EmrRoundRect, Box(p, 2));
        b.I32(p.I(1)).I32(p.I(0));  // corner width, height
        out_.Add(b);
        break;
      }
      case WmfArc:
      case WmfPie:
      case WmfChord: {
        const std::uint32_t type = function == WmfArc ? EmrArc : function == WmfPie ? EmrPie : EmrChord;
        // The parameters are end y and x, then start y and x, with the box starting at word 4.
        TEmfRecordBuilder b = TEmfWriter::Box(type, Box(p, 4));
        b.Point(Point(p, 2)).Point(Point(p, 0));  // start, end
        out_.Add(b);
        break;
      }
      case WmfSetPixel: {
        // The colour is in words 0 and 1, followed by y and x.
        TEmfRecordBuilder b = TEmfWriter::PointRecord(EmrSetPixelV, Point(p, 2));
        b.U32(p.U32(0) & 0xFFFFFF);
        out_.Add(b);
        break;
      }
      case WmfPolygon:
      case WmfPolyline: {
        // Word 0 holds the point count.
        const auto pts = Points(p, 1, p.U(0));
        out_.Add(TEmfWriter::Poly(function == WmfPolygon ? EmrPolygon : EmrPolyline, pts));
        break;
      }
      case WmfPolyPolygon: {
        const std::size_t n = p.U(0);
        // The count word and one count per figure come first, and the points follow in one run.
        // For example, n = 2 with counts 3 and 4 puts the first figure at word 3 and the second at
        // word 9.
        p.Need(2 + n * 2);
        std::vector<std::vector<TEmfPointL>> figures;
        std::size_t word = 1 + n;
        for (std::size_t i = 0; i < n; ++i) {
          const std::size_t count = p.U(1 + i);
          figures.push_back(Points(p, word, count));
          word += count * 2;
        }
        out_.Add(TEmfWriter::PolyPoly(EmrPolyPolygon, figures));
        break;
      }
      case WmfSaveDC: out_.Add(TEmfRecordBuilder(EmrSaveDC)); break;
      // Sign-extended so that a negative, relative level stays negative.
      case WmfRestoreDC: out_.Add(TEmfWriter::Value(EmrRestoreDC, static_cast<std::uint32_t>(std::int32_t{p.I(0)}))); break;
      // Old-style object indexes start at 0, while writer handles start at 1.
      case WmfSelectObject: out_.Add(TEmfWriter::Value(EmrSelectObject, std::uint32_t{p.U(0)} + 1)); break;
      case WmfDeleteObject: {
        const std::uint32_t handle = std::uint32_t{p.U(0)} + 1;
        out_.Add(TEmfWriter::Value(EmrDeleteObject, handle));
        // Freeing the slot lets the next created object reuse it, matching the old-style table's
        // reuse of the lowest free index.
        out_.ReleaseHandle(handle);
        break;
      }
      case WmfCreatePenIndirect: {
        TEmfRecordBuilder b(EmrCreatePen);
        // The parameters are style, width as x and y, and the colour in words 3 and 4.
        b.U32(NewObject()).U32(p.U(0)).I32(p.I(1)).I32(p.I(2)).U32(p.U32(3) & 0xFFFFFF);
        out_.Add(b);
        break;
      }
      case WmfCreateBrushIndirect: {
        TEmfRecordBuilder b(EmrCreateBrushIndirect);
        // The parameters are style, the colour in words 1 and 2, and the hatch in word 3.
        b.U32(NewObject()).U32(p.U(0)).U32(p.U32(1) & 0xFFFFFF).U32(p.U(3));
        out_.Add(b);
        break;
      }
      case WmfCreateFontIndirect: {
        // The 18 fixed bytes are five 16-bit sizes and angles, widened with sign to 32 bits,
        // followed by eight 1-byte fields copied as they are.
        const auto fixed = p.From(0, 18);
        TEmfRecordBuilder b(EmrExtCreateFontIndirectW);
        b.U32(NewObject());
        for (int i = 0; i < 5; ++i) b.I32(static_cast<std::int16_t>(EmfLe16(fixed, 2 * i)));
        b.Bytes(fixed.subspan(10, 8));
        // The face name is at most 32 bytes and may be shorter if the record ends sooner. From(0,
        // 18) above ensures the subtraction does not wrap.
        const std::size_t nameBytes = std::min<std::size_t>(32, p.Size() - 18);
        const auto name = p.From(18, nameBytes);
        std::u16string face;
        for (std::uint8_t c : name) {
          if (c == 0) break;
          face.push_back(c);  // face names are ASCII in practice; others keep their byte value
        }
        // Pads or truncates the name to the 32 UTF-16 units of the wide font record.
        face.resize(32, u'\0');
        for (char16_t c : face) b.U16(c);
        out_.Add(b);
        break;
      }
      case WmfDibCreatePatternBrush: {
        // Word 0 is the brush style, word 1 is the colour usage, and the packed bitmap starts at
        // byte 4.
        const std::uint16_t usage = p.U(1);
        const TDibParts dib = SplitDib(p, 4, usage);
        TEmfRecordBuilder b(EmrCreateDIBPatternBrushPt);
        // 32 is the 8-byte head plus six 4-byte fields, so the info follows directly after them.
        b.U32(NewObject()).U32(usage).U32(32).U32(static_cast<std::uint32_t>(dib.Info.size()));
        b.U32(32 + static_cast<std::uint32_t>(dib.Info.size())).U32(static_cast<std::uint32_t>(dib.Bits.size()));
        b.Bytes(dib.Info).Bytes(dib.Bits);
        out_.Add(b);
        break;
      }
      case WmfCreatePalette:
      case WmfCreatePatternBrush:
      // Objects that are not translated still occupy a handle.
      case WmfCreateRegion: Placeholder(); break;
      case WmfTextOut: {
        const std::size_t n = p.U(0);
        // The string is padded to an even length: 5 characters take 6 bytes, which puts y at word
        // 4 and x at word 5.
        const std::size_t padded = (n + 1) / 2 * 2;
        const auto chars = p.From(2, n);
        const std::size_t word = 1 + padded / 2;
        Text(Point(p, word), 0, {}, chars, {});
        break;
      }
      case WmfExtTextOut: {
        // The parameters are y, x, count and options. When option bit 2 or 4 (opaque or clipped)
        // is set, a left, top, right, bottom rectangle comes before the string.
        const TEmfPointL at = Point(p, 0);
        const std::size_t n = p.U(2);
        const std::uint16_t options = p.U(3);
        std::size_t byte = 8;
        TEmfRectL rect{};
        if (options & 6) {
          rect = {p.I(4), p.I(5), p.I(6), p.I(7)};
          byte += 8;
        }
        const auto chars = p.From(byte, n);
        byte += (n + 1) / 2 * 2;
        std::vector<std::int32_t> dx;
        // Spacing is used only if one 16-bit value per character fits after the padded string.
        if (p.Size() >= byte + n * 2) {
          for (std::size_t i = 0; i < n; ++i) dx.push_back(p.I(byte / 2 + i));
        }
        Text(at, options, rect, chars, dx);
        break;
      }
      // The parameters are the rop in words 0 and 1, then height, width, y and x.
      case WmfPatBlt: PatBlt(p.U32(0), {p.I(5), p.I(4), p.I(3), p.I(2)}); break;
      case WmfStretchDib:  // rop, usage, src h, w, y, x, dest h, w, y, x, bitmap
        Dib(p, p.U32(0), p.U(2), {p.I(6), p.I(5), p.I(4), p.I(3)}, {p.I(10), p.I(9), p.I(8), p.I(7)}, 22);
        break;
      case WmfDibStretchBlt:  // rop, src h, w, y, x, dest h, w, y, x, bitmap
      case WmfDibBitBlt: {    // rop, src y, x, h, w, dest y, x, bitmap
        const bool stretch = function == WmfDibStretchBlt;
        // These are the fixed words before the bitmap; its info header needs 40 more bytes.
        const std::size_t words = stretch ? 10 : 8;
        p.Need(words * 2);
        if (p.Size() < words * 2 + 40) {
          // No bitmap: the destination is in the last four words.
          const std::size_t last = p.Size() / 2 - 4;
          // For example, 18 bytes of parameters give last = 5, so height is at word 5, width at 6,
          // y at 7 and x at 8.
          PatBlt(p.U32(0), {p.I(last + 3), p.I(last + 2), p.I(last + 1), p.I(last)});
          break;
        }
        // Usage 0 is passed. The non-stretching copy uses words 4 and 5 as both source and
        // destination size.
        if (stretch)
          Dib(p, p.U32(0), 0, {p.I(5), p.I(4), p.I(3), p.I(2)}, {p.I(9), p.I(8), p.I(7), p.I(6)}, 20);
        else
          Dib(p, p.U32(0), 0, {p.I(3), p.I(2), p.I(5), p.I(4)}, {p.I(7), p.I(6), p.I(5), p.I(4)}, 16);
        break;
      }
      default: break;  // nothing the canvas draws
    }
  }

  std::span<const std::uint8_t> in_;
  TEmfWriter out_;
};

}  // namespace

// When the placeable key is present, only the key is checked; the headers behind it are checked
// during conversion.
bool IsOldStyleMetafile(std::span<const std::uint8_t> b) {
  if (b.size() >= 4 && EmfLe32(b, 0) == kPlaceableKey) return true;
  return IsHeader(b, 0);
}

// Each call uses a fresh converter; malformed input throws EEmfError.
std::vector<std::uint8_t> ConvertOldStyleMetafile(std::span<const std::uint8_t> wmf) { return TConverter(wmf).Run(); }

}  // namespace glint
