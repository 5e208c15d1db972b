/*
 * Turns a picture into one bitmap character of a movie. Each loader fills either a JPEG reference
 * or the decoded TBMPReader, and LoadJPEG or DeriveFormat then set the size, row width, pixel
 * format and alpha flag from it. The alpha setters edit the bitmap or its palette, or collect a
 * per-pixel plane for a JPEG, and most of them drop the cached data stream through
 * ReplaceDataStream. At write time WriteToStream picks the tag from asJPEG_, the alpha plane and
 * hasAlpha_. WriteImageData then copies the JPEG bytes, or builds the compressed lossless pixels
 * on demand through MakeLosslessData.
 */
#include "movie/FlashImage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>

#include <zlib.h>

#include "media/JPEGImage.h"
#include "media/PNGImage.h"
#include "movie/FlashMovie.h"
#include "swf/tags/BitmapTags.h"

namespace glint {

// An empty function by default, so an unknown extension ends in EImageError until the program sets
// a loader.
TCustomImageLoader CustomImageLoader;

// compressBound gives the worst-case output size for the input length, so one compress2 call has
// room; the vector is then cut to the size zlib reports. A zlib failure throws rather than
// returning partial data.
std::vector<std::uint8_t> ZlibDeflate(std::span<const std::uint8_t> bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EImageError("zlib could not compress the image data");
  out.resize(size);
  return out;
}

namespace {

// The extension upper-cased, without its dot.
std::string UpperExtension(const std::string& fileName) {
  // "photo.Jpeg" gives "JPEG"; a name without an extension gives an empty string, which matches no
  // format branch.
  std::string ext = std::filesystem::path(fileName).extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return ext;
}

std::uint16_t Dimension(int value) {
  // Bitmap tags hold 16-bit sizes, so only 1 to 65535 pass; zero and negative sizes throw as well.
  if (value <= 0 || value > 65535) throw EImageError("image size " + std::to_string(value) + " does not fit a bitmap tag");
  return static_cast<std::uint16_t>(value);
}

// Alpha of a mask pixel: the fourth byte at 32 bits, the index at 4 and 8 bits.
std::uint8_t MaskAlpha(const TBMPReader& mask, int row, int col) {
  if (mask.BitCount() == 32) return mask.ScanLine(row)[4 * col + 3];
  // A 4-bit mask spans the whole alpha range: index 15 is opaque (15 * 17 = 255).
  const int index = static_cast<int>(mask.GetPixelIndex(row, col));
  // An 8-bit index is used as the alpha as it stands, so index 128 gives 128; at 4 bits, index 8
  // gives 136.
  return static_cast<std::uint8_t>(mask.BitCount() == 4 ? index * 17 : index);
}

// Bitmaps with alpha hold their colours multiplied by the alpha (players draw them so); the
// sources (BMP, PNG, a JPEG with a mask) hold them straight.
std::uint8_t Premultiply(std::uint8_t c, std::uint8_t alpha) { return static_cast<std::uint8_t>((c * alpha + 127) / 255); }

// A JPEG of width x height with an alpha byte per pixel (rows from the top): its colours
// multiplied by the alpha and encoded again. Unchanged when every pixel is opaque.
void PremultiplyJPEG(std::vector<std::uint8_t>& jpeg, std::span<const std::uint8_t> alpha, int width, int height) {
  // Multiplying by 255 changes nothing, so an all-opaque plane skips a second lossy encoding.
  if (std::all_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a == 255; })) return;
  TJPEGImage image;
  image.LoadFromBytes(std::move(jpeg));
  std::vector<std::uint8_t> rgb = image.Pixels();
  // The plane needs one byte per decoded pixel, which has three colour bytes, and the decoded size
  // must match the one recorded at load; otherwise this throws.
  if (image.Width() != width || image.Height() != height || alpha.size() * 3 != rgb.size())
    throw EImageError("the alpha data does not match the JPEG's " + std::to_string(image.Width()) + " x " +
                      std::to_string(image.Height()) + " pixels");
  // Colour byte i belongs to pixel i / 3, so bytes 0-2 take alpha[0] and bytes 3-5 take alpha[1].
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = Premultiply(rgb[i], alpha[i / 3]);
  image.SetPixels(width, height, std::move(rgb));
  jpeg = image.Data();
}

}  // namespace

TFlashImage::TFlashImage(TFlashMovie* owner, const std::string& fileName) : TFlashIDObject(owner) {
  // An empty name leaves dataState_ at None, which WriteToStream refuses until something is
  // loaded.
  if (!fileName.empty()) LoadFromFile(fileName);
}

TFlashImage::~TFlashImage() = default;

TFlashImage& TFlashMovie::AddImage(const std::string& fileName) {
  // Loading runs in the constructor, so a file that fails throws before AddCharacter and nothing
  // is added to Images().
  auto image = std::make_unique<TFlashImage>(this, fileName);
  return AddCharacter(std::move(image), &Images());
}

TMemoryStream& TFlashImage::AlphaData() {
  // HasAlphaData stays false until bytes go in, so calling this only to read does not make a JPEG
  // write DefineBitsJPEG3.
  if (!alphaData_) alphaData_ = std::make_unique<TMemoryStream>();
  return *alphaData_;
}

TBMPReader& TFlashImage::BMPInfo() {
  if (!bmp_) bmp_ = std::make_unique<TBMPReader>();
  return *bmp_;
}

TStream& TFlashImage::DataStream() {
  if (!dataStream_) {
    // A referenced JPEG is opened (and stays open); otherwise an empty memory stream is made.
    if (dataState_ == TImageDataState::JPEGFile)
      ReplaceDataStream(std::make_unique<TFileStream>(fileName_, TFileMode::Read), TImageDataState::JPEGOpenFile);
    else
      ReplaceDataStream(std::make_unique<TMemoryStream>(), TImageDataState::Empty);
  }
  return *dataStream_;
}

void TFlashImage::ReplaceDataStream(std::unique_ptr<TStream> stream, TImageDataState state) {
  // Passing nullptr drops the cached bytes, while the state records where they come from next.
  dataStream_ = std::move(stream);
  dataState_ = state;
}

// ---- loading

void TFlashImage::LoadFromFile(const std::string& fileName) {
  // The name is stored before the callback, so a handler that cancels leaves FileName pointing at
  // the new file while the pixels and flags stay as they were.
  fileName_ = fileName;
  if (Owner() && Owner()->OnLoadImage) {
    bool doContinue = true;
    Owner()->OnLoadImage(*this, fileName, doContinue);
    if (!doContinue) return;
  }
  // The format is chosen by extension only, not by the file's content.
  const std::string ext = UpperExtension(fileName);
  asJPEG_ = false;
  hasAlpha_ = false;
  if (ext == "JPG" || ext == "JPEG") {
    LoadJPEG(fileName);
  } else if (ext == "BMP") {
    BMPInfo().LoadFromFile(fileName);
    DeriveFormat();
  } else if (ext == "PNG") {
    // ReadPNGFile decodes into the BMPInfo bitmap and returns what it found; LoadPNG derives the
    // format from that bitmap.
    LoadPNG(ReadPNGFile(fileName, BMPInfo()));
  } else if (CustomImageLoader) {
    // The custom loader receives the image with asJPEG_ and hasAlpha_ already cleared and fills it
    // itself.
    CustomImageLoader(*this, fileName);
  } else {
    throw EImageError("Image format \"" + ext + "\" not supported!");
  }
}

void TFlashImage::LoadJPEG(const std::string& fileName) {
  // The scan reads the size from any frame header, progressive ones included, and fails on a file
  // without one. Baseline files are only referenced: their bytes are copied at write time.
  TJPEGInfo info = ScanJPEGFile(fileName);
  asJPEG_ = true;
  // The bitmap and alpha plane of an earlier load are dropped; the format stays unknown because
  // the JPEG bytes are written as they are.
  bmp_.reset();
  alphaData_.reset();
  width_ = Dimension(info.Width);
  height_ = Dimension(info.Height);
  rowWidth_ = width_;
  colorCount_ = 0;
  bitmapFormat_ = ImageFormatUnknown;
  // No stream is held: the file is read again at each write, so it must still exist then.
  ReplaceDataStream(nullptr, TImageDataState::JPEGFile);
  if (convertProgressiveJPEG_ && info.Progressive) ReencodeIfProgressive();
}

void TFlashImage::ReencodeIfProgressive() {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(fileName_);
  // The decoder decides: a file that the scan calls progressive but the decoder does not keeps its
  // reference.
  if (!jpeg.Progressive()) return;
  jpeg.ProgressiveEncoding = false;
  jpeg.CompressionQuality = 90;
  jpeg.Encode();
  width_ = Dimension(jpeg.Width());
  height_ = Dimension(jpeg.Height());
  rowWidth_ = width_;
  // The re-encoded bytes in memory make later writes independent of the file.
  ReplaceDataStream(std::make_unique<TMemoryStream>(jpeg.Data()), TImageDataState::JPEGMemory);
}

void TFlashImage::SetConvertProgressiveJPEG(bool value) {
  // Only the switch from off to on acts, and only while the JPEG is still referenced; switching it
  // off later keeps bytes already re-encoded.
  bool wasOff = !convertProgressiveJPEG_;
  convertProgressiveJPEG_ = value;
  if (value && wasOff && (dataState_ == TImageDataState::JPEGFile || dataState_ == TImageDataState::JPEGOpenFile))
    ReencodeIfProgressive();
}

void TFlashImage::LoadPNGFromBytes(std::span<const std::uint8_t> png) { LoadPNG(ReadPNG(png, BMPInfo())); }

void TFlashImage::LoadPNG(const TPNGInfo& info) {
  asJPEG_ = false;
  // DeriveFormat may set hasAlpha_ from palette transparency or alpha bytes; the next line
  // overrides it with the decoder's answer.
  DeriveFormat();
  // Whether the picture has transparency is the decoder's finding: a PNG whose pixels are all
  // fully transparent stays transparent.
  hasAlpha_ = info.HasAlpha;
}

void TFlashImage::LoadFromStream(TStream& stream) {
  BMPInfo().LoadFromStream(stream);
  asJPEG_ = false;
  // Cleared first because DeriveFormat leaves hasAlpha_ untouched for 16- and 24-bit pictures,
  // where an earlier value would otherwise survive.
  hasAlpha_ = false;
  DeriveFormat();
}

void TFlashImage::LoadFromBitmap(const TBMPReader& bitmap) {
  BMPInfo().CopyFormat(bitmap, true);
  asJPEG_ = false;
  hasAlpha_ = false;
  DeriveFormat();
}

void TFlashImage::LoadFromBitmapHandle(const TDIBitmap& bitmap) {
  BMPInfo().LoadFromBitmapHandle(bitmap);
  asJPEG_ = false;
  hasAlpha_ = false;
  DeriveFormat();
}

void TFlashImage::DeriveFormat() {
  TBMPReader& bmp = BMPInfo();
  width_ = Dimension(bmp.Width());
  height_ = Dimension(bmp.Height());
  colorCount_ = 0;
  alphaData_.reset();
  switch (bmp.BitCount()) {
    case 1: case 4: case 8: {
      bitmapFormat_ = BitmapFormatColorMapped;
      colorCount_ = bmp.CountColors();
      // Colour-mapped rows take one byte per pixel padded to a multiple of four: width 5 gives 8.
      rowWidth_ = static_cast<std::uint16_t>((width_ + 3) & ~3);
      int transparent = bmp.TransparentIndex();
      if (transparent >= 0) {
        hasAlpha_ = true;
        // The transparent entry becomes all zeros, which is transparent black once premultiplied.
        bmp.Palette()[transparent] = {0, 0, 0, 0};
      }
      break;
    }
    case 16:
      bitmapFormat_ = BitmapFormatRGB15;
      // 16-bit pixels take two bytes, so an even pixel count keeps rows at whole 32-bit words:
      // width 5 gives 6.
      rowWidth_ = static_cast<std::uint16_t>((width_ + 1) & ~1);
      break;
    case 24:
      bitmapFormat_ = BitmapFormatRGB24;
      // 24-bit pixels are written as four bytes each, so rows need no padding.
      rowWidth_ = width_;
      break;
    default:
      // A 32-bit file whose fourth bytes are all 0 has no alpha channel, only unused bytes: it is
      // opaque, not invisible.
      bitmapFormat_ = ImageFormatARGB;
      rowWidth_ = width_;
      hasAlpha_ = bmp.HasAlphaValues();
      break;
  }
  // The earlier data stream is dropped; MakeLosslessData rebuilds it from the bitmap at write
  // time.
  ReplaceDataStream(nullptr, TImageDataState::Lossless);
}

// ---- alpha

void TFlashImage::LoadAlphaFromFile(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  if (ext != "BMP") throw EImageError("Image format \"" + ext + "\" for alpha not supported!");
  TFileStream file(fileName, TFileMode::Read);
  LoadAlphaFromStream(file);
}

void TFlashImage::LoadAlphaFromStream(TStream& stream) {
  TBMPReader mask;
  mask.LoadFromStream(stream);
  SetAlphaFromBitmap(mask);
}

void TFlashImage::SetAlphaFromBitmap(const TBMPReader& mask) {
  const int bits = mask.BitCount();
  // A mask of another size or depth is ignored and the image stays unchanged.
  if (mask.Width() != width_ || mask.Height() != height_ || (bits != 4 && bits != 8 && bits != 32)) return;
  hasAlpha_ = true;
  alphaData_.reset();
  if (asJPEG_) {
    std::vector<std::uint8_t>& alpha = AlphaData().Bytes();
    alpha.reserve(static_cast<std::size_t>(width_) * height_);
    // The plane runs from the top, and bitmap row height - 1 is the top row, so a 2 x 2 mask gives
    // row 1's two bytes and then row 0's.
    for (int row = height_ - 1; row >= 0; --row)
      for (int col = 0; col < width_; ++col) alpha.push_back(MaskAlpha(mask, row, col));
    return;
  }
  // Without a bitmap there is nothing to write the mask into.
  if (!bmp_) return;
  // A bitmap without an alpha channel becomes 32-bit first, so the mask is not lost.
  if (bitmapFormat_ != ImageFormatARGB) {
    TBMPReader argb;
    argb.SetFormat(width_, height_, 32);
    // The pixels are copied into the new 32-bit bitmap; every alpha byte is overwritten below.
    argb.CopyRect(0, 0, *bmp_, 0, 0, width_, height_);
    *bmp_ = std::move(argb);
    bitmapFormat_ = ImageFormatARGB;
    rowWidth_ = width_;
    colorCount_ = 0;
  }
  // Mask and bitmap share the same row order, so row indexes map one to one.
  for (int row = 0; row < height_; ++row) {
    std::uint8_t* line = bmp_->ScanLine(row);
    for (int col = 0; col < width_; ++col) line[4 * col + 3] = MaskAlpha(mask, row, col);
  }
  ReplaceDataStream(nullptr, TImageDataState::Lossless);
}

void TFlashImage::SetAlphaColor(std::uint32_t value) {
  if (bitmapFormat_ != BitmapFormatColorMapped || !bmp_) return;
  hasAlpha_ = true;
  // For example, 0x800000FF matches the pure red entries and gives them alpha 128.
  const auto alpha = static_cast<std::uint8_t>(value >> 24);
  for (int i = 0; i < colorCount_; ++i) {
    TRGBQuad& c = bmp_->Palette()[i];
    if (c.Red == (value & 0xFF) && c.Green == ((value >> 8) & 0xFF) && c.Blue == ((value >> 16) & 0xFF))
      c = alpha == 0 ? TRGBQuad{0, 0, 0, 0} : TRGBQuad{c.Blue, c.Green, c.Red, alpha};
  }
  ReplaceDataStream(nullptr, TImageDataState::Lossless);
}

void TFlashImage::SetAlphaIndex(int index, std::uint8_t alpha) {
  // Out-of-range indexes and images that are not colour-mapped are ignored.
  if (bitmapFormat_ != BitmapFormatColorMapped || !bmp_ || index < 0 || index >= colorCount_) return;
  hasAlpha_ = true;
  TRGBQuad& c = bmp_->Palette()[index];
  c = alpha == 0 ? TRGBQuad{0, 0, 0, 0} : TRGBQuad{c.Blue, c.Green, c.Red, alpha};
  ReplaceDataStream(nullptr, TImageDataState::Lossless);
}

// ---- lossless data

void TFlashImage::MakeLosslessData() {
  if (!bmp_) throw EImageError("the image has no bitmap to convert");
  // A bitmap whose format was never derived is derived now, which also sets the sizes used below.
  if (bitmapFormat_ == ImageFormatUnknown) DeriveFormat();
  const TBMPReader& bmp = *bmp_;
  const int padding = rowWidth_ - width_;
  std::vector<std::uint8_t> raw;
  // Output bytes per pixel: 1 for a palette index, 2 for 15-bit, 4 for 24- and 32-bit.
  const std::size_t pixelBytes = bitmapFormat_ == BitmapFormatColorMapped ? 1 : bitmapFormat_ == BitmapFormatRGB15 ? 2 : 4;
  raw.reserve(static_cast<std::size_t>(colorCount_) * 4 + pixelBytes * rowWidth_ * height_);
  if (bitmapFormat_ == BitmapFormatColorMapped) {
    for (int i = 0; i < colorCount_; ++i) {
      const TRGBQuad& c = bmp.Palette()[i];
      // With alpha, each palette entry is written as premultiplied RGBA (4 bytes); otherwise as
      // RGB (3 bytes).
      if (hasAlpha_)
        raw.insert(raw.end(), {Premultiply(c.Red, c.Reserved), Premultiply(c.Green, c.Reserved),
                               Premultiply(c.Blue, c.Reserved), c.Reserved});
      else
        raw.insert(raw.end(), {c.Red, c.Green, c.Blue});
    }
  }
  // 15-bit output is 5-5-5; other 16-bit layouts (5-6-5) go through their colours.
  const bool rgb555 = bmp.Compression() != BI_BITFIELDS ||
                      (bmp.RedMask() == 0x7C00 && bmp.GreenMask() == 0x03E0 && bmp.BlueMask() == 0x001F);
  for (int row = height_ - 1; row >= 0; --row) {  // rows from the top of the picture
    const std::uint8_t* line = bmp.ScanLine(row);
    for (int col = 0; col < width_; ++col) {
      switch (bitmapFormat_) {
        case BitmapFormatColorMapped: raw.push_back(static_cast<std::uint8_t>(bmp.GetPixelIndex(row, col))); break;
        case BitmapFormatRGB15: {
          std::uint32_t v;
          if (rgb555) {
            // BMP stores 16-bit pixels low byte first; masking with 0x7FFF keeps only the 5-5-5
            // colour bits.
            v = static_cast<std::uint32_t>(line[2 * col] | line[2 * col + 1] << 8) & 0x7FFF;
          } else {
            std::uint32_t c = bmp.GetPixel(row, col);
            // Each channel keeps its top five bits: red 0xFF gives 31 in bits 10-14.
            v = ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
          }
          // Written high byte first.
          raw.insert(raw.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
          break;
        }
        case ImageFormatARGB: {
          std::uint32_t c = bmp.GetPixel(row, col);
          // Without hasAlpha_ the fourth bytes are ignored and every pixel is opaque.
          std::uint8_t a = hasAlpha_ ? line[4 * col + 3] : 255;
          if (a == 0)
            raw.insert(raw.end(), {0, 0, 0, 0});
          else
            raw.insert(raw.end(), {a, Premultiply(static_cast<std::uint8_t>(c >> 16), a),
                                   Premultiply(static_cast<std::uint8_t>(c >> 8), a), Premultiply(static_cast<std::uint8_t>(c), a)});
          break;
        }
        default: {
          std::uint32_t c = bmp.GetPixel(row, col);
          raw.insert(raw.end(), {255, static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
          break;
        }
      }
    }
    // Each row ends with zero bytes for its padding pixels.
    raw.insert(raw.end(), pixelBytes * static_cast<std::size_t>(padding), 0);
  }
  ReplaceDataStream(std::make_unique<TMemoryStream>(ZlibDeflate(raw)), TImageDataState::Lossless);
}

// ---- writing

void TFlashImage::WriteImageData(TBitsEngine& be) {
  if (asJPEG_) {
    // The JPEG goes in as it is: players read a plain JPEG in every version (the header
    // 0xFF 0xD9 0xFF 0xD8 of older writers is not read by swf-parser in version 8 files). With
    // partial alpha it is encoded again with its colours multiplied by the alpha.
    TMemoryStream premultiplied;
    // With an alpha plane the bytes collect in memory so they can be premultiplied; otherwise they
    // go straight into the tag body.
    TStream& out = HasAlphaData() ? premultiplied : be.Stream();
    if (dataState_ == TImageDataState::JPEGFile) {
      TFileStream file(fileName_, TFileMode::Read);
      out.CopyFrom(file, file.Size());
    } else {
      // Rewound because an earlier read may have left the stream at its end.
      TStream& data = DataStream();
      data.SetPosition(0);
      out.CopyFrom(data, data.Size());
    }
    if (HasAlphaData()) {
      PremultiplyJPEG(premultiplied.Bytes(), AlphaData().View(), width_, height_);
      be.WriteBytes(premultiplied.Data(), premultiplied.Size());
    }
    return;
  }
  // Data is built only when missing or empty; loaders and alpha setters drop it, so their changes
  // reach the next write.
  if (!dataStream_ || dataStream_->Size() == 0) MakeLosslessData();
  dataStream_->SetPosition(0);
  be.Stream().CopyFrom(*dataStream_, dataStream_->Size());
}

void TFlashImage::WriteAlphaBlock(TBitsEngine& be) {
  // The plane is compressed anew at each write.
  std::vector<std::uint8_t> packed = ZlibDeflate(AlphaData().View());
  be.WriteBytes(packed.data(), packed.size());
}

void TFlashImage::WriteToStream(TBitsEngine& be) {
  if (dataState_ == TImageDataState::None) throw EImageError("image " + std::to_string(GetCharacterId()) + " has no data to write");
  // The tag calls this back to write its body after its own fields.
  auto imageData = [this](TSWFObject&, TBitsEngine& body) { WriteImageData(body); };
  std::unique_ptr<TSWFImageTag> tag;
  if (asJPEG_ && HasAlphaData()) {
    auto jpeg3 = std::make_unique<TSWFDefineBitsJPEG3>();
    jpeg3->OnAlphaDataWrite = [this](TSWFObject&, TBitsEngine& body) { WriteAlphaBlock(body); };
    tag = std::move(jpeg3);
  } else if (asJPEG_) {
    tag = std::make_unique<TSWFDefineBitsJPEG2>();
  } else {
    std::unique_ptr<TSWFDefineBitsLossless> lossless;
    if (hasAlpha_)
      lossless = std::make_unique<TSWFDefineBitsLossless2>();
    else
      lossless = std::make_unique<TSWFDefineBitsLossless>();
    // 32-bit pixels carry the 24-bit format code, as MakeLosslessData writes both at four bytes
    // per pixel.
    lossless->BitmapFormat = bitmapFormat_ == ImageFormatARGB ? std::uint8_t{BitmapFormatRGB24} : bitmapFormat_;
    lossless->BitmapWidth = width_;
    lossless->BitmapHeight = height_;
    // The field holds the count minus one: 16 colours give 15.
    if (bitmapFormat_ == BitmapFormatColorMapped) lossless->BitmapColorTableSize = static_cast<std::uint8_t>(colorCount_ - 1);
    tag = std::move(lossless);
  }
  tag->CharacterId = GetCharacterId();
  tag->OnDataWrite = imageData;
  tag->WriteToStream(be);
}

void TFlashImage::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  auto* s = dynamic_cast<const TFlashImage*>(&source);
  if (!s) return;
  width_ = s->width_;
  height_ = s->height_;
  rowWidth_ = s->rowWidth_;
  bitmapFormat_ = s->bitmapFormat_;
  colorCount_ = s->colorCount_;
  convertProgressiveJPEG_ = s->convertProgressiveJPEG_;
  asJPEG_ = s->asJPEG_;
  hasAlpha_ = s->hasAlpha_;
  fileName_ = s->fileName_;
  dataState_ = s->dataState_;
  // The old stream is dropped even when the source holds none.
  dataStream_.reset();
  if (s->dataStream_ && s->dataStream_->Size() > 0) {
    // An open file is copied into memory; the copy holds the same bytes.
    TStream& from = *s->dataStream_;
    // The source's position is restored after copying, so readers of the source are not disturbed.
    std::uint64_t pos = from.Position();
    auto copy = std::make_unique<TMemoryStream>();
    from.SetPosition(0);
    copy->CopyFrom(from, from.Size());
    from.SetPosition(pos);
    dataStream_ = std::move(copy);
    // The copy lives in memory, so the state says so and no open file is shared.
    if (dataState_ == TImageDataState::JPEGOpenFile) dataState_ = TImageDataState::JPEGMemory;
  }
  alphaData_ = s->alphaData_ ? std::make_unique<TMemoryStream>(s->alphaData_->Bytes()) : nullptr;
  bmp_.reset();
  // The bitmap is rebuilt as a copy through CopyFormat, not shared with the source.
  if (s->bmp_) BMPInfo().CopyFormat(*s->bmp_, true);
}

}  // namespace glint
