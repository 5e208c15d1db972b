/*
 * Parses, writes and maps to XML the button tags (DefineButton, DefineButton2, DefineButtonCxform,
 * DefineButtonSound) and DefineSprite, and gives ReadTagObjectFromBytes, which parses one tag body
 * but keeps it as raw bytes when parsing throws or when writing it back does not reproduce the
 * input. DefineSprite's reader splits its body into nested tags and sends each through
 * ReadTagObjectFromBytes, collecting per-tag problems and remembering which short tags had long
 * headers so that writing gives them back. Both button kinds share TSWFBasedButton for records and
 * scripts; the XML methods pick the advanced form from the tag code. On the XML side, bit sets
 * become comma-separated names and SOUNDINFO bytes take the StartSound form.
 */
#include "swf/tags/SpriteButtonTags.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "swf/core/SWFErrors.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/SoundTags.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/SWFDocumentXML.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// Codes compared against nested tags' TagCode while reading and writing sprites.
constexpr std::uint16_t kEndCode = Code(TTagCode::End), kShowFrameCode = Code(TTagCode::ShowFrame),
                        kDefineSpriteCode = Code(TTagCode::DefineSprite);

// Serialises only a tag's body, with no header, into memory. FlushLastByte(true) writes out any
// partial byte. The engine's scope ends before the bytes are taken. Used for the round-trip check,
// for a sprite's nested tags, and to get SOUNDINFO bytes from a StartSound.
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
  // The low four flag bits say which optional fields follow: 0x01 in point (4 bytes), 0x02 out
  // point (4), 0x04 loop count (2), 0x08 envelope. Higher bits stay inside the flag byte that is
  // copied. For example, flags 0x06 gives n = 6.
  const std::uint8_t flags = be.ReadByte();
  std::size_t n = 0;
  if (flags & 0x01) n += 4;  // in point
  if (flags & 0x02) n += 4;  // out point
  if (flags & 0x04) n += 2;  // loop count
  // `out` holds the flag byte and then the fixed optional fields, read in one call.
  out.assign(1, flags);
  std::size_t at = 1;
  out.resize(1 + n);
  be.ReadBytes(out.data() + at, n);
  // Example: flags 0x0C with 3 points makes `out` the flag byte, 2 loop bytes, the count byte and
  // 24 point bytes, 28 bytes in all.
  if (flags & 0x08) {  // envelope: a count, then 8 bytes per point
    const std::uint8_t points = be.ReadByte();
    // Checked before the resize, so a count of up to 255 (at most 2040 bytes) cannot make the
    // reader go past what is left of the tag.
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
  // `problem` stays empty when the typed object is returned, and holds the reason whenever the raw
  // fallback is used.
  problem.clear();
  // The fallback holds the whole body in a TSWFByteCodeTag with the same code. Its label is
  // kKeptRawPrefix plus the reason, and writing it gives back the input bytes.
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
  // Only tag types that hold actions get the ParseActions choice.
  if (auto* place = dynamic_cast<TSWFPlaceObject2*>(object.get())) place->ParseActions = parseActions;
  else if (auto* action = dynamic_cast<TSWFDoAction*>(object.get())) action->ParseActions = parseActions;
  else if (auto* button = dynamic_cast<TSWFBasedButton*>(object.get())) button->ParseActions = parseActions;
  else if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(object.get())) sprite->ParseActions = parseActions;
  try {
    TMemoryStream in(body, length);
    TBitsEngine be(in);
    // Limits the reader to `length` bytes, so a body that claims more data than it has fails
    // instead of reading beyond it.
    TReadLimitScope limit(be, length);
    object->ReadFromStream(be);
    // Round trip: the parsed object is kept only if writing it out gives exactly the input. Any
    // difference, such as a field the object does not keep, falls back to raw with
    // kReencodeDiffers. When length is 0, memcmp is skipped.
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
  // The optional parts are reset first, so copying from a source without them leaves this record
  // without them. ColorTransform() and Filters() then create fresh objects to copy into.
  colorTransform_.reset();
  if (source.colorTransform_) ColorTransform().Assign(*source.colorTransform_);
  filters_.reset();
  if (source.filters_) Filters().Assign(*source.filters_);
}

// Created on first use with alpha on, to match the alpha terms an advanced record always stores.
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
  // States uses the low four bits in kStateNames order: Up 1, Over 2, Down 4, HitTest 8. A record
  // with none would write a flag byte of 0, which ReadRecords takes as the end of the records.
  if ((States & 15) == 0)
    throw ESWFRangeError("button record of character " + std::to_string(CharacterId) + " at depth " +
                         std::to_string(Depth) + " is shown in no state");
  // DefineButton records end after the matrix: players read anything more as the next record.
  const bool filters = advanced && filters_ && !filters_->Empty();
  const bool blend = advanced && HasBlendMode;
  // Bit 5 marks a blend mode and bit 4 a filter list. For example, States 9 with filters and no
  // blend gives 0x19. For DefineButton both bits are always 0.
  be.WriteByte(static_cast<std::uint8_t>(blend << 5 | filters << 4 | (States & 15)));
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
  be.WriteMatrix(Matrix.GetRec());
  if (!advanced) return;
  // An advanced record always carries a colour transform: a default-built one when none is set,
  // always written with alpha. Then come filters and blend mode, in the order ReadFromStream
  // expects.
  TSWFColorTransformRec cx = colorTransform_ ? colorTransform_->GetRec() : TSWFColorTransformRec{};
  cx.HasAlpha = true;
  be.WriteColorTransform(cx);
  if (filters) filters_->WriteFilterList(be);
  if (blend) be.WriteByte(BlendMode);
}

// The flag byte has already been read by ReadRecords, which needs it to spot the zero terminator.
// An advanced read always creates a colour transform.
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
  // The base part is always assigned; the button fields and deep-copied records only when the
  // source is a TSWFBasedButton.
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
  // The zero byte ends the record list; ReadRecords stops on it.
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

// Reads the script bytes from the current position up to `end`, with strings read by SWFVersion.
// Nothing is read when end <= pos.
void TSWFBasedButton::ReadScript(TBitsEngine& be, TSWFActionList& list, std::uint64_t end) {
  TStringVersionScope strings(be, SWFVersion);
  const std::uint64_t pos = be.Position();
  if (end <= pos) return;
  if (ParseActions) {
    ReadActionList(be, list, end - pos);
    return;
  }
  // Unparsed case: Data is non-empty here because end > pos. The final zero byte is dropped
  // because WriteTagBody appends one, so a round trip keeps the bytes. A script that is only that
  // zero adds nothing to the list.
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

// Never below 3; raised by whatever the actions need.
std::uint8_t TSWFDefineButton::MinVersion() const { return std::max<std::uint8_t>(3, Actions.MinVersion()); }

void TSWFDefineButton::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  ReadRecords(be, false);
  Actions.Clear();
  // DefineButton's actions run to the end of the tag.
  ReadScript(be, Actions, be.Position() + be.BytesLeft());
}

void TSWFDefineButton::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  WriteRecords(be, false);
  TStringVersionScope strings(be, SWFVersion);
  Actions.WriteToStream(be);
  // This end byte balances the one ReadScript drops.
  be.WriteByte(0);
}

void TSWFDefineButton2::Assign(const TBasedSWFObject& source) {
  TSWFBasedButton::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineButton2*>(&source);
  if (!s) return;
  TrackAsMenu = s->TrackAsMenu;
  CondActions.clear();
  // Each condition is copied by adding one with the same conditions and key, then copying its
  // actions into it.
  for (const auto& c : s->CondActions) CopyActionList(*c, AddCondAction(c->Conditions, c->KeyCode));
}

// Starts at 3, raised by each condition's actions, and raised to 8 when any record reports
// IsAdvanced.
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
  // Only zero versus non-zero matters: the conditions are read from wherever the records end, not
  // from the offset's value.
  const std::uint16_t actionOffset = be.ReadWord();
  ReadRecords(be, true);
  CondActions.clear();
  if (actionOffset == 0) return;
  const std::uint64_t tagEnd = be.Position() + be.BytesLeft();
  while (be.BytesLeft() > 0) {
    const std::uint64_t condStart = be.Position();
    const std::uint16_t size = be.ReadWord();
    // b1 holds condition bits 0 to 7. Bit 0 of b2 is condition bit 8, and its upper seven bits are
    // the key code. For example, b1 0x01 and b2 0x41 give conditions 0x101 and key 32.
    const std::uint8_t b1 = be.ReadByte(), b2 = be.ReadByte();
    auto& cond = AddCondAction(static_cast<std::uint16_t>(b1 | (b2 & 1) << 8), static_cast<std::uint8_t>(b2 >> 1));
    // A condition spans its declared size; the last one (size 0) runs to the end of the tag.
    const std::uint64_t condEnd = size == 0 ? tagEnd : condStart + size;
    // A condEnd below the current position means a declared size smaller than the 4 header bytes.
    // A condEnd past tagEnd overflows the tag. Both throw.
    if (condEnd > tagEnd || condEnd < be.Position())
      throw ESWFFormatError("button condition " + std::to_string(CondActions.size()) + " declares " +
                            std::to_string(size) + " bytes, which do not fit the tag");
    ReadScript(be, cond, condEnd);
    // Skips bytes the script left unread, so the next condition starts at its declared position.
    if (be.Position() < condEnd) be.Skip(condEnd - be.Position());
    if (size == 0) break;
  }
}

void TSWFDefineButton2::WriteTagBody(TBitsEngine& be) {
  TStream& s = be.Stream();
  be.WriteWord(ButtonId);
  be.WriteByte(TrackAsMenu ? 1 : 0);
  // Placeholder for the action offset, patched once the records are written.
  const std::uint64_t offsetAt = s.Position();
  be.WriteWord(0);
  WriteRecords(be, true);
  // Writes a 16-bit value back at an earlier position and then returns to the current one. Values
  // above 65535 throw ESWFRangeError naming what overflowed.
  auto patch = [&](std::uint64_t at, std::uint64_t value, const char* what) {
    if (value > 0xFFFF) throw ESWFRangeError(std::string(what) + " of " + std::to_string(value) + " bytes exceeds 65535");
    const std::uint64_t here = s.Position();
    s.SetPosition(at);
    be.WriteWord(static_cast<std::uint16_t>(value));
    s.SetPosition(here);
  };
  // With no conditions the offset stays 0, which ReadFromStream reads as no actions.
  if (CondActions.empty()) return;
  // The offset counts from the offset field itself. For example, a field at 3 and records ending
  // at 40 give 37.
  patch(offsetAt, s.Position() - offsetAt, "button records");
  for (std::size_t i = 0; i < CondActions.size(); ++i) {
    auto& c = *CondActions[i];
    // The key code must fit the 7 upper bits of the second condition byte.
    if (c.KeyCode > 127) throw ESWFRangeError("button key code " + std::to_string(c.KeyCode) + " beyond 127");
    const std::uint64_t condAt = s.Position();
    be.WriteWord(0);
    be.WriteByte(static_cast<std::uint8_t>(c.Conditions & 0xFF));
    be.WriteByte(static_cast<std::uint8_t>(c.KeyCode << 1 | ((c.Conditions >> 8) & 1)));
    TStringVersionScope strings(be, SWFVersion);
    c.WriteToStream(be);
    be.WriteByte(0);
    // Each size covers its own 4 header bytes, the actions and the end byte. The last condition's
    // size stays 0, which means it runs to the end of the tag.
    if (i + 1 < CondActions.size()) patch(condAt, s.Position() - condAt, "button condition");
  }
}

// The button's own ID gets true and each record's character gets false, the same split DefineSound
// (true) and StartSound (false) make for their sound IDs.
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
  // Taken by value, so HasAlpha can be cleared for writing without changing the stored entries.
  for (auto cx : ColorTransforms) {
    cx.HasAlpha = false;
    be.WriteColorTransform(cx);
  }
}

// ---- DefineButtonSound ----------------------------------------------------------------------

bool TSWFDefineButtonSound::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  // ButtonId gets false because this tag refers to a button defined elsewhere. A SoundId of 0
  // marks an empty slot and is skipped.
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
  // Out-of-range transitions are clamped, so 7 goes to slot 3 and -1 to slot 0. SoundInfo becomes
  // one zero flag byte, a record with no options.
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
    // Each slot is reset. A SOUNDINFO record follows only a non-zero sound ID.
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
    // An empty SoundInfo is written as a single zero flag byte, so the slot still has a full
    // record.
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
    // A raw tag is copied as raw with its own code, since CreateTagObject would give a typed
    // object. longHeaders_ is keyed by pointer, so it is rebuilt from the copies' pointers.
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
  // IDs are gathered locally, so `ids` is left unchanged when false is returned. A false from a
  // tag with no ID position (TIdAt::None) does not count.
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
  // Number of ShowFrame tags, capped at 65535 to fit the field.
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
  // The rest of the body is copied out once; nested tags are parsed from this buffer.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(be.BytesLeft()));
  be.ReadBytes(data.data(), data.size());
  std::size_t pos = 0;
  while (pos < data.size()) {
    // The offset adds 4 for the sprite ID and frame count that come before this buffer in the tag
    // body.
    const std::string where = "nested tag " + std::to_string(ControlTags.size()) + " at offset " + std::to_string(pos + 4);
    TTagHeader header;
    const auto status = ReadTagHeader(data.data() + pos, data.size() - pos, header);
    // A cut-off header or an over-long body throws for the whole sprite. Through
    // ReadTagObjectFromBytes, that keeps the sprite as raw bytes.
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
    // A nested DefineSprite is never parsed; it is kept as raw bytes and reported as a problem.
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
    // A long header on a body under 63 bytes is remembered, so WriteTagBody writes it long again;
    // from 63 bytes on the long form is needed anyway.
    if (isLong && length < 63) longHeaders_.insert(tag.get());
    ControlTags.push_back(std::move(tag));
    pos = bodyAt + length;
    // An End tag stops the loop. Without one, the loop ends at the end of the buffer with no
    // error.
    if (code == kEndCode) break;
  }
  if (pos < data.size())
    throw ESWFFormatError(std::to_string(data.size() - pos) + " bytes after the sprite's end tag");
}

void TSWFDefineSprite::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SpriteId);
  be.WriteWord(FrameCount);
  // Flushed because the headers and bodies below go straight to the stream, past the engine.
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
    // Long form when the body is 63 bytes or more, when it was long in the input, or when the tag
    // type needs it.
    const bool longForm = length >= 63 || longHeaders_.count(t.get()) > 0 || TagNeedsLongHeader(t->TagCode);
    WriteTagHeader(out, t->TagCode, length, longForm);
    out.Write(body.data(), body.size());
  }
  // An End tag is appended when missing, so an empty sprite writes only End.
  if (ControlTags.empty() || ControlTags.back()->TagCode != kEndCode) WriteTagHeader(out, kEndCode, 0, false);
}

// ---- XML form --------------------------------------------------------------------------------

namespace {

// The array index is the bit number in States.
constexpr const char* kStateNames[] = {"Up", "Over", "Down", "HitTest"};  // bit order
constexpr const char* kConditionNames[] = {"IdleToOverUp",      "OverUpToIdle",      "OverUpToOverDown",
                                           "OverDownToOverUp",  "OutDownToOverDown", "OverDownToOutDown",
                                           "OutDownToIdle",     "IdleToOverDown",    "OverDownToIdle"};
// The element of each DefineButtonSound transition, in the order of Sounds.
constexpr const char* kSoundTransitionNames[] = {"OverUpToIdle", "IdleToOverUp", "OverUpToOverDown", "OverDownToOverUp"};

// Example: bits 9 with kStateNames give "Up, HitTest". Bits at or above N are ignored.
template <std::size_t N>
std::string JoinNames(std::uint32_t bits, const char* const (&names)[N]) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (!(bits & (1u << i))) continue;
    if (!text.empty()) text += ", ";
    text += names[i];
  }
  return text;
}

// Names separated by commas, ignoring blanks and letter case. An unknown name is an error, and so
// is an empty set unless `emptyAllowed`.
template <std::size_t N>
std::uint32_t ReadNames(const TXMLNode& node, const char* attribute, const char* const (&names)[N], const char* what,
                        bool emptyAllowed = false) {
  // Example: " up ,HitTest" gives 9. A blank attribute gives 0. An empty word from ",," or a
  // trailing comma matches no name and fails. A repeated name just sets its bit again.
  std::string text = RequiredAttribute(node, attribute);
  std::uint32_t bits = 0;
  std::size_t start = 0;
  bool blank = text.find_first_not_of(" \t") == std::string::npos;
  while (!blank && start <= text.size()) {
    std::size_t comma = std::min(text.find(',', start), text.size());
    std::string word;
    for (std::size_t i = start; i < comma; ++i)
      if (text[i] != ' ' && text[i] != '\t') word += text[i];
    auto it = std::find_if(std::begin(names), std::end(names), [&](const char* n) { return SameText(word, n); });
    if (it == std::end(names)) XMLFail(node, "unknown " + std::string(what) + " \"" + word + "\" in \"" + attribute + "\"");
    bits |= 1u << (it - std::begin(names));
    start = comma + 1;
  }
  if (bits == 0 && !emptyAllowed) XMLFail(node, "no " + std::string(what) + " in \"" + attribute + "\"");
  return bits;
}

// BlendMode, ColorTransform and Filters are written only in the advanced form. The transform is
// copied, so forcing alpha leaves the record unchanged. An empty filter list gets no element.
void WriteButtonRecordXML(TXMLNode& parent, TSWFButtonRecord& r, bool advanced) {
  TXMLNode node = parent.AddChild("ButtonRecord");
  node.SetAttributeInt("ID", r.CharacterId);
  node.SetAttributeInt("Depth", r.Depth);
  node.SetAttribute("State", JoinNames(r.States & 15u, kStateNames));
  if (advanced && r.HasBlendMode) node.SetAttributeInt("BlendMode", r.BlendMode);
  WriteXMLMatrix(node, r.Matrix);
  if (!advanced) return;
  if (const TSWFColorTransform* cx = r.FindColorTransform()) {
    TSWFColorTransformRec rec = cx->GetRec();
    rec.HasAlpha = true;  // stored with alpha terms, whatever the object says
    TSWFColorTransform stored;
    stored.SetRec(rec);
    WriteXMLColorTransform(node, stored);
  }
  if (const TSWFFilterList* filters = r.FindFilters(); filters && !filters->Empty()) {
    TXMLNode list = node.AddChild("Filters");
    WriteFilterListXML(list, *filters);
  }
}

void ReadButtonRecordXML(const TXMLNode& node, TSWFButtonRecord& r, bool advanced) {
  // The allowed attributes and child elements depend on the form, so DefineButton records reject
  // the advanced-only parts.
  if (advanced) {
    CheckXMLAttributes(node, {"ID", "Depth", "State", "BlendMode"});
    XMLChildElements(node, {"Matrix", "ColorTransform", "Filters"});
  } else {
    CheckXMLAttributes(node, {"ID", "Depth", "State"});
    XMLChildElements(node, {"Matrix"});
  }
  r.CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  r.Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
  // A record shown in no state would read as the end of the records.
  r.States = static_cast<std::uint8_t>(ReadNames(node, "State", kStateNames, "state"));
  r.Matrix = ReadXMLMatrix(node);
  if (!advanced) return;
  // SetBlendMode is used for a value in 0..255.
  if (auto mode = FindXMLInt(node, "BlendMode", 0, 255)) r.SetBlendMode(static_cast<std::uint8_t>(*mode));
  if (node.FirstChild("ColorTransform")) {
    TSWFColorTransform t = ReadXMLColorTransform(node);
    // Alpha is required because writing always stores alpha terms, so a transform without alpha
    // would not read back as given.
    if (!t.HasAlpha()) XMLFail(node.FirstChild("ColorTransform"), "a button record's colour transform always has alpha");
    r.ColorTransform().Assign(t);
  }
  if (TXMLNode filters = node.FirstChild("Filters")) ReadFilterListXML(filters, r.Filters());
}

}  // namespace

void TSWFBasedButton::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  // The form comes from the tag code. The static_casts below expect DefineButton2 objects to be
  // TSWFDefineButton2 and the rest TSWFDefineButton.
  const bool advanced = TagCode == Code(TTagCode::DefineButton2);
  node.SetAttributeInt("ID", ButtonId);
  if (advanced && static_cast<TSWFDefineButton2*>(this)->TrackAsMenu) node.SetAttributeBool("TrackAsMenu", true);
  for (auto& r : ButtonRecords) WriteButtonRecordXML(node, *r, advanced);
  if (!advanced) {
    TSWFActionList& actions = static_cast<TSWFDefineButton*>(this)->Actions;
    if (actions.Empty()) return;
    TXMLNode list = node.AddChild("EventActions");
    WriteActionListXML(list, actions, settings);
    return;
  }
  auto& conditions = static_cast<TSWFDefineButton2*>(this)->CondActions;
  if (conditions.empty()) return;
  TXMLNode list = node.AddChild("EventActions");
  for (auto& c : conditions) {
    TXMLNode child = list.AddChild("Actions");
    // Condition bits past the nine names are not written. KeyCode appears only when non-zero.
    child.SetAttribute("Event", JoinNames(c->Conditions, kConditionNames));
    if (c->KeyCode != 0) child.SetAttributeInt("KeyCode", c->KeyCode);
    WriteActionListXML(child, *c, settings);
  }
}

void TSWFBasedButton::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  const bool advanced = TagCode == Code(TTagCode::DefineButton2);
  if (advanced) CheckXMLAttributes(node, {"ID", "TrackAsMenu"});
  else CheckXMLAttributes(node, {"ID"});
  ButtonId = ReadXMLInt<std::uint16_t>(node, "ID");
  ButtonRecords.clear();
  TXMLNode events;
  // EventActions may appear at most once, and only after every ButtonRecord.
  for (const TXMLNode& child : XMLChildElements(node, {"ButtonRecord", "EventActions"})) {
    if (child.Name() == "EventActions") {
      if (events) XMLFail(child, "given twice");
      events = child;
      continue;
    }
    if (events) XMLFail(child, "button records come before \"EventActions\"");
    auto r = std::make_unique<TSWFButtonRecord>();
    ReadButtonRecordXML(child, *r, advanced);
    ButtonRecords.push_back(std::move(r));
  }
  if (!advanced) {
    TSWFActionList& actions = static_cast<TSWFDefineButton*>(this)->Actions;
    actions.Clear();
    if (events) ReadActionListXML(events, actions, settings);
    return;
  }
  auto* button2 = static_cast<TSWFDefineButton2*>(this);
  button2->TrackAsMenu = ReadXMLBoolOr(node, "TrackAsMenu", false);
  button2->CondActions.clear();
  if (!events) return;
  CheckXMLAttributes(events, {});
  for (const TXMLNode& child : XMLChildElements(events, {"Actions"})) {
    CheckXMLAttributes(child, {"Event", "KeyCode", "File", "FileType"});
    // Key codes are limited to 0..127 to fit the 7 bits WriteTagBody allows.
    auto key = static_cast<std::uint8_t>(FindXMLInt(child, "KeyCode", 0, 127).value_or(0));
    // A key alone is a condition; no transition and no key would never run.
    auto conditions = static_cast<std::uint16_t>(ReadNames(child, "Event", kConditionNames, "condition", key != 0));
    ReadActionListXML(child, button2->AddCondAction(conditions, key), settings);
  }
}

void TSWFDefineButtonCxform::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", ButtonId);
  for (auto rec : ColorTransforms) {
    // Cleared on each copy, since a DefineButtonCxform stores no alpha terms.
    rec.HasAlpha = false;
    TSWFColorTransform t;
    t.SetRec(rec);
    WriteXMLColorTransform(node, t);
  }
}

void TSWFDefineButtonCxform::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"ID"});
  ButtonId = ReadXMLInt<std::uint16_t>(node, "ID");
  ColorTransforms.clear();
  for (const TXMLNode& child : XMLChildElements(node, {"ColorTransform"})) {
    TSWFColorTransformRec rec = ReadXMLColorTransformElement(child).GetRec();
    // Alpha is rejected, since WriteTagBody would drop it.
    if (rec.HasAlpha) XMLFail(child, "the colour transforms of a DefineButtonCxform have no alpha (\"Alpha\" false)");
    ColorTransforms.push_back(rec);
  }
}

void TSWFDefineButtonSound::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", ButtonId);
  for (int i = 0; i < 4; ++i) {
    const TSWFButtonSoundInfo& sound = Sounds[i];
    if (sound.SoundId == 0) continue;
    // The SOUNDINFO bytes in the StartSound form.
    TSWFStartSound start;
    // An empty SoundInfo is read as one zero flag byte, as WriteTagBody writes it. Going through a
    // StartSound gives this element the same form as a StartSound element.
    std::vector<std::uint8_t> bytes = sound.SoundInfo.empty() ? std::vector<std::uint8_t>{0} : sound.SoundInfo;
    TMemoryStream in(std::move(bytes));
    TBitsEngine be(in);
    // Limits reading to these bytes, so a malformed SOUNDINFO throws instead of reading past them.
    TReadLimitScope limit(be, in.Size());
    start.ReadSoundInfo(be);
    start.SoundId = sound.SoundId;
    TXMLNode child = node.AddChild(kSoundTransitionNames[i]);
    start.WriteToXML(child, settings);
  }
}

void TSWFDefineButtonSound::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID"});
  ButtonId = ReadXMLInt<std::uint16_t>(node, "ID");
  for (auto& s : Sounds) s = {};
  for (TXMLNode child : XMLChildElements(node, {"OverUpToIdle", "IdleToOverUp", "OverUpToOverDown", "OverDownToOverUp"})) {
    // Index into kSoundTransitionNames, which follows the order of Sounds.
    const int i = static_cast<int>(std::find_if(std::begin(kSoundTransitionNames), std::end(kSoundTransitionNames),
                                                [&](const char* n) { return child.Name() == n; }) -
                                   std::begin(kSoundTransitionNames));
    if (Sounds[i].SoundId != 0) XMLFail(child, "given twice");
    TSWFStartSound start;
    start.ReadFromXML(child, settings);
    if (start.SoundId == 0) XMLFail(child, "a transition sound needs a sound \"ID\" other than 0");
    Sounds[i].SoundId = start.SoundId;
    // The StartSound body is taken whole, then trimmed to SOUNDINFO, so the bytes follow the XML
    // read above.
    Sounds[i].SoundInfo = BodyBytes(start);
    Sounds[i].SoundInfo.erase(Sounds[i].SoundInfo.begin(), Sounds[i].SoundInfo.begin() + 2);  // the ID
  }
}

void TSWFDefineSprite::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", SpriteId);
  node.SetAttributeInt("FrameCount", FrameCount);  // as stored: it may differ from the ShowFrame tags
  for (auto& t : ControlTags) {
    TXMLNode element = WriteTagXML(node, *t, settings, SWFVersion);
    // The Long header form is written only where it was recorded and the tag does not need it
    // anyway.
    if (longHeaders_.count(t.get()) > 0 && !TagNeedsLongHeader(t->TagCode)) SetXMLHeaderForm(element, TXMLHeaderForm::Long);
  }
}

void TSWFDefineSprite::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "FrameCount"});
  SpriteId = ReadXMLInt<std::uint16_t>(node, "ID");
  ControlTags.clear();
  longHeaders_.clear();
  Problems.clear();
  for (const TXMLNode& child : XMLChildElements(node)) {
    std::unique_ptr<TSWFObject> tag = CreateTagFromXMLName(child.Name());
    if (!tag) XMLFail(child, "unknown tag inside \"DefineSprite\"");
    // Kept as bytes it may stand (files have it); as a typed element it would nest without end.
    if (tag->TagCode == kDefineSpriteCode && !dynamic_cast<TSWFByteCodeTag*>(tag.get()))
      XMLFail(child, "a DefineSprite inside a DefineSprite");
    // Nested tags get the sprite's SWF version before reading; PlaceObject2's SWFVersion field is
    // also set directly.
    tag->SetSWFVersion(SWFVersion);
    if (auto* place = dynamic_cast<TSWFPlaceObject2*>(tag.get())) place->SWFVersion = SWFVersion;
    TXMLNode element = child;
    // The header form is taken off before the tag reads its element. Only Long or no form is
    // accepted; Short is rejected.
    const TXMLHeaderForm header = TakeXMLHeaderForm(element);
    if (header == TXMLHeaderForm::Short) XMLFail(child, "a sprite's tags take the \"Header\" \"Long\" only");
    tag->ReadFromXML(element, settings);
    SetXMLHeaderForm(element, header);  // the element stays as it was
    if (header == TXMLHeaderForm::Long) longHeaders_.insert(tag.get());
    ControlTags.push_back(std::move(tag));
  }
  // FrameCount is read when the attribute is present and in 0..65535; otherwise it is counted from
  // the ShowFrame tags.
  FrameCount = FindXMLInt(node, "FrameCount", 0, 65535).has_value() ? ReadXMLInt<std::uint16_t>(node, "FrameCount")
                                                                     : CountFrames();
}

}  // namespace glint
