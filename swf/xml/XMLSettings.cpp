/*
 * Decides where the XML form of a movie writes its external data files and which files a "File"
 * attribute may name. Folder strings are joined as plain text with WithSlash and InsideBase. They
 * are compared as std::filesystem paths only after StripSlash, so that "/a/b/" and "/a/b" match.
 * KindFolder picks the folder a kind is written to, and RelativeKindFolder rewrites it against
 * BaseFolder. ResolveFileName canonicalises the requested file and accepts it only strictly below
 * one of the folders from AllowedFolders. NextFileName advances the shared FileCounter, so names
 * are unique per settings object in call order. Every failure is an EXMLError.
 */
#include "swf/xml/XMLSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/XMLDocument.h"

namespace glint {

namespace fs = std::filesystem;

namespace {

// A non-empty folder gets a trailing "/". An empty folder stays "", so an unset folder never turns
// into the root "/".
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A folder of the settings as it is used: a relative folder lies inside `base`.
std::string InsideBase(const std::string& base, const std::string& folder) {
  // An empty folder means the base itself, and an absolute folder or an empty base leaves the
  // folder as it is. Example: base "/m" with folder "img" gives "/m/img".
  if (folder.empty()) return base;
  if (folder.front() == '/' || base.empty()) return folder;
  return WithSlash(base) + folder;
}

// The path without a trailing empty component ("/a/b/" -> "/a/b").
fs::path StripSlash(fs::path p) {
  // A trailing "/" leaves no filename, so parent_path drops the empty last part. The root "/" has
  // no relative path and is kept.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

// `p` equals `root` or lies below it, compared component by component.
bool IsInside(const fs::path& p, const fs::path& root) {
  // The iterators walk components, so "/a/bc" is not inside "/a/b". When p has fewer components
  // than root, mismatch stops early and the result is false.
  return std::mismatch(root.begin(), root.end(), p.begin(), p.end()).first == root.end();
}

// weakly_canonical resolves ".", ".." and symbolic links on the part that exists, and normalises
// any missing tail lexically. Stripping the trailing "/" keeps results comparable with IsInside.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
  if (ec) throw EXMLError("Cannot resolve the path \"" + p.string() + "\": " + ec.message());
  return StripSlash(c);
}

// On POSIX a name such as "C:/x" would count as relative, so it is caught here before joining.
bool IsDrivePath(const std::string& v) {
  return v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':';
}

}  // namespace

const char* XMLFileKindName(TXMLFileKind kind) {
  switch (kind) {
    case TXMLFileKind::Image: return "image";
    case TXMLFileKind::Sound: return "sound";
    case TXMLFileKind::Video: return "video";
    case TXMLFileKind::Font: return "font";
    case TXMLFileKind::Actions: return "actions";
    case TXMLFileKind::RawTag: return "notident";
  }
  // Reached only for a value outside the enumerators.
  return "notident";
}

bool TXMLReadWriteSettings::IsExternal(TXMLFileKind kind) const {
  // Indexed by the enum value, and slot 0 is unused because kinds start at 1.
  static constexpr std::uint32_t kBits[] = {0, kImages, kSounds, kVideo, kFonts, kActions, kRawTags};
  return (ExternalData & kBits[static_cast<int>(kind)]) != 0;
}

std::string TXMLReadWriteSettings::NextFileName(TXMLFileKind kind) {
  // Checked before use, so the largest number written is 65534. Incrementing past 0xFFFF would
  // wrap the 16-bit counter to 0.
  if (FileCounter == 0xFFFF)
    throw EXMLError("Too many external data files: the file counter would start again and overwrite the first");
  // Example: FilePrefix "m_", kind Sound, counter 3 and FileExt ".dat" give "m_sound3.dat".
  std::string name = FilePrefix + XMLFileKindName(kind) + std::to_string(FileCounter) + FileExt;
  ++FileCounter;
  return name;
}

std::string TXMLReadWriteSettings::KindFolder(TXMLFileKind kind) const {
  std::string folder;
  if (UseDataFolder) {
    folder = DataFolder;
  } else {
    switch (kind) {
      case TXMLFileKind::Image: folder = ImageFolder; break;
      case TXMLFileKind::Sound: folder = SoundFolder; break;
      case TXMLFileKind::Video: folder = VideoFolder; break;
      case TXMLFileKind::Font: folder = FontFolder; break;
      case TXMLFileKind::Actions: folder = ActionsFolder; break;
      case TXMLFileKind::RawTag: break;
    }
  }
  // An empty folder falls back to BaseFolder, as do raw tags without UseDataFolder.
  return WithSlash(InsideBase(BaseFolder, folder));
}

std::string TXMLReadWriteSettings::RelativeKindFolder(TXMLFileKind kind) const {
  std::string folder = KindFolder(kind);
  // With no base there is nothing to be relative to.
  if (BaseFolder.empty()) return folder;
  // lexically_normal touches no file system, so links are not followed here.
  fs::path f = StripSlash(fs::path(folder).lexically_normal());
  fs::path base = StripSlash(fs::path(BaseFolder).lexically_normal());
  if (!IsInside(f, base)) return folder;
  fs::path rel = f.lexically_relative(base);
  // Example: BaseFolder "/m" and DataFolder "data" give KindFolder "/m/data/", which becomes
  // "data/". The base itself gives "".
  if (rel.empty() || rel == ".") return "";
  return WithSlash(rel.string());
}

std::vector<std::string> TXMLReadWriteSettings::AllowedFolders() const {
  std::string base = BaseFolder.empty() ? fs::current_path().string() : BaseFolder;
  std::vector<std::string> out;
  for (const std::string* folder :
       {&BaseFolder, &DataFolder, &ImageFolder, &SoundFolder, &FontFolder, &ActionsFolder, &VideoFolder}) {
    // BaseFolder is kept even when empty, as it then stands for the current folder. Other empty
    // folders would only repeat the base.
    if (folder != &BaseFolder && folder->empty()) continue;
    std::string c = Canonical(InsideBase(base, *folder)).string();
    // Duplicates are dropped and the first-seen order is kept.
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

std::string TXMLReadWriteSettings::ResolveFileName(const std::string& value) const {
  if (value.empty()) return "";
  std::string name = value;
  // Backslashes are turned into "/" first, so "C:\x" is also caught as "C:/x".
  std::replace(name.begin(), name.end(), '\\', '/');
  if (IsDrivePath(name))
    throw EXMLError("The data file \"" + value + "\" is an absolute path of another system; data files are "
                    "named relative to the document's folder");
  std::string base = BaseFolder.empty() ? fs::current_path().string() : BaseFolder;
  fs::path p(name);
  // InsideBase(base, "") is just the base, so a relative name is joined under it.
  if (!p.is_absolute()) p = fs::path(InsideBase(base, "")) / p;
  fs::path c = Canonical(p);
  for (const std::string& root : AllowedFolders()) {
    fs::path r(root);
    // `c != r` requires the file to lie strictly below an allowed folder; the folder itself is
    // refused.
    if (IsInside(c, r) && c != r) return c.string();
  }
  throw EXMLError("The data file \"" + value + "\" lies outside the document's data folders (\"" + base +
                  "\"); only files inside them are read");
}

}  // namespace glint
