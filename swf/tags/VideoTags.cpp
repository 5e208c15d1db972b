/*
 * Reads and writes the video stream definition and video frame tags in binary and XML form, and
 * gives the lowest file version each codec number needs. A stream definition has a fixed size: ID,
 * frame count, width, height, one flag byte and a codec byte. A frame carries its stream ID and
 * frame number, followed by raw data that runs to the end of the body.
 */
#include "swf/tags/VideoTags.h"

#include "platform/XMLDocument.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

// Codec 3 needs version 7, codecs 4 to 6 need 8, and any other value falls back to 6.
std::uint8_t VideoCodecMinVersion(std::uint8_t codec) {
  switch (codec) {
    case 3: return 7;
    case 4: case 5: case 6: return 8;
    default: return 6;
  }
}

// ---- DefineVideoStream

void TSWFDefineVideoStream::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  // A source of another class leaves only the base fields copied.
  if (auto* s = dynamic_cast<const TSWFDefineVideoStream*>(&source)) {
    CharacterId = s->CharacterId;
    NumFrames = s->NumFrames;
    Width = s->Width;
    Height = s->Height;
    VideoFlagsDeblocking = s->VideoFlagsDeblocking;
    VideoFlagsSmoothing = s->VideoFlagsSmoothing;
    CodecID = s->CodecID;
  }
}

void TSWFDefineVideoStream::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  NumFrames = be.ReadWord();
  Width = be.ReadWord();
  Height = be.ReadWord();
  // The top four bits of the flag byte are reserved and must be zero; after them come 3 bits of
  // deblocking and 1 of smoothing.
  if (be.ReadBits(4) != 0) throw ESWFFormatError("DefineVideoStream: reserved bits set");
  VideoFlagsDeblocking = static_cast<std::uint8_t>(be.ReadBits(3));
  VideoFlagsSmoothing = be.ReadBits(1);
  CodecID = be.ReadByte();
}

void TSWFDefineVideoStream::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteWord(NumFrames);
  be.WriteWord(Width);
  be.WriteWord(Height);
  be.WriteBits(0, 4);
  // Masked to 3 bits so a larger value cannot spill into the reserved bits; e.g. 9 is written as
  // 1.
  be.WriteBits(VideoFlagsDeblocking & 7u, 3);
  be.WriteBit(VideoFlagsSmoothing);
  be.WriteByte(CodecID);
}

// ---- VideoFrame

void TSWFVideoFrame::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFVideoFrame*>(&source)) {
    StreamID = s->StreamID;
    FrameNum = s->FrameNum;
  }
}

void TSWFVideoFrame::ReadFromStream(TBitsEngine& be) {
  StreamID = be.ReadWord();
  FrameNum = be.ReadWord();
  // Everything after the two words is frame data, sized from the bytes left in the body.
  Data.resize(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(Data.data(), Data.size());
}

void TSWFVideoFrame::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(StreamID);
  be.WriteWord(FrameNum);
  WriteData(be);
}

// ---- XML form

void TSWFDefineVideoStream::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", CharacterId);
  node.SetAttributeInt("Width", Width);
  node.SetAttributeInt("Height", Height);
  node.SetAttributeInt("NumFrames", NumFrames);
  node.SetAttributeInt("Codec", CodecID);
  // Masked the same way as the binary writer, so the XML holds the value that would be written.
  node.SetAttributeInt("VideoFlagsDeblocking", VideoFlagsDeblocking & 7);
  node.SetAttributeBool("VideoFlagsSmoothing", VideoFlagsSmoothing);
}

void TSWFDefineVideoStream::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"ID", "Width", "Height", "NumFrames", "Codec", "VideoFlagsDeblocking", "VideoFlagsSmoothing"});
  XMLChildElements(node, {});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  Width = ReadXMLInt<std::uint16_t>(node, "Width");
  Height = ReadXMLInt<std::uint16_t>(node, "Height");
  NumFrames = ReadXMLInt<std::uint16_t>(node, "NumFrames");
  CodecID = ReadXMLInt<std::uint8_t>(node, "Codec");
  // The range 0..7 fits the 3-bit field.
  VideoFlagsDeblocking = static_cast<std::uint8_t>(ReadXMLInt(node, "VideoFlagsDeblocking", 0, 7));
  VideoFlagsSmoothing = ReadXMLBool(node, "VideoFlagsSmoothing");
}

void TSWFVideoFrame::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  // The stream ID goes out as "ID" and the frame number as "NumFrames"; ReadFromXML reads the same
  // names back.
  node.SetAttributeInt("ID", StreamID);
  node.SetAttributeInt("NumFrames", FrameNum);
  WriteXMLData(node, settings, TXMLFileKind::Video, Data);
}

void TSWFVideoFrame::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  // Besides ID and NumFrames only "File" is allowed; the frame data itself comes from ReadXMLData.
  CheckXMLAttributes(node, {"ID", "NumFrames", "File"});
  StreamID = ReadXMLInt<std::uint16_t>(node, "ID");
  FrameNum = ReadXMLInt<std::uint16_t>(node, "NumFrames");
  Data = ReadXMLData(node, settings);
}

}  // namespace glint
