/*
 * Walks the reader's records in up to three passes and fills one TObjMFRecord per record. The
 * first pass stores each entry's type, its drawing flag and a link back to the previous drawing
 * record, spots an "EMF+" comment and reads each blit's raster operation. The second runs only
 * when asked and the metafile is dual, and collapses matching three-blit runs on the chain of
 * drawing records. The third follows the binary mix mode and the last kept blit to drop hidden
 * blits and mark records that need the reference bitmap. The third pass must come after the second
 * because it skips blits the second marked or dropped.
 */
#include "platform/emf/EmfPreScan.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace glint {

namespace {

constexpr std::uint32_t kNoOp = 0x00AA0029;

bool IsBlit(std::uint32_t type) { return type == EmrBitBlt || type == EmrStretchBlt || type == EmrStretchDIBits; }

bool PlainRop(std::uint32_t rop) { return rop == 0x42 || rop == 0xCC0020 || rop == 0xF00021 || rop == 0xFF0062; }

// Operations whose result does not depend on what is below: a blit of one of them over the same
// area hides the blit before it. (The usual two-step transparent bitmap, a mask with 0x8800C6 and
// the image with 0xEE0086 on top, needs both.)
bool IgnoresDestination(std::uint32_t rop) { return PlainRop(rop) || rop == 0x330008; }

// An empty rectangle (right before left or bottom above top) matches only an identical one, so the
// one-pixel tolerance never applies to it. Widening to 64 bits keeps the differences from
// overflowing at the int32 extremes.
bool Near(const TEmfRectL& a, const TEmfRectL& b) {
  const bool emptyA = a.Right < a.Left || a.Bottom < a.Top, emptyB = b.Right < b.Left || b.Bottom < b.Top;
  if (emptyA || emptyB) return a == b;
  return std::abs(std::int64_t{a.Left} - b.Left) <= 1 && std::abs(std::int64_t{a.Top} - b.Top) <= 1 &&
         std::abs(std::int64_t{a.Right} - b.Right) <= 1 && std::abs(std::int64_t{a.Bottom} - b.Bottom) <= 1;
}

// Requiring a size of at least 16 ensures the four bytes at offset 12 exist before memcmp reads
// them.
bool IsDualComment(const TEmfRecord& r) {
  // GDI comment: data size at 8, data from 12.
  if (r.Type() != EmrGdiComment || r.Size() < 16) return false;
  const auto bytes = r.Bytes();
  return std::memcmp(bytes.data() + 12, "EMF+", 4) == 0;
}

}  // namespace

// U32 throws EEmfError when the record ends before offset plus 4, so callers that must not fail
// catch it.
std::uint32_t EmfBlitRasterOp(const TEmfRecord& r) {
  switch (r.Type()) {
    case EmrBitBlt:
    case EmrStretchBlt: return r.U32(40);
    case EmrStretchDIBits: return r.U32(68);
    default: return 0;
  }
}

bool TEmfPreScan::HasDrawing() const {
  for (const TObjMFRecord& e : Records)
    if (e.IsDrawing && e.Draw) return true;
  return false;
}

bool EmfHasDrawing(const TEmfReader& reader) {
  for (const TEmfRecord& r : reader.Records())
    if (IsEmfDrawingRecord(r.Type())) return true;
  return false;
}

TEmfPreScan PreScanMetafile(const TEmfReader& reader, bool dualMaskBlits) {
  TEmfPreScan scan;
  const auto& records = reader.Records();
  scan.Records.resize(records.size());
  // Next is stored before lastDrawing moves, so it names the nearest drawing record strictly
  // before this one. For example, with drawing records at 3 and 7, entries 4 through 7 all get
  // Next = 3.
  std::int64_t lastDrawing = -1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TEmfRecord& r = records[i];
    TObjMFRecord& e = scan.Records[i];
    e.Type = r.Type();
    e.IsDrawing = IsEmfDrawingRecord(e.Type);
    e.Next = lastDrawing;
    if (e.IsDrawing) lastDrawing = static_cast<std::int64_t>(i);
    if (IsDualComment(r)) scan.Dual = true;
    if (IsBlit(e.Type)) {
      // A record too short for its operation is left to the conversion, which reports it.
      try {
        e.RasterOp = EmfBlitRasterOp(r);
      } catch (const EEmfError&) {
        // A blit too short to read is taken as a source copy, a plain operation, so the later
        // passes neither drop it nor mark it as needing the bitmap.
        e.RasterOp = 0xCC0020;
      }
      if (e.RasterOp == kNoOp) e.Draw = false;
    }
  }

  if (dualMaskBlits && scan.Dual) {
    // The three-blit sequence, on the chain of drawing records.
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (scan.Records[i].IsDrawing) chain.push_back(i);
    auto at = [&](std::size_t i) -> std::optional<TEmfPointL> {
      try {
        return records[i].PointL(24);
      } catch (const EEmfError&) {
        return std::nullopt;
      }
    };
    // Windows of three overlap. After a match, k += 2 plus the loop's ++k moves past all three
    // records, so no record can join two sequences.
    for (std::size_t k = 0; k + 2 < chain.size(); ++k) {
      const std::size_t a = chain[k], b = chain[k + 1], c = chain[k + 2];
      const TObjMFRecord &ea = scan.Records[a], &eb = scan.Records[b], &ec = scan.Records[c];
      if (ea.Type != EmrBitBlt || eb.Type != EmrBitBlt || ec.Type != EmrBitBlt) continue;
      if (ea.RasterOp != 0x5A0049 || eb.RasterOp != 0xA000C9 || ec.RasterOp != 0x5A0049) continue;
      const auto pa = at(a), pb = at(b), pc = at(c);
      // A point that cannot be read never matches. pa != pb compares the optionals themselves, so
      // all three records must hold the same point.
      if (!pa || pa != pb || pa != pc) continue;
      scan.Records[a].DrawAsMask = true;
      scan.Records[b].Draw = scan.Records[c].Draw = false;
      k += 2;
    }
  }

  // Starts in copy-pen mode (13). A SetRop2 record too short to read leaves the previous mode in
  // force.
  std::uint32_t mix = 13;
  std::optional<std::pair<std::size_t, TEmfRectL>> remembered;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TEmfRecord& r = records[i];
    TObjMFRecord& e = scan.Records[i];
    if (e.Type == EmrSetRop2) {
      try {
        mix = r.U32(8);
      } catch (const EEmfError&) {
      }
    } else if (IsBlit(e.Type)) {
      // Masked or dropped blits neither hide the remembered blit nor become the remembered one.
      if (e.DrawAsMask || !e.Draw) continue;
      TEmfRectL bounds;
      try {
        bounds = r.RectL(8);
      } catch (const EEmfError&) {
        continue;
      }
      // Only the most recent kept blit is compared. For example, a source copy over
      // (10,10,100,100) drops an earlier blit at (11,9,101,100), because every side differs by at
      // most one.
      if (remembered && Near(remembered->second, bounds) && IgnoresDestination(e.RasterOp))
        scan.Records[remembered->first].Draw = false;
      remembered = {i, bounds};
      if (!PlainRop(e.RasterOp)) e.NeedsRaster = true;
    } else if (e.Type == EmrAlphaBlend) {
      try {
        e.NeedsRaster = r.U32(84) != 0 && r.U32(88) != 0;  // a source bitmap is given
      } catch (const EEmfError&) {
      }
    } else if (e.IsDrawing && mix != 13) {
      e.NeedsRaster = true;
    }
  }
  // A record that needs the bitmap but is no longer drawn does not force the fallback.
  for (const TObjMFRecord& e : scan.Records)
    if (e.NeedsRaster && e.Draw) scan.RasterNeeded = true;
  return scan;
}

}  // namespace glint
