/*
 * Converts SWF values to and from XML attribute and text forms, and reports each failed conversion
 * as EXMLError naming the element and usually the attribute. Readers look the text up with
 * FindAttribute, parse it with the XMLTextTo* helpers, check its range and fail through Fail or
 * XMLFail. Writers format values and set attributes. Coordinates in both directions scale by the
 * shared XMLCoordFactor, so all readers and writers of a document see the factor set for it.
 * Binary data, and strings XML cannot carry, are written as hex by BytesToHex and read back
 * through HexPairs.
 */
#include "swf/xml/XMLRecords.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace glint {

// At 1, coordinates are written in twips until a TXMLCoordScope changes the factor. As a plain
// global, it is shared by all readers and writers in the process.
std::uint8_t XMLCoordFactor = 1;

namespace {

// Adds the attribute to the message, so errors read as Element "Name" (location): attribute "X":
// reason.
[[noreturn]] void Fail(const TXMLNode& node, std::string_view name, const std::string& what) {
  XMLFail(node, "attribute \"" + std::string(name) + "\": " + what);
}

// Length of the UTF-8 sequence at text[i] that XML can carry, or 0.
std::size_t CarriedSequence(std::string_view text, std::size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  // Among single bytes, only tab, LF, CR and 0x20 to 0x7E are carried. Other control bytes and DEL
  // give 0.
  if (c < 0x80) return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  // The lead byte picks the length: 0xC2 to 0xDF two, 0xE0 to 0xEF three, 0xF0 to 0xF4 four. Leads
  // 0x80 to 0xC1 give 0. Leads 0xF5 to 0xFF first get 3 but are refused by the c > 0xF4 test that
  // follows.
  std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > text.size()) return 0;
  // Worked example: for bytes C3 A9, n is 2 and cp starts at 0x03. The loop gives 0x03 << 6 | 0x29
  // = 0xE9, so the result is 2.
  std::uint32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  // Two-byte overlong forms are already shut out by the 0xC2 lower bound, so only the three- and
  // four-byte forms are checked here, together with values past 0x10FFFF.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;  // overlong
  // Surrogate halves and U+FFFE and U+FFFF are not XML characters, so such strings go to hex.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  if (cp >= 0x80 && cp < 0xA0) return 0;  // C1 controls: legal but discouraged, and easily mangled
  return n;
}

// This is the suffix form that CheckXMLAttributes also accepts for each known name.
std::string HexName(std::string_view name) { return std::string(name) + "Hex"; }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the four XML whitespace characters count. They are skipped inside hex data, and they are
// the only text allowed between child elements.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from hex pairs, at most `maxBytes` of them.
std::vector<std::uint8_t> HexPairs(std::string_view text, std::size_t maxBytes) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    // The limit is checked before each character, so reading stops once enough pairs are in, and
    // later characters are never examined. For example, HexPairs("A1B2C3D4", 3) gives A1 B2 C3.
    if (out.size() == maxBytes) break;
    if (IsBlank(c)) continue;
    int d = HexDigit(c);
    // At most the first 64 characters of the text are quoted, to keep long data out of the
    // message.
    if (d < 0) throw EXMLError("Invalid hexadecimal digit '" + std::string(1, c) + "' in " + Quoted(text.substr(0, 64)));
    // high holds the first digit of a pair until the second arrives, so blanks may even sit
    // between the two digits of one pair.
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  // A digit still waiting means an odd count: "ABC" yields AB, then this error.
  if (high >= 0 && out.size() < maxBytes) throw EXMLError("Odd number of hexadecimal digits in " + Quoted(text.substr(0, 64)));
  return out;
}

TSWFRGBAValue ColorRule(std::string_view text, bool rgbOnly) {
  // Empty text is 0, which is black with zero alpha.
  if (text.empty()) return 0;
  if (text.front() == '#') {
    std::string_view digits = text.substr(1);
    // Only exactly eight digits use the alpha-first form: "#80FF0000" gives red 255 and alpha
    // 0x80. Other lengths are read as RGB with alpha 255.
    if (!rgbOnly && digits.size() == 8) {
      auto b = HexPairs(digits, 4);
      if (b.size() < 4) throw EXMLError("Colour " + Quoted(text) + " needs four hexadecimal pairs after \"#\"");
      return MakeSWFRGBA(b[1], b[2], b[3], b[0]);
    }
    // Fewer than six digits fail, and digits after the third pair are not read.
    auto b = HexPairs(digits, 3);
    if (b.size() < 3) throw EXMLError("Colour " + Quoted(text) + " needs three hexadecimal pairs after \"#\"");
    return MakeSWFRGBA(b[0], b[1], b[2], 255);
  }
  // Decimal values from the int32 minimum up to the uint32 maximum pass, so signed and unsigned
  // renderings of one 32-bit value both work: -1 becomes 0xFFFFFFFF.
  auto n = XMLTextToInt(text);
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::uint32_t>::max())
    throw EXMLError("Colour " + Quoted(text) + " is neither #RRGGBB nor a number");
  return static_cast<TSWFRGBAValue>(static_cast<std::uint32_t>(*n));
}

std::int16_t Int16Term(const TXMLNode& node, std::string_view name, std::int16_t def) {
  // FindXMLInt checks against the int16 bounds, so "40000" is an error rather than a wrapped
  // value.
  return ReadXMLIntOr<std::int16_t>(node, name, def);
}

}  // namespace

// ---- checks and errors --------------------------------------------------------------------

void XMLFail(const TXMLNode& node, const std::string& what) {
  std::string where = XMLNodeLocation(node);
  // When the location is empty, the parenthesised part is left out.
  throw EXMLError("Element \"" + node.Name() + "\"" + (where.empty() ? "" : " (" + where + ")") + ": " + what);
}

void CheckXMLAttributes(const TXMLNode& node, std::initializer_list<std::string_view> known) {
  for (pugi::xml_attribute a : node.Native().attributes()) {
    std::string_view name = a.name();
    bool ok = std::any_of(known.begin(), known.end(), [&](std::string_view k) {
      // A known "Name" also admits "NameHex", found by length, prefix and suffix. "XHex" passes
      // for known "X", but "XHexHex" does not.
      return name == k || (name.size() == k.size() + 3 && name.starts_with(k) && name.ends_with("Hex"));
    });
    if (!ok) XMLFail(node, "unknown attribute \"" + std::string(name) + "\"");
  }
}

std::vector<TXMLNode> XMLChildElements(const TXMLNode& node) {
  std::vector<TXMLNode> out;
  for (pugi::xml_node child : node.Native().children()) {
    if (child.type() == pugi::node_element) {
      out.emplace_back(child);
    } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      std::string_view v = child.value();
      if (!std::all_of(v.begin(), v.end(), IsBlank)) XMLFail(node, "unexpected text \"" + std::string(v.substr(0, 40)) + "\"");
    }
  }
  return out;
}

std::vector<TXMLNode> XMLChildElements(const TXMLNode& node, std::initializer_list<std::string_view> names) {
  std::vector<TXMLNode> out = XMLChildElements(node);
  for (const TXMLNode& child : out) {
    std::string name = child.Name();
    // Names must match exactly, including case, unlike the values compared with SameText.
    if (std::find(names.begin(), names.end(), name) == names.end())
      XMLFail(child, "unknown element inside \"" + node.Name() + "\"");
  }
  return out;
}

// ---- strings ------------------------------------------------------------------------------

bool XMLCanCarry(std::string_view bytes) {
  // The string is walked one sequence at a time, so a multibyte character is judged whole. An
  // empty string is carried.
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = CarriedSequence(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

namespace {
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string FromHex(const TXMLNode& node, std::string_view name, std::string_view text) {
  std::vector<std::uint8_t> b;
  try {
    b = HexToBytes(text);
  } catch (const EXMLError& e) {
    // A hex error is raised again through Fail, so the message names the element and the "Hex"
    // attribute.
    Fail(node, name, e.what());
  }
  return std::string(b.begin(), b.end());
}
}  // namespace

void WriteXMLString(TXMLNode& node, std::string_view name, std::string_view bytes) {
  // Exactly one of the two attributes is written, so FindXMLString never sees both for a value
  // from this writer.
  if (XMLCanCarry(bytes))
    node.SetAttribute(name, bytes);
  else
    node.SetAttribute(HexName(name), BytesToHex(Bytes(bytes)));
}

std::optional<std::string> FindXMLString(const TXMLNode& node, std::string_view name) {
  auto plain = node.FindAttribute(name);
  std::string hexName = HexName(name);
  auto hex = node.FindAttribute(hexName);
  if (plain && hex) Fail(node, name, "given both plain and as \"" + hexName + "\"");
  if (hex) return FromHex(node, hexName, *hex);
  // Without the hex form, the plain value is returned unchanged, or nothing when it is absent too.
  return plain;
}

std::string ReadXMLString(const TXMLNode& node, std::string_view name) {
  auto v = FindXMLString(node, name);
  if (!v) Fail(node, name, "required attribute is missing");
  return *v;
}

std::string ReadXMLStringOr(const TXMLNode& node, std::string_view name, std::string_view def) {
  auto v = FindXMLString(node, name);
  return v ? *v : std::string(def);
}

void SetXMLStringText(TXMLNode& node, std::string_view bytes) {
  if (XMLCanCarry(bytes)) {
    // An empty string leaves the element without text. A carried string with content becomes its
    // text.
    if (!bytes.empty()) node.SetText(bytes);
  } else {
    node.SetAttribute("Hex", BytesToHex(Bytes(bytes)));
  }
}

std::string XMLStringText(const TXMLNode& node) {
  if (auto hex = node.FindAttribute("Hex")) {
    // Any child at all counts as content here, even blank text or a comment.
    if (node.Native().first_child()) XMLFail(node, "text given both as \"Hex\" and as content");
    return FromHex(node, "Hex", *hex);
  }
  // The plain form allows no child elements. What Text() makes of other child nodes is left to it.
  for (pugi::xml_node child : node.Native().children())
    if (child.type() == pugi::node_element) XMLFail(TXMLNode(child), "unexpected element inside \"" + node.Name() + "\"");
  return node.Text();
}

// ---- singles ------------------------------------------------------------------------------

std::string SingleToXMLText(float value) {
  // These spellings are the ones XMLTextToSingle checks for first, so non-finite values
  // round-trip.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back to the same float: 0.1f
  // gives "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::optional<float> XMLTextToSingle(std::string_view text) {
  if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
  if (text == "INF") return std::numeric_limits<float>::infinity();
  if (text == "-INF") return -std::numeric_limits<float>::infinity();
  // Parsing straight into a float, below, rounds once. Converting the double would round twice,
  // and that can differ from the float the shortest text was made from.
  auto d = XMLTextToFloat(text);  // checks the form and accepts "," as separator
  if (!d) return std::nullopt;
  // A lone decimal comma becomes a point, since from_chars only reads '.'. Text with both
  // characters is left as it is.
  std::string copy(text.find(',') != std::string_view::npos && text.find('.') == std::string_view::npos
                       ? std::string(text).replace(text.find(','), 1, ".")
                       : std::string(text));
  std::string_view t(copy);
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  float f = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), f);
  // A value beyond float range is not a single, so "1e39" gives nothing here.
  if (r.ec == std::errc::result_out_of_range) return std::nullopt;
  // Any other parse failure falls back to the double from XMLTextToFloat, narrowed to float.
  if (r.ec != std::errc()) return static_cast<float>(*d);
  return f;
}

void WriteXMLSingle(TXMLNode& node, std::string_view name, float value) { node.SetAttribute(name, SingleToXMLText(value)); }

float ReadXMLSingle(const TXMLNode& node, std::string_view name) {
  std::string text = RequiredAttribute(node, name);
  auto v = XMLTextToSingle(text);
  if (!v) Fail(node, name, Quoted(text) + " is not a single-precision number");
  return *v;
}

void WriteXMLScaled(TXMLNode& node, std::string_view name, float value, double factor) {
  if (!std::isfinite(value)) {
    // Non-finite values are written by name, unscaled, and ReadXMLScaled returns them unscaled.
    node.SetAttribute(name, SingleToXMLText(value));
    return;
  }
  const double shown = static_cast<double>(value) * factor;
  char buf[64];
  // The loop tries 1 to 17 significant digits and keeps the first that divides back to value. With
  // factor 100 and 0.3f, the product is 30.0000011920929. One digit gives 30, and 30 / 100 rounds
  // to 0.3f, so 30 is written.
  for (int digits = 1; digits <= 17; ++digits) {
    auto r = std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::general, digits);
    double back = 0;
    std::from_chars(buf, r.ptr, back);
    if (static_cast<float>(back / factor) == value) {
      // The parsed-back double is written, not the product, so the short value is what ends up in
      // the attribute.
      node.SetAttribute(name, FloatToXMLText(back));  // same value, without an exponent where none is needed
      return;
    }
  }
  // When no precision divides back exactly, the full product is written.
  node.SetAttribute(name, FloatToXMLText(shown));
}

float ReadXMLScaled(const TXMLNode& node, std::string_view name, double factor) {
  std::string text = RequiredAttribute(node, name);
  // Only non-finite results are taken from the single parser. Finite text is divided in double and
  // narrowed once.
  if (auto special = XMLTextToSingle(text); special && !std::isfinite(*special)) return *special;
  auto v = XMLTextToFloat(text);
  if (!v) Fail(node, name, Quoted(text) + " is not a number");
  double stored = *v / factor;
  // A quotient too large for a float fails instead of becoming infinity: "1e40" with factor 1.
  if (std::fabs(stored) > std::numeric_limits<float>::max()) Fail(node, name, Quoted(text) + " is out of range");
  return static_cast<float>(stored);
}

bool SameText(std::string_view a, std::string_view b) {
  // Only A to Z are folded, so other bytes, including UTF-8 letters, compare exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// ---- attribute values ---------------------------------------------------------------------

std::string AttributeOrDefault(const TXMLNode& node, std::string_view name, std::string_view def) {
  auto v = node.FindAttribute(name);
  // A present but empty attribute gives empty text, not def.
  return v ? *v : std::string(def);
}

std::string RequiredAttribute(const TXMLNode& node, std::string_view name) {
  auto v = node.FindAttribute(name);
  if (!v) Fail(node, name, "required attribute is missing");
  return *v;
}

std::optional<std::int64_t> FindXMLInt(const TXMLNode& node, std::string_view name, std::int64_t min,
                                       std::int64_t max) {
  auto text = node.FindAttribute(name);
  if (!text) return std::nullopt;
  auto v = XMLTextToInt(*text);
  if (!v) Fail(node, name, Quoted(*text) + " is not an integer");
  // With bounds 0..255, "300" fails with the message 'is outside 0..255'.
  if (*v < min || *v > max)
    Fail(node, name, Quoted(*text) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
  return v;
}

std::int64_t ReadXMLInt(const TXMLNode& node, std::string_view name, std::int64_t min, std::int64_t max) {
  auto v = FindXMLInt(node, name, min, max);
  if (!v) Fail(node, name, "required attribute is missing");
  return *v;
}

bool ReadXMLBoolOr(const TXMLNode& node, std::string_view name, bool def) {
  auto text = node.FindAttribute(name);
  if (!text) return def;
  auto v = XMLTextToBool(*text);
  if (!v) Fail(node, name, Quoted(*text) + " is not a boolean");
  return *v;
}

bool ReadXMLBool(const TXMLNode& node, std::string_view name) {
  // The presence check comes first, so a missing attribute is an error instead of the default
  // false.
  RequiredAttribute(node, name);
  return ReadXMLBoolOr(node, name, false);
}

void SetXMLTextBool(TXMLNode& node, bool value) { node.SetText(value ? "true" : "false"); }

bool XMLTextBool(const TXMLNode& node) {
  std::string text = node.Text();
  auto v = XMLTextToBool(text);
  if (!v) throw EXMLError("Element \"" + node.Name() + "\": " + Quoted(text) + " is not a boolean");
  return *v;
}

double ReadXMLFloatOr(const TXMLNode& node, std::string_view name, double def) {
  auto text = node.FindAttribute(name);
  if (!text) return def;
  auto v = XMLTextToFloat(*text);
  if (!v) Fail(node, name, Quoted(*text) + " is not a number");
  return *v;
}

double ReadXMLFloat(const TXMLNode& node, std::string_view name) {
  // The presence check comes first, so a missing attribute is an error instead of the default 0.
  RequiredAttribute(node, name);
  return ReadXMLFloatOr(node, name, 0);
}

// ---- coordinates --------------------------------------------------------------------------

std::int32_t TwipsToXML(std::int32_t twips) { return twips / static_cast<std::int32_t>(XMLCoordFactor ? XMLCoordFactor : 1); }

std::int32_t XMLToTwips(const TXMLNode& node, std::string_view name, std::string_view text) {
  auto v = XMLTextToFloat(text);
  if (!v) Fail(node, name, Quoted(text) + " is not a number");
  // Scaling happens before rounding: "1.5" at factor 20 gives 30 twips.
  double twips = std::nearbyint(*v * (XMLCoordFactor ? XMLCoordFactor : 1));
  // The range test is written in negated form, so a NaN also fails.
  if (!(twips >= std::numeric_limits<std::int32_t>::min() && twips <= std::numeric_limits<std::int32_t>::max()))
    Fail(node, name, Quoted(text) + " is too large for a coordinate");
  return static_cast<std::int32_t>(twips);
}

std::int32_t ReadXMLCoord(const TXMLNode& node, std::string_view name) {
  return XMLToTwips(node, name, RequiredAttribute(node, name));
}

std::int32_t ReadXMLCoordOr(const TXMLNode& node, std::string_view name, std::int32_t def) {
  auto text = node.FindAttribute(name);
  return text ? XMLToTwips(node, name, *text) : def;
}

void WriteXMLCoord(TXMLNode& node, std::string_view name, std::int32_t twips) {
  node.SetAttributeInt(name, TwipsToXML(twips));
}

// ---- records ------------------------------------------------------------------------------

void WriteXMLRect(TXMLNode& node, const TSWFRect& rect) {
  // A zero XMin or YMin is left out, which matches the default 0 in ReadXMLRect.
  if (rect.XMin() != 0) WriteXMLCoord(node, "XMin", rect.XMin());
  if (rect.YMin() != 0) WriteXMLCoord(node, "YMin", rect.YMin());
  WriteXMLCoord(node, "XMax", rect.XMax());
  WriteXMLCoord(node, "YMax", rect.YMax());
}

TSWFRect ReadXMLRect(const TXMLNode& node) {
  std::int32_t xmin = ReadXMLCoordOr(node, "XMin", 0);
  std::int32_t ymin = ReadXMLCoordOr(node, "YMin", 0);
  std::int32_t xmax = ReadXMLCoord(node, "XMax");
  std::int32_t ymax = ReadXMLCoord(node, "YMax");
  return TSWFRect(xmin, ymin, xmax, ymax);
}

TXMLPoint ReadXMLPoint(const TXMLNode& node, std::string_view suffix) {
  std::string x = "X" + std::string(suffix), y = "Y" + std::string(suffix);
  return {ReadXMLCoord(node, x), ReadXMLCoord(node, y)};
}

std::int32_t ReadXMLFixed(const TXMLNode& node, std::string_view name) {
  // Example: "1.5" becomes 98304. Only values from -32768 up to just under 32768 fit.
  double v = std::nearbyint(ReadXMLFloat(node, name) * 65536.0);
  if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
    Fail(node, name, "outside the 16.16 fixed-point range");
  return static_cast<std::int32_t>(v);
}

void WriteXMLMatrix(TXMLNode& parent, const TSWFMatrix& m, std::string_view childName) {
  TXMLNode child = parent.AddChild(childName);
  if (m.TranslateX != 0) WriteXMLCoord(child, "X", m.TranslateX);
  if (m.TranslateY != 0) WriteXMLCoord(child, "Y", m.TranslateY);
  // 16.16 values divided by 65536 are exact doubles, so they read back to the same bits.
  if (m.HasScale) {
    child.SetAttributeFloat("ScaleX", m.ScaleX / 65536.0);
    child.SetAttributeFloat("ScaleY", m.ScaleY / 65536.0);
  }
  if (m.HasRotate) {
    child.SetAttributeFloat("SkewX", m.SkewX / 65536.0);
    child.SetAttributeFloat("SkewY", m.SkewY / 65536.0);
  }
}

TSWFMatrix ReadXMLMatrix(const TXMLNode& parent, std::string_view childName) {
  TSWFMatrix m;
  TXMLNode child = parent.FirstChild(childName);
  if (!child) return m;
  CheckXMLAttributes(child, {"X", "Y", "ScaleX", "ScaleY", "SkewX", "SkewY"});
  // ScaleX alone switches scaling on, and ScaleY is then required. A ScaleY without ScaleX passes
  // the attribute check but is not read.
  if (child.HasAttribute("ScaleX")) {
    m.HasScale = true;
    m.ScaleX = ReadXMLFixed(child, "ScaleX");
    m.ScaleY = ReadXMLFixed(child, "ScaleY");
  }
  // The same rule applies to skew: SkewX switches on rotation, and SkewY is then required.
  if (child.HasAttribute("SkewX")) {
    m.HasRotate = true;
    m.SkewX = ReadXMLFixed(child, "SkewX");
    m.SkewY = ReadXMLFixed(child, "SkewY");
  }
  m.TranslateX = ReadXMLCoordOr(child, "X", 0);
  m.TranslateY = ReadXMLCoordOr(child, "Y", 0);
  return m;
}

void WriteXMLColorTransform(TXMLNode& parent, const TSWFColorTransform& t) {
  TXMLNode child = parent.AddChild("ColorTransform");
  // Alpha is always written, even when false, because the reader defaults it to true.
  child.SetAttributeBool("Alpha", t.HasAlpha());
  if (t.HasAdd()) {
    child.SetAttributeInt("AddR", t.AddR());
    child.SetAttributeInt("AddG", t.AddG());
    child.SetAttributeInt("AddB", t.AddB());
    if (t.HasAlpha()) child.SetAttributeInt("AddA", t.AddA());
  }
  if (t.HasMult()) {
    child.SetAttributeInt("MultR", t.MultR());
    child.SetAttributeInt("MultG", t.MultG());
    child.SetAttributeInt("MultB", t.MultB());
    if (t.HasAlpha()) child.SetAttributeInt("MultA", t.MultA());
  }
}

TSWFColorTransform ReadXMLColorTransform(const TXMLNode& parent) {
  TXMLNode child = parent.FirstChild("ColorTransform");
  // A missing child gives a default-constructed transform.
  return child ? ReadXMLColorTransformElement(child) : TSWFColorTransform();
}

TSWFColorTransform ReadXMLColorTransformElement(const TXMLNode& child) {
  TSWFColorTransform t;
  CheckXMLAttributes(child, {"Alpha", "AddR", "AddG", "AddB", "AddA", "MultR", "MultG", "MultB", "MultA"});
  TSWFColorTransformRec r;
  r.HasAlpha = ReadXMLBoolOr(child, "Alpha", true);
  // A group counts as present when any of its attributes is. The alpha attribute counts only while
  // Alpha is true, so "AddA" with Alpha false neither turns on the adds nor is read.
  auto has = [&](const char* a, const char* b, const char* c, const char* alpha) {
    return child.HasAttribute(a) || child.HasAttribute(b) || child.HasAttribute(c) ||
           (r.HasAlpha && child.HasAttribute(alpha));
  };
  r.HasAdd = has("AddR", "AddG", "AddB", "AddA");
  if (r.HasAdd) {
    r.RedAdd = Int16Term(child, "AddR", 0);
    r.GreenAdd = Int16Term(child, "AddG", 0);
    r.BlueAdd = Int16Term(child, "AddB", 0);
    if (r.HasAlpha) r.AlphaAdd = Int16Term(child, "AddA", 0);
  }
  r.HasMult = has("MultR", "MultG", "MultB", "MultA");
  // The multipliers are set to 256 before the check, so the record holds 256 even when HasMult is
  // false.
  r.RedMult = r.GreenMult = r.BlueMult = r.AlphaMult = 256;
  if (r.HasMult) {
    r.RedMult = Int16Term(child, "MultR", 256);
    r.GreenMult = Int16Term(child, "MultG", 256);
    r.BlueMult = Int16Term(child, "MultB", 256);
    if (r.HasAlpha) r.AlphaMult = Int16Term(child, "MultA", 256);
  }
  t.SetRec(r);
  return t;
}

std::string RGBToXMLText(const TSWFRGBRec& c) {
  // Example: R 255, G 0, B 128 gives "#FF0080".
  return "#" + BytesToHex(std::vector<std::uint8_t>{c.R, c.G, c.B});
}

std::string RGBAToXMLText(TSWFRGBAValue v) {
  // Alpha sits in the top byte and red in the lowest: 0x80302010 gives "#80102030".
  return "#" + BytesToHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v),
                                                    static_cast<std::uint8_t>(v >> 8),
                                                    static_cast<std::uint8_t>(v >> 16)});
}

void WriteXMLRGB(TXMLNode& node, std::string_view name, const TSWFRGBRec& color) {
  node.SetAttribute(name, RGBToXMLText(color));
}

void WriteXMLRGBA(TXMLNode& node, std::string_view name, TSWFRGBAValue color) {
  node.SetAttribute(name, RGBAToXMLText(color));
}

TSWFRGBRec ReadXMLRGB(const TXMLNode& node, std::string_view name) {
  std::string text = node.Attribute(name);
  try {
    return SWFRGBAToRGB(ColorRule(text, true));
  } catch (const EXMLError& e) {
    // Errors from ColorRule are raised again with the element and attribute named.
    Fail(node, name, e.what());
  }
}

TSWFRGBAValue ReadXMLRGBA(const TXMLNode& node, std::string_view name) {
  std::string text = node.Attribute(name);
  try {
    // Cutting to 9 characters keeps "#" and at most eight digits, so "#80FF000012" is read as
    // "#80FF0000".
    return ColorRule(std::string_view(text).substr(0, 9), false);
  } catch (const EXMLError& e) {
    Fail(node, name, e.what());
  }
}

// No cut here, unlike ReadXMLRGBA, so longer text goes to ColorRule whole.
TSWFRGBAValue ColorFromText(std::string_view text) { return ColorRule(text, false); }

// ---- binary data --------------------------------------------------------------------------

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // Each nibble indexes the table: 0x3C gives '3' then 'C'.
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::vector<std::uint8_t> HexToBytes(std::string_view text) {
  // The size_t maximum as the limit means every pair in the text is read.
  return HexPairs(text, std::numeric_limits<std::size_t>::max());
}

}  // namespace glint
