/*
 * Maps tag codes to names, factories and traits through one static table, kTags, searched
 * linearly. TagTraits, CreateTagObject and TagName all look a code up with FindRow and fall back
 * on their own when it is missing: empty traits, a TSWFByteCodeTag that holds the bytes, and the
 * name "Unknown <code>". TagCodeByName goes the other way: it matches the name against the table
 * without regard to case, then accepts the form "tag<digits>" for codes that have no row. The
 * table is never changed, so these functions share no mutable state and can be called in any
 * order.
 */
#include "swf/tags/TagTable.h"

#include <charconv>
#include <strings.h>

#include "swf/tags/SWFObjects.h"

namespace glint {

namespace {

// One row per known tag. `create` is a plain function pointer, so the table can be a constant
// array; it is null only for the ErrorTag row.
struct TagRow {
  TTagCode code;
  const char* name;
  std::unique_ptr<TSWFObject> (*create)();
  bool definesCharacter;
  bool isResource;
  // Where the tag's character ID sits in its body: at the front, inside the body, or nowhere.
  TIdAt idAt;
};

// One instance per tag class, so each row can hold a capture-free function pointer to the matching
// constructor.
template <typename T>
std::unique_ptr<TSWFObject> Make() {
  return std::make_unique<T>();
}

// NameCharacter has no class of its own, so its row builds a byte-code tag with code 40 and the
// body is kept as bytes.
std::unique_ptr<TSWFObject> MakeRaw40() { return std::make_unique<TSWFByteCodeTag>(40); }

// Each lookup walks this array in order, so if a code or name appeared twice, only its first row
// would be used.
const TagRow kTags[] = {
    // code, name, factory, defines a character, is a resource, where its character ID sits
    {TTagCode::End, "End", Make<TSWFEnd>, false, false, TIdAt::None},
    {TTagCode::ShowFrame, "ShowFrame", Make<TSWFShowFrame>, false, false, TIdAt::None},
    {TTagCode::DefineShape, "DefineShape", Make<TSWFDefineShape>, true, false, TIdAt::Front},
    {TTagCode::PlaceObject, "PlaceObject", Make<TSWFPlaceObject>, false, false, TIdAt::Front},
    {TTagCode::RemoveObject, "RemoveObject", Make<TSWFRemoveObject>, false, false, TIdAt::Front},
    {TTagCode::DefineBits, "DefineBits", Make<TSWFDefineBits>, true, true, TIdAt::Front},
    {TTagCode::DefineButton, "DefineButton", Make<TSWFDefineButton>, true, false, TIdAt::Front},
    {TTagCode::JPEGTables, "JPEGTables", Make<TSWFJPEGTables>, false, true, TIdAt::None},
    {TTagCode::SetBackgroundColor, "SetBackgroundColor", Make<TSWFSetBackgroundColor>, false, false, TIdAt::None},
    {TTagCode::DefineFont, "DefineFont", Make<TSWFDefineFont>, true, true, TIdAt::Front},
    {TTagCode::DefineText, "DefineText", Make<TSWFDefineText>, true, false, TIdAt::Front},
    {TTagCode::DoAction, "DoAction", Make<TSWFDoAction>, false, false, TIdAt::None},
    {TTagCode::DefineFontInfo, "DefineFontInfo", Make<TSWFDefineFontInfo>, false, false, TIdAt::Front},
    {TTagCode::DefineSound, "DefineSound", Make<TSWFDefineSound>, true, true, TIdAt::Front},
    {TTagCode::StartSound, "StartSound", Make<TSWFStartSound>, false, false, TIdAt::Front},
    {TTagCode::DefineButtonSound, "DefineButtonSound", Make<TSWFDefineButtonSound>, false, false, TIdAt::Front},
    {TTagCode::SoundStreamHead, "SoundStreamHead", Make<TSWFSoundStreamHead>, false, false, TIdAt::None},
    {TTagCode::SoundStreamBlock, "SoundStreamBlock", Make<TSWFSoundStreamBlock>, false, false, TIdAt::None},
    {TTagCode::DefineBitsLossless, "DefineBitsLossless", Make<TSWFDefineBitsLossless>, true, true, TIdAt::Front},
    {TTagCode::DefineBitsJPEG2, "DefineBitsJPEG2", Make<TSWFDefineBitsJPEG2>, true, true, TIdAt::Front},
    {TTagCode::DefineShape2, "DefineShape2", Make<TSWFDefineShape2>, true, false, TIdAt::Front},
    {TTagCode::DefineButtonCxform, "DefineButtonCxform", Make<TSWFDefineButtonCxform>, false, false, TIdAt::Front},
    {TTagCode::Protect, "Protect", Make<TSWFProtect>, false, false, TIdAt::None},
    {TTagCode::PlaceObject2, "PlaceObject2", Make<TSWFPlaceObject2>, false, false, TIdAt::Inside},
    {TTagCode::RemoveObject2, "RemoveObject2", Make<TSWFRemoveObject2>, false, false, TIdAt::None},
    {TTagCode::DefineShape3, "DefineShape3", Make<TSWFDefineShape3>, true, false, TIdAt::Front},
    {TTagCode::DefineText2, "DefineText2", Make<TSWFDefineText2>, true, false, TIdAt::Front},
    {TTagCode::DefineButton2, "DefineButton2", Make<TSWFDefineButton2>, true, false, TIdAt::Front},
    {TTagCode::DefineBitsJPEG3, "DefineBitsJPEG3", Make<TSWFDefineBitsJPEG3>, true, true, TIdAt::Front},
    {TTagCode::DefineBitsLossless2, "DefineBitsLossless2", Make<TSWFDefineBitsLossless2>, true, true, TIdAt::Front},
    {TTagCode::DefineEditText, "DefineEditText", Make<TSWFDefineEditText>, true, false, TIdAt::Front},
    {TTagCode::DefineSprite, "DefineSprite", Make<TSWFDefineSprite>, true, false, TIdAt::Front},
    {TTagCode::NameCharacter, "NameCharacter", MakeRaw40, false, false, TIdAt::Front},
    {TTagCode::FrameLabel, "FrameLabel", Make<TSWFFrameLabel>, false, false, TIdAt::None},
    {TTagCode::SoundStreamHead2, "SoundStreamHead2", Make<TSWFSoundStreamHead2>, false, false, TIdAt::None},
    {TTagCode::DefineMorphShape, "DefineMorphShape", Make<TSWFDefineMorphShape>, true, false, TIdAt::Front},
    {TTagCode::DefineFont2, "DefineFont2", Make<TSWFDefineFont2>, true, true, TIdAt::Front},
    {TTagCode::ExportAssets, "ExportAssets", Make<TSWFExportAssets>, false, false, TIdAt::Inside},
    {TTagCode::ImportAssets, "ImportAssets", Make<TSWFImportAssets>, true, false, TIdAt::Inside},
    {TTagCode::EnableDebugger, "EnableDebugger", Make<TSWFEnableDebugger>, false, false, TIdAt::None},
    {TTagCode::DoInitAction, "DoInitAction", Make<TSWFDoInitAction>, false, false, TIdAt::Front},
    {TTagCode::DefineVideoStream, "DefineVideoStream", Make<TSWFDefineVideoStream>, true, false, TIdAt::Front},
    {TTagCode::VideoFrame, "VideoFrame", Make<TSWFVideoFrame>, false, false, TIdAt::Front},
    {TTagCode::DefineFontInfo2, "DefineFontInfo2", Make<TSWFDefineFontInfo2>, false, false, TIdAt::Front},
    {TTagCode::EnableDebugger2, "EnableDebugger2", Make<TSWFEnableDebugger2>, false, false, TIdAt::None},
    {TTagCode::ScriptLimits, "ScriptLimits", Make<TSWFScriptLimits>, false, false, TIdAt::None},
    {TTagCode::SetTabIndex, "SetTabIndex", Make<TSWFSetTabIndex>, false, false, TIdAt::None},
    {TTagCode::FileAttributes, "FileAttributes", Make<TSWFFileAttributes>, false, false, TIdAt::None},
    {TTagCode::PlaceObject3, "PlaceObject3", Make<TSWFPlaceObject3>, false, false, TIdAt::Inside},
    {TTagCode::ImportAssets2, "ImportAssets2", Make<TSWFImportAssets2>, true, false, TIdAt::Inside},
    {TTagCode::DefineFontAlignZones, "DefineFontAlignZones", Make<TSWFDefineFontAlignZones>, false, false, TIdAt::Front},
    {TTagCode::CSMTextSettings, "CSMTextSettings", Make<TSWFCSMTextSettings>, false, false, TIdAt::Front},
    {TTagCode::DefineFont3, "DefineFont3", Make<TSWFDefineFont3>, true, true, TIdAt::Front},
    {TTagCode::Metadata, "Metadata", Make<TSWFMetadata>, false, false, TIdAt::None},
    {TTagCode::DefineScalingGrid, "DefineScalingGrid", Make<TSWFDefineScalingGrid>, false, false, TIdAt::Front},
    {TTagCode::DefineShape4, "DefineShape4", Make<TSWFDefineShape4>, true, false, TIdAt::Front},
    {TTagCode::DefineMorphShape2, "DefineMorphShape2", Make<TSWFDefineMorphShape2>, true, false, TIdAt::Front},
    {TTagCode::ErrorTag, "Error Tag", nullptr, false, false, TIdAt::None},
};

// Linear search by numeric code; it returns null for any code without a row.
const TagRow* FindRow(int code) {
  for (const auto& row : kTags)
    if (Code(row.code) == code) return &row;
  return nullptr;
}

}  // namespace

TTagTraits TagTraits(std::uint16_t code) {
  const TagRow* row = FindRow(code);
  // An unknown code gets value-initialised traits rather than an error.
  if (!row) return {};
  return {row->definesCharacter, row->isResource, row->idAt};
}

std::unique_ptr<TSWFObject> CreateTagObject(std::uint16_t code) {
  const TagRow* row = FindRow(code);
  // The ErrorTag row has a row but no factory, so it falls through to the byte-code tag just as an
  // unknown code does.
  if (row && row->create) return row->create();
  return std::make_unique<TSWFByteCodeTag>(code);
}

std::string TagName(int code) {
  const TagRow* row = FindRow(code);
  // For a code with no row, for example 999, this gives "Unknown 999".
  return row ? row->name : "Unknown " + std::to_string(code);
}

int TagCodeByName(std::string_view name) {
  // strcasecmp needs a null-terminated string, and a string_view is not guaranteed to end in one,
  // so the name is copied first.
  std::string n(name);
  for (const auto& row : kTags)
    if (strcasecmp(row.name, n.c_str()) == 0) return row.code == TTagCode::ErrorTag ? -1 : Code(row.code);
  // The "tag" prefix is compared with case, so "tag12" passes this check while "Tag12" and a bare
  // "tag" give -1.
  if (name.substr(0, 3) != "tag" || name.size() == 3) return -1;
  int code = -1;
  auto digits = name.substr(3);
  // from_chars takes an optional minus sign but no plus sign or spaces, so "tag+5" fails here. The
  // whole rest of the name must be digits: "tag12x" leaves `end` short and gives -1.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (ec != std::errc() || end != digits.data() + digits.size()) return -1;
  // Tag codes are 10 bits; anything else cannot be written.
  if (code < 0 || code > 1023 || code == Code(TTagCode::ErrorTag)) return -1;
  // Leading zeros are accepted: "tag0012" gives 12, and a known code such as "tag1" is returned
  // just as its name would be.
  return code;
}

}  // namespace glint
