// The tag table: codes, names, properties, and the factory that makes an empty tag object for a
// code. A new tag is one row here, one class, and one test row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace glint {

class TSWFObject;

// The tag codes the library knows by name.
enum class TTagCode : std::uint16_t {
  End = 0,
  ShowFrame = 1,
  DefineShape = 2,
  PlaceObject = 4,
  RemoveObject = 5,
  DefineBits = 6,
  DefineButton = 7,
  JPEGTables = 8,
  SetBackgroundColor = 9,
  DefineFont = 10,
  DefineText = 11,
  DoAction = 12,
  DefineFontInfo = 13,
  DefineSound = 14,
  StartSound = 15,
  DefineButtonSound = 17,
  SoundStreamHead = 18,
  SoundStreamBlock = 19,
  DefineBitsLossless = 20,
  DefineBitsJPEG2 = 21,
  DefineShape2 = 22,
  DefineButtonCxform = 23,
  Protect = 24,
  PlaceObject2 = 26,
  RemoveObject2 = 28,
  DefineShape3 = 32,
  DefineText2 = 33,
  DefineButton2 = 34,
  DefineBitsJPEG3 = 35,
  DefineBitsLossless2 = 36,
  DefineEditText = 37,
  DefineSprite = 39,
  NameCharacter = 40,
  FrameLabel = 43,
  SoundStreamHead2 = 45,
  DefineMorphShape = 46,
  DefineFont2 = 48,
  ExportAssets = 56,
  ImportAssets = 57,
  EnableDebugger = 58,
  DoInitAction = 59,
  DefineVideoStream = 60,
  VideoFrame = 61,
  DefineFontInfo2 = 62,
  EnableDebugger2 = 64,
  ScriptLimits = 65,
  SetTabIndex = 66,
  FileAttributes = 69,
  PlaceObject3 = 70,
  ImportAssets2 = 71,
  DefineFontAlignZones = 73,
  CSMTextSettings = 74,
  DefineFont3 = 75,
  Metadata = 77,
  DefineScalingGrid = 78,
  DefineShape4 = 83,
  DefineMorphShape2 = 84,
  ErrorTag = 240,
};

constexpr std::uint16_t Code(TTagCode code) { return static_cast<std::uint16_t>(code); }
constexpr bool operator==(std::uint16_t code, TTagCode known) { return code == Code(known); }

// Where a tag's character ID sits: none, the first two bytes of the body (its own ID for a
// definition, the character it refers to otherwise), or further in, behind fields of other sizes.
enum class TIdAt : std::uint8_t { None, Front, Inside };

struct TTagTraits {
  bool DefinesCharacter = false;  // gives one or more characters an ID (ImportAssets counts)
  bool IsResource = false;        // bitmaps, JPEG tables, fonts and sounds: gathered by MoveResource
  TIdAt IdAt = TIdAt::None;
};

// The properties of a code; codes outside the table have none.
TTagTraits TagTraits(std::uint16_t code);
inline bool DefinesCharacter(std::uint16_t code) { return TagTraits(code).DefinesCharacter; }
inline bool IsResourceTag(std::uint16_t code) { return TagTraits(code).IsResource; }

// A new empty object for the code. Codes without a modelled class (and NameCharacter, 40) give a
// TSWFByteCodeTag that keeps the body as raw bytes.
std::unique_ptr<TSWFObject> CreateTagObject(std::uint16_t code);
// The table's name, or "Unknown " followed by the code.
std::string TagName(int code);
// The code of a table name (ignoring case), or of "tagNNN" for NNN in 0..1023; otherwise -1.
int TagCodeByName(std::string_view name);

}  // namespace glint
