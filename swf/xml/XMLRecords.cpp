#include "swf/xml/XMLRecords.h"

#include <algorithm>
#include <cmath>

namespace glint {

std::uint8_t XMLCoordFactor = 1;

namespace {

[[noreturn]] void Fail(const TXMLNode& node, std::string_view name, const std::string& what) {
  throw EXMLError("Element \"" + node.Name() + "\", attribute \"" + std::string(name) + "\": " + what);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from hex pairs, at most `maxBytes` of them.
std::vector<std::uint8_t> HexPairs(std::string_view text, std::size_t maxBytes) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char c : text) {
    if (out.size() == maxBytes) break;
    if (IsBlank(c)) continue;
    int d = HexDigit(c);
    if (d < 0) throw EXMLError("Invalid hexadecimal digit '" + std::string(1, c) + "' in " + Quoted(text.substr(0, 64)));
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  return out;
}

TSWFRGBAValue ColorRule(std::string_view text, bool rgbOnly) {
  if (text.empty()) return 0;
  if (text.front() == '#') {
    std::string_view digits = text.substr(1);
    if (!rgbOnly && digits.size() == 8) {
      auto b = HexPairs(digits, 4);
      return MakeSWFRGBA(b[1], b[2], b[3], b[0]);
    }
    auto b = HexPairs(digits, 3);
    if (b.size() < 3) throw EXMLError("Colour " + Quoted(text) + " needs three hexadecimal pairs after \"#\"");
    return MakeSWFRGBA(b[0], b[1], b[2], 255);
  }
  auto n = XMLTextToInt(text);
  if (!n || *n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::uint32_t>::max())
    throw EXMLError("Colour " + Quoted(text) + " is neither #RRGGBB nor a number");
  return static_cast<TSWFRGBAValue>(static_cast<std::uint32_t>(*n));
}

std::int16_t Int16Term(const TXMLNode& node, std::string_view name, std::int16_t def) {
  return ReadXMLIntOr<std::int16_t>(node, name, def);
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// ---- attribute values ---------------------------------------------------------------------

std::string AttributeOrDefault(const TXMLNode& node, std::string_view name, std::string_view def) {
  auto v = node.FindAttribute(name);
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
  RequiredAttribute(node, name);
  return ReadXMLFloatOr(node, name, 0);
}

// ---- coordinates --------------------------------------------------------------------------

std::int32_t TwipsToXML(std::int32_t twips) { return twips / static_cast<std::int32_t>(XMLCoordFactor ? XMLCoordFactor : 1); }

std::int32_t XMLToTwips(const TXMLNode& node, std::string_view name, std::string_view text) {
  auto v = XMLTextToFloat(text);
  if (!v) Fail(node, name, Quoted(text) + " is not a number");
  double twips = std::nearbyint(*v * (XMLCoordFactor ? XMLCoordFactor : 1));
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
  if (child.HasAttribute("ScaleX")) {
    m.HasScale = true;
    m.ScaleX = FloatToFixed(ReadXMLFloat(child, "ScaleX"));
    m.ScaleY = FloatToFixed(ReadXMLFloat(child, "ScaleY"));
  }
  if (child.HasAttribute("SkewX")) {
    m.HasRotate = true;
    m.SkewX = FloatToFixed(ReadXMLFloat(child, "SkewX"));
    m.SkewY = FloatToFixed(ReadXMLFloat(child, "SkewY"));
  }
  m.TranslateX = ReadXMLCoordOr(child, "X", 0);
  m.TranslateY = ReadXMLCoordOr(child, "Y", 0);
  return m;
}

void WriteXMLColorTransform(TXMLNode& parent, const TSWFColorTransform& t) {
  TXMLNode child = parent.AddChild("ColorTransform");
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
  TSWFColorTransform t;
  TXMLNode child = parent.FirstChild("ColorTransform");
  if (!child) return t;
  TSWFColorTransformRec r;
  r.HasAlpha = ReadXMLBoolOr(child, "Alpha", true);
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
  return "#" + BytesToHex(std::vector<std::uint8_t>{c.R, c.G, c.B});
}

std::string RGBAToXMLText(TSWFRGBAValue v) {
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
    Fail(node, name, e.what());
  }
}

TSWFRGBAValue ReadXMLRGBA(const TXMLNode& node, std::string_view name) {
  std::string text = node.Attribute(name);
  try {
    return ColorRule(std::string_view(text).substr(0, 9), false);
  } catch (const EXMLError& e) {
    Fail(node, name, e.what());
  }
}

TSWFRGBAValue ColorFromText(std::string_view text) { return ColorRule(text, false); }

// ---- binary data --------------------------------------------------------------------------

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::vector<std::uint8_t> HexToBytes(std::string_view text) {
  return HexPairs(text, std::numeric_limits<std::size_t>::max());
}

}  // namespace glint
