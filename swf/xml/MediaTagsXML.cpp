// XML form of the sound and video tags, for now their body as raw data (as for a tag the library
// does not model), read back through the binary reader so that the fields come back too.
#include "swf/tags/SoundTags.h"
#include "swf/tags/VideoTags.h"
#include "swf/xml/XMLData.h"

namespace glint {

namespace {

void WriteBodyXML(TSWFObject& tag, TXMLNode& node, TXMLReadWriteSettings& settings) {
  TMemoryStream body;
  {
    TBitsEngine be(body);
    tag.WriteTagBody(be);
    be.FlushLastByte(true);
  }
  WriteXMLData(node, settings, TXMLFileKind::RawTag, body.View(), tag.TagCode);
}

void ReadBodyXML(TSWFObject& tag, TXMLNode& node, TXMLReadWriteSettings& settings) {
  TMemoryStream body(ReadXMLData(node, settings));
  TBitsEngine be(body);
  TReadLimitScope limit(be, body.Size());
  tag.ReadFromStream(be);
  tag.BodySize = static_cast<std::uint32_t>(body.Size());
}

}  // namespace

#define GLINT_BODY_XML(ClassName)                                                                         \
  void ClassName::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) { WriteBodyXML(*this, node, settings); } \
  void ClassName::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) { ReadBodyXML(*this, node, settings); }

GLINT_BODY_XML(TSWFDefineSound)
GLINT_BODY_XML(TSWFStartSound)
GLINT_BODY_XML(TSWFSoundStreamHead)
GLINT_BODY_XML(TSWFSoundStreamBlock)
GLINT_BODY_XML(TSWFDefineVideoStream)
GLINT_BODY_XML(TSWFVideoFrame)

#undef GLINT_BODY_XML

}  // namespace glint
