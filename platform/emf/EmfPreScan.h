// The pre-scan of a metafile before it is converted: which records are worth drawing and which
// can only be drawn from the reference bitmap.
//
//  - A blit whose raster operation leaves the destination unchanged (0x00AA0029) draws nothing.
//  - A blit of the same area as the blit remembered before it (its bounds within one pixel on
//    every side; exactly when either is empty) whose operation ignores what is below (black,
//    white, source or inverted-source copy, pattern copy) hides it: the earlier one is not drawn.
//  - A drawn blit whose operation is not one of the plain ones (black 0x42, source copy 0xCC0020,
//    pattern copy 0xF00021, white 0xFF0062), an alpha blend of a bitmap, and any other drawing
//    record made while the binary mix mode is not copy-pen (13) need the reference bitmap.
//  - In a dual metafile (one with an "EMF+" comment), and only when asked, the masked-pattern
//    sequence of three blits (0x5A0049, 0xA000C9, 0x5A0049 at one position) is drawn as one
//    translucent pattern rectangle: the first is marked, the two others are not drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emf/EmfReader.h"

namespace glint {

// One entry per record of the metafile, in order (the header included).
struct TObjMFRecord {
  std::uint32_t Type = 0;
  std::int64_t Next = -1;  // the previous drawing record's index, -1 for none
  bool IsDrawing = false;
  bool Draw = true;
  bool NeedsRaster = false;
  bool DrawAsMask = false;
  std::uint32_t RasterOp = 0;  // blits only
};

struct TEmfPreScan {
  std::vector<TObjMFRecord> Records;
  bool Dual = false;
  bool RasterNeeded = false;
  // Whether an entry is a drawing record still to be drawn.
  bool HasDrawing() const;
};

// The raster operation of a blit record (BitBlt, StretchBlt, StretchDIBits), or 0 for others.
std::uint32_t EmfBlitRasterOp(const TEmfRecord& r);

TEmfPreScan PreScanMetafile(const TEmfReader& reader, bool dualMaskBlits);

// Whether any record of the metafile is a drawing record (stops at the first).
bool EmfHasDrawing(const TEmfReader& reader);

}  // namespace glint
