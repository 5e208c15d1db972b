/*
 * Turns tag objects into bytes. WriteToStream has WriteTagBody fill a separate memory buffer, then
 * writes the header for that buffer's size and copies the buffer after it, so BodySize always
 * matches the bytes written. End and ShowFrame get a header with an empty body and never call
 * WriteTagBody. ToBytes and EncodeTagBody use the same route into memory streams. Raw-body tags
 * copy their body bytes as they are, both in and out.
 */
#include "swf/tags/SWFObject.h"
#include "swf/tags/TagTable.h"

#include "swf/core/SWFStream.h"

namespace glint {

void TSWFObject::Assign(const TBasedSWFObject& source) {
  if (auto* s = dynamic_cast<const TSWFObject*>(&source)) BodySize = s->BodySize;
}

void TSWFObject::WriteToStream(TBitsEngine& be) {
  // Pending bits are padded out so the header starts on a byte boundary.
  be.FlushLastByte(true);
  if (TagCode == TTagCode::End || TagCode == TTagCode::ShowFrame) {
    BodySize = 0;
    WriteTagHeader(be.Stream(), TagCode, 0);
    return;
  }
  TMemoryStream body;
  {
    TBitsEngine bodyEngine(body);
    WriteTagBody(bodyEngine);
    bodyEngine.FlushLastByte(true);
  }
  if (body.Size() > UINT32_MAX) throw ESWFRangeError("tag body too large");
  BodySize = static_cast<std::uint32_t>(body.Size());
  WriteTagHeader(be.Stream(), TagCode, BodySize);
  be.Stream().Write(body.Data(), body.Size());
}

std::vector<std::uint8_t> TSWFObject::ToBytes() {
  TMemoryStream out;
  TBitsEngine be(out);
  WriteToStream(be);
  return std::move(out.Bytes());
}

void TSWFRawBodyTag::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFRawBodyTag*>(&source)) {
    Data = s->Data;
    TagCode = s->TagCode;
  }
}

void TSWFRawBodyTag::ReadFromStream(TBitsEngine& be) {
  Data.resize(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(Data.data(), Data.size());
}

void TSWFRawBodyTag::WriteTagBody(TBitsEngine& be) { be.WriteBytes(Data.data(), Data.size()); }

std::vector<std::uint8_t> EncodeTagBody(TSWFObject& object) {
  TMemoryStream body;
  {
    TBitsEngine be(body);
    // Codes 0 and 1 are End and ShowFrame. They get an empty body, as in WriteToStream.
    if (object.TagCode != 0 && object.TagCode != 1) object.WriteTagBody(be);
    be.FlushLastByte(true);
  }
  return std::move(body.Bytes());
}

}  // namespace glint
