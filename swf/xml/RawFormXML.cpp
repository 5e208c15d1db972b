// The XML form of tag classes that have no typed form yet: the body as data, written and read as
// for a raw tag (hex text, or an external file when the settings say so).
#include "platform/Streams.h"
#include "swf/core/SWFErrors.h"
#include "swf/tags/MorphShapeTags.h"
#include "swf/tags/SoundTags.h"
#include "swf/tags/SpriteButtonTags.h"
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
  WriteXMLData(node, settings, TXMLFileKind::RawTag, body.Bytes(), tag.TagCode);
}

void ReadBodyXML(TSWFObject& tag, TXMLNode& node, TXMLReadWriteSettings& settings) {
  std::vector<std::uint8_t> data = ReadXMLData(node, settings);
  TMemoryStream in(data);
  TBitsEngine be(in);
  tag.BodySize = static_cast<std::uint32_t>(data.size());
  TReadLimitScope limit(be, data.size());
  tag.ReadFromStream(be);
}

}  // namespace

#define GLINT_RAW_FORM_XML(Class)                                                                     \
  void Class::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) { WriteBodyXML(*this, node, settings); } \
  void Class::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) { ReadBodyXML(*this, node, settings); }

GLINT_RAW_FORM_XML(TSWFBasedButton)
GLINT_RAW_FORM_XML(TSWFDefineSound)
GLINT_RAW_FORM_XML(TSWFStartSound)
GLINT_RAW_FORM_XML(TSWFSoundStreamHead)
GLINT_RAW_FORM_XML(TSWFSoundStreamBlock)
GLINT_RAW_FORM_XML(TSWFDefineVideoStream)
GLINT_RAW_FORM_XML(TSWFVideoFrame)
GLINT_RAW_FORM_XML(TSWFDefineButtonCxform)
GLINT_RAW_FORM_XML(TSWFDefineButtonSound)
GLINT_RAW_FORM_XML(TSWFDefineSprite)
GLINT_RAW_FORM_XML(TSWFDefineMorphShape)

#undef GLINT_RAW_FORM_XML

}  // namespace glint
