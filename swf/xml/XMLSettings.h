// Settings that decide where the XML form of a movie keeps its bulky binary data.
//
// Paths are POSIX paths with "/" separators. A data file named by a "File" attribute of a
// document is only ever opened inside the folders these settings name (BaseFolder, DataFolder
// and the kind folders): XML documents come from outside, and a "File" of "/etc/passwd" or
// "../../secret" must not copy that file into a movie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glint {

// Kinds of external data file; the number selects the kind's name in file names.
enum class TXMLFileKind : std::uint8_t { Image = 1, Sound = 2, Video = 3, Font = 4, Actions = 5, RawTag = 6 };

// "image", "sound", "video", "font", "actions", "notident".
const char* XMLFileKindName(TXMLFileKind kind);

class TXMLReadWriteSettings {
 public:
  // Kinds of data that may go to external files (bits of ExternalData).
  enum : std::uint32_t {
    kImages = 2, kSounds = 4, kVideo = 8, kFonts = 0x10, kActions = 0x20, kRawTags = 0x40
  };

  std::uint8_t DataFileType = 0;      // 0: XML document ("AC"), 1: raw records ("bytecode")
  std::uint16_t FileCounter = 0;
  std::uint32_t ExternalData = kImages | kSounds | kVideo;
  std::string BaseFolder;
  std::string DataFolder;
  std::string ImageFolder, SoundFolder, FontFolder, ActionsFolder, VideoFolder;
  std::string FilePrefix;
  std::string FileExt = ".dat";
  bool UseDataFolder = true;

  // The ExternalData bit of the kind is set.
  bool IsExternal(TXMLFileKind kind) const;

  // FilePrefix + kind name + FileCounter + FileExt ("image0.dat"); then counts up. Throws
  // EXMLError at 65535 rather than start again at 0 and overwrite the first files.
  std::string NextFileName(TXMLFileKind kind);

  // Folder that files of the kind are written to, ending with "/" unless empty: DataFolder with
  // UseDataFolder, otherwise the kind's own folder (none for raw tags). A relative folder is
  // taken inside BaseFolder.
  std::string KindFolder(TXMLFileKind kind) const;

  // KindFolder written as the "File" attribute needs it: relative to BaseFolder when it lies inside
  // BaseFolder ("" for BaseFolder itself), otherwise as KindFolder gives it.
  std::string RelativeKindFolder(TXMLFileKind kind) const;

  // The file a "File" attribute names, canonical ("" for ""). Relative values are taken inside
  // BaseFolder (the current folder when BaseFolder is empty); "\" counts as "/", so relative names
  // written on Windows still load. The result must lie inside BaseFolder, DataFolder or one of the
  // kind folders after "..", "." and symbolic links are resolved: anything else (an absolute path
  // elsewhere, a drive-letter path, "../x", a link pointing out) throws EXMLError.
  std::string ResolveFileName(const std::string& value) const;

  // The canonical folders ResolveFileName accepts files in.
  std::vector<std::string> AllowedFolders() const;
};

}  // namespace glint
