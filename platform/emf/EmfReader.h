// The metafile reader: checks the header and frames the records of an enhanced metafile, and gives
// bounded, typed access to the fields of each record. Nothing is ever read outside the record a
// field belongs to: every count, offset and size a record states is checked against its length
// first, and a violation is an EEmfError naming the record and its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/emf/EmfFormat.h"

namespace glint {

class EEmfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One record: a view into the metafile's bytes (head included).
class TEmfRecord {
 public:
  TEmfRecord(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t index)
      : bytes_(bytes), offset_(offset), index_(index) {}

  std::uint32_t Type() const { return U32(0); }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Offset() const { return offset_; }  // in the file
  std::size_t Index() const { return index_; }    // 0 for the header
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // Fields at a byte offset inside the record; EEmfError when they do not fit.
  std::uint8_t U8(std::size_t at) const;
  std::uint16_t U16(std::size_t at) const;
  std::int16_t I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::size_t at) const;
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  float F32(std::size_t at) const;
  TEmfPointL PointL(std::size_t at) const { return {I32(at), I32(at + 4)}; }
  TEmfRectL RectL(std::size_t at) const { return {I32(at), I32(at + 4), I32(at + 8), I32(at + 12)}; }
  // `count` items of `itemSize` bytes at `at`, checked without overflow.
  std::span<const std::uint8_t> Slice(std::size_t at, std::uint64_t count, std::size_t itemSize = 1) const;

  // "record 5 (type 43) at offset 0x120: " for messages.
  std::string Where() const;
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_;
  std::size_t index_;
};

struct TEmfHeader {
  TEmfRectL Bounds;        // device units of the recording device, inclusive
  TEmfRectL Frame;         // 0.01 mm, inclusive
  std::uint32_t Version = 0;
  std::uint32_t Bytes = 0;
  std::uint32_t Records = 0;
  std::uint16_t Handles = 0;
  TEmfSizeL Device;        // recording device size in pixels
  TEmfSizeL Millimeters;   // recording device size in millimetres
};

class TEmfReader {
 public:
  // Checks the header (type 1, the signature, a declared length within the bytes) and frames every
  // record up to the end-of-file record: each record must be at least 8 bytes, a multiple of 4 and
  // lie within the declared length. Throws EEmfError naming the first violation. The bytes must
  // outlive the reader.
  explicit TEmfReader(std::span<const std::uint8_t> bytes);

  const TEmfHeader& Header() const { return header_; }
  const std::vector<TEmfRecord>& Records() const { return records_; }
  // False when the records ran to the declared end without an end-of-file record.
  bool HasEof() const { return hasEof_; }

 private:
  TEmfHeader header_;
  std::vector<TEmfRecord> records_;
  bool hasEof_ = false;
};

// ---- typed views of the records the canvas handles. Each checks what it reads against the record.

// Poly records: bounds (16 bytes), then a count and 32-bit or 16-bit points.
std::vector<TEmfPointL> EmfPolyPoints(const TEmfRecord& r, bool points16);
// Poly-poly records: bounds, number of figures, total points, the per-figure counts, the points.
// The counts must add up to the total.
std::vector<std::vector<TEmfPointL>> EmfPolyPolyPoints(const TEmfRecord& r, bool points16);
// PolyDraw records: points followed by one type byte per point.
void EmfPolyDrawPoints(const TEmfRecord& r, bool points16, std::vector<TEmfPointL>& points,
                       std::vector<std::uint8_t>& types);

// The 92-byte wide logical font at the start of a font record's font data. Records may carry the
// short form only; whatever the record lacks reads as zero.
struct TEmfLogFont {
  std::int32_t Height = 0, Width = 0, Escapement = 0, Orientation = 0, Weight = 0;
  std::uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0, OutPrecision = 0, ClipPrecision = 0,
               Quality = 0, PitchAndFamily = 0;
  std::u16string FaceName;  // up to the first zero, at most 32 units
};
TEmfLogFont EmfReadLogFont(const TEmfRecord& r, std::size_t at);

// Text of ExtTextOutA/W and SmallTextOut.
struct TEmfText {
  TEmfPointL Reference;
  std::uint32_t Options = 0;
  TEmfRectL Rect;           // opaque / clip rectangle (logical)
  bool HasRect = false;
  std::uint32_t GraphicsMode = 1;
  float ScaleX = 0, ScaleY = 0;
  std::u16string Chars;     // 8-bit text is taken as Latin-1
  bool Wide = false;
  std::vector<std::int32_t> Dx;  // spacing per character (empty: none)
};
// ExtTextOutA (83), ExtTextOutW (84) and the small text record (108) by its own layout: the
// rectangle only without the no-rectangle option (0x100), 8-bit characters only with the
// small-characters option (0x200).
TEmfText EmfReadText(const TEmfRecord& r);

// A device-independent bitmap inside a record: the info block (header and colours) and the bits,
// both checked against the record, and the bits checked against the size the header needs.
struct TEmfDib {
  std::span<const std::uint8_t> Info;
  std::span<const std::uint8_t> Bits;
  std::int32_t Width = 0, Height = 0;
  std::uint16_t BitCount = 0;
  bool Empty() const { return Info.empty(); }
};
// offInfo/cbInfo and offBits/cbBits are the record fields' offsets within the record.
TEmfDib EmfReadDib(const TEmfRecord& r, std::size_t offInfoField, std::size_t cbInfoField, std::size_t offBitsField,
                   std::size_t cbBitsField);

}  // namespace glint
