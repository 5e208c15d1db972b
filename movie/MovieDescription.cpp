// Reading a movie description: the root and its header, symbolic names, the timelines of the movie
// and its sprites (frames, placements, removals, scripts) and tags given in their SWF-level form.
#include "movie/MovieDescription.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "movie/MovieDescriptionReader.h"
#include "platform/Streams.h"
#include "swf/core/SWFErrors.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/SWFActions.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/SWFDocumentXML.h"

namespace glint {

namespace fs = std::filesystem;

namespace {

// The code kinds of scripts.
enum class TCodeKind { AC, AS, ByteCode };

// Picks how a script element's content is read. "FileType" is checked before "CodeType", so when
// both are given only FileType counts. "XML" is another name for AC. With neither attribute the
// content is AC, and an unknown value fails instead of falling back.
TCodeKind CodeKind(const TXMLNode& node) {
  if (auto t = node.FindAttribute("FileType")) {
    if (SameText(*t, "AC") || SameText(*t, "XML")) return TCodeKind::AC;
    if (SameText(*t, "AS")) return TCodeKind::AS;
    if (SameText(*t, "bytecode")) return TCodeKind::ByteCode;
    XMLFail(node, "unknown \"FileType\" \"" + *t + "\" (AC, XML, AS or bytecode)");
  }
  if (auto t = node.FindAttribute("CodeType")) {
    if (SameText(*t, "AC")) return TCodeKind::AC;
    if (SameText(*t, "AS")) return TCodeKind::AS;
    XMLFail(node, "unknown \"CodeType\" \"" + *t + "\" (AC or AS)");
  }
  return TCodeKind::AC;
}

// Element names are matched ignoring letter case, so "place" selects the same reader as "Place".
bool IsName(const std::string& name, std::string_view n) { return SameText(name, n); }

}  // namespace

TMovieDescriptionReader::TMovieDescriptionReader(TFlashMovie& movie, const TMovieDescriptionOptions& options,
                                                 TMovieDescriptionResult& result)
    : movie_(movie), options_(options), result_(result) {
  // An unknown attribute becomes a warning, not an error. Attributes and the text reader's Value
  // check both hand this callback to CheckDescriptionAttributes.
  unknown_ = [this](const TXMLNode& node, const std::string& name) {
    Warn(node, "unknown attribute \"" + name + "\" ignored");
  };
}

void TMovieDescriptionReader::Warn(const TXMLNode& node, const std::string& what) {
  // The message is prefixed with the element's location and a colon, or with nothing when
  // XMLNodeLocation gives an empty string.
  std::string where = XMLNodeLocation(node);
  result_.Warnings.push_back((where.empty() ? std::string() : where + ": ") + "warning: element \"" + node.Name() +
                             "\": " + what);
}

void TMovieDescriptionReader::Attributes(const TXMLNode& node, std::initializer_list<std::string_view> known) {
  CheckDescriptionAttributes(node, known, unknown_);
}

// Resolves the named attribute through the movie's XML settings, which LoadMovieDescription points
// at the description's folders. A resolver error is reported as a failure at this element, and an
// empty path or one that is not a regular file fails too. The error_code overload keeps
// is_regular_file from throwing.
std::string TMovieDescriptionReader::DataFile(const TXMLNode& node, std::string_view attribute) {
  std::string value = RequiredAttribute(node, attribute);
  std::string path;
  try {
    path = movie_.XMLSettings().ResolveFileName(value);
  } catch (const EXMLError& e) {
    XMLFail(node, e.what());
  }
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) XMLFail(node, "the file \"" + value + "\" does not exist");
  return path;
}

// Depths lie in 1..65535, so a depth of 0 fails the range check.
std::uint16_t TMovieDescriptionReader::Depth(const TXMLNode& node, std::string_view name) {
  return static_cast<std::uint16_t>(ReadXMLInt(node, name, 1, 65535));
}

// ---- names

void TMovieDescriptionReader::NoteId(const TXMLNode& node, std::uint16_t id, TFlashIDObject* object) {
  // Records a character ID that a tag in SWF form defines itself. The ID counts as taken when an
  // earlier element recorded it or any other object of the movie already carries it. The object
  // passed is skipped, so it cannot clash with itself.
  if (id == 0) XMLFail(node, "character ID 0 is not a character");
  bool used = ids_.contains(id);
  for (const auto& o : movie_.ObjectList()) {
    auto* c = dynamic_cast<const TFlashIDObject*>(o.get());
    if (c && c != object && c->GetCharacterId() == id) used = true;
  }
  if (used) XMLFail(node, "character ID " + std::to_string(id) + " is already given to another character");
  ids_[id] = {id, object};
  // Moves the movie's next ID past this one, so that characters the movie numbers later do not
  // collide: noting ID 40 while the next is 10 makes it 41. Widening to 32 bits lets ID 65535 give
  // 65536 instead of wrapping to 0.
  if (id >= movie_.NextCharacterId()) movie_.SetNextCharacterId(std::uint32_t{id} + 1);
}

void TMovieDescriptionReader::Register(const TXMLNode& node, TFlashIDObject& object) {
  // Built characters already carry the number the movie gave them, so an explicit "ID" is refused.
  if (node.HasAttribute("ID"))
    XMLFail(node, "characters made by the movie are numbered by it; name this one with \"IDStr\" instead of \"ID\"");
  const std::uint16_t id = object.GetCharacterId();
  // The movie-given number is recorded too, so later elements may refer to this character by "ID"
  // as well as by name.
  ids_[id] = {id, &object};
  if (!node.HasAttribute("IDStr")) return;
  std::string name = node.Attribute("IDStr");
  if (name.empty()) XMLFail(node, "\"IDStr\" is empty");
  // Each name is given once. It is also copied into the movie's IDNames under the same number.
  if (names_.contains(name)) XMLFail(node, "the name \"" + name + "\" is already given to another character");
  names_[name] = {id, &object};
  movie_.IDNames()[name] = id;
}

TMovieDescriptionReader::TCharacter TMovieDescriptionReader::Find(const TXMLNode& node, std::string_view strAttr,
                                                                  std::string_view idAttr) {
  // The name attribute wins when both are given. A name must have been registered by an earlier
  // element, and an ID must have been registered or noted earlier, so forward references fail. For
  // IDs noted from SWF-form tags the returned Object is null.
  if (auto name = node.FindAttribute(strAttr)) {
    auto it = names_.find(*name);
    if (it == names_.end())
      XMLFail(node, "no character named \"" + *name + "\" is defined before this element (names are compared exactly)");
    return it->second;
  }
  if (node.HasAttribute(idAttr)) {
    auto id = static_cast<std::uint16_t>(ReadXMLInt(node, idAttr, 1, 65535));
    if (auto it = ids_.find(id); it != ids_.end()) return it->second;
    XMLFail(node, "no character with ID " + std::to_string(id) + " is defined before this element");
  }
  // Reached only when neither attribute is present, which fails.
  XMLFail(node, "names no character: give \"" + std::string(strAttr) + "\" or \"" + std::string(idAttr) + "\"");
}

// ---- timelines

TFlashPlaceObject& TMovieDescriptionReader::Place(TTimeline timeline, TFlashVisualObject* visual, std::uint16_t depth) {
  // A sprite placement without a builder object uses the depth-only overload. The movie's overload
  // takes the null pointer as it is.
  if (timeline.Sprite) return visual ? timeline.Sprite->PlaceObject(*visual, depth) : timeline.Sprite->PlaceObject(depth);
  return movie_.PlaceObject(visual, depth);
}

void TMovieDescriptionReader::PlaceAtDepth(const TXMLNode& node, TFlashVisualObject& visual) {
  // A character with a "Depth" is placed on the movie's own timeline (the empty timeline), even
  // when it is a sprite.
  if (node.HasAttribute("Depth")) Place({}, &visual, Depth(node));
}

void TMovieDescriptionReader::ReadFrame(const TXMLNode& node, TTimeline timeline) {
  Attributes(node, {"Repeat", "Time", "Label"});
  XMLChildElements(node, {});
  // One frame by default, and "Repeat" wins over "Time". Time is divided by 100, multiplied by the
  // frame rate and rounded: Time="250" at 12 fps gives 30 frames. Negative or NaN times and more
  // than 65535 frames fail. A time that rounds to 0 still shows one frame.
  std::uint16_t count = 1;
  if (node.HasAttribute("Repeat")) {
    count = static_cast<std::uint16_t>(ReadXMLInt(node, "Repeat", 1, 65535));
  } else if (node.HasAttribute("Time")) {
    double time = ReadXMLFloat(node, "Time");
    double frames = std::nearbyint(time / 100.0 * movie_.GetFrameRate());
    if (!(time >= 0) || frames > 65535)
      XMLFail(node, "\"Time\" gives " + FloatToXMLText(frames) + " frames; a timeline holds at most 65535");
    count = static_cast<std::uint16_t>(std::max(1.0, frames));
  }
  // The sum is taken in 32 bits so it can pass 65535 before the check: 65000 frames plus 600 gives
  // 65600 and fails.
  const std::uint32_t have = timeline.Sprite ? timeline.Sprite->FrameCount() : movie_.FrameCount();
  if (have + count > 65535)
    XMLFail(node, "the timeline would hold " + std::to_string(have + count) + " frames; it holds at most 65535");
  // An empty or absent Label leaves the timeline's label as it was.
  std::string label = ReadXMLStringOr(node, "Label", "");
  if (timeline.Sprite) {
    if (!label.empty()) timeline.Sprite->FrameLabel = label;
    timeline.Sprite->ShowFrame(count);
  } else {
    if (!label.empty()) movie_.FrameLabel = label;
    movie_.ShowFrame(count);
  }
}

void TMovieDescriptionReader::ReadPlace(const TXMLNode& node, TTimeline timeline) {
  Attributes(node, {"IDStr", "ID", "Depth", "Name", "Ratio", "ClipDepth", "RemoveDepth", "BlendMode", "CacheAsBitmap",
                    "BitmapCache"});
  // Depth is required on a placement, unlike on character elements.
  const std::uint16_t depth = Depth(node);
  TFlashVisualObject* visual = nullptr;
  std::uint16_t id = 0;
  // With no character named, id stays 0 and visual stays null.
  if (Names(node)) {
    TCharacter c = Find(node);
    id = c.Id;
    // Characters from SWF-form tags have no object, so they are placed by number alone. Builder
    // objects must be visual, and the sprite being read cannot be placed on its own timeline.
    if (c.Object) {
      visual = dynamic_cast<TFlashVisualObject*>(c.Object);
      if (!visual) XMLFail(node, "character " + std::to_string(id) + " cannot be placed (it is not visual)");
      if (openSprite_ && visual == openSprite_) XMLFail(node, "a sprite cannot show itself");
    }
  }
  TFlashPlaceObject& place = Place(timeline, visual, depth);
  // The tag reads a copy of the element in its SWF-level form: the character by number, source
  // code handlers taken out (they are compiled below).
  TXMLDocument scratch;
  // The scratch document owns the copy until the end of the method, after the tag has read it.
  TXMLNode copy = scratch.CreateRoot("Place");
  copy.Native().remove_attributes();
  for (pugi::xml_attribute a : node.Native().attributes()) {
    std::string_view n = a.name();
    if (n != "IDStr" && n != "ID") copy.SetAttribute(n, a.value());
  }
  // The resolved number replaces IDStr and ID, so the tag sees only "ID".
  if (id) copy.SetAttributeInt("ID", id);
  TXMLNode sourceEvents;
  // ActionScript EventActions are held back for the handler compiler. The other allowed children
  // are copied for the tag to read.
  for (const TXMLNode& c : XMLChildElements(node, {"Matrix", "ColorTransform", "Filters", "EventActions"})) {
    if (c.Name() == "EventActions" && CodeKind(c) == TCodeKind::AS) {
      sourceEvents = c;
      continue;
    }
    copy.Native().append_copy(c.Native());
  }
  {
    // Coordinates in the copy are read in the movie's units; the scope covers only this read.
    TXMLCoordScope scope(movie_.CoordFactor());
    place.PlaceTag().ReadFromXML(copy, movie_.XMLSettings());
  }
  // A placement that names no character gets the remove-depth flag, unless the element sets
  // RemoveDepth itself.
  if (!id && !node.HasAttribute("RemoveDepth")) place.SetRemoveDepth(true);
  if (sourceEvents) {
    if (!options_.CompileHandlers) XMLFail(sourceEvents, "ActionScript source needs a compiler, which this reader was not given");
    std::string file;
    std::string source = ScriptSource(sourceEvents, file);
    // Each compiled handler becomes one clip event record on this placement. A key code of 0
    // leaves the record's key unset.
    options_.CompileHandlers(source, file, false, [&](std::uint32_t events, std::uint8_t key, TSWFActionList& actions) {
      TSWFClipActionRecord& r = place.AddClipEvent(events);
      if (key) r.SetKeyCode(key);
      CopyActionList(actions, r);
    });
  }
  // Remembers where a named character was placed so that Remove can find it by name. Placing the
  // same name again replaces the depth.
  if (auto name = node.FindAttribute("IDStr")) placedAt_[*name] = depth;
}

void TMovieDescriptionReader::ReadRemove(const TXMLNode& node, TTimeline timeline) {
  Attributes(node, {"IDStr", "Depth"});
  XMLChildElements(node, {});
  std::uint16_t depth = 0;
  // By name, the depth is the one recorded by the last Place of that name on any timeline, because
  // placedAt_ is shared by all timelines. Without a name, Depth is required.
  if (auto name = node.FindAttribute("IDStr")) {
    auto it = placedAt_.find(*name);
    if (it == placedAt_.end()) XMLFail(node, "the character \"" + *name + "\" was not placed before this element");
    depth = it->second;
  } else {
    depth = Depth(node);
  }
  if (timeline.Sprite) timeline.Sprite->RemoveObject(depth);
  else movie_.RemoveObject(depth);
}

void TMovieDescriptionReader::ReadSprite(const TXMLNode& node) {
  // openSprite_ marks the sprite being read, so a Sprite element inside it fails here.
  if (openSprite_) XMLFail(node, "sprites are defined at the top level, not inside another sprite");
  Attributes(node, {"IDStr", "Depth"});
  TFlashSprite& sprite = movie_.AddSprite();
  // The sprite is registered before its children are read. This lets ReadPlace see that a child
  // placement names the sprite itself.
  Register(node, sprite);
  PlaceAtDepth(node, sprite);
  openSprite_ = &sprite;
  try {
    for (const TXMLNode& c : XMLChildElements(node)) Guard(c, [&] { ReadElement(c, {&sprite}); });
  } catch (...) {
    // openSprite_ is cleared on failure as well, so the reader does not go on treating later
    // elements as sprite content.
    openSprite_ = nullptr;
    throw;
  }
  openSprite_ = nullptr;
}

void TMovieDescriptionReader::ReadStartSound(const TXMLNode& node, TTimeline timeline, std::uint16_t soundId) {
  TSWFStartSound* tag = nullptr;
  // A sprite gets a StartSound tag of its own, while the root timeline asks the movie for one.
  // Both then take the same settings: the sync flags default to false, and the loop count and in
  // and out points are set only when present.
  if (timeline.Sprite) {
    auto t = std::make_unique<TSWFStartSound>();
    t->SoundId = soundId;
    tag = static_cast<TSWFStartSound*>(&timeline.Sprite->AddTag(std::move(t)));
  } else {
    tag = &movie_.StartSound(soundId);
  }
  tag->SyncStop = ReadXMLBoolOr(node, "SyncStop", false);
  tag->SyncNoMultiple = ReadXMLBoolOr(node, "SyncNoMultiple", false);
  if (node.HasAttribute("LoopCount")) tag->SetLoopCount(ReadXMLInt<std::uint16_t>(node, "LoopCount"));
  if (node.HasAttribute("InPoint")) tag->SetInPoint(ReadXMLInt<std::uint32_t>(node, "InPoint"));
  if (node.HasAttribute("OutPoint")) tag->SetOutPoint(ReadXMLInt<std::uint32_t>(node, "OutPoint"));
}

// ---- scripts

std::string TMovieDescriptionReader::ScriptSource(const TXMLNode& node, std::string& fileName) {
  // Child elements in source code fail; text is read as the source.
  for (const TXMLNode& c : node.Children())
    if (c.NodeType() == TXMLNodeType::Element) XMLFail(c, "source code is text, not elements");
  if (node.HasAttribute("File")) {
    // Whitespace-only text beside "File" is accepted; any other text conflicts with the file.
    if (!node.Text().empty() && node.Text().find_first_not_of(" \t\r\n") != std::string::npos)
      XMLFail(node, "the source is given both in a file and as text");
    fileName = DataFile(node);
    std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
    // The file's bytes become the source unchanged.
    return std::string(bytes.begin(), bytes.end());
  }
  // Inline source gives the element's location as its file name, so compiler messages point at the
  // description.
  fileName = XMLNodeLocation(node);
  return node.Text();
}

void TMovieDescriptionReader::ReadActions(const TXMLNode& node, TSWFActionList& out) {
  Attributes(node, {"CodeType", "FileType", "File"});
  // AC and bytecode are both read by ReadActionListXML. For bytecode, DataFile is called only to
  // check the file, and its result is not used here.
  switch (CodeKind(node)) {
    case TCodeKind::AC:
      ReadActionListXML(node, out, movie_.XMLSettings());
      break;
    case TCodeKind::ByteCode:
      if (!node.HasAttribute("File")) XMLFail(node, "\"bytecode\" actions are read from a file: \"File\" is missing");
      DataFile(node);
      ReadActionListXML(node, out, movie_.XMLSettings());
      break;
    case TCodeKind::AS: {
      if (!options_.CompileScript) XMLFail(node, "ActionScript source needs a compiler, which this reader was not given");
      std::string file;
      std::string source = ScriptSource(node, file);
      options_.CompileScript(source, file, out);
      break;
    }
  }
}

// ---- tags in their SWF-level form

void TMovieDescriptionReader::ReadRawTag(const TXMLNode& node) {
  const std::string name = node.Name();
  std::unique_ptr<TSWFObject> tag = CreateTagFromXMLName(name);
  if (!tag) XMLFail(node, "is neither an element of a movie description nor a tag");
  if (openSprite_) XMLFail(node, "tags in their SWF form are read at the top level only; sprites take builder elements");
  // ShowFrame and End are refused: frames come from Frame elements, and the end tag comes from the
  // movie.
  if (tag->TagCode == Code(TTagCode::ShowFrame) || tag->TagCode == Code(TTagCode::End))
    XMLFail(node, "frames are ended with \"Frame\" elements, and the movie ends itself");
  tag->SetSWFVersion(movie_.Version());
  {
    TXMLNode n = node;
    // SWF-level values are read as twips (factor 1), whatever the movie's SystemCoord.
    TXMLCoordScope scope(1);
    tag->ReadFromXML(n, movie_.XMLSettings());
  }
  std::vector<TCharacterIdSlot> slots;
  // Each character the tag defines is noted. A clash with an earlier ID then fails, and later
  // elements can refer to the character by "ID".
  if (tag->CharacterIds(slots))
    for (const TCharacterIdSlot& s : slots)
      if (s.IsDefinition) NoteId(node, *s.Id, nullptr);
  movie_.AddObject(std::move(tag));
}

// ---- elements

void TMovieDescriptionReader::ReadElement(const TXMLNode& node, TTimeline timeline) {
  const std::string name = node.Name();
  auto is = [&](std::string_view n) { return IsName(name, n); };
  // What a sprite's timeline takes.
  if (is("Frame")) return ReadFrame(node, timeline);
  if (is("Place")) return ReadPlace(node, timeline);
  if (is("Remove")) return ReadRemove(node, timeline);
  if (is("Actions")) {
    if (timeline.Sprite) return ReadActions(node, timeline.Sprite->FrameActions());
    // The movie's frame script is created on first use. When one exists and is not a DoAction, the
    // element fails.
    if (!movie_.FrameActions()) movie_.SetFrameActions(std::make_unique<TSWFDoAction>());
    auto* action = dynamic_cast<TSWFDoAction*>(movie_.FrameActions());
    if (!action) XMLFail(node, "the frame's script is not an action list");
    return ReadActions(node, action->Actions());
  }
  if (is("InitActions")) {
    if (!timeline.Sprite) XMLFail(node, "initialisation scripts belong to sprites; at the top level use \"Actions\"");
    return ReadActions(node, timeline.Sprite->InitActions());
  }
  if (is("StartSound")) {
    Attributes(node, {"IDStr", "ID", "SyncStop", "SyncNoMultiple", "LoopCount", "InPoint", "OutPoint"});
    XMLChildElements(node, {});
    TFlashSound& sound = FindAs<TFlashSound>(node, "a sound");
    return ReadStartSound(node, timeline, sound.GetCharacterId());
  }
  // Inside a sprite, character definitions fail. Any other name reaches ReadRawTag, which refuses
  // SWF-form tags inside a sprite too.
  if (timeline.Sprite) {
    if (is("BackgroundSound") || is("PlaceVideo"))
      XMLFail(node, "is not supported inside a sprite yet (sprites have no sound stream or video placements here)");
    if (is("Shape") || is("Sprite") || is("Image") || is("Font") || is("Text") || is("Sound") || is("Button") ||
        is("Video") || is("MorphShape") || is("Metafile") || is("ExternalSWF"))
      XMLFail(node, "characters are defined at the top level; a sprite places them");
    return ReadRawTag(node);
  }
  if (is("Shape")) return ReadShape(node);
  if (is("Sprite")) return ReadSprite(node);
  if (is("MorphShape")) return ReadMorphShape(node);
  if (is("Image")) return ReadImage(node);
  if (is("Font")) {
    ReadFont(node);
    return;
  }
  if (is("Text")) return ReadText(node);
  if (is("Sound")) return ReadSound(node);
  if (is("BackgroundSound")) return ReadBackgroundSound(node);
  if (is("Button")) return ReadButton(node);
  if (is("Video")) return ReadVideo(node);
  if (is("PlaceVideo")) return ReadPlaceVideo(node);
  if (is("Metafile")) return ReadMetafile(node);
  if (is("ExternalSWF")) return ReadExternalSWF(node);
  // Names not matched above are tried as tags in their SWF form.
  ReadRawTag(node);
}

void TMovieDescriptionReader::ReadRoot(const TXMLNode& root) {
  // SystemCoord is set before any other value is read, and defaults to twips.
  Attributes(root, {"SystemCoord", "XMin", "YMin", "XMax", "YMax", "FPS", "Version", "Compressed", "BgColor"});
  std::string coord = AttributeOrDefault(root, "SystemCoord", "Twips");
  TSystemCoord system = TSystemCoord::Twips;
  if (SameText(coord, "Pix")) system = TSystemCoord::Pixels;
  else if (!SameText(coord, "Twips")) XMLFail(root, "unknown \"SystemCoord\" \"" + coord + "\" (Twips or Pix)");
  movie_.SetSystemCoord(system);
  if (options_.ReadHeader) {
    if (root.HasAttribute("XMax") || root.HasAttribute("YMax")) {
      // XMin and YMin default to 0, and giving either XMax or YMax makes both required. XMax="0"
      // with the default XMin gives an empty rectangle and fails.
      TRect r{ReadUnitsOr(root, "XMin", 0), ReadUnitsOr(root, "YMin", 0), ReadUnits(root, "XMax"), ReadUnits(root, "YMax")};
      if (r.Right <= r.Left || r.Bottom <= r.Top) XMLFail(root, "the frame rectangle is empty");
      movie_.SetMovieRect(r);
    }
    if (root.HasAttribute("FPS")) {
      double fps = ReadXMLFloat(root, "FPS");
      // The check is written so that a NaN rate fails too.
      if (!(fps > 0 && fps < 256)) XMLFail(root, "\"FPS\" must lie above 0 and below 256");
      movie_.SetFrameRate(fps);
    }
    // Built movies are compressed unless asked otherwise (the SWF-level form keeps what a file had).
    movie_.SetCompressed(ReadXMLBoolOr(root, "Compressed", true));
    // Versions 1..8 are accepted.
    if (root.HasAttribute("Version")) movie_.SetVersion(static_cast<std::uint8_t>(ReadXMLInt(root, "Version", 1, 8)));
    // The movie's contents are cleared only when the header is read.
    movie_.Clear();
  }
  // The background colour is read whether or not ReadHeader is set.
  if (root.HasAttribute("BgColor")) {
    TSWFRGBRec c = ReadXMLRGB(root, "BgColor");
    movie_.BackgroundColor().SetRGBRec(c);
  }
  // Top-level elements use the empty timeline, which is the movie's own.
  for (const TXMLNode& c : XMLChildElements(root)) Guard(c, [&] { ReadElement(c, {}); });
}

// ---- entry points

TMovieDescriptionResult LoadMovieDescription(TFlashMovie& movie, const TXMLNode& node,
                                             const TMovieDescriptionOptions& options) {
  TXMLNode root;
  // Takes the node itself when its name matches ignoring case, else its first "Flash" child, else
  // its first "SWF" child.
  if (SameText(node.Name(), "Flash") || SameText(node.Name(), "SWF")) root = node;
  else if (TXMLNode f = node.FirstChild("Flash")) root = f;
  else root = node.FirstChild("SWF");
  if (!root) throw EXMLError("The document has no \"Flash\" or \"SWF\" element to build a movie from");
  TXMLReadWriteSettings& settings = movie.XMLSettings();
  // The movie's settings are pointed at the description's folders for the read, and restored
  // afterwards on success and on failure alike.
  const TXMLReadWriteSettings saved = settings;
  settings.BaseFolder = options.BaseFolder;
  settings.DataFolder = options.DataFolder;
  settings.UseDataFolder = true;
  // Factor 1 for the whole read; elements that take the movie's units set their own scope.
  TXMLCoordScope scope(1);
  TMovieDescriptionResult result;
  try {
    TMovieDescriptionReader reader(movie, options, result);
    Guard(root, [&] { reader.ReadRoot(root); });
  } catch (...) {
    settings = saved;
    throw;
  }
  settings = saved;
  return result;
}

TMovieDescriptionResult LoadMovieDescriptionFile(TFlashMovie& movie, const std::string& path,
                                                 TMovieDescriptionOptions options) {
  TXMLDocument doc;
  // With AcceptDoctype false, a document carrying a DOCTYPE is refused.
  doc.AcceptDoctype = false;
  doc.LoadFromFile(path);
  if (options.BaseFolder.empty()) {
    // An empty BaseFolder becomes the absolute folder of the file, so that relative data files are
    // found beside the description.
    fs::path folder = fs::absolute(fs::path(path)).parent_path();
    options.BaseFolder = folder.string();
  }
  return LoadMovieDescription(movie, doc.DocumentElement(), options);
}

}  // namespace glint
