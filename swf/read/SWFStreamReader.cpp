/*
 * Loads an SWF container and frames its tags. LoadFromStream checks the FWS/CWS signature,
 * inflates a CWS body with zlib, reads the movie header and keeps only the bytes after it in the
 * body stream, leaving the tags pending. ReadTags frames that body into TagList through
 * ReadTagRange, which makes each object with ReadTagObject and, for a top-level DefineSprite,
 * frames its nested tags into SubTags by calling ReadTagRange again. Problems go into a list
 * capped by Problem. MakeStream then writes every record into a new body and updates each record's
 * position, and MoveResource reorders resource tags by frame.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "swf/read/SWFStreams.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/SWFObject.h"
#include "swf/tags/SpriteButtonTags.h"
#include "swf/tags/TagTable.h"

namespace glint {

namespace {

constexpr std::uint16_t kDefineSprite = Code(TTagCode::DefineSprite);
constexpr std::uint16_t kShowFrame = Code(TTagCode::ShowFrame);

// Inflates a zlib stream into `out`, stopping once `expected` bytes are there. Input that ends
// before that, corrupt data, or a stream that ends short of `expected` are format errors.
void InflateBody(TStream& in, std::vector<std::uint8_t>& out, std::uint64_t expected) {
  // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EStreamError("zlib: inflateInit failed");
  // inflateEnd runs on every way out, throws included, so the zlib state is always freed.
  struct Guard {
    z_stream* z;
    ~Guard() { inflateEnd(z); }
  } guard{&z};
  std::uint8_t inBuf[1 << 16];
  const std::size_t chunk = 1 << 16;
  bool inputDone = false;
  // The loop is bounded by the output, so any compressed bytes past `expected` are never inflated.
  while (out.size() < expected) {
    // Input is refilled only once zlib has used all of it. After a read returns 0, avail_in stays
    // 0 for good.
    if (z.avail_in == 0 && !inputDone) {
      std::size_t n = in.Read(inBuf, sizeof inBuf);
      if (n == 0) inputDone = true;
      z.next_in = inBuf;
      z.avail_in = static_cast<uInt>(n);
    }
    std::size_t old = out.size();
    // Each step asks for at most 64 KiB and never more than is still missing. With expected 100000
    // and 65536 bytes already out, want is 34464.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, expected - old));
    out.resize(old + want);
    z.next_out = out.data() + old;
    z.avail_out = static_cast<uInt>(want);
    int rc = inflate(&z, Z_NO_FLUSH);
    // Shrinks `out` back to the bytes zlib actually produced in this step.
    out.resize(old + (want - z.avail_out));
    if (rc == Z_STREAM_END) break;
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR)
      throw ESWFFormatError(std::string("corrupt compressed data: ") + (z.msg ? z.msg : "zlib error"));
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    // Z_BUF_ERROR alone only means no progress for now, and the loop reads more. Once input has
    // run out it can only mean truncated data.
    if (rc == Z_BUF_ERROR && inputDone)
      throw ESWFFormatError("compressed data is truncated: " + std::to_string(out.size()) + " of " +
                            std::to_string(expected) + " bytes inflated");
  }
  // Reached when the stream ended early with Z_STREAM_END.
  if (out.size() < expected)
    throw ESWFFormatError("compressed data holds " + std::to_string(out.size()) + " bytes, the header declares " +
                          std::to_string(expected));
}

// A short header is the 2-byte code-and-length word. A long one adds a 4-byte length.
std::size_t HeaderBytes(bool isLong) { return isLong ? 6 : 2; }

// A tag header for `length` body bytes, in the form the file had where the length allows it;
// otherwise the usual form (long for 63 bytes or more and for the codes that always take it).
void PutTagHeader(TStream& out, std::uint16_t code, std::uint32_t length, bool keepLong, bool keepShort) {
  // Length 10 with keepLong gives a long header. Length 10 with keepShort gives a short one even
  // for a code that needs a long one. Length 100 is always long, because the short form cannot
  // hold 63 or more.
  bool longForm = keepLong || length >= 63 || TagNeedsLongHeader(code);
  if (keepShort && length < 63) longForm = false;
  WriteTagHeader(out, code, length, longForm);
}

}  // namespace

namespace {

// The label starts with kRawPrefix followed by the reason, which KeptRawReason later splits off
// again.
std::unique_ptr<TSWFObject> MakeRaw(std::uint16_t code, const std::uint8_t* bytes, std::uint32_t length,
                                    std::string label) {
  auto raw = std::make_unique<TSWFByteCodeTag>(code);
  raw->Data.assign(bytes, bytes + length);
  raw->BodySize = length;
  raw->Label = std::move(label);
  return raw;
}

const char* const kRawPrefix = kKeptRawPrefix;

}  // namespace

TSWFStreamReader::TSWFStreamReader() = default;

TSWFStreamReader::TSWFStreamReader(const std::string& fileName) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

TSWFStreamReader::TSWFStreamReader(TStream& stream) { LoadFromStream(stream); }

TSWFStreamReader::~TSWFStreamReader() = default;

// At the cap, the first extra problem sets the count to 2 (the replaced line and itself), so the
// last line reads "... and 2 more problems". Each further problem adds 1.
void TSWFStreamReader::Problem(const std::string& text) {
  if (problems_.size() < kMaxProblems) {
    problems_.push_back(text);
    return;
  }
  // The summary takes the place of the last line kept, which it then counts too.
  problemsLeftOut_ += problemsLeftOut_ == 0 ? 2 : 1;
  problems_.back() = "... and " + std::to_string(problemsLeftOut_) + " more problems";
}

// Only the first three bytes are compared. The fourth byte, the version, is read here but not
// checked.
bool TSWFStreamReader::CheckHeader(TStream& stream) {
  std::uint64_t pos = stream.Position();
  std::uint8_t sig[4] = {0, 0, 0, 0};
  std::size_t n = stream.Read(sig, 4);
  stream.SetPosition(pos);
  isValid_ = n == 4 && (sig[0] == 'F' || sig[0] == 'C') && sig[1] == 'W' && sig[2] == 'S';
  if (isValid_) SetCompressed(sig[0] == 'C');
  return isValid_;
}

void TSWFStreamReader::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileMode::Read);
  LoadFromStream(f);
}

// All per-movie state is reset before the signature is checked, so a load that throws leaves no
// tags or problems of an earlier movie.
void TSWFStreamReader::LoadFromStream(TStream& stream) {
  TagList.clear();
  shortHeaderKept_.clear();
  problems_.clear();
  problemsLeftOut_ = 0;
  truncated_ = false;
  reencodedDiffering_ = 0;
  GetBodyStream().Clear();
  SetRaisesVersionToCompress(false);
  // Peeks at the signature once more only to give LZMA files their own message. The position is
  // restored afterwards.
  if (!CheckHeader(stream)) {
    std::uint8_t sig[3] = {0, 0, 0};
    std::uint64_t pos = stream.Position();
    std::size_t n = stream.Read(sig, 3);
    stream.SetPosition(pos);
    if (n == 3 && sig[0] == 'Z' && sig[1] == 'W' && sig[2] == 'S')
      throw ESWFFormatError("LZMA-compressed SWF (signature ZWS, SWF 13 and later) is not supported");
    throw ESWFFormatError("not a SWF file: it does not start with FWS or CWS");
  }
  std::uint8_t head[8];
  if (stream.Read(head, 8) != 8) throw ESWFFormatError("SWF header is truncated");
  // The declared length is little-endian. head[7] is widened before its 24-bit shift so the top
  // byte does not shift into an int's sign bit.
  std::uint32_t fileLength = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<std::uint32_t>(head[7]) << 24);
  if (fileLength > MaxFileLength)
    throw ESWFFormatError("declared file length " + std::to_string(fileLength) + " exceeds the limit of " +
                          std::to_string(MaxFileLength) + " bytes");
  // Smallest header: 8 bytes, a RECT of one byte (all fields 0 bits), rate and count.
  if (fileLength < 13)
    throw ESWFFormatError("declared file length " + std::to_string(fileLength) + " is smaller than the header");

  SetSignature(Compressed() ? "CWS" : "FWS");
  VersionRef() = head[3];
  SetFileLength(fileLength);

  std::vector<std::uint8_t> rest;
  if (Compressed()) {
    // The declared length counts the 8 header bytes that are not compressed, so the inflated part
    // is 8 bytes shorter.
    InflateBody(stream, rest, fileLength - 8);
  } else {
    // An uncompressed body takes whatever the stream still holds, not the declared length, so the
    // limit is checked on the real size.
    std::uint64_t left = stream.Remaining();
    if (left + 8 > MaxFileLength)
      throw ESWFFormatError("file of " + std::to_string(left + 8) + " bytes exceeds the limit of " +
                            std::to_string(MaxFileLength) + " bytes");
    rest.resize(static_cast<std::size_t>(left));
    stream.ReadBuffer(rest.data(), rest.size());
  }

  TMemoryStream& body = GetBodyStream();
  body.Bytes() = std::move(rest);
  body.SetPosition(0);
  std::uint64_t headerEnd = 0;
  {
    TBitsEngine be(body);
    // The RECT's bit width is the top five bits of its first byte; for example 0x78 >> 3 is 15.
    SetHeaderRectBits(body.Size() ? static_cast<std::uint8_t>(body.Data()[0] >> 3) : 0);
    TRect r = be.ReadRect();
    std::uint16_t rate = be.ReadWord();
    std::uint16_t count = be.ReadWord();
    headerEnd = body.Position();
    SetMovieRectTwips(r);
    SetFrameCount(count);
    // Store the 8.8 rate exactly as read.
    TBasedSWFStream::SetFrameRate(Fixed8ToFloat(rate));
    if (FrameRate() != rate) throw std::logic_error("frame rate does not survive reading");
  }
  if (fileLength < headerEnd + 8)
    throw ESWFFormatError("declared file length " + std::to_string(fileLength) + " is smaller than the header (" +
                          std::to_string(headerEnd + 8) + " bytes)");
  // The body is what follows the header.
  auto& bytes = body.Bytes();
  // Dropping the header makes offset 0 the first tag, which is the base of every record's
  // Position.
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
  body.SetPosition(0);
  // Tags are framed only by ReadTags, or by an edit or MakeStream that calls it through
  // ReadPendingTags.
  tagsPending_ = true;
}

// The object also gets the movie's version and parseActions_. A problem equal to kReencodeDiffers
// is only counted, not listed.
std::unique_ptr<TSWFObject> TSWFStreamReader::ReadTagObject(std::uint16_t code, TMemoryStream& src,
                                                            std::uint64_t bodyPos, std::uint32_t length,
                                                            const std::string& where) {
  // The object reads from its body alone, so that it cannot read past its tag.
  std::string problem;
  auto object = ReadTagObjectFromBytes(code, src.Data() + bodyPos, length, Version(), parseActions_, problem);
  if (problem == kReencodeDiffers) ++reencodedDiffering_;
  else if (!problem.empty()) Problem(where + ": " + problem + "; kept as raw bytes");
  // A sprite's object reports the problems of its nested tags, and these are listed under the
  // sprite's location.
  if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(object.get()))
    for (const std::string& p : sprite->Problems) Problem(where + ": " + p);
  return object;
}

// `frame` restarts at 1 for each list, so nested tags count their sprite's own frames.
void TSWFStreamReader::ReadTagRange(TMemoryStream& body, TSWFTagList& list, std::uint64_t start, std::uint64_t end,
                                    std::uint64_t base, bool nested) {
  const std::uint8_t* d = body.Data();
  std::uint64_t pos = start;
  std::uint16_t frame = 1;
  int lastPercent = -1;
  const std::string scope = nested ? "nested tag" : "tag";
  while (pos < end) {
    if (OnProgress && !nested) {
      // The percentage is rounded; at pos 50 of end 200 it is (5000 + 100) / 200 = 25. The
      // callback fires only when the value changes and only for the top level.
      int percent = static_cast<int>((pos * 100 + end / 2) / std::max<std::uint64_t>(end, 1));
      if (percent != lastPercent) OnProgress(*this, lastPercent = percent, 0);
    }
    // The tag's index is its place in `list`. The offset is relative to `base`, so nested tags
    // give their offset inside the sprite's body.
    std::string where = scope + " " + std::to_string(list.size()) + " at offset " + std::to_string(pos - base);
    if (end - pos < 2) {
      Problem(where + ": a stray byte after the last tag was dropped");
      truncated_ = true;
      break;
    }
    TTagHeader header;
    const std::size_t available = static_cast<std::size_t>(end - pos);
    // Cut means the short word announces a long length but fewer than 6 bytes remain.
    if (ReadTagHeader(d + pos, available, header) == TTagHeaderStatus::Cut) {
      Problem(where + ": the long tag header is cut off; the bytes after the last tag were dropped");
      truncated_ = true;
      break;
    }
    const std::uint16_t code = header.Code;
    const std::uint32_t length = header.Length;
    const bool isLong = header.IsLong;
    where += " (" + TagName(code) + ")";
    std::uint64_t bodyPos = pos + header.Size();
    auto rec = std::make_unique<TSWFTagInfo>(code, false);
    rec->Position = static_cast<std::uint32_t>(pos - base);
    rec->FrameNumber = frame;
    rec->IsLongHeader = isLong;
    // Records are keyed by address. Each record lives in its own unique_ptr, so its address
    // survives the list growing.
    if (!isLong && TagNeedsLongHeader(code) && !nested) shortHeaderKept_.insert(rec.get());
    if (code == kShowFrame) ++frame;
    // `have` is less than `length` here, so it fits in 32 bits.
    if (length > end - bodyPos) {
      // The tag claims more bytes than there are: keep what there is and stop.
      std::uint32_t have = static_cast<std::uint32_t>(end - bodyPos);
      Problem(where + ": body of " + std::to_string(length) + " bytes runs past the end (" + std::to_string(have) +
              " left); the remaining bytes are kept raw and reading stops");
      truncated_ = true;
      rec->BodySize = have;
      rec->SetObject(MakeRaw(code, d + bodyPos, have, std::string(kRawPrefix) + "truncated tag"));
      list.push_back(std::move(rec));
      break;
    }
    rec->BodySize = length;
    bool create = createObjects_;
    // The callback may turn off object creation for this tag only. It is never asked while
    // createObjects_ is off, which is the case for nested tags.
    if (create && OnReadTag) OnReadTag(*this, *rec, create);
    if (create) {
      if (nested && code == kDefineSprite) {
        Problem(where + ": a DefineSprite inside a DefineSprite is not allowed; kept as raw bytes");
        rec->SetObject(MakeRaw(code, d + bodyPos, length, std::string(kRawPrefix) + "DefineSprite nested in a DefineSprite"));
      } else {
        rec->SetObject(ReadTagObject(code, body, bodyPos, length, where));
        d = body.Data();
        // Only top-level sprites get SubTags. Nested framing is one level deep.
        if (code == kDefineSprite && !nested) ReadSpriteTags(*rec, body, bodyPos);
      }
    }
    list.push_back(std::move(rec));
    // The next header follows the full declared body.
    pos = bodyPos + length;
  }
  if (OnProgress && !nested) OnProgress(*this, 100, 0);
}

void TSWFStreamReader::ReadSpriteTags(TSWFTagInfo& sprite, TMemoryStream& data, std::uint64_t bodyPos) {
  // The nested tag objects belong to the sprite's tag object; these records only say where each
  // nested tag stands.
  if (!sprite.SubTags) sprite.SubTags = std::make_unique<TSWFTagList>();
  sprite.SubTags->clear();
  // The first 4 body bytes are the sprite's ID and its frame count, so nested tags start after
  // them.
  if (sprite.BodySize < 4) {
    Problem("DefineSprite at offset " + std::to_string(sprite.Position) + ": body of " +
            std::to_string(sprite.BodySize) + " bytes has no room for its ID and frame count");
    return;
  }
  // Nested tags are framed inside the sprite's body; their problems (reported by the sprite's
  // object when it read them) do not stop the outer list.
  const bool outerTruncated = truncated_, outerCreate = createObjects_;
  // Nested records are framing only: no objects are made and OnReadTag is not asked. The outer
  // flags are restored afterwards.
  createObjects_ = false;
  std::vector<std::string> problemsBefore = problems_;
  const std::size_t leftOutBefore = problemsLeftOut_;
  ReadTagRange(data, *sprite.SubTags, bodyPos + 4, bodyPos + sprite.BodySize, bodyPos, true);
  // When the sprite has a parsed object, its own problems were already listed, so the repeats from
  // framing are dropped by restoring the saved list and count. A sprite kept as bytes keeps the
  // framing problems.
  if (sprite.SWFObject() && !dynamic_cast<TSWFByteCodeTag*>(sprite.SWFObject())) {
    problems_ = std::move(problemsBefore);
    problemsLeftOut_ = leftOutBefore;
  }
  createObjects_ = outerCreate;
  // Restoring the flag keeps a cut-off nested tag from marking the whole movie as truncated.
  truncated_ = outerTruncated;
}

void TSWFStreamReader::ReadTags(bool createObjects, bool parseActions) {
  TagList.clear();
  shortHeaderKept_.clear();
  problems_.clear();
  problemsLeftOut_ = 0;
  truncated_ = false;
  reencodedDiffering_ = 0;
  createObjects_ = createObjects;
  parseActions_ = parseActions;
  // Cleared before framing, so ReadPendingTags sees the tags as read.
  tagsPending_ = false;
  TMemoryStream& body = GetBodyStream();
  ReadTagRange(body, TagList, 0, body.Size(), 0, false);
  body.SetPosition(0);
}

std::string TSWFStreamReader::KeptRawReason(const TSWFTagInfo& info) {
  auto* raw = dynamic_cast<const TSWFByteCodeTag*>(info.SWFObject());
  // "" for records without a byte tag, and for byte tags whose label lacks the prefix.
  if (!raw || raw->Label.rfind(kRawPrefix, 0) != 0) return "";
  return raw->Label.substr(std::strlen(kRawPrefix));
}

// For [A, ShowFrame, B, ShowFrame], n = 2 gives 3, n = 1 gives 1, and n = 5 also gives 3.
int TSWFStreamReader::FrameIndex(int n) {
  if (n <= 0 || TagList.empty()) return 0;
  int seen = 0;
  for (std::size_t i = 0; i < TagList.size(); ++i)
    if (TagList[i]->TagCode == kShowFrame && ++seen == n) return static_cast<int>(i);
  return static_cast<int>(TagList.size()) - 1;
}

void TSWFStreamReader::MakeStream() {
  ReadPendingTags();
  TMemoryStream& old = GetBodyStream();
  TMemoryStream out;
  // The old body's size is only a capacity guess, as encoded bodies may differ in size.
  out.Reserve(static_cast<std::size_t>(old.Size()));
  const std::size_t count = TagList.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (OnProgress) OnProgress(*this, static_cast<int>(((i + 1) * 100 + count / 2) / count), 1);
    TSWFTagInfo& rec = *TagList[i];
    std::uint64_t newPos = out.Position();
    bool keepShort = shortHeaderKept_.count(&rec) > 0;
    // The object's code and encoded size replace the record's, so a record whose object changed
    // code is written and recorded with the new code.
    if (TSWFObject* object = rec.SWFObject()) {
      std::vector<std::uint8_t> body = EncodeTagBody(*object);
      if (body.size() > UINT32_MAX) throw ESWFRangeError("tag body too large");
      object->BodySize = static_cast<std::uint32_t>(body.size());
      PutTagHeader(out, object->TagCode, object->BodySize, rec.IsLongHeader, keepShort);
      out.Write(body.data(), body.size());
      rec.TagCode = object->TagCode;
      rec.BodySize = object->BodySize;
    } else {
      // A record without an object copies its body from the old body, found through its Position
      // and header size.
      std::uint64_t from = rec.Position + HeaderBytes(rec.IsLongHeader);
      if (from + rec.BodySize > old.Size())
        throw std::logic_error("tag record " + std::to_string(i) + " lies outside the body it was read from");
      PutTagHeader(out, rec.TagCode, rec.BodySize, rec.IsLongHeader, keepShort);
      out.Write(old.Data() + from, rec.BodySize);
    }
    // The header form is read back from the bytes written: 6 header bytes means long.
    rec.IsLongHeader = out.Position() - newPos - rec.BodySize == 6;
    if (newPos > UINT32_MAX) throw ESWFRangeError("movie body exceeds 4 GB");
    rec.Position = static_cast<std::uint32_t>(newPos);
  }
  // The new body replaces the old only after every record is written, since records without
  // objects read from the old bytes until then.
  old.Bytes().swap(out.Bytes());
  old.SetPosition(0);
}

// Resources are only moved earlier, because toFrame is clamped to startFrom. For [Bits, ShowFrame,
// Font, ShowFrame, End] with toFrame 0, startFrom 1, endFrom 2, the range is indices 2..3 and
// insertAt 0, giving [Font, Bits, ShowFrame, ShowFrame, End] when Font counts as a resource.
void TSWFStreamReader::MoveResource(int toFrame, int startFrom, int endFrom) {
  if (TagList.empty()) return;
  if (toFrame > startFrom) toFrame = startFrom;
  if (endFrom == -1) endFrom = FrameCount();
  if (endFrom <= 0 || endFrom < startFrom) endFrom = startFrom;
  // Index just past the frame-th ShowFrame, or 0 for frame 0 or less.
  auto after = [this](int frame) { return frame <= 0 ? 0 : FrameIndex(frame) + 1; };
  std::size_t insertAt = static_cast<std::size_t>(after(toFrame));
  std::size_t from = startFrom == toFrame ? insertAt : static_cast<std::size_t>(after(startFrom));
  std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(FrameIndex(endFrom)) + 1, TagList.size());
  TSWFTagList moved;
  for (std::size_t i = from; i < to; ++i)
    if (TagList[i] && IsResourceTag(TagList[i]->TagCode)) moved.push_back(std::move(TagList[i]));
  if (moved.empty()) return;
  std::erase_if(TagList, [](const auto& p) { return !p; });
  // Every moved record lay at or after insertAt, so insertAt stays valid after the removal; the
  // min is a bound.
  TagList.insert(TagList.begin() + static_cast<std::ptrdiff_t>(std::min(insertAt, TagList.size())),
                 std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
}

}  // namespace glint
