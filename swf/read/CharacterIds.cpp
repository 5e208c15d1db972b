// Character IDs in tag bodies, and renumbering them. The ID fields are found by walking the
// encoded body, so that modelled tags, tags kept as bytes and records without object are all
// treated alike: the fields are patched in the bytes and the tag is read again from them.
#include <algorithm>
#include <unordered_map>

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
  void ShapeRecords(int shape);
  void Shape(int shape);
  void MorphShape(bool second);
  void Text(bool withAlpha);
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

void TIdWalker::ShapeRecords(int shape) {
  be_.FlushLastByte(false);
  int fillBits = static_cast<int>(be_.ReadBits(4));
  int lineBits = static_cast<int>(be_.ReadBits(4));
  for (;;) {
    if (be_.ReadBits(1) == 0) {
      std::uint32_t flags = be_.ReadBits(5);
      if (flags == 0) return;
      if (flags & 0x01) {
        int n = static_cast<int>(be_.ReadBits(5));
        be_.ReadBits(n);
        be_.ReadBits(n);
      }
      if (flags & 0x02) be_.ReadBits(fillBits);
      if (flags & 0x04) be_.ReadBits(fillBits);
      if (flags & 0x08) be_.ReadBits(lineBits);
      if ((flags & 0x10) && shape >= 2) {
        be_.FlushLastByte(false);
        FillStyles(shape, false);
        LineStyles(shape, false);
        fillBits = static_cast<int>(be_.ReadBits(4));
        lineBits = static_cast<int>(be_.ReadBits(4));
      }
    } else {
      bool straight = be_.ReadBits(1);
      int n = static_cast<int>(be_.ReadBits(4)) + 2;
      if (!straight) {
        for (int i = 0; i < 4; ++i) be_.ReadBits(n);
      } else if (be_.ReadBits(1)) {
        be_.ReadBits(n);
        be_.ReadBits(n);
      } else {
        be_.ReadBits(1);
        be_.ReadBits(n);
      }
    }
  }
}

void TIdWalker::Shape(int shape) {
  Def();
  be_.ReadRect();
  if (shape == 4) {
    be_.ReadRect();
    Skip(1);
  }
  FillStyles(shape, false);
  LineStyles(shape, false);
  ShapeRecords(shape);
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

void TIdWalker::Text(bool withAlpha) {
  Def();
  be_.ReadRect();
  be_.ReadMatrix();
  int glyphBits = Byte();
  int advanceBits = Byte();
  for (;;) {
    std::uint8_t flags = Byte();
    if (flags == 0) return;
    if (flags & 0x08) Ref();
    if (flags & 0x04) Skip(withAlpha ? 4 : 3);
    if (flags & 0x01) Skip(2);
    if (flags & 0x02) Skip(2);
    if (flags & 0x08) Skip(2);
    int glyphs = Byte();
    for (int i = 0; i < glyphs; ++i) {
      be_.ReadBits(glyphBits);
      be_.ReadBits(advanceBits);
    }
    be_.FlushLastByte(false);
  }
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
    // Definitions whose only character ID is their own, in front.
    case 6: case 10: case 14: case 20: case 21: case 35: case 36: case 39: case 48: case 60: case 75:
      Def();
      break;
    case 2: Shape(1); break;
    case 22: Shape(2); break;
    case 32: Shape(3); break;
    case 83: Shape(4); break;
    case 46: MorphShape(false); break;
    case 84: MorphShape(true); break;
    case 11: Text(false); break;
    case 33: Text(true); break;
    case 7: Button(false); break;
    case 34: Button(true); break;
    case 37: {  // DefineEditText: its font
      Def();
      be_.ReadRect();
      std::uint8_t flags = Byte();
      Skip(1);
      if (flags & 0x01) Ref();
      break;
    }
    // References in front: PlaceObject, RemoveObject, StartSound, DefineFontInfo(2),
    // DefineButtonCxform, DoInitAction, VideoFrame, DefineFontAlignZones, CSMTextSettings,
    // DefineScalingGrid.
    case 4: case 5: case 13: case 15: case 23: case 59: case 61: case 62: case 73: case 74: case 78:
      Ref();
      break;
    case 17:  // DefineButtonSound: the button and its four state sounds
      Ref();
      for (int i = 0; i < 4; ++i)
        if (Ref() != 0) SoundInfo();
      break;
    case 26: {  // PlaceObject2
      std::uint8_t flags = Byte();
      Skip(2);
      if (flags & 0x02) Ref();
      break;
    }
    case 70: {  // PlaceObject3
      std::uint8_t flags = Byte(), flags2 = Byte();
      Skip(2);
      if ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))) be_.ReadString();
      if (flags & 0x02) Ref();
      break;
    }
    case 56: {  // ExportAssets
      std::uint16_t n = be_.ReadWord();
      for (std::uint16_t i = 0; i < n; ++i) {
        Ref();
        be_.ReadString();
      }
      break;
    }
    case 57: case 71: {  // ImportAssets(2): each imported asset defines a character
      be_.ReadString();
      if (code == 71) Skip(2);
      std::uint16_t n = be_.ReadWord();
      for (std::uint16_t i = 0; i < n; ++i) {
        Def();
        be_.ReadString();
      }
      break;
    }
    default:
      break;
  }
}

void PatchWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Calls fn(code, bodyOffset, length) for each complete tag framed in body[start, size).
template <typename F>
void ForEachNestedTag(const std::vector<std::uint8_t>& body, std::size_t start, F fn) {
  std::size_t pos = start;
  while (pos + 2 <= body.size()) {
    std::uint16_t word = static_cast<std::uint16_t>(body[pos] | (body[pos + 1] << 8));
    std::size_t length = word & 63, header = 2;
    if (length == 63) {
      if (pos + 6 > body.size()) return;
      length = body[pos + 2] | (body[pos + 3] << 8) | (body[pos + 4] << 16) |
               (static_cast<std::size_t>(body[pos + 5]) << 24);
      header = 6;
    }
    if (length > body.size() - pos - header) return;
    fn(static_cast<std::uint16_t>(word >> 6), pos + header, length);
    pos += header + length;
  }
}

}  // namespace

std::vector<TCharacterIdField> FindCharacterIds(std::uint16_t code, const std::uint8_t* body, std::size_t size,
                                                std::string* error) {
  TIdWalker walker(body, size);
  try {
    walker.Walk(code);
  } catch (const ESWFFormatError& e) {
    if (error) *error = e.what();
  }
  return std::move(walker.Fields);
}

int TSWFStreamReader::RenumberCharacters(int firstId) {
  // The bytes of every top-level tag body, patched in place and then read again.
  struct TUnit {
    TSWFTagInfo* rec;
    std::vector<std::uint8_t> bytes;
    bool changed = false;
  };
  TMemoryStream& body = GetBodyStream();
  std::vector<TUnit> units;
  units.reserve(TagList.size());
  for (auto& rec : TagList) {
    TUnit u{rec.get(), {}};
    if (TSWFObject* object = rec->SWFObject()) {
      u.bytes = EncodeTagBody(*object);
    } else {
      std::size_t from = rec->Position + (rec->IsLongHeader ? 6 : 2);
      if (from + rec->BodySize > body.Size()) throw std::logic_error("tag record lies outside the body");
      u.bytes.assign(body.Data() + from, body.Data() + from + rec->BodySize);
    }
    units.push_back(std::move(u));
  }
  auto fieldsOf = [this](std::uint16_t code, const std::uint8_t* p, std::size_t n, std::size_t index) {
    std::string error;
    auto fields = FindCharacterIds(code, p, n, &error);
    if (!error.empty())
      Problem("renumbering " + TagName(code) + " (tag " + std::to_string(index) + "): " + error +
              "; IDs after that point are left as they are");
    return fields;
  };

  // Pass 1: definitions get the new IDs in file order.
  std::unordered_map<std::uint16_t, std::uint16_t> newIds;  // old ID -> new ID of its first definition
  std::vector<std::pair<TUnit*, TCharacterIdField>> definitions;
  for (std::size_t i = 0; i < units.size(); ++i) {
    TUnit& u = units[i];
    if (TSWFObject* object = u.rec->SWFObject(); object && OnRenumber) {
      bool include = true;
      OnRenumber(*this, *object, include);
      if (!include) continue;
    }
    for (const auto& f : fieldsOf(u.rec->TagCode, u.bytes.data(), u.bytes.size(), i))
      if (f.IsDefinition) definitions.emplace_back(&u, f);
  }
  if (firstId < 0 || firstId + static_cast<std::int64_t>(definitions.size()) > 65536)
    throw ESWFRangeError("character IDs from " + std::to_string(firstId) + " for " +
                         std::to_string(definitions.size()) + " definitions do not fit 16 bits");
  int next = firstId;
  for (auto& [u, f] : definitions) {
    auto id = static_cast<std::uint16_t>(next);
    newIds.try_emplace(f.Id, id);
    PatchWord(u->bytes.data() + f.Offset, id);
    u->changed = true;
    ++next;
  }
  if (definitions.empty()) return firstId;

  // Pass 2: references, at the top level and inside sprites.
  auto patchRefs = [&](std::uint16_t code, std::uint8_t* p, std::size_t n, std::size_t index) {
    bool changed = false;
    for (const auto& f : fieldsOf(code, p, n, index)) {
      if (f.IsDefinition) continue;
      auto it = newIds.find(f.Id);
      if (it == newIds.end()) continue;
      PatchWord(p + f.Offset, it->second);
      changed = true;
    }
    return changed;
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    TUnit& u = units[i];
    if (patchRefs(u.rec->TagCode, u.bytes.data(), u.bytes.size(), i)) u.changed = true;
    if (u.rec->TagCode == 39 && u.bytes.size() >= 4) {
      ForEachNestedTag(u.bytes, 4, [&](std::uint16_t code, std::size_t at, std::size_t length) {
        if (code != 39 && patchRefs(code, u.bytes.data() + at, length, i)) u.changed = true;
      });
    }
  }

  // Read the changed tags again from their patched bytes.
  std::vector<std::string> problemsBefore = problems_;
  std::size_t leftOutBefore = problemsLeftOut_;
  for (std::size_t i = 0; i < units.size(); ++i) {
    TUnit& u = units[i];
    if (!u.changed) continue;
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
    if (code == 39) ReadSpriteTags(rec, patched, 0);
  }
  // Problems found again while re-reading are the ones already reported.
  problems_ = std::move(problemsBefore);
  problemsLeftOut_ = leftOutBefore;
  return next;
}

}  // namespace glint
