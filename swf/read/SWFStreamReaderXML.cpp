// The reader's XML side: a whole movie from an "SWF" element, and back.
#include "swf/read/SWFStreams.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/SWFDocumentXML.h"

namespace glint {

// Pending file tags are dropped, because reading them later would replace these records. Without
// readHeader, records are appended and frames continue from the ShowFrames already in TagList, so
// two of them make the first new record frame 3.
bool TSWFStreamReader::LoadFromXML(TXMLNode& node, bool readHeader) {
  xmlErrors_.clear();
  xmlErrorReasons_.clear();
  tagsPending_ = false;
  if (readHeader) {
    TagList.clear();
    shortHeaderKept_.clear();
  }
  std::uint16_t frame = 1;
  for (const auto& rec : TagList)
    if (rec->TagCode == TTagCode::ShowFrame) ++frame;
  std::vector<TXMLHeaderForm> headers;
  // Called for each tag read. The last entry of `headers` is taken as that tag's header form. The
  // body is encoded here only to size the header.
  auto add = [&](std::unique_ptr<TSWFObject> tag) {
    auto rec = std::make_unique<TSWFTagInfo>(tag->TagCode, false);
    rec->FrameNumber = frame;
    if (tag->TagCode == TTagCode::ShowFrame) ++frame;
    std::vector<std::uint8_t> body = EncodeTagBody(*tag);
    rec->BodySize = static_cast<std::uint32_t>(body.size());
    rec->IsLongHeader = rec->BodySize >= 63 || TagNeedsLongHeader(tag->TagCode) ||
                        (!headers.empty() && headers.back() == TXMLHeaderForm::Long);
    // MakeStream writes such a record with a short header only while its body stays under 63
    // bytes.
    if (!headers.empty() && headers.back() == TXMLHeaderForm::Short) shortHeaderKept_.insert(rec.get());
    rec->SetObject(std::move(tag));
    // A sprite gets records of where its nested tags stand, as when it is read from a file.
    if (rec->TagCode == TTagCode::DefineSprite) {
      // The sprite's body is copied into a stream with base 0, so SubTags positions are body
      // offsets as when the sprite was read from a file.
      TMemoryStream data;
      data.Write(body.data(), body.size());
      ReadSpriteTags(*rec, data, 0);
    }
    TagList.push_back(std::move(rec));
  };
  // Tags whose form depends on the movie's version learn it before they read themselves.
  auto prepare = [this](TSWFObject& tag) { tag.SetSWFVersion(Version()); };
  TSWFXMLReadResult result = ReadSWFXML(node, *this, readHeader, XMLSettings(), add, prepare, &headers);
  xmlErrors_ = std::move(result.Errors);
  xmlErrorReasons_ = std::move(result.Reasons);
  // False when no "SWF" element was found or any tag element failed.
  return result.Found && result.AllRead;
}

namespace {

// The tags of the records in order; records without object get a raw tag of their bytes, kept
// in `temporary`.
std::vector<TSWFObject*> RecordTags(const TSWFTagList& list, TMemoryStream& body,
                                    std::vector<std::unique_ptr<TSWFObject>>& temporary) {
  // Pointers to the raw tags stay valid only while `temporary`, which owns them, is alive.
  std::vector<TSWFObject*> tags;
  tags.reserve(list.size());
  for (const auto& rec : list) {
    if (TSWFObject* object = rec->SWFObject()) {
      tags.push_back(object);
      continue;
    }
    auto raw = std::make_unique<TSWFByteCodeTag>(rec->TagCode);
    std::uint64_t from = rec->Position + (rec->IsLongHeader ? 6 : 2);
    if (from + rec->BodySize > body.Size())
      throw std::logic_error("tag record lies outside the body it was read from");
    raw->Data.assign(body.Data() + from, body.Data() + from + rec->BodySize);
    tags.push_back(raw.get());
    temporary.push_back(std::move(raw));
  }
  return tags;
}

}  // namespace

std::vector<TXMLHeaderForm> TSWFStreamReader::HeaderForms() const {
  std::vector<TXMLHeaderForm> forms;
  forms.reserve(TagList.size());
  for (const auto& rec : TagList) {
    // A record read with a short header is Short. A long header the size and code did not need,
    // such as a 10-byte body of an ordinary code, is Long. All others are Usual.
    if (shortHeaderKept_.count(rec.get())) forms.push_back(TXMLHeaderForm::Short);
    else if (rec->IsLongHeader && rec->BodySize < 63 && !TagNeedsLongHeader(rec->TagCode)) forms.push_back(TXMLHeaderForm::Long);
    else forms.push_back(TXMLHeaderForm::Usual);
  }
  return forms;
}

TXMLNode TSWFStreamReader::SaveToXML(TXMLNode& parent) {
  // `temporary` owns the raw tags made for records without objects and must outlive the write that
  // uses their pointers.
  std::vector<std::unique_ptr<TSWFObject>> temporary;
  std::vector<TSWFObject*> tags = RecordTags(TagList, GetBodyStream(), temporary);
  return WriteSWFXML(parent, *this, tags, XMLSettings(), HeaderForms());
}

TXMLNode TSWFStreamReader::SaveToXMLDocument(TXMLDocument& doc) {
  std::vector<std::unique_ptr<TSWFObject>> temporary;
  std::vector<TSWFObject*> tags = RecordTags(TagList, GetBodyStream(), temporary);
  return WriteSWFDocument(doc, *this, tags, XMLSettings(), HeaderForms());
}

}  // namespace glint
