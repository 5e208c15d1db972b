// The XML document layer: documents, element/text/CDATA nodes, attributes and child lists, over
// pugixml. Every XML reader and writer of the library goes through these classes.
//
// Parsing is the safe form: no DTD is read, no entity is expanded beyond the five predefined ones
// and character references, nothing is fetched from a file or the network. An unknown entity
// reference such as "&ext;" stays in the text as those literal characters.
//
// Whitespace-only text between elements is not kept (indentation does not become text nodes),
// but blanks that are an element's whole content are; comments and processing instructions are
// dropped on load. Text keeps carriage returns through save and load (written as "&#13;"), which
// a plain XML round trip would turn into line feeds.
//
// Numbers in attribute text do not depend on the user's locale: floating-point values are written
// with "." as decimal separator, in general notation with the shortest digits that read back to
// the same double; they are read accepting "." or "," as separator (files written by tools that
// followed a locale with a decimal comma still load).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace glint {

// A document that cannot be read or written: not well-formed (the message names the file and the
// line and column), a file that cannot be opened, an invalid element or attribute name.
class EXMLError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TXMLNodeType { Null, Element, Text, CData, Other };

// A handle to one node of a TXMLDocument. Cheap to copy; valid as long as the document lives and
// the node is not removed. A default-constructed handle is null (the result of a failed lookup).
class TXMLNode {
 public:
  TXMLNode() = default;
  explicit TXMLNode(pugi::xml_node node) : node_(node) {}

  explicit operator bool() const { return !node_.empty(); }
  bool IsNull() const { return node_.empty(); }
  bool operator==(const TXMLNode& other) const { return node_ == other.node_; }

  // Element name; "" for text and CDATA nodes.
  std::string Name() const;
  TXMLNodeType NodeType() const;

  // Character data: for an element the concatenated text of all text and CDATA nodes below it,
  // for a text or CDATA node its own content. Setting it on an element replaces all its children
  // by one text node.
  std::string Text() const;
  void SetText(std::string_view text);

  // Value of a text or CDATA node; for a text element (below) its text, for other elements "".
  // Setting it on an element sets its text.
  std::string NodeValue() const;
  void SetNodeValue(std::string_view value);

  // An element whose only child is a text or CDATA node.
  bool IsTextElement() const;

  // The node serialised as markup, without added indentation.
  std::string XMLText() const;

  // Attributes (elements only).
  bool HasAttribute(std::string_view name) const;
  // The attribute's text, unescaped; "" when it is absent.
  std::string Attribute(std::string_view name) const;
  // The attribute's text, or nothing when it is absent.
  std::optional<std::string> FindAttribute(std::string_view name) const;
  void SetAttribute(std::string_view name, std::string_view value);
  void SetAttributeInt(std::string_view name, std::int64_t value);
  void SetAttributeFloat(std::string_view name, double value);  // see FloatToXMLText
  void SetAttributeBool(std::string_view name, bool value);     // "True" or "False"

  // Children in document order: elements, text and CDATA nodes. Child(index) walks from the first
  // child, so loops over many children should take Children() once instead.
  int ChildCount() const;
  TXMLNode Child(int index) const;                 // null when out of range
  std::vector<TXMLNode> Children() const;
  TXMLNode FirstChild(std::string_view name) const;  // first child element of that exact name
  void RemoveAll();                                // removes every child (attributes stay)
  TXMLNode AddChild(std::string_view name);        // new element appended at the end
  TXMLNode AddCDATA(std::string_view text);        // new CDATA section appended at the end

  pugi::xml_node Native() const { return node_; }

 private:
  pugi::xml_node Element(const char* operation) const;
  pugi::xml_node node_;
};

class TXMLDocument {
 public:
  TXMLDocument() = default;
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // Deepest element nesting a loaded document may have (saving is quadratic in the depth, and
  // no document of the library comes near it).
  static constexpr int MaxDepth = 1000;

  // Documents from outside may be refused when they carry a document type declaration: nothing
  // in a DTD is used, and a reader that ignored it would read entity references as plain text.
  bool AcceptDoctype = true;

  // Replace the content. A document that is not well-formed raises EXMLError naming the file (or
  // "<string>") with line and column, as does one nested deeper than MaxDepth; the previous
  // content is lost either way.
  void LoadFromFile(const std::string& path);
  void LoadFromString(std::string_view xml);

  // UTF-8 with an XML declaration, indented by two spaces. SaveToFile raises EXMLError when the
  // file cannot be written.
  void SaveToFile(const std::string& path) const;
  std::string SaveToString() const;

  // The root element; null for an empty document.
  TXMLNode DocumentElement() const;
  // Empties the document and makes a root element of that name.
  TXMLNode CreateRoot(std::string_view name);

 private:
  void Load(std::string_view bytes, const std::string& source);
  pugi::xml_document doc_;
};

// Where an element of a loaded document starts in its source: "FILE, line L, column C"; "" for
// nodes made in memory or edited after loading.
std::string XMLNodeLocation(const TXMLNode& node);

// Locale-independent text forms of attribute values.
// FloatToXMLText: "." separator, general notation (fixed for decimal exponents -5..14, else
// scientific like "1.5e+20"), shortest round-trip digits. Non-finite values are written as
// "NaN", "INF", "-INF" and are refused by XMLTextToFloat.
std::string FloatToXMLText(double value);
// Accepts surrounding blanks, an optional sign, "." or "," as decimal separator and an exponent;
// nothing for any other text.
std::optional<double> XMLTextToFloat(std::string_view text);
// Decimal integer with optional sign and surrounding blanks; nothing for other text or overflow.
std::optional<std::int64_t> XMLTextToInt(std::string_view text);
// "True" / "False".
const char* BoolToXMLText(bool value);
// "true"/"false" in any letter case, or an integer (0 false, anything else true); nothing otherwise.
std::optional<bool> XMLTextToBool(std::string_view text);

}  // namespace glint
