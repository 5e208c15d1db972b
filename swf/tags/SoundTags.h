// Sound tags: event sounds (DefineSound, started by StartSound and its SOUNDINFO record) and the
// streaming sound of a timeline (SoundStreamHead, SoundStreamHead2 and one SoundStreamBlock per
// frame).
#pragma once

#include <vector>

#include "swf/tags/BitmapTags.h"

namespace glint {

// Sound formats of the sound tags.
enum : std::uint8_t {
  kSoundFormatPCM = 0,        // native byte order (players take it as little-endian)
  kSoundFormatADPCM = 1,
  kSoundFormatMP3 = 2,
  kSoundFormatPCMLE = 3,      // little-endian
  kSoundFormatNellymoser = 6,
};

// The lowest version that plays a sound format.
std::uint8_t SoundFormatMinVersion(std::uint8_t format);

class TSWFDefineSound : public TSWFDataObject {
 public:
  TSWFDefineSound() : TSWFDataObject(14) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return SoundFormatMinVersion(SoundFormat); }
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&SoundId, true});
    return true;
  }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t SoundId = 0;
  std::uint8_t SoundFormat = 0;  // 4 bits
  std::uint8_t SoundRate = 0;    // 2 bits: 5.5, 11, 22, 44 kHz
  bool SoundSize = false;        // 16-bit samples
  bool SoundType = false;        // stereo
  std::uint32_t SoundSampleCount = 0;
  std::uint16_t SeekSamples = 0; // stored for MP3 only
};

struct TSWFSoundEnvelope {
  std::uint32_t Pos44 = 0;
  std::uint16_t LeftLevel = 0, RightLevel = 0;
  bool operator==(const TSWFSoundEnvelope&) const = default;
};

// StartSound: a sound ID and the SOUNDINFO record, which DefineButtonSound also uses for each of
// its state sounds (ReadSoundInfo / WriteSoundInfo).
class TSWFStartSound : public TSWFObject {
 public:
  TSWFStartSound() : TSWFObject(15) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&SoundId, false});
    return true;
  }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  void ReadSoundInfo(TBitsEngine& be);
  void WriteSoundInfo(TBitsEngine& be) const;

  // Each setter also sets its presence flag: true for a value other than 0.
  void SetInPoint(std::uint32_t v) { InPoint = v; HasInPoint = v != 0; }
  void SetOutPoint(std::uint32_t v) { OutPoint = v; HasOutPoint = v != 0; }
  void SetLoopCount(std::uint16_t v) { LoopCount = v; HasLoops = v != 0; }
  // Up to 255 points are written (the count is a byte).
  void AddEnvelope(std::uint32_t pos44, std::uint16_t left, std::uint16_t right) {
    Envelopes.push_back({pos44, left, right});
  }

  std::uint16_t SoundId = 0;
  bool SyncStop = false, SyncNoMultiple = false;
  bool HasEnvelope = false, HasLoops = false, HasOutPoint = false, HasInPoint = false;
  std::uint32_t InPoint = 0, OutPoint = 0;
  std::uint16_t LoopCount = 0;
  std::vector<TSWFSoundEnvelope> Envelopes;
};

// SoundStreamHead (18); SoundStreamHead2 (45) has the same body.
class TSWFSoundStreamHead : public TSWFObject {
 public:
  TSWFSoundStreamHead() : TSWFObject(18) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint8_t PlaybackSoundRate = 0;  // 2 bits
  bool PlaybackSoundSize = false, PlaybackSoundType = false;
  std::uint8_t StreamSoundCompression = 0;  // 4 bits
  std::uint8_t StreamSoundRate = 0;         // 2 bits
  bool StreamSoundSize = false, StreamSoundType = false;
  std::uint16_t StreamSoundSampleCount = 0;  // average samples per frame
  std::int16_t LatencySeek = 0;              // stored for MP3 only

 protected:
  explicit TSWFSoundStreamHead(std::uint16_t code) : TSWFObject(code) {}
};

class TSWFSoundStreamHead2 : public TSWFSoundStreamHead {
 public:
  TSWFSoundStreamHead2() : TSWFSoundStreamHead(45) {}
  std::uint8_t MinVersion() const override;
};

// One frame's sound. The compression is not in the tag: whoever makes the block sets it. For MP3
// the body starts with the sample count and seek words; a block read from a file keeps
// compression 0, so its whole body is Data and is written back unchanged.
class TSWFSoundStreamBlock : public TSWFDataObject {
 public:
  TSWFSoundStreamBlock() : TSWFDataObject(19) {}
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t SampleCount = 0;
  std::int16_t SeekSamples = 0;
  std::uint8_t StreamSoundCompression = 0;
};

}  // namespace glint
