/*
 * Reads and writes static text (DefineText, DefineText2) and text fields (DefineEditText) in both
 * the binary tag body and the XML form, and copies them through Assign. Static text is a list of
 * heap-held records. Both writers first widen GlyphBits and AdvanceBits to fit every glyph entry.
 * The binary writer splits records longer than 255 glyphs and carries a running pen X into each
 * continuation. Text-field strings are kept as UTF-8 and converted through EncodeText and
 * DecodeText according to SWFVersion, which must be set before ReadFromStream or WriteTagBody so
 * the right encoding is used. Colours on both kinds are created on demand by TextColor(), which
 * also sets the matching Has flag.
 */
#include "swf/tags/TextTags.h"

#include <algorithm>
#include <string>

#include "platform/CodePages.h"
#include "platform/XMLDocument.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// The glyph count of a record is stored in one byte, so WriteTagBody splits a longer record into
// chunks of at most this many entries.
constexpr std::size_t kMaxRecordGlyphs = 255;

// Narrows a pen offset to signed 16 bits for the record header, or throws ESWFRangeError naming
// the field; e.g. 32767 passes, 32768 throws.
std::int16_t CheckOffset(std::int64_t v, const char* what) {
  if (v < -32768 || v > 32767)
    throw ESWFRangeError(std::string("text record: ") + what + " " + std::to_string(v) + " beyond 16 bits");
  return static_cast<std::int16_t>(v);
}

// Writes the header of r (with the X offset given) and the entries first..first+count-1.
void WriteTextRecord(TBitsEngine& be, const TSWFTextRecord& r, const std::vector<TSWFGlyphEntry>& entries,
                     std::size_t first, std::size_t count,
                     bool hasXOffset, std::int64_t xOffset, bool hasAlpha, std::uint8_t glyphBits,
                     std::uint8_t advanceBits) {
  // A colour is written only when HasColor is set and an object exists; the same pointer drives
  // the colour flag bit, so flag and payload always agree.
  const TSWFRGBA* color = r.HasColor ? r.TextColorIfAny() : nullptr;
  // Flag byte: the top bit marks a record header, so it is never the zero byte that ends the list;
  // then font 0x08, colour 0x04, Y 0x02, X 0x01. A continuation with only an X gives 0x81.
  be.WriteByte(static_cast<std::uint8_t>(0x80 | r.HasFont << 3 | (color != nullptr) << 2 | r.HasYOffset << 1 | hasXOffset));
  if (r.HasFont) be.WriteWord(r.FontID);
  if (color) {
    // The colour width comes from the tag, not the record: RGBA when the tag has alpha, RGB
    // otherwise, matching ReadFromStream.
    if (hasAlpha) be.WriteRGBA(color->GetRGBA());
    else be.WriteRGB(color->GetRGBRec());
  }
  // Fields follow the fixed order font ID, colour, X, Y, height; the height goes out only with the
  // font flag.
  if (hasXOffset) be.WriteWord(static_cast<std::uint16_t>(CheckOffset(xOffset, "XOffset")));
  if (r.HasYOffset) be.WriteWord(static_cast<std::uint16_t>(CheckOffset(r.YOffset, "YOffset")));
  if (r.HasFont) be.WriteWord(r.TextHeight);
  // Callers keep count at or below kMaxRecordGlyphs so it fits this byte.
  be.WriteByte(static_cast<std::uint8_t>(count));
  for (std::size_t i = first; i < first + count; ++i) {
    be.WriteBits(entries[i].GlyphIndex, glyphBits);
    // The signed advance is cast so its two's-complement low bits fill the field; FitFieldWidths
    // makes advanceBits wide enough to keep the sign.
    be.WriteBits(static_cast<std::uint32_t>(entries[i].GlyphAdvance), advanceBits);
  }
  // Pads the bit stream to a byte boundary, since the next record header starts on a whole byte.
  be.FlushLastByte();
}

// SWF 6 and later store UTF-8 unchanged; older versions get the 8-bit code page.
std::string EncodeText(const std::string& utf8, std::uint8_t version) {
  return version >= 6 ? utf8 : Utf8ToAnsi(utf8);
}

// Inverse of EncodeText, for strings read from the file.
std::string DecodeText(std::string stored, std::uint8_t version) {
  return version >= 6 ? stored : AnsiToUtf8(stored);
}

}  // namespace

// ---- text records ----------------------------------------------------------------------------

TSWFRGBA& TSWFTextRecord::TextColor() {
  // Setting HasColor here means that merely asking for the colour turns it on for writing.
  HasColor = true;
  if (!color_) color_ = std::make_unique<TSWFRGBA>();
  return *color_;
}

void TSWFTextRecord::Assign(const TSWFTextRecord& s) {
  GlyphEntries = s.GlyphEntries;
  FontID = s.FontID;
  TextHeight = s.TextHeight;
  XOffset = s.XOffset;
  YOffset = s.YOffset;
  HasFont = s.HasFont;
  HasColor = s.HasColor;
  HasXOffset = s.HasXOffset;
  HasYOffset = s.HasYOffset;
  HasAlpha = s.HasAlpha;
  // Deep copy: each record owns its colour, so copies never share one.
  color_ = s.color_ ? std::make_unique<TSWFRGBA>(*s.color_) : nullptr;
}

// ---- DefineText, DefineText2 -----------------------------------------------------------------

void TSWFDefineText::Assign(const TBasedSWFObject& source) {
  // Base fields are copied first; a source of another class stops after them and leaves this tag's
  // own fields as they were.
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineText*>(&source);
  if (!s) return;
  AdvanceBits = s->AdvanceBits;
  CharacterId = s->CharacterId;
  GlyphBits = s->GlyphBits;
  HasAlpha = s->HasAlpha;
  TextBounds = s->TextBounds;
  TextMatrix = s->TextMatrix;
  TextRecords.clear();
  // Records are rebuilt one by one, so the copy owns new record and colour objects.
  for (const auto& r : s->TextRecords) AddTextRecord().Assign(*r);
}

// Hands out pointers into the tag: its own ID flagged true, then the FontID of each record that
// names a font flagged false; records without a font add nothing.
bool TSWFDefineText::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  ids.push_back({&CharacterId, true});
  for (auto& record : TextRecords)
    if (record->HasFont) ids.push_back({&record->FontID, false});
  return true;
}

void TSWFDefineText::WriteTagBody(TBitsEngine& be) {
  // Widths are raised before the header bytes are written, because every glyph entry below is
  // packed with them.
  FitFieldWidths();
  be.WriteWord(CharacterId);
  be.WriteSWFRect(TextBounds.GetSWFRect());
  be.WriteMatrix(TextMatrix.GetRec());
  be.WriteByte(GlyphBits);
  be.WriteByte(AdvanceBits);
  // Held in 64 bits so a long run of advances is summed without wrapping and is then rejected by
  // CheckOffset.
  std::int64_t x = 0;  // the pen: each record starts where the previous one ended unless it moves it
  for (const auto& rp : TextRecords) {
    TSWFTextRecord& r = *rp;
    // Keeps each record's HasAlpha in step with the tag.
    r.HasAlpha = HasAlpha;
    // An explicit X moves the pen; without one the record continues from where the previous
    // record's glyphs ended.
    if (r.HasXOffset) x = r.XOffset;
    const std::size_t n = r.GlyphEntries.size();
    std::size_t first = 0;
    // A do-while, so a record with no glyphs still writes one header with a count of zero.
    do {
      // E.g. 300 glyphs give a chunk of 255 and then one of 45.
      const std::size_t count = std::min(n - first, kMaxRecordGlyphs);
      if (first == 0) {
        WriteTextRecord(be, r, r.GlyphEntries, 0, count, r.HasXOffset, r.XOffset, HasAlpha, GlyphBits, AdvanceBits);
      } else {
        // A continuation: same font and colour, placed where the glyphs before it ended.
        TSWFTextRecord cont;
        // cont is default-constructed, so only the X flag is set; e.g. 300 glyphs of advance 100
        // with XOffset 50 put the second chunk at X 50 + 255*100 = 25550.
        WriteTextRecord(be, cont, r.GlyphEntries, first, count, true, x, HasAlpha, GlyphBits, AdvanceBits);
      }
      // Moves the pen past this chunk so the next chunk or record knows where it starts.
      for (std::size_t i = first; i < first + count; ++i) x += r.GlyphEntries[i].GlyphAdvance;
      first += count;
    } while (first < n);
  }
  // A zero byte closes the record list.
  be.WriteByte(0);
}

void TSWFDefineText::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  TextBounds.SetRect(be.ReadRect());
  TextMatrix.SetRec(be.ReadMatrix());
  GlyphBits = be.ReadByte();
  AdvanceBits = be.ReadByte();
  // Widths above 32 are refused, the same cap FitFieldWidths applies to the advance width when
  // writing.
  if (GlyphBits > 32 || AdvanceBits > 32) throw ESWFFormatError("DefineText: glyph field wider than 32 bits");
  TextRecords.clear();
  for (;;) {
    std::uint8_t flags = be.ReadByte();
    // A zero flag byte ends the record list; any other value starts a record.
    if (flags == 0) break;
    TSWFTextRecord& r = AddTextRecord();
    // The tag class decides the colour width: HasAlpha is set by the constructor, not read from
    // the body.
    r.HasAlpha = HasAlpha;
    if (flags & 0x08) r.SetFontID(be.ReadWord());
    if (flags & 0x04) {
      if (HasAlpha) r.TextColor().SetRGBA(be.ReadRGBA());
      else r.TextColor().SetRGBRec(be.ReadRGB());
    }
    // Offsets are read as 16-bit words and sign-extended, so 0xFFFF becomes -1.
    if (flags & 0x01) r.SetXOffset(static_cast<std::int16_t>(be.ReadWord()));
    if (flags & 0x02) r.SetYOffset(static_cast<std::int16_t>(be.ReadWord()));
    // The height is present only with the font flag, and it comes after the offsets.
    if (flags & 0x08) r.TextHeight = be.ReadWord();
    std::size_t count = be.ReadByte();
    // Guards the resize below: e.g. 255 entries of 10+12 bits need 5610 bits, so at least 702
    // bytes must remain in the body.
    if (count * (GlyphBits + AdvanceBits) > be.BytesLeft() * 8)
      throw ESWFFormatError("DefineText: glyph entries longer than the tag");
    r.GlyphEntries.resize(count);
    for (auto& g : r.GlyphEntries) {
      g.GlyphIndex = static_cast<std::uint16_t>(be.ReadBits(GlyphBits));
      g.GlyphAdvance = be.ReadSBits(AdvanceBits);
    }
    // Drops the pad bits after the entries so the next flag byte is read from a whole byte.
    be.FlushLastByte(false);
  }
  // Anything after the end byte is skipped, so the stream ends at the tag boundary.
  be.Skip(be.BytesLeft());
}

// ---- DefineEditText --------------------------------------------------------------------------

TSWFRGBA& TSWFDefineEditText::TextColor() {
  // Asking for the colour turns it on; the object is created once, with the constructor argument
  // true.
  HasTextColor = true;
  if (!color_) color_ = std::make_unique<TSWFRGBA>(true);
  return *color_;
}

void TSWFDefineEditText::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineEditText*>(&source);
  // A source of another class keeps only the base fields copied above.
  if (!s) return;
  Align = s->Align;
  AutoSize = s->AutoSize;
  Border = s->Border;
  HasFont = s->HasFont;
  HasLayout = s->HasLayout;
  HasMaxLength = s->HasMaxLength;
  HasText = s->HasText;
  HasTextColor = s->HasTextColor;
  HTML = s->HTML;
  Multiline = s->Multiline;
  NoSelect = s->NoSelect;
  Password = s->Password;
  ReadOnly = s->ReadOnly;
  UseOutlines = s->UseOutlines;
  WordWrap = s->WordWrap;
  Bounds = s->Bounds;
  CharacterId = s->CharacterId;
  FontHeight = s->FontHeight;
  FontID = s->FontID;
  Indent = s->Indent;
  Leading = s->Leading;
  LeftMargin = s->LeftMargin;
  RightMargin = s->RightMargin;
  MaxLength = s->MaxLength;
  InitialText = s->InitialText;
  WideInitialText = s->WideInitialText;
  VariableName = s->VariableName;
  // SWFVersion is copied too, so the copy converts its strings by the same rule.
  SWFVersion = s->SWFVersion;
  // The colour is copied into a new object so the two tags never share it.
  color_ = s->color_ ? std::make_unique<TSWFRGBA>(*s->color_) : nullptr;
}

void TSWFDefineEditText::WriteTagBody(TBitsEngine& be) {
  // The colour bit needs both the flag and an object, so a flag without a colour writes neither
  // the bit nor any bytes.
  const bool color = HasTextColor && color_;
  be.WriteWord(CharacterId);
  be.WriteSWFRect(Bounds.GetSWFRect());
  // First flag byte, high bit to low: text, word wrap, multiline, password, read-only, colour, max
  // length, font.
  be.WriteByte(static_cast<std::uint8_t>(HasText << 7 | WordWrap << 6 | Multiline << 5 | Password << 4 | ReadOnly << 3 |
                                         color << 2 | HasMaxLength << 1 | HasFont));
  // Second byte: auto-size 0x40, layout 0x20, no-select 0x10, border 0x08, HTML 0x02, outlines
  // 0x01; bits 0x80 and 0x04 stay zero.
  be.WriteByte(static_cast<std::uint8_t>(AutoSize << 6 | HasLayout << 5 | NoSelect << 4 | Border << 3 | HTML << 1 |
                                         UseOutlines));
  // Optional blocks follow in the order the flag bits announce them (font, colour, max length,
  // layout), matching ReadFromStream.
  if (HasFont) {
    be.WriteWord(FontID);
    be.WriteWord(FontHeight);
  }
  // Text-field colours always carry alpha, unlike text records.
  if (color) be.WriteRGBA(color_->GetRGBA());
  if (HasMaxLength) be.WriteWord(MaxLength);
  if (HasLayout) {
    be.WriteByte(Align);
    be.WriteWord(LeftMargin);
    be.WriteWord(RightMargin);
    be.WriteWord(Indent);
    be.WriteWord(Leading);
  }
  // The variable name is written even when empty; its encoding follows SWFVersion.
  be.WriteString(EncodeText(VariableName, SWFVersion), true, SWFVersion >= 6);
  if (HasText) {
    // WideInitialText wins when not empty and is turned into UTF-8 for version 6 and later, or
    // into the code page before that; otherwise InitialText goes through EncodeText.
    std::string text = WideInitialText.empty() ? EncodeText(InitialText, SWFVersion)
                       : SWFVersion >= 6        ? Utf16ToUtf8(WideInitialText)
                                                : Utf16ToAnsi(WideInitialText);
    be.WriteString(text, true, SWFVersion >= 6);
  }
}

void TSWFDefineEditText::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  Bounds.SetRect(be.ReadRect());
  std::uint8_t f1 = be.ReadByte();
  std::uint8_t f2 = be.ReadByte();
  // Each flag bit mirrors the layout WriteTagBody uses.
  HasText = f1 & 0x80;
  WordWrap = f1 & 0x40;
  Multiline = f1 & 0x20;
  Password = f1 & 0x10;
  ReadOnly = f1 & 0x08;
  // The colour bit stays local: HasTextColor is set only when a colour is actually read below.
  bool color = f1 & 0x04;
  HasMaxLength = f1 & 0x02;
  HasFont = f1 & 0x01;
  AutoSize = f2 & 0x40;
  HasLayout = f2 & 0x20;
  NoSelect = f2 & 0x10;
  Border = f2 & 0x08;
  HTML = f2 & 0x02;
  UseOutlines = f2 & 0x01;
  if (HasFont) {
    FontID = be.ReadWord();
    FontHeight = be.ReadWord();
  }
  // The old colour and flag are cleared first, so a body without a colour leaves none behind.
  color_.reset();
  HasTextColor = false;
  if (color) TextColor().SetRGBA(be.ReadRGBA());
  if (HasMaxLength) MaxLength = be.ReadWord();
  if (HasLayout) {
    Align = be.ReadByte();
    LeftMargin = be.ReadWord();
    RightMargin = be.ReadWord();
    Indent = be.ReadWord();
    Leading = be.ReadWord();
  }
  // SWFVersion must already be set through SetSWFVersion, since it decides whether these strings
  // are converted from the code page.
  VariableName = DecodeText(be.ReadString(), SWFVersion);
  // Text read from a body always lands in InitialText; the wide copy is emptied so it cannot
  // override that text on the next write.
  WideInitialText.clear();
  InitialText.clear();
  if (HasText) InitialText = DecodeText(be.ReadString(), SWFVersion);
  // Unread trailing bytes are skipped to keep the stream at the tag end.
  be.Skip(be.BytesLeft());
}

// ---- XML form --------------------------------------------------------------------------------

namespace {

// Indexed by Align: values 0 to 3 have a name, and larger values are written as numbers.
constexpr const char* kAlignNames[] = {"Left", "Right", "Center", "Justify"};

// Returns the width to use. If the attribute is absent, that is the needed width. A given width at
// least the needed one is used as is, and a narrower one fails. E.g. needed 9 with 12 gives 12,
// and with 8 it fails.
std::uint8_t ReadFieldWidthXML(const TXMLNode& node, std::string_view name, std::uint8_t needed) {
  auto bits = FindXMLInt(node, name, 0, 32);
  if (!bits) return needed;
  if (*bits < needed)
    XMLFail(node, "\"" + std::string(name) + "\" " + std::to_string(*bits) + " is too narrow for the glyph entries (" +
                      std::to_string(needed) + " bits)");
  return static_cast<std::uint8_t>(*bits);
}

}  // namespace

void TSWFDefineText::FitFieldWidths() {
  // Only raises and never lowers, so a caller that wants the minimum must zero both widths first,
  // as ReadFromXML does.
  for (const auto& r : TextRecords)
    for (const auto& g : r->GlyphEntries) {
      GlyphBits = std::max(GlyphBits, GetBitsCount(g.GlyphIndex));
      AdvanceBits = std::max(AdvanceBits, GetSignedBitsCount(g.GlyphAdvance));
    }
  // Caps the advance width at 32, the most ReadFromStream accepts.
  if (AdvanceBits > 32) AdvanceBits = 32;
}

void TSWFDefineText::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Widths are fitted first so the XML states the widths a binary write would use.
  FitFieldWidths();
  node.SetAttributeInt("ID", CharacterId);
  WriteXMLRect(node, TextBounds);
  node.SetAttributeInt("GlyphBits", GlyphBits);
  node.SetAttributeInt("AdvanceBits", AdvanceBits);
  WriteXMLMatrix(node, TextMatrix);
  for (const auto& rp : TextRecords) {
    const TSWFTextRecord& r = *rp;
    TXMLNode rec = node.AddChild("TextRecord");
    if (r.HasFont) rec.SetAttributeInt("FontID", r.FontID);
    // Same colour condition as the binary writer; the tag's HasAlpha picks RGBA or RGB.
    if (const TSWFRGBA* color = r.HasColor ? r.TextColorIfAny() : nullptr) {
      if (HasAlpha) WriteXMLRGBA(rec, "Color", color->GetRGBA());
      else WriteXMLRGB(rec, "Color", color->GetRGBRec());
    }
    if (r.HasXOffset) rec.SetAttributeInt("X", r.XOffset);
    if (r.HasYOffset) rec.SetAttributeInt("Y", r.YOffset);
    // Height is written only alongside FontID, since ReadFromXML rejects it without one.
    if (r.HasFont) rec.SetAttributeInt("Height", r.TextHeight);
    for (const auto& g : r.GlyphEntries) {
      TXMLNode glyph = rec.AddChild("Glyph");
      glyph.SetAttributeInt("Index", g.GlyphIndex);
      glyph.SetAttributeInt("Advance", g.GlyphAdvance);
    }
  }
}

void TSWFDefineText::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Only the listed attributes are allowed on the tag element; the matrix comes from the Matrix
  // child.
  CheckXMLAttributes(node, {"ID", "XMin", "YMin", "XMax", "YMax", "GlyphBits", "AdvanceBits"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  TextBounds = ReadXMLRect(node);
  TextMatrix = ReadXMLMatrix(node);
  TextRecords.clear();
  // The Matrix child is taken by ReadXMLMatrix above, so only TextRecord children build records
  // here.
  for (const TXMLNode& child : XMLChildElements(node, {"Matrix", "TextRecord"})) {
    if (child.Name() != "TextRecord") continue;
    CheckXMLAttributes(child, {"FontID", "Color", "X", "Y", "Height"});
    TSWFTextRecord& r = AddTextRecord();
    r.HasAlpha = HasAlpha;
    // A FontID brings a Height with it; a Height without a FontID is an error.
    if (auto font = FindXMLInt(child, "FontID", 0, 65535)) {
      r.SetFontID(static_cast<std::uint16_t>(*font));
      r.SetTextHeight(ReadXMLInt<std::uint16_t>(child, "Height"));
    } else if (child.HasAttribute("Height")) {
      XMLFail(child, "\"Height\" comes with \"FontID\"");
    }
    if (child.HasAttribute("Color")) {
      if (HasAlpha) r.TextColor().SetRGBA(ReadXMLRGBA(child, "Color"));
      else r.TextColor().SetRGBRec(ReadXMLRGB(child, "Color"));
    }
    // Offsets are range-checked to signed 16 bits here, the same range CheckOffset enforces on
    // write.
    if (auto x = FindXMLInt(child, "X", -32768, 32767)) r.SetXOffset(static_cast<std::int32_t>(*x));
    if (auto y = FindXMLInt(child, "Y", -32768, 32767)) r.SetYOffset(static_cast<std::int32_t>(*y));
    for (const TXMLNode& glyph : XMLChildElements(child, {"Glyph"})) {
      CheckXMLAttributes(glyph, {"Index", "Advance"});
      // Result unused: called with an empty list to check the Glyph element's children.
      XMLChildElements(glyph, {});
      TSWFGlyphEntry& g = r.GlyphEntries.emplace_back();
      g.GlyphIndex = ReadXMLInt<std::uint16_t>(glyph, "Index");
      g.GlyphAdvance = ReadXMLInt<std::int32_t>(glyph, "Advance");
    }
  }
  // Zeroed so FitFieldWidths yields the minimum widths for the entries just read; the attributes
  // may then widen them but not narrow them.
  GlyphBits = AdvanceBits = 0;
  FitFieldWidths();
  GlyphBits = ReadFieldWidthXML(node, "GlyphBits", GlyphBits);
  AdvanceBits = ReadFieldWidthXML(node, "AdvanceBits", AdvanceBits);
}

void TSWFDefineEditText::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", CharacterId);
  WriteXMLRect(node, Bounds);
  // AutoSize and UseOutlines are always written, and the other flags only when set, matching the
  // required and optional reads in ReadFromXML.
  node.SetAttributeBool("AutoSize", AutoSize);
  const std::pair<const char*, bool> flags[] = {{"WordWrap", WordWrap}, {"Multiline", Multiline}, {"Password", Password},
                                                {"ReadOnly", ReadOnly}, {"NoSelect", NoSelect},   {"Border", Border},
                                                {"HTML", HTML}};
  for (const auto& [name, on] : flags)
    if (on) node.SetAttributeBool(name, true);
  node.SetAttributeBool("UseOutlines", UseOutlines);
  if (HasFont) {
    node.SetAttributeInt("FontID", FontID);
    node.SetAttributeInt("Height", FontHeight);
  }
  // The colour is written only with both the flag and an object, as in the binary writer.
  if (HasTextColor && color_) WriteXMLRGBA(node, "Color", color_->GetRGBA());
  if (HasMaxLength) node.SetAttributeInt("MaxLength", MaxLength);
  // An empty variable name is left out; reading it back gives the empty default.
  if (!VariableName.empty()) WriteXMLString(node, "Variable", VariableName);
  if (HasLayout) {
    TXMLNode layout = node.AddChild("Layout");
    if (Align < 4) layout.SetAttribute("Align", kAlignNames[Align]);
    else layout.SetAttributeInt("Align", Align);  // no name: the number
    layout.SetAttributeInt("LeftMargin", LeftMargin);
    layout.SetAttributeInt("RightMargin", RightMargin);
    layout.SetAttributeInt("Indent", Indent);
    // A stored 65535 appears as -1, and ReadFromXML turns -1 back into 65535.
    layout.SetAttributeInt("Leading", static_cast<std::int16_t>(Leading));  // signed: negative line spacing
  }
  // "Value" stands for HasText, so an empty text keeps its flag; CR is escaped in plain text.
  if (HasText) {
    TXMLNode value = node.AddChild("Value");
    // The wide text, when present, takes precedence, as in WriteTagBody.
    SetXMLStringText(value, WideInitialText.empty() ? InitialText : Utf16ToUtf8(WideInitialText));
  }
}

void TSWFDefineEditText::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Attribute and child names are checked before any field is assigned.
  CheckXMLAttributes(node, {"ID", "XMin", "YMin", "XMax", "YMax", "AutoSize", "WordWrap", "Multiline", "Password",
                            "ReadOnly", "NoSelect", "Border", "HTML", "UseOutlines", "FontID", "Height", "Color",
                            "MaxLength", "Variable"});
  std::vector<TXMLNode> children = XMLChildElements(node, {"Layout", "Value"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  Bounds = ReadXMLRect(node);
  // AutoSize and UseOutlines are read as required; the other flags default to false when missing.
  AutoSize = ReadXMLBool(node, "AutoSize");
  WordWrap = ReadXMLBoolOr(node, "WordWrap", false);
  Multiline = ReadXMLBoolOr(node, "Multiline", false);
  Password = ReadXMLBoolOr(node, "Password", false);
  ReadOnly = ReadXMLBoolOr(node, "ReadOnly", false);
  NoSelect = ReadXMLBoolOr(node, "NoSelect", false);
  Border = ReadXMLBoolOr(node, "Border", false);
  HTML = ReadXMLBoolOr(node, "HTML", false);
  UseOutlines = ReadXMLBool(node, "UseOutlines");
  HasFont = node.HasAttribute("FontID");
  // Zeroed so a field without a font holds no leftover ID or height.
  FontID = FontHeight = 0;
  if (HasFont) {
    FontID = ReadXMLInt<std::uint16_t>(node, "FontID");
    FontHeight = ReadXMLInt<std::uint16_t>(node, "Height");
  } else if (node.HasAttribute("Height")) {
    XMLFail(node, "\"Height\" comes with \"FontID\"");
  }
  // Clears the previous colour; TextColor below sets HasTextColor again only when a Color
  // attribute exists.
  color_.reset();
  HasTextColor = false;
  if (node.HasAttribute("Color")) TextColor().SetRGBA(ReadXMLRGBA(node, "Color"));
  auto maxLength = FindXMLInt(node, "MaxLength", 0, 65535);
  // The presence of MaxLength decides HasMaxLength; its range matches the 16-bit field.
  HasMaxLength = maxLength.has_value();
  MaxLength = static_cast<std::uint16_t>(maxLength.value_or(0));
  VariableName = ReadXMLStringOr(node, "Variable", "");
  // Reset before the loop, because the loop uses HasLayout and HasText to spot a repeated child.
  HasLayout = false;
  HasText = false;
  InitialText.clear();
  WideInitialText.clear();
  for (const TXMLNode& child : children) {
    // Binds to the flag for this child's kind; the first Layout or Value sets it, and a second one
    // fails.
    bool& seen = child.Name() == "Layout" ? HasLayout : HasText;
    if (seen) XMLFail(child, "given twice");
    seen = true;
    if (child.Name() == "Value") {
      // Only Hex is accepted on Value; WideInitialText stays empty, so the text is kept as UTF-8.
      CheckXMLAttributes(child, {"Hex"});
      InitialText = XMLStringText(child);  // text and CDATA sections together
      continue;
    }
    CheckXMLAttributes(child, {"Align", "LeftMargin", "RightMargin", "Indent", "Leading"});
    XMLChildElements(child, {});
    std::string align = RequiredAttribute(child, "Align");
    // Align names match without regard to case, e.g. "right" gives 1; any other text is read as a
    // number.
    auto named = std::find_if(std::begin(kAlignNames), std::end(kAlignNames), [&](const char* n) { return SameText(align, n); });
    Align = named != std::end(kAlignNames) ? static_cast<std::uint8_t>(named - std::begin(kAlignNames))
                                           : ReadXMLInt<std::uint8_t>(child, "Align");
    LeftMargin = ReadXMLInt<std::uint16_t>(child, "LeftMargin");
    RightMargin = ReadXMLInt<std::uint16_t>(child, "RightMargin");
    Indent = ReadXMLInt<std::uint16_t>(child, "Indent");
    // Accepts signed or unsigned input; -1 is stored as 65535, the inverse of the signed write.
    Leading = static_cast<std::uint16_t>(ReadXMLInt(child, "Leading", -32768, 65535));
  }
}

}  // namespace glint
