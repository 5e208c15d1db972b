// TFlashImage: the image character of a movie. It loads JPEG, BMP and PNG files (or a BMP stream, or a
// bitmap in memory), takes an alpha mask, converts bitmaps into the lossless pixel formats, and
// writes the one bitmap tag that fits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/ImageReader.h"
#include "movie/FlashObject.h"
#include "platform/Streams.h"

namespace glint {

class TSWFObject;
struct TPNGInfo;

// Where the image's bytes are.
enum class TImageDataState : std::uint8_t {
  None = 0,         // nothing loaded
  Empty = 1,        // an empty memory stream made on demand
  Lossless = 2,     // lossless data, built (or to be built) from the bitmap
  JPEGFile = 3,     // JPEG read from FileName at write time
  JPEGMemory = 4,   // JPEG bytes in memory (re-encoded)
  JPEGOpenFile = 5  // DataStream is a file stream open on FileName
};

// The image's pixel format: 0 not yet known, 1 32-bit with alpha, 3 colour-mapped, 4 15-bit, 5 24-bit.
enum : std::uint8_t { ImageFormatUnknown = 0, ImageFormatARGB = 1 };

class TFlashImage : public TFlashIDObject {
 public:
  // Loads the file when a name is given.
  explicit TFlashImage(TFlashMovie* owner = nullptr, const std::string& fileName = "");
  ~TFlashImage() override;
  bool IsResource() const override { return true; }

  // JPEG ("JPG", "JPEG"), BMP or PNG by the extension; other extensions go to CustomImageLoader
  // when it is set, else give the error "Image format \"EXT\" not supported!". PNG pictures with
  // transparency are written as DefineBitsLossless2, opaque ones as DefineBitsLossless.
  void LoadFromFile(const std::string& fileName);
  // A PNG held in memory.
  void LoadPNGFromBytes(std::span<const std::uint8_t> png);
  // A BMP from the stream.
  void LoadFromStream(TStream& stream);
  // A copy of a bitmap held in memory, or of a platform bitmap.
  void LoadFromBitmap(const TBMPReader& bitmap);
  void LoadFromBitmapHandle(const TDIBitmap& bitmap);

  // An alpha mask from a BMP file (the only format accepted for masks) or stream.
  void LoadAlphaFromFile(const std::string& fileName);
  void LoadAlphaFromStream(TStream& stream);
  // Takes the alpha from a bitmap of the image's size: at 32 bits each pixel's fourth byte, at 8
  // bits the index byte, at 4 bits the index nibble. Masks of another size or depth are ignored.
  void SetAlphaFromBitmap(const TBMPReader& mask);
  // Colour-mapped images: every used palette entry whose colour is the value's red (bits 0-7),
  // green (8-15) and blue (16-23) gets the alpha in bits 24-31 (and colour 0 when that is 0).
  void SetAlphaColor(std::uint32_t value);
  void SetAlphaIndex(int index, std::uint8_t alpha);

  bool ConvertProgressiveJPEG() const { return convertProgressiveJPEG_; }
  // Switching it on while the JPEG is only referenced re-encodes a progressive file now.
  void SetConvertProgressiveJPEG(bool value);

  // Builds the compressed lossless pixel data from the bitmap into DataStream.
  void MakeLosslessData();

  std::uint8_t MinVersion() const override { return hasAlpha_ ? 3 : 2; }
  // Writes DefineBitsJPEG2, DefineBitsJPEG3 (JPEG with alpha), DefineBitsLossless or
  // DefineBitsLossless2 (with alpha).
  void WriteToStream(TBitsEngine& be) override;
  void Assign(const TBasedSWFObject& source) override;

  // For JPEG images: one alpha byte per pixel, rows from the top, no padding.
  TMemoryStream& AlphaData();
  bool HasAlphaData() const { return alphaData_ && alphaData_->Size() > 0; }
  bool AsJPEG() const { return asJPEG_; }
  // The decoded bitmap of a non-JPEG image.
  TBMPReader& BMPInfo();
  bool HasBitmap() const { return bmp_ != nullptr; }
  // Palette entries used (colour-mapped images).
  int ColorCount() const { return colorCount_; }
  // JPEG bytes, compressed lossless data, or the open JPEG file (a referenced JPEG is opened on
  // first access); an empty memory stream is made when there is none.
  TStream& DataStream();
  TImageDataState DataState() const { return dataState_; }
  const std::string& FileName() const { return fileName_; }
  bool HasAlpha() const { return hasAlpha_; }
  std::uint16_t Width() const { return width_; }
  std::uint16_t Height() const { return height_; }
  // Pixels per output row, padding included.
  std::uint16_t RowWidth() const { return rowWidth_; }
  std::uint8_t BitmapFormat() const { return bitmapFormat_; }

 private:
  void LoadJPEG(const std::string& fileName);
  void LoadPNG(const TPNGInfo& info);
  void DeriveFormat();
  void ReencodeIfProgressive();
  void ReplaceDataStream(std::unique_ptr<TStream> stream, TImageDataState state);
  void WriteImageData(TBitsEngine& be);
  void WriteAlphaBlock(TBitsEngine& be);

  std::unique_ptr<TMemoryStream> alphaData_;
  bool asJPEG_ = false;
  std::unique_ptr<TBMPReader> bmp_;
  int colorCount_ = 0;
  bool convertProgressiveJPEG_ = true;
  std::unique_ptr<TStream> dataStream_;
  TImageDataState dataState_ = TImageDataState::None;
  std::string fileName_;
  bool hasAlpha_ = false;
  std::uint16_t height_ = 0;
  std::uint16_t rowWidth_ = 0;
  std::uint16_t width_ = 0;
  std::uint8_t bitmapFormat_ = ImageFormatUnknown;
};

// zlib-compresses bytes at the default level, as bitmap tags store pixels and alpha planes.
std::vector<std::uint8_t> ZlibDeflate(std::span<const std::uint8_t> bytes);

// Loads files of extensions the image builder does not know; set by the program, never by the
// library.
using TCustomImageLoader = std::function<void(TFlashImage& image, const std::string& fileName)>;
extern TCustomImageLoader CustomImageLoader;

}  // namespace glint
