#include "swf/tags/TagTable.h"

#include <charconv>
#include <strings.h>

#include "swf/tags/SWFObjects.h"

namespace glint {

namespace {

struct TagRow {
  std::uint16_t code;
  const char* name;
  std::unique_ptr<TSWFObject> (*create)();
};

template <typename T>
std::unique_ptr<TSWFObject> Make() {
  return std::make_unique<T>();
}

std::unique_ptr<TSWFObject> MakeRaw40() { return std::make_unique<TSWFByteCodeTag>(40); }

const TagRow kTags[] = {
    {0, "End", Make<TSWFEnd>},
    {1, "ShowFrame", Make<TSWFShowFrame>},
    {2, "DefineShape", Make<TSWFDefineShape>},
    {4, "PlaceObject", Make<TSWFPlaceObject>},
    {5, "RemoveObject", Make<TSWFRemoveObject>},
    {6, "DefineBits", Make<TSWFDefineBits>},
    {7, "DefineButton", Make<TSWFDefineButton>},
    {8, "JPEGTables", Make<TSWFJPEGTables>},
    {9, "SetBackgroundColor", Make<TSWFSetBackgroundColor>},
    {10, "DefineFont", Make<TSWFDefineFont>},
    {11, "DefineText", Make<TSWFDefineText>},
    {12, "DoAction", Make<TSWFDoAction>},
    {13, "DefineFontInfo", Make<TSWFDefineFontInfo>},
    {14, "DefineSound", Make<TSWFDefineSound>},
    {15, "StartSound", Make<TSWFStartSound>},
    {17, "DefineButtonSound", Make<TSWFDefineButtonSound>},
    {18, "SoundStreamHead", Make<TSWFSoundStreamHead>},
    {19, "SoundStreamBlock", Make<TSWFSoundStreamBlock>},
    {20, "DefineBitsLossless", Make<TSWFDefineBitsLossless>},
    {21, "DefineBitsJPEG2", Make<TSWFDefineBitsJPEG2>},
    {22, "DefineShape2", Make<TSWFDefineShape2>},
    {23, "DefineButtonCxform", Make<TSWFDefineButtonCxform>},
    {24, "Protect", Make<TSWFProtect>},
    {26, "PlaceObject2", Make<TSWFPlaceObject2>},
    {28, "RemoveObject2", Make<TSWFRemoveObject2>},
    {32, "DefineShape3", Make<TSWFDefineShape3>},
    {33, "DefineText2", Make<TSWFDefineText2>},
    {34, "DefineButton2", Make<TSWFDefineButton2>},
    {35, "DefineBitsJPEG3", Make<TSWFDefineBitsJPEG3>},
    {36, "DefineBitsLossless2", Make<TSWFDefineBitsLossless2>},
    {37, "DefineEditText", Make<TSWFDefineEditText>},
    {39, "DefineSprite", Make<TSWFDefineSprite>},
    {40, "NameCharacter", MakeRaw40},
    {43, "FrameLabel", Make<TSWFFrameLabel>},
    {45, "SoundStreamHead2", Make<TSWFSoundStreamHead2>},
    {46, "DefineMorphShape", Make<TSWFDefineMorphShape>},
    {48, "DefineFont2", Make<TSWFDefineFont2>},
    {56, "ExportAssets", Make<TSWFExportAssets>},
    {57, "ImportAssets", Make<TSWFImportAssets>},
    {58, "EnableDebugger", Make<TSWFEnableDebugger>},
    {59, "DoInitAction", Make<TSWFDoInitAction>},
    {60, "DefineVideoStream", Make<TSWFDefineVideoStream>},
    {61, "VideoFrame", Make<TSWFVideoFrame>},
    {62, "DefineFontInfo2", Make<TSWFDefineFontInfo2>},
    {64, "EnableDebugger2", Make<TSWFEnableDebugger2>},
    {65, "ScriptLimits", Make<TSWFScriptLimits>},
    {66, "SetTabIndex", Make<TSWFSetTabIndex>},
    {69, "FileAttributes", Make<TSWFFileAttributes>},
    {70, "PlaceObject3", Make<TSWFPlaceObject3>},
    {71, "ImportAssets2", Make<TSWFImportAssets2>},
    {73, "DefineFontAlignZones", Make<TSWFDefineFontAlignZones>},
    {74, "CSMTextSettings", Make<TSWFCSMTextSettings>},
    {75, "DefineFont3", Make<TSWFDefineFont3>},
    {77, "Metadata", Make<TSWFMetadata>},
    {78, "DefineScalingGrid", Make<TSWFDefineScalingGrid>},
    {83, "DefineShape4", Make<TSWFDefineShape4>},
    {84, "DefineMorphShape2", Make<TSWFDefineMorphShape2>},
    {240, "Error Tag", nullptr},
};

const TagRow* FindRow(int code) {
  for (const auto& row : kTags)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

std::unique_ptr<TSWFObject> CreateTagObject(std::uint16_t code) {
  const TagRow* row = FindRow(code);
  if (row && row->create) return row->create();
  return std::make_unique<TSWFByteCodeTag>(code);
}

std::string TagName(int code) {
  const TagRow* row = FindRow(code);
  return row ? row->name : "Unknown " + std::to_string(code);
}

int TagCodeByName(std::string_view name) {
  std::string n(name);
  for (const auto& row : kTags)
    if (strcasecmp(row.name, n.c_str()) == 0) return row.code == 240 ? -1 : row.code;
  if (name.substr(0, 3) != "tag" || name.size() == 3) return -1;
  int code = -1;
  auto digits = name.substr(3);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
  // Tag codes are 10 bits; anything else cannot be written.
  if (code < 0 || code > 1023 || code == 240) return -1;
  return code;
}

}  // namespace glint
