/*
 * Reads and writes the bodies of the font tags (DefineFont, DefineFontInfo and DefineFontInfo2,
 * DefineFont2 and DefineFont3, DefineFontAlignZones, CSMTextSettings) in their binary and XML
 * forms. Glyph fonts are read by first copying the rest of the tag body into a memory stream of
 * its own. That way their offset tables can be followed by seeking inside the body. Glyphs are
 * written by encoding them into a separate buffer first, so each glyph's start is known before the
 * offset table that points to it is written. Binary writers throw ESWFRangeError on values their
 * fields cannot hold, binary readers throw ESWFFormatError on lengths the tag cannot contain, and
 * XML readers report through XMLFail. Each Assign runs the base Assign and copies the fields only
 * when the source has the same dynamic type.
 */
#include "swf/tags/FontTags.h"
#include "swf/tags/TagTable.h"

#include <string>

#include "platform/CodePages.h"
#include "platform/Streams.h"
#include "platform/XMLDocument.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// The rest of the tag body as a stream of its own, so that offsets inside the body can be followed
// without ever reading past it.
TMemoryStream TakeBody(TBitsEngine& be) {
  // Reads every remaining byte, so the outer engine is left at the end of the tag. An empty
  // remainder skips the read and gives an empty stream.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(be.BytesLeft()));
  if (!bytes.empty()) be.ReadBytes(bytes.data(), bytes.size());
  return TMemoryStream(std::move(bytes));
}

// Wide codes are always written as a 16-bit word. Narrow codes are a single byte, and any code
// above 255 throws with `what` in the message. For example, code 9786 with wide false throws
// "DefineFont2: code 9786 needs wide codes".
void WriteCode(TBitsEngine& be, std::uint16_t code, bool wide, const char* what) {
  if (wide) {
    be.WriteWord(code);
    return;
  }
  if (code > 0xFF)
    throw ESWFRangeError(std::string(what) + ": code " + std::to_string(code) + " needs wide codes");
  be.WriteByte(static_cast<std::uint8_t>(code));
}

// Glyphs are drawn with fill style 1: a first style change that selects no fill (or fill 1 with
// index 0, as a fresh edge builder leaves it) is made to select it.
void SelectGlyphFill(TSWFShapeRecordList& glyph) {
  // Only the first record is inspected. A glyph that starts with an edge, or has no records at
  // all, is left as it is.
  if (glyph.empty() || glyph.front()->ShapeRecType != kStyleChangeRecord) return;
  auto& first = static_cast<TSWFStyleChangeRecord&>(*glyph.front());
  bool none = !first.StateFillStyle0 && !first.StateFillStyle1;
  bool fill1Zero = first.StateFillStyle1 && first.Fill1 == 0;
  // Fill 0 is cleared as well, so that after the change the glyph selects fill 1 and nothing else.
  if (none || fill1Zero) {
    first.StateFillStyle0 = false;
    first.Fill0 = 0;
    first.SetFill1(1);
  }
}

// Encodes `count` glyphs one after another (a missing glyph is empty): the bit widths byte (one fill
// bit, no line bits), the records, the end record, byte alignment. Returns each glyph's start.
std::vector<std::uint64_t> EncodeGlyphs(TSWFGlyphShapeList& glyphs, std::size_t count, TMemoryStream& data) {
  // Starts are taken from data.Size(), so they are relative to the start of this buffer. Callers
  // add the size of their offset table.
  TBitsEngine be(data);
  TShapeStyleFormat fmt;
  fmt.HasAlpha = false;
  fmt.ShapeVersion = 1;
  std::vector<std::uint64_t> starts;
  starts.reserve(count);
  TSWFShapeRecordList empty;
  for (std::size_t i = 0; i < count; ++i) {
    // For example, glyphs that encode to 12 and 9 bytes give the starts 0 and 12.
    starts.push_back(data.Size());
    // When count is larger than the number of glyph lists, the extra glyphs use an empty list.
    // Each of them still gets the bits byte and an end record. SelectGlyphFill returns early on an
    // empty list, so `empty` stays empty.
    TSWFShapeRecordList& glyph = i < glyphs.size() ? glyphs[i] : empty;
    // This changes the caller's glyph lists in place, so writing a font can change its
    // GlyphShapes.
    SelectGlyphFill(glyph);
    // The upper nibble is the fill bit count (1) and the lower nibble the line bit count (0). This
    // matches st.FillBits and st.LineBits and the split done in ReadGlyph.
    be.WriteByte(0x10);
    TShapeWriteState st;
    st.Format = fmt;
    st.FillBits = 1;
    st.LineBits = 0;
    WriteShapeRecords(be, glyph, st);
  }
  return starts;
}

// Reads the glyph stored between start and end of the body stream.
void ReadGlyph(TBitsEngine& be, TMemoryStream& body, std::uint64_t start, std::uint64_t end,
               TSWFShapeRecordList& glyph) {
  // Out-of-order offsets fail here as start > end, and offsets past the body fail as end > size.
  // Because be reads through body, seeking body moves the read position of be.
  if (start > end || end > body.Size()) throw ESWFFormatError("font: glyph offset outside the tag body");
  body.SetPosition(start);
  TReadLimitScope limit(be, end);
  // start == end is an empty glyph: it has no bits byte and no records. The read limit set just
  // before is released when this function returns.
  if (start == end) return;
  std::uint8_t bits = be.ReadByte();
  TShapeStyleFormat fmt;
  fmt.HasAlpha = false;
  fmt.ShapeVersion = 1;
  // The bit counts are taken from the file, not assumed to be 1 and 0 as EncodeGlyphs writes them.
  ReadShapeRecords(be, glyph, bits >> 4, bits & 15, fmt);
}

}  // namespace

// The name is written with a length byte and no terminator. UTF-8 names are cut by Utf8Truncate to
// 255 bytes. Other names are converted to the ANSI code page and then cut to 255 bytes.
void WriteFontName(TBitsEngine& be, const std::string& name, bool utf8) {
  std::string bytes = utf8 ? std::string(Utf8Truncate(name, 255)) : Utf8ToAnsi(name);
  if (bytes.size() > 255) bytes.resize(255);  // 8-bit code page: one byte per character
  be.WriteByte(static_cast<std::uint8_t>(bytes.size()));
  be.WriteChars(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// Reads the length byte and then that many bytes. Names that are not UTF-8 are converted from the
// ANSI code page.
std::string ReadFontName(TBitsEngine& be, bool utf8) {
  std::string bytes = be.ReadFixedString(be.ReadByte());
  return utf8 ? bytes : AnsiToUtf8(bytes);
}

// ---- DefineFont ------------------------------------------------------------------------------

void TSWFDefineFont::Assign(const TBasedSWFObject& source) {
  // When the source is not a DefineFont, only the base fields are copied.
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineFont*>(&source);
  if (!s) return;
  FontId = s->FontId;
  // Clearing before the resize drops every old record. Each glyph is then filled by
  // CopyShapeRecords.
  GlyphShapes.clear();
  GlyphShapes.resize(s->GlyphShapes.size());
  for (std::size_t i = 0; i < GlyphShapes.size(); ++i) CopyShapeRecords(s->GlyphShapes[i], GlyphShapes[i]);
}

// Layout: the font id, then one 16-bit offset per glyph, then the glyph data. Offsets count from
// the start of the offset table. For example, 3 glyphs with starts 0, 10 and 25 give a 6-byte
// table and the offsets 6, 16 and 31.
void TSWFDefineFont::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(FontId);
  const std::size_t n = GlyphShapes.size();
  if (n == 0) {
    // A font with no glyphs is a single zero word. ReadFromStream takes a first offset of 0 to
    // mean no glyphs.
    be.WriteWord(0);
    return;
  }
  TMemoryStream data;
  auto starts = EncodeGlyphs(GlyphShapes, n, data);
  const std::uint64_t table = 2 * n;
  // Every start is smaller than data.Size(), so when this sum fits in 16 bits, every offset
  // written below fits too.
  if (table + data.Size() > 0xFFFF) throw ESWFRangeError("DefineFont: glyph data beyond 16-bit offsets");
  for (auto start : starts) be.WriteWord(static_cast<std::uint16_t>(table + start));
  be.WriteBytes(data.Data(), data.Size());
}

// The font id is read from the outer engine before TakeBody, so offsets in the body count from the
// first offset word.
void TSWFDefineFont::ReadFromStream(TBitsEngine& outer) {
  FontId = outer.ReadWord();
  GlyphShapes.clear();
  TMemoryStream body = TakeBody(outer);
  // A font without glyphs has no offset table at all, or a first offset of 0.
  if (body.Size() == 0) return;
  TBitsEngine be(body);
  std::uint16_t first = be.ReadWord();
  if (first == 0) return;
  // The table ends where the first glyph starts, so the first offset gives the glyph count. For
  // example, a first offset of 6 means 3 glyphs. An odd offset is rounded down by the division.
  const std::size_t n = first / 2;
  // Only the first offset is checked here. ReadGlyph checks every glyph's start and end against
  // each other and against the body size.
  if (first > body.Size()) throw ESWFFormatError("DefineFont: offset table longer than the tag");
  std::vector<std::uint64_t> offsets{first};
  for (std::size_t i = 1; i < n; ++i) offsets.push_back(be.ReadWord());
  // The last glyph runs to the end of the tag: one that starts there was cut off.
  if (offsets.back() >= body.Size()) throw ESWFFormatError("DefineFont: last glyph starts at the end of the tag");
  GlyphShapes.resize(n);
  // Glyph i ends where glyph i+1 starts, and the last glyph ends at the end of the body.
  for (std::size_t i = 0; i < n; ++i)
    ReadGlyph(be, body, offsets[i], i + 1 < n ? offsets[i + 1] : body.Size(), GlyphShapes[i]);
}

// ---- DefineFontInfo, DefineFontInfo2 ---------------------------------------------------------

void TSWFDefineFontInfo::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineFontInfo*>(&source);
  if (!s) return;
  FontId = s->FontId;
  FontName = s->FontName;
  SmallText = s->SmallText;
  ShiftJIS = s->ShiftJIS;
  ANSI = s->ANSI;
  Italic = s->Italic;
  Bold = s->Bold;
  WideCodes = s->WideCodes;
  CodeTable = s->CodeTable;
  // SWFVersion is copied too, because it decides whether the name is written as UTF-8.
  SWFVersion = s->SWFVersion;
}

void TSWFDefineFontInfo2::Assign(const TBasedSWFObject& source) {
  TSWFDefineFontInfo::Assign(source);
  // The base Assign runs first. LanguageCode is copied only when the source is also a
  // DefineFontInfo2.
  if (auto* s = dynamic_cast<const TSWFDefineFontInfo2*>(&source)) LanguageCode = s->LanguageCode;
}

void TSWFDefineFontInfo::WriteTagBody(TBitsEngine& be) {
  // Requires an object tagged DefineFontInfo2 to be a TSWFDefineFontInfo2, since LanguageCode is
  // reached by a static_cast.
  const bool info2 = TagCode == TTagCode::DefineFontInfo2;
  // A DefineFontInfo2 always writes wide codes and a UTF-8 name, whatever WideCodes and SWFVersion
  // hold.
  const bool wide = WideCodes || info2;
  be.WriteWord(FontId);
  WriteFontName(be, FontName, info2 || SWFVersion >= 6);
  // Bits 5 down to 0 are SmallText, ShiftJIS, ANSI, Italic, Bold and wide; bits 6 and 7 stay zero.
  // For example, Bold with wide codes gives 0x03.
  be.WriteByte(static_cast<std::uint8_t>(SmallText << 5 | ShiftJIS << 4 | ANSI << 3 | Italic << 2 | Bold << 1 | wide));
  if (info2) be.WriteByte(static_cast<const TSWFDefineFontInfo2*>(this)->LanguageCode);
  for (auto code : CodeTable) WriteCode(be, code, wide, "DefineFontInfo");
}

void TSWFDefineFontInfo::ReadFromStream(TBitsEngine& be) {
  // TagCode and SWFVersion must be set before this call, because they decide whether LanguageCode
  // is read and how the name is decoded.
  const bool info2 = TagCode == TTagCode::DefineFontInfo2;
  FontId = be.ReadWord();
  FontName = ReadFontName(be, info2 || SWFVersion >= 6);
  std::uint8_t flags = be.ReadByte();
  SmallText = flags & 0x20;
  ShiftJIS = flags & 0x10;
  ANSI = flags & 0x08;
  Italic = flags & 0x04;
  Bold = flags & 0x02;
  // When reading, the code width follows flag bit 0 alone, even for a DefineFontInfo2.
  WideCodes = flags & 0x01;
  if (info2) static_cast<TSWFDefineFontInfo2*>(this)->LanguageCode = be.ReadByte();
  // The codes fill the rest of the tag: one per glyph of the font described.
  CodeTable.clear();
  // An odd number of bytes left cannot hold whole 16-bit codes.
  if (WideCodes && be.BytesLeft() % 2)
    throw ESWFFormatError(std::string(info2 ? "DefineFontInfo2" : "DefineFontInfo") + ": code table ends inside a code");
  // For example, 10 bytes left give 5 wide codes or 10 narrow ones.
  const std::uint64_t count = WideCodes ? be.BytesLeft() / 2 : be.BytesLeft();
  CodeTable.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) CodeTable.push_back(WideCodes ? be.ReadWord() : be.ReadByte());
}

// ---- DefineFont2, DefineFont3 ----------------------------------------------------------------

void TSWFDefineFont2::Assign(const TBasedSWFObject& source) {
  // DefineFont::Assign has already copied FontId and deep-copied the glyphs. Only the DefineFont2
  // fields are copied here.
  TSWFDefineFont::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineFont2*>(&source);
  if (!s) return;
  CodeTable = s->CodeTable;
  AdvanceTable = s->AdvanceTable;
  BoundsTable = s->BoundsTable;
  KerningTable = s->KerningTable;
  Ascent = s->Ascent;
  Descent = s->Descent;
  Leading = s->Leading;
  HasLayout = s->HasLayout;
  ShiftJIS = s->ShiftJIS;
  SmallText = s->SmallText;
  ANSI = s->ANSI;
  WideOffsets = s->WideOffsets;
  WideCodes = s->WideCodes;
  Italic = s->Italic;
  Bold = s->Bold;
  FontName = s->FontName;
  LanguageCode = s->LanguageCode;
  SWFVersion = s->SWFVersion;
}

// Layout: id, flags, language, name, glyph count, n+1 offsets (the last one is the code table
// offset), glyph data, codes, then the optional layout. The glyph count comes from CodeTable.
// Shapes beyond it are not written, and missing shapes are written empty.
void TSWFDefineFont2::WriteTagBody(TBitsEngine& be) {
  const std::size_t n = CodeTable.size();
  if (n > 0xFFFF) throw ESWFRangeError("DefineFont2: more than 65535 glyphs");
  // With no codes, the layout flag is written as 0 and no layout follows, even when HasLayout is
  // set.
  const bool layout = HasLayout && n > 0;
  TMemoryStream data;
  auto starts = EncodeGlyphs(GlyphShapes, n, data);
  // 16-bit offsets are enough while the code table offset fits them.
  WideOffsets = n > 128 || 2 * (n + 1) + data.Size() > 0xFFFF;
  const std::uint64_t table = (n + 1) * (WideOffsets ? 4 : 2);
  if (table + data.Size() > 0xFFFFFFFFull) throw ESWFRangeError("DefineFont2: glyph data beyond 32-bit offsets");

  be.WriteWord(FontId);
  // Bits 7 down to 0 are layout, ShiftJIS, SmallText, ANSI, WideOffsets, WideCodes, Italic and
  // Bold. The ANSI bit is also set whenever there are no glyphs.
  be.WriteByte(static_cast<std::uint8_t>(layout << 7 | ShiftJIS << 6 | SmallText << 5 | (ANSI || n == 0) << 4 |
                                         WideOffsets << 3 | WideCodes << 2 | Italic << 1 | Bold));
  be.WriteByte(LanguageCode);
  // A DefineFont3 always has a UTF-8 name. A DefineFont2 has one from SWF version 6 on.
  WriteFontName(be, FontName, SWFVersion >= 6 || TagCode == TTagCode::DefineFont3);
  be.WriteWord(static_cast<std::uint16_t>(n));
  auto writeOffset = [&](std::uint64_t offset) {
    if (WideOffsets) be.WriteDWord(static_cast<std::uint32_t>(offset));
    else be.WriteWord(static_cast<std::uint16_t>(offset));
  };
  for (auto start : starts) writeOffset(table + start);
  // The code table follows the glyph data directly, so its offset is the table size plus the data
  // size.
  writeOffset(table + data.Size());
  be.WriteBytes(data.Data(), data.Size());
  for (auto code : CodeTable) WriteCode(be, code, WideCodes, "DefineFont2");
  if (!layout) return;
  // Signed values are written as their 16-bit patterns. ReadFromStream casts them back to int16.
  be.WriteWord(static_cast<std::uint16_t>(Ascent));
  be.WriteWord(static_cast<std::uint16_t>(Descent));
  be.WriteWord(static_cast<std::uint16_t>(Leading));
  // Missing advances are written as 0 and missing bounds as an empty rectangle, so both tables
  // always hold n entries, as the reader expects.
  for (std::size_t i = 0; i < n; ++i) be.WriteWord(static_cast<std::uint16_t>(i < AdvanceTable.size() ? AdvanceTable[i] : 0));
  for (std::size_t i = 0; i < n; ++i)
    be.WriteSWFRect(i < BoundsTable.size() ? BoundsTable[i].GetSWFRect() : TSWFRectRec{});
  if (KerningTable.size() > 0xFFFF) throw ESWFRangeError("DefineFont2: more than 65535 kerning records");
  be.WriteWord(static_cast<std::uint16_t>(KerningTable.size()));
  for (const auto& k : KerningTable) {
    // Kerning codes follow WideCodes just like the code table, so narrow fonts throw on kerning
    // codes above 255.
    WriteCode(be, k.KerningCode1, WideCodes, "DefineFont2 kerning");
    WriteCode(be, k.KerningCode2, WideCodes, "DefineFont2 kerning");
    be.WriteWord(static_cast<std::uint16_t>(k.KerningAdjustment));
  }
}

void TSWFDefineFont2::ReadFromStream(TBitsEngine& outer) {
  // The whole body, font id included, is taken first, so that the reader can seek to glyphs and to
  // the code table and never read past the tag.
  TMemoryStream body = TakeBody(outer);
  TBitsEngine be(body);
  FontId = be.ReadWord();
  std::uint8_t flags = be.ReadByte();
  HasLayout = flags & 0x80;
  ShiftJIS = flags & 0x40;
  SmallText = flags & 0x20;
  ANSI = flags & 0x10;
  WideOffsets = flags & 0x08;
  WideCodes = flags & 0x04;
  Italic = flags & 0x02;
  Bold = flags & 0x01;
  LanguageCode = be.ReadByte();
  FontName = ReadFontName(be, SWFVersion >= 6 || TagCode == TTagCode::DefineFont3);
  const std::size_t n = be.ReadWord();
  const std::size_t offsetSize = WideOffsets ? 4 : 2;
  // Every table is cleared before parsing, so values from an earlier read never remain mixed with
  // the new ones.
  GlyphShapes.clear();
  CodeTable.clear();
  AdvanceTable.clear();
  BoundsTable.clear();
  KerningTable.clear();
  Ascent = Descent = Leading = 0;

  // Offsets count from here, the first byte after the glyph count.
  const std::uint64_t tableStart = body.Position();
  if (n > 0) {
    // The whole table of n+1 entries must fit before any entry is read.
    if ((n + 1) * offsetSize > be.BytesLeft()) throw ESWFFormatError("DefineFont2: offset table longer than the tag");
    std::vector<std::uint64_t> offsets;
    offsets.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) offsets.push_back(WideOffsets ? be.ReadDWord() : be.ReadWord());
    const std::uint64_t tableEnd = body.Position();
    GlyphShapes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t start = tableStart + offsets[i];
      // Glyph i ends where entry i+1 points. For the last glyph, that entry is the code table
      // offset.
      std::uint64_t end = i + 1 < n ? tableStart + offsets[i + 1] : tableStart + offsets[n];
      // A glyph may not start inside the offset table, which would make its records overlap the
      // offsets.
      if (start < tableEnd) throw ESWFFormatError("DefineFont2: glyph offset inside the offset table");
      ReadGlyph(be, body, start, end, GlyphShapes[i]);
    }
    // The codes start at the stored code table offset (glyph data may be padded).
    const std::uint64_t codes = tableStart + offsets[n];
    // The seek goes to the stored offset, so any bytes between the glyph data and the codes are
    // skipped.
    if (codes > body.Size()) throw ESWFFormatError("DefineFont2: code table offset outside the tag body");
    body.SetPosition(codes);
    // The count check happens before reserve, so a bogus n cannot reserve more than the tag could
    // hold.
    if (n * (WideCodes ? 2 : 1) > be.BytesLeft()) throw ESWFFormatError("DefineFont2: code table longer than the tag");
    CodeTable.reserve(n);
    for (std::size_t i = 0; i < n; ++i) CodeTable.push_back(WideCodes ? be.ReadWord() : be.ReadByte());
  } else if (be.BytesLeft() == offsetSize || (HasLayout && be.BytesLeft() >= offsetSize + 8)) {
    // A font without glyphs may still carry the code table offset.
    be.Skip(offsetSize);
  } else if (!HasLayout && be.BytesLeft() != 0) {
    throw ESWFFormatError("DefineFont2: " + std::to_string(be.BytesLeft()) +
                          " bytes after a font without glyphs, not a code table offset");
  }
  if (!HasLayout) return;
  // A font without glyphs may leave its layout out.
  if (n == 0 && be.BytesLeft() == 0) return;
  // Six bytes for Ascent, Descent and Leading, plus one 16-bit advance per glyph.
  if (6 + 2 * n > be.BytesLeft()) throw ESWFFormatError("DefineFont2: layout longer than the tag");
  Ascent = static_cast<std::int16_t>(be.ReadWord());
  Descent = static_cast<std::int16_t>(be.ReadWord());
  Leading = static_cast<std::int16_t>(be.ReadWord());
  AdvanceTable.reserve(n);
  for (std::size_t i = 0; i < n; ++i) AdvanceTable.push_back(static_cast<std::int16_t>(be.ReadWord()));
  // Older files end the layout after the advances, or leave out the kerning count after the bounds.
  if (be.BytesLeft() == 0) return;
  // Each bounds rectangle takes at least one byte, so fewer bytes than glyphs cannot hold the
  // table.
  if (n > be.BytesLeft()) throw ESWFFormatError("DefineFont2: bounds table longer than the tag");
  BoundsTable.reserve(n);
  for (std::size_t i = 0; i < n; ++i) BoundsTable.emplace_back().SetRect(be.ReadRect());
  if (be.BytesLeft() == 0) return;
  const std::size_t kernings = be.ReadWord();
  // A record is two codes of 1 or 2 bytes plus a 16-bit adjustment. For example, 3 narrow records
  // need 12 bytes.
  const std::size_t kerningSize = WideCodes ? 6 : 4;
  if (kernings * kerningSize > be.BytesLeft()) throw ESWFFormatError("DefineFont2: kerning table longer than the tag");
  KerningTable.reserve(kernings);
  for (std::size_t i = 0; i < kernings; ++i) {
    TSWFKerningRecord& k = KerningTable.emplace_back();
    k.KerningCode1 = WideCodes ? be.ReadWord() : be.ReadByte();
    k.KerningCode2 = WideCodes ? be.ReadWord() : be.ReadByte();
    k.KerningAdjustment = static_cast<std::int16_t>(be.ReadWord());
  }
}

// ---- DefineFontAlignZones --------------------------------------------------------------------

void TSWFDefineFontAlignZones::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  // Fields are copied only when the source is also a DefineFontAlignZones.
  if (auto* s = dynamic_cast<const TSWFDefineFontAlignZones*>(&source)) {
    CSMTableHint = s->CSMTableHint;
    FontId = s->FontId;
    ZoneTable = s->ZoneTable;
  }
}

void TSWFDefineFontAlignZones::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(FontId);
  // CSMTableHint goes into the top two bits of the byte. For example, 1 gives 0x40.
  be.WriteByte(static_cast<std::uint8_t>((CSMTableHint & 3) << 6));
  for (const auto& zone : ZoneTable) {
    if (zone.ZoneData.size() > 0xFF) throw ESWFRangeError("DefineFontAlignZones: more than 255 zone data in a record");
    be.WriteByte(static_cast<std::uint8_t>(zone.ZoneData.size()));
    for (const auto& d : zone.ZoneData) {
      be.WriteWord(d.Align);
      be.WriteWord(d.Range);
    }
    // Bit 0 is MaskX and bit 1 is MaskY.
    be.WriteByte(static_cast<std::uint8_t>(zone.MaskY << 1 | zone.MaskX));
  }
}

void TSWFDefineFontAlignZones::ReadFromStream(TBitsEngine& be) {
  FontId = be.ReadWord();
  CSMTableHint = be.ReadByte() >> 6;
  ZoneTable.clear();
  // Records are read until the body ends, so the record count is never stored.
  while (be.BytesLeft() > 0) {
    TSWFZoneRecord& zone = AddZoneRecord();
    std::size_t count = be.ReadByte();
    // After the count byte, a record needs four bytes per zone datum plus the mask byte. For
    // example, a count of 2 needs 9 bytes.
    if (count * 4 + 1 > be.BytesLeft()) throw ESWFFormatError("DefineFontAlignZones: zone record longer than the tag");
    for (std::size_t i = 0; i < count; ++i) {
      TSWFZoneData& d = zone.AddZoneData();
      d.Align = be.ReadWord();
      d.Range = be.ReadWord();
    }
    std::uint8_t mask = be.ReadByte();
    zone.MaskX = mask & 1;
    zone.MaskY = mask & 2;
  }
}

// ---- CSMTextSettings -------------------------------------------------------------------------

void TSWFCSMTextSettings::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFCSMTextSettings*>(&source)) {
    TextId = s->TextId;
    UseFlashType = s->UseFlashType;
    GridFit = s->GridFit;
    Thickness = s->Thickness;
    Sharpness = s->Sharpness;
  }
}

// UseFlashType and GridFit are masked to 2 and 3 bits. FlushLastByte completes the flags byte
// before the byte-aligned floats. A zero reserved byte ends the body.
void TSWFCSMTextSettings::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(TextId);
  be.WriteBits(UseFlashType & 3, 2);
  be.WriteBits(GridFit & 7, 3);
  be.FlushLastByte();
  be.WriteSingle(Thickness);
  be.WriteSingle(Sharpness);
  be.WriteByte(0);
}

void TSWFCSMTextSettings::ReadFromStream(TBitsEngine& be) {
  TextId = be.ReadWord();
  std::uint8_t flags = be.ReadByte();
  // UseFlashType is the top two bits and GridFit the next three. The low three bits are ignored.
  UseFlashType = flags >> 6;
  GridFit = (flags >> 3) & 7;
  Thickness = be.ReadSingle();
  Sharpness = be.ReadSingle();
  be.ReadByte();  // reserved
  // Any bytes after the reserved byte are skipped, so the read ends at the end of the tag.
  be.Skip(be.BytesLeft());
}

// ---- XML form --------------------------------------------------------------------------------

namespace {

// The same shape format that EncodeGlyphs and ReadGlyph use: no alpha, shape version 1.
TShapeStyleFormat GlyphFormat() {
  TShapeStyleFormat fmt;
  fmt.HasAlpha = false;
  fmt.ShapeVersion = 1;
  return fmt;
}

// The tag body from a file of its own ("FileType" "bytecode").
void ReadBodyFrom(TSWFObject& tag, std::vector<std::uint8_t> bytes) {
  TMemoryStream in(std::move(bytes));
  TBitsEngine be(in);
  // BodySize and the read limit come from the file size, so the binary readers see the file's
  // remainder in BytesLeft. The body's own fields, the font id included, replace those already
  // read from attributes.
  tag.BodySize = static_cast<std::uint32_t>(in.Size());
  TReadLimitScope limit(be, in.Size());
  tag.ReadFromStream(be);
}

// Where a font's glyph children are: the element itself, or the document element of the file it
// names. A "bytecode" file holds the whole body, which is read at once (Glyphs is then null).
struct TFontGlyphSource {
  std::optional<TXMLExternalForm> External;
  TXMLNode Glyphs;
};

TFontGlyphSource OpenGlyphSource(TSWFObject& tag, const TXMLNode& node, const TXMLReadWriteSettings& settings) {
  TFontGlyphSource source;
  try {
    // Errors from ReadExternalForm are reported through XMLFail against this node.
    source.External = ReadExternalForm(node, settings);
  } catch (const EXMLError& e) {
    XMLFail(node, e.what());
  }
  // When there is no external form, the glyph elements are children of the node itself.
  if (!source.External) {
    source.Glyphs = node;
    return source;
  }
  // Glyphs can come from a file or from child elements, not from both.
  if (!XMLChildElements(node).empty()) XMLFail(node, "glyphs are given both in a file and as elements");
  if (source.External->ByteCode) {
    ReadBodyFrom(tag, std::move(source.External->Bytes));
    return source;
  }
  source.Glyphs = source.External->Root();
  // A glyph file's root may not name a further file, so external glyphs go only one file deep.
  if (source.Glyphs.HasAttribute("File")) XMLFail(source.Glyphs, "a font file may not name another file");
  return source;
}

// True when the glyphs went into a "bytecode" file, so that no glyph elements are to be written.
bool WriteFontByteCode(TSWFObject& tag, TXMLNode& node, TXMLReadWriteSettings& settings, bool hasGlyphs) {
  // Returns false, so that glyph elements are written, when there are no glyphs, when font files
  // are not external, or when DataFileType is not 1.
  if (!hasGlyphs || !settings.IsExternal(TXMLFileKind::Font) || settings.DataFileType != 1) return false;
  WriteExternalByteCode(node, settings, TXMLFileKind::Font, EncodeTagBody(tag));
  return true;
}

void FinishFontXML(TXMLNode& node, TXMLReadWriteSettings& settings, bool hasGlyphs) {
  // Called after the glyph elements have been added, so WriteExternalXML gets a complete node.
  if (hasGlyphs && settings.IsExternal(TXMLFileKind::Font)) WriteExternalXML(node, settings, TXMLFileKind::Font);
}

std::uint16_t ReadCodeXML(const TXMLNode& node, std::string_view name, bool wide) {
  // The value is limited to 16 bits by ReadXMLInt. For example, Code="300" fails unless wide codes
  // are set.
  auto code = ReadXMLInt<std::uint16_t>(node, name);
  if (!wide && code > 0xFF) XMLFail(node, "\"" + std::string(name) + "\" " + std::to_string(code) + " needs \"WideCodes\"");
  return code;
}

// A signed 16-bit field that older documents hold as its unsigned bits: either form reads.
std::int16_t ReadInt16OrBitsXML(const TXMLNode& node, std::string_view name) {
  // Accepts -32768 to 65535. For example, "65535" becomes 0xFFFF and is read as -1, the same as
  // "-1".
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadXMLInt(node, name, -32768, 65535)));
}

}  // namespace

void TSWFDefineFont::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", FontId);
  // In the bytecode case, ID is the only attribute written, and the glyphs are in the file.
  if (WriteFontByteCode(*this, node, settings, !GlyphShapes.empty())) return;
  for (std::size_t i = 0; i < GlyphShapes.size(); ++i) {
    TXMLNode glyph = node.AddChild("Glyph");
    // Num is written for readability only. ReadFromXML allows it but takes glyphs in document
    // order.
    glyph.SetAttributeInt("Num", static_cast<std::int64_t>(i));
    WriteShapeRecordsXML(glyph, GlyphShapes[i], GlyphFormat());
  }
  FinishFontXML(node, settings, !GlyphShapes.empty());
}

void TSWFDefineFont::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "File", "FileType"});
  FontId = ReadXMLInt<std::uint16_t>(node, "ID");
  GlyphShapes.clear();
  TFontGlyphSource source = OpenGlyphSource(*this, node, settings);
  // A bytecode file has already filled the tag through ReadFromStream, which leaves Glyphs null.
  if (!source.Glyphs) return;
  for (const TXMLNode& glyph : XMLChildElements(source.Glyphs, {"Glyph"})) {
    CheckXMLAttributes(glyph, {"Num"});
    ReadShapeRecordsXML(glyph, GlyphShapes.emplace_back(), GlyphFormat());
  }
}

void TSWFDefineFontInfo::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  const bool info2 = TagCode == TTagCode::DefineFontInfo2;
  node.SetAttributeInt("ID", FontId);
  WriteXMLString(node, "Name", FontName);
  node.SetAttributeBool("SmallText", SmallText);
  node.SetAttributeBool("ShiftJIS", ShiftJIS);
  node.SetAttributeBool("ANSI", ANSI);
  // For DefineFontInfo, Italic and Bold are written only when set, and the reader defaults them to
  // false. For DefineFontInfo2, they are always written.
  if (Italic || info2) node.SetAttributeBool("Italic", Italic);
  if (Bold || info2) node.SetAttributeBool("Bold", Bold);
  // For DefineFontInfo2, WideCodes is written as true, matching the binary writer.
  node.SetAttributeBool("WideCodes", WideCodes || info2);
  if (info2) node.SetAttributeInt("LanguageCode", static_cast<const TSWFDefineFontInfo2*>(this)->LanguageCode);
  for (std::size_t i = 0; i < CodeTable.size(); ++i) {
    TXMLNode glyph = node.AddChild("Glyph");
    glyph.SetAttributeInt("Num", static_cast<std::int64_t>(i));
    glyph.SetAttributeInt("Code", CodeTable[i]);
  }
}

void TSWFDefineFontInfo::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  const bool info2 = TagCode == TTagCode::DefineFontInfo2;
  if (info2) CheckXMLAttributes(node, {"ID", "Name", "SmallText", "ShiftJIS", "ANSI", "Italic", "Bold", "WideCodes", "LanguageCode"});
  else CheckXMLAttributes(node, {"ID", "Name", "SmallText", "ShiftJIS", "ANSI", "Italic", "Bold", "WideCodes"});
  FontId = ReadXMLInt<std::uint16_t>(node, "ID");
  FontName = ReadXMLString(node, "Name");
  SmallText = ReadXMLBool(node, "SmallText");
  ShiftJIS = ReadXMLBool(node, "ShiftJIS");
  ANSI = ReadXMLBool(node, "ANSI");
  Italic = ReadXMLBoolOr(node, "Italic", false);
  Bold = ReadXMLBoolOr(node, "Bold", false);
  WideCodes = ReadXMLBool(node, "WideCodes");
  if (info2) {
    // This matches the binary writer, which always writes wide codes for this tag.
    if (!WideCodes) XMLFail(node, "a DefineFontInfo2 always has wide codes");
    static_cast<TSWFDefineFontInfo2*>(this)->LanguageCode = ReadXMLInt<std::uint8_t>(node, "LanguageCode");
  }
  CodeTable.clear();
  for (const TXMLNode& glyph : XMLChildElements(node, {"Glyph"})) {
    CheckXMLAttributes(glyph, {"Num", "Code"});
    // Called with no allowed names and its result discarded, this checks that a Glyph element has
    // no child elements.
    XMLChildElements(glyph, {});
    CodeTable.push_back(ReadCodeXML(glyph, "Code", WideCodes));
  }
}

void TSWFDefineFont2::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  const std::size_t n = CodeTable.size();
  node.SetAttributeInt("ID", FontId);
  WriteXMLString(node, "Name", FontName);
  node.SetAttributeInt("LanguageCode", LanguageCode);
  node.SetAttributeBool("SmallText", SmallText);
  node.SetAttributeBool("ShiftJIS", ShiftJIS);
  node.SetAttributeBool("ANSI", ANSI);
  node.SetAttributeBool("Italic", Italic);
  node.SetAttributeBool("Bold", Bold);
  node.SetAttributeBool("WideCodes", WideCodes);
  // Ascent, Descent and Leading are written only with layout, because ReadFromXML takes layout
  // from the presence of "Ascent".
  if (HasLayout) {
    node.SetAttributeInt("Ascent", Ascent);
    node.SetAttributeInt("Descent", Descent);
    node.SetAttributeInt("Leading", Leading);
  }
  // The attributes are written before this check, so the bytecode case keeps them on the node next
  // to the file.
  if (WriteFontByteCode(*this, node, settings, n > 0)) return;
  TSWFShapeRecordList empty;
  for (std::size_t i = 0; i < n; ++i) {
    TXMLNode glyph = node.AddChild("Glyph");
    glyph.SetAttributeInt("Num", static_cast<std::int64_t>(i));
    glyph.SetAttributeInt("Code", CodeTable[i]);
    if (HasLayout) {
      glyph.SetAttributeInt("Advance", i < AdvanceTable.size() ? AdvanceTable[i] : 0);
      WriteXMLRect(glyph, i < BoundsTable.size() ? BoundsTable[i] : TSWFRect());
    }
    // Glyph elements come before the Kerning elements, the order ReadFromXML requires.
    WriteShapeRecordsXML(glyph, i < GlyphShapes.size() ? GlyphShapes[i] : empty, GlyphFormat());
  }
  for (const auto& k : KerningTable) {
    TXMLNode kerning = node.AddChild("Kerning");
    kerning.SetAttributeInt("KerningCode1", k.KerningCode1);
    kerning.SetAttributeInt("KerningCode2", k.KerningCode2);
    kerning.SetAttributeInt("KerningAdjustment", k.KerningAdjustment);
  }
  FinishFontXML(node, settings, n > 0);
}

void TSWFDefineFont2::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "Name", "LanguageCode", "SmallText", "ShiftJIS", "ANSI", "Italic", "Bold", "WideCodes",
                            "Ascent", "Descent", "Leading", "File", "FileType"});
  FontId = ReadXMLInt<std::uint16_t>(node, "ID");
  FontName = ReadXMLString(node, "Name");
  LanguageCode = ReadXMLInt<std::uint8_t>(node, "LanguageCode");
  SmallText = ReadXMLBool(node, "SmallText");
  ShiftJIS = ReadXMLBool(node, "ShiftJIS");
  ANSI = ReadXMLBool(node, "ANSI");
  Italic = ReadXMLBool(node, "Italic");
  Bold = ReadXMLBool(node, "Bold");
  WideCodes = ReadXMLBool(node, "WideCodes");
  // Layout is decided before any glyph: with it, every glyph has an advance and bounds.
  HasLayout = node.HasAttribute("Ascent");
  Ascent = Descent = Leading = 0;
  if (HasLayout) {
    Ascent = ReadXMLInt<std::int16_t>(node, "Ascent");
    Descent = ReadXMLInt<std::int16_t>(node, "Descent");
    Leading = ReadXMLInt<std::int16_t>(node, "Leading");
  } else if (node.HasAttribute("Descent") || node.HasAttribute("Leading")) {
    XMLFail(node, "\"Descent\" and \"Leading\" come with \"Ascent\"");
  }
  GlyphShapes.clear();
  CodeTable.clear();
  AdvanceTable.clear();
  BoundsTable.clear();
  KerningTable.clear();
  TFontGlyphSource source = OpenGlyphSource(*this, node, settings);
  // A bytecode file has already filled every field through ReadFromStream.
  if (!source.Glyphs) return;
  bool kerning = false;
  for (const TXMLNode& child : XMLChildElements(source.Glyphs, {"Glyph", "Kerning"})) {
    if (child.Name() == "Kerning") {
      CheckXMLAttributes(child, {"KerningCode1", "KerningCode2", "KerningAdjustment"});
      XMLChildElements(child, {});
      TSWFKerningRecord& k = KerningTable.emplace_back();
      k.KerningCode1 = ReadCodeXML(child, "KerningCode1", WideCodes);
      k.KerningCode2 = ReadCodeXML(child, "KerningCode2", WideCodes);
      k.KerningAdjustment = ReadXMLInt<std::int16_t>(child, "KerningAdjustment");
      kerning = true;
      continue;
    }
    // Once a Kerning element has been read, any later Glyph element fails.
    if (kerning) XMLFail(child, "glyphs come before the kerning records");
    if (HasLayout) {
      CheckXMLAttributes(child, {"Num", "Code", "Advance", "XMin", "YMin", "XMax", "YMax"});
      // The advance may be given signed or as its unsigned bits.
      AdvanceTable.push_back(ReadInt16OrBitsXML(child, "Advance"));
      BoundsTable.push_back(ReadXMLRect(child));
    } else {
      CheckXMLAttributes(child, {"Num", "Code"});
    }
    CodeTable.push_back(ReadCodeXML(child, "Code", WideCodes));
    ReadShapeRecordsXML(child, GlyphShapes.emplace_back(), GlyphFormat());
  }
  // Checked after all children are read, since kerning records may come after every glyph.
  if (!HasLayout && !KerningTable.empty()) XMLFail(node, "kerning records need the layout (\"Ascent\")");
}

void TSWFDefineFontAlignZones::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", FontId);
  node.SetAttributeInt("CSMTableHint", CSMTableHint & 3);
  for (const auto& zone : ZoneTable) {
    TXMLNode record = node.AddChild("ZoneRecord");
    record.SetAttributeBool("MaskX", zone.MaskX);
    record.SetAttributeBool("MaskY", zone.MaskY);
    for (std::size_t i = 0; i < zone.ZoneData.size(); ++i) {
      // Zone data become numbered attribute pairs from 1 upward: Align1 and Range1, Align2 and
      // Range2, and so on.
      record.SetAttributeInt("Align" + std::to_string(i + 1), zone.ZoneData[i].Align);
      record.SetAttributeInt("Range" + std::to_string(i + 1), zone.ZoneData[i].Range);
    }
  }
}

void TSWFDefineFontAlignZones::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"ID", "CSMTableHint"});
  FontId = ReadXMLInt<std::uint16_t>(node, "ID");
  CSMTableHint = static_cast<std::uint8_t>(ReadXMLInt(node, "CSMTableHint", 0, 3));
  ZoneTable.clear();
  for (const TXMLNode& child : XMLChildElements(node, {"ZoneRecord"})) {
    XMLChildElements(child, {});
    TSWFZoneRecord& zone = AddZoneRecord();
    zone.MaskX = ReadXMLBool(child, "MaskX");
    zone.MaskY = ReadXMLBool(child, "MaskY");
    // Pairs are read while the next AlignN exists, at most 255 of them to fit the binary count
    // byte.
    while (zone.ZoneData.size() < 255 && child.HasAttribute("Align" + std::to_string(zone.ZoneData.size() + 1))) {
      const std::string n = std::to_string(zone.ZoneData.size() + 1);
      TSWFZoneData& d = zone.AddZoneData();
      d.Align = ReadXMLInt<std::uint16_t>(child, "Align" + n);
      d.Range = ReadXMLInt<std::uint16_t>(child, "Range" + n);
    }
    // Every other attribute, a "Range" without its "Align" or a number beyond the pairs read, is an error.
    for (pugi::xml_attribute a : child.Native().attributes()) {
      std::string_view name = a.name();
      if (name == "MaskX" || name == "MaskY") continue;
      std::string_view digits = name.starts_with("Align") || name.starts_with("Range") ? name.substr(5) : "";
      std::size_t k = 0;
      // The digits after the prefix are parsed, and any non-digit or a value of 1000 or more gives
      // 1000. For example, "Align1x" gives 1000, which fails the test below.
      for (char c : digits) k = c >= '0' && c <= '9' && k < 1000 ? k * 10 + static_cast<std::size_t>(c - '0') : 1000;
      // For example, with two pairs read, "Range3" fails because 3 > 2, "Align01" fails on its
      // leading zero, and a bare "Align" fails because it has no digits.
      if (digits.empty() || digits[0] == '0' || k == 0 || k > zone.ZoneData.size())
        XMLFail(child, "unknown attribute \"" + std::string(name) + "\"");
    }
  }
}

void TSWFCSMTextSettings::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", TextId);
  // The values are masked to the bit widths of the binary fields.
  node.SetAttributeInt("UseFlashType", UseFlashType & 3);
  node.SetAttributeInt("GridFit", GridFit & 7);
  WriteXMLSingle(node, "Thickness", Thickness);
  WriteXMLSingle(node, "Sharpness", Sharpness);
}

void TSWFCSMTextSettings::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"ID", "UseFlashType", "GridFit", "Thickness", "Sharpness"});
  XMLChildElements(node, {});
  TextId = ReadXMLInt<std::uint16_t>(node, "ID");
  // The ranges are the widths of the binary fields: 2 bits for UseFlashType and 3 bits for
  // GridFit.
  UseFlashType = static_cast<std::uint8_t>(ReadXMLInt(node, "UseFlashType", 0, 3));
  GridFit = static_cast<std::uint8_t>(ReadXMLInt(node, "GridFit", 0, 7));
  Thickness = ReadXMLSingle(node, "Thickness");
  Sharpness = ReadXMLSingle(node, "Sharpness");
}

}  // namespace glint
