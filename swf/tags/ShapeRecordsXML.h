// Parts of the XML form of shape styles that morph shapes share with shapes: gradient records and
// modes, and the attributes of a LINESTYLE2.
#pragma once

#include <string_view>

#include "platform/XMLDocument.h"
#include "swf/tags/ShapeRecords.h"

namespace glint {

// A colour attribute: RGBA (#AARRGGBB) when alpha, RGB (#RRGGBB) otherwise. Reading requires it.
void WriteFillColorXML(TXMLNode& node, std::string_view name, const TSWFRGBA& color, bool alpha);
void ReadFillColorXML(const TXMLNode& node, std::string_view name, TSWFRGBA& color, bool alpha);

// "SpreadMode" and "InterpolationMode": always when `always`, otherwise only when not 0; reading
// requires them when `required` and takes 0 otherwise.
void WriteGradientModesXML(TXMLNode& node, const TSWFBaseGradientFill& fill, bool always);
void ReadGradientModesXML(const TXMLNode& node, TSWFBaseGradientFill& fill, bool required);
// The records as "Gradient" children ("Ratio", "Color"); reading takes 1 to 15 of them, after an
// optional "Matrix" child that comes first.
void WriteGradientRecordsXML(TXMLNode& node, TSWFBaseGradientFill& fill);
void ReadGradientRecordsXML(const TXMLNode& node, TSWFBaseGradientFill& fill);
// The focal point as players read it (8.8 fixed point), exact.
void WriteFocalPointXML(TXMLNode& node, const TSWFFocalGradientFill& fill);
void ReadFocalPointXML(const TXMLNode& node, TSWFFocalGradientFill& fill);

// A width in twips, scaled by XMLCoordFactor; reading checks 0..65535.
std::uint16_t ReadLineWidthXML(const TXMLNode& node, std::string_view name);
// "HasFillFlag" (only when true), the cap, join and scaling attributes and "MiterLimitFactor"
// (with the miter join); reading also takes "CapStyle" for both caps.
void WriteLineStyle2FlagsXML(TXMLNode& node, const TSWFLineStyle2& line);
void ReadLineStyle2FlagsXML(const TXMLNode& node, TSWFLineStyle2& line);

}  // namespace glint
