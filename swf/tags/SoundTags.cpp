#include "swf/tags/SoundTags.h"

namespace glint {

std::uint8_t SoundFormatMinVersion(std::uint8_t format) {
  switch (format) {
    case kSoundFormatMP3:
    case kSoundFormatPCMLE: return 4;
    case kSoundFormatNellymoser: return 6;
    default: return 1;
  }
}

// ---- DefineSound

void TSWFDefineSound::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineSound*>(&source)) {
    SoundId = s->SoundId;
    SoundFormat = s->SoundFormat;
    SoundRate = s->SoundRate;
    SoundSize = s->SoundSize;
    SoundType = s->SoundType;
    SoundSampleCount = s->SoundSampleCount;
    SeekSamples = s->SeekSamples;
  }
}

void TSWFDefineSound::ReadFromStream(TBitsEngine& be) {
  SoundId = be.ReadWord();
  SoundFormat = static_cast<std::uint8_t>(be.ReadBits(4));
  SoundRate = static_cast<std::uint8_t>(be.ReadBits(2));
  SoundSize = be.ReadBits(1);
  SoundType = be.ReadBits(1);
  SoundSampleCount = be.ReadDWord();
  if (SoundFormat == kSoundFormatMP3) SeekSamples = be.ReadWord();
  Data.resize(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(Data.data(), Data.size());
}

void TSWFDefineSound::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SoundId);
  be.WriteBits(SoundFormat, 4);
  be.WriteBits(SoundRate, 2);
  be.WriteBit(SoundSize);
  be.WriteBit(SoundType);
  be.WriteDWord(SoundSampleCount);
  if (SoundFormat == kSoundFormatMP3) be.WriteWord(SeekSamples);
  WriteData(be);
}

// ---- StartSound and SOUNDINFO

void TSWFStartSound::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFStartSound*>(&source)) {
    SoundId = s->SoundId;
    SyncStop = s->SyncStop;
    SyncNoMultiple = s->SyncNoMultiple;
    HasEnvelope = s->HasEnvelope;
    HasLoops = s->HasLoops;
    HasOutPoint = s->HasOutPoint;
    HasInPoint = s->HasInPoint;
    InPoint = s->InPoint;
    OutPoint = s->OutPoint;
    LoopCount = s->LoopCount;
    Envelopes = s->Envelopes;
  }
}

void TSWFStartSound::ReadFromStream(TBitsEngine& be) {
  SoundId = be.ReadWord();
  ReadSoundInfo(be);
}

void TSWFStartSound::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SoundId);
  WriteSoundInfo(be);
}

void TSWFStartSound::ReadSoundInfo(TBitsEngine& be) {
  const std::uint8_t flags = be.ReadByte();
  if (flags & 0xC0) throw ESWFFormatError("SOUNDINFO: reserved bits set");
  SyncStop = flags & 0x20;
  SyncNoMultiple = flags & 0x10;
  HasEnvelope = flags & 0x08;
  HasLoops = flags & 0x04;
  HasOutPoint = flags & 0x02;
  HasInPoint = flags & 0x01;
  if (HasInPoint) InPoint = be.ReadDWord();
  if (HasOutPoint) OutPoint = be.ReadDWord();
  if (HasLoops) LoopCount = be.ReadWord();
  Envelopes.clear();
  if (HasEnvelope) {
    const std::uint8_t count = be.ReadByte();
    if (be.BytesLeft() < std::uint64_t{count} * 8)
      throw ESWFFormatError("SOUNDINFO: " + std::to_string(count) + " envelope points, " +
                            std::to_string(be.BytesLeft()) + " bytes left");
    for (int i = 0; i < count; ++i) {
      TSWFSoundEnvelope e;
      e.Pos44 = be.ReadDWord();
      e.LeftLevel = be.ReadWord();
      e.RightLevel = be.ReadWord();
      Envelopes.push_back(e);
    }
  }
}

void TSWFStartSound::WriteSoundInfo(TBitsEngine& be) const {
  if (Envelopes.size() > 255)
    throw ESWFRangeError("SOUNDINFO: " + std::to_string(Envelopes.size()) + " envelope points, at most 255");
  const bool envelope = !Envelopes.empty();
  be.WriteBits(0, 2);
  be.WriteBit(SyncStop);
  be.WriteBit(SyncNoMultiple);
  be.WriteBit(envelope);
  be.WriteBit(HasLoops);
  be.WriteBit(HasOutPoint);
  be.WriteBit(HasInPoint);
  if (HasInPoint) be.WriteDWord(InPoint);
  if (HasOutPoint) be.WriteDWord(OutPoint);
  if (HasLoops) be.WriteWord(LoopCount);
  if (envelope) {
    be.WriteByte(static_cast<std::uint8_t>(Envelopes.size()));
    for (const auto& e : Envelopes) {
      be.WriteDWord(e.Pos44);
      be.WriteWord(e.LeftLevel);
      be.WriteWord(e.RightLevel);
    }
  }
}

// ---- SoundStreamHead, SoundStreamHead2

void TSWFSoundStreamHead::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFSoundStreamHead*>(&source)) {
    PlaybackSoundRate = s->PlaybackSoundRate;
    PlaybackSoundSize = s->PlaybackSoundSize;
    PlaybackSoundType = s->PlaybackSoundType;
    StreamSoundCompression = s->StreamSoundCompression;
    StreamSoundRate = s->StreamSoundRate;
    StreamSoundSize = s->StreamSoundSize;
    StreamSoundType = s->StreamSoundType;
    StreamSoundSampleCount = s->StreamSoundSampleCount;
    LatencySeek = s->LatencySeek;
  }
}

std::uint8_t TSWFSoundStreamHead::MinVersion() const {
  return StreamSoundCompression == kSoundFormatMP3 ? 4 : 1;
}

std::uint8_t TSWFSoundStreamHead2::MinVersion() const {
  return std::max<std::uint8_t>(3, SoundFormatMinVersion(StreamSoundCompression));
}

void TSWFSoundStreamHead::ReadFromStream(TBitsEngine& be) {
  if (be.ReadBits(4) != 0) throw ESWFFormatError("SoundStreamHead: reserved bits set");
  PlaybackSoundRate = static_cast<std::uint8_t>(be.ReadBits(2));
  PlaybackSoundSize = be.ReadBits(1);
  PlaybackSoundType = be.ReadBits(1);
  StreamSoundCompression = static_cast<std::uint8_t>(be.ReadBits(4));
  StreamSoundRate = static_cast<std::uint8_t>(be.ReadBits(2));
  StreamSoundSize = be.ReadBits(1);
  StreamSoundType = be.ReadBits(1);
  StreamSoundSampleCount = be.ReadWord();
  if (StreamSoundCompression == kSoundFormatMP3 && be.BytesLeft() >= 2)
    LatencySeek = static_cast<std::int16_t>(be.ReadWord());
}

void TSWFSoundStreamHead::WriteTagBody(TBitsEngine& be) {
  be.WriteBits(0, 4);
  be.WriteBits(PlaybackSoundRate, 2);
  be.WriteBit(PlaybackSoundSize);
  be.WriteBit(PlaybackSoundType);
  be.WriteBits(StreamSoundCompression, 4);
  be.WriteBits(StreamSoundRate, 2);
  be.WriteBit(StreamSoundSize);
  be.WriteBit(StreamSoundType);
  be.WriteWord(StreamSoundSampleCount);
  if (StreamSoundCompression == kSoundFormatMP3) be.WriteWord(static_cast<std::uint16_t>(LatencySeek));
}

// ---- SoundStreamBlock

void TSWFSoundStreamBlock::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFSoundStreamBlock*>(&source)) {
    SampleCount = s->SampleCount;
    SeekSamples = s->SeekSamples;
    StreamSoundCompression = s->StreamSoundCompression;
  }
}

void TSWFSoundStreamBlock::ReadFromStream(TBitsEngine& be) {
  if (StreamSoundCompression == kSoundFormatMP3) {
    SampleCount = be.ReadWord();
    SeekSamples = static_cast<std::int16_t>(be.ReadWord());
  }
  Data.resize(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(Data.data(), Data.size());
}

void TSWFSoundStreamBlock::WriteTagBody(TBitsEngine& be) {
  if (StreamSoundCompression == kSoundFormatMP3) {
    be.WriteWord(SampleCount);
    be.WriteWord(static_cast<std::uint16_t>(SeekSamples));
  }
  WriteData(be);
}

}  // namespace glint
