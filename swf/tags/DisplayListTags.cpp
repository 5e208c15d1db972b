/*
 * Reads and writes the bodies of the display-list tags PlaceObject, PlaceObject2, PlaceObject3,
 * RemoveObject and RemoveObject2, copies them, and converts them to and from XML. In each tag,
 * ReadFromStream reads the fields in the order WriteTagBody writes them, and the optional fields
 * of PlaceObject2 are gated by the same presence flags on both sides. PlaceObject3 reuses the
 * PlaceObject2 body through four hooks: a second flag byte after the first, and then filters,
 * blend mode and cache byte after the clip depth. Clip actions are event handler records whose
 * flags are 16 bits wide before SWF 6 and 32 bits from SWF 6 on; the tag's SWFVersion picks the
 * width, and writing first raises it to MinVersion. Assign goes through AssignAs, which copies the
 * base part and then the typed fields when the source has the same type.
 */
#include "swf/tags/DisplayListTags.h"

#include <algorithm>

#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// Assign helper: copies the part of the base class `Base`, then hands the typed source to `copy`.
template <typename Base, typename T, typename F>
void AssignAs(T& self, const TBasedSWFObject& source, F copy) {
  // The qualified call runs the base class's own Assign rather than the override, so each level
  // copies only its own fields. If the dynamic_cast shows that `source` is not a T, only that base
  // part is copied and `copy` is never called.
  self.Base::Assign(source);
  if (auto* s = dynamic_cast<const T*>(&source)) copy(*s);
}

template <typename T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& p) {
  // Deep copy through T's copy constructor. An empty source gives an empty pointer, so whether the
  // sub-object exists is copied as well.
  return p ? std::make_unique<T>(*p) : nullptr;
}

// Indexed by event bit, so entry n names the flag 1 << n of TSWFClipEvent; the order must follow
// that enum.
const char* const kClipEventNames[kClipEventCount] = {
    "KeyUp",   "KeyDown",        "MouseUp", "MouseDown", "MouseMove",  "Unload", "EnterFrame",
    "Load",    "DragOver",       "RollOut", "RollOver",  "ReleaseOutside", "Release", "Press",
    "Initialize", "Data",        "Construct", "KeyPress", "DragOut"};

// Events that only exist in the 32-bit flags of SWF 6 and later.
constexpr std::uint32_t kClipEventsOfVersion6 = kClipConstruct | kClipKeyPress | kClipDragOut;
// With 19 events this is 0x7FFFF, which covers bits 0 to 18, the bits WriteClipEventFlags can
// encode.
constexpr std::uint32_t kClipEventsAll = (1u << kClipEventCount) - 1;

// A record without events is never run, and its empty flags would read as the end of the list:
// such records are not written.
bool HasEvents(const TSWFClipActionRecord& r) { return (r.EventFlags & kClipEventsAll) != 0; }

// Whether a handler's actions still need the end byte after them: not when the list already ends
// with the end action, or with raw bytes read from a file that carry their own end byte.
bool NeedsEndByte(const TSWFActionList& actions) {
  // Last() is only reached with a non-empty list, because the one caller checks Empty() first.
  const TSWFAction& last = actions.Last();
  // Action code 0 is the end action itself.
  if (last.ActionCode == 0) return false;
  if (last.ActionCode == kActionByteCode) {
    // ReadClipActions keeps raw bytes this way when ParseActions is off, and those bytes already
    // end with the file's end byte. An empty buffer, or one that does not end in 0, still needs an
    // end byte.
    const auto& data = static_cast<const TSWFActionByteCode&>(last).Data;
    return data.empty() || data.back() != 0;
  }
  return true;
}

}  // namespace

// ---- PlaceObject

void TSWFBasedPlaceObject::Assign(const TBasedSWFObject& source) {
  AssignAs<TSWFObject>(*this, source, [this](const TSWFBasedPlaceObject& s) {
    CharacterId = s.CharacterId;
    Depth = s.Depth;
  });
}

void TSWFPlaceObject::Assign(const TBasedSWFObject& source) {
  AssignAs<TSWFBasedPlaceObject>(*this, source, [this](const TSWFPlaceObject& s) {
    ColorTransform.Assign(s.ColorTransform);
    HasColorTransform = s.HasColorTransform;
    Matrix.Assign(s.Matrix);
  });
}

// A transform with add or multiply terms is written even when HasColorTransform is off, so setting
// terms alone is enough to include it.
bool TSWFPlaceObject::ColorTransformPresent() const {
  return HasColorTransform || ColorTransform.HasAdd() || ColorTransform.HasMult();
}

void TSWFPlaceObject::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
  be.WriteMatrix(Matrix.GetRec());
  if (ColorTransformPresent()) {
    TSWFColorTransformRec rec = ColorTransform.GetRec();
    // The alpha flag is cleared on a copy only; the ColorTransform member keeps its own.
    rec.HasAlpha = false;  // PlaceObject has no alpha terms
    be.WriteColorTransform(rec);
  }
}

void TSWFPlaceObject::ReadFromStream(TBitsEngine& be) {
  SetCharacterId(be.ReadWord());
  Depth = be.ReadWord();
  Matrix.SetRec(be.ReadMatrix());
  // This tag has no flag for the transform: it is present exactly when bytes remain in the body
  // after the matrix.
  HasColorTransform = be.BytesLeft() > 0;
  if (HasColorTransform) ColorTransform.SetRec(be.ReadColorTransform(false));
}

// ---- clip events

std::string ClipEventName(int bit) { return bit >= 0 && bit < kClipEventCount ? kClipEventNames[bit] : ""; }

// Bits 0-7 go to the first byte and 8-15 to the second, each from its most significant bit down;
// the 32-bit form adds a third byte with Construct, KeyPress and DragOut in its three low bits,
// and a fourth zero byte.
void WriteClipEventFlags(TBitsEngine& be, std::uint32_t events, std::uint8_t swfVersion) {
  // Worked example: Load (bit 7) and KeyPress (bit 17) give b[0] = 0x80 >> 7 = 0x01 and b[2] = 4
  // >> 1 = 0x02, so SWF 6 writes 01 00 02 00.
  std::uint8_t b[4] = {0, 0, 0, 0};
  for (int i = 0; i < 16; ++i)
    if (events & (1u << i)) b[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  for (int i = 16; i < 19; ++i)
    if (events & (1u << i)) b[2] |= static_cast<std::uint8_t>(4u >> (i - 16));
  // Before SWF 6 only the first two bytes go out, so bits 16 to 18 are lost; MinVersion raises the
  // version when a handler uses them.
  be.WriteBytes(b, swfVersion >= 6 ? 4 : 2);
}

std::uint32_t ReadClipEventFlags(TBitsEngine& be, std::uint8_t swfVersion) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  // This is the inverse of WriteClipEventFlags with the same byte width. Only the low three bits
  // of the third byte are read back, and nothing of the fourth.
  be.ReadBytes(b, swfVersion >= 6 ? 4 : 2);
  std::uint32_t events = 0;
  for (int i = 0; i < 16; ++i)
    if (b[i / 8] & (0x80u >> (i % 8))) events |= 1u << i;
  for (int i = 16; i < 19; ++i)
    if (b[2] & (4u >> (i - 16))) events |= 1u << i;
  return events;
}

void TSWFClipActionRecord::SetKeyCode(std::uint8_t code) {
  KeyCode = code;
  // Keeps the KeyPress flag in step with the code, so a record with a key is written with the key
  // byte after its flags.
  if (code != 0) EventFlags |= kClipKeyPress;
  else EventFlags &= ~static_cast<std::uint32_t>(kClipKeyPress);
}

TSWFClipActionRecord& TSWFClipActions::AddRecord(std::uint32_t events, std::uint8_t keyCode) {
  auto rec = std::make_unique<TSWFClipActionRecord>(events);
  // Only a key code adds KeyPress; a zero code leaves a KeyPress asked for in `events` in place.
  if (keyCode != 0) rec->SetKeyCode(keyCode);
  // The record's own set, so that a KeyPress added by the key code is announced as well.
  AllEventFlags |= rec->EventFlags;
  // Records owns the record. The returned reference stays valid while the record remains in the
  // vector, because a reallocation moves only the unique_ptr and not the object it points to.
  Records.push_back(std::move(rec));
  return *Records.back();
}

void TSWFClipActions::Assign(const TSWFClipActions& source) {
  // Without this check, self-assignment would clear Records before copying from them.
  if (&source == this) return;
  Records.clear();
  for (const auto& s : source.Records) {
    auto rec = std::make_unique<TSWFClipActionRecord>(s->EventFlags);
    rec->KeyCode = s->KeyCode;
    CopyActionList(*s, *rec);
    Records.push_back(std::move(rec));
  }
  // AllEventFlags is taken as it is rather than rebuilt from the records, so bits that are set
  // only there survive the copy.
  AllEventFlags = source.AllEventFlags;
}

// ---- PlaceObject2

TSWFPlaceObject2::TSWFPlaceObject2(std::uint16_t code) : TSWFBasedPlaceObject(code) {}
TSWFPlaceObject2::~TSWFPlaceObject2() = default;

void TSWFPlaceObject2::Assign(const TBasedSWFObject& source) {
  AssignAs<TSWFBasedPlaceObject>(*this, source, [this](const TSWFPlaceObject2& s) {
    // TSWFClipActions cannot be copy-constructed, so a new object is filled through its Assign. A
    // source without clip actions leaves none here either.
    if (s.clipActions_) {
      clipActions_ = std::make_unique<TSWFClipActions>();
      clipActions_->Assign(*s.clipActions_);
    } else {
      clipActions_.reset();
    }
    colorTransform_ = CopyOf(s.colorTransform_);
    matrix_ = CopyOf(s.matrix_);
    ClipDepth = s.ClipDepth;
    Name = s.Name;
    ParseActions = s.ParseActions;
    HasCharacter = s.HasCharacter;
    HasClipActions = s.HasClipActions;
    HasClipDepth = s.HasClipDepth;
    HasColorTransform = s.HasColorTransform;
    HasMatrix = s.HasMatrix;
    HasName = s.HasName;
    HasRatio = s.HasRatio;
    RemoveDepth = s.RemoveDepth;
    Ratio = s.Ratio;
    // SWFVersion is copied too, because it decides the width of the clip event flags and the
    // string rules used for the name.
    SWFVersion = s.SWFVersion;
  });
}

std::uint8_t TSWFPlaceObject2::MinVersion() const {
  // Without clip actions the tag needs only SWF 3.
  if (!HasClipActions) return 3;
  // Clip actions need at least SWF 5. A higher SWFVersion is kept, since it is the version the
  // flags will be written for.
  std::uint8_t v = std::max<std::uint8_t>(5, SWFVersion);
  // Construct, KeyPress and DragOut handlers have no bits in the 16-bit flags of SWF 5: a record
  // with only such events would read as the end of the list there.
  if (clipActions_) {
    std::uint32_t all = clipActions_->AllEventFlags;
    // Record flags are merged in because a record's events can change after AddRecord without
    // AllEventFlags following.
    for (const auto& r : clipActions_->Records) all |= r->EventFlags;
    // Example: SWFVersion 3 with one KeyPress handler gives max(5, 3) = 5, and then 6 because bit
    // 17 is one of the SWF 6 events.
    if (all & kClipEventsOfVersion6) v = std::max<std::uint8_t>(v, 6);
  }
  return v;
}

void TSWFPlaceObject2::SetCharacterId(std::uint16_t id) {
  CharacterId = id;
  HasCharacter = true;
}

TSWFClipActions& TSWFPlaceObject2::ClipActions() {
  // Asking for the clip actions marks them present even if no record is ever added; WithClip still
  // keeps such an empty set out of the body.
  if (!clipActions_) clipActions_ = std::make_unique<TSWFClipActions>();
  HasClipActions = true;
  return *clipActions_;
}

TSWFColorTransform& TSWFPlaceObject2::ColorTransform() {
  if (!colorTransform_) {
    colorTransform_ = std::make_unique<TSWFColorTransform>();
    // A new transform starts with alpha because this tag's body always carries alpha terms.
    colorTransform_->SetHasAlpha(true);
  }
  HasColorTransform = true;
  return *colorTransform_;
}

TSWFMatrix& TSWFPlaceObject2::Matrix() {
  if (!matrix_) matrix_ = std::make_unique<TSWFMatrix>();
  HasMatrix = true;
  return *matrix_;
}

bool TSWFPlaceObject2::WithClip() const {
  // HasClipActions alone is not enough. Without at least one record that has events, the clip
  // section would begin with its end marker, so it is left out and its flag bit is cleared.
  return HasClipActions && clipActions_ &&
         std::any_of(clipActions_->Records.begin(), clipActions_->Records.end(),
                     [](const auto& r) { return HasEvents(*r); });
}

void TSWFPlaceObject2::WriteTagBody(TBitsEngine& be) {
  const bool withClip = WithClip();
  // The flag byte, from the high bit down, holds: clip actions, clip depth, name, ratio, colour
  // transform, matrix, character, move. Example: a new character with a matrix gives 0x04 | 0x02 =
  // 0x06.
  be.WriteByte(static_cast<std::uint8_t>(withClip << 7 | HasClipDepth << 6 | HasName << 5 | HasRatio << 4 |
                                         HasColorTransform << 3 | HasMatrix << 2 | HasCharacter << 1 |
                                         RemoveDepth));
  // PlaceObject3 writes its second flag byte here; the fields that follow come in the order
  // ReadFromStream reads them.
  WriteExtraFlags(be);
  be.WriteWord(Depth);
  if (HasCharacter) be.WriteWord(CharacterId);
  // Matrix() and ColorTransform() create a default object if the flag was set without one.
  if (HasMatrix) be.WriteMatrix(Matrix().GetRec());
  if (HasColorTransform) {
    // Players always read the transform with alpha terms here; a transform without them gets
    // neutral ones so that the fields after it stay in place.
    TSWFColorTransformRec rec = ColorTransform().GetRec();
    if (!rec.HasAlpha) {
      rec.HasAlpha = true;
      rec.AlphaMult = 256;
      rec.AlphaAdd = 0;
    }
    be.WriteColorTransform(rec);
  }
  if (HasRatio) be.WriteWord(Ratio);
  if (HasName) {
    TStringVersionScope strings(be, SWFVersion);
    be.WriteSWFString(Name, "instance name");
  }
  if (HasClipDepth) be.WriteWord(ClipDepth);
  // For PlaceObject3, the filter list, blend mode and cache byte go here, after the clip depth and
  // before the clip actions.
  WriteExtraFields(be);
  if (withClip) WriteClipActions(be);
}

void TSWFPlaceObject2::WriteClipActions(TBitsEngine& be) {
  // The version is raised before any flags are written, so the union, every record and the end
  // marker all use the same width. This also changes the SWFVersion stored on the tag.
  SWFVersion = std::max(SWFVersion, MinVersion());
  be.WriteWord(0);  // reserved
  // The union of the handlers' events, also when a record's events were changed after it was added.
  std::uint32_t all = clipActions_->AllEventFlags;
  for (const auto& rec : clipActions_->Records) all |= rec->EventFlags;
  WriteClipEventFlags(be, all, SWFVersion);
  for (const auto& rec : clipActions_->Records) {
    if (!HasEvents(*rec)) continue;
    WriteClipEventFlags(be, rec->EventFlags, SWFVersion);
    // The record size counts the key code and the actions: encode them first.
    TMemoryStream body;
    {
      TBitsEngine rb(body);
      rb.SetStringVersion(SWFVersion);
      if (rec->EventFlags & kClipKeyPress) rb.WriteByte(rec->KeyCode);
      if (rec->Empty()) {
        // A handler without actions still gets a single end byte, so its size is 1, or 2 with a
        // key code.
        rb.WriteByte(0);
      } else {
        rec->WriteToStream(rb);
        if (NeedsEndByte(*rec)) rb.WriteByte(0);
      }
      // Flushes a partly written byte so that body.Size() counts it; rb is gone by the end of the
      // block, before the size is taken.
      rb.FlushLastByte(true);
    }
    // The size is a 32-bit count, which ReadClipActions checks against the bytes left in the tag.
    be.WriteDWord(static_cast<std::uint32_t>(body.Size()));
    be.WriteBytes(body.Data(), body.Size());
  }
  // The list ends with zero flags in the same width as the record flags: 4 bytes from SWF 6 on,
  // otherwise 2.
  if (SWFVersion >= 6) be.WriteDWord(0);
  else be.WriteWord(0);
}

void TSWFPlaceObject2::ReadFromStream(TBitsEngine& be) {
  // The start of the body, used below with BodySize to find where the body ends.
  const std::uint64_t start = be.Position();
  const std::uint8_t flags = be.ReadByte();
  HasClipActions = flags & 0x80;
  HasClipDepth = flags & 0x40;
  HasName = flags & 0x20;
  HasRatio = flags & 0x10;
  HasColorTransform = flags & 0x08;
  HasMatrix = flags & 0x04;
  HasCharacter = flags & 0x02;
  RemoveDepth = flags & 0x01;
  // Hook for PlaceObject3, whose second flag byte sits right after the first.
  ReadExtraFlags(be);
  Depth = be.ReadWord();
  if (HasCharacter) SetCharacterId(be.ReadWord());
  if (HasMatrix) Matrix().SetRec(be.ReadMatrix());
  if (HasColorTransform) ColorTransform().SetRec(be.ReadColorTransform(true));
  if (HasRatio) Ratio = be.ReadWord();
  // The name is decoded by the string rules of SWFVersion as it is currently set on the tag.
  if (HasName) Name = DecodeSWFString(be.ReadString(), SWFVersion);
  if (HasClipDepth) ClipDepth = be.ReadWord();
  ReadExtraFields(be);
  if (HasClipActions) ReadClipActions(be);
  // Bytes after the known fields are skipped so that the next tag is read from its start.
  const std::uint64_t end = start + BodySize;
  // Example: with BodySize 20 and 17 bytes read, 3 bytes are skipped, or fewer if the stream holds
  // less. A BodySize of 0 skips nothing.
  if (BodySize > 0 && be.Position() < end) be.Skip(std::min<std::uint64_t>(end - be.Position(), be.BytesLeft()));
}

void TSWFPlaceObject2::ReadClipActions(TBitsEngine& be) {
  // The scope applies SWFVersion to string reading for the whole clip section, including strings
  // inside the handlers' actions.
  TStringVersionScope strings(be, SWFVersion);
  // ClipActions() creates the object and sets HasClipActions, and records left over from earlier
  // use are cleared.
  TSWFClipActions& actions = ClipActions();
  actions.Records.clear();
  be.ReadWord();  // reserved
  actions.AllEventFlags = ReadClipEventFlags(be, SWFVersion);
  for (;;) {
    const std::uint32_t events = ReadClipEventFlags(be, SWFVersion);
    // Zero flags end the list, so a record that had no events cannot be told apart from the end.
    if (events == 0) break;
    const std::uint32_t size = be.ReadDWord();
    // A size that runs past the end of the tag is rejected before anything is allocated for it.
    if (size > be.BytesLeft())
      throw ESWFFormatError("PlaceObject2: clip action record of " + std::to_string(size) + " bytes, only " +
                            std::to_string(be.BytesLeft()) + " left in the tag");
    const std::uint64_t end = be.Position() + size;
    auto rec = std::make_unique<TSWFClipActionRecord>(events);
    {
      // While the scope lasts, reads stop at the record's end, so a handler cannot read into the
      // next record.
      TReadLimitScope limit(be, end);
      // Stored as read: a KeyPress record keeps its flag even with key code 0.
      if (events & kClipKeyPress) rec->KeyCode = be.ReadByte();
      const std::uint64_t left = end - be.Position();
      if (ParseActions) {
        ReadActionList(be, *rec, left);
      } else if (left > 0) {
        auto& raw = rec->Add<TSWFActionByteCode>();
        // In raw mode the whole remainder, end byte included, becomes one byte-code action; when
        // the tag is written, NeedsEndByte then sees the final 0 and adds no second end byte.
        raw.Data.resize(static_cast<std::size_t>(left));
        be.ReadBytes(raw.Data.data(), raw.Data.size());
      }
      // Bytes the action parser left unread are skipped, so the next record's flags are read from
      // the right place.
      if (be.Position() < end) be.Skip(end - be.Position());
    }
    actions.Records.push_back(std::move(rec));
  }
  // A list with no records is treated as no clip actions, just as WithClip does when writing.
  if (actions.Records.empty()) HasClipActions = false;
}

// ---- PlaceObject3

TSWFPlaceObject3::TSWFPlaceObject3() : TSWFPlaceObject2(70) { SWFVersion = 8; }
TSWFPlaceObject3::~TSWFPlaceObject3() = default;

void TSWFPlaceObject3::Assign(const TBasedSWFObject& source) {
  AssignAs<TSWFPlaceObject2>(*this, source, [this](const TSWFPlaceObject3& s) {
    CacheAsBitmap = s.CacheAsBitmap;
    BitmapCache = s.BitmapCache;
    HasBlendMode = s.HasBlendMode;
    if (s.HasBlendMode) BlendMode = s.BlendMode;
    HasFilterList = s.HasFilterList;
    // Filters() creates the list here and sets HasFilterList; the list is copied only when the
    // source has one.
    if (s.HasFilterList && s.filters_) Filters().Assign(*s.filters_);
  });
}

TSWFFilterList& TSWFPlaceObject3::Filters() {
  if (!filters_) filters_ = std::make_unique<TSWFFilterList>();
  HasFilterList = true;
  return *filters_;
}

void TSWFPlaceObject3::WriteExtraFlags(TBitsEngine& be) {
  // When written as PlaceObject2, the body has no second flag byte, and WriteExtraFields adds no
  // extra fields.
  if (WriteAsPlaceObject2) return;
  // Bit 0 comes from WithFilters, so an empty list is neither flagged nor written, and reading
  // stays in step. Example: caching and a blend mode with no filters give 0x04 | 0x02 = 0x06.
  be.WriteByte(static_cast<std::uint8_t>(CacheAsBitmap << 2 | HasBlendMode << 1 | WithFilters()));
}

void TSWFPlaceObject3::WriteExtraFields(TBitsEngine& be) {
  if (WriteAsPlaceObject2) return;
  // The order must match ReadExtraFields: filters, then blend mode, then the cache byte.
  if (WithFilters()) filters_->WriteFilterList(be);
  if (HasBlendMode) be.WriteByte(BlendMode);
  if (CacheAsBitmap) be.WriteByte(BitmapCache);
}

void TSWFPlaceObject3::ReadExtraFlags(TBitsEngine& be) {
  // Reading always expects this byte; WriteAsPlaceObject2 plays no part when reading.
  const std::uint8_t flags = be.ReadByte();
  // Bits 3 and up announce fields of later versions (class name, image, visibility, background
  // colour) that this tag does not hold; reading on would misplace every later field.
  if (flags & 0xF8)
    throw ESWFFormatError("PlaceObject3: second flag byte " + std::to_string(flags) +
                          " announces fields of a later SWF version");
  CacheAsBitmap = flags & 0x04;
  HasBlendMode = flags & 0x02;
  HasFilterList = flags & 0x01;
}

void TSWFPlaceObject3::ReadExtraFields(TBitsEngine& be) {
  // Filters() creates the list and sets the flag again before the list is filled.
  if (HasFilterList) Filters().ReadFilterList(be);
  if (HasBlendMode) BlendMode = be.ReadByte();
  // Some writers leave out the cache byte at the very end of the tag.
  if (CacheAsBitmap && be.BytesLeft() > 0) BitmapCache = be.ReadByte();
}

// ---- RemoveObject, RemoveObject2

void TSWFRemoveObject::Assign(const TBasedSWFObject& source) {
  AssignAs<TSWFObject>(*this, source, [this](const TSWFRemoveObject& s) {
    CharacterId = s.CharacterId;
    Depth = s.Depth;
  });
}

// The body of tag 5 is the character ID followed by the depth, and WriteTagBody writes them in the
// same order.
void TSWFRemoveObject::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  Depth = be.ReadWord();
}

void TSWFRemoveObject::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
}

void TSWFRemoveObject2::Assign(const TBasedSWFObject& source) {
  AssignAs<TSWFObject>(*this, source, [this](const TSWFRemoveObject2& s) { Depth = s.Depth; });
}

// Tag 28 holds only the depth, as one 16-bit word.
void TSWFRemoveObject2::ReadFromStream(TBitsEngine& be) { Depth = be.ReadWord(); }
void TSWFRemoveObject2::WriteTagBody(TBitsEngine& be) { be.WriteWord(Depth); }

// ---- XML forms

namespace {

// Event names joined by ", " in bit order; the bits of the set that have no name are given as a
// number after them.
std::string EventText(std::uint32_t events) {
  std::string text;
  for (int i = 0; i < kClipEventCount; ++i) {
    if (!(events & (1u << i))) continue;
    if (!text.empty()) text += ", ";
    // Example: Load and EnterFrame give "EnterFrame, Load", because bit 6 comes before bit 7.
    text += ClipEventName(i);
  }
  return text;
}

// Names ignoring spaces and case, separated by commas. An unknown name or an empty set is an
// error: a record without events would end the list of handlers in the file.
std::uint32_t ReadEvents(const TXMLNode& node, const char* name) {
  std::string text = RequiredAttribute(node, name);
  std::uint32_t events = 0;
  std::size_t start = 0;
  // Each pass handles the word up to the next comma, or up to the end of the text for the last
  // word.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string word;
    // Spaces and tabs are dropped anywhere in the word, so "Enter Frame" also matches EnterFrame.
    for (std::size_t i = start; i < comma; ++i)
      if (text[i] != ' ' && text[i] != '\t') word += text[i];
    int bit = -1;
    for (int i = 0; i < kClipEventCount; ++i)
      if (SameText(word, ClipEventName(i))) bit = i;
    if (bit < 0) XMLFail(node, "unknown event \"" + word + "\" in \"" + std::string(name) + "\"");
    // Example: "Load, keypress" gives 1 << 7 | 1 << 17 = 0x20080.
    events |= 1u << bit;
    start = comma + 1;
  }
  if (events == 0) XMLFail(node, "no event in \"" + std::string(name) + "\"");
  return events;
}

void WriteClipActionsXML(TXMLNode& node, TSWFClipActions& clip, TXMLReadWriteSettings& settings) {
  TXMLNode list = node.AddChild("EventActions");
  std::uint32_t all = 0;
  for (const auto& rec : clip.Records) all |= rec->EventFlags;
  // AllEvents is written only when it holds bits beyond the records' own events. Reading adds
  // those events back, so the union survives a round trip. Example: AllEventFlags of Load and
  // EnterFrame with a single Load record writes AllEvents="EnterFrame, Load".
  if ((clip.AllEventFlags | all) != all) list.SetAttribute("AllEvents", EventText(clip.AllEventFlags | all));
  for (const auto& rec : clip.Records) {
    TXMLNode child = list.AddChild("Actions");
    child.SetAttribute("Event", EventText(rec->EventFlags));
    // KeyCode is written only for KeyPress records, which matches the check in ReadClipActionsXML.
    if (rec->EventFlags & kClipKeyPress) child.SetAttributeInt("KeyCode", rec->KeyCode);
    WriteActionListXML(child, *rec, settings);
  }
}

void ReadClipActionsXML(const TXMLNode& list, TSWFClipActions& clip, TXMLReadWriteSettings& settings) {
  // The list element may carry only AllEvents.
  CheckXMLAttributes(list, {"AllEvents"});
  clip.Records.clear();
  clip.AllEventFlags = list.HasAttribute("AllEvents") ? ReadEvents(list, "AllEvents") : 0;
  for (const TXMLNode& child : XMLChildElements(list, {"Actions"})) {
    CheckXMLAttributes(child, {"Event", "KeyCode", "File", "FileType"});
    auto rec = std::make_unique<TSWFClipActionRecord>(ReadEvents(child, "Event"));
    // KeyCode is optional and must be in the range 0 to 255.
    if (auto key = FindXMLInt(child, "KeyCode", 0, 255)) {
      if (!(rec->EventFlags & kClipKeyPress)) XMLFail(child, "\"KeyCode\" without the KeyPress event");
      rec->KeyCode = static_cast<std::uint8_t>(*key);
    }
    ReadActionListXML(child, *rec, settings);
    // Each record's events join AllEventFlags, as AddRecord does.
    clip.AllEventFlags |= rec->EventFlags;
    clip.Records.push_back(std::move(rec));
  }
}

}  // namespace

void TSWFPlaceObject::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", CharacterId);
  node.SetAttributeInt("Depth", Depth);
  WriteXMLMatrix(node, Matrix);
  // The transform is written under the same rule the tag body uses.
  if (ColorTransformPresent()) WriteXMLColorTransform(node, ColorTransform);
}

void TSWFPlaceObject::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"ID", "Depth"});
  // This call checks that only these children appear; its result is not needed.
  XMLChildElements(node, {"Matrix", "ColorTransform"});
  SetCharacterId(ReadXMLInt<std::uint16_t>(node, "ID"));
  Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
  Matrix = ReadXMLMatrix(node);
  // Presence follows the element, and alpha is cleared because this tag's body has no alpha terms.
  HasColorTransform = !node.FirstChild("ColorTransform").IsNull();
  ColorTransform = ReadXMLColorTransform(node);
  if (HasColorTransform) ColorTransform.SetHasAlpha(false);
}

void TSWFPlaceObject2::WritePlaceXML(TXMLNode& node, TXMLReadWriteSettings& settings, bool withClipActions) {
  if (HasCharacter) node.SetAttributeInt("ID", CharacterId);
  if (HasName) WriteXMLString(node, "Name", Name);
  node.SetAttributeInt("Depth", Depth);
  if (HasRatio) node.SetAttributeInt("Ratio", Ratio);
  if (HasClipDepth) node.SetAttributeInt("ClipDepth", ClipDepth);
  if (RemoveDepth) node.SetAttributeBool("RemoveDepth", true);
  if (HasMatrix) WriteXMLMatrix(node, Matrix());
  if (HasColorTransform) WriteXMLColorTransform(node, ColorTransform());
  // The clip set is left out when WithClip finds no record with events.
  if (withClipActions && WithClip()) WriteClipActionsXML(node, *clipActions_, settings);
}

void TSWFPlaceObject2::ReadPlaceXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  // Each flag is cleared before its attribute is looked up, so reading into a used object keeps
  // nothing of its earlier state.
  HasCharacter = false;
  if (auto id = FindXMLInt(node, "ID", 0, 65535)) SetCharacterId(static_cast<std::uint16_t>(*id));
  HasName = false;
  Name.clear();
  if (auto name = FindXMLString(node, "Name")) {
    Name = *name;
    HasName = true;
  }
  Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
  HasRatio = false;
  if (auto ratio = FindXMLInt(node, "Ratio", 0, 65535)) SetRatio(static_cast<std::uint16_t>(*ratio));
  HasClipDepth = false;
  if (auto clip = FindXMLInt(node, "ClipDepth", 0, 65535)) SetClipDepth(static_cast<std::uint16_t>(*clip));
  RemoveDepth = ReadXMLBoolOr(node, "RemoveDepth", false);
  HasMatrix = false;
  // Assigning through Matrix() also sets HasMatrix.
  if (node.FirstChild("Matrix")) Matrix() = ReadXMLMatrix(node);
  HasColorTransform = false;
  if (node.FirstChild("ColorTransform")) {
    // A transform without alpha is refused here, whereas WriteTagBody fills in neutral alpha terms
    // for the binary body.
    TSWFColorTransform t = ReadXMLColorTransform(node);
    // The body always holds the alpha terms here.
    if (!t.HasAlpha()) XMLFail(node.FirstChild("ColorTransform"), "a placement's colour transform always has alpha");
    ColorTransform() = t;
  }
  HasClipActions = false;
  if (TXMLNode clip = node.FirstChild("EventActions")) {
    ReadClipActionsXML(clip, ClipActions(), settings);
    // An EventActions element with no Actions children leaves the tag without clip actions, even
    // though the object was created.
    HasClipActions = !clipActions_->Records.empty();
  }
}

void TSWFPlaceObject2::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) { WritePlaceXML(node, settings, true); }

void TSWFPlaceObject2::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "Name", "Depth", "Ratio", "ClipDepth", "RemoveDepth"});
  XMLChildElements(node, {"Matrix", "ColorTransform", "EventActions"});
  ReadPlaceXML(node, settings);
}

void TSWFPlaceObject3::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  WritePlaceXML(node, settings, true);
  if (HasBlendMode) node.SetAttributeInt("BlendMode", BlendMode);
  if (CacheAsBitmap) node.SetAttributeBool("CacheAsBitmap", true);
  // BitmapCache is written only when it differs from 1, the default that ReadFromXML falls back
  // to.
  if (CacheAsBitmap && BitmapCache != 1) node.SetAttributeInt("BitmapCache", BitmapCache);
  if (WithFilters()) {
    TXMLNode filters = node.AddChild("Filters");
    WriteFilterListXML(filters, *filters_);
  }
}

void TSWFPlaceObject3::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "Name", "Depth", "Ratio", "ClipDepth", "RemoveDepth", "BlendMode", "CacheAsBitmap",
                            "BitmapCache"});
  XMLChildElements(node, {"Matrix", "ColorTransform", "EventActions", "Filters"});
  ReadPlaceXML(node, settings);
  HasBlendMode = false;
  if (auto mode = FindXMLInt(node, "BlendMode", 0, 255)) SetBlendMode(static_cast<std::uint8_t>(*mode));
  CacheAsBitmap = ReadXMLBoolOr(node, "CacheAsBitmap", false);
  BitmapCache = ReadXMLIntOr<std::uint8_t>(node, "BitmapCache", 1);
  // A cache byte only has meaning together with CacheAsBitmap, because the body carries it only
  // then.
  if (node.HasAttribute("BitmapCache") && !CacheAsBitmap) XMLFail(node, "\"BitmapCache\" without \"CacheAsBitmap\"");
  HasFilterList = false;
  if (TXMLNode filters = node.FirstChild("Filters")) {
    // The Filters element takes no attributes.
    CheckXMLAttributes(filters, {});
    ReadFilterListXML(filters, Filters());
  }
}

void TSWFRemoveObject::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", CharacterId);
  node.SetAttributeInt("Depth", Depth);
}

void TSWFRemoveObject::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"ID", "Depth"});
  XMLChildElements(node, {});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
}

void TSWFRemoveObject2::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) { node.SetAttributeInt("Depth", Depth); }

void TSWFRemoveObject2::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"Depth"});
  XMLChildElements(node, {});
  Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
}

}  // namespace glint
