// Ordinary mistakes of a first program and what the library does with each: an error that names
// the mistake, or the file the caller evidently meant. Every case once wrote a broken or wrong
// file and reported success.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "movie/SampleMovies.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr TSWFRGBAValue kRed = 0xFF0000FF, kBlue = 0xFFFF0000;  // 0xAABBGGRR

std::unique_ptr<TFlashMovie> NewMovie() {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie->SetVersion(8);
  movie->BackgroundColor().SetRGB(0xFFFFFF);
  return movie;
}

Bytes Save(TBasedSWFStream& movie) {
  TMemoryStream out;
  movie.SaveToStream(out);
  return out.Bytes();
}

Bytes MakeAndSave(TFlashMovie& movie) {
  movie.MakeStream();
  return Save(movie);
}

// The tags of a written file, read back with the library's reader.
struct TReadBack {
  explicit TReadBack(const Bytes& file) {
    TMemoryStream in(file);
    reader.LoadFromStream(in);
    reader.ReadTags();
  }
  std::vector<std::uint16_t> Codes() const {
    std::vector<std::uint16_t> codes;
    for (const auto& rec : reader.TagList) codes.push_back(rec->TagCode);
    return codes;
  }
  template <class T>
  T* Find(int nth = 0) const {
    for (const auto& rec : reader.TagList)
      if (auto* tag = dynamic_cast<T*>(rec->SWFObject()); tag && nth-- == 0) return tag;
    return nullptr;
  }
  TSWFStreamReader reader;
};

// A red rectangle drawn by hand: no bounds given, the gradient or colour set where the case says.
TFlashShape& HandDrawnBox(TFlashMovie& movie, const std::function<void(TFlashShape&)>& styleBefore,
                          const std::function<void(TFlashShape&)>& styleAfter) {
  TFlashShape& shape = movie.AddShape();
  if (styleBefore) styleBefore(shape);
  shape.Edges().MoveTo(20, 20);
  shape.Edges().LineTo(180, 20);
  shape.Edges().LineTo(180, 80);
  shape.Edges().LineTo(20, 80);
  shape.Edges().LineTo(20, 20);
  if (styleAfter) styleAfter(shape);
  return shape;
}

struct TMistakeCase {
  const char* Name;
  // Runs the mistake and returns the file written (when it writes one).
  std::function<Bytes()> Run;
  // Text the error must contain; empty when the mistake is repaired instead.
  std::string Error;
  // Checks the repaired file.
  std::function<void(const Bytes&)> Check;
  // Judge expectations of the repaired file, written beside it (empty: parsed only).
  std::string Expect;
};

const TMistakeCase kCases[] = {
    {"SaveWithoutMakeStream",
     [] {
       auto movie = NewMovie();
       TFlashShape& box = movie->AddRectangle(0, 0, 200, 100);
       box.SetSolidColor(kRed);
       movie->PlaceObject(box, 1);
       movie->ShowFrame();
       return Save(*movie);  // MakeStream forgotten
     },
     "",
     [](const Bytes& file) {
       EXPECT_EQ(TReadBack(file).Codes(), (std::vector<std::uint16_t>{9, 22, 26, 1, 0}));
     },
     R"({"pixels":[{"x":100,"y":50,"rgb":[255,0,0]}]})"},

    {"ReaderMakeStreamBeforeReadTags",
     [] {
       const Bytes original = MakeSampleMovie();
       TMemoryStream in(original);
       TSWFStreamReader reader(in);
       reader.MakeStream();  // ReadTags forgotten
       const Bytes written = Save(reader);
       EXPECT_EQ(written, original);
       return written;
     },
     "", [](const Bytes& file) { EXPECT_EQ(TReadBack(file).Codes(), (std::vector<std::uint16_t>{9, 1, 0})); }, ""},

    {"CharacterlessPlacementMovesWhatStandsThere",
     [] {
       auto movie = NewMovie();
       TFlashShape& box = movie->AddRectangle(0, 0, 40, 40);
       box.SetSolidColor(kBlue);
       movie->PlaceObject(box, 1);
       movie->ShowFrame();
       movie->PlaceObject(1).SetTranslate(150, 50);  // the move flag forgotten
       movie->ShowFrame();
       return MakeAndSave(*movie);
     },
     "",
     [](const Bytes& file) {
       TReadBack back(file);
       auto* move = back.Find<TSWFPlaceObject2>(1);
       ASSERT_NE(move, nullptr);
       EXPECT_TRUE(move->RemoveDepth);
       EXPECT_FALSE(move->HasCharacter);
     },
     // After two frames the box stands at (150, 50) only.
     R"({"frames":2,"pixels":[{"x":170,"y":70,"rgb":[0,0,255]},{"x":20,"y":20,"rgb":[255,255,255]}]})"},

    {"PlacementThatNeitherPlacesNorMoves",
     [] {
       auto movie = NewMovie();
       movie->PlaceObject(movie->AddRectangle(0, 0, 40, 40), 3);
       movie->ShowFrame();
       movie->PlaceObject(3).SetRemoveDepth(false);
       movie->ShowFrame();
       return MakeAndSave(*movie);
     },
     "the placement at depth 3 in frame 2 neither places a character nor moves one", nullptr, ""},

    {"TwoCharactersAtOneDepthInOneFrame",
     [] {
       auto movie = NewMovie();
       movie->PlaceObject(movie->AddRectangle(0, 0, 40, 40), 2);
       movie->PlaceObject(movie->AddCircle(50, 50, 20), 2);
       movie->ShowFrame();
       return MakeAndSave(*movie);
     },
     "characters 1 and 2 are both placed at depth 2 in frame 1", nullptr, ""},

    {"CharacterOfAnotherMovie",
     [] {
       auto other = NewMovie();
       other->AddRectangle(0, 0, 10, 10);
       TFlashShape& foreign = other->AddCircle(5, 5, 5);
       auto movie = NewMovie();
       movie->PlaceObject(foreign, 1);
       return MakeAndSave(*movie);
     },
     "character 2 at depth 1 is not a character of this movie", nullptr, ""},

    {"GradientSetBeforeTheShapeIsDrawn",
     [] {
       auto movie = NewMovie();
       TFlashShape& shape =
           HandDrawnBox(*movie, [](TFlashShape& s) { s.SetLinearGradient(kRed, kBlue, 0); }, nullptr);
       movie->PlaceObject(shape, 1);
       movie->ShowFrame();
       return MakeAndSave(*movie);
     },
     "",
     [](const Bytes& file) {
       TReadBack back(file);
       auto* shape = back.Find<TSWFDefineShape>();
       ASSERT_NE(shape, nullptr);
       EXPECT_EQ(shape->ShapeBounds.GetRect(), (TRect{400, 400, 3600, 1600}));
       ASSERT_EQ(shape->FillStyles.size(), 1u);
       auto& fill = static_cast<TSWFGradientFill&>(*shape->FillStyles[0]);
       // The gradient square (32768 twips wide) spans the 3200 twips of the box, centred on it.
       EXPECT_NEAR(fill.Matrix.GetScaleX(), 3200.0 / 32768.0, 1e-4);
       EXPECT_EQ(fill.Matrix.TranslateX, 2000);
       auto* style = dynamic_cast<TSWFStyleChangeRecord*>(shape->Edges.front().get());
       ASSERT_NE(style, nullptr);
       EXPECT_EQ(style->Fill1, 1);
     },
     // Red on the left, blue on the right.
     R"({"pixels":[{"x":24,"y":50,"rgb":[250,0,5],"tol":24},{"x":176,"y":50,"rgb":[5,0,250],"tol":24}]})"},

    {"HandDrawnShapeWithoutBounds",
     [] {
       auto movie = NewMovie();
       TFlashShape& shape = HandDrawnBox(*movie, nullptr, [](TFlashShape& s) { s.SetSolidColor(kBlue); });
       movie->PlaceObject(shape, 1);
       movie->ShowFrame();
       return MakeAndSave(*movie);
     },
     "",
     [](const Bytes& file) {
       TReadBack back(file);
       auto* shape = back.Find<TSWFDefineShape>();
       ASSERT_NE(shape, nullptr);
       EXPECT_EQ(shape->ShapeBounds.GetRect(), (TRect{400, 400, 3600, 1600}));
     },
     R"({"pixels":[{"x":100,"y":50,"rgb":[0,0,255]},{"x":10,"y":10,"rgb":[255,255,255]}]})"},

    {"ExactFontFamilyThatIsNotInstalled",
     [] {
       auto movie = NewMovie();
       movie->AddFont("No Such Family Glint", {.Size = 12, .ExactFamily = true});
       return MakeAndSave(*movie);
     },
     "font family \"No Such Family Glint\" is not installed", nullptr, ""},

    {"StaticTextWithoutFont",
     [] {
       auto movie = NewMovie();
       movie->AddText("Hello", kRed, nullptr, TRect{0, 0, 100, 20});
       return MakeAndSave(*movie);
     },
     "AddText: a static text needs a font", nullptr, ""},
};

class Mistakes : public ::testing::TestWithParam<TMistakeCase> {};

TEST_P(Mistakes, NamedOrRepaired) {
  const TMistakeCase& c = GetParam();
  if (!c.Error.empty()) {
    try {
      c.Run();
      FAIL() << "no error; expected one containing: " << c.Error;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.Error), std::string::npos) << e.what();
    }
    return;
  }
  const Bytes file = c.Run();
  c.Check(file);
  const std::string name = std::string("mistake-") + c.Name + ".swf";
  WriteOutput(name, file);
  if (!c.Expect.empty()) WriteExpect(name, c.Expect);
}

INSTANTIATE_TEST_SUITE_P(Table, Mistakes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The reader's tags are read at the first edit too, and what is put in lands where it is asked.
TEST(ReadMovieEditing, BackgroundColourAndATagWithoutRecordsByHand) {
  TMemoryStream in(MakeSampleMovie());
  TSWFStreamReader reader(in);
  reader.SetBackgroundColor(0x20, 0x40, 0x60);
  auto label = std::make_unique<TSWFFrameLabel>("start");
  reader.AddTagToFrame(1, std::move(label));
  EXPECT_EQ(TReadBack(Save(reader)).Codes(), (std::vector<std::uint16_t>{9, 1, 0}))
      << "saved before MakeStream: the body as loaded";
  reader.MakeStream();
  const Bytes file = Save(reader);
  TReadBack back(file);
  EXPECT_EQ(back.Codes(), (std::vector<std::uint16_t>{9, 43, 1, 0}));
  auto* color = back.Find<TSWFSetBackgroundColor>();
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->Color.GetRGBRec().R, 0x20);
  EXPECT_EQ(color->Color.GetRGBRec().B, 0x60);
  WriteOutput("mistake-edited-read-movie.swf", file);
  WriteExpect("mistake-edited-read-movie.swf", R"({"pixels":[{"x":100,"y":100,"rgb":[32,64,96]}]})");
}

TEST(ReadMovieEditing, ColourAddedWhereThereIsNoneAndTagsInsertedByIndex) {
  auto movie = NewMovie();
  movie->Clear();  // no background colour
  movie->ShowFrame(2);
  TSWFStreamReader reader;
  {
    TMemoryStream in(MakeAndSave(*movie));
    reader.LoadFromStream(in);
  }
  reader.InsertTag(100, std::make_unique<TSWFFrameLabel>("end"));  // past the end: appended
  reader.SetBackgroundColor(1, 2, 3);
  ASSERT_EQ(reader.TagList.size(), 5u);
  EXPECT_EQ(reader.TagList[0]->TagCode, 9);
  EXPECT_EQ(reader.TagList[4]->TagCode, 43);
  EXPECT_EQ(reader.TagList[4]->FrameNumber, 3);
}

TEST(ReadMovieEditing, RecordsAddedBeforeTheTagsAreReadAreRefused) {
  TMemoryStream in(MakeSampleMovie());
  TSWFStreamReader reader(in);
  reader.TagList.push_back(std::make_unique<TSWFTagInfo>(1, true));
  EXPECT_THROW(reader.MakeStream(), std::logic_error);
}

// A family that is not installed is replaced, and the font says so; device names never are.
TEST(FontFallback, IsExposed) {
  auto movie = NewMovie();
  EXPECT_TRUE(movie->AddFont("No Such Family Glint", {.Size = 12}).IsFallback());
  EXPECT_FALSE(movie->AddFont("DejaVu Sans", {.Size = 12, .ExactFamily = true}).IsFallback());
  TFlashFont& device = movie->AddFont("_sans", {.Bold = true, .Size = 14});
  EXPECT_TRUE(device.AsDevice);
  EXPECT_TRUE(device.Bold);
  EXPECT_FALSE(device.IsFallback());
  EXPECT_EQ(device.GetSize(), 14);
}

// Correct programs keep their files: a move given explicitly, a replacement at an occupied depth,
// and a placement again after its depth was cleared.
TEST(Placements, CorrectUsesStayAccepted) {
  auto movie = NewMovie();
  TFlashShape& a = movie->AddRectangle(0, 0, 10, 10);
  TFlashShape& b = movie->AddCircle(5, 5, 5);
  movie->PlaceObject(a, 1);
  movie->PlaceObject(b, 1).SetRemoveDepth(true);
  movie->RemoveObject(1);
  movie->PlaceObject(a, 1);
  movie->ShowFrame();
  movie->PlaceObject(b, 1).SetRemoveDepth(true);
  movie->ShowFrame();
  EXPECT_NO_THROW(movie->MakeStream());
  // A text field needs no font.
  EXPECT_NO_THROW(movie->AddDynamicText("v", "x", kRed, nullptr, TRect{0, 0, 10, 10}));
}

}  // namespace
}  // namespace glint::test
