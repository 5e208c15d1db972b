#include "swf/tags/SpriteButtonTags.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "swf/core/SWFErrors.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/TagTable.h"

namespace glint {

namespace {

constexpr std::uint16_t kEndCode = Code(TTagCode::End), kShowFrameCode = Code(TTagCode::ShowFrame),
                        kDefineSpriteCode = Code(TTagCode::DefineSprite);

std::vector<std::uint8_t> BodyBytes(TSWFObject& object) {
  TMemoryStream body;
  {
    TBitsEngine be(body);
    object.WriteTagBody(be);
    be.FlushLastByte(true);
  }
  return std::move(body.Bytes());
}

// The length of a SOUNDINFO record at the engine's position (which is left unchanged in effect:
// the bytes are read into `out`).
void ReadSoundInfo(TBitsEngine& be, std::vector<std::uint8_t>& out) {
  const std::uint8_t flags = be.ReadByte();
  std::size_t n = 0;
  if (flags & 0x01) n += 4;  // in point
  if (flags & 0x02) n += 4;  // out point
  if (flags & 0x04) n += 2;  // loop count
  out.assign(1, flags);
  std::size_t at = 1;
  out.resize(1 + n);
  be.ReadBytes(out.data() + at, n);
  if (flags & 0x08) {  // envelope: a count, then 8 bytes per point
    const std::uint8_t points = be.ReadByte();
    if (std::size_t{points} * 8 > be.BytesLeft())
      throw ESWFFormatError("sound envelope of " + std::to_string(points) + " points runs past the tag");
    out.push_back(points);
    at = out.size();
    out.resize(at + std::size_t{points} * 8);
    be.ReadBytes(out.data() + at, std::size_t{points} * 8);
  }
}

}  // namespace

// ---- reading one tag ------------------------------------------------------------------------

std::unique_ptr<TSWFObject> ReadTagObjectFromBytes(std::uint16_t code, const std::uint8_t* body, std::uint32_t length,
                                                   std::uint8_t version, bool parseActions, std::string& problem) {
  problem.clear();
  auto raw = [&](std::string why) {
    problem = std::move(why);
    auto r = std::make_unique<TSWFByteCodeTag>(code);
    r->Data.assign(body, body + length);
    r->BodySize = length;
    r->Label = kKeptRawPrefix + problem;
    return r;
  };
  std::unique_ptr<TSWFObject> object = CreateTagObject(code);
  object->BodySize = length;
  object->SetSWFVersion(version);
  if (auto* place = dynamic_cast<TSWFPlaceObject2*>(object.get())) place->ParseActions = parseActions;
  else if (auto* action = dynamic_cast<TSWFDoAction*>(object.get())) action->ParseActions = parseActions;
  else if (auto* button = dynamic_cast<TSWFBasedButton*>(object.get())) button->ParseActions = parseActions;
  else if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(object.get())) sprite->ParseActions = parseActions;
  try {
    TMemoryStream in(body, length);
    TBitsEngine be(in);
    TReadLimitScope limit(be, length);
    object->ReadFromStream(be);
    std::vector<std::uint8_t> again = BodyBytes(*object);
    if (again.size() != length || (length && std::memcmp(again.data(), body, length) != 0))
      return raw(kReencodeDiffers);
    object->BodySize = length;
    return object;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return raw(e.what());
  }
}

// ---- TSWFButtonRecord -----------------------------------------------------------------------

void TSWFButtonRecord::Assign(const TSWFButtonRecord& source) {
  States = source.States;
  CharacterId = source.CharacterId;
  Depth = source.Depth;
  Matrix.Assign(source.Matrix);
  HasBlendMode = source.HasBlendMode;
  BlendMode = source.BlendMode;
  colorTransform_.reset();
  if (source.colorTransform_) ColorTransform().Assign(*source.colorTransform_);
  filters_.reset();
  if (source.filters_) Filters().Assign(*source.filters_);
}

TSWFColorTransform& TSWFButtonRecord::ColorTransform() {
  if (!colorTransform_) {
    colorTransform_ = std::make_unique<TSWFColorTransform>();
    colorTransform_->SetHasAlpha(true);
  }
  return *colorTransform_;
}

TSWFFilterList& TSWFButtonRecord::Filters() {
  if (!filters_) filters_ = std::make_unique<TSWFFilterList>();
  return *filters_;
}

void TSWFButtonRecord::WriteToStream(TBitsEngine& be, bool advanced) {
  if ((States & 15) == 0)
    throw ESWFRangeError("button record of character " + std::to_string(CharacterId) + " at depth " +
                         std::to_string(Depth) + " is shown in no state");
  // DefineButton records end after the matrix: players read anything more as the next record.
  const bool filters = advanced && filters_ && !filters_->Empty();
  const bool blend = advanced && HasBlendMode;
  be.WriteByte(static_cast<std::uint8_t>(blend << 5 | filters << 4 | (States & 15)));
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
  be.WriteMatrix(Matrix.GetRec());
  if (!advanced) return;
  TSWFColorTransformRec cx = colorTransform_ ? colorTransform_->GetRec() : TSWFColorTransformRec{};
  cx.HasAlpha = true;
  be.WriteColorTransform(cx);
  if (filters) filters_->WriteFilterList(be);
  if (blend) be.WriteByte(BlendMode);
}

void TSWFButtonRecord::ReadFromStream(TBitsEngine& be, std::uint8_t flags, bool advanced) {
  States = flags & 15;
  CharacterId = be.ReadWord();
  Depth = be.ReadWord();
  Matrix.SetRec(be.ReadMatrix());
  if (!advanced) return;
  ColorTransform().SetRec(be.ReadColorTransform(true));
  if (flags & 0x10) Filters().ReadFilterList(be);
  HasBlendMode = flags & 0x20;
  if (HasBlendMode) BlendMode = be.ReadByte();
}

// ---- buttons --------------------------------------------------------------------------------

void TSWFBasedButton::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFBasedButton*>(&source);
  if (!s) return;
  ButtonId = s->ButtonId;
  ParseActions = s->ParseActions;
  SWFVersion = s->SWFVersion;
  ButtonRecords.clear();
  for (const auto& r : s->ButtonRecords) {
    auto copy = std::make_unique<TSWFButtonRecord>();
    copy->Assign(*r);
    ButtonRecords.push_back(std::move(copy));
  }
}

TSWFButtonRecord& TSWFBasedButton::AddRecord(std::uint16_t characterId, std::uint8_t states, std::uint16_t depth) {
  ButtonRecords.push_back(std::make_unique<TSWFButtonRecord>(characterId, states, depth));
  return *ButtonRecords.back();
}

void TSWFBasedButton::WriteRecords(TBitsEngine& be, bool advanced) {
  for (auto& r : ButtonRecords) r->WriteToStream(be, advanced);
  be.WriteByte(0);
}

void TSWFBasedButton::ReadRecords(TBitsEngine& be, bool advanced) {
  ButtonRecords.clear();
  for (;;) {
    const std::uint8_t flags = be.ReadByte();
    if (flags == 0) break;
    auto r = std::make_unique<TSWFButtonRecord>();
    r->ReadFromStream(be, flags, advanced);
    ButtonRecords.push_back(std::move(r));
  }
}

void TSWFBasedButton::ReadScript(TBitsEngine& be, TSWFActionList& list, std::uint64_t end) {
  TStringVersionScope strings(be, SWFVersion);
  const std::uint64_t pos = be.Position();
  if (end <= pos) return;
  if (ParseActions) {
    ReadActionList(be, list, end - pos);
    return;
  }
  auto raw = std::make_unique<TSWFActionByteCode>();
  raw->Data.resize(static_cast<std::size_t>(end - pos));
  be.ReadBytes(raw->Data.data(), raw->Data.size());
  if (raw->Data.back() == 0) raw->Data.pop_back();
  if (!raw->Data.empty()) list.Add(std::move(raw));
}

void TSWFDefineButton::Assign(const TBasedSWFObject& source) {
  TSWFBasedButton::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineButton*>(&source)) {
    Actions.Clear();
    CopyActionList(s->Actions, Actions);
  }
}

std::uint8_t TSWFDefineButton::MinVersion() const { return std::max<std::uint8_t>(3, Actions.MinVersion()); }

void TSWFDefineButton::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  ReadRecords(be, false);
  Actions.Clear();
  ReadScript(be, Actions, be.Position() + be.BytesLeft());
}

void TSWFDefineButton::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  WriteRecords(be, false);
  TStringVersionScope strings(be, SWFVersion);
  Actions.WriteToStream(be);
  be.WriteByte(0);
}

void TSWFDefineButton2::Assign(const TBasedSWFObject& source) {
  TSWFBasedButton::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineButton2*>(&source);
  if (!s) return;
  TrackAsMenu = s->TrackAsMenu;
  CondActions.clear();
  for (const auto& c : s->CondActions) CopyActionList(*c, AddCondAction(c->Conditions, c->KeyCode));
}

std::uint8_t TSWFDefineButton2::MinVersion() const {
  std::uint8_t v = 3;
  for (const auto& c : CondActions) v = std::max(v, c->MinVersion());
  for (const auto& r : ButtonRecords)
    if (r->IsAdvanced()) v = std::max<std::uint8_t>(v, 8);
  return v;
}

TSWFButtonCondAction& TSWFDefineButton2::AddCondAction(std::uint16_t conditions, std::uint8_t keyCode) {
  CondActions.push_back(std::make_unique<TSWFButtonCondAction>(conditions, keyCode));
  return *CondActions.back();
}

void TSWFDefineButton2::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  TrackAsMenu = be.ReadByte() & 1;
  const std::uint16_t actionOffset = be.ReadWord();
  ReadRecords(be, true);
  CondActions.clear();
  if (actionOffset == 0) return;
  const std::uint64_t tagEnd = be.Position() + be.BytesLeft();
  while (be.BytesLeft() > 0) {
    const std::uint64_t condStart = be.Position();
    const std::uint16_t size = be.ReadWord();
    const std::uint8_t b1 = be.ReadByte(), b2 = be.ReadByte();
    auto& cond = AddCondAction(static_cast<std::uint16_t>(b1 | (b2 & 1) << 8), static_cast<std::uint8_t>(b2 >> 1));
    // A condition spans its declared size; the last one (size 0) runs to the end of the tag.
    const std::uint64_t condEnd = size == 0 ? tagEnd : condStart + size;
    if (condEnd > tagEnd || condEnd < be.Position())
      throw ESWFFormatError("button condition " + std::to_string(CondActions.size()) + " declares " +
                            std::to_string(size) + " bytes, which do not fit the tag");
    ReadScript(be, cond, condEnd);
    if (be.Position() < condEnd) be.Skip(condEnd - be.Position());
    if (size == 0) break;
  }
}

void TSWFDefineButton2::WriteTagBody(TBitsEngine& be) {
  TStream& s = be.Stream();
  be.WriteWord(ButtonId);
  be.WriteByte(TrackAsMenu ? 1 : 0);
  const std::uint64_t offsetAt = s.Position();
  be.WriteWord(0);
  WriteRecords(be, true);
  auto patch = [&](std::uint64_t at, std::uint64_t value, const char* what) {
    if (value > 0xFFFF) throw ESWFRangeError(std::string(what) + " of " + std::to_string(value) + " bytes exceeds 65535");
    const std::uint64_t here = s.Position();
    s.SetPosition(at);
    be.WriteWord(static_cast<std::uint16_t>(value));
    s.SetPosition(here);
  };
  if (CondActions.empty()) return;
  patch(offsetAt, s.Position() - offsetAt, "button records");
  for (std::size_t i = 0; i < CondActions.size(); ++i) {
    auto& c = *CondActions[i];
    if (c.KeyCode > 127) throw ESWFRangeError("button key code " + std::to_string(c.KeyCode) + " beyond 127");
    const std::uint64_t condAt = s.Position();
    be.WriteWord(0);
    be.WriteByte(static_cast<std::uint8_t>(c.Conditions & 0xFF));
    be.WriteByte(static_cast<std::uint8_t>(c.KeyCode << 1 | ((c.Conditions >> 8) & 1)));
    TStringVersionScope strings(be, SWFVersion);
    c.WriteToStream(be);
    be.WriteByte(0);
    if (i + 1 < CondActions.size()) patch(condAt, s.Position() - condAt, "button condition");
  }
}

bool TSWFBasedButton::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  ids.push_back({&ButtonId, true});
  for (auto& r : ButtonRecords) ids.push_back({&r->CharacterId, false});
  return true;
}

// ---- DefineButtonCxform ---------------------------------------------------------------------

void TSWFDefineButtonCxform::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineButtonCxform*>(&source)) {
    ButtonId = s->ButtonId;
    ColorTransforms = s->ColorTransforms;
  }
}

void TSWFDefineButtonCxform::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  ColorTransforms.clear();
  while (be.BytesLeft() > 0) ColorTransforms.push_back(be.ReadColorTransform(false));
}

void TSWFDefineButtonCxform::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  for (auto cx : ColorTransforms) {
    cx.HasAlpha = false;
    be.WriteColorTransform(cx);
  }
}

// ---- DefineButtonSound ----------------------------------------------------------------------

bool TSWFDefineButtonSound::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  ids.push_back({&ButtonId, false});
  for (auto& sound : Sounds)
    if (sound.SoundId != 0) ids.push_back({&sound.SoundId, false});
  return true;
}

void TSWFDefineButtonSound::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineButtonSound*>(&source)) {
    ButtonId = s->ButtonId;
    for (int i = 0; i < 4; ++i) Sounds[i] = s->Sounds[i];
  }
}

void TSWFDefineButtonSound::SetSound(int transition, std::uint16_t soundId) {
  auto& s = Sounds[std::clamp(transition, 0, 3)];
  s.SoundId = soundId;
  s.SoundInfo.assign(1, 0);
}

bool TSWFDefineButtonSound::HasSounds() const {
  return std::any_of(std::begin(Sounds), std::end(Sounds), [](const auto& s) { return s.SoundId != 0; });
}

void TSWFDefineButtonSound::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  for (auto& s : Sounds) {
    s = {};
    s.SoundId = be.ReadWord();
    if (s.SoundId != 0) ReadSoundInfo(be, s.SoundInfo);
  }
}

void TSWFDefineButtonSound::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  for (auto& s : Sounds) {
    be.WriteWord(s.SoundId);
    if (s.SoundId == 0) continue;
    if (s.SoundInfo.empty()) be.WriteByte(0);
    else be.WriteBytes(s.SoundInfo.data(), s.SoundInfo.size());
  }
}

// ---- DefineSprite ---------------------------------------------------------------------------

void TSWFDefineSprite::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineSprite*>(&source);
  if (!s) return;
  SpriteId = s->SpriteId;
  FrameCount = s->FrameCount;
  ParseActions = s->ParseActions;
  SWFVersion = s->SWFVersion;
  ControlTags.clear();
  longHeaders_.clear();
  for (const auto& t : s->ControlTags) {
    std::unique_ptr<TSWFObject> copy;
    if (auto* raw = dynamic_cast<const TSWFByteCodeTag*>(t.get())) {
      auto r = std::make_unique<TSWFByteCodeTag>(raw->TagCode);
      r->Assign(*raw);
      copy = std::move(r);
    } else {
      copy = CreateTagObject(t->TagCode);
      copy->Assign(*t);
    }
    if (s->longHeaders_.count(t.get())) longHeaders_.insert(copy.get());
    ControlTags.push_back(std::move(copy));
  }
}

bool TSWFDefineSprite::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  std::vector<TCharacterIdSlot> all{{&SpriteId, true}};
  for (auto& t : ControlTags) {
    // A nested tag kept as bytes has its IDs found in the bytes: then so has the whole sprite.
    if (!t->CharacterIds(all) && TagTraits(t->TagCode).IdAt != TIdAt::None) return false;
  }
  ids.insert(ids.end(), all.begin(), all.end());
  return true;
}

std::uint8_t TSWFDefineSprite::MinVersion() const {
  std::uint8_t v = 3;
  for (const auto& t : ControlTags) v = std::max(v, t->MinVersion());
  return v;
}

void TSWFDefineSprite::SetSWFVersion(std::uint8_t version) {
  SWFVersion = version;
  for (auto& t : ControlTags) t->SetSWFVersion(version);
}

TSWFObject& TSWFDefineSprite::AddTag(std::unique_ptr<TSWFObject> tag) {
  ControlTags.push_back(std::move(tag));
  return *ControlTags.back();
}

std::uint16_t TSWFDefineSprite::CountFrames() const {
  std::size_t n = std::count_if(ControlTags.begin(), ControlTags.end(),
                                [](const auto& t) { return t->TagCode == kShowFrameCode; });
  return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
}

void TSWFDefineSprite::ReadFromStream(TBitsEngine& be) {
  ControlTags.clear();
  longHeaders_.clear();
  Problems.clear();
  SpriteId = be.ReadWord();
  FrameCount = be.ReadWord();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(data.data(), data.size());
  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::string where = "nested tag " + std::to_string(ControlTags.size()) + " at offset " + std::to_string(pos + 4);
    TTagHeader header;
    const auto status = ReadTagHeader(data.data() + pos, data.size() - pos, header);
    if (status == TTagHeaderStatus::Cut) throw ESWFFormatError(where + ": the tag header is cut off");
    const std::uint16_t code = header.Code;
    const std::uint32_t length = header.Length;
    const bool isLong = header.IsLong;
    if (status == TTagHeaderStatus::BodyPastEnd)
      throw ESWFFormatError(where + " (" + TagName(code) + "): body of " + std::to_string(length) +
                            " bytes runs past the end of the sprite");
    const std::size_t bodyAt = pos + header.Size();
    std::unique_ptr<TSWFObject> tag;
    std::string problem;
    if (code == kDefineSpriteCode) {
      auto raw = std::make_unique<TSWFByteCodeTag>(code);
      raw->Data.assign(data.begin() + static_cast<std::ptrdiff_t>(bodyAt),
                       data.begin() + static_cast<std::ptrdiff_t>(bodyAt + length));
      raw->BodySize = length;
      problem = "a DefineSprite inside a DefineSprite is not allowed";
      raw->Label = kKeptRawPrefix + problem;
      tag = std::move(raw);
    } else {
      tag = ReadTagObjectFromBytes(code, data.data() + bodyAt, length, SWFVersion, ParseActions, problem);
    }
    if (!problem.empty()) Problems.push_back(where + " (" + TagName(code) + "): " + problem + "; kept as raw bytes");
    if (isLong && length < 63) longHeaders_.insert(tag.get());
    ControlTags.push_back(std::move(tag));
    pos = bodyAt + length;
    if (code == kEndCode) break;
  }
  if (pos < data.size())
    throw ESWFFormatError(std::to_string(data.size() - pos) + " bytes after the sprite's end tag");
}

void TSWFDefineSprite::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SpriteId);
  be.WriteWord(FrameCount);
  be.FlushLastByte(true);
  TStream& out = be.Stream();
  for (auto& t : ControlTags) {
    // A sprite read from a file may hold one kept as bytes; we never make one.
    if (t->TagCode == kDefineSpriteCode && !dynamic_cast<TSWFByteCodeTag*>(t.get()))
      throw ESWFRangeError("a sprite cannot hold a DefineSprite");
    const std::vector<std::uint8_t> body = BodyBytes(*t);
    if (body.size() > UINT32_MAX) throw ESWFRangeError("nested tag body too large");
    const auto length = static_cast<std::uint32_t>(body.size());
    t->BodySize = length;
    const bool longForm = length >= 63 || longHeaders_.count(t.get()) > 0 || TagNeedsLongHeader(t->TagCode);
    WriteTagHeader(out, t->TagCode, length, longForm);
    out.Write(body.data(), body.size());
  }
  if (ControlTags.empty() || ControlTags.back()->TagCode != kEndCode) WriteTagHeader(out, kEndCode, 0, false);
}

}  // namespace glint
