// Shapes and morph shapes of a movie description: drawing commands, fills and lines.
#include <cmath>
#include <vector>

#include "movie/MovieDescriptionReader.h"
#include "swf/core/SWFErrors.h"

namespace glint {

namespace {

// One gradient record per child element: "Color" and "Ratio" (by default spread evenly over 0..255).
struct TGradientColors {
  std::vector<TSWFRGBAValue> Colors;
  std::vector<std::uint8_t> Ratios;
};

TGradientColors ReadGradientColors(const TXMLNode& node, int max, const TXMLUnknownAttribute& unknown) {
  std::vector<TXMLNode> children = XMLChildElements(node);
  const int n = static_cast<int>(children.size());
  if (n < 1 || n > max)
    XMLFail(node, "a gradient has 1 to " + std::to_string(max) + " colours, one child element each; this one has " +
                      std::to_string(n));
  TGradientColors g;
  for (int j = 0; j < n; ++j) {
    const TXMLNode& c = children[static_cast<std::size_t>(j)];
    CheckDescriptionAttributes(c, {"Color", "Ratio"}, unknown);
    if (!XMLChildElements(c).empty()) XMLFail(c, "a gradient colour has no child elements");
    RequiredAttribute(c, "Color");
    g.Colors.push_back(ReadXMLRGBA(c, "Color"));
    // With more than one colour the default ratios spread evenly from 0 to 255. With four
    // children, j = 0..3 gives 0, 85, 170 and 255. A single colour gets 0.
    const double spread = n == 1 ? 0 : std::nearbyint(j * 255.0 / (n - 1));
    g.Ratios.push_back(static_cast<std::uint8_t>(ReadXMLIntOr<std::uint8_t>(c, "Ratio", static_cast<std::uint8_t>(spread))));
  }
  // Explicit and default ratios are checked together once all are read. A first child with
  // Ratio="200" followed by a second with the default 128 (for three colours) fails at the second
  // child, since children[j] and Ratios[j] stay aligned.
  for (std::size_t j = 1; j < g.Ratios.size(); ++j)
    if (g.Ratios[j] < g.Ratios[j - 1]) XMLFail(children[j], "gradient ratios must not decrease");
  return g;
}

// The ratio slots of the fill are numbered from 1 here: ratios[0] goes to GradientRatio(1). The
// list must match the colours just passed to the gradient setter.
void SetRatios(TSWFBaseGradientFill& fill, const std::vector<std::uint8_t>& ratios) {
  for (std::size_t j = 0; j < ratios.size(); ++j) fill.GradientRatio(static_cast<int>(j) + 1) = ratios[j];
}

std::uint8_t Percent(const TXMLNode& node, std::string_view name) {
  return static_cast<std::uint8_t>(ReadXMLInt(node, name, 0, 100));
}

// "Clip", "Fit" or "Tile"; Fit when absent.
std::uint8_t ImageFillMode(const TXMLNode& node) {
  std::string t = AttributeOrDefault(node, "Type", "Fit");
  if (SameText(t, "Clip")) return TFlashShape::kImageClip;
  if (SameText(t, "Fit")) return TFlashShape::kImageFit;
  if (SameText(t, "Tile")) return TFlashShape::kImageTile;
  XMLFail(node, "unknown \"Type\" \"" + t + "\" (Clip, Fit or Tile)");
}

// Scale factors default to 1. The negated comparison also rejects NaN, since any comparison with
// NaN is false.
double Scale(const TXMLNode& node, std::string_view name) {
  double v = ReadXMLFloatOr(node, name, 1);
  if (!(std::fabs(v) <= 32767)) XMLFail(node, "\"" + std::string(name) + "\" lies outside -32767..32767");
  return v;
}

std::uint16_t Width(const TXMLNode& node, std::string_view name) {
  return static_cast<std::uint16_t>(ReadXMLInt(node, name, 0, 65535));
}

}  // namespace

// An image fill either loads a new image from "File" or refers to an image defined earlier by
// "IDStr"/"ID", never both. A file image is entered into ids_ under the character number the movie
// gave it, so later numeric lookups find it. It gets no name in names_.
TFlashImage& TMovieDescriptionReader::FillImage(const TXMLNode& node) {
  if (node.HasAttribute("File")) {
    if (Names(node)) XMLFail(node, "names both a file and an image");
    TFlashImage& image = movie_.AddImage(DataFile(node));
    ids_[image.GetCharacterId()] = {image.GetCharacterId(), &image};
    return image;
  }
  return FindAs<TFlashImage>(node, "an image");
}

// Each fill or line element checks its own attributes before reading them. Every branch that does
// not apply a setting ends in XMLFail, which throws.
void TMovieDescriptionReader::ReadShapeFill(const TXMLNode& c, TFlashShape& shape) {
  const std::string name = c.Name();
  if (SameText(name, "SolidColor")) {
    Attributes(c, {"Color"});
    RequiredAttribute(c, "Color");
    shape.SetSolidColor(ReadXMLRGBA(c, "Color"));
  } else if (SameText(name, "RadialGradient")) {
    Attributes(c, {"XCenter", "YCenter"});
    TGradientColors g = ReadGradientColors(c, TFlashShape::kMaxRadialColors, unknown_);
    // Without "XCenter" both centre coordinates stay at 50, and a lone "YCenter" is ignored. When
    // "XCenter" is present, "YCenter" is read with it.
    std::uint8_t x = 50, y = 50;
    if (c.HasAttribute("XCenter")) {
      x = Percent(c, "XCenter");
      y = Percent(c, "YCenter");
    }
    SetRatios(shape.SetRadialGradient(g.Colors, x, y), g.Ratios);
  } else if (SameText(name, "LinearGradient")) {
    Attributes(c, {"Angle"});
    TGradientColors g = ReadGradientColors(c, TFlashShape::kMaxLinearColors, unknown_);
    double angle = ReadXMLFloatOr(c, "Angle", 0);
    // The negated test rejects NaN as well as angles beyond ±36000 degrees.
    if (!(std::fabs(angle) <= 36000)) XMLFail(c, "\"Angle\" lies outside -36000..36000 degrees");
    SetRatios(shape.SetLinearGradient(g.Colors, static_cast<float>(angle)), g.Ratios);
  } else if (SameText(name, "ImageFill")) {
    Attributes(c, {"Type", "ScaleX", "ScaleY", "File", "IDStr", "ID"});
    XMLChildElements(c, {});
    auto mode = static_cast<TFlashShape::TImageFillMode>(ImageFillMode(c));
    // "ScaleX" switches on explicit scaling and then requires "ScaleY". A lone "ScaleY" is never
    // read, so both stay at 1.
    double sx = 1, sy = 1;
    if (c.HasAttribute("ScaleX")) {
      sx = Scale(c, "ScaleX");
      RequiredAttribute(c, "ScaleY");
      sy = Scale(c, "ScaleY");
    }
    shape.SetImageFill(FillImage(c), mode, sx, sy);
  } else if (SameText(name, "LineStyle")) {
    Attributes(c, {"Width", "Color", "BgColor", "Ext"});
    XMLChildElements(c, {});
    const std::uint16_t width = Width(c, "Width");
    shape.SetLineStyle(width, c.HasAttribute("Color") ? ReadXMLRGBA(c, "Color") : 0xFF000000u);
    if (c.HasAttribute("BgColor")) {
      TSWFRGBAValue gap = ReadXMLRGBA(c, "BgColor");
      shape.GetGapColor().SetRGBA(gap);
    }
    // "Ext" becomes the dash pattern: a comma-separated list of lengths, each 0..255.
    if (auto ext = c.FindAttribute("Ext")) {
      std::vector<std::uint8_t> pattern;
      std::size_t start = 0;
      // Each pass parses one item. When no comma remains, the item runs to the end and start
      // passes the size, which ends the loop. "4,2" gives the pattern 4, 2. A trailing comma
      // leaves one more, empty item to parse.
      while (start <= ext->size()) {
        std::size_t comma = ext->find(',', start);
        if (comma == std::string::npos) comma = ext->size();
        auto v = XMLTextToInt(std::string_view(*ext).substr(start, comma - start));
        if (!v || *v < 0 || *v > 255) XMLFail(c, "\"Ext\" is a comma-separated list of dash and gap lengths 0..255");
        pattern.push_back(static_cast<std::uint8_t>(*v));
        start = comma + 1;
      }
      shape.GetLineDash().Assign(std::move(pattern));
    }
  } else if (SameText(name, "FillStyles") || SameText(name, "LineStyles")) {
    XMLFail(c, "style lists in their SWF form are not supported in a shape yet; use the fill and line elements");
  } else {
    XMLFail(c, "is not an element of a shape (Edges, SolidColor, LinearGradient, RadialGradient, ImageFill, LineStyle)");
  }
}

// The shape is added and registered before its children are read. Its "Edges" and fill elements
// are then applied in document order, each directly on the shape.
void TMovieDescriptionReader::ReadShape(const TXMLNode& node) {
  Attributes(node, {"IDStr", "Depth", "Color", "XMin", "YMin", "XMax", "YMax"});
  TFlashShape& shape = movie_.AddShape();
  Register(node, shape);
  for (const TXMLNode& c : XMLChildElements(node)) {
    if (SameText(c.Name(), "Edges")) {
      Attributes(c, {});
      shape.Edges().ReadFromXML(c, unknown_);
    } else {
      ReadShapeFill(c, shape);
    }
  }
  // The element's own "Color" is applied after every child, so it is the last solid-colour call on
  // the shape.
  if (node.HasAttribute("Color")) shape.SetSolidColor(ReadXMLRGBA(node, "Color"));
  // The bounds are in the movie's units like every other value; without them they are computed
  // from the drawing when the shape is written.
  if (node.HasAttribute("XMax") || node.HasAttribute("YMax"))
    shape.SetShapeBounds(ReadUnitsOr(node, "XMin", 0), ReadUnitsOr(node, "YMin", 0), ReadUnits(node, "XMax"),
                         ReadUnits(node, "YMax"));
  // Placement comes last, once the drawing, fills and bounds are complete.
  PlaceAtDepth(node, shape);
}

// ---- morph shapes

void TMovieDescriptionReader::ReadMorphFill(const TXMLNode& c, TFlashMorphShape& shape) {
  const std::string name = c.Name();
  const bool radial = SameText(name, "RadialGradient");
  if (SameText(name, "SolidColor")) {
    Attributes(c, {"StartColor", "EndColor"});
    XMLChildElements(c, {});
    RequiredAttribute(c, "StartColor");
    RequiredAttribute(c, "EndColor");
    shape.SetSolidColor(ReadXMLRGBA(c, "StartColor"), ReadXMLRGBA(c, "EndColor"));
  } else if (radial || SameText(name, "LinearGradient")) {
    Attributes(c, {});
    TXMLNode start, end;
    // Only "StartShape" and "EndShape" children are accepted. Each one found is stored under its
    // name.
    for (const TXMLNode& s : XMLChildElements(c, {"StartShape", "EndShape"})) (s.Name() == "StartShape" ? start : end) = s;
    if (!start || !end) XMLFail(c, "a morph gradient has a \"StartShape\" and an \"EndShape\" child");
    TGradientColors gs = ReadGradientColors(start, TFlashMorphShape::kMaxGradientColors, unknown_);
    TGradientColors ge = ReadGradientColors(end, TFlashMorphShape::kMaxGradientColors, unknown_);
    // Start colour j morphs into end colour j, so both lists must have the same length. Their
    // ratios are checked separately by ReadGradientColors.
    if (gs.Colors.size() != ge.Colors.size()) XMLFail(c, "the start and end gradients have different numbers of colours");
    // Applies each side's ratios to the matching half of the fill that the gradient setter
    // returns. Both halves are treated as gradient fills.
    auto ratios = [&](TSWFMorphFillStyle& fill) {
      SetRatios(static_cast<TSWFBaseGradientFill&>(*fill.Start), gs.Ratios);
      SetRatios(static_cast<TSWFBaseGradientFill&>(*fill.End), ge.Ratios);
    };
    if (radial) {
      for (const TXMLNode& s : {start, end}) Attributes(s, {"XCenter", "YCenter"});
      // As for plain shapes, each side's centre is read only when that side has "XCenter".
      // Otherwise both of its coordinates are 50.
      auto centre = [&](const TXMLNode& s, const char* a) { return s.HasAttribute("XCenter") ? Percent(s, a) : std::uint8_t{50}; };
      ratios(shape.SetRadialGradient(gs.Colors, ge.Colors, centre(start, "XCenter"), centre(start, "YCenter"),
                                     centre(end, "XCenter"), centre(end, "YCenter")));
    } else {
      for (const TXMLNode& s : {start, end}) Attributes(s, {"Angle"});
      ratios(shape.SetLinearGradient(gs.Colors, ge.Colors, static_cast<float>(ReadXMLFloatOr(start, "Angle", 0)),
                                     static_cast<float>(ReadXMLFloatOr(end, "Angle", 0))));
    }
  } else if (SameText(name, "ImageFill")) {
    Attributes(c, {"Type", "StartScaleX", "StartScaleY", "EndScaleX", "EndScaleY", "File", "IDStr", "ID"});
    XMLChildElements(c, {});
    auto mode = static_cast<TFlashMorphShape::TImageFillMode>(ImageFillMode(c));
    // Each of the four scales defaults to 1 independently and is range-checked by Scale.
    shape.SetImageFill(FillImage(c), mode, Scale(c, "StartScaleX"), Scale(c, "StartScaleY"), Scale(c, "EndScaleX"),
                       Scale(c, "EndScaleY"));
  } else if (SameText(name, "LineStyle")) {
    Attributes(c, {"StartWidth", "EndWidth", "StartColor", "EndColor"});
    XMLChildElements(c, {});
    // A missing start or end colour falls back to the same fixed value a plain shape's line uses.
    auto color = [&](const char* a) { return c.HasAttribute(a) ? ReadXMLRGBA(c, a) : 0xFF000000u; };
    shape.SetLineStyle(Width(c, "StartWidth"), Width(c, "EndWidth"), color("StartColor"), color("EndColor"));
  } else if (SameText(name, "FillStyles") || SameText(name, "LineStyles")) {
    XMLFail(c, "style lists in their SWF form are not supported in a morph shape yet; use the fill and line elements");
  } else {
    XMLFail(c, "is not an element of a morph shape (StartShape, EndShape, SolidColor, LinearGradient, RadialGradient, "
               "ImageFill, LineStyle)");
  }
}

// The morph shape is built in two passes. First the two drawings are read and their bounds set.
// The other children are kept aside and applied as fills afterwards, so a fill may stand before
// the drawings in the document.
void TMovieDescriptionReader::ReadMorphShape(const TXMLNode& node) {
  Attributes(node, {"IDStr", "Depth"});
  TFlashMorphShape& shape = movie_.AddMorphShape();
  Register(node, shape);
  // The drawings first: the fills span the bounds they give, wherever they stand.
  bool haveStart = false, haveEnd = false;
  std::vector<TXMLNode> fills;
  for (const TXMLNode& c : XMLChildElements(node)) {
    const bool start = SameText(c.Name(), "StartShape");
    if (!start && !SameText(c.Name(), "EndShape")) {
      fills.push_back(c);
      continue;
    }
    // The flag belongs to whichever drawing this child is, so a second "StartShape" or "EndShape"
    // fails.
    bool& have = start ? haveStart : haveEnd;
    if (have) XMLFail(c, "is given twice");
    have = true;
    Attributes(c, {"XMin", "YMin", "XMax", "YMax"});
    TFlashEdges& edges = start ? shape.StartEdges() : shape.EndEdges();
    edges.ReadFromXML(c, unknown_);
    TRect r;
    // Explicit bounds need "XMax" or "YMax" to be present, and then both maxima must be given; the
    // minima default to 0. Otherwise the bounds come from the drawing's own extent divided by its
    // UnitFactor. With a factor of 20, a right edge of 2000 becomes 100.
    if (c.HasAttribute("XMax") || c.HasAttribute("YMax")) {
      r = {ReadUnitsOr(c, "XMin", 0), ReadUnitsOr(c, "YMin", 0), ReadUnits(c, "XMax"), ReadUnits(c, "YMax")};
    } else {
      TRect b = edges.GetBounds();
      const int f = edges.UnitFactor();
      r = {b.Left / f, b.Top / f, b.Right / f, b.Bottom / f};
    }
    if (start) shape.SetStartBounds(r.Left, r.Top, r.Right, r.Bottom);
    else shape.SetEndBounds(r.Left, r.Top, r.Right, r.Bottom);
  }
  // Both drawings are required before any fill is applied, since the fills rely on the bounds they
  // set.
  if (!haveStart || !haveEnd) XMLFail(node, "a morph shape has a \"StartShape\" and an \"EndShape\"");
  // Fills run in document order, each through ReadMorphFill, which fails on any element that is
  // not a fill or line style.
  for (const TXMLNode& c : fills) ReadMorphFill(c, shape);
  PlaceAtDepth(node, shape);
}

}  // namespace glint
