/*
 * Reads BMP data from a stream into a bottom-up pixel buffer owned by a platform bitmap, writes it
 * back as a 40-byte-header BMP, and gives pixel, palette and alpha access to it. Loading runs in a
 * fixed order: LoadHeader parses and checks the headers and colour table into info_, then
 * SetBitmapInfo allocates memory through Allocate, then ReadUncompressed or DecodeRLE fills the
 * rows. Allocate keeps info_'s header and the red_, green_ and blue_ component descriptions in
 * step with the bitmap, and every pixel accessor depends on that. Size limits are checked in 64
 * bits before any memory is requested.
 */
#include "media/ImageReader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/Streams.h"

namespace glint {

namespace {

// Little-endian reads of 2 and 4 bytes at p; p must point at that many readable bytes.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
// Append v to out as 2 or 4 little-endian bytes, the layout every BMP header field uses.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Reads exactly count bytes or reports which part of the file was cut short.
void ReadPart(TStream& stream, void* buffer, std::size_t count, const char* what) {
  if (stream.Read(buffer, count) != count) throw EImageError(std::string("BMP file truncated in the ") + what);
}

// Bytes per stored row: bits rounded up to a 32-bit boundary. For example, width 3 at 24 bits
// gives (72 + 31) / 32 * 4 = 12, and width 10 at 1 bit gives 4.
std::uint64_t StrideFor(std::int64_t width, int bitCount) {
  return ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32) * 4;
}

// Names codes 4, 5 and 6 in error text and gives any other code as its number. CheckFormat rejects
// each of them at every bit count.
std::string CompressionName(std::uint32_t compression) {
  switch (compression) {
    case 4: return "JPEG";
    case 5: return "PNG";
    case 6: return "alpha bit fields";
    default: return std::to_string(compression);
  }
}

// Checks that a header describes a bitmap this reader can hold; sizes are taken in 64 bits so no
// product can wrap.
void CheckFormat(std::int64_t width, std::int64_t height, int bitCount, std::uint32_t compression) {
  // Only these six bit counts are accepted; any other is rejected before sizes are computed.
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EImageError("BMP bit count " + std::to_string(bitCount) + " is not supported");
  }
  // Run-length coding is allowed only at its own bit count, and bit fields only at 16 or 32 bits.
  // BI_RGB goes with all six.
  bool fits = compression == BI_RGB || (compression == BI_RLE8 && bitCount == 8) ||
              (compression == BI_RLE4 && bitCount == 4) ||
              (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32));
  if (!fits)
    throw EImageError("BMP compression " + CompressionName(compression) + " at " + std::to_string(bitCount) +
                      " bits per pixel is not supported");
  if (width <= 0 || width > TBMPReader::kMaxDimension)
    throw EImageError("BMP width " + std::to_string(width) + " is out of range");
  // A negative height marks a top-down file, so the row count is its absolute value.
  std::int64_t rows = height < 0 ? -height : height;
  if (rows == 0 || rows > TBMPReader::kMaxDimension)
    throw EImageError("BMP height " + std::to_string(height) + " is out of range");
  // With both dimensions at most 65535 and a stride of at most 262140 bytes, the product cannot
  // overflow 64 bits.
  std::uint64_t bytes = StrideFor(width, bitCount) * static_cast<std::uint64_t>(rows);
  if (bytes > TBMPReader::kMaxBitmapBytes)
    throw EImageError("BMP of " + std::to_string(width) + " x " + std::to_string(rows) + " at " +
                      std::to_string(bitCount) + " bits needs " + std::to_string(bytes) + " bytes, more than the limit");
}

// A mask must be one run of set bits inside the pixel, not overlapping the others.
void CheckMasks(std::uint32_t r, std::uint32_t g, std::uint32_t b, int bitCount) {
  // Bits a pixel holds; the 32-bit case is separate because shifting 1u by 32 is undefined.
  std::uint32_t pixel = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
  for (std::uint32_t m : {r, g, b}) {
    // Shifts the mask down to its lowest set bit. OR-ing in the top bit keeps countr_zero below 32
    // when m is 0. For example, 0x00F0 gives run 0xF, and 0xF & 0x10 is 0, so it passes; 0x0050
    // gives run 5, and 5 & 6 is 4, so it fails as not one run.
    std::uint32_t run = m >> std::countr_zero(m | 0x80000000u);
    if (m == 0 || (m & ~pixel) != 0 || (run & (run + 1)) != 0)
      throw EImageError("BMP bit-field masks are invalid");
  }
  if ((r & g) || (r & b) || (g & b)) throw EImageError("BMP bit-field masks overlap");
}

}  // namespace

TBMPReader::TBMPReader() = default;

// Opens the file and loads from its beginning, so the file header's offsets count from byte 0.
void TBMPReader::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::Read);
  LoadFromStream(file);
}

void TBMPReader::LoadFromStream(TStream& stream) {
  // Remembered so that the pixel-data offset is taken relative to where the BMP begins, not to the
  // start of the stream.
  std::uint64_t start = stream.Position();
  std::uint64_t pixelOffset = 0;
  LoadHeader(stream, pixelOffset);
  bool topDown = info_.Header.Height < 0;
  std::uint32_t compression = info_.Header.Compression;

  // Pixel data starts at the file header's offset; 0 there means right after the colour table.
  if (pixelOffset != 0) {
    if (start + pixelOffset > stream.Size()) throw EImageError("BMP pixel data offset lies past the end of the file");
    stream.SetPosition(start + pixelOffset);
  }

  // Run-length data is read whole into memory first, because DecodeRLE works on a byte span rather
  // than on the stream.
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    std::uint64_t left = stream.Remaining();
    // Even runs of single pixels need no more than 2 bytes per pixel plus an end of line per row;
    // anything the stream holds beyond that is not read.
    std::uint64_t rows = static_cast<std::uint64_t>(std::abs(info_.Header.Height));
    // For example, width 100 over 10 rows gives (100 * 2 + 4) * 10 + 1024 = 3064 bytes at most.
    // The stride at 8 bits is used for RLE4 too, which is an over-estimate there.
    std::uint64_t cap = (StrideFor(info_.Header.Width, 8) * 2 + 4) * rows + 1024;
    // Reading min(left, cap) bytes means ReadPart can only fail if the stream returns fewer bytes
    // than it reported remaining.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::min(left, cap)));
    ReadPart(stream, data.data(), data.size(), "run-length data");
    // Allocates before decoding. SetBitmapInfo turns the run-length code into BI_RGB, because
    // memory holds plain decoded pixels.
    SetBitmapInfo(info_);
    DecodeRLE(data, compression == BI_RLE4, topDown);
  } else {
    ReadUncompressed(stream, topDown);
  }
}

// The header is copied and ClrUsed cleared, so SetBitmapInfo treats the table as full and
// DetectTransparency examines all 256 entries.
void TBMPReader::LoadFromBitmapHandle(const TDIBitmap& bitmap) {
  TBitmapInfo info;
  info.Header = bitmap.InfoHeader();
  info.Header.ClrUsed = 0;
  if (bitmap.Compression() == BitmapCompressionBitFields) {
    info.RedMask = bitmap.Masks().Red;
    info.GreenMask = bitmap.Masks().Green;
    info.BlueMask = bitmap.Masks().Blue;
  }
  const auto table = bitmap.ColorTable();
  // At most 256 entries are copied, whatever size the platform table reports.
  std::copy(table.begin(), table.begin() + std::min<std::size_t>(table.size(), info.Colors.size()), info.Colors.begin());
  SetBitmapInfo(info);
  // Height() is positive here, because SetBitmapInfo allocates with the absolute height.
  const int rows = Height();
  // Copies the shorter of the two strides per row, so neither buffer is overrun if they differ.
  const std::size_t rowBytes = std::min<std::size_t>(bitmap.RowStride(), static_cast<std::size_t>(RowStride()));
  for (int r = 0; r < rows; ++r)
    std::memcpy(ScanLine(bitmap.TopDown() ? rows - 1 - r : r), bitmap.ScanLine(r), rowBytes);
}

// Parses the file header, info header, masks and colour table into a local TBitmapInfo. It stores
// that into info_ only after every check passes, so a failing file leaves the previous info_ in
// place.
void TBMPReader::LoadHeader(TStream& stream, std::uint64_t& pixelOffset) {
  // The 14-byte file header plus the info header's 4-byte size field, which decides how the rest
  // is read.
  std::uint8_t fileHeader[18];
  ReadPart(stream, fileHeader, sizeof fileHeader, "file header");
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') throw EImageError("not a BMP file (no \"BM\" signature)");
  pixelOffset = Le32(fileHeader + 10);
  std::uint32_t headerSize = Le32(fileHeader + 14);

  TBitmapInfo info;
  int entrySize = 4;
  std::int64_t width = 0, height = 0;
  if (headerSize == 12) {
    // The old core header: 16-bit unsigned sizes, no compression, three-byte colour entries.
    std::uint8_t core[8];
    ReadPart(stream, core, sizeof core, "info header");
    // Core offsets: width at 0, height at 2, planes at 4, bit count at 6. Both sizes are unsigned,
    // so a core file is always bottom-up.
    width = Le16(core);
    height = Le16(core + 2);
    info.Header.BitCount = Le16(core + 6);
    entrySize = 3;
  } else if (headerSize >= 40 && headerSize <= 4096) {
    // Checked before the vector is sized, so a header claiming up to 4096 bytes is not allocated
    // for a stream too short to hold it.
    if (stream.Remaining() < headerSize - 4) throw EImageError("BMP file truncated in the info header");
    std::vector<std::uint8_t> h(headerSize);
    // Reads into h from index 4, so h's indices equal the info header's own field offsets. Bytes 0
    // to 3 stay zero.
    ReadPart(stream, h.data() + 4, headerSize - 4, "info header");
    width = static_cast<std::int32_t>(Le32(&h[4]));
    height = static_cast<std::int32_t>(Le32(&h[8]));
    info.Header.BitCount = Le16(&h[14]);
    info.Header.Compression = Le32(&h[16]);
    info.Header.SizeImage = Le32(&h[20]);
    info.Header.XPelsPerMeter = static_cast<std::int32_t>(Le32(&h[24]));
    info.Header.YPelsPerMeter = static_cast<std::int32_t>(Le32(&h[28]));
    info.Header.ClrUsed = Le32(&h[32]);
    info.Header.ClrImportant = Le32(&h[36]);
    if (info.Header.Compression == BI_BITFIELDS) {
      // Longer headers carry the masks at offset 40; the 40-byte header has them right after it.
      std::uint8_t masks[12];
      // Headers of 52 bytes or more already hold the three masks at offset 40. The 40-byte header
      // needs 12 more bytes from the stream.
      if (headerSize >= 52)
        std::memcpy(masks, &h[40], sizeof masks);
      else
        ReadPart(stream, masks, sizeof masks, "bit-field masks");
      info.RedMask = Le32(masks);
      info.GreenMask = Le32(masks + 4);
      info.BlueMask = Le32(masks + 8);
    }
  } else {
    throw EImageError("BMP info header size " + std::to_string(headerSize) + " is not supported");
  }

  // The sizes stay 64-bit until this check, so a 65536-pixel core width cannot wrap when stored in
  // the 32-bit header field.
  CheckFormat(width, height, info.Header.BitCount, info.Header.Compression);
  if (info.Header.Compression == BI_BITFIELDS) CheckMasks(info.RedMask, info.GreenMask, info.BlueMask, info.Header.BitCount);
  info.Header.Width = static_cast<std::int32_t>(width);
  info.Header.Height = static_cast<std::int32_t>(height);

  if (info.Header.BitCount <= 8) {
    std::uint32_t full = 1u << info.Header.BitCount;
    // Number of colour entries stored in the file: ClrUsed clamped to 2^bits, or the full table
    // when ClrUsed is 0. For example, at 4 bits a ClrUsed of 20 reads 16 entries and stores 0,
    // while 5 reads 5 entries and keeps 5.
    std::uint32_t count = info.Header.ClrUsed == 0 ? full : std::min(info.Header.ClrUsed, full);
    info.Header.ClrUsed = count == full ? 0 : count;
    std::vector<std::uint8_t> table(static_cast<std::size_t>(count) * entrySize);
    ReadPart(stream, table.data(), table.size(), "colour table");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = &table[static_cast<std::size_t>(i) * entrySize];
      // Entries are stored blue, green, red, then the fourth byte. Three-byte core entries get 0
      // there, which DetectTransparency later treats as an ordinary palette.
      info.Colors[i] = {e[0], e[1], e[2], entrySize == 4 ? e[3] : std::uint8_t{0}};
    }
  } else {
    info.Header.ClrUsed = 0;  // an optional display palette of a true-colour file is not kept
  }
  info.Header.ClrImportant = 0;
  info_ = info;
}

// Reads file rows in order into memory rows. Bottom-up files map row r to memory row r, and
// top-down files are flipped.
void TBMPReader::ReadUncompressed(TStream& stream, bool topDown) {
  // Check the file holds every row before allocating, so a tiny file cannot claim a huge bitmap.
  // The padding of the last row may be missing; some writers leave it out.
  int rows = std::abs(info_.Header.Height);
  std::uint64_t stride = StrideFor(info_.Header.Width, info_.Header.BitCount);
  std::uint64_t rowBytes = (static_cast<std::uint64_t>(info_.Header.Width) * info_.Header.BitCount + 7) / 8;
  // For example, width 3 at 24 bits over 2 rows needs 12 * 1 + 9 = 21 bytes, because the final 3
  // padding bytes may be absent.
  std::uint64_t needed = stride * (rows - 1) + rowBytes;
  std::uint64_t left = stream.Remaining();
  if (left < needed)
    throw EImageError("BMP file truncated in the pixel data: " + std::to_string(needed) + " bytes needed, " +
                      std::to_string(left) + " left");
  SetBitmapInfo(info_);
  for (int r = 0; r < rows; ++r) {
    int memoryRow = topDown ? rows - 1 - r : r;
    // The last row reads its full stride only if the stream still holds it. With 21 bytes left,
    // the last row reads min(12, 21 - 12) = 9 bytes.
    std::size_t want = r == rows - 1 ? static_cast<std::size_t>(std::min<std::uint64_t>(stride, left - stride * r))
                                     : static_cast<std::size_t>(stride);
    ReadPart(stream, ScanLine(memoryRow), want, "pixel data");
  }
}

// Walks the (count, value) pairs of RLE8 or RLE4 data. It keeps the position x and the file row y,
// and writes each run into the memory row that y maps to.
void TBMPReader::DecodeRLE(std::span<const std::uint8_t> data, bool rle4, bool topDown) {
  const int width = Width(), rows = Height();
  int x = 0, y = 0;  // y counts rows in file order
  std::size_t pos = 0;
  // Row that count more pixels at x go into, once checked that they fit.
  auto rowFor = [&](int count) {
    // Checked on every write, so the row index passed to ScanLine is always inside the bitmap.
    if (y >= rows) throw EImageError("BMP run-length data continues past the last row");
    if (count > width - x)
      throw EImageError("BMP run-length run of " + std::to_string(count) + " pixels passes the end of row " + std::to_string(y));
    return ScanLine(topDown ? rows - 1 - y : y);
  };
  // Even columns take the high nibble and odd columns the low nibble, leaving the other half of
  // the byte unchanged.
  auto putNibble = [](std::uint8_t* line, int col, int v) {
    std::uint8_t& b = line[col >> 1];
    b = static_cast<std::uint8_t>((col & 1) ? (b & 0xF0) | v : (b & 0x0F) | (v << 4));
  };
  while (pos + 2 <= data.size()) {
    int count = data[pos], value = data[pos + 1];
    pos += 2;
    // At 4 bits the byte's two nibbles alternate, high first. For example, count 3 with value 0x12
    // writes 1, 2, 1.
    if (count > 0) {  // a run of one byte, or at 4 bits of its two nibbles in turn
      std::uint8_t* line = rowFor(count);
      if (!rle4)
        std::memset(line + x, value, static_cast<std::size_t>(count));
      else
        for (int i = 0; i < count; ++i) putNibble(line, x + i, (i & 1) ? value & 0x0F : value >> 4);
      x += count;
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta: move right and up
      if (pos + 2 > data.size()) throw EImageError("BMP run-length data truncated in a delta");
      x += data[pos];
      y += data[pos + 1];
      pos += 2;
      // x may equal width, which is the position just past the row's end. Any later run there
      // fails in rowFor.
      if (x > width || y >= rows) throw EImageError("BMP run-length delta moves past the bitmap");
    } else {  // literal pixels, padded to a 16-bit boundary
      // Escape values 3 and up are literal pixel counts. At 4 bits, two pixels share a byte: 5
      // pixels take 3 bytes, and the pad raises that to 4.
      std::size_t bytes = rle4 ? (static_cast<std::size_t>(value) + 1) / 2 : static_cast<std::size_t>(value);
      if (pos + bytes > data.size()) throw EImageError("BMP run-length data truncated in a literal run");
      const std::uint8_t* literal = data.data() + pos;
      std::uint8_t* line = rowFor(value);
      if (!rle4)
        std::memcpy(line + x, literal, static_cast<std::size_t>(value));
      else
        for (int i = 0; i < value; ++i) putNibble(line, x + i, (i & 1) ? literal[i / 2] & 0x0F : literal[i / 2] >> 4);
      x += value;
      // Data ends with a 16-bit boundary after each literal; for example, 3 literal bytes at 8
      // bits advance pos by 4.
      pos = std::min(pos + bytes + (bytes & 1), data.size());  // tolerate a missing final pad byte
    }
  }
  // Only a single stray byte can remain here, because the loop stops when fewer than 2 bytes are
  // left.
  if (pos != data.size()) throw EImageError("BMP run-length data truncated");
  // Data that simply stops without an end-of-bitmap code leaves the rest of the bitmap blank.
}

void TBMPReader::SetFormat(int width, int height, int bitCount, int redBits, int greenBits, int blueBits) {
  // Without explicit widths, a non-zero mask is built only at 16 or 32 bits; other bit counts
  // always get masks of 0 and an uncompressed layout.
  if (bitCount == 0) bitCount = 32;
  std::uint32_t r = 0, g = 0, b = 0;
  if ((bitCount == 16 || bitCount == 32) && (redBits || greenBits || blueBits)) {
    if (redBits < 0 || greenBits < 0 || blueBits < 0 || redBits + greenBits + blueBits > bitCount)
      throw EImageError("component widths do not fit " + std::to_string(bitCount) + "-bit pixels");
    // The shift is done in 64 bits so that a 32-bit component does not shift by the full width.
    // Blue sits lowest, then green, then red. For example, 5-6-5 at 16 bits gives blue 0x001F,
    // green 0x07E0 and red 0xF800.
    auto maskOf = [](int bits, int shift) { return bits == 0 ? 0u : static_cast<std::uint32_t>(((std::uint64_t{1} << bits) - 1) << shift); };
    b = maskOf(blueBits, 0);
    g = maskOf(greenBits, blueBits);
    r = maskOf(redBits, blueBits + greenBits);
  }
  // Masks are all zero (default layout) or all non-zero. A partial set such as 8-8-0 is rejected.
  if ((r || g || b) && (!r || !g || !b)) throw EImageError("every colour component needs at least one bit");
  Allocate(width, height, bitCount, r, g, b);
}

// Validates the info and stores a normalised copy in info_. It then runs DetectTransparency on
// that palette and allocates. The order matters, because DetectTransparency reads info_'s Colors
// and ClrUsed, and Allocate then overwrites the header's size fields but leaves Colors alone.
void TBMPReader::SetBitmapInfo(const TBitmapInfo& info, std::span<std::uint8_t> callerBits) {
  const TBitmapInfoHeader& h = info.Header;
  std::uint32_t compression = h.Compression;
  bool masked = info.RedMask || info.GreenMask || info.BlueMask;
  // Memory never holds run-length data, so the format is checked and allocated as its decoded
  // equivalent.
  if (compression == BI_RLE8 || compression == BI_RLE4) compression = masked ? BI_BITFIELDS : BI_RGB;
  CheckFormat(h.Width, h.Height, h.BitCount, compression);
  if (compression == BI_BITFIELDS) CheckMasks(info.RedMask, info.GreenMask, info.BlueMask, h.BitCount);
  TBitmapInfo kept = info;
  if (h.BitCount > 8) {
    kept.Colors.fill({});
    kept.Header.ClrUsed = 0;
  } else if (h.ClrUsed >= (1u << h.BitCount)) {
    kept.Header.ClrUsed = 0;
  }
  if (compression != BI_BITFIELDS) kept.RedMask = kept.GreenMask = kept.BlueMask = 0;
  info_ = kept;
  DetectTransparency(kept.Header.BitCount);
  Allocate(h.Width, std::abs(h.Height), h.BitCount, kept.RedMask, kept.GreenMask, kept.BlueMask, callerBits);
}

void TBMPReader::SetBitmapInfoAndBits(const TBitmapInfo& info, std::span<std::uint8_t> bits) {
  // An empty span is rejected here because Allocate reads an empty span as a request to allocate
  // its own memory.
  if (bits.empty()) throw EImageError("no pixel memory given for the bitmap");
  SetBitmapInfo(info, bits);
}

void TBMPReader::CopyFormat(const TBMPReader& other, bool copyBits) {
  // SetBitmapInfo recomputes the transparent index from the palette; the next line replaces it
  // with the other reader's value.
  SetBitmapInfo(other.info_);
  transparentIndex_ = other.transparentIndex_;
  if (copyBits) std::copy(other.Bits().begin(), other.Bits().end(), Bits().begin());
}

// Builds or reuses the platform bitmap and refreshes the header fields, masks, component
// descriptions and row padding derived from it. All pixel access later goes through the values set
// here.
void TBMPReader::Allocate(int width, int height, int bitCount, std::uint32_t redMask, std::uint32_t greenMask,
                          std::uint32_t blueMask, std::span<std::uint8_t> callerBits) {
  CheckFormat(width, height, bitCount, redMask ? BI_BITFIELDS : BI_RGB);
  const TBitMasks masks{redMask, greenMask, blueMask};
  const TBitMasks current = bitmap_.Compression() == BitmapCompressionBitFields ? bitmap_.Masks() : TBitMasks{};
  // The existing memory is kept only when it is internal and the format is unchanged. Caller
  // memory always forces a new bitmap, so the new memory is the one in use.
  const bool same = callerBits.empty() && bitmap_.ImageSize() > 0 && bitmap_.Width() == width && bitmap_.Rows() == height &&
                    bitmap_.BitCount() == bitCount && current == masks;
  if (!same) {
    try {
      // Rows are kept bottom-up (positive height), as the BMP reader hands them out.
      bitmap_ = callerBits.empty() ? TDIBitmap(width, height, bitCount, masks) : TDIBitmap(width, height, bitCount, masks, callerBits);
    } catch (const EBitmapError& e) {
      // Re-thrown as EImageError so that callers of the loading and format methods handle one
      // exception type.
      throw EImageError(e.what());
    }
  }
  TBitmapInfoHeader& h = info_.Header;
  h.Size = 40;
  h.Width = width;
  h.Height = height;
  h.Planes = 1;
  h.BitCount = static_cast<std::uint16_t>(bitCount);
  // The compression is taken from the bitmap, not from the caller. A file loaded as RLE is
  // therefore recorded as BI_RGB or BI_BITFIELDS.
  h.Compression = bitmap_.Compression();
  h.SizeImage = static_cast<std::uint32_t>(bitmap_.ImageSize());
  info_.RedMask = redMask;
  info_.GreenMask = greenMask;
  info_.BlueMask = blueMask;
  if (bitCount > 8) h.ClrUsed = 0;

  // Pixel access for 16 and 32 bits goes through the masks in effect (the defaults when none).
  auto component = [](std::uint32_t mask) {
    // Describes a mask by its lowest bit and width. For example, 0x07E0 gives shift 5 and 6 bits,
    // and a zero mask gives an empty Component whose channel reads as 0.
    return mask ? Component{mask, std::countr_zero(mask), std::popcount(mask)} : Component{};
  };
  red_ = component(bitmap_.Masks().Red);
  green_ = component(bitmap_.Masks().Green);
  blue_ = component(bitmap_.Masks().Blue);
  // For example, width 3 at 24 bits in a 12-byte stride leaves a padding of 12 - 9 = 3.
  rowPadding_ = static_cast<int>(bitmap_.RowStride() - (static_cast<std::uint64_t>(width) * bitCount + 7) / 8);
}

// Decides from the colour table's fourth bytes whether the palette carries alpha, and sets
// transparentIndex_ to -1 or to the transparent entry.
void TBMPReader::DetectTransparency(int bitCount) {
  transparentIndex_ = -1;
  if (bitCount > 8) return;
  // At 1 and 4 bits the fourth bytes are never taken as alpha, so every entry becomes opaque.
  if (bitCount < 8) {
    for (auto& c : info_.Colors) c.Reserved = 255;
    return;
  }
  int examined = info_.Header.ClrUsed ? static_cast<int>(info_.Header.ClrUsed) : 256;
  bool zero = false, opaque = false;
  for (int i = 0; i < examined; ++i) {
    zero |= info_.Colors[i].Reserved == 0;
    opaque |= info_.Colors[i].Reserved == 255;
  }
  if (zero && !opaque) {
    // An ordinary palette: the fourth bytes are just unused.
    for (auto& c : info_.Colors) c.Reserved = 255;
  } else if (zero) {
    // Mixed 0 and 255 fourth bytes mean real alpha. The first entry with 0 is taken, and it always
    // lies within the examined range. A palette with no 0 at all is left as it is.
    for (int i = 0; i < 256; ++i)
      if (info_.Colors[i].Reserved == 0) {
        transparentIndex_ = i;
        break;
      }
  }
}

// For example, 4 bits with ClrUsed 5 gives 5, and 8 bits with ClrUsed 0 gives 256.
int TBMPReader::PaletteCount() const {
  int bits = BitCount();
  if (bits == 0 || bits > 8) return 0;
  int full = 1 << bits;
  return info_.Header.ClrUsed ? std::min<int>(static_cast<int>(info_.Header.ClrUsed), full) : full;
}

// Writes a 14-byte file header and a 40-byte info header, then the colour table or the three
// masks, then the pixel memory as it is. The height is positive, so the rows come out bottom-up.
void TBMPReader::SaveToStream(TStream& stream) const {
  const TBitmapInfoHeader& h = info_.Header;
  std::uint32_t tableBytes = 0;
  if (h.BitCount <= 8) tableBytes = 4 * static_cast<std::uint32_t>(PaletteCount());
  else if (h.Compression == BI_BITFIELDS) tableBytes = 12;
  std::vector<std::uint8_t> out;
  out.reserve(54 + tableBytes);
  out.push_back('B');
  out.push_back('M');
  // File size and pixel offset both count the 54 header bytes. For example, 8 bits with a full
  // palette gives a pixel offset of 54 + 1024 = 1078.
  Put32(out, 54 + tableBytes + ImageSize());
  Put32(out, 0);
  Put32(out, 54 + tableBytes);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(h.Width));
  Put32(out, static_cast<std::uint32_t>(h.Height));
  Put16(out, 1);
  Put16(out, h.BitCount);
  Put32(out, h.Compression);
  Put32(out, ImageSize());
  Put32(out, static_cast<std::uint32_t>(h.XPelsPerMeter));
  Put32(out, static_cast<std::uint32_t>(h.YPelsPerMeter));
  Put32(out, h.ClrUsed);
  Put32(out, 0);
  if (h.BitCount <= 8) {
    for (int i = 0; i < PaletteCount(); ++i) {
      const TRGBQuad& c = info_.Colors[i];
      out.insert(out.end(), {c.Blue, c.Green, c.Red, c.Reserved});
    }
  } else if (h.Compression == BI_BITFIELDS) {
    // The masks go straight after the 40-byte header, where LoadHeader looks for them in a 40-byte
    // file.
    Put32(out, info_.RedMask);
    Put32(out, info_.GreenMask);
    Put32(out, info_.BlueMask);
  }
  stream.Write(out.data(), out.size());
  stream.Write(Bits().data(), Bits().size());
}

// Rows are in memory order, so row 0 is the bottom row of the picture.
void TBMPReader::CheckPosition(int row, int col) const {
  if (row < 0 || row >= Height() || col < 0 || col >= Width())
    throw std::out_of_range("pixel (" + std::to_string(row) + ", " + std::to_string(col) + ") lies outside the bitmap");
}

int TBMPReader::GetPixelIndex(int row, int col) const {
  CheckPosition(row, col);
  const std::uint8_t* line = ScanLine(row);
  switch (BitCount()) {
    // At 1 bit the highest bit holds the leftmost pixel. For example, column 10 is in byte 1,
    // shifted right by 7 - 2 = 5.
    case 1: return (line[col >> 3] >> (7 - (col & 7))) & 1;
    case 4: return (col & 1) ? line[col >> 1] & 0x0F : line[col >> 1] >> 4;
    case 8: return line[col];
    // Above 8 bits there is no index, so every pixel reads as 0.
    default: return 0;
  }
}

void TBMPReader::SetPixelIndex(int row, int col, int index) {
  CheckPosition(row, col);
  std::uint8_t* line = ScanLine(row);
  switch (BitCount()) {
    case 1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (col & 7));
      // Only the low bit of index is stored at 1 bit, and only the low 4 bits at 4 bits; other
      // bits are dropped.
      line[col >> 3] = static_cast<std::uint8_t>((index & 1) ? line[col >> 3] | bit : line[col >> 3] & ~bit);
      break;
    }
    case 4: {
      std::uint8_t& b = line[col >> 1];
      b = static_cast<std::uint8_t>((col & 1) ? (b & 0xF0) | (index & 0x0F) : (b & 0x0F) | ((index & 0x0F) << 4));
      break;
    }
    case 8: line[col] = static_cast<std::uint8_t>(index); break;
    // Above 8 bits the call leaves the pixel unchanged.
    default: break;
  }
}

int TBMPReader::NearestIndex(std::uint32_t color) const {
  int b = color & 0xFF, g = (color >> 8) & 0xFF, r = (color >> 16) & 0xFF;
  // 765 is the largest distance possible (3 x 255). The loop stops on an exact match, and ties
  // keep the lower index because the comparison is strict. With an empty palette the result is 0.
  int best = 765, bestIndex = 0;
  for (int i = 0, n = PaletteCount(); i < n && best > 0; ++i) {
    const TRGBQuad& c = info_.Colors[i];
    int d = std::abs(c.Blue - b) + std::abs(c.Green - g) + std::abs(c.Red - r);
    if (d < best) best = d, bestIndex = i;
  }
  return bestIndex;
}

// Expands each masked component of a 16- or 32-bit value to 8 bits and places it in 0x00RRGGBB
// order.
std::uint32_t TBMPReader::UnpackColor(std::uint32_t value) const {
  auto expand = [value](const Component& c) -> std::uint32_t {
    if (c.Bits == 0) return 0;
    std::uint32_t v = (value & c.Mask) >> c.Shift;
    // Wider components keep their top 8 bits; for example, a 10-bit 1023 gives 255.
    if (c.Bits >= 8) return v >> (c.Bits - 8);
    // Repeat the bits until the byte is full, so the largest value maps to 255.
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) out = (out << c.Bits) | v, filled += c.Bits;
    return out >> (filled - 8);
  };
  return (expand(red_) << 16) | (expand(green_) << 8) | expand(blue_);
}

std::uint32_t TBMPReader::PackColor(std::uint32_t color) const {
  auto pack = [](const Component& c, std::uint32_t v) -> std::uint32_t {
    if (c.Bits == 0) return 0;
    // Narrower components keep the top bits of the byte, so 255 becomes 31 in 5 bits. Wider ones
    // scale up, so 255 becomes 1020 in 10 bits. The final AND discards anything outside the mask.
    v = c.Bits < 8 ? v >> (8 - c.Bits) : v << (c.Bits - 8);
    return (v << c.Shift) & c.Mask;
  };
  return pack(red_, (color >> 16) & 0xFF) | pack(green_, (color >> 8) & 0xFF) | pack(blue_, color & 0xFF);
}

std::uint32_t TBMPReader::GetPixel(int row, int col) const {
  CheckPosition(row, col);
  const std::uint8_t* line = ScanLine(row);
  switch (BitCount()) {
    case 16: return UnpackColor(Le16(line + 2 * col));
    case 24: {
      const std::uint8_t* p = line + 3 * col;
      // 24-bit pixels are stored blue, green, red, and are read without the masks.
      return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    case 32: return UnpackColor(Le32(line + 4 * col));
    default: {
      // At 1, 4 and 8 bits the index is looked up in the palette.
      const TRGBQuad& c = info_.Colors[GetPixelIndex(row, col)];
      return (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    }
  }
}

void TBMPReader::SetPixel(int row, int col, std::uint32_t color) {
  CheckPosition(row, col);
  std::uint8_t* line = ScanLine(row);
  // Bits outside the colour masks (the fourth byte of 32-bit pixels) are kept.
  std::uint32_t colorBits = red_.Mask | green_.Mask | blue_.Mask;
  switch (BitCount()) {
    case 16: {
      std::uint32_t v = (Le16(line + 2 * col) & ~colorBits) | PackColor(color);
      line[2 * col] = static_cast<std::uint8_t>(v);
      line[2 * col + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    }
    case 24: {
      std::uint8_t* p = line + 3 * col;
      p[0] = static_cast<std::uint8_t>(color);
      p[1] = static_cast<std::uint8_t>(color >> 8);
      p[2] = static_cast<std::uint8_t>(color >> 16);
      break;
    }
    case 32: {
      std::uint32_t v = (Le32(line + 4 * col) & ~colorBits) | PackColor(color);
      std::uint8_t* p = line + 4 * col;
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
      break;
    }
    // Indexed bitmaps store the palette entry nearest to the colour, so the colour read back can
    // differ from the one written.
    default: SetPixelIndex(row, col, NearestIndex(color)); break;
  }
}

void TBMPReader::Fill(std::uint32_t color) {
  // A bitmap that was never allocated has no rows to fill.
  if (ImageSize() == 0) return;
  if (BitCount() <= 8) {
    int index = NearestIndex(color);
    // Fills row 0 and then copies it to the other rows, so the pixel encoding is worked out once
    // per column instead of for every pixel.
    for (int col = 0; col < Width(); ++col) SetPixelIndex(0, col, index);
  } else {
    std::memset(ScanLine(0), 0, RowStride());  // the whole pixel value, fourth byte included
    for (int col = 0; col < Width(); ++col) SetPixel(0, col, color);
  }
  // Copying whole strides also copies row 0's padding bytes.
  for (int row = 1; row < Height(); ++row) std::memcpy(ScanLine(row), ScanLine(0), RowStride());
}

// Positions are counted from the top of the picture, so each is turned into a bottom-up memory
// row.
void TBMPReader::CopyRect(int dstX, int dstY, const TBMPReader& source, int srcX, int srcY, int w, int h) {
  // Clipping a negative source origin moves the destination by the same amount. For example, srcX
  // -2, dstX 5 and w 10 become srcX 0, dstX 7 and w 8.
  if (srcX < 0) dstX -= srcX, w += srcX, srcX = 0;
  if (srcY < 0) dstY -= srcY, h += srcY, srcY = 0;
  if (dstX < 0) srcX -= dstX, w += dstX, dstX = 0;
  if (dstY < 0) srcY -= dstY, h += dstY, dstY = 0;
  w = std::min({w, source.Width() - srcX, Width() - dstX});
  h = std::min({h, source.Height() - srcY, Height() - dstY});
  if (w <= 0 || h <= 0) return;
  bool sameLayout = BitCount() == source.BitCount() && info_.RedMask == source.info_.RedMask &&
                    info_.GreenMask == source.info_.GreenMask && info_.BlueMask == source.info_.BlueMask;
  // With the same indexed layout the source palette is copied too, so the copied indices keep
  // their colours.
  if (sameLayout && BitCount() <= 8) {
    info_.Colors = source.info_.Colors;
    info_.Header.ClrUsed = source.info_.Header.ClrUsed;
  }
  for (int i = 0; i < h; ++i) {
    int srcRow = source.Height() - 1 - (srcY + i), dstRow = Height() - 1 - (dstY + i);
    // Byte-aligned pixels of the same layout are copied as raw bytes. At 1 and 4 bits they are
    // copied index by index. Different layouts are converted through 0x00RRGGBB, and indexed
    // destinations pick the nearest palette entry.
    if (sameLayout && BitCount() >= 8) {
      int bytes = BitCount() / 8;
      std::memcpy(ScanLine(dstRow) + dstX * bytes, source.ScanLine(srcRow) + srcX * bytes, static_cast<std::size_t>(w) * bytes);
    } else if (sameLayout) {
      for (int j = 0; j < w; ++j) SetPixelIndex(dstRow, dstX + j, source.GetPixelIndex(srcRow, srcX + j));
    } else {
      for (int j = 0; j < w; ++j) SetPixel(dstRow, dstX + j, source.GetPixel(srcRow, srcX + j));
    }
  }
}

// Byte 3 of each 4-byte pixel is the fourth byte.
void TBMPReader::SetAlpha(std::uint8_t alpha) {
  if (BitCount() != 32) return;
  for (int row = 0; row < Height(); ++row) {
    std::uint8_t* p = ScanLine(row);
    for (int col = 0; col < Width(); ++col) p[4 * col + 3] = alpha;
  }
}

void TBMPReader::SetAlphaForNonBlack(std::uint8_t alpha) {
  if (BitCount() != 32) return;
  for (int row = 0; row < Height(); ++row) {
    std::uint8_t* p = ScanLine(row);
    // A pixel counts as black when its first three bytes are all 0.
    for (int col = 0; col < Width(); ++col, p += 4) p[3] = (p[0] | p[1] | p[2]) ? alpha : 0;
  }
}

// Stops at the first pixel whose fourth byte is non-zero.
bool TBMPReader::HasAlphaValues() const {
  if (BitCount() != 32) return false;
  for (int row = 0; row < Height(); ++row) {
    const std::uint8_t* p = ScanLine(row);
    for (int col = 0; col < Width(); ++col)
      if (p[4 * col + 3]) return true;
  }
  return false;
}

void TBMPReader::CopyAlphaFrom(const TBMPReader& mask) {
  // A bitmap that is not 32-bit returns before the mask is checked, so a mismatched mask is not
  // reported there.
  if (BitCount() != 32) return;
  if (mask.BitCount() != 8 || mask.Width() != Width() || mask.Height() != Height())
    throw EImageError("an alpha mask must be an 8-bit bitmap of the same size");
  // Both bitmaps are bottom-up, so memory rows and columns match one to one.
  for (int row = 0; row < Height(); ++row) {
    std::uint8_t* p = ScanLine(row);
    const std::uint8_t* m = mask.ScanLine(row);
    for (int col = 0; col < Width(); ++col) p[4 * col + 3] = m[col];
  }
}

// Counts distinct colours by bit depth. It changes pixels and palette only at 4 and 8 bits, and
// only when fewer entries are used than the full table has.
int TBMPReader::CountColors() {
  const int width = Width(), rows = Height(), bits = BitCount();
  if (bits == 0) return 0;
  // At 1 bit the result is 2 as soon as any pixel has index 1, and 1 otherwise. Nothing is
  // renumbered.
  if (bits == 1) {
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < width; ++col)
        if (GetPixelIndex(row, col)) return 2;
    return 1;
  }
  if (bits == 4 || bits == 8) {
    const int full = 1 << bits;
    std::array<bool, 256> used{};
    int count = 0;
    // The scan stops early once every index has been seen.
    for (int row = 0; row < rows && count < full; ++row)
      for (int col = 0; col < width && count < full; ++col) {
        int index = GetPixelIndex(row, col);
        if (!used[index]) used[index] = true, ++count;
      }
    if (count == full) return full;
    // A single colour at index 1 stays where it is: a two-entry table costs less than renumbering.
    if (bits == 8 && count == 1 && used[1]) return 2;
    std::array<int, 256> newIndex{};
    int next = 0;
    // Compaction in place is possible because the target slot next is never past i. For example,
    // with entries 3 and 7 used, entry 3 moves to slot 0 and 7 to slot 1, and the pixels are
    // renumbered to match.
    for (int i = 0; i < full; ++i)
      if (used[i]) {
        newIndex[i] = next;
        info_.Colors[next++] = info_.Colors[i];
      }
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < width; ++col) SetPixelIndex(row, col, newIndex[GetPixelIndex(row, col)]);
    // An unused transparent entry has been dropped from the palette, so the index becomes -1.
    if (transparentIndex_ >= 0) transparentIndex_ = used[transparentIndex_] ? newIndex[transparentIndex_] : -1;
    return count;
  }
  if (bits == 16) {
    // Only the colour bits are compared; two pixels that differ only outside the masks count as
    // one colour.
    std::uint32_t colorBits = red_.Mask | green_.Mask | blue_.Mask;
    std::vector<bool> seen(65536);
    int count = 0;
    for (int row = 0; row < rows; ++row) {
      const std::uint8_t* p = ScanLine(row);
      for (int col = 0; col < width; ++col) {
        std::uint32_t v = Le16(p + 2 * col) & colorBits;
        if (!seen[v]) seen[v] = true, ++count;
      }
    }
    return count;
  }
  // 24 and 32 bits: one bit per 24-bit colour (2 megabytes); the fourth byte is ignored.
  std::vector<std::uint64_t> seen((1u << 24) / 64);
  int count = 0;
  // Bytes 0 to 2 are read directly unless a 32-bit pixel is bit-field coded; those go through
  // GetPixel, which unpacks them with the masks.
  bool plain = bits == 24 || Compression() != BI_BITFIELDS;
  for (int row = 0; row < rows; ++row) {
    const std::uint8_t* p = ScanLine(row);
    for (int col = 0; col < width; ++col) {
      const std::uint8_t* px = p + col * (bits / 8);
      std::uint32_t v = plain ? (std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0] : GetPixel(row, col);
      // One bit per 0x00RRGGBB value in 64-bit words. For example, 0x000041 is word 1, bit 1.
      std::uint64_t bit = std::uint64_t{1} << (v & 63);
      if (!(seen[v >> 6] & bit)) seen[v >> 6] |= bit, ++count;
    }
  }
  return count;
}

}  // namespace glint
