// Binary data of XML elements: kept inside as hex text, or in external data files named by the
// element's "File" attribute (where the settings say so).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/XMLDocument.h"
#include "swf/xml/XMLSettings.h"

namespace glint {

// First line of every external data file in XML form.
inline constexpr const char* kXMLFileHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Writes `bytes` into the next file of the kind (an existing file of that name is replaced) and
// sets "File" to its name as RelativeKindFolder sees it. A raw tag's file name gets "_" and the
// tag code before its extension (notident3.dat -> notident3_88.dat). Returns the file's path.
// File errors come out as EStreamError.
std::string WriteExternalFile(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind,
                              std::span<const std::uint8_t> bytes, int rawTagCode = -1);

// Image, sound, video and raw tag data: nothing for no data; an external file when the kind's
// ExternalData bit is set; hex text of the element otherwise.
void WriteXMLData(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind,
                  std::span<const std::uint8_t> bytes, int rawTagCode = -1);

// Font and action data in a file of their own. XML form ("FileType" "AC"): the element's XML goes
// into the file after the header line, and the element keeps only its attributes. Bytecode form
// ("FileType" "bytecode"): the given tag body or records.
void WriteExternalXML(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind);
void WriteExternalByteCode(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind,
                           std::span<const std::uint8_t> bytes);

// The whole file; EXMLError when it does not exist. EXMLError when the path names something other than
// a regular file (a folder, a device or a pipe would hang or make no sense as data).
std::vector<std::uint8_t> ReadDataFile(const std::string& path);

// Image, sound, video and raw tag data of an element: with "File", the whole file it names (an error
// naming the element when the file is missing; EXMLError when the name leaves the settings' folders); otherwise the
// element's text as hex, when not empty.
std::vector<std::uint8_t> ReadXMLData(const TXMLNode& node, const TXMLReadWriteSettings& settings);

// Font and action data kept in a file of its own.
struct TXMLExternalForm {
  bool ByteCode = false;                    // "FileType" "bytecode": Bytes holds the data
  std::vector<std::uint8_t> Bytes;
  std::unique_ptr<TXMLDocument> Document;   // otherwise the loaded file
  // The element that stands for the original element's children (the file's document element).
  TXMLNode Root() const { return Document ? Document->DocumentElement() : TXMLNode(); }
};
// Nothing when the element has no "File"; EXMLError when the file is missing or not well-formed.
std::optional<TXMLExternalForm> ReadExternalForm(const TXMLNode& node, const TXMLReadWriteSettings& settings);

}  // namespace glint
