/*
 * Reads a JPEG's size by walking its markers up to the first frame header, and uses libjpeg to
 * turn JPEG bytes into packed RGB rows and back. ScanMarkers serves both a span reader and a
 * buffered stream reader through the same Get/Skip pair. TJPEGImage keeps the encoded bytes and
 * the pixels side by side, with two flags saying which side is current; Data and Pixels call
 * Encode or Decode on demand to refresh the stale side. Each codec run has a job object whose
 * destructor releases libjpeg state. A setjmp inside RunDecode or RunEncode turns libjpeg's fatal
 * errors into a false result, which the callers raise as EImageError.
 */
#include "media/JPEGImage.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/Streams.h"

namespace glint {

namespace {

// ---------------------------------------------------------------------------------------------
// Marker scan

struct SpanSource {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  // Returns the next byte as 0 to 255, or -1 once the span is used up, so callers can tell the end
  // apart from a real 0xFF byte.
  int Get() { return pos < data.size() ? data[pos++] : -1; }
  bool Skip(std::size_t n) {
    // Compares n with the bytes left instead of adding n to pos, so a huge n cannot wrap around; a
    // failed skip leaves pos unchanged.
    if (data.size() - pos < n) return false;
    pos += n;
    return true;
  }
};

struct StreamSource {
  explicit StreamSource(TStream& s) : stream(s) {}
  TStream& stream;
  std::uint8_t buffer[4096];
  std::size_t pos = 0, end = 0;
  // Refills the 4096-byte buffer only when it is drained; a read that returns zero bytes counts as
  // the end of the stream and yields -1.
  int Get() {
    if (pos == end) {
      end = stream.Read(buffer, sizeof buffer);
      pos = 0;
      if (end == 0) return -1;
    }
    return buffer[pos++];
  }
  // Uses up what is still buffered and seeks the stream only for the rest; e.g. with 100 bytes
  // buffered, skipping 300 empties the buffer and seeks 200 bytes ahead. pos is set to end so the
  // next Get refills from the new position.
  bool Skip(std::size_t n) {
    std::size_t buffered = end - pos;
    if (n <= buffered) {
      pos += n;
      return true;
    }
    n -= buffered;
    pos = end;
    if (stream.Remaining() < n) return false;
    stream.Seek(static_cast<std::int64_t>(n), TSeekOrigin::Current);
    return true;
  }
};

// Accepts the SOFn codes 0xC0 to 0xCF except three codes in that range that are not frame headers.
bool IsFrameMarker(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

template <class Source>
TJPEGInfo ScanMarkers(Source& in) {
  // Every marker segment before the first frame header is skipped by its length, so only the bytes
  // up to that header are read.
  if (in.Get() != 0xFF || in.Get() != 0xD8) throw EImageError("not a JPEG file (no start-of-image marker)");
  const EImageError noFrame("JPEG data has no frame header (SOFn marker) before its image data");
  // Reads a big-endian 16-bit value and throws when either byte lies past the end.
  auto get16 = [&in]() {
    int hi = in.Get(), lo = in.Get();
    if (hi < 0 || lo < 0) throw EImageError("JPEG data ends inside a marker segment");
    return (hi << 8) | lo;
  };
  for (;;) {
    int b = in.Get();
    if (b != 0xFF) throw noFrame;  // the end of the data, or bytes where a marker should stand
    int m;
    do m = in.Get();
    while (m == 0xFF);  // fill bytes
    if (m < 0) throw noFrame;
    // These markers have no length field, so the loop goes straight on to the next marker.
    if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) continue;  // markers without a length
    if (m == 0xD9 || m == 0xDA) throw noFrame;  // end of image or start of scan
    // The length counts its own two bytes, which is why a value below 2 is rejected and the skip
    // below subtracts 2.
    int length = get16();
    if (length < 2) throw EImageError("JPEG marker segment has an invalid length");
    if (IsFrameMarker(m)) {
      // Eight bytes cover the length, the precision byte, the height, the width and the component
      // count read next.
      if (length < 8) throw EImageError("JPEG frame header is too short");
      if (in.Get() < 0) throw EImageError("JPEG data ends inside a marker segment");  // sample precision
      TJPEGInfo info;
      info.Height = get16();
      info.Width = get16();
      info.Components = in.Get();
      if (info.Components < 0) throw EImageError("JPEG data ends inside a marker segment");
      if (info.Width == 0 || info.Height == 0)
        throw EImageError("JPEG frame header gives an empty size (" + std::to_string(info.Width) + " x " +
                          std::to_string(info.Height) + ")");
      // The low two bits of the marker are 2 exactly for the progressive frame types 0xC2, 0xC6,
      // 0xCA and 0xCE.
      info.Progressive = (m & 3) == 2;
      return info;
    }
    if (!in.Skip(static_cast<std::size_t>(length - 2))) throw EImageError("JPEG data ends inside a marker segment");
  }
}

// ---------------------------------------------------------------------------------------------
// libjpeg glue. libjpeg reports fatal errors through error_exit, which must not return; it jumps
// back to the setjmp in the one function that drives the codec. Only C frames of libjpeg lie
// between, so no C++ destructor is skipped; the job objects that own the codec state live in the
// caller and clean up on every path.

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Holds the text that Fail copied, which the caller puts into its EImageError after the jump.
  char message[JMSG_LENGTH_MAX] = "";
};

// Copies the text into the error manager before jumping, because ErrorExit's local buffer is gone
// once control is back at setjmp; snprintf cuts the text to JMSG_LENGTH_MAX.
[[noreturn]] void Fail(j_common_ptr cinfo, const char* text) {
  // The cast works because pub is the first member of ErrorManager and the Run functions set
  // cinfo->err to &pub.
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  std::longjmp(err->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  Fail(cinfo, text);
}

// Warnings (negative levels) are only counted; trace messages at level zero and above are dropped.
void EmitMessage(j_common_ptr cinfo, int level) {
  // Data that stops before the end of the picture is an error here, not a grey-filled image.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
  if (level < 0) cinfo->err->num_warnings++;
}

void OutputMessage(j_common_ptr) {}

// libjpeg calls this as decoding advances; it stops the decode once the input scan number passes
// kMaxScans.
void ProgressMonitor(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > TJPEGImage::kMaxScans)
    Fail(cinfo, "JPEG data has too many scans");
}

// Starts from libjpeg's standard handlers and replaces the ones that would exit the process or
// print, so errors jump back and messages stay silent.
void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
}

// A destination that appends to a vector.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<std::uint8_t>* out;
};

// Starts the output as a 65536-byte vector and hands all of its storage to libjpeg.
void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->out->resize(1 << 16);
  dest->pub.next_output_byte = dest->out->data();
  dest->pub.free_in_buffer = dest->out->size();
}

// libjpeg calls this only when the buffer is full, so the vector's size equals the bytes written
// so far. Doubling it (65536 to 131072, then 262144) and pointing past the old end keeps the
// earlier output in place.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  std::size_t used = dest->out->size();
  bool grown = true;
  try {
    dest->out->resize(used * 2);
  } catch (const std::bad_alloc&) {
    grown = false;  // jump out only after the handler has finished
  }
  if (!grown) Fail(reinterpret_cast<j_common_ptr>(cinfo), "out of memory while encoding a JPEG");
  dest->pub.next_output_byte = dest->out->data() + used;
  dest->pub.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

// Shrinks the vector to the bytes actually written, dropping the unused tail of the last doubling.
void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

// pixels points at a vector owned by Decode; cmykRow is a scratch row used only for CMYK input.
struct DecodeJob {
  ErrorManager err;
  jpeg_decompress_struct cinfo{};
  jpeg_progress_mgr progress{};
  std::span<const std::uint8_t> input;
  std::vector<std::uint8_t>* pixels = nullptr;
  std::vector<std::uint8_t> cmykRow;
  int width = 0, height = 0;
  bool progressive = false;
  ~DecodeJob() { jpeg_destroy_decompress(&cinfo); }
};

// Returns false with err.message set when libjpeg failed.
bool RunDecode(DecodeJob& job) {
  InstallErrorManager(job.err);
  job.cinfo.err = &job.err.pub;
  // setjmp comes before jpeg_create_decompress so that an error from creation onward lands here; a
  // nonzero return means Fail ran and err.message holds the reason.
  if (setjmp(job.err.jump)) return false;
  jpeg_create_decompress(&job.cinfo);
  job.progress.progress_monitor = ProgressMonitor;
  // Bounds libjpeg's own buffers (whole-picture coefficients of progressive files); without a
  // backing store, needing more is an error.
  job.cinfo.mem->max_memory_to_use = static_cast<long>(TJPEGImage::kMaxPixelBytes);
  job.cinfo.progress = &job.progress;
  jpeg_mem_src(&job.cinfo, job.input.data(), static_cast<unsigned long>(job.input.size()));
  jpeg_read_header(&job.cinfo, TRUE);
  // Checked right after the header, against the declared size; e.g. 10000 x 10000 needs
  // 300,000,000 bytes, more than the 268,435,456 of kMaxPixelBytes, so it fails before any row is
  // decoded.
  std::uint64_t bytes = std::uint64_t{job.cinfo.image_width} * job.cinfo.image_height * 3;
  if (bytes > TJPEGImage::kMaxPixelBytes) Fail(reinterpret_cast<j_common_ptr>(&job.cinfo), "JPEG picture is larger than the limit");
  // CMYK files (as written by print software, with inverted components) are converted by hand.
  bool cmyk = job.cinfo.jpeg_color_space == JCS_CMYK || job.cinfo.jpeg_color_space == JCS_YCCK;
  // CMYK and YCCK data come out as four CMYK channels and are converted below; every other colour
  // space is asked for as RGB.
  job.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&job.cinfo);
  job.width = static_cast<int>(job.cinfo.output_width);
  job.height = static_cast<int>(job.cinfo.output_height);
  job.progressive = job.cinfo.progressive_mode;
  const std::size_t rowBytes = static_cast<std::size_t>(job.width) * 3;
  if (cmyk) job.cmykRow.resize(static_cast<std::size_t>(job.width) * 4);
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    // The picture grows with the rows decoded, so a short file claiming a large size fails at its
    // end instead of allocating the whole size first.
    std::size_t offset = rowBytes * job.cinfo.output_scanline;
    // e.g. width 100 gives rowBytes 300, so decoding row 2 grows the vector to 900 bytes and fills
    // bytes 600 to 899. resize may move the storage, so row is taken after it.
    job.pixels->resize(offset + rowBytes);
    std::uint8_t* row = job.pixels->data() + offset;
    // For CMYK files libjpeg writes into the four-byte scratch row, which is then folded into the
    // three-byte output row.
    JSAMPROW target = cmyk ? job.cmykRow.data() : row;
    jpeg_read_scanlines(&job.cinfo, &target, 1);
    if (cmyk) {
      for (int x = 0; x < job.width; ++x) {
        const std::uint8_t* p = &job.cmykRow[4 * x];
        // Each colour is scaled by the fourth component; e.g. a value of 200 with a fourth
        // component of 128 gives 200 * 128 / 255 = 100.
        for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<std::uint8_t>(p[c] * p[3] / 255);
      }
    }
  }
  // An error raised while finishing still jumps back to the setjmp, so reaching true means the
  // whole decode completed.
  jpeg_finish_decompress(&job.cinfo);
  return true;
}

struct EncodeJob {
  ErrorManager err;
  jpeg_compress_struct cinfo{};
  VectorDestination dest{};
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, quality = 90;
  bool progressive = false;
  ~EncodeJob() { jpeg_destroy_compress(&cinfo); }
};

// Works like RunDecode: the setjmp is set before libjpeg is created, and a false return leaves the
// reason in err.message.
bool RunEncode(EncodeJob& job) {
  InstallErrorManager(job.err);
  job.cinfo.err = &job.err.pub;
  if (setjmp(job.err.jump)) return false;
  jpeg_create_compress(&job.cinfo);
  job.dest.pub.init_destination = InitDestination;
  job.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  job.dest.pub.term_destination = TermDestination;
  // The vector destination must be in place before jpeg_start_compress, which calls
  // InitDestination.
  job.cinfo.dest = &job.dest.pub;
  job.cinfo.image_width = static_cast<JDIMENSION>(job.width);
  job.cinfo.image_height = static_cast<JDIMENSION>(job.height);
  job.cinfo.input_components = 3;
  job.cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space is set first; quality and
  // progression then override the defaults.
  jpeg_set_defaults(&job.cinfo);
  jpeg_set_quality(&job.cinfo, job.quality, TRUE);
  if (job.progressive) jpeg_simple_progression(&job.cinfo);
  jpeg_start_compress(&job.cinfo, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(job.width) * 3;
  while (job.cinfo.next_scanline < job.cinfo.image_height) {
    // libjpeg takes non-const rows, but it only reads them while compressing.
    JSAMPROW row = const_cast<std::uint8_t*>(job.pixels + rowBytes * job.cinfo.next_scanline);
    jpeg_write_scanlines(&job.cinfo, &row, 1);
  }
  jpeg_finish_compress(&job.cinfo);
  return true;
}

}  // namespace

TJPEGInfo ScanJPEG(std::span<const std::uint8_t> data) {
  SpanSource in{data};
  return ScanMarkers(in);
}

TJPEGInfo ScanJPEG(TStream& stream) {
  StreamSource in(stream);
  return ScanMarkers(in);
}

// Scans the file as a stream, so it reads 4096-byte chunks only until the frame header is found.
TJPEGInfo ScanJPEGFile(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::Read);
  return ScanJPEG(file);
}

void TJPEGImage::LoadFromFile(const std::string& fileName) { LoadFromBytes(ReadWholeFile(fileName)); }

void TJPEGImage::LoadFromStream(TStream& stream) {
  // Sizes the buffer from Remaining, then fills it with ReadBuffer.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Remaining()));
  stream.ReadBuffer(bytes.data(), bytes.size());
  LoadFromBytes(std::move(bytes));
}

void TJPEGImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
  // The scan runs before any member changes, so bad data throws and leaves the image as it was.
  TJPEGInfo info = ScanJPEG(bytes);
  data_ = std::move(bytes);
  pixels_.clear();
  decoded_ = false;
  // The bytes are now the current side; the pixels are decoded from them on the first call to
  // Pixels.
  encoded_ = true;
  width_ = info.Width;
  height_ = info.Height;
  progressive_ = info.Progressive;
}

void TJPEGImage::SaveToStream(TStream& stream) {
  const auto& bytes = Data();
  stream.Write(bytes.data(), bytes.size());
}

const std::vector<std::uint8_t>& TJPEGImage::Data() {
  if (!encoded_) Encode();
  return data_;
}

const std::vector<std::uint8_t>& TJPEGImage::Pixels() {
  if (!decoded_) Decode();
  return pixels_;
}

void TJPEGImage::Decode() {
  if (data_.empty()) throw EImageError("no JPEG data to decode");
  // Decodes into a local vector and assigns it only on success, so pixels_ only ever receives a
  // complete picture and decoded_ stays false after a failure.
  DecodeJob job;
  job.input = data_;
  std::vector<std::uint8_t> pixels;
  job.pixels = &pixels;
  if (!RunDecode(job)) throw EImageError(std::string("JPEG decoding failed: ") + job.err.message);
  pixels_ = std::move(pixels);
  // The size libjpeg decoded replaces the size taken from the scan.
  width_ = job.width;
  height_ = job.height;
  decoded_ = true;
}

void TJPEGImage::SetPixels(int width, int height, std::vector<std::uint8_t> rgb) {
  // Both sides must lie between 1 and 65535, and rgb must hold exactly width * height * 3 bytes;
  // e.g. 640 x 480 needs 921,600.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
    throw EImageError("JPEG picture size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
  if (rgb.size() != static_cast<std::size_t>(width) * height * 3) throw EImageError("JPEG pixel buffer has the wrong size");
  pixels_ = std::move(rgb);
  width_ = width;
  height_ = height;
  progressive_ = false;
  decoded_ = true;
  // Marks data_ as stale, so Data and SaveToStream encode again.
  encoded_ = false;
}

void TJPEGImage::Encode() {
  // Pixels decodes first when only bytes are held, so a loaded file is compressed again with the
  // current settings.
  const auto& pixels = Pixels();
  EncodeJob job;
  job.pixels = pixels.data();
  job.width = width_;
  job.height = height_;
  job.quality = CompressionQuality;
  job.progressive = ProgressiveEncoding;
  std::vector<std::uint8_t> out;
  job.dest.out = &out;
  if (!RunEncode(job)) throw EImageError(std::string("JPEG encoding failed: ") + job.err.message);
  data_ = std::move(out);
  // progressive_ now describes the new bytes, not the loaded ones.
  progressive_ = ProgressiveEncoding;
  encoded_ = true;
}

// Row y of the picture goes to ScanLine(height - 1 - y), and each pixel's three bytes are written
// in reverse order.
void TJPEGImage::AssignToBitmap(TBMPReader& bitmap) {
  const auto& pixels = Pixels();
  bitmap.SetFormat(width_, height_, 24);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * width_ * 3;
    std::uint8_t* dst = bitmap.ScanLine(height_ - 1 - y);
    for (int x = 0; x < width_; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
  }
}

// Reads rows with the same flip as AssignToBitmap and takes the first, second and third byte from
// bits 16 to 23, 8 to 15 and 0 to 7 of each GetPixel value; SetPixels then checks the size.
void TJPEGImage::AssignFromBitmap(const TBMPReader& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint8_t* dst = rgb.data();
  for (int y = 0; y < height; ++y) {
    int row = height - 1 - y;
    for (int x = 0; x < width; ++x, dst += 3) {
      std::uint32_t c = bitmap.GetPixel(row, x);
      dst[0] = static_cast<std::uint8_t>(c >> 16), dst[1] = static_cast<std::uint8_t>(c >> 8), dst[2] = static_cast<std::uint8_t>(c);
    }
  }
  SetPixels(width, height, std::move(rgb));
}

std::vector<std::uint8_t> ReencodeJPEGAsBaseline(std::span<const std::uint8_t> jpeg, int quality) {
  TJPEGImage image;
  // LoadFromBytes marks the bytes as current, so Encode is called directly to decode them and
  // compress them again without progression.
  image.LoadFromBytes({jpeg.begin(), jpeg.end()});
  image.ProgressiveEncoding = false;
  image.CompressionQuality = quality;
  image.Encode();
  return image.Data();
}

}  // namespace glint
