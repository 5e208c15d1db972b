/*
 * Moves binary element data between XML elements and either the element's hex text or separate
 * data files. Writers get a name from the settings' NextFileName, delete any old file of that
 * name, write the bytes, and store the folder-relative name in "File". The XML and bytecode
 * writers also set "FileType". Readers resolve "File" through the settings and load that file, or
 * fall back to the element's hex text. ReadExternalForm returns either the raw bytes or a loaded
 * document, depending on "FileType".
 */
#include "swf/xml/XMLData.h"

#include <filesystem>
#include <system_error>

#include "platform/Streams.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace fs = std::filesystem;

namespace {

// Creates the next file of the kind and returns its "File" value and its path.
std::pair<std::string, std::string> NewFile(TXMLReadWriteSettings& settings, TXMLFileKind kind,
                                            std::span<const std::uint8_t> bytes, int rawTagCode) {
  std::string name = settings.NextFileName(kind);
  if (rawTagCode >= 0) {
    // The tag code goes in front of the last FileExt.size() characters. With FileExt ".dat" and
    // name "snd4.dat", tag 15 gives "snd4_15.dat". A name shorter than the extension gets the code
    // appended at its end.
    std::size_t ext = name.size() >= settings.FileExt.size() ? name.size() - settings.FileExt.size() : name.size();
    name.insert(ext, "_" + std::to_string(rawTagCode));
  }
  std::string path = settings.KindFolder(kind) + name;
  std::error_code ec;
  fs::remove(path, ec);  // a stale file of the same name must not survive a failed write
  WriteWholeFile(path, bytes);
  // The first value is the name as written into "File", relative to the kind's folder. The second
  // is the full path the bytes went to.
  return {settings.RelativeKindFolder(kind) + name, path};
}

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string WriteExternalFile(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind,
                              std::span<const std::uint8_t> bytes, int rawTagCode) {
  auto [value, path] = NewFile(settings, kind, bytes, rawTagCode);
  node.SetAttribute("File", value);
  return path;
}

void WriteXMLData(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind,
                  std::span<const std::uint8_t> bytes, int rawTagCode) {
  // No data means neither a file nor text. ReadXMLData then sees no "File" and empty text, and
  // gives back an empty vector.
  if (bytes.empty()) return;
  if (settings.IsExternal(kind))
    WriteExternalFile(node, settings, kind, bytes, rawTagCode);
  else
    node.SetText(BytesToHex(bytes));
}

void WriteExternalXML(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind) {
  // The file holds the header line, a CRLF break and the element's own XML. That XML is captured
  // before RemoveAll clears the element.
  std::string text = std::string(kXMLFileHeader) + "\r\n" + node.XMLText();
  auto [value, path] = NewFile(settings, kind, AsBytes(text), -1);
  node.SetAttribute("File", value);
  node.SetAttribute("FileType", "AC");
  node.RemoveAll();
}

void WriteExternalByteCode(TXMLNode& node, TXMLReadWriteSettings& settings, TXMLFileKind kind,
                           std::span<const std::uint8_t> bytes) {
  WriteExternalFile(node, settings, kind, bytes);
  node.SetAttribute("FileType", "bytecode");
}

std::vector<std::uint8_t> ReadDataFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload means a missing path gives a not-found status and the message below,
  // not a filesystem exception.
  auto status = fs::status(path, ec);
  if (!fs::exists(status)) throw EXMLError("The data file \"" + path + "\" does not exist");
  if (!fs::is_regular_file(status)) throw EXMLError("The data file \"" + path + "\" is not a regular file");
  return ReadWholeFile(path);
}

std::vector<std::uint8_t> ReadXMLData(const TXMLNode& node, const TXMLReadWriteSettings& settings) {
  if (auto file = node.FindAttribute("File")) {
    // An empty "File" value stands for empty data and is not resolved as a path.
    if (file->empty()) return {};
    try {
      return ReadDataFile(settings.ResolveFileName(*file));
    } catch (const EXMLError& e) {
      // Read errors are raised again through XMLFail, so the message also names the element and
      // its location.
      XMLFail(node, e.what());
    } catch (const std::exception& e) {
      // Other exceptions, such as stream errors, are wrapped the same way, with the "File" value
      // quoted.
      XMLFail(node, "data file \"" + *file + "\": " + e.what());
    }
  }
  std::string text = node.Text();
  if (text.empty()) return {};
  return HexToBytes(text);
}

std::optional<TXMLExternalForm> ReadExternalForm(const TXMLNode& node, const TXMLReadWriteSettings& settings) {
  auto file = node.FindAttribute("File");
  if (!file) return std::nullopt;
  std::string path = settings.ResolveFileName(*file);
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec))
    throw EXMLError("The data file \"" + *file + "\" of element \"" + node.Name() + "\" does not exist");
  TXMLExternalForm form;
  // A missing "FileType" counts as the XML form. "bytecode" matches in any letter case.
  if (SameText(AttributeOrDefault(node, "FileType", "AC"), "bytecode")) {
    form.ByteCode = true;
    form.Bytes = ReadWholeFile(path);
  } else {
    form.Document = std::make_unique<TXMLDocument>();
    form.Document->LoadFromFile(path);
  }
  return form;
}

}  // namespace glint
