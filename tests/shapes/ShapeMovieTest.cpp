// One movie holding a table of shapes, one per primitive and fill kind, for the judges: the
// screenshot must show each fill colour inside its shape and the background just outside, and the
// parser must read the bounds and styles that were written.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "movie/FlashEdges.h"
#include "shapes/ShapeTestUtil.h"
#include "support/TestSupport.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/ControlTags.h"

namespace glint {
namespace {

// The smallest movie writer: a list of tags, written in order and closed by End.
class TTagMovie : public TBasedSWFStream {
 public:
  int FrameIndex(int) override { return 0; }
  void MoveResource(int, int, int) override {}
  void MakeStream() override {
    GetBodyStream().Clear();
    TBitsEngine be(GetBodyStream());
    for (auto& t : Tags) t->WriteToStream(be);
    TSWFEnd().WriteToStream(be);
  }
  std::vector<std::unique_ptr<TSWFObject>> Tags;
};

// PlaceObject2 with a character and a translation: flags HasCharacter | HasMatrix.
std::unique_ptr<TSWFObject> PlaceAt(std::uint16_t depth, std::uint16_t id, std::int32_t x, std::int32_t y) {
  auto tag = std::make_unique<TSWFRawBodyTag>(26);
  TMemoryStream body;
  TBitsEngine be(body);
  be.WriteByte(0x06);
  be.WriteWord(depth);
  be.WriteWord(id);
  be.WriteMatrix(MakeMatrixRec(false, false, 0, 0, 0, 0, x, y));
  tag->Data = body.Bytes();
  return tag;
}

struct Px {
  int x, y;
};

enum class Fill { Solid, Linear, Radial, Focal };

struct ShapeCase {
  const char* name;
  std::uint16_t code;
  Fill fill;
  std::uint32_t color;   // 0xRRGGBB: the solid colour, or the first gradient colour
  std::uint32_t color2;  // the last gradient colour
  std::function<void(TFlashEdges&)> draw;  // in a local 80 x 80 pixel box, twips
  std::vector<Px> inside;                  // local pixels with `color`
  std::vector<Px> inside2;                 // local pixels with `color2`
  std::vector<Px> outside;                 // local pixels with the background
};

constexpr int T = 20;  // twips per pixel

std::vector<ShapeCase> Cases() {
  using E = TFlashEdges;
  return {
      {"rectangle", 2, Fill::Solid, 0xE02020, 0, [](E& e) { e.Rectangle(80 * T, 80 * T); },
       {{40, 40}, {5, 5}, {75, 75}}, {}, {{-5, 40}, {85, 40}, {40, 85}}},
      {"square", 22, Fill::Solid, 0x20A020, 0, [](E& e) { e.Square(0, 0, 80 * T, 60 * T); },
       {{30, 30}, {55, 55}}, {}, {{65, 30}, {30, 65}}},
      {"roundrect", 32, Fill::Solid, 0x2040E0, 0, [](E& e) { e.RoundRect(80 * T, 80 * T, 20 * T); },
       {{40, 40}, {10, 40}}, {}, {{2, 2}, {85, 40}}},
      {"ellipse", 83, Fill::Solid, 0xF08000, 0, [](E& e) { e.Ellipse(80 * T, 50 * T); },
       {{40, 25}, {10, 25}}, {}, {{2, 2}, {40, 54}}},
      {"circle", 22, Fill::Solid, 0x8020A0, 0, [](E& e) { e.Circle(40 * T, 40 * T, 40 * T); },
       {{40, 40}, {40, 10}}, {}, {{5, 5}, {40, 85}}},
      {"diamond", 32, Fill::Solid, 0x009090, 0, [](E& e) { e.MoveTo(40 * T, 0); e.Diamond(80 * T, 80 * T); },
       {{40, 40}, {40, 10}}, {}, {{8, 8}, {72, 72}}},
      {"pie", 32, Fill::Solid, 0xA06000, 0, [](E& e) { e.MoveTo(40 * T, 40 * T); e.Pie(40 * T, 40 * T, 0, 270); },
       {{20, 60}, {60, 60}}, {}, {{60, 20}, {40, 85}}},
      {"arc", 22, Fill::Solid, 0x606060, 0, [](E& e) { e.Arc(40 * T, 20 * T, 40 * T, 40 * T, 0, 180, true); },
       {{40, 40}, {40, 25}}, {}, {{40, 15}, {5, 55}}},
      {"star", 2, Fill::Solid, 0xC00060, 0, [](E& e) { e.Star(40 * T, 40 * T, 40 * T, 16 * T, 5); },
       {{40, 40}, {40, 30}}, {}, {{40, 70}, {5, 5}}},
      {"curvedstar", 83, Fill::Solid, 0x3070B0, 0, [](E& e) { e.Star(40 * T, 40 * T, 40 * T, 16 * T, 5, true); },
       {{40, 40}, {40, 30}}, {}, {{40, 75}, {5, 5}}},
      {"polygon", 22, Fill::Solid, 0x70A000, 0, [](E& e) { e.Polygon({{0, 80 * T}, {40 * T, 0}, {80 * T, 80 * T}}); },
       {{40, 50}}, {}, {{5, 5}, {75, 5}}},
      {"cubicbezier", 32, Fill::Solid, 0xB03030, 0,
       [](E& e) { e.MoveTo(0, 80 * T); e.CubicBezier({0, 0}, {80 * T, 0}, {80 * T, 80 * T}); e.CloseShape(); },
       {{40, 50}, {40, 30}}, {}, {{40, 10}, {2, 2}}},
      {"linear", 22, Fill::Linear, 0xFF0000, 0x0000FF, [](E& e) { e.Rectangle(80 * T, 80 * T); },
       {{8, 40}}, {{72, 40}}, {{85, 40}, {40, 85}}},
      {"radial", 32, Fill::Radial, 0x00C800, 0x960096, [](E& e) { e.Circle(40 * T, 40 * T, 40 * T); },
       {{40, 40}}, {{40, 72}, {72, 40}}, {{5, 5}, {85, 40}}},
      {"focal", 83, Fill::Focal, 0xFFC800, 0x0000A0, [](E& e) { e.Circle(40 * T, 40 * T, 40 * T); },
       {{28, 40}}, {{40, 72}, {72, 40}}, {{5, 5}, {85, 40}}},
  };
}

TSWFRGBAValue Rgba(std::uint32_t rgb) { return MakeSWFRGBA(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255); }

// The gradient fills map the 32768-twip gradient square onto a smaller area centred on the shape,
// so that the colours beyond it are the pure end colours.
std::unique_ptr<TSWFFillStyle> MakeFill(const ShapeCase& c) {
  if (c.fill == Fill::Solid) {
    auto f = std::make_unique<TSWFColorFill>();
    f->Color.SetRGBA(Rgba(c.color));
    return f;
  }
  std::uint8_t type = c.fill == Fill::Linear ? 0x10 : c.fill == Fill::Radial ? 0x12 : 0x13;
  auto f = CreateFillStyle(type);
  f->FillStyleType = type;
  auto& g = dynamic_cast<TSWFGradientFill&>(*f);
  double span = (c.fill == Fill::Linear ? 40.0 : 48.0) * T / 32768.0;  // 40 px wide, or 24 px radius
  g.Matrix.SetScale(span, span);
  g.Matrix.SetTranslate(40 * T, 40 * T);
  g.AddGradient(0, Rgba(c.color));
  g.AddGradient(c.fill == Fill::Linear ? 0 : 60, Rgba(c.color));
  g.AddGradient(255, Rgba(c.color2));
  if (auto* focal = dynamic_cast<TSWFFocalGradientFill*>(f.get())) focal->SetFocalRatio(-0.5);
  return f;
}

std::string PixelJson(int x, int y, std::uint32_t rgb) {
  std::ostringstream o;
  o << "{\"x\":" << x << ",\"y\":" << y << ",\"rgb\":[" << (rgb >> 16) << "," << ((rgb >> 8) & 0xFF) << ","
    << (rgb & 0xFF) << "],\"tol\":24}";
  return o.str();
}

TEST(ShapeMovie, TableOfPrimitivesAndFills) {
  TTagMovie movie;
  movie.SetVersion(8);
  movie.SetMovieRectTwips({0, 0, 640 * T, 400 * T});
  movie.SetFrameRate(12);
  auto bg = std::make_unique<TSWFSetBackgroundColor>();
  bg->Color.SetRGB(0xFFFFFF);
  movie.Tags.push_back(std::move(bg));

  std::vector<std::string> pixels, parser;
  auto cases = Cases();
  std::uint16_t id = 1;
  for (std::size_t i = 0; i < cases.size(); ++i, ++id) {
    const auto& c = cases[i];
    auto obj = CreateTagObject(c.code);
    auto& shape = dynamic_cast<TSWFDefineShape&>(*obj);
    shape.CharacterId = id;
    shape.FillStyles.push_back(MakeFill(c));
    TFlashEdges edges(shape.Edges);
    static_cast<TSWFStyleChangeRecord&>(*shape.Edges[0]).SetFill1(1);
    c.draw(edges);
    edges.EndShape();
    TRect b = edges.GetBounds();
    shape.ShapeBounds.SetRect(b);
    if (auto* s4 = dynamic_cast<TSWFDefineShape4*>(&shape)) s4->EdgeBounds.SetRect(b);
    movie.Tags.push_back(std::move(obj));

    int cellX = 20 + 120 * static_cast<int>(i % 5), cellY = 20 + 120 * static_cast<int>(i / 5);
    movie.Tags.push_back(PlaceAt(id, id, cellX * T, cellY * T));
    for (auto p : c.inside) pixels.push_back(PixelJson(cellX + p.x, cellY + p.y, c.color));
    for (auto p : c.inside2) pixels.push_back(PixelJson(cellX + p.x, cellY + p.y, c.color2));
    for (auto p : c.outside) pixels.push_back(PixelJson(cellX + p.x, cellY + p.y, 0xFFFFFF));

    // Tag i*2+1 is the shape (tag 0 is the background colour).
    std::string tag = "tags." + std::to_string(1 + 2 * i) + ".";
    std::ostringstream bounds;
    bounds << "{\"x_min\":" << b.Left << ",\"x_max\":" << b.Right << ",\"y_min\":" << b.Top << ",\"y_max\":" << b.Bottom << "}";
    parser.push_back("{\"path\":\"" + tag + "id\",\"equals\":" + std::to_string(id) + "}");
    parser.push_back("{\"path\":\"" + tag + "bounds\",\"equals\":" + bounds.str() + "}");
    std::string fill = tag + "shape.initialStyles.fill.0.";
    if (c.fill == Fill::Solid) {
      parser.push_back("{\"path\":\"" + fill + "type\",\"equals\":\"Solid\"}");
      parser.push_back("{\"path\":\"" + fill + "color.r\",\"equals\":" + std::to_string(c.color >> 16) + "}");
      parser.push_back("{\"path\":\"" + fill + "color.b\",\"equals\":" + std::to_string(c.color & 0xFF) + "}");
    } else {
      const char* type = c.fill == Fill::Linear ? "LinearGradient" : c.fill == Fill::Radial ? "RadialGradient" : "FocalGradient";
      parser.push_back("{\"path\":\"" + fill + "type\",\"equals\":\"" + type + "\"}");
      parser.push_back("{\"path\":\"" + fill + "gradient.colors.2.ratio\",\"equals\":255}");
      parser.push_back("{\"path\":\"" + fill + "gradient.colors.2.color.b\",\"equals\":" + std::to_string(c.color2 & 0xFF) + "}");
      // Players read the focal point as signed 8.8: -0.5 is -128.
      if (c.fill == Fill::Focal) parser.push_back("{\"path\":\"" + fill + "focalPoint\",\"equals\":-128}");
    }
  }
  movie.Tags.push_back(std::make_unique<TSWFObject>(1));  // ShowFrame
  movie.MakeStream();
  movie.SetFrameCount(1);
  TMemoryStream file;
  movie.SaveToStream(file);

  const std::string name = "shapes_table.swf";
  test::WriteOutput(name, file.Bytes());
  std::string json = "{\"pixels\":[";
  for (std::size_t i = 0; i < pixels.size(); ++i) json += (i ? "," : "") + pixels[i];
  json += "],\"parser\":[";
  for (std::size_t i = 0; i < parser.size(); ++i) json += (i ? "," : "") + parser[i];
  json += "]}";
  test::WriteExpect(name, json);

  // Our own reader agrees with what was written: every shape tag reads back to the same body.
  for (auto& t : movie.Tags) {
    auto* shape = dynamic_cast<TSWFDefineShape*>(t.get());
    if (!shape) continue;
    auto body = test::ShapeBody(*shape);
    auto back = test::ReadShape(shape->TagCode, body);
    EXPECT_EQ(test::ShapeBody(*back), body) << shape->CharacterId;
  }
}

}  // namespace
}  // namespace glint
