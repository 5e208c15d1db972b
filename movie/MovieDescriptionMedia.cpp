// Images, sounds, video, fonts, texts, buttons and metafiles of a movie description.
#include <algorithm>

#include "movie/FlashCanvas.h"
#include "movie/FlashExternalMovie.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "movie/MovieDescriptionReader.h"
#include "platform/Streams.h"
#include "swf/tags/SWFFilters.h"

namespace glint {

namespace {

// "ANSI", "ShiftJIS" or "Unicode"; Unicode when absent.
std::uint8_t EncodingType(const TXMLNode& node) {
  // Absent means Unicode; any other value fails instead of falling back.
  std::string t = AttributeOrDefault(node, "EncodingType", "Unicode");
  if (SameText(t, "ANSI")) return TFlashFont::kEncodingANSI;
  if (SameText(t, "ShiftJIS")) return TFlashFont::kEncodingShiftJIS;
  if (SameText(t, "Unicode")) return TFlashFont::kEncodingUnicode;
  XMLFail(node, "unknown \"EncodingType\" \"" + t + "\" (ANSI, ShiftJIS or Unicode)");
}

std::uint8_t TextAlign(const TXMLNode& node) {
  // Left when absent; the values are matched ignoring case.
  std::string t = AttributeOrDefault(node, "Align", "Left");
  if (SameText(t, "Left")) return TFlashText::kAlignLeft;
  if (SameText(t, "Right")) return TFlashText::kAlignRight;
  if (SameText(t, "Center")) return TFlashText::kAlignCenter;
  if (SameText(t, "Justify")) return TFlashText::kAlignJustify;
  XMLFail(node, "unknown \"Align\" \"" + t + "\" (Left, Right, Center or Justify)");
}

// "Up, Over, Down, HitTest" in any order and letter case.
std::uint8_t ButtonStates(const TXMLNode& node) {
  std::uint8_t states = 0;
  // State is required, and the words are combined by OR, so a repeated word changes nothing: "Up,
  // Down" gives kButtonUp | kButtonDown.
  for (const std::string& word : SplitDescriptionList(RequiredAttribute(node, "State"))) {
    if (SameText(word, "Up")) states |= kButtonUp;
    else if (SameText(word, "Over")) states |= kButtonOver;
    else if (SameText(word, "Down")) states |= kButtonDown;
    else if (SameText(word, "HitTest")) states |= kButtonHitTest;
    else XMLFail(node, "unknown state \"" + word + "\" in \"State\" (Up, Over, Down, HitTest)");
  }
  // A State from which no word is taken fails.
  if (!states) XMLFail(node, "\"State\" names no state (Up, Over, Down, HitTest)");
  return states;
}

// The transitions of "Event", joined by commas: "OverDownToOverUp, OutDownToIdle".
std::uint16_t ButtonConditions(const TXMLNode& node) {
  static const std::pair<const char*, std::uint16_t> kNames[] = {
      {"IdleToOverUp", kCondIdleToOverUp},         {"OverUpToIdle", kCondOverUpToIdle},
      {"OverUpToOverDown", kCondOverUpToOverDown}, {"OverDownToOverUp", kCondOverDownToOverUp},
      {"OutDownToOverDown", kCondOutDownToOverDown}, {"OverDownToOutDown", kCondOverDownToOutDown},
      {"OutDownToIdle", kCondOutDownToIdle},       {"IdleToOverDown", kCondIdleToOverDown},
      {"OverDownToIdle", kCondOverDownToIdle}};
  std::uint16_t conditions = 0;
  // An absent or empty Event gives 0, and callers decide whether that is allowed. Each word is
  // matched ignoring case and ORed into the result.
  for (const std::string& word : SplitDescriptionList(AttributeOrDefault(node, "Event", ""))) {
    auto it = std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& n) { return SameText(word, n.first); });
    if (it == std::end(kNames)) XMLFail(node, "unknown button event \"" + word + "\" in \"Event\"");
    conditions |= it->second;
  }
  return conditions;
}

}  // namespace

void TMovieDescriptionReader::ReadImage(const TXMLNode& node) {
  Attributes(node, {"IDStr", "File", "AlphaColor", "AlphaFile", "AlphaIndex", "Depth", "XMin", "YMin"});
  XMLChildElements(node, {});
  // The image is added before it is registered, so IDStr names the number the movie gave it.
  TFlashImage& image = movie_.AddImage(DataFile(node));
  Register(node, image);
  // Only one alpha source is used: AlphaColor, else AlphaFile, else AlphaIndex (0..255, passed
  // with 0 as the second argument).
  if (node.HasAttribute("AlphaColor")) image.SetAlphaColor(ReadXMLRGBA(node, "AlphaColor"));
  else if (node.HasAttribute("AlphaFile")) image.LoadAlphaFromFile(DataFile(node, "AlphaFile"));
  else if (node.HasAttribute("AlphaIndex")) image.SetAlphaIndex(static_cast<int>(ReadXMLInt(node, "AlphaIndex", 0, 255)), 0);
  // With a Depth, a shape filled with the image is added and placed on the movie's timeline, while
  // the image itself stays unplaced. The translation is set only when XMin is present, and YMin
  // then defaults to 0.
  if (node.HasAttribute("Depth")) {
    TFlashShape& shape = movie_.AddShapeImage(image);
    TFlashPlaceObject& place = Place({}, &shape, Depth(node));
    if (node.HasAttribute("XMin")) place.SetTranslate(ReadUnits(node, "XMin"), ReadUnitsOr(node, "YMin", 0));
  }
}

void TMovieDescriptionReader::ReadSound(const TXMLNode& node) {
  Attributes(node, {"IDStr", "File", "AsBackground", "WaveCompressBit", "Start", "SyncStop", "SyncNoMultiple",
                    "LoopCount", "InPoint", "OutPoint"});
  XMLChildElements(node, {});
  // AsBackground hands the whole element to ReadBackgroundSound, which skips its own attribute
  // check because this one already ran. In that case IDStr is not registered.
  if (ReadXMLBoolOr(node, "AsBackground", false)) return ReadBackgroundSound(node);
  TFlashSound& sound = movie_.AddSound(DataFile(node));
  Register(node, sound);
  // WaveCompressBit lies in 0..5 and is 4 when absent.
  sound.SetWaveCompressBits(static_cast<std::uint8_t>(FindXMLInt(node, "WaveCompressBit", 0, 5).value_or(4)));
  // Start adds a StartSound on the movie's timeline, which reads its sync and loop attributes from
  // this same element.
  if (ReadXMLBoolOr(node, "Start", false)) ReadStartSound(node, {}, sound.GetCharacterId());
}

void TMovieDescriptionReader::ReadBackgroundSound(const TXMLNode& node) {
  // Reached from both Sound and BackgroundSound elements; only the latter is checked here.
  if (!SameText(node.Name(), "Sound")) {
    Attributes(node, {"File"});
    XMLChildElements(node, {});
  }
  // A second background sound fails rather than replacing the first.
  if (movie_.HasBackgroundSound()) XMLFail(node, "the movie has one background sound, given before");
  movie_.BackgroundSound().LoadFromFile(DataFile(node));
}

void TMovieDescriptionReader::ReadVideo(const TXMLNode& node) {
  Attributes(node, {"IDStr", "File", "Depth", "X", "Y"});
  XMLChildElements(node, {});
  TFlashVideo& video = movie_.AddVideo(DataFile(node));
  Register(node, video);
  // With a Depth, the video is placed on the movie at once. X and Y are then read with ReadUnits,
  // not with the defaulting form.
  if (node.HasAttribute("Depth")) {
    TFlashPlaceVideo& place = movie_.PlaceVideo(video, Depth(node));
    place.SetTranslate(ReadUnits(node, "X"), ReadUnits(node, "Y"));
  }
}

void TMovieDescriptionReader::ReadPlaceVideo(const TXMLNode& node) {
  Attributes(node, {"IDStr", "ID", "Depth", "X", "Y"});
  XMLChildElements(node, {});
  // The video must be defined by an earlier element and is found by IDStr or ID.
  TFlashVideo& video = FindAs<TFlashVideo>(node, "a video");
  TFlashPlaceVideo& place = movie_.PlaceVideo(video, Depth(node));
  // The translation is set when either X or Y is given.
  if (node.HasAttribute("X") || node.HasAttribute("Y")) place.SetTranslate(ReadUnits(node, "X"), ReadUnits(node, "Y"));
}

TFlashFont& TMovieDescriptionReader::ReadFont(const TXMLNode& node) {
  Attributes(node, {"IDStr", "SWFFormat", "Device", "Name", "Size", "Bold", "Italic", "LanguageCode", "EncodingType", "File"});
  XMLChildElements(node, {});
  // SWF-form fonts and font files fail before anything is added to the movie.
  if (ReadXMLBoolOr(node, "SWFFormat", false))
    XMLFail(node, "fonts in their SWF form are not supported in a description yet; give the font by name");
  if (node.HasAttribute("File")) XMLFail(node, "fonts cannot be loaded from files yet; give the font by name");
  // The encoding is read before AddFont, so an unknown EncodingType fails before a font is added.
  const std::uint8_t encoding = EncodingType(node);
  // The defaults are Arial, neither bold nor italic, size 12 (range 1..1000) and a device font.
  TFlashFont& font = movie_.AddFont(ReadXMLStringOr(node, "Name", "Arial"), ReadXMLBoolOr(node, "Bold", false),
                                    ReadXMLBoolOr(node, "Italic", false),
                                    static_cast<std::uint16_t>(FindXMLInt(node, "Size", 1, 1000).value_or(12)), ReadXMLBoolOr(node, "Device", true));
  Register(node, font);
  // LanguageCode defaults to 1.
  font.LanguageCode = ReadXMLIntOr<std::uint8_t>(node, "LanguageCode", 1);
  font.EncodingType = encoding;
  return font;
}

void TMovieDescriptionReader::ReadText(const TXMLNode& node) {
  Attributes(node, {"IDStr", "Depth", "Dynamic", "Align", "XMin", "YMin", "XMax", "YMax", "AutoSize", "Border", "Color",
                    "CharSpacing", "Indent", "Leading", "LeftMargin", "RightMargin", "HTML", "MaxLength", "Multiline",
                    "NoSelect", "Password", "ReadOnly", "WordWrap", "Variable", "UseOutlines", "FontIDStr", "FontID",
                    "Height"});
  TXMLNode value, fontNode, matrix;
  // Only Value, Font and Matrix children are allowed; a repeated one replaces the earlier one.
  for (const TXMLNode& c : XMLChildElements(node, {"Value", "Font", "Matrix"})) {
    if (c.Name() == "Value") value = c;
    else if (c.Name() == "Font") fontNode = c;
    else matrix = c;
  }
  // The font: named, or given inside the text; a text never takes whatever font came last.
  TFlashFont* font = nullptr;
  // A font named by FontIDStr or FontID and an inner Font element exclude each other, and one of
  // them is required.
  if (Names(node, "FontIDStr", "FontID")) {
    if (fontNode) XMLFail(node, "names a font and holds a \"Font\" element");
    font = &FindAs<TFlashFont>(node, "a font", "FontIDStr", "FontID");
  } else if (fontNode) {
    // An inner Font is defined as a character of its own before the text. When it has an IDStr,
    // later elements can use it too.
    Guard(fontNode, [&] { font = &ReadFont(fontNode); });
  } else {
    XMLFail(node, "a text needs a font: \"FontIDStr\", \"FontID\" or a \"Font\" element");
  }
  TFlashText& text = movie_.AddText();
  Register(node, text);
  text.SetDynamic(ReadXMLBoolOr(node, "Dynamic", true));
  text.SetAlign(TextAlign(node));
  // With XMax or YMax the text gets a box, with XMin and YMin defaulting to 0 and AutoSize to
  // false. Without them, XMin and YMin are required and give a point origin, and AutoSize defaults
  // to true.
  if (node.HasAttribute("XMax") || node.HasAttribute("YMax")) {
    text.SetBounds({ReadUnitsOr(node, "XMin", 0), ReadUnitsOr(node, "YMin", 0), ReadUnits(node, "XMax"), ReadUnits(node, "YMax")});
    text.AutoSize = ReadXMLBoolOr(node, "AutoSize", false);
    text.PointOrigin = false;
  } else {
    // The point origin is stored in twips: with UnitFactor 20 (a pixel movie), an XMin read as 10
    // gives OriginX 200.
    const int f = text.UnitFactor();
    text.OriginX = ReadUnits(node, "XMin") * f;
    text.OriginY = ReadUnits(node, "YMin") * f;
    text.AutoSize = ReadXMLBoolOr(node, "AutoSize", true);
    text.PointOrigin = true;
  }
  text.Border = ReadXMLBoolOr(node, "Border", false);
  // Opaque black unless a colour is given.
  text.TextColor().SetRGBA(node.HasAttribute("Color") ? ReadXMLRGBA(node, "Color") : 0xFF000000u);
  // Spacing, indent, leading and margins default to 0 in the movie's units.
  text.SetCharSpacing(ReadUnitsOr(node, "CharSpacing", 0));
  text.SetIndent(ReadUnitsOr(node, "Indent", 0));
  text.SetLeading(ReadUnitsOr(node, "Leading", 0));
  text.SetLeftMargin(ReadUnitsOr(node, "LeftMargin", 0));
  text.SetRightMargin(ReadUnitsOr(node, "RightMargin", 0));
  // This method only switches HTML on; it never writes false.
  if (ReadXMLBoolOr(node, "HTML", false)) text.SetHTML(true);
  if (node.HasAttribute("MaxLength")) text.SetMaxLength(ReadXMLInt<std::uint16_t>(node, "MaxLength"));
  text.Multiline = ReadXMLBoolOr(node, "Multiline", false);
  text.NoSelect = ReadXMLBoolOr(node, "NoSelect", false);
  text.Password = ReadXMLBoolOr(node, "Password", false);
  text.ReadOnly = ReadXMLBoolOr(node, "ReadOnly", false);
  text.WordWrap = ReadXMLBoolOr(node, "WordWrap", false);
  text.VariableName = ReadXMLStringOr(node, "Variable", "");
  if (matrix) text.Matrix() = ReadXMLMatrix(node);
  // Height lies in 1..3276. Without it the font's size is used, or 12 when the font's size is 0.
  if (node.HasAttribute("Height")) text.SetFontHeight(static_cast<std::int32_t>(ReadXMLInt(node, "Height", 1, 3276)));
  else text.SetFontHeight(font->Size() ? font->Size() : 12);
  // Text and CDATA are the same characters: the value is all of them, as UTF-8.
  if (value) {
    // The Value element takes no attributes; any given one is warned about.
    CheckDescriptionAttributes(value, {}, unknown_);
    for (const TXMLNode& c : value.Children())
      if (c.NodeType() == TXMLNodeType::Element) XMLFail(c, "a text's value is text, not elements");
    text.SetText(value.Text());
  }
  text.SetFont(font);
  // UseOutlines defaults to true and is set only when true.
  if (ReadXMLBoolOr(node, "UseOutlines", true)) text.SetUseOutlines(true);
  // The text is placed on the movie's timeline only when it has a Depth.
  PlaceAtDepth(node, text);
}

void TMovieDescriptionReader::ReadButton(const TXMLNode& node) {
  Attributes(node, {"IDStr", "Depth", "TrackAsMenu", "Advance", "SndPress", "SndPressStr", "SndRelease", "SndReleaseStr",
                    "SndRollOut", "SndRollOutStr", "SndRollOver", "SndRollOverStr"});
  // Advance defaults to true and TrackAsMenu to false.
  TFlashButton& button = movie_.AddButton(ReadXMLBoolOr(node, "Advance", true), ReadXMLBoolOr(node, "TrackAsMenu", false));
  Register(node, button);
  // Each slot pairs an attribute with its setter. SndPressStr and SndPress name the same sound by
  // name or by ID, and an absent pair leaves the slot unset.
  struct TSoundSlot {
    const char* Name;
    void (TFlashButton::*Set)(std::uint16_t);
  };
  for (const TSoundSlot& s : {TSoundSlot{"SndPress", &TFlashButton::SetPressSound},
                              TSoundSlot{"SndRelease", &TFlashButton::SetReleaseSound},
                              TSoundSlot{"SndRollOut", &TFlashButton::SetRollOutSound},
                              TSoundSlot{"SndRollOver", &TFlashButton::SetRollOverSound}}) {
    const std::string str = std::string(s.Name) + "Str";
    if (!Names(node, str, s.Name)) continue;
    (button.*s.Set)(FindAs<TFlashSound>(node, "a sound", str, s.Name).GetCharacterId());
  }
  bool hasRecord = false;
  // Records and scripts are read in document order, each inside its own Guard.
  for (const TXMLNode& c : XMLChildElements(node, {"ButtonRecord", "Actions"})) {
    Guard(c, [&] {
      if (c.Name() == "ButtonRecord") {
        Attributes(c, {"IDStr", "ID", "Depth", "State", "BlendMode"});
        // The record's character is looked up as a visual character by IDStr or ID; State and
        // Depth are required.
        auto& visual = FindAs<TFlashVisualObject>(c, "a visual character");
        TSWFButtonRecord& r = button.AddRecord(visual, ButtonStates(c), Depth(c));
        // BlendMode lies in 0..14.
        if (c.HasAttribute("BlendMode")) r.SetBlendMode(static_cast<std::uint8_t>(ReadXMLInt(c, "BlendMode", 0, 14)));
        // Values in the record's Matrix and ColorTransform are read in the movie's units.
        TXMLCoordScope scope(movie_.CoordFactor());
        for (const TXMLNode& k : XMLChildElements(c, {"Matrix", "ColorTransform", "Filters"})) {
          if (k.Name() == "Matrix") r.Matrix = ReadXMLMatrix(c);
          else if (k.Name() == "ColorTransform") r.ColorTransform() = ReadXMLColorTransform(c);
          else ReadFilterListXML(k, r.Filters());
        }
        hasRecord = true;
        return;
      }
      // Scripts: source with "on (...)" handlers; action lists for the transitions in "Event" (or
      // the key in "KeyCode"), or, for a plain button, run on release.
      Attributes(c, {"CodeType", "FileType", "File", "Event", "KeyCode"});
      // CodeType is checked first, and FileType only when CodeType is absent. "AS" in either sends
      // the script to the handler compiler.
      if (SameText(AttributeOrDefault(c, "CodeType", AttributeOrDefault(c, "FileType", "AC")), "AS")) {
        if (!options_.CompileHandlers) XMLFail(c, "ActionScript source needs a compiler, which this reader was not given");
        std::string file;
        std::string source = ScriptSource(c, file);
        options_.CompileHandlers(source, file, true, [&](std::uint32_t events, std::uint8_t key, TSWFActionList& actions) {
          // The check runs once per compiled handler, so source that yields no handlers passes
          // even on a plain button.
          if (!button.Advanced()) XMLFail(c, "event handlers need an advanced button (Advance=\"True\")");
          CopyActionList(actions, button.AddCondAction(static_cast<std::uint16_t>(events), key));
        });
      } else if (button.Advanced()) {
        // An advanced button needs at least one event or a key code (0..127). Each script element
        // becomes one conditional action.
        const std::uint16_t conditions = ButtonConditions(c);
        const auto key = static_cast<std::uint8_t>(FindXMLInt(c, "KeyCode", 0, 127).value_or(0));
        if (!conditions && !key) XMLFail(c, "an advanced button's script names its events in \"Event\" or a key in \"KeyCode\"");
        // CodeType and FileType are checked here one by one, because this path does not go through
        // CodeKind.
        const std::string kind = AttributeOrDefault(c, "CodeType", "AC"), file = AttributeOrDefault(c, "FileType", "AC");
        if (!SameText(kind, "AC")) XMLFail(c, "unknown \"CodeType\" \"" + kind + "\" (AC or AS)");
        if (!SameText(file, "AC") && !SameText(file, "XML") && !SameText(file, "bytecode"))
          XMLFail(c, "unknown \"FileType\" \"" + file + "\" (AC, XML, AS or bytecode)");
        ReadActionListXML(c, button.AddCondAction(conditions, key), movie_.XMLSettings());
      } else {
        // A plain button has one action list, run on release. Event and KeyCode fail there, and
        // each script is read into that list.
        if (c.HasAttribute("Event") || c.HasAttribute("KeyCode"))
          XMLFail(c, "a plain button runs its script on release; events need an advanced button (Advance=\"True\")");
        ReadActions(c, button.Actions());
      }
    });
  }
  // Checked after all children, so a button made only of scripts fails.
  if (!hasRecord) XMLFail(node, "a button needs at least one \"ButtonRecord\"");
  // The button is placed last, after its records and scripts are complete.
  PlaceAtDepth(node, button);
}

void TMovieDescriptionReader::ReadMetafile(const TXMLNode& node) {
  Attributes(node, {"File", "Depth", "XMin", "YMin", "XMax", "YMax"});
  XMLChildElements(node, {});
  std::vector<std::uint8_t> bytes = ReadWholeFile(DataFile(node));
  std::optional<TEmfRectL> output;
  if (node.HasAttribute("XMax") || node.HasAttribute("YMax")) {
    // Example: in a twips movie (factor 1), XMax="2000" becomes 100; in a pixel movie the values
    // pass unchanged. The division is integer division and truncates.
    const int f = movie_.CoordFactor() == 1 ? 20 : 1;  // the canvas takes pixels
    output = TEmfRectL{ReadUnitsOr(node, "XMin", 0) / f, ReadUnitsOr(node, "YMin", 0) / f, ReadUnits(node, "XMax") / f,
                       ReadUnits(node, "YMax") / f};
  }
  // The canvas's warnings join the reader's, prefixed with this element.
  TCanvasResult r = movie_.Canvas().DrawMetafile(bytes, Depth(node), output);
  for (const std::string& w : r.Warnings) Warn(node, w);
}

// Another SWF file's characters (and, for the root kinds, its frames), renumbered by the movie.
// A sprite import is named by "IDStr" and placed like any sprite.
void TMovieDescriptionReader::ReadExternalSWF(const TXMLNode& node) {
  Attributes(node, {"IDStr", "File", "Type", "Renum", "Start"});
  XMLChildElements(node, {});
  // "Start" fails, because the movie gives imported characters their numbers itself.
  if (node.HasAttribute("Start"))
    XMLFail(node, "\"Start\" is not supported: the movie numbers the characters it imports");
  // Type defaults to ROOT and is matched ignoring case.
  const std::string type = FindXMLString(node, "Type").value_or("ROOT");
  static constexpr std::pair<std::string_view, std::uint8_t> kTypes[] = {
      {"ROOT", TFlashExternalMovie::kRoot}, {"RESOURCE", TFlashExternalMovie::kResource},
      {"NOFRAMEROOT", TFlashExternalMovie::kNoFrameRoot}, {"SPRITE", TFlashExternalMovie::kSprite}};
  const auto* kind = std::find_if(std::begin(kTypes), std::end(kTypes), [&](const auto& k) { return SameText(k.first, type); });
  if (kind == std::end(kTypes))
    XMLFail(node, "unknown \"Type\" \"" + type + "\" (ROOT, RESOURCE, NOFRAMEROOT or SPRITE)");
  // Only a SPRITE import may carry IDStr.
  if (kind->second != TFlashExternalMovie::kSprite && node.HasAttribute("IDStr"))
    XMLFail(node, "only a SPRITE import is a character that \"IDStr\" can name");
  // Renum defaults to true.
  TFlashExternalMovie& external = movie_.AddExternalMovie(DataFile(node), kind->second, ReadXMLBoolOr(node, "Renum", true));
  // The imported sprite is registered, so that Place and Remove can name it.
  if (kind->second == TFlashExternalMovie::kSprite) Register(node, external.Sprite());
}

}  // namespace glint
