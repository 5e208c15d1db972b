// TJPEGImage: the JPEG codec behind the image builder. It holds a JPEG file's bytes, scans their
// markers for the picture size, decodes them to RGB pixels, and encodes pixels (baseline or
// progressive, quality 90 by default). Codec failures and corrupt data become EImageError.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/ImageReader.h"

namespace glint {

class TStream;

// What the markers before the first scan say about a JPEG.
struct TJPEGInfo {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  bool Progressive = false;  // the frame header is progressive (SOF2, SOF6, SOF10, SOF14)
};

// Walks the markers from the start-of-image marker to the first frame header (any SOFn) and reads
// the size from it. Throws EImageError when the data does not start with a start-of-image marker,
// when no frame header comes before the scan data or the end, or when a marker is cut short.
TJPEGInfo ScanJPEG(std::span<const std::uint8_t> data);
// The same over a stream from its position; reads only as far as the frame header.
TJPEGInfo ScanJPEG(TStream& stream);
TJPEGInfo ScanJPEGFile(const std::string& fileName);

class TJPEGImage {
 public:
  // Largest decoded picture (width x height x 3 bytes) the codec accepts.
  static constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{256} << 20;
  // Most scans a progressive file may have; more is a decoding-time attack, not a picture.
  static constexpr int kMaxScans = 1000;

  // Takes the bytes of a JPEG file; checks its markers (ScanJPEG) but decodes nothing yet.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);  // everything from the stream's position to its end
  void LoadFromBytes(std::vector<std::uint8_t> bytes);
  // Writes the JPEG bytes, encoding the pixels first when they were set since.
  void SaveToStream(TStream& stream);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Whether the loaded file is progressive.
  bool Progressive() const { return progressive_; }

  // Encoding settings for Encode and SaveToStream.
  bool ProgressiveEncoding = false;
  int CompressionQuality = 90;

  // The encoded bytes (encoding the pixels first when they were set since).
  const std::vector<std::uint8_t>& Data();
  // Decoded pixels: rows from the top, 3 bytes (red, green, blue) per pixel, no padding. Decoded on
  // first access.
  const std::vector<std::uint8_t>& Pixels();
  // Replaces the picture; the bytes are encoded again when next asked for.
  void SetPixels(int width, int height, std::vector<std::uint8_t> rgb);

  // Decodes into a 24-bit bitmap / takes the picture from any bitmap.
  void AssignToBitmap(TBMPReader& bitmap);
  void AssignFromBitmap(const TBMPReader& bitmap);

  // Decodes and encodes again with the current settings.
  void Encode();

 private:
  void Decode();

  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> pixels_;
  bool decoded_ = false;  // pixels_ holds the picture of data_
  bool encoded_ = true;   // data_ holds the picture of pixels_
  int width_ = 0, height_ = 0;
  bool progressive_ = false;
};

// Re-encodes a JPEG as baseline at the given quality.
std::vector<std::uint8_t> ReencodeJPEGAsBaseline(std::span<const std::uint8_t> jpeg, int quality = 90);

}  // namespace glint
