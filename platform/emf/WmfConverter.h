// Old-style (16-bit) metafiles, converted record by record into an enhanced metafile that the
// canvas then converts like any other.
//
// Conventions:
//  - A file is old-style when it starts with the placeable key 0x9AC6CDD7, or with a metafile
//    header of type 1 or 2, 9 words long, version 0x100 or 0x300.
//  - A placeable file's bounding box (logical units, so many per inch) becomes the frame at 96
//    dots per inch: the converted file maps its window (the box, or the file's own window
//    records) onto a viewport of the frame's size; map-mode records other than the two scaled
//    modes are ignored, so that they cannot undo the mapping. A file without the placeable header
//    takes its frame from its first window extent, one unit per pixel; with neither it is an
//    error.
//  - Objects take the lowest free slot of the object table as in the old format; enhanced handles
//    are the slot + 1. Object kinds that are not converted (palettes, regions, bitmap brushes)
//    still take their slot (as a null brush), so that later selections find the right objects.
//  - Strings are 8-bit and stay so (the converted text records are the 8-bit ones).
//  - Records that change nothing the canvas draws (escapes, palettes, character extra...) are
//    left out; a record that does not fit the file or its own size ends the conversion with an
//    EEmfError naming its index and offset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace glint {

bool IsOldStyleMetafile(std::span<const std::uint8_t> bytes);

// The enhanced metafile of an old-style one; EEmfError for a file that cannot be read.
std::vector<std::uint8_t> ConvertOldStyleMetafile(std::span<const std::uint8_t> wmf);

}  // namespace glint
