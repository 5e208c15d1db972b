/*
 * Wraps pugixml documents and nodes for the library's XML readers and writers. Load parses the
 * bytes and refuses a document that is not well-formed, nests too deep, has no root element or,
 * with AcceptDoctype off, carries a doctype. It then stores the source's line starts in a map
 * keyed by the document's root, which is how XMLNodeLocation turns a node's parse offset into a
 * line and column. TXMLNode methods are thin handles over pugi::xml_node that check for an element
 * and validate names before editing. Saving goes through TStringWriter into a std::string and then
 * ProtectCarriageReturns, so carriage returns survive a reload; the free functions at the end
 * convert numbers and booleans to and from attribute text without the locale.
 */
#include "platform/XMLDocument.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/Streams.h"

namespace glint {

namespace {

// pugixml writes through this into a std::string (no stream, so no locale involved).
class TStringWriter : public pugi::xml_writer {
 public:
  // Holds a reference, so the string must outlive the writer; every caller here keeps both as
  // locals of one function.
  explicit TStringWriter(std::string& out) : out_(out) {}
  // pugixml may call write many times for one save, and each chunk is appended in order.
  void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

// Element and attribute names: a letter, '_' or ':' (or any non-ASCII byte) first, then also
// digits, '-' and '.'. Anything else would make the saved document unreadable.
bool IsValidName(std::string_view name) {
  // Rejecting the empty name first makes name[0] below safe to read.
  if (name.empty()) return false;
  // Converted to unsigned char before <cctype> is used, because passing a negative char (any
  // non-ASCII byte) to isalpha is undefined.
  auto start = static_cast<unsigned char>(name[0]);
  // Bytes of 0x80 and above are accepted without decoding, so every byte of a UTF-8 multi-byte
  // character passes.
  if (!(std::isalpha(start) || start == '_' || start == ':' || start >= 0x80)) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u == '_' || u == ':' || u == '-' || u == '.' || u >= 0x80;
  });
}

// Returns an owned string because pugixml needs NUL-terminated names; "1x" fails (a digit first)
// with the message: Invalid XML attribute name "1x".
std::string CheckedName(std::string_view name, const char* what) {
  if (!IsValidName(name)) throw EXMLError("Invalid XML " + std::string(what) + " name \"" + std::string(name) + "\"");
  return std::string(name);
}

// 1-based line and column (in characters) of a byte offset into UTF-8 text.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t offset) {
  // The offset is clamped so an error position past the end reports the last position instead of
  // reading beyond the text.
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return {line, column};
}

// Text of every text and CDATA node below node, in document order. Iterative: a hostile file may
// nest elements deeper than the stack allows.
void AppendText(pugi::xml_node node, std::string& out) {
  // Walks down into an element's first child, otherwise climbs through parents until one has a
  // next sibling, and stops on returning to node. A node without children gives "".
  pugi::xml_node cur = node.first_child();
  while (cur && cur != node) {
    if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata) out += cur.value();
    if (cur.type() == pugi::node_element && cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    while (cur != node && !cur.next_sibling()) cur = cur.parent();
    // At node itself the walk ends instead of stepping to node's own sibling, which would leave
    // the subtree.
    if (cur != node) cur = cur.next_sibling();
  }
}

// Levels of elements below node (a lone root element is 1), counted without recursion.
int Depth(pugi::xml_node node) {
  // depth is the level of cur below node. Unlike AppendText this walk descends into any node that
  // has children, but it counts element levels only: for a document holding <a><b/></a> it returns
  // 2.
  int depth = 1, deepest = 0;
  pugi::xml_node cur = node.first_child();
  while (cur && cur != node) {
    if (cur.type() == pugi::node_element) deepest = std::max(deepest, depth);
    if (cur.first_child()) {
      cur = cur.first_child();
      ++depth;
      continue;
    }
    while (cur != node && !cur.next_sibling()) {
      cur = cur.parent();
      --depth;
    }
    if (cur != node) cur = cur.next_sibling();
  }
  return deepest;
}

// Any XML reader turns a carriage return in text into a line feed. pugixml escapes it inside
// attribute values but writes it raw in text and CDATA, so the serialised markup is patched:
// "&#13;" in text, and a CDATA section is closed and reopened around it.
void ProtectCarriageReturns(std::string& markup) {
  // Fast path: markup without a carriage return is left exactly as it is.
  if (markup.find('\r') == std::string::npos) return;
  static constexpr std::string_view kOpen = "<![CDATA[", kClose = "]]>";
  std::string out;
  out.reserve(markup.size() + 64);
  bool inCData = false;
  // The scan tracks whether it is inside a CDATA section, matching the opener only outside one and
  // the closer only inside one, so "]]>" in ordinary text does not end anything.
  for (std::size_t i = 0; i < markup.size(); ++i) {
    std::string_view rest(markup.data() + i, markup.size() - i);
    if (!inCData && rest.starts_with(kOpen)) {
      inCData = true;
      out += kOpen;
      i += kOpen.size() - 1;
    } else if (inCData && rest.starts_with(kClose)) {
      inCData = false;
      out += kClose;
      i += kClose.size() - 1;
    } else if (markup[i] == '\r') {
      // Inside CDATA a character reference would stay literal, so the section is split: CDATA
      // "a\rb" is written as "<![CDATA[a]]>&#13;<![CDATA[b]]>".
      out += inCData ? "]]>&#13;<![CDATA[" : "&#13;";
    } else {
      out += markup[i];
    }
  }
  markup = std::move(out);
}

// Trims only space, tab, CR and LF, independently of the locale; the number and boolean parsers
// rely on it.
std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Line starts of every loaded document, by the document's root, so that a node can tell where it
// came from. One thread only, as the rest of the library.
struct TSourceLines {
  // The label passed to Load, for example the quoted path or "<string>".
  std::string Source;
  std::vector<std::size_t> Starts;  // byte offset of each line
};
// Created on first use and kept for the program's lifetime; the destructor and each Load erase
// their document's entry, so a freed document leaves nothing behind.
std::unordered_map<const void*, TSourceLines>& SourceLines() {
  static std::unordered_map<const void*, TSourceLines> lines;
  return lines;
}

}  // namespace

std::string XMLNodeLocation(const TXMLNode& node) {
  pugi::xml_node n = node.Native();
  if (!n) return "";
  auto it = SourceLines().find(n.root().internal_object());
  if (it == SourceLines().end()) return "";
  std::ptrdiff_t offset = n.offset_debug();
  if (offset < 0) return "";
  // pugixml's offset for an element points at its name, one byte after the "<".
  if (n.type() == pugi::node_element && offset > 0) --offset;  // the "<" rather than the name
  const auto& starts = it->second.Starts;
  auto line = std::upper_bound(starts.begin(), starts.end(), static_cast<std::size_t>(offset));
  std::size_t lineNo = static_cast<std::size_t>(line - starts.begin());
  std::size_t column = static_cast<std::size_t>(offset) - starts[lineNo - 1] + 1;
  return it->second.Source + ", line " + std::to_string(lineNo) + ", column " + std::to_string(column);
}

// ---- TXMLNode ----

pugi::xml_node TXMLNode::Element(const char* operation) const {
  // Text, CDATA, null and other nodes throw; the operation name goes into the message, for example
  // "AddChild needs an element node".
  if (node_.type() != pugi::node_element) throw EXMLError(std::string(operation) + " needs an element node");
  return node_;
}

std::string TXMLNode::Name() const { return node_.type() == pugi::node_element ? node_.name() : ""; }

TXMLNodeType TXMLNode::NodeType() const {
  switch (node_.type()) {
    case pugi::node_null: return TXMLNodeType::Null;
    case pugi::node_element: return TXMLNodeType::Element;
    case pugi::node_pcdata: return TXMLNodeType::Text;
    case pugi::node_cdata: return TXMLNodeType::CData;
    default: return TXMLNodeType::Other;
  }
}

// An element, or any other node type, is answered by the iterative walk; a null node has no
// children and gives "".
std::string TXMLNode::Text() const {
  if (node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata) return node_.value();
  std::string out;
  AppendText(node_, out);
  return out;
}

// On a text or CDATA node the value changes in place and the node keeps its type. On an element,
// all children, child elements included, are replaced by one text node; any other node type throws
// through Element.
void TXMLNode::SetText(std::string_view text) {
  if (node_.type() == pugi::node_pcdata || node_.type() == pugi::node_cdata) {
    node_.set_value(text.data(), text.size());
    return;
  }
  pugi::xml_node element = Element("SetText");
  element.remove_children();
  element.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
}

// An element with several children, or with mixed content, gives "" here although Text() would
// concatenate its text.
std::string TXMLNode::NodeValue() const {
  if (node_.type() == pugi::node_element) return IsTextElement() ? Text() : std::string();
  return node_.value();
}

// Because this is SetText, setting the value of an element discards all of its children.
void TXMLNode::SetNodeValue(std::string_view value) { SetText(value); }

bool TXMLNode::IsTextElement() const {
  if (node_.type() != pugi::node_element) return false;
  pugi::xml_node first = node_.first_child();
  // True for exactly one child, so an element holding text plus a comment-free sibling element is
  // not a text element.
  return first && !first.next_sibling() &&
         (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata);
}

std::string TXMLNode::XMLText() const {
  std::string out;
  TStringWriter writer(out);
  // format_raw writes no indentation or line breaks, so the empty indent string has no effect.
  node_.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  ProtectCarriageReturns(out);
  return out;
}

bool TXMLNode::HasAttribute(std::string_view name) const {
  // The std::string copy gives pugixml a NUL-terminated name; on a node that is not an element, no
  // attribute is found, so the result is false.
  return static_cast<bool>(node_.attribute(std::string(name).c_str()));
}

// An absent attribute and an empty one both give ""; FindAttribute tells them apart.
std::string TXMLNode::Attribute(std::string_view name) const {
  return node_.attribute(std::string(name).c_str()).value();
}

std::optional<std::string> TXMLNode::FindAttribute(std::string_view name) const {
  pugi::xml_attribute attr = node_.attribute(std::string(name).c_str());
  if (!attr) return std::nullopt;
  return std::string(attr.value());
}

// The element check comes before the name check, so a text node fails with the element message. An
// existing attribute keeps its position and only its value changes; a new one is appended after
// the others.
void TXMLNode::SetAttribute(std::string_view name, std::string_view value) {
  pugi::xml_node element = Element("SetAttribute");
  std::string key = CheckedName(name, "attribute");
  pugi::xml_attribute attr = element.attribute(key.c_str());
  if (!attr) attr = element.append_attribute(key.c_str());
  attr.set_value(value.data(), value.size());
}

// std::to_string of an integer is plain decimal and does not depend on the locale.
void TXMLNode::SetAttributeInt(std::string_view name, std::int64_t value) {
  SetAttribute(name, std::to_string(value));
}

void TXMLNode::SetAttributeFloat(std::string_view name, double value) { SetAttribute(name, FloatToXMLText(value)); }

void TXMLNode::SetAttributeBool(std::string_view name, bool value) { SetAttribute(name, BoolToXMLText(value)); }

int TXMLNode::ChildCount() const {
  int count = 0;
  // Counts every child node (text and CDATA included), walking the whole list each time.
  for (auto it = node_.begin(); it != node_.end(); ++it) ++count;
  return count;
}

// A negative index gives a null handle. Walking past the last child leaves child null, so any
// index beyond the end also gives a null handle.
TXMLNode TXMLNode::Child(int index) const {
  if (index < 0) return TXMLNode();
  pugi::xml_node child = node_.first_child();
  for (; child && index > 0; --index) child = child.next_sibling();
  return TXMLNode(child);
}

std::vector<TXMLNode> TXMLNode::Children() const {
  std::vector<TXMLNode> children;
  for (pugi::xml_node child : node_.children()) children.emplace_back(child);
  return children;
}

// The name is not validated; a name that no element can have simply finds nothing.
TXMLNode TXMLNode::FirstChild(std::string_view name) const {
  return TXMLNode(node_.child(std::string(name).c_str()));
}

void TXMLNode::RemoveAll() { node_.remove_children(); }

TXMLNode TXMLNode::AddChild(std::string_view name) {
  pugi::xml_node element = Element("AddChild");
  // The name is checked before anything is appended, so an invalid name leaves the element
  // unchanged.
  return TXMLNode(element.append_child(CheckedName(name, "element").c_str()));
}

TXMLNode TXMLNode::AddCDATA(std::string_view text) {
  // Only elements take CDATA; the new section goes after any existing children.
  pugi::xml_node cdata = Element("AddCDATA").append_child(pugi::node_cdata);
  cdata.set_value(text.data(), text.size());
  return TXMLNode(cdata);
}

// ---- TXMLDocument ----

TXMLDocument::~TXMLDocument() { SourceLines().erase(pugi::xml_node(doc_).internal_object()); }

// The old line map and content are dropped first, so every failure below leaves an empty document
// with no map entry. The checks run in this order: well-formedness, depth, root element, doctype;
// the map entry is written only after all of them pass.
void TXMLDocument::Load(std::string_view bytes, const std::string& source) {
  SourceLines().erase(pugi::xml_node(doc_).internal_object());
  doc_.reset();
  // parse_default has no parse_doctype: a DOCTYPE with its internal subset is skipped unread, and
  // entity references other than the predefined ones are left as text. parse_ws_pcdata_single
  // keeps a text of blanks when it is an element's only content ("<Text> </Text>").
  // The error offset counts bytes of UTF-8 input; for a file in another encoding the position is
  // approximate.
  pugi::xml_parse_result result = doc_.load_buffer(bytes.data(), bytes.size(),
                                                   pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype,
                                                   pugi::encoding_auto);
  if (!result) {
    // A negative error offset is clamped to 0 before the conversion to size_t.
    auto [line, column] = LineAndColumn(bytes, static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)));
    doc_.reset();
    throw EXMLError("XML document " + source + " is not well-formed at line " + std::to_string(line) +
                    ", column " + std::to_string(column) + ": " + result.description());
  }
  // Depth counts from the document node, so the root element is level 1 and anything deeper than
  // MaxDepth levels is refused.
  if (Depth(doc_) > TXMLDocument::MaxDepth) {
    doc_.reset();
    throw EXMLError("XML document " + source + " nests elements deeper than " + std::to_string(TXMLDocument::MaxDepth) +
                    " levels");
  }
  // Reached, for example, by empty input or input holding only a comment.
  if (!doc_.document_element()) {
    doc_.reset();
    throw EXMLError("XML document " + source + " has no root element");
  }
  // Only the first doctype node is looked at; with AcceptDoctype on it is removed, so SaveToString
  // never writes it.
  for (pugi::xml_node child : doc_.children()) {
    if (child.type() != pugi::node_doctype) continue;
    if (!AcceptDoctype) {
      auto [line, column] = LineAndColumn(bytes, static_cast<std::size_t>(std::max<std::ptrdiff_t>(child.offset_debug(), 0)));
      doc_.reset();
      throw EXMLError("XML document " + source + " has a document type declaration at line " + std::to_string(line) +
                      ", column " + std::to_string(column) + "; DTDs and entities are not accepted");
    }
    doc_.remove_child(child);  // kept out of saved copies, as before
    break;
  }
  // operator[] creates the entry or reuses one left for the same root, and Starts is rebuilt from
  // scratch.
  TSourceLines& lines = SourceLines()[pugi::xml_node(doc_).internal_object()];
  lines.Source = source;
  // Starts[0] is 0, and each later entry is the byte after a '\n', which XMLNodeLocation's
  // upper_bound relies on.
  lines.Starts.assign(1, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') lines.Starts.push_back(i + 1);
}

// A read failure also empties the document, matching a parse failure, and the stream error is
// rethrown as EXMLError.
void TXMLDocument::LoadFromFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const EStreamError& e) {
    doc_.reset();
    throw EXMLError("Cannot read XML document \"" + path + "\": " + e.what());
  }
  Load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "\"" + path + "\"");
}

void TXMLDocument::LoadFromString(std::string_view xml) { Load(xml, "<string>"); }

// format_default indents with the two spaces given here and writes the XML declaration.
std::string TXMLDocument::SaveToString() const {
  std::string out;
  TStringWriter writer(out);
  doc_.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  ProtectCarriageReturns(out);
  return out;
}

// The whole document is serialised before the file is written, and write errors come back as
// EXMLError.
void TXMLDocument::SaveToFile(const std::string& path) const {
  std::string text = SaveToString();
  try {
    WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const EStreamError& e) {
    throw EXMLError("Cannot write XML document \"" + path + "\": " + e.what());
  }
}

TXMLNode TXMLDocument::DocumentElement() const { return TXMLNode(doc_.document_element()); }

TXMLNode TXMLDocument::CreateRoot(std::string_view name) {
  // The name is checked before reset, so an invalid name leaves the current document untouched.
  std::string key = CheckedName(name, "element");
  doc_.reset();
  return TXMLNode(doc_.append_child(key.c_str()));
}

// ---- value text ----

std::string FloatToXMLText(double value) {
  // Non-finite values are handled first because to_chars would write them as "nan" or "inf".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  // The shortest scientific form tells the decimal exponent; within -5..14 the shortest fixed
  // form reads better ("1000000" rather than "1e+06").
  auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  // No precision is passed to to_chars, so this is the shortest form that reads back to the same
  // double, e.g. "1e+06".
  std::string_view text(buf, sci.ptr - buf);
  // The exponent decides the form: 1e6 gives "1e+06", exponent 6, fixed "1000000"; 1e-6 gives
  // exponent -6 and stays "1e-06"; 1.5e20 stays "1.5e+20".
  int exponent = std::atoi(std::string(text.substr(text.find('e') + 1)).c_str());
  // Zero takes the fixed form directly, so 0.0 gives "0" and -0.0 gives "-0".
  if (value == 0 || (exponent >= -5 && exponent < 15)) {
    auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return std::string(buf, fixed.ptr);
  }
  return std::string(text);
}

std::optional<double> XMLTextToFloat(std::string_view text) {
  text = Trim(text);
  // One leading '+' is removed because from_chars does not accept it; a second '+', as in "++1",
  // is refused. A '-' is left for from_chars.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::string copy(text);
  // The comma becomes the separator only when there is no '.', and only the first comma changes:
  // "1,5" reads as 1.5, while "1.000,5" keeps its comma and fails the full-length check below.
  if (copy.find('.') == std::string::npos) {
    auto comma = copy.find(',');
    if (comma != std::string::npos) copy[comma] = '.';
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), value, std::chars_format::general);
  // All the text must be consumed. Out-of-range values fail with an error code, and "inf" or
  // "nan", which from_chars accepts, are refused as not finite.
  if (ec != std::errc() || ptr != copy.data() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> XMLTextToInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  // Base 10 only: "0x10" and "1.5" stop early and are refused, and overflow beyond int64 fails
  // with an error code.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Capitalised words; XMLTextToBool reads them back in any letter case.
const char* BoolToXMLText(bool value) { return value ? "True" : "False"; }

std::optional<bool> XMLTextToBool(std::string_view text) {
  text = Trim(text);
  auto equalsIgnoringCase = [&](std::string_view word) {
    // Only the input is lowercased; the words compared against are lowercase literals.
    return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == b;
           });
  };
  if (equalsIgnoringCase("true")) return true;
  if (equalsIgnoringCase("false")) return false;
  // Numeric fallback: "0" gives false, while "2" or " -1 " give true.
  if (auto number = XMLTextToInt(text)) return *number != 0;
  return std::nullopt;
}

}  // namespace glint
