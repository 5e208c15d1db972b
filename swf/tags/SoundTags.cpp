/*
 * Binary and XML codecs for the sound tags: DefineSound, StartSound with its SOUNDINFO block,
 * SoundStreamHead and SoundStreamHead2, and SoundStreamBlock. MP3 is the one compression that adds
 * fields: seek samples in DefineSound, LatencySeek in the stream head, and a sample count and seek
 * word at the front of each stream block. A stream block does not store its own compression code,
 * so its reader relies on StreamSoundCompression being set beforehand. Raw sound bytes live in
 * Data, which takes everything left in the tag and goes through WriteXMLData/ReadXMLData in XML.
 * SOUNDINFO has one binary pair and one XML pair of helpers.
 */
#include "swf/tags/SoundTags.h"

#include "platform/XMLDocument.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

// MP3 and little-endian PCM need version 4 and Nellymoser needs 6; every other code, including
// ones this switch does not know, gives 1.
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
  // After the ID comes one byte packed high to low: format (4 bits), rate (2), size (1) and type
  // (1).
  SoundFormat = static_cast<std::uint8_t>(be.ReadBits(4));
  SoundRate = static_cast<std::uint8_t>(be.ReadBits(2));
  SoundSize = be.ReadBits(1);
  SoundType = be.ReadBits(1);
  SoundSampleCount = be.ReadDWord();
  // The seek word exists only for MP3; for other formats SeekSamples is left untouched here.
  if (SoundFormat == kSoundFormatMP3) SeekSamples = be.ReadWord();
  // The sample data takes every byte left in the tag, so it must be read last; a tag with nothing
  // left gives an empty Data.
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
  // The flags byte holds stop (0x20), no-multiple (0x10), envelope (0x08), loops (0x04), out point
  // (0x02) and in point (0x01). The two top bits are reserved and must be zero.
  if (flags & 0xC0) throw ESWFFormatError("SOUNDINFO: reserved bits set");
  SyncStop = flags & 0x20;
  SyncNoMultiple = flags & 0x10;
  HasEnvelope = flags & 0x08;
  HasLoops = flags & 0x04;
  HasOutPoint = flags & 0x02;
  HasInPoint = flags & 0x01;
  // The optional fields follow in a fixed order (in point, out point, loop count, envelope), the
  // same order that WriteSoundInfo uses.
  if (HasInPoint) InPoint = be.ReadDWord();
  if (HasOutPoint) OutPoint = be.ReadDWord();
  if (HasLoops) LoopCount = be.ReadWord();
  // Cleared even when the envelope flag is off, so points from an earlier read cannot remain.
  Envelopes.clear();
  if (HasEnvelope) {
    const std::uint8_t count = be.ReadByte();
    // Each point is 8 bytes (a DWORD and two words), so the count is checked before the loop. For
    // example, 3 points need 24 bytes, and fewer left raises a format error instead of a read past
    // the tag.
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
  // The point count is a single byte, so more than 255 points cannot be encoded.
  if (Envelopes.size() > 255)
    throw ESWFRangeError("SOUNDINFO: " + std::to_string(Envelopes.size()) + " envelope points, at most 255");
  // The envelope flag is derived from the list rather than from HasEnvelope, so an empty list
  // never writes a count byte. The loop and point flags are written as stored.
  const bool envelope = !Envelopes.empty();
  // The two reserved bits come first, then the flags high to low, matching the masks that
  // ReadSoundInfo tests.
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
  // Only MP3 raises a SoundStreamHead above version 1.
  return StreamSoundCompression == kSoundFormatMP3 ? 4 : 1;
}

std::uint8_t TSWFSoundStreamHead2::MinVersion() const {
  // SoundStreamHead2 needs at least version 3, and more when its compression format does, e.g. 6
  // for Nellymoser.
  return std::max<std::uint8_t>(3, SoundFormatMinVersion(StreamSoundCompression));
}

void TSWFSoundStreamHead::ReadFromStream(TBitsEngine& be) {
  // The top four bits are reserved; the playback fields follow, then the stream fields in the same
  // bit layout.
  if (be.ReadBits(4) != 0) throw ESWFFormatError("SoundStreamHead: reserved bits set");
  PlaybackSoundRate = static_cast<std::uint8_t>(be.ReadBits(2));
  PlaybackSoundSize = be.ReadBits(1);
  PlaybackSoundType = be.ReadBits(1);
  StreamSoundCompression = static_cast<std::uint8_t>(be.ReadBits(4));
  StreamSoundRate = static_cast<std::uint8_t>(be.ReadBits(2));
  StreamSoundSize = be.ReadBits(1);
  StreamSoundType = be.ReadBits(1);
  StreamSoundSampleCount = be.ReadWord();
  // An MP3 head that ends after the sample count is accepted; LatencySeek then keeps its previous
  // value.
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
  // The latency word is written whenever the compression is MP3, including for a head that was
  // read without it.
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
  // Whether the two leading words are present depends only on StreamSoundCompression as set before
  // this call; the rest of the tag is the sample data.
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

// ---- XML form --------------------------------------------------------------------------------

namespace {

// The range is 0 to 2^bits - 1 (0..15 for 4 bits, 0..3 for 2), so any accepted value fits the bit
// field it is later written to.
std::uint8_t ReadCodeXML(const TXMLNode& node, std::string_view name, int bits) {
  return static_cast<std::uint8_t>(ReadXMLInt(node, name, 0, (1 << bits) - 1));
}

}  // namespace

void WriteSoundInfoXML(TXMLNode& node, const TSWFStartSound& info) {
  node.SetAttributeInt("ID", info.SoundId);
  node.SetAttributeBool("SyncStop", info.SyncStop);
  node.SetAttributeBool("SyncNoMultiple", info.SyncNoMultiple);
  // Each optional SOUNDINFO field appears only when its flag is set; reading infers the flag back
  // from whether the attribute is present.
  if (info.HasLoops) node.SetAttributeInt("LoopCount", info.LoopCount);
  if (info.HasInPoint) node.SetAttributeInt("InPoint", info.InPoint);
  if (info.HasOutPoint) node.SetAttributeInt("OutPoint", info.OutPoint);
  // One "Envelope" child per point; HasEnvelope is not written, because the children imply it.
  for (const auto& e : info.Envelopes) {
    TXMLNode point = node.AddChild("Envelope");
    point.SetAttributeInt("Pos44", e.Pos44);
    point.SetAttributeInt("LeftLevel", e.LeftLevel);
    point.SetAttributeInt("RightLevel", e.RightLevel);
  }
}

void ReadSoundInfoXML(const TXMLNode& node, TSWFStartSound& info) {
  CheckXMLAttributes(node, {"ID", "SyncStop", "SyncNoMultiple", "LoopCount", "InPoint", "OutPoint"});
  info.SoundId = ReadXMLInt<std::uint16_t>(node, "ID");
  info.SyncStop = ReadXMLBool(node, "SyncStop");
  info.SyncNoMultiple = ReadXMLBool(node, "SyncNoMultiple");
  // Presence sets each flag, even for a value of 0, as a file may have it.
  auto loops = FindXMLInt(node, "LoopCount", 0, 65535);
  info.HasLoops = loops.has_value();
  info.LoopCount = static_cast<std::uint16_t>(loops.value_or(0));
  auto in = FindXMLInt(node, "InPoint", 0, 0xFFFFFFFF);
  info.HasInPoint = in.has_value();
  info.InPoint = static_cast<std::uint32_t>(in.value_or(0));
  auto out = FindXMLInt(node, "OutPoint", 0, 0xFFFFFFFF);
  info.HasOutPoint = out.has_value();
  info.OutPoint = static_cast<std::uint32_t>(out.value_or(0));
  info.Envelopes.clear();
  std::vector<TXMLNode> points = XMLChildElements(node, {"Envelope"});
  // Index 255 is the 256th point, the first that the one-byte count cannot hold, and the error
  // names that element.
  if (points.size() > 255) XMLFail(points[255], "a sound holds at most 255 envelope points");
  for (const TXMLNode& point : points) {
    CheckXMLAttributes(point, {"Pos44", "LeftLevel", "RightLevel"});
    XMLChildElements(point, {});
    info.AddEnvelope(ReadXMLInt<std::uint32_t>(point, "Pos44"), ReadXMLInt<std::uint16_t>(point, "LeftLevel"),
                     ReadXMLInt<std::uint16_t>(point, "RightLevel"));
  }
  // Follows the list, as WriteSoundInfo does, so an XML round trip keeps the flag and the points
  // consistent.
  info.HasEnvelope = !info.Envelopes.empty();
}

void TSWFDefineSound::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", SoundId);
  node.SetAttributeInt("SoundFormat", SoundFormat);
  node.SetAttributeInt("SoundRate", SoundRate);
  node.SetAttributeBool("SoundSize", SoundSize);
  node.SetAttributeBool("SoundType", SoundType);
  node.SetAttributeInt("SampleCount", SoundSampleCount);
  // Written only for MP3, mirroring the binary body.
  if (SoundFormat == kSoundFormatMP3) node.SetAttributeInt("SeekSamples", SeekSamples);
  WriteXMLData(node, settings, TXMLFileKind::Sound, Data);
}

void TSWFDefineSound::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "SoundFormat", "SoundRate", "SoundSize", "SoundType", "SampleCount", "SeekSamples", "File"});
  SoundId = ReadXMLInt<std::uint16_t>(node, "ID");
  SoundFormat = ReadCodeXML(node, "SoundFormat", 4);
  SoundRate = ReadCodeXML(node, "SoundRate", 2);
  SoundSize = ReadXMLBool(node, "SoundSize");
  SoundType = ReadXMLBool(node, "SoundType");
  SoundSampleCount = ReadXMLInt<std::uint32_t>(node, "SampleCount");
  // Reset first; the attribute is read for MP3 and refused for any other format, so the XML form
  // has the same fields as the binary body.
  SeekSamples = 0;
  if (SoundFormat == kSoundFormatMP3) SeekSamples = ReadXMLInt<std::uint16_t>(node, "SeekSamples");
  else if (node.HasAttribute("SeekSamples")) XMLFail(node, "\"SeekSamples\" is stored for MP3 sounds only");
  Data = ReadXMLData(node, settings);
}

void TSWFStartSound::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) { WriteSoundInfoXML(node, *this); }
void TSWFStartSound::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) { ReadSoundInfoXML(node, *this); }

void TSWFSoundStreamHead::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // The playback and stream halves each get their own child with the same attribute names, which
  // is why the reader uses two separate attribute lists.
  TXMLNode playback = node.AddChild("Playback");
  playback.SetAttributeInt("SoundRate", PlaybackSoundRate);
  playback.SetAttributeBool("SoundSize", PlaybackSoundSize);
  playback.SetAttributeBool("SoundType", PlaybackSoundType);
  TXMLNode stream = node.AddChild("Stream");
  stream.SetAttributeInt("SoundCompression", StreamSoundCompression);
  stream.SetAttributeInt("SoundRate", StreamSoundRate);
  stream.SetAttributeBool("SoundSize", StreamSoundSize);
  stream.SetAttributeBool("SoundType", StreamSoundType);
  stream.SetAttributeInt("SampleCount", StreamSoundSampleCount);
  if (StreamSoundCompression == kSoundFormatMP3) stream.SetAttributeInt("LatencySeek", LatencySeek);
}

void TSWFSoundStreamHead::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // The head itself takes no attributes, and both children must be present.
  CheckXMLAttributes(node, {});
  XMLChildElements(node, {"Playback", "Stream"});
  TXMLNode playback = node.FirstChild("Playback");
  TXMLNode stream = node.FirstChild("Stream");
  if (!playback || !stream) XMLFail(node, "a stream head has a \"Playback\" and a \"Stream\" child");
  CheckXMLAttributes(playback, {"SoundRate", "SoundSize", "SoundType"});
  XMLChildElements(playback, {});
  PlaybackSoundRate = ReadCodeXML(playback, "SoundRate", 2);
  PlaybackSoundSize = ReadXMLBool(playback, "SoundSize");
  PlaybackSoundType = ReadXMLBool(playback, "SoundType");
  CheckXMLAttributes(stream, {"SoundCompression", "SoundRate", "SoundSize", "SoundType", "SampleCount", "LatencySeek"});
  XMLChildElements(stream, {});
  StreamSoundCompression = ReadCodeXML(stream, "SoundCompression", 4);
  StreamSoundRate = ReadCodeXML(stream, "SoundRate", 2);
  StreamSoundSize = ReadXMLBool(stream, "SoundSize");
  StreamSoundType = ReadXMLBool(stream, "SoundType");
  StreamSoundSampleCount = ReadXMLInt<std::uint16_t>(stream, "SampleCount");
  LatencySeek = 0;
  // As in DefineSound, the attribute is read for MP3 streams and refused for any other
  // compression.
  if (StreamSoundCompression == kSoundFormatMP3) LatencySeek = ReadXMLInt<std::int16_t>(stream, "LatencySeek");
  else if (stream.HasAttribute("LatencySeek")) XMLFail(stream, "\"LatencySeek\" is stored for MP3 streams only");
}

void TSWFSoundStreamBlock::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  // The attributes are written only for MP3 blocks; ReadFromXML turns their presence back into the
  // MP3 compression code.
  if (StreamSoundCompression == kSoundFormatMP3) {
    node.SetAttributeInt("SampleCount", SampleCount);
    node.SetAttributeInt("SeekSamples", SeekSamples);
  }
  WriteXMLData(node, settings, TXMLFileKind::Sound, Data);
}

void TSWFSoundStreamBlock::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"SampleCount", "SeekSamples", "File"});
  // The two words are in the body only for MP3 blocks: giving them makes the block one.
  StreamSoundCompression = 0;
  SampleCount = 0;
  SeekSamples = 0;
  // Either attribute marks the block as MP3, and both values are then read. For example,
  // SampleCount="1152" with SeekSamples="0" gives an MP3 block, while a block with neither
  // attribute gets compression 0.
  if (node.HasAttribute("SampleCount") || node.HasAttribute("SeekSamples")) {
    StreamSoundCompression = kSoundFormatMP3;
    SampleCount = ReadXMLInt<std::uint16_t>(node, "SampleCount");
    SeekSamples = ReadXMLInt<std::int16_t>(node, "SeekSamples");
  }
  Data = ReadXMLData(node, settings);
}

}  // namespace glint
