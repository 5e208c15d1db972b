// The value forms shared by every XML reader and writer: numbers, booleans, coordinates, colours,
// binary data as hex text, and the standard records (rectangle, point, matrix, colour transform).
//
// Readers raise EXMLError for a required attribute that is missing and for text that does not
// convert; the message names the element and the attribute.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XMLDocument.h"
#include "swf/core/SWFRecords.h"

namespace glint {

// Coordinates in XML are twips divided by this factor: 1 when the XML holds twips, 20 when it
// holds pixels. Readers and writers of whole documents set it with a TXMLCoordScope.
extern std::uint8_t XMLCoordFactor;

// Sets XMLCoordFactor for the life of the scope and restores the previous value at its end, so
// the unit of one document does not carry over into the next.
class TXMLCoordScope {
 public:
  TXMLCoordScope() : saved_(XMLCoordFactor) {}
  explicit TXMLCoordScope(std::uint8_t factor) : saved_(XMLCoordFactor) { Set(factor); }
  ~TXMLCoordScope() { XMLCoordFactor = saved_; }
  TXMLCoordScope(const TXMLCoordScope&) = delete;
  TXMLCoordScope& operator=(const TXMLCoordScope&) = delete;
  // Factor 0 counts as 1 (twips).
  void Set(std::uint8_t factor) { XMLCoordFactor = factor == 0 ? 1 : factor; }

 private:
  std::uint8_t saved_;
};

// Names that select a class or a value are compared ignoring (ASCII) letter case.
bool SameText(std::string_view a, std::string_view b);

// ---- checks and errors --------------------------------------------------------------------

// EXMLError for the element: its name, where it stands in its document when known, and `what`.
[[noreturn]] void XMLFail(const TXMLNode& node, const std::string& what);
// Every attribute of the element must be one of `known` (or one of them followed by "Hex", the
// escaped string form below); another name is an error naming it, never something ignored.
void CheckXMLAttributes(const TXMLNode& node, std::initializer_list<std::string_view> known);
// The child elements in order. Text other than blanks between them is an error.
std::vector<TXMLNode> XMLChildElements(const TXMLNode& node);
// XMLChildElements, each of which must have one of the names.
std::vector<TXMLNode> XMLChildElements(const TXMLNode& node, std::initializer_list<std::string_view> names);

// ---- strings ------------------------------------------------------------------------------
//
// Strings of a movie are bytes: UTF-8 from version 6 on, code-page bytes before, and whatever a
// tool put there. A string goes into XML as it is when XML can carry it unchanged: valid UTF-8
// without control characters other than tab, line feed and carriage return. Any other string is
// written in hex, under the attribute name followed by "Hex" (for a string held as element text:
// the attribute "Hex" of the element), so that every byte comes back.

bool XMLCanCarry(std::string_view bytes);
void WriteXMLString(TXMLNode& node, std::string_view name, std::string_view bytes);
// The string under `name` or `name`+"Hex"; nothing when neither is there, an error when both are.
std::optional<std::string> FindXMLString(const TXMLNode& node, std::string_view name);
std::string ReadXMLString(const TXMLNode& node, std::string_view name);
std::string ReadXMLStringOr(const TXMLNode& node, std::string_view name, std::string_view def);
// The same for a string held as the element's text.
void SetXMLStringText(TXMLNode& node, std::string_view bytes);
std::string XMLStringText(const TXMLNode& node);

// ---- attribute values ---------------------------------------------------------------------

// The attribute's value when the element has it, otherwise `def`.
std::string AttributeOrDefault(const TXMLNode& node, std::string_view name, std::string_view def);
// The attribute's value; EXMLError when it is absent.
std::string RequiredAttribute(const TXMLNode& node, std::string_view name);

// Integers, checked against [min, max].
std::int64_t ReadXMLInt(const TXMLNode& node, std::string_view name, std::int64_t min, std::int64_t max);
std::optional<std::int64_t> FindXMLInt(const TXMLNode& node, std::string_view name, std::int64_t min,
                                       std::int64_t max);
template <typename T>
T ReadXMLInt(const TXMLNode& node, std::string_view name) {
  return static_cast<T>(ReadXMLInt(node, name, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}
template <typename T>
T ReadXMLIntOr(const TXMLNode& node, std::string_view name, T def) {
  auto v = FindXMLInt(node, name, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  return v ? static_cast<T>(*v) : def;
}

// Booleans: "True"/"False" in any case, or a number (0 false).
bool ReadXMLBool(const TXMLNode& node, std::string_view name);
bool ReadXMLBoolOr(const TXMLNode& node, std::string_view name, bool def);
// Booleans held as element text are written "true"/"false".
void SetXMLTextBool(TXMLNode& node, bool value);
bool XMLTextBool(const TXMLNode& node);

// Floating point: "." written; "." or "," read. Non-finite values are refused.
double ReadXMLFloat(const TXMLNode& node, std::string_view name);
double ReadXMLFloatOr(const TXMLNode& node, std::string_view name, double def);

// Single-precision fields (filters, text settings): the shortest text that reads back to the same
// single; "NaN", "INF", "-INF" for the values without digits.
void WriteXMLSingle(TXMLNode& node, std::string_view name, float value);
float ReadXMLSingle(const TXMLNode& node, std::string_view name);
// A single shown in another unit (degrees for radians, percent): the attribute holds
// value * factor, in the shortest text that gives back exactly `value` when divided by `factor`.
void WriteXMLScaled(TXMLNode& node, std::string_view name, float value, double factor);
float ReadXMLScaled(const TXMLNode& node, std::string_view name, double factor);
std::string SingleToXMLText(float value);
std::optional<float> XMLTextToSingle(std::string_view text);

// ---- coordinates --------------------------------------------------------------------------

// Twips as written: divided by XMLCoordFactor, truncating.
std::int32_t TwipsToXML(std::int32_t twips);
// A written value back to twips: times XMLCoordFactor, rounded half to even; EXMLError when the
// result does not fit 32 bits. The text may be an integer or a floating-point number.
std::int32_t XMLToTwips(const TXMLNode& node, std::string_view name, std::string_view text);
std::int32_t ReadXMLCoord(const TXMLNode& node, std::string_view name);
std::int32_t ReadXMLCoordOr(const TXMLNode& node, std::string_view name, std::int32_t def);
void WriteXMLCoord(TXMLNode& node, std::string_view name, std::int32_t twips);

// ---- records ------------------------------------------------------------------------------

// "XMin"/"YMin" only when not 0, "XMax"/"YMax" always, on the element itself.
void WriteXMLRect(TXMLNode& node, const TSWFRect& rect);
// "XMin"/"YMin" optional (0), "XMax"/"YMax" required.
TSWFRect ReadXMLRect(const TXMLNode& node);

struct TXMLPoint {
  std::int32_t X = 0, Y = 0;
  bool operator==(const TXMLPoint&) const = default;
};
// Attributes "X" + suffix and "Y" + suffix, both required.
TXMLPoint ReadXMLPoint(const TXMLNode& node, std::string_view suffix = "");

// Adds the child `childName` always: "X"/"Y" when not 0, "ScaleX"/"ScaleY" with HasScale,
// "SkewX"/"SkewY" with HasRotate (16.16 values as floating point).
void WriteXMLMatrix(TXMLNode& parent, const TSWFMatrix& matrix, std::string_view childName = "Matrix");
// 16.16 fixed point written as its exact decimal value; read back rounded to the nearest unit.
std::int32_t ReadXMLFixed(const TXMLNode& node, std::string_view name);
// A missing child gives the identity without scale, rotation or translation.
TSWFMatrix ReadXMLMatrix(const TXMLNode& parent, std::string_view childName = "Matrix");

// Adds the child "ColorTransform": "Alpha", then the add terms with HasAdd, then the multiply
// terms with HasMult ("AddA"/"MultA" only with alpha).
void WriteXMLColorTransform(TXMLNode& parent, const TSWFColorTransform& transform);
// A missing child gives no terms and no alpha. "Alpha" defaults to true; missing add terms are 0,
// missing multipliers 256. Values are kept as written (not clamped) when they fit the record.
TSWFColorTransform ReadXMLColorTransform(const TXMLNode& parent);
// The same rules for a "ColorTransform" element itself (for a list of them).
TSWFColorTransform ReadXMLColorTransformElement(const TXMLNode& node);

// "#RRGGBB" and "#AARRGGBB", upper-case digits.
void WriteXMLRGB(TXMLNode& node, std::string_view name, const TSWFRGBRec& color);
void WriteXMLRGBA(TXMLNode& node, std::string_view name, TSWFRGBAValue color);
std::string RGBToXMLText(const TSWFRGBRec& color);
std::string RGBAToXMLText(TSWFRGBAValue color);
// Empty or absent: black. "#RRGGBB", or a decimal number with red in the lowest byte.
TSWFRGBRec ReadXMLRGB(const TXMLNode& node, std::string_view name);
// Only the first 9 characters count. Empty or absent: 0. "#AARRGGBB" (exactly 8 digits), "#RRGGBB"
// (alpha 255), or a decimal number with red in the lowest byte and alpha in the highest.
TSWFRGBAValue ReadXMLRGBA(const TXMLNode& node, std::string_view name);
// The RGBA rules for a colour held as text, without the length limit.
TSWFRGBAValue ColorFromText(std::string_view text);

// ---- binary data --------------------------------------------------------------------------

// Two upper-case hex digits per byte, no separators.
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// Pairs of hex digits (blanks and line breaks are skipped; an odd number of digits is an error);
// EXMLError for anything that is not a hex digit.
std::vector<std::uint8_t> HexToBytes(std::string_view text);

}  // namespace glint
