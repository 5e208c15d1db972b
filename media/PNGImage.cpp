#include "media/PNGImage.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Streams.h"

namespace glint {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// libpng's reading state. libpng reports errors by longjmp to the setjmp of the call that
// started the work: every such call below runs in a function whose frames hold only plain data, and
// the C++ side (allocations, exceptions) happens between those calls.
struct TPNGSource {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0, Pos = 0;
  char Message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* source = static_cast<TPNGSource*>(png_get_error_ptr(png));
  std::snprintf(source->Message, sizeof source->Message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // damaged ancillary chunks are dropped quietly

void OnRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<TPNGSource*>(png_get_io_ptr(png));
  if (count > source->Size - source->Pos) png_error(png, "the file ends in the middle of a chunk");
  std::memcpy(out, source->Data + source->Pos, count);
  source->Pos += count;
}

struct THeader {
  png_uint_32 Width = 0, Height = 0;
  int BitDepth = 0, ColorType = 0, Interlace = 0;
  bool Trns = false;
};

// Reads the chunks up to the image data. False on an error (the message is in the source).
bool ReadHeader(png_structp png, png_infop info, THeader& h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &h.Width, &h.Height, &h.BitDepth, &h.ColorType, &h.Interlace, nullptr, nullptr);
  h.Trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  return true;
}

// Sets the transformations to 8-bit samples (indexes or grey levels, BGR, or BGRA) and reads every
// row into `rows` (top row first). False on an error.
bool ReadRows(png_structp png, png_infop info, const THeader& h, bool mapped, png_bytepp rows, png_size_t rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (h.BitDepth == 16) png_set_scale_16(png);
  if (mapped) {
    if (h.BitDepth < 8) {
      if (h.ColorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
      else png_set_packing(png);
    }
  } else {
    png_set_expand(png);  // palette to colours, low grey depths to 8 bits, tRNS to alpha
    if (h.ColorType == PNG_COLOR_TYPE_GRAY || h.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row size after conversion");
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Frees libpng's structures on every way out.
class TPNGReader {
 public:
  explicit TPNGReader(TPNGSource& source) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
      png_destroy_read_struct(png_ ? &png_ : nullptr, nullptr, nullptr);
      throw EImageError("PNG: libpng could not start");
    }
    png_set_read_fn(png_, &source, OnRead);
    png_set_user_limits(png_, TBMPReader::kMaxDimension, TBMPReader::kMaxDimension);
    // Ancillary chunks: at most 1000 kept, none larger than 8 MB once inflated.
    png_set_chunk_cache_max(png_, 1000);
    png_set_chunk_malloc_max(png_, std::size_t{8} << 20);
  }
  ~TPNGReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  TPNGReader(const TPNGReader&) = delete;
  TPNGReader& operator=(const TPNGReader&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

}  // namespace

TPNGInfo ScanPNG(std::span<const std::uint8_t> data) {
  if (data.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), data.begin()))
    throw EImageError("not a PNG file: the signature is missing");
  // The header chunk comes first: length 13, "IHDR", width, height, depth, colour type,
  // compression, filter, interlace.
  if (data.size() < 8 + 8 + 13 || BigEndian32(data.data() + 8) != 13 ||
      std::string(reinterpret_cast<const char*>(data.data() + 12), 4) != "IHDR")
    throw EImageError("PNG: the IHDR chunk is missing or cut short");
  const std::uint8_t* h = data.data() + 16;
  TPNGInfo info;
  const std::uint32_t width = BigEndian32(h), height = BigEndian32(h + 4);
  if (width == 0 || height == 0 || width > TBMPReader::kMaxDimension || height > TBMPReader::kMaxDimension)
    throw EImageError("PNG size " + std::to_string(width) + " x " + std::to_string(height) +
                      " is not a bitmap size (1 to 65535 pixels a side)");
  info.Width = static_cast<int>(width);
  info.Height = static_cast<int>(height);
  info.BitDepth = h[8];
  const int colorType = h[9];
  info.Palette = colorType == 3;
  info.Grey = colorType == 0 || colorType == 4;
  info.HasAlpha = colorType == 4 || colorType == 6;
  info.Interlaced = h[12] != 0;
  return info;
}

TPNGInfo ReadPNG(std::span<const std::uint8_t> data, TBMPReader& bitmap) {
  TPNGInfo info = ScanPNG(data);
  const std::uint64_t pixels = std::uint64_t(info.Width) * std::uint64_t(info.Height);
  if (pixels * 4 > TBMPReader::kMaxBitmapBytes)
    throw EImageError("PNG of " + std::to_string(info.Width) + " x " + std::to_string(info.Height) +
                      " pixels exceeds the bitmap memory limit");

  TPNGSource source;
  source.Data = data.data();
  source.Size = data.size();
  TPNGReader reader(source);
  THeader h;
  if (!ReadHeader(reader.Png(), reader.Info(), h)) throw EImageError(std::string("PNG header: ") + source.Message);

  const bool alpha = h.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA || h.ColorType == PNG_COLOR_TYPE_RGB_ALPHA || h.Trns;
  const bool mapped = !alpha && (h.ColorType == PNG_COLOR_TYPE_PALETTE || h.ColorType == PNG_COLOR_TYPE_GRAY);
  TBMPReader out;
  out.SetFormat(info.Width, info.Height, alpha ? 32 : mapped ? 8 : 24);
  if (mapped) {
    auto& palette = out.Palette();
    for (int i = 0; i < 256; ++i) {
      const auto g = static_cast<std::uint8_t>(i);
      palette[i] = {g, g, g, 255};
    }
    // Grey pictures index this ramp (levels of 1, 2 and 4 bits are widened to 8 bits by the reader);
    // palette pictures their own colours, black past the end of a short palette.
    if (h.ColorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp colors = nullptr;
      int count = 0;
      if (!png_get_PLTE(reader.Png(), reader.Info(), &colors, &count)) throw EImageError("PNG: the palette is missing");
      for (int i = 0; i < 256; ++i)
        palette[i] = i < count ? TRGBQuad{colors[i].blue, colors[i].green, colors[i].red, 255} : TRGBQuad{0, 0, 0, 255};
    }
  }
  // The bitmap keeps its bottom row first.
  std::vector<png_bytep> rows(static_cast<std::size_t>(info.Height));
  for (int y = 0; y < info.Height; ++y) rows[static_cast<std::size_t>(y)] = out.ScanLine(info.Height - 1 - y);
  const png_size_t rowBytes = static_cast<png_size_t>(info.Width) * (alpha ? 4 : mapped ? 1 : 3);
  if (!ReadRows(reader.Png(), reader.Info(), h, mapped, rows.data(), rowBytes))
    throw EImageError(std::string("PNG data: ") + source.Message);

  info.HasAlpha = false;
  if (alpha) {
    for (int row = 0; row < info.Height && !info.HasAlpha; ++row) {
      const std::uint8_t* line = out.ScanLine(row);
      for (int col = 0; col < info.Width; ++col)
        if (line[4 * col + 3] != 255) {
          info.HasAlpha = true;
          break;
        }
    }
  }
  bitmap = std::move(out);
  return info;
}

TPNGInfo ReadPNGFile(const std::string& fileName, TBMPReader& bitmap) {
  TFileStream file(fileName, TFileMode::Read);
  const std::uint64_t size = file.Size();
  if (size > kMaxPNGFileBytes)
    throw EImageError("PNG file " + fileName + " of " + std::to_string(size) + " bytes exceeds the limit of " +
                      std::to_string(kMaxPNGFileBytes) + " bytes");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.ReadBuffer(bytes.data(), bytes.size());
  try {
    return ReadPNG(bytes, bitmap);
  } catch (const EImageError& e) {
    throw EImageError(fileName + ": " + e.what());
  }
}

}  // namespace glint
