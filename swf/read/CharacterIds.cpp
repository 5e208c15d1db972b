// Character IDs in tag bodies, and renumbering them. Tag classes report their own IDs
// (TSWFObject::CharacterIds); the walker below finds them in the bytes of the tags the library
// still keeps as bytes (sounds, buttons, sprites, morph shapes, video). Bytes of a modelled tag
// (a record read without object, a tag nested in a sprite) are read into their class to find them.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObject.h"
#include "swf/tags/TagTable.h"

namespace glint {

namespace {

class TIdWalker {
 public:
  TIdWalker(const std::uint8_t* body, std::size_t size) : stream_(body, size), be_(stream_) {}

  std::vector<TCharacterIdField> Fields;

  void Walk(std::uint16_t code);
  // Only the ID in front, for the codes that have one there.
  void Front(std::uint16_t code) {
    const TTagTraits traits = TagTraits(code);
    if (traits.IdAt == TIdAt::Front) Id(traits.DefinesCharacter);
  }

 private:
  std::uint16_t Id(bool definition) {
    be_.FlushLastByte(false);
    std::size_t at = static_cast<std::size_t>(stream_.Position());
    std::uint16_t id = be_.ReadWord();
    Fields.push_back({at, definition, id});
    return id;
  }
  std::uint16_t Ref() { return Id(false); }
  void Def() { Id(true); }
  void Skip(std::uint64_t n) { be_.Skip(n); }
  std::uint8_t Byte() { return be_.ReadByte(); }
  std::uint16_t Count(bool extended) {
    std::uint16_t n = be_.ReadByte();
    if (n == 0xFF && extended) n = be_.ReadWord();
    return n;
  }
  void Gradient(int shape, bool morph) {
    int n = be_.ReadByte() & 0x0F;
    Skip(static_cast<std::uint64_t>(n) * (morph ? 10 : (shape >= 3 ? 5 : 4)));
  }
  void FillStyle(int shape, bool morph);
  void FillStyles(int shape, bool morph) {
    std::uint16_t n = Count(shape >= 2 || morph);
    for (std::uint16_t i = 0; i < n; ++i) FillStyle(shape, morph);
  }
  void LineStyles(int shape, bool morph);
  void MorphShape(bool second);
  void Button(bool second);
  void FilterList();
  void SoundInfo();

  TMemoryStream stream_;
  TBitsEngine be_;
};

void TIdWalker::FillStyle(int shape, bool morph) {
  std::uint8_t type = Byte();
  switch (type) {
    case 0x00:
      Skip(morph ? 8 : (shape >= 3 ? 4 : 3));
      break;
    case 0x10: case 0x12: case 0x13:
      be_.ReadMatrix();
      if (morph) be_.ReadMatrix();
      Gradient(shape, morph);
      if (type == 0x13) Skip(morph ? 4 : 2);
      break;
    case 0x40: case 0x41: case 0x42: case 0x43:
      Ref();
      be_.ReadMatrix();
      if (morph) be_.ReadMatrix();
      break;
    default:
      throw ESWFFormatError("fill style type " + std::to_string(type) + " is unknown");
  }
}

void TIdWalker::LineStyles(int shape, bool morph) {
  std::uint16_t n = Count(shape >= 2 || morph);
  for (std::uint16_t i = 0; i < n; ++i) {
    if (shape < 4) {  // DefineShape 1-3 and DefineMorphShape: widths and colours
      Skip(morph ? 12 : (shape == 3 ? 6 : 5));
      continue;
    }
    Skip(morph ? 4 : 2);  // width(s)
    std::uint8_t flags = Byte();
    Skip(1);
    if (((flags >> 4) & 3) == 2) Skip(2);  // miter limit
    if (flags & 0x08) FillStyle(shape, morph);
    else Skip(morph ? 8 : 4);
  }
}

void TIdWalker::MorphShape(bool second) {
  Def();
  be_.ReadRect();
  be_.ReadRect();
  if (second) {
    be_.ReadRect();
    be_.ReadRect();
    Skip(1);
  }
  Skip(4);  // offset of the end edges
  FillStyles(second ? 4 : 3, true);
  LineStyles(second ? 4 : 1, true);
}

void TIdWalker::FilterList() {
  int n = Byte();
  for (int i = 0; i < n; ++i) {
    std::uint8_t id = Byte();
    switch (id) {
      case 0: Skip(23); break;  // drop shadow
      case 1: Skip(9); break;   // blur
      case 2: Skip(15); break;  // glow
      case 3: Skip(27); break;  // bevel
      case 4: case 7: {         // gradient glow, gradient bevel
        int colors = Byte();
        Skip(5ull * colors + 19);
        break;
      }
      case 5: {  // convolution
        int x = Byte(), y = Byte();
        Skip(8 + 4ull * x * y + 5);
        break;
      }
      case 6: Skip(80); break;  // colour matrix
      default: throw ESWFFormatError("filter ID " + std::to_string(id) + " is unknown");
    }
  }
}

void TIdWalker::Button(bool second) {
  Def();
  if (second) Skip(3);  // flags, offset of the actions
  for (;;) {
    std::uint8_t flags = Byte();
    if (flags == 0) return;
    Ref();
    Skip(2);  // depth
    be_.ReadMatrix();
    if (!second) continue;
    be_.ReadColorTransform(true);
    if (flags & 0x10) FilterList();
    if (flags & 0x20) Skip(1);  // blend mode
  }
}

void TIdWalker::SoundInfo() {
  std::uint8_t flags = Byte();
  if (flags & 0x01) Skip(4);
  if (flags & 0x02) Skip(4);
  if (flags & 0x04) Skip(2);
  if (flags & 0x08) Skip(8ull * Byte());
}

void TIdWalker::Walk(std::uint16_t code) {
  switch (code) {
    case Code(TTagCode::DefineMorphShape): MorphShape(false); break;
    case Code(TTagCode::DefineMorphShape2): MorphShape(true); break;
    case Code(TTagCode::DefineButton): Button(false); break;
    case Code(TTagCode::DefineButton2): Button(true); break;
    case Code(TTagCode::DefineEditText): {  // its ID, bounds, flags, then the font when it has one
      Def();
      be_.ReadRect();
      const std::uint8_t flags = Byte();
      Skip(1);
      if (flags & 0x01) Ref();
      break;
    }
    case Code(TTagCode::DefineButtonSound):  // the button and its four state sounds
      Ref();
      for (int i = 0; i < 4; ++i)
        if (Ref() != 0) SoundInfo();
      break;
    default:
      // The rest hold at most the one ID in front, which the tag table knows.
      if (TagTraits(code).IdAt == TIdAt::Inside)
        throw ESWFFormatError("the IDs of " + TagName(code) + " are only found through its class");
      Front(code);
      break;
  }
}

void PatchWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t WordAt(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The body read into its class, when the class reports its IDs and writes the body back byte for
// byte; otherwise null (the reason in *why).
std::unique_ptr<TSWFObject> ReadModelled(std::uint16_t code, const std::uint8_t* body, std::size_t size,
                                         std::uint8_t version, std::string* why) {
  std::unique_ptr<TSWFObject> object = CreateTagObject(code);
  std::vector<TCharacterIdSlot> probe;
  if (!object->CharacterIds(probe)) return nullptr;
  try {
    TMemoryStream stream(body, size);
    TBitsEngine be(stream);
    TReadLimitScope limit(be, size);
    object->SetSWFVersion(version);
    object->BodySize = static_cast<std::uint32_t>(size);
    object->ReadFromStream(be);
    std::vector<std::uint8_t> again = EncodeTagBody(*object);
    if (again.size() == size && std::equal(again.begin(), again.end(), body)) return object;
    // Its only ID is its own, in front (a font, a shape without bitmap fills): the walker finds it.
    std::vector<TCharacterIdSlot> slots;
    object->CharacterIds(slots);
    if (slots.size() == 1 && slots[0].IsDefinition && TagTraits(code).IdAt == TIdAt::Front) return nullptr;
    if (code == TTagCode::DefineEditText) return nullptr;  // the walker knows its font
    if (why) *why = "its class would write it differently";
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    if (why) *why = e.what();
  }
  return nullptr;
}

// Calls fn(code, bodyOffset, length) for each complete tag framed in body[start, size).
template <typename F>
void ForEachNestedTag(std::vector<std::uint8_t>& body, std::size_t start, F fn) {
  std::size_t pos = start;
  TTagHeader header;
  while (ReadTagHeader(body.data() + pos, body.size() - pos, header) == TTagHeaderStatus::Ok) {
    fn(header.Code, pos + header.Size(), static_cast<std::size_t>(header.Length));
    pos += header.Size() + header.Length;
  }
}

}  // namespace

std::vector<TCharacterIdField> FindCharacterIds(std::uint16_t code, const std::uint8_t* body, std::size_t size,
                                                std::string* error, std::uint8_t version) {
  std::string why;
  if (std::unique_ptr<TSWFObject> object = ReadModelled(code, body, size, version, &why)) {
    // Each ID's place in the bytes: the first byte that changes when the ID does.
    std::vector<TCharacterIdSlot> slots;
    object->CharacterIds(slots);
    std::vector<TCharacterIdField> fields;
    for (const TCharacterIdSlot& slot : slots) {
      const std::uint16_t id = *slot.Id;
      *slot.Id = static_cast<std::uint16_t>(id + 1);
      std::vector<std::uint8_t> moved = EncodeTagBody(*object);
      *slot.Id = id;
      auto at = std::mismatch(moved.begin(), moved.end(), body, body + size);
      if (moved.size() != size || at.first == moved.end()) {
        if (error) *error = TagName(code) + " does not write its character IDs where it reports them";
        break;
      }
      fields.push_back({static_cast<std::size_t>(at.first - moved.begin()), slot.IsDefinition, id});
    }
    return fields;
  }
  TIdWalker walker(body, size);
  try {
    if (!why.empty()) {
      // A modelled tag that does not read: only the ID in front can still be found.
      walker.Front(code);
      throw ESWFFormatError("the body does not read (" + why + ")");
    } else {
      walker.Walk(code);
    }
  } catch (const ESWFFormatError& e) {
    if (error) *error = e.what();
  }
  return std::move(walker.Fields);
}

int TSWFStreamReader::RenumberCharacters(int firstId) {
  // Where one ID is kept: a field of a tag object, or two bytes of a body.
  struct TPlace {
    std::uint16_t* field;
    std::uint8_t* bytes;
    std::uint16_t Get() const { return field ? *field : WordAt(bytes); }
    void Set(std::uint16_t v) const {
      if (field) *field = v;
      else PatchWord(bytes, v);
    }
  };
  // A top-level tag: its object when that reports its IDs, else the bytes of its body, patched in
  // place and read again.
  struct TUnit {
    TSWFTagInfo* rec = nullptr;
    std::vector<std::uint8_t> bytes;
    bool bytesChanged = false;
    std::vector<std::pair<TPlace, bool>> ids;  // place, is definition
  };
  TMemoryStream& body = GetBodyStream();
  std::vector<TUnit> units;
  units.reserve(TagList.size());
  for (auto& rec : TagList) {
    TUnit& u = units.emplace_back();
    u.rec = rec.get();
    TSWFObject* object = rec->SWFObject();
    std::vector<TCharacterIdSlot> slots;
    if (object && object->CharacterIds(slots)) {
      for (const auto& slot : slots) u.ids.push_back({{slot.Id, nullptr}, slot.IsDefinition});
      continue;
    }
    if (object) {
      u.bytes = EncodeTagBody(*object);
    } else {
      std::size_t from = rec->Position + (rec->IsLongHeader ? 6 : 2);
      if (from + rec->BodySize > body.Size()) throw std::logic_error("tag record lies outside the body");
      u.bytes.assign(body.Data() + from, body.Data() + from + rec->BodySize);
    }
  }
  auto fieldsOf = [this](std::uint16_t code, std::uint8_t* p, std::size_t n, std::size_t index) {
    std::string error;
    std::vector<std::pair<TPlace, bool>> places;
    for (const auto& f : FindCharacterIds(code, p, n, &error, Version()))
      places.push_back({{nullptr, p + f.Offset}, f.IsDefinition});
    if (!error.empty())
      Problem("renumbering " + TagName(code) + " (tag " + std::to_string(index) + "): " + error +
              "; IDs after that point are left as they are");
    return places;
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    TUnit& u = units[i];
    if (!u.bytes.empty() || !u.rec->SWFObject()) u.ids = fieldsOf(u.rec->TagCode, u.bytes.data(), u.bytes.size(), i);
  }

  // Pass 1: definitions get the new IDs in file order.
  std::unordered_map<std::uint16_t, std::uint16_t> newIds;  // old ID -> new ID of its first definition
  std::vector<std::pair<TUnit*, TPlace>> definitions;
  std::unordered_set<std::uint16_t> keptIds;  // definitions OnRenumber leaves as they are
  for (TUnit& u : units) {
    if (TSWFObject* object = u.rec->SWFObject(); object && OnRenumber) {
      bool include = true;
      OnRenumber(*this, *object, include);
      if (!include) {
        for (const auto& [place, isDefinition] : u.ids)
          if (isDefinition) keptIds.insert(place.Get());
        continue;
      }
    }
    for (const auto& [place, isDefinition] : u.ids)
      if (isDefinition) definitions.emplace_back(&u, place);
  }
  if (firstId < 0 || firstId + static_cast<std::int64_t>(definitions.size()) > 65536)
    throw ESWFRangeError("character IDs from " + std::to_string(firstId) + " for " +
                         std::to_string(definitions.size()) + " definitions do not fit 16 bits");
  int next = firstId;
  for (auto& [u, place] : definitions) {
    auto id = static_cast<std::uint16_t>(next);
    newIds.try_emplace(place.Get(), id);
    place.Set(id);
    if (!place.field) u->bytesChanged = true;
    ++next;
  }
  if (definitions.empty() && !RenumberDangling) return firstId;

  // Pass 2: references, at the top level and inside sprites.
  auto patchRefs = [&](const std::vector<std::pair<TPlace, bool>>& places) {
    bool changed = false;
    for (const auto& [place, isDefinition] : places) {
      if (isDefinition) continue;
      auto it = newIds.find(place.Get());
      if (it == newIds.end()) {
        if (!RenumberDangling || keptIds.count(place.Get())) continue;
        if (next > 0xFFFF)
          throw ESWFRangeError("character IDs from " + std::to_string(firstId) +
                               " do not fit 16 bits with the references to undefined characters");
        it = newIds.emplace(place.Get(), static_cast<std::uint16_t>(next++)).first;
      }
      place.Set(it->second);
      changed = true;
    }
    return changed;
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    TUnit& u = units[i];
    if (patchRefs(u.ids) && !u.bytes.empty()) u.bytesChanged = true;
    if (u.rec->TagCode == TTagCode::DefineSprite && u.bytes.size() >= 4) {
      ForEachNestedTag(u.bytes, 4, [&](std::uint16_t code, std::size_t at, std::size_t length) {
        if (code != TTagCode::DefineSprite && patchRefs(fieldsOf(code, u.bytes.data() + at, length, i)))
          u.bytesChanged = true;
      });
    }
  }

  // Read the changed tags again from their patched bytes.
  std::vector<std::string> problemsBefore = problems_;
  std::size_t leftOutBefore = problemsLeftOut_;
  for (std::size_t i = 0; i < units.size(); ++i) {
    TUnit& u = units[i];
    if (!u.bytesChanged) continue;
    TSWFTagInfo& rec = *u.rec;
    if (!rec.SWFObject()) {
      std::size_t from = rec.Position + (rec.IsLongHeader ? 6 : 2);
      std::copy(u.bytes.begin(), u.bytes.end(), body.Bytes().begin() + static_cast<std::ptrdiff_t>(from));
      continue;
    }
    TMemoryStream patched(std::move(u.bytes));
    std::uint16_t code = rec.SWFObject()->TagCode;
    auto length = static_cast<std::uint32_t>(patched.Size());
    rec.SetObject(ReadTagObject(code, patched, 0, length, "renumbered tag " + std::to_string(i)));
    rec.BodySize = length;
    if (code == TTagCode::DefineSprite) ReadSpriteTags(rec, patched, 0);
  }
  // Problems found again while re-reading are the ones already reported.
  problems_ = std::move(problemsBefore);
  problemsLeftOut_ = leftOutBefore;
  return next;
}

}  // namespace glint
