// Settings that decide where the XML form of a movie keeps its bulky binary data.
#pragma once

#include <cstdint>
#include <string>

namespace glint {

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
};

}  // namespace glint
