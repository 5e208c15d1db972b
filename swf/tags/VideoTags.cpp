#include "swf/tags/VideoTags.h"

namespace glint {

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
  Data.resize(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(Data.data(), Data.size());
}

void TSWFVideoFrame::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(StreamID);
  be.WriteWord(FrameNum);
  WriteData(be);
}

}  // namespace glint
