// Video tags: the embedded video character (DefineVideoStream) and its frames (VideoFrame).
#pragma once

#include "swf/tags/BitmapTags.h"

namespace glint {

// The lowest version that plays a video codec: Sorenson H.263 6, screen video 7, VP6, VP6 with
// alpha and screen video 2 8.
std::uint8_t VideoCodecMinVersion(std::uint8_t codec);

class TSWFDefineVideoStream : public TSWFObject {
 public:
  TSWFDefineVideoStream() : TSWFObject(60) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return VideoCodecMinVersion(CodecID); }
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&CharacterId, true});
    return true;
  }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t CharacterId = 0;
  std::uint16_t NumFrames = 0;
  std::uint16_t Width = 0, Height = 0;
  std::uint8_t VideoFlagsDeblocking = 0;  // 3 bits
  bool VideoFlagsSmoothing = false;
  std::uint8_t CodecID = 0;
};

class TSWFVideoFrame : public TSWFDataObject {
 public:
  TSWFVideoFrame() : TSWFDataObject(61) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 6; }
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&StreamID, false});
    return true;
  }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t StreamID = 0;
  std::uint16_t FrameNum = 0;
};

}  // namespace glint
