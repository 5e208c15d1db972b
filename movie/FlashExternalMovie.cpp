/*
 * Imports another SWF file into a movie. The constructors read all of the file's tags into reader_
 * and reject files that cannot be read, are cut short, use ActionScript 3, or have a sprite or
 * button that contains itself. AddExternalMovie then gives the import a character ID, and either
 * renumbers the file's own characters from that ID or moves the movie's next ID past them.
 * WriteToStream copies the tags into the output according to ImportType, dropping the excluded
 * ones. With RenameFonts it prefixes embedded font names with the character ID, and in sprite mode
 * it sends frames and control tags into a sprite that is created on first use and written after
 * the definitions.
 */
#include "movie/FlashExternalMovie.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "movie/FlashMovie.h"
#include "movie/FlashSprite.h"
#include "swf/core/SWFErrors.h"
#include "swf/tags/SWFObjects.h"
#include "swf/tags/TagTable.h"

namespace glint {

namespace {

// The character IDs of a top-level record: (ID, is definition), in body order.
std::vector<std::pair<std::uint16_t, bool>> IdsOf(TSWFStreamReader& reader, const TSWFTagInfo& rec) {
  // Slots reported by the object come first. Only when there is no object, or it reports none, are
  // the bytes scanned by tag code.
  std::vector<std::pair<std::uint16_t, bool>> out;
  TSWFObject* object = rec.SWFObject();
  std::vector<TCharacterIdSlot> slots;
  if (object && object->CharacterIds(slots)) {
    for (const auto& slot : slots) out.emplace_back(*slot.Id, slot.IsDefinition);
    return out;
  }
  // A tag code whose traits hold no ID needs no scan and yields an empty list.
  if (TagTraits(rec.TagCode).IdAt == TIdAt::None) return out;
  std::vector<std::uint8_t> bytes;
  if (object) {
    bytes = EncodeTagBody(*object);
  } else {
    TMemoryStream& body = reader.GetBodyStream();
    // The body follows a header of 6 bytes for a long header and 2 for a short one. A record
    // reaching past the stream yields no IDs rather than reading outside it.
    const std::size_t from = rec.Position + (rec.IsLongHeader ? 6 : 2);
    if (from + rec.BodySize > body.Size()) return out;
    bytes.assign(body.Data() + from, body.Data() + from + rec.BodySize);
  }
  for (const auto& f : FindCharacterIds(rec.TagCode, bytes.data(), bytes.size(), nullptr, reader.Version()))
    out.emplace_back(f.Id, f.IsDefinition);
  return out;
}

// Codes that count as control tags. In sprite import they are copied into the sprite's timeline
// instead of being written directly.
bool IsControlCode(std::uint16_t code) {
  switch (code) {
    case 4: case 5: case 12: case 15: case 18: case 19: case 26: case 28: case 43: case 45: case 70:
      return true;
    default:
      return false;
  }
}

// A font asks the player for one of its system by name when it has no glyphs or its name starts
// with "_"; such names are kept.
bool KeepsSystemName(const std::string& name, bool hasGlyphs) { return !hasGlyphs || name.rfind('_', 0) == 0; }

// Each character is lowered through unsigned char, because std::tolower is undefined for negative
// char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Puts the prefix in front of the renamed font names in the face attributes of <font> tags.
// Anything else (text, other tags and attributes, names not renamed) is left as it is.
std::string RenameHtmlFaces(const std::string& html, const std::set<std::string>& renamed, const std::string& prefix) {
  // For example, with renamed {"Arial"} and prefix "7", `<font face=" Arial,Times">` becomes
  // `<font face=" 7Arial,Times">`.
  std::string out;
  out.reserve(html.size() + 16);
  std::size_t i = 0;
  while (i < html.size()) {
    // This matches '<' followed by "font" in any case, but not when a letter or digit follows, so
    // "<fonts" is copied unchanged.
    if (html[i] != '<' || i + 5 > html.size() || !EqualNoCase(std::string_view(html).substr(i + 1, 4), "font") ||
        (i + 5 < html.size() && std::isalnum(static_cast<unsigned char>(html[i + 5])))) {
      out += html[i++];
      continue;
    }
    // Inside a <font ...> tag: copy attribute by attribute up to its '>'.
    std::size_t end = html.find('>', i);
    if (end == std::string::npos) end = html.size();
    std::size_t j = i + 5;
    out.append(html, i, 5);
    while (j < end) {
      const char c = html[j];
      if (c == '"' || c == '\'') {  // a quoted value not of a face attribute
        std::size_t close = html.find(c, j + 1);
        // A quote without a partner before the tag's '>' stops at `end`, so a value never runs
        // past the tag.
        close = close == std::string::npos || close > end ? end : close + 1;
        out.append(html, j, close - j);
        j = close;
        continue;
      }
      // A name must begin after a non-alphanumeric character, so "typeface" is not taken for
      // "face".
      const bool startsName = std::isalpha(static_cast<unsigned char>(c)) &&
                              !std::isalnum(static_cast<unsigned char>(html[j - 1]));
      if (!startsName || !EqualNoCase(std::string_view(html).substr(j, 4), "face") ||
          (j + 4 < end && std::isalnum(static_cast<unsigned char>(html[j + 4])))) {
        out += html[j++];
        continue;
      }
      std::size_t k = j + 4;
      while (k < end && std::isspace(static_cast<unsigned char>(html[k]))) ++k;
      if (k >= end || html[k] != '=') {
        out += html[j++];
        continue;
      }
      ++k;
      while (k < end && std::isspace(static_cast<unsigned char>(html[k]))) ++k;
      if (k >= end || (html[k] != '"' && html[k] != '\'')) {
        out += html[j++];
        continue;
      }
      const char quote = html[k];
      std::size_t close = html.find(quote, k + 1);
      if (close == std::string::npos || close > end) close = end;
      // This copies the attribute name, any spaces, '=' and the opening quote as they are.
      out.append(html, j, k + 1 - j);
      // The value may list several faces, separated by commas.
      const std::string value = html.substr(k + 1, close - k - 1);
      std::size_t from = 0;
      while (from <= value.size()) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string::npos) comma = value.size();
        std::string face = value.substr(from, comma - from);
        // Only the trimmed name is looked up, and the prefix is inserted after the leading spaces,
        // so the spacing around each face is kept.
        const std::size_t lead = face.find_first_not_of(' ');
        if (lead != std::string::npos && renamed.count(face.substr(lead, face.find_last_not_of(' ') + 1 - lead)))
          face.insert(lead, prefix);
        out += face;
        // A comma is written back only where one was found, so a trailing name adds none.
        if (comma < value.size()) out += ',';
        from = comma + 1;
      }
      j = close;
    }
    i = end;
  }
  return out;
}

// Sets a string for the lifetime of the scope, then puts the old value back.
class TScopedString {
 public:
  // The old value is moved out before the new one is stored. The destructor moves it back, which
  // also happens when the write in between throws.
  TScopedString(std::string& target, std::string value) : target_(target), old_(std::move(target)) {
    target_ = std::move(value);
  }
  ~TScopedString() { target_ = std::move(old_); }
  TScopedString(const TScopedString&) = delete;
  TScopedString& operator=(const TScopedString&) = delete;

 private:
  std::string& target_;
  std::string old_;
};

}  // namespace

TFlashExternalMovie::TFlashExternalMovie(TFlashMovie* owner, const std::string& fileName)
    : TFlashIDObject(owner), name_(fileName) {
  // A failure to open the file is re-thrown as ESWFFormatError naming the file, the same error
  // type Load uses.
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
  } catch (const std::exception& e) {
    throw ESWFFormatError("external movie \"" + fileName + "\": " + e.what());
  }
  Load(*file);
}

TFlashExternalMovie::TFlashExternalMovie(TFlashMovie* owner, TStream& stream, const std::string& name)
    : TFlashIDObject(owner), name_(name) {
  Load(stream);
}

TFlashExternalMovie::~TFlashExternalMovie() = default;

void TFlashExternalMovie::Load(TStream& stream) {
  reader_ = std::make_unique<TSWFStreamReader>();
  try {
    // Format errors are re-thrown with the movie's name in front.
    reader_->LoadFromStream(stream);
    reader_->ReadTags();
  } catch (const ESWFFormatError& e) {
    throw ESWFFormatError("external movie \"" + name_ + "\": " + e.what());
  }
  // A truncated file is refused outright. The last problem the reader noted, if any, is added as
  // the reason.
  if (reader_->Truncated()) {
    std::string why = reader_->Problems().empty() ? "" : ": " + reader_->Problems().back();
    throw ESWFFormatError("external movie \"" + name_ + "\" is cut short" + why);
  }
  for (const auto& rec : reader_->TagList) {
    const auto* attributes = dynamic_cast<const TSWFFileAttributes*>(rec->SWFObject());
    // These tag codes, or this bit in the file attributes, mark the file as ActionScript 3.
    const bool as3 = rec->TagCode == 72 || rec->TagCode == 76 || rec->TagCode == 82 ||
                     (attributes && (attributes->OtherFlags & 0x08));
    if (as3)
      throw ESWFFormatError("external movie \"" + name_ + "\" is an ActionScript 3 movie (SWF 9 and later): its "
                            "classes and symbols cannot run in this movie");
  }
  CheckContainment();
}

void TFlashExternalMovie::CheckContainment() const {
  // Sprites and buttons, and the characters each shows.
  std::map<std::uint16_t, std::vector<std::uint16_t>> shows;
  std::map<std::uint16_t, std::string> kind;
  for (const auto& rec : reader_->TagList) {
    const std::uint16_t code = rec->TagCode;
    if (code != TTagCode::DefineSprite && code != TTagCode::DefineButton && code != TTagCode::DefineButton2) continue;
    auto ids = IdsOf(*reader_, *rec);
    if (ids.empty() || !ids[0].second) continue;
    auto& list = shows[ids[0].first];
    kind[ids[0].first] = code == TTagCode::DefineSprite ? "sprite" : "button";
    for (std::size_t i = 1; i < ids.size(); ++i)
      if (!ids[i].second) list.push_back(ids[i].first);
  }
  // Depth-first walk without recursion; a character met again on the current path closes a cycle.
  std::map<std::uint16_t, int> state;  // 1 on the path, 2 done
  // For example, if sprite 3 shows 5 and 5 shows 3, the walk from 3 finds 3 still on the path, and
  // the message gives "3 -> 5 -> 3".
  for (const auto& [root, unused] : shows) {
    if (state[root] == 2) continue;
    std::vector<std::pair<std::uint16_t, std::size_t>> path{{root, 0}};
    state[root] = 1;
    while (!path.empty()) {
      auto& [id, next] = path.back();
      const auto& children = shows[id];
      if (next == children.size()) {
        state[id] = 2;
        path.pop_back();
        continue;
      }
      const std::uint16_t child = children[next++];
      // Children that are not sprites or buttons cannot contain anything, and finished ones were
      // already checked, so both are skipped.
      if (!shows.count(child) || state[child] == 2) continue;
      if (state[child] == 1) {
        std::string chain;
        bool on = false;
        for (const auto& [step, unused2] : path) {
          if (step == child) on = true;
          if (on) chain += std::to_string(step) + " -> ";
        }
        throw ESWFFormatError("external movie \"" + name_ + "\": " + kind[child] + " " + std::to_string(child) +
                              " contains itself (" + chain + std::to_string(child) + "); players would never finish "
                              "building it");
      }
      state[child] = 1;
      path.emplace_back(child, 0);
    }
  }
}

TFlashSprite& TFlashExternalMovie::Sprite() {
  // The sprite is created on first use and takes the import's current character ID.
  if (!sprite_) {
    sprite_ = std::make_unique<TFlashSprite>(Owner());
    sprite_->SetCharacterId(GetCharacterId());
  }
  return *sprite_;
}

void TFlashExternalMovie::SetCharacterId(std::uint16_t id) {
  TFlashIDObject::SetCharacterId(id);
  // This keeps an already created sprite under the same ID as the import.
  if (sprite_) sprite_->SetCharacterId(id);
}

// Counts definition slots over all tags, excluded ones included.
int TFlashExternalMovie::CharacterCount() const {
  int n = 0;
  for (const auto& rec : reader_->TagList)
    for (const auto& [id, definition] : IdsOf(*reader_, *rec)) n += definition ? 1 : 0;
  return n;
}

std::uint16_t TFlashExternalMovie::MaxCharacterId() const {
  // The highest ID that a definition uses, or 0 when the file defines nothing.
  std::uint16_t top = 0;
  for (const auto& rec : reader_->TagList)
    for (const auto& [id, definition] : IdsOf(*reader_, *rec))
      if (definition) top = std::max(top, id);
  return top;
}

std::uint16_t TFlashExternalMovie::ExternalFrameCount() const {
  return static_cast<std::uint16_t>(std::count_if(reader_->TagList.begin(), reader_->TagList.end(),
                                                  [](const auto& rec) { return rec->TagCode == TTagCode::ShowFrame; }));
}

bool TFlashExternalMovie::HasStreamSound() const {
  return std::any_of(reader_->TagList.begin(), reader_->TagList.end(), [](const auto& rec) {
    return rec->TagCode == TTagCode::SoundStreamHead || rec->TagCode == TTagCode::SoundStreamHead2;
  });
}

int TFlashExternalMovie::RenumberCharacters(int firstId) {
  // A tag the library does not know may hold character IDs that would keep their old numbers.
  for (const auto& rec : reader_->TagList)
    if (!Excluded(rec->TagCode) && TagName(rec->TagCode).rfind("Unknown", 0) == 0)
      throw ESWFFormatError("external movie \"" + name_ + "\" cannot be imported: tag code " +
                            std::to_string(rec->TagCode) + " is unknown, so the character IDs it may hold "
                            "cannot be renumbered");
  // Only problems added by this renumbering are examined, so earlier reader problems do not block
  // the import.
  const std::size_t before = reader_->Problems().size();
  reader_->RenumberDangling = true;
  const int next = reader_->RenumberCharacters(firstId);
  // IDs that could not be found keep their old numbers and would meet the movie's own characters.
  for (std::size_t i = before; i < reader_->Problems().size(); ++i)
    if (reader_->Problems()[i].rfind("renumbering", 0) == 0)
      throw ESWFFormatError("external movie \"" + name_ + "\" cannot be imported (a tag that cannot be read): " +
                            reader_->Problems()[i]);
  // The first ID after the renumbered characters, which AddExternalMovie uses as the movie's next
  // free ID.
  return next;
}

// An empty prefix turns font renaming off in WriteToStream and WriteTag.
std::string TFlashExternalMovie::FontPrefix() const { return RenameFonts ? std::to_string(GetCharacterId()) : ""; }

std::uint8_t TFlashExternalMovie::MinVersion() const {
  // This starts at the file's own version and at least 1. It is raised by each object that will be
  // written; records kept without an object do not raise it.
  std::uint8_t v = std::max<std::uint8_t>(1, reader_->Version());
  for (const auto& rec : reader_->TagList) {
    if (Excluded(rec->TagCode)) continue;
    if (const TSWFObject* object = rec->SWFObject()) v = std::max(v, object->MinVersion());
  }
  return v;
}

void TFlashExternalMovie::SetSWFVersion(std::uint8_t version) {
  // The stored version also sets the copies of control tags that sprite import makes; 0 means the
  // file's own version.
  version_ = version;
  for (auto& rec : reader_->TagList)
    if (TSWFObject* object = rec->SWFObject()) object->SetSWFVersion(version);
  if (sprite_) sprite_->SetSWFVersion(version);
}

bool TFlashExternalMovie::Excluded(std::uint16_t code) const {
  switch (code) {
    // Settings and descriptions of the whole file: its product and debugging IDs too.
    case 0: case 9: case 24: case 41: case 58: case 63: case 64: case 69: case 77:
      return true;
    case 1:
      // kResource and kNoFrameRoot drop this code, just as they drop the frame-bound group below.
      return ImportType == kResource || ImportType == kNoFrameRoot;
    // Stream sound and labels belong to frames: without frames of its own the import would put all
    // of them into the movie's current frame (a second stream head, every block at once).
    case 18: case 19: case 43: case 45:
      return ImportType == kResource || ImportType == kNoFrameRoot;
    case 4: case 5: case 15: case 26: case 28: case 70:
      // Only kResource drops this group.
      return ImportType == kResource;
    default:
      return false;
  }
}

void TFlashExternalMovie::WriteTag(TBitsEngine& be, TSWFTagInfo& rec, const std::set<std::string>& renamed,
                                   const std::string& prefix) {
  TSWFObject* object = rec.SWFObject();
  // Raw records are copied byte for byte with their original header form and size. FlushLastByte
  // comes first so the header starts on a byte boundary.
  if (!object) {
    // A record kept without object: its bytes as read.
    TMemoryStream& body = reader_->GetBodyStream();
    const std::size_t from = rec.Position + (rec.IsLongHeader ? 6 : 2);
    if (from + rec.BodySize > body.Size()) throw std::logic_error("external tag record lies outside the file");
    be.FlushLastByte(true);
    WriteTagHeader(be.Stream(), rec.TagCode, rec.BodySize, rec.IsLongHeader);
    be.Stream().Write(body.Data() + from, rec.BodySize);
    return;
  }
  if (!prefix.empty()) {
    std::string* name = nullptr;
    if (auto* font2 = dynamic_cast<TSWFDefineFont2*>(object)) name = &font2->FontName;
    else if (auto* info = dynamic_cast<TSWFDefineFontInfo*>(object)) name = &info->FontName;
    if (name && renamed.count(*name)) {
      // The prefixed name lasts only for this write. The reader's object keeps the original, so a
      // later write prefixes it again instead of twice.
      TScopedString scoped(*name, prefix + *name);
      object->WriteToStream(be);
      return;
    }
    auto* text = dynamic_cast<TSWFDefineEditText*>(object);
    // Only HTML text is scanned for face names, and only when something was renamed.
    if (text && text->HTML && text->HasText && !renamed.empty()) {
      TScopedString scoped(text->InitialText, RenameHtmlFaces(text->InitialText, renamed, prefix));
      object->WriteToStream(be);
      return;
    }
  }
  object->WriteToStream(be);
}

void TFlashExternalMovie::WriteToStream(TBitsEngine& be) {
  // An empty file writes nothing, not even a sprite.
  if (reader_->TagList.empty()) return;
  const std::string prefix = FontPrefix();
  // The fonts that carry glyphs, by ID (DefineFontInfo names a DefineFont by its ID), and the names
  // renamed.
  std::set<std::string> renamed;
  if (!prefix.empty()) {
    // A DefineFontInfo takes its glyph state from the DefineFont with the same ID. When there is
    // no such font, the lookup yields false and the name is kept.
    std::map<std::uint16_t, bool> glyphs;
    for (const auto& rec : reader_->TagList)
      if (auto* font = dynamic_cast<TSWFDefineFont*>(rec->SWFObject())) glyphs[font->FontId] = !font->GlyphShapes.empty();
    for (const auto& rec : reader_->TagList) {
      TSWFObject* object = rec->SWFObject();
      if (auto* font2 = dynamic_cast<TSWFDefineFont2*>(object)) {
        if (!KeepsSystemName(font2->FontName, !font2->CodeTable.empty() || !font2->GlyphShapes.empty()))
          renamed.insert(font2->FontName);
      } else if (auto* info = dynamic_cast<TSWFDefineFontInfo*>(object)) {
        if (!KeepsSystemName(info->FontName, glyphs[info->FontId])) renamed.insert(info->FontName);
      }
    }
  }
  TFlashSprite* sprite = nullptr;
  if (ImportType == kSprite) {
    sprite = &Sprite();
    // The timeline is cleared so that writing again does not add the file's frames and control
    // tags a second time.
    sprite->ClearTimeline();
  }
  for (auto& rec : reader_->TagList) {
    const std::uint16_t code = rec->TagCode;
    if (Excluded(code)) continue;
    // Only records with an object are offered to OnImportTag; records kept as raw bytes are always
    // written.
    if (OnImportTag && rec->SWFObject()) {
      bool include = true;
      OnImportTag(*rec->SWFObject(), include);
      if (!include) continue;
    }
    if (code == TTagCode::ShowFrame) {
      if (sprite) {
        sprite->ShowFrame(1);
        continue;
      }
      // Outside sprite mode, the callback runs before this ShowFrame is written, through the
      // WriteTag call below.
      if (OnShowFrame) OnShowFrame(be);
    } else if (sprite && IsControlCode(code)) {
      TSWFObject* object = rec->SWFObject();
      // In sprite mode, a control record without an object is dropped rather than written outside
      // the sprite.
      if (!object) continue;
      std::unique_ptr<TSWFObject> copy;
      // The sprite owns copies, so the reader's objects stay available for later writes.
      if (auto* raw = dynamic_cast<TSWFByteCodeTag*>(object)) {
        auto rawCopy = std::make_unique<TSWFByteCodeTag>(raw->TagCode);
        rawCopy->Assign(*raw);
        copy = std::move(rawCopy);
      } else {
        copy = CreateTagObject(code);
        copy->Assign(*object);
      }
      copy->SetSWFVersion(version_ != 0 ? version_ : reader_->Version());
      sprite->AddTag(std::move(copy));
      continue;
    }
    WriteTag(be, *rec, renamed, prefix);
  }
  // The sprite comes after every definition written above, so the characters it places are already
  // defined.
  if (sprite) sprite->WriteToStream(be);
}

// ---- the movie's factory --------------------------------------------------------------------

TFlashExternalMovie& TFlashMovie::AddExternalMovie(const std::string& fileName, std::uint8_t importType,
                                                   bool renumber) {
  return AddExternalMovie(std::make_unique<TFlashExternalMovie>(this, fileName), importType, renumber);
}

TFlashExternalMovie& TFlashMovie::AddExternalMovie(std::unique_ptr<TFlashExternalMovie> movie, std::uint8_t importType,
                                                   bool renumber) {
  if (!movie) throw std::invalid_argument("AddExternalMovie: no movie given");
  // The import type must lie in 0..kSprite before it is cast to TImportType.
  if (importType > TFlashExternalMovie::kSprite)
    throw std::invalid_argument("AddExternalMovie: import type " + std::to_string(importType) + " is not one of 0-3");
  movie->ImportType = static_cast<TFlashExternalMovie::TImportType>(importType);
  const bool asSprite = importType == TFlashExternalMovie::kSprite;
  const std::uint16_t frames = movie->ExternalFrameCount();
  // Only kRoot adds the file's frames to the movie, so only it is checked against the 16-bit frame
  // count.
  if (importType == TFlashExternalMovie::kRoot && FrameCount() + std::uint32_t{frames} > 0xFFFF)
    throw ESWFRangeError("a movie holds at most 65535 frames");
  // Numbered before the movie takes it: a file that does not fit leaves the movie as it was.
  const std::uint32_t id = NextCharacterId();
  if (id > 0xFFFF) throw ESWFRangeError("character IDs used up: a movie holds at most 65535 characters");
  movie->SetCharacterId(static_cast<std::uint16_t>(id));
  std::uint32_t next = id + 1;
  // For example, with NextCharacterId 10, a sprite import takes 10 for the sprite and renumbers
  // the file from 11. Other imports renumber from 10 itself. Without renumbering, the next ID
  // moves past the file's highest definition.
  if (renumber) next = std::max<std::uint32_t>(next, static_cast<std::uint32_t>(movie->RenumberCharacters(static_cast<int>(id) + (asSprite ? 1 : 0))));
  else next = std::max<std::uint32_t>(next, movie->MaxCharacterId() + 1u);
  TFlashExternalMovie& added = AddCharacter(std::move(movie));
  SetNextCharacterId(next);
  if (asSprite) {
    // The lazily created sprite is registered with the movie and given the file's frame count.
    TFlashSprite& sprite = added.Sprite();
    sprite.SetOwner(this);
    sprite.SetFrameCount(frames);
    Sprites().Add(&sprite);
  } else if (importType == TFlashExternalMovie::kRoot) {
    SetFrameCount(static_cast<std::uint16_t>(FrameCount() + frames));
    // After a root import, the current frame is the last frame added.
    currentFrame_ = static_cast<std::int32_t>(FrameCount()) - 1;
  }
  return added;
}

}  // namespace glint
