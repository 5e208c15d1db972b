// Movies built from XML movie descriptions: one description per element kind, read back with the
// library's reader and judged by swf-parser (and Ruffle where pixels or traces show the result);
// a table of mistaken and hostile descriptions, each an error naming the element and its line; and
// `glint build` run end to end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ActionScript_Compiler/DescribedMovie.h"
#include "movie/FlashObjects.h"
#include "movie/MovieDescription.h"
#include "platform/Streams.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"
#include "swf/xml/XMLRecords.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace glint;

namespace {

// A scratch folder per test with the description and its data files.
class TScratch {
 public:
  // Removes whatever an earlier run left, then makes the folder with its parents. Descriptions are
  // written into this folder, so their relative File attributes name files beside them.
  explicit TScratch(const std::string& name) : dir_(fs::path(test::OutputDir()).parent_path() / "test-scratch" / "xmldesc" / name) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Joins the name under the folder; the name is not checked, so "classes/Greeter.as" lands in a
  // subfolder, which must already exist.
  std::string Path(const std::string& file) const { return (dir_ / file).string(); }
  // Binary mode keeps the text byte for byte. The temporary stream closes at the end of the
  // statement, so the file is complete before its path is returned to the loader.
  std::string Write(const std::string& file, const std::string& text) const {
    std::ofstream(Path(file), std::ios::binary) << text;
    return Path(file);
  }
  // The byte overload writes the generated BMP and WAV data and returns the path, just as the text
  // overload does.
  std::string Write(const std::string& file, const std::vector<std::uint8_t>& bytes) const {
    WriteWholeFile(Path(file), bytes);
    return Path(file);
  }
  // The mistakes test reaches the folder's parent through this to put files outside the
  // description's folder.
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Writes the low 16 bits little-endian, low byte first: 0x1234 gives 34 12. Higher bits are
// dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Two Put16 halves, low half first, so 0x00012345 gives 45 23 01 00.
void Put32(std::vector<std::uint8_t>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 24-bit BMP of one colour.
std::vector<std::uint8_t> SolidBMP(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
  // BMP rows are padded to a multiple of 4 bytes. For w = 2, six pixel bytes round up to 8, so two
  // zeros follow each row. For w = 8, 24 bytes need no padding.
  const int row = (w * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> b{'B', 'M'};
  // File size is the 14-byte file header plus the 40-byte info header (54) plus the padded rows.
  Put32(b, static_cast<unsigned>(54 + row * h));
  // Two reserved 16-bit fields, written as one zero 32-bit value.
  Put32(b, 0);
  // Pixel data starts straight after the 54 header bytes.
  Put32(b, 54);
  // Size of the info header that follows.
  Put32(b, 40);
  Put32(b, static_cast<unsigned>(w));
  // A positive height means rows are stored bottom-up; with one colour the order does not matter.
  Put32(b, static_cast<unsigned>(h));
  Put16(b, 1);
  // One plane, 24 bits per pixel.
  Put16(b, 24);
  // Six zero fields: compression (none), image size, two resolutions, colours used and colours
  // important. 16 bytes so far plus these 24 make up the 40-byte info header.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = 0; y < h; ++y) {
    // BMP stores each pixel as blue, green, red, which is why the arguments are reversed here.
    for (int x = 0; x < w; ++x) b.insert(b.end(), {bl, g, r});
    // Pads each row with zeros up to the rounded row length.
    b.resize(b.size() + static_cast<std::size_t>(row - w * 3), 0);
  }
  return b;
}

// A short 16-bit mono PCM WAV file (a square wave).
std::vector<std::uint8_t> SquareWAV(int samples) {
  std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
  // RIFF size covers everything after this field: "WAVE" (4) plus the fmt chunk (8 + 16) plus the
  // data chunk header (8), which makes 36, plus the samples. For 2000 samples: 36 + 4000 = 4036.
  Put32(b, static_cast<unsigned>(36 + samples * 2));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // fmt chunk of 16 bytes: format 1 (PCM), then 1 channel.
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  // 11025 samples per second; byte rate 22050 = 11025 × 2 bytes; block align 2; 16 bits per
  // sample.
  Put32(b, 11025);
  Put32(b, 22050);
  Put16(b, 2);
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  // Data chunk length in bytes, two per sample.
  Put32(b, static_cast<unsigned>(samples * 2));
  // Switches every 20 samples between +8192 (0x2000) and 0xE000, which is −8192 as a signed 16-bit
  // value. A 40-sample period at 11025 Hz is about 276 Hz.
  for (int i = 0; i < samples; ++i) Put16(b, (i / 20) % 2 ? 0x2000 : 0xE000);
  return b;
}

// Builds the description text into a movie (pixels, 550 x 400 until the root says otherwise).
std::unique_ptr<TFlashMovie> Build(const TScratch& scratch, const std::string& xml, TMovieDescriptionResult* result = nullptr) {
  // Frame of 550 × 400 pixels at 12 fps. The root's XMax, YMax and FPS replace these; the basic
  // test's root gives 200 × 100.
  auto movie = std::make_unique<TFlashMovie>(0, 0, 550, 400, 12, TSystemCoord::Pixels);
  // The text always goes to movie.xml in the scratch folder. Loader exceptions are not caught
  // here, so a description that throws fails the calling test.
  TMovieDescriptionResult r = LoadMovieDescriptionFile(*movie, scratch.Write("movie.xml", xml));
  // The result is copied out only when the caller asks for it; the warnings test reads its
  // Warnings.
  if (result) *result = r;
  return movie;
}

// MakeStream runs before SaveToStream, as it does for every save in this file. The bytes come back
// from memory, and the caller decides where they are written.
std::vector<std::uint8_t> Save(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return out.Bytes();
}

// The movie written, then read back by the library's reader.
struct TReadBack {
  // Where the SWF was written, so failures can be traced to the file.
  std::string Path;
  // Owns the parsed tags. The pointers that Tags returns point into it, so they stay valid only
  // while this TReadBack lives.
  std::unique_ptr<TSWFStreamReader> Reader;
  // Keeps each tag whose object casts to T, in file order: shapes[0] is the first shape defined.
  // Tags of other types are skipped, and so is a null SWFObject.
  template <class T>
  std::vector<T*> Tags() const {
    std::vector<T*> out;
    for (const auto& t : Reader->TagList)
      if (auto* p = dynamic_cast<T*>(t->SWFObject())) out.push_back(p);
    return out;
  }
  // Every tag code in file order, including tags with no matching object type. Used to check which
  // tag comes before which.
  std::vector<std::uint16_t> Codes() const {
    std::vector<std::uint16_t> out;
    for (const auto& t : Reader->TagList) out.push_back(t->TagCode);
    return out;
  }
};

// Makes sure the xmldesc output subfolder exists before writing. A fresh reader parses the written
// file, so the checks see what the file holds, not the in-memory movie.
TReadBack WriteAndRead(TFlashMovie& movie, const std::string& name) {
  fs::create_directories(fs::path(test::OutputDir()) / "xmldesc");
  TReadBack r;
  r.Path = test::WriteOutput("xmldesc/" + name, Save(movie));
  r.Reader = std::make_unique<TSWFStreamReader>(r.Path);
  // Fills TagList, which Tags and Codes walk.
  r.Reader->ReadTags();
  return r;
}

// ---- the first piece: header, shapes, placements, frames, names -------------------------------

TEST(MovieDescription, HeaderShapesPlacementsAndFrames) {
  TScratch s("basic");
  auto movie = Build(s, R"(<?xml version="1.0"?>
<Flash SystemCoord="Pix" XMax="200" YMax="100" FPS="12" Version="8" BgColor="#FFFFFF">
  <Shape IDStr="box" Color="#FF0000">
    <Edges><Rectangle XMin="10" YMin="10" XMax="90" YMax="60"/></Edges>
  </Shape>
  <Shape IDStr="ball">
    <Edges><Circle XCenter="150" YCenter="50" Radius="30"/></Edges>
    <RadialGradient><C Color="#FF0000FF"/><C Color="#FF0000FF"/><C Color="#FF00FF00"/></RadialGradient>
  </Shape>
  <Place IDStr="box" Depth="3"/>
  <Place IDStr="ball" Depth="4"><Matrix X="5" Y="0"/></Place>
  <Frame Label="start"/>
  <Remove IDStr="box"/>
  <Frame Time="250"/>
</Flash>)");
  // No Compressed attribute on the root, so the saved file is expected to be compressed (CWS
  // below).
  TReadBack r = WriteAndRead(*movie, "basic.swf");
  // 200 x 100 pixels, 12 fps, compressed; 1 + round(2.5 s x 12) frames.
  EXPECT_EQ(r.Reader->MovieRect().Right, 4000);
  // 100 pixels × 20 twips per pixel = 2000.
  EXPECT_EQ(r.Reader->MovieRect().Bottom, 2000);
  EXPECT_FLOAT_EQ(r.Reader->GetFrameRate(), 12);
  EXPECT_EQ(std::string(r.Reader->Signature(), 3), "CWS");
  EXPECT_EQ(r.Reader->FrameCount(), 31);
  auto shapes = r.Tags<TSWFDefineShape>();
  // Definition order: box first, then ball.
  ASSERT_EQ(shapes.size(), 2u);
  // Three gradient records without ratios: 0, 128, 255.
  auto* g = dynamic_cast<TSWFGradientFill*>(shapes[1]->FillStyles.at(0).get());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GradientCount(), 3);
  // Gradient records are numbered from 1.
  EXPECT_EQ(g->GradientRatio(1), 0);
  EXPECT_EQ(g->GradientRatio(2), 128);
  EXPECT_EQ(g->GradientRatio(3), 255);
  // The box was placed at depth 3, and removing it by name removes depth 3.
  auto places = r.Tags<TSWFPlaceObject2>();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0]->Depth, 3);
  // The placement refers to the box by its resolved character ID, not by name.
  EXPECT_EQ(places[0]->CharacterId, shapes[0]->CharacterId);
  EXPECT_EQ(places[1]->Matrix().TranslateX, 100);  // 5 pixels
  auto removes = r.Tags<TSWFRemoveObject2>();
  ASSERT_EQ(removes.size(), 1u);
  // Removing by name finds the depth at which that name was placed.
  EXPECT_EQ(removes[0]->Depth, 3);
  auto labels = r.Tags<TSWFFrameLabel>();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->Name, "start");
  // Checks recorded for the external judges. (50,35) lies inside the red box and (5,5) is white
  // background. The ball's centre 150,50 moved by X=5 gives 155,50, so that point shows the blue
  // inner colours. At y = 23 the point is 27 of the 30-pixel radius from the centre, near the
  // green outer colour, hence the wider tolerance.
  test::WriteExpect("xmldesc/basic.swf", R"({"pixels": [
    {"x": 50, "y": 35, "rgb": [255, 0, 0]}, {"x": 5, "y": 5, "rgb": [255, 255, 255]},
    {"x": 155, "y": 50, "rgb": [0, 0, 255], "tol": 40}, {"x": 155, "y": 23, "rgb": [0, 255, 0], "tol": 60}],
    "parser": [{"path": "header.frame_count", "equals": 31}]})");
}

TEST(MovieDescription, TwipsDescriptionAndDrawingCommands) {
  TScratch s("twips");
  // Compressed="false" gives the uncompressed FWS signature checked below.
  auto movie = Build(s, R"(<SWF SystemCoord="twips" XMax="4000" YMax="2000" Compressed="false">
  <Shape IDStr="poly" XMin="0" YMin="0" XMax="2000" YMax="2000">
    <Edges>
      <MoveTo X="200" Y="200"/><LineTo X="1800" Y="200"/><CurveTo ControlX="1800" ControlY="1800" AnchorX="200" AnchorY="1800"/>
      <CloseShape/>
      <Polygon><P X="2200" Y="200"/><P X="3800" Y="200"/><P X="3000" Y="1800"/></Polygon>
      <Star XCenter="1000" YCenter="1000" R1="300" R2="150" Points="5"/>
      <RoundRect XMin="100" YMin="100" XMax="500" YMax="400" Radius="50"/>
      <Pie XCenter="3000" YCenter="1000" Radius="200" StartAngle="0" EndAngle="90"/>
      <Arc XCenter="3000" YCenter="1000" RadiusX="300" RadiusY="200" StartAngle="0" EndAngle="180" Closed="true"/>
      <CubicBezier X0="0" Y0="0" X1="100" Y1="0" X2="200" Y2="100" X3="200" Y3="200"/>
      <Ring XCenter="1000" YCenter="1000" R1="100" R2="50"/>
      <Square X1="10" Y1="10" Side="30"/>
    </Edges>
    <LinearGradient Angle="90"><C Color="#FFFF0000" Ratio="10"/><C Color="#FF0000FF" Ratio="200"/></LinearGradient>
    <LineStyle Width="40" Color="#FF000000" Ext="5,3"/>
  </Shape>
  <Place IDStr="poly" Depth="1"/>
  <Frame/>
</SWF>)");
  // With twips as the unit, description numbers are used unscaled.
  EXPECT_EQ(movie->CoordFactor(), 1);
  TReadBack r = WriteAndRead(*movie, "twips.swf");
  EXPECT_EQ(std::string(r.Reader->Signature(), 3), "FWS");
  auto shapes = r.Tags<TSWFDefineShape>();
  ASSERT_EQ(shapes.size(), 1u);
  // Bounds are in the movie's units (twips here), as the element gives them.
  EXPECT_EQ(shapes[0]->ShapeBounds.XMax(), 2000 + 20);  // and half the 40-twip line
  auto* g = dynamic_cast<TSWFGradientFill*>(shapes[0]->FillStyles.at(0).get());
  ASSERT_NE(g, nullptr);
  // Explicit ratios are kept as given, not spread evenly.
  EXPECT_EQ(g->GradientRatio(1), 10);
  EXPECT_EQ(g->GradientRatio(2), 200);
  // Each drawing command yields several edges, so only a loose lower bound is checked.
  EXPECT_GT(shapes[0]->Edges.size(), 40u);
}

TEST(MovieDescription, SpritesActionsAndRawTags) {
  TScratch s("sprites");
  auto movie = Build(s, R"(<Flash SystemCoord="Pix" XMax="100" YMax="100">
  <Shape IDStr="dot" Color="#00FF00"><Edges><Rectangle XMin="0" YMin="0" XMax="20" YMax="20"/></Edges></Shape>
  <Sprite IDStr="clip">
    <Place IDStr="dot" Depth="1"/>
    <Actions><Push><Variable Type="str">in the sprite</Variable></Push><Trace/></Actions>
    <Frame Label="one"/>
    <Remove Depth="1"/>
    <Frame/>
    <InitActions><Push><Variable Type="str">init</Variable></Push><Trace/></InitActions>
  </Sprite>
  <Place IDStr="clip" Depth="2" Name="c"/>
  <FrameLabel Name="raw"/>
  <Actions><Push><Variable Type="str">main</Variable></Push><Trace/></Actions>
  <Frame/>
</Flash>)");
  TReadBack r = WriteAndRead(*movie, "sprites.swf");
  auto sprites = r.Tags<TSWFDefineSprite>();
  ASSERT_EQ(sprites.size(), 1u);
  // The sprite's two Frame elements give it two frames.
  EXPECT_EQ(sprites[0]->FrameCount, 2);
  // One DoInitAction for the sprite, though its InitActions element comes after its last frame.
  EXPECT_EQ(r.Tags<TSWFDoInitAction>().size(), 1u);
  auto labels = r.Tags<TSWFFrameLabel>();
  ASSERT_EQ(labels.size(), 1u);
  // The raw top-level FrameLabel is passed through. The sprite's "one" label is not counted here,
  // since Tags walks only the top-level tags.
  EXPECT_EQ(labels[0]->Name, "raw");
  // Expected order: the sprite's init actions, then its first-frame script, then the root frame's
  // script.
  test::WriteExpect("xmldesc/sprites.swf", R"({"trace": ["init", "in the sprite", "main"]})");
}

TEST(MovieDescription, ImagesFillsAndTexts) {
  TScratch s("media");
  // An 8 × 8 BMP, pure blue (r and g zero, b 255).
  s.Write("blue.bmp", SolidBMP(8, 8, 0, 0, 255));
  auto movie = Build(s, R"(<Flash SystemCoord="Pix" XMax="200" YMax="100" BgColor="#FFFFFF">
  <Image IDStr="logo" File="blue.bmp"/>
  <Shape IDStr="tile"><Edges><Rectangle XMin="0" YMin="0" XMax="40" YMax="40"/></Edges><ImageFill IDStr="logo" Type="tile"/></Shape>
  <Font IDStr="sans" Name="_sans" Size="20"/>
  <Text IDStr="hello" FontIDStr="sans" XMin="50" YMin="10" XMax="190" YMax="40" Color="#FF0000"><Value>Hello <![CDATA[world]]></Value></Text>
  <Text IDStr="plain" XMin="50" YMin="50" Align="center"><Font Name="_sans" Size="12"/><Value>black</Value></Text>
  <Place IDStr="tile" Depth="1"/>
  <Place IDStr="hello" Depth="2"/>
  <Place IDStr="plain" Depth="3"/>
  <Frame/>
</Flash>)");
  TReadBack r = WriteAndRead(*movie, "media.swf");
  auto shapes = r.Tags<TSWFDefineShape>();
  ASSERT_EQ(shapes.size(), 1u);
  // The tile's fill must be an image fill that refers to the imported bitmap.
  auto* fill = dynamic_cast<TSWFImageFill*>(shapes[0]->FillStyles.at(0).get());
  ASSERT_NE(fill, nullptr);
  auto texts = r.Tags<TSWFDefineEditText>();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->InitialText, "Hello world");  // text and CDATA read as one
  EXPECT_EQ(texts[1]->TextColor().GetRGBA(), 0xFF000000u);  // opaque black when no colour is given
  EXPECT_EQ(texts[1]->Align, TFlashText::kAlignCenter);
  // (20,20) lies inside the 40 × 40 tiled square. (45,80) is outside it and below both texts'
  // boxes, so it shows the white background.
  test::WriteExpect("xmldesc/media.swf", R"({"pixels": [{"x": 20, "y": 20, "rgb": [0, 0, 255]},
    {"x": 45, "y": 80, "rgb": [255, 255, 255]}]})");
  // The image's character comes before the shape that fills with it.
  std::vector<std::uint16_t> codes = r.Codes();
  // In the SWF format, code 20 is DefineBitsLossless and code 22 is DefineShape2; the bitmap tag
  // must come first.
  EXPECT_LT(std::find(codes.begin(), codes.end(), 20) - codes.begin(),
            std::find(codes.begin(), codes.end(), 22) - codes.begin());
}

TEST(MovieDescription, SoundsButtonsAndMorphShapes) {
  TScratch s("sound");
  // 2000 samples, about 0.18 s at 11025 Hz.
  s.Write("beep.wav", SquareWAV(2000));
  auto movie = Build(s, R"(<Flash SystemCoord="Pix" XMax="200" YMax="100" Version="8">
  <Sound IDStr="beep" File="beep.wav" Start="true" SyncNoMultiple="true"/>
  <Shape IDStr="up" Color="#0000FF"><Edges><Rectangle XMin="0" YMin="0" XMax="50" YMax="30"/></Edges></Shape>
  <Button IDStr="b" SndPressStr="beep" Depth="1">
    <ButtonRecord IDStr="up" Depth="1" State="Up, Over, Down, HitTest"><Matrix X="10" Y="10"/></ButtonRecord>
    <Actions Event="OverDownToOverUp"><Push><Variable Type="str">released</Variable></Push><Trace/></Actions>
  </Button>
  <MorphShape IDStr="m">
    <StartShape><Rectangle XMin="0" YMin="0" XMax="20" YMax="20"/></StartShape>
    <EndShape><Rectangle XMin="100" YMin="50" XMax="180" YMax="90"/></EndShape>
    <SolidColor StartColor="#FFFF0000" EndColor="#FF00FF00"/>
    <LineStyle StartWidth="1" EndWidth="3" StartColor="#FF000000" EndColor="#FF000000"/>
  </MorphShape>
  <Place IDStr="m" Depth="2" Ratio="0"/>
  <Frame/>
  <Place Depth="2" Ratio="65535"/>
  <Frame/>
</Flash>)");
  TReadBack r = WriteAndRead(*movie, "sound.swf");
  auto sounds = r.Tags<TSWFStartSound>();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0]->SyncNoMultiple);
  auto defines = r.Tags<TSWFDefineSound>();
  ASSERT_EQ(defines.size(), 1u);
  // The StartSound tag names the sound that DefineSound defined.
  EXPECT_EQ(sounds[0]->SoundId, defines[0]->SoundId);
  auto buttonSounds = r.Tags<TSWFDefineButtonSound>();
  // The button's SndPressStr becomes one DefineButtonSound tag.
  ASSERT_EQ(buttonSounds.size(), 1u);
  EXPECT_EQ(r.Tags<TSWFDefineMorphShape>().size(), 1u);
  auto places = r.Tags<TSWFPlaceObject2>();
  // Three placements: the button (its Depth attribute places it), the morph shape at ratio 0, and
  // the morph shape's second placement.
  ASSERT_EQ(places.size(), 3u);
  // The second placement of the morph shape moves it (no character) to the end ratio.
  EXPECT_FALSE(places[2]->HasCharacter);
  EXPECT_TRUE(places[2]->RemoveDepth);
  EXPECT_EQ(places[2]->Ratio, 65535);
  auto buttons = r.Tags<TSWFDefineButton2>();
  ASSERT_EQ(buttons.size(), 1u);
  // (30,20) falls on the blue up-state shape, a 50 × 30 shape offset by 10,10. (140,70) lies in
  // the end rectangle 100..180 × 50..90 at ratio 65535, in the end colour green. A move and then a
  // click on the button release it, which runs the OverDownToOverUp script.
  test::WriteExpect("xmldesc/sound.swf", R"({"frames": 2, "pixels": [{"x": 30, "y": 20, "rgb": [0, 0, 255]},
    {"x": 140, "y": 70, "rgb": [0, 255, 0], "tol": 30}],
    "input": [{"after": 1, "mouse": "move", "x": 30, "y": 20}, {"after": 1, "mouse": "click", "x": 30, "y": 20}],
    "trace": ["released"]})");
}

TEST(MovieDescription, MetafileDrawsIntoTheMovie) {
  // The fixture is copied into the scratch folder, because files outside the description's folder
  // are refused.
  const fs::path emf = fs::path(GLINT_SOURCE_DIR) / "tests/canvas/fixtures/shapes.emf";
  TScratch s("metafile");
  fs::copy_file(emf, s.Path("shapes.emf"));
  auto movie = Build(s, R"(<Flash SystemCoord="Pix" XMax="300" YMax="300">
  <Metafile File="shapes.emf" Depth="1"/>
  <Frame/>
</Flash>)");
  TReadBack r = WriteAndRead(*movie, "metafile.swf");
  // Only checks that the metafile produced at least one shape.
  EXPECT_FALSE(r.Tags<TSWFDefineShape>().empty());
}

TEST(MovieDescription, UnknownAttributesAreWarnedWithTheirPlace) {
  TScratch s("warnings");
  TMovieDescriptionResult result;
  Build(s, "<Flash>\n  <Shape IDStr=\"a\" Colour=\"#FF0000\"><Edges><Rectangle Width=\"5\" Height=\"5\" Heigth=\"6\"/></Edges></Shape>\n</Flash>",
        &result);
  // Exactly two warnings in document order, and loading does not throw.
  ASSERT_EQ(result.Warnings.size(), 2u);
  EXPECT_NE(result.Warnings[0].find("line 2"), std::string::npos) << result.Warnings[0];
  EXPECT_NE(result.Warnings[0].find("\"Colour\""), std::string::npos) << result.Warnings[0];
  EXPECT_NE(result.Warnings[1].find("\"Heigth\""), std::string::npos) << result.Warnings[1];
}

TEST(MovieDescription, VideoIsAddedAndPlacedByName) {
  TScratch s("video");
  // Makes a 64 × 48 FLV test pattern lasting 0.5 s at 12 fps (six frames) with the flv1 codec. All
  // of ffmpeg's output is discarded.
  const std::string make = "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=12:duration=0.5 -c:v flv1 -y -f flv '" +
                           s.Path("clip.flv") + "' >/dev/null 2>&1";
  // A missing or failing ffmpeg skips the test instead of failing it.
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ffmpeg could not make an FLV file";
  auto movie = Build(s, R"(<Flash SystemCoord="Pix" XMax="100" YMax="100">
  <Video IDStr="v" File="clip.flv" Depth="1" X="10" Y="20"/>
  <Frame/>
  <PlaceVideo IDStr="v" Depth="2" X="30" Y="40"/>
  <Frame Repeat="3"/>
</Flash>)");
  TReadBack r = WriteAndRead(*movie, "video.swf");
  EXPECT_EQ(r.Tags<TSWFDefineVideoStream>().size(), 1u);
  // The root has four frames (one plus Repeat="3"), so at least four video frames are expected.
  EXPECT_GE(r.Tags<TSWFVideoFrame>().size(), 4u);
  auto places = r.Tags<TSWFPlaceObject2>();
  ASSERT_FALSE(places.empty());
  // The first placement comes from the Video element's X of 10 pixels, which is 200 twips.
  EXPECT_EQ(places[0]->Matrix().TranslateX, 200);
}

// ---- mistakes -------------------------------------------------------------------------------

struct TBadCase {
  // Shown by SCOPED_TRACE, so a failure names its case.
  const char* Name;
  std::string Body;    // the root's children (the root is line 1, the body starts on line 2)
  const char* Error;   // part of the message
  int Line;            // line the message names (0: not checked)
  const char* Root = R"(<Flash SystemCoord="Pix" XMax="100" YMax="100">)";
};

const char* const kBox = R"(<Shape IDStr="box" Color="#FF0000"><Edges><Rectangle Width="10" Height="10"/></Edges></Shape>)";

// Another SWF file imported as a sprite is named and placed like any sprite; as a resource it only
// brings its characters.
TEST(MovieDescription, ExternalMoviesAreImported) {
  TScratch s("external");
  {
    // Built inside a block so the scratch movie and its stream are gone once other.swf is written.
    TFlashMovie other(0, 0, 100, 100, 12, TSystemCoord::Pixels);
    other.SetVersion(8);
    TFlashShape& box = other.AddRectangle(0, 0, 40, 40);
    box.SetSolidColor(MakeSWFRGBA(0, 0xC0, 0, 0xFF));
    other.PlaceObject(box, 1);
    other.ShowFrame();
    other.MakeStream();
    TMemoryStream file;
    other.SaveToStream(file);
    s.Write("other.swf", file.Bytes());
  }
  auto movie = Build(s, R"(<Flash SystemCoord="Pix" XMax="200" YMax="100" BgColor="#FFFFFF">
  <ExternalSWF IDStr="green" File="other.swf" Type="Sprite"/>
  <ExternalSWF File="other.swf" Type="RESOURCE"/>
  <Place IDStr="green" Depth="1"><Matrix X="100" Y="20"/></Place>
  <Frame/>
</Flash>)");
  TReadBack r = WriteAndRead(*movie, "external.swf");
  // Only the Type="Sprite" import becomes a sprite.
  EXPECT_EQ(r.Tags<TSWFDefineSprite>().size(), 1u);
  // Each import of other.swf brings its own copy of the box definition, which makes two shapes.
  EXPECT_EQ(r.Tags<TSWFDefineShape>().size(), 2u);
  // (120,40) lies in the 40 × 40 box moved to 100,20 and shows its green (192). (20,40) stays
  // white, since the resource import is never placed.
  test::WriteExpect("xmldesc/external.swf", R"({"pixels": [{"x": 120, "y": 40, "rgb": [0, 192, 0]},
    {"x": 20, "y": 40, "rgb": [255, 255, 255]}]})");
}

TEST(MovieDescription, MistakesAreErrorsNamingTheElementAndLine) {
  // A std::string, so the case bodies can join it to literals with +.
  const std::string box = kBox;
  const TBadCase cases[] = {
      {"misspelt element", "<Shap IDStr=\"a\"/>", "neither an element of a movie description nor a tag", 2},
      {"unknown name", "<Place IDStr=\"nope\" Depth=\"1\"/>", "no character named \"nope\"", 2},
      {"forward reference", "<Place IDStr=\"box\" Depth=\"1\"/>\n" + box, "no character named \"box\"", 2},
      {"name registered twice", box + "\n" + box, "already given to another character", 3},
      {"names compared exactly", box + "\n<Place IDStr=\"Box\" Depth=\"1\"/>", "no character named \"Box\"", 3},
      {"numeric ID of no character", "<Place ID=\"7\" Depth=\"1\"/>", "no character with ID 7", 2},
      {"builder element with ID", "<Shape ID=\"3\"/>", "\"IDStr\" instead of \"ID\"", 2},
      {"remove of a name never placed", box + "\n<Remove IDStr=\"box\"/>", "was not placed", 3},
      {"file outside the folder", "<Image IDStr=\"i\" File=\"../outside.bmp\"/>", "outside", 2},
      {"absolute file elsewhere", "<Sound IDStr=\"s\" File=\"/etc/passwd\"/>", "outside", 2},
      {"missing file", "<Image IDStr=\"i\" File=\"none.bmp\"/>", "does not exist", 2},
      {"link out of the folder", "<Image IDStr=\"i\" File=\"link.bmp\"/>", "outside", 2},
      {"frame count of 10^9", "<Frame Repeat=\"1000000000\"/>", "Repeat", 2},
      {"frame time too long", "<Frame Time=\"1e12\"/>", "at most 65535", 2},
      {"frames past 65535", "<Frame Repeat=\"65535\"/>\n<Frame/>", "at most 65535", 3},
      {"sprite showing itself", "<Sprite IDStr=\"s\">\n<Place IDStr=\"s\" Depth=\"1\"/>\n</Sprite>", "cannot show itself", 3},
      {"raw tag inside a sprite", "<Sprite IDStr=\"s\">\n<FrameLabel Name=\"x\"/>\n</Sprite>", "top level only", 3},
      {"definition inside a sprite", "<Sprite IDStr=\"s\">\n" + box + "\n</Sprite>", "defined at the top level", 3},
      {"init actions at the root", "<InitActions/>", "belong to sprites", 2},
      {"raw ShowFrame", "<ShowFrame/>", "\"Frame\" elements", 2},
      {"raw tag reusing an ID", box + "\n<DefineBitsJPEG2 ID=\"1\">FFD8FFD9</DefineBitsJPEG2>", "already given", 3},
      {"bad SystemCoord", "", "unknown \"SystemCoord\" \"Pixels\"", 1, R"(<Flash SystemCoord="Pixels">)"},
      {"bad frame rate", "", "FPS", 1, R"(<Flash FPS="0">)"},
      {"nine radial colours",
       "<Shape><RadialGradient>" + [] { std::string t; for (int i = 0; i < 9; ++i) t += "<C Color=\"#FF0000\"/>"; return t; }() +
           "</RadialGradient></Shape>",
       "1 to 8 colours", 2},
      {"gradient without colours", "<Shape><LinearGradient/></Shape>", "1 to 15 colours", 2},
      {"sixteen linear colours",
       "<Shape><LinearGradient>" + [] { std::string t; for (int i = 0; i < 16; ++i) t += "<C Color=\"#FF0000\"/>"; return t; }() +
           "</LinearGradient></Shape>",
       "1 to 15 colours", 2},
      {"morph gradients of different lengths",
       "<MorphShape><StartShape><Rectangle Width=\"5\" Height=\"5\"/></StartShape><EndShape><Rectangle Width=\"5\" Height=\"5\"/></EndShape>"
       "<LinearGradient><StartShape><C Color=\"#FF0000\"/></StartShape><EndShape><C Color=\"#FF0000\"/><C Color=\"#00FF00\"/></EndShape>"
       "</LinearGradient></MorphShape>",
       "different numbers of colours", 2},
      {"unknown image fill type", box + "\n<Shape><ImageFill Type=\"Stretch\" IDStr=\"box\"/></Shape>", "\"Stretch\"", 3},
      {"fill with a shape", box + "\n<Shape><ImageFill IDStr=\"box\"/></Shape>", "is not an image", 3},
      {"unknown drawing command", "<Shape><Edges><Triangle/></Edges></Shape>", "not a drawing command", 2},
      {"missing coordinate", "<Shape><Edges><LineTo X=\"5\"/></Edges></Shape>", "\"Y\"", 2},
      {"coordinate out of range", "<Shape><Edges><LineTo X=\"5e9\" Y=\"1\"/></Edges></Shape>", "\"X\"", 2},
      {"unknown shape child", "<Shape><Fill/></Shape>", "not an element of a shape", 2},
      {"unknown code type", "<Actions CodeType=\"AS2\"/>", "unknown \"CodeType\" \"AS2\"", 2},
      {"unknown file type", "<Actions FileType=\"ByteCode \"/>", "unknown \"FileType\"", 2},
      {"bytecode without a file", "<Actions FileType=\"bytecode\"/>", "\"File\" is missing", 2},
      {"source without a compiler", "<Actions CodeType=\"AS\">trace(1);</Actions>", "needs a compiler", 2},
      {"unknown action", "<Actions><Jump2/></Actions>", "Jump2", 2},
      {"text without a font", "<Text XMin=\"1\" YMin=\"1\"><Value>x</Value></Text>", "needs a font", 2},
      {"unknown text alignment", "<Font IDStr=\"f\" Name=\"_sans\"/>\n<Text FontIDStr=\"f\" XMin=\"1\" YMin=\"1\" Align=\"Middle\"/>",
       "unknown \"Align\" \"Middle\"", 3},
      {"unknown encoding", "<Font IDStr=\"f\" EncodingType=\"UTF8\"/>", "EncodingType", 2},
      {"font in SWF form", "<Font IDStr=\"f\" SWFFormat=\"true\"/>", "not supported", 2},
      {"text font that is a shape", box + "\n<Text FontIDStr=\"box\" XMin=\"1\" YMin=\"1\"/>", "is not a font", 3},
      {"external movie of an unknown kind", "<ExternalSWF File=\"x.swf\" Type=\"CLIP\"/>", "unknown \"Type\" \"CLIP\"", 2},
      {"external movie renumbered from a given ID", "<ExternalSWF File=\"x.swf\" Start=\"100\"/>", "\"Start\"", 2},
      {"missing external movie", "<ExternalSWF IDStr=\"e\" File=\"x.swf\" Type=\"sprite\"/>", "does not exist", 2},
      {"button state", box + "\n<Button><ButtonRecord IDStr=\"box\" Depth=\"1\" State=\"Up,Pressed\"/></Button>", "\"Pressed\"", 3},
      {"unknown button event", box + "\n<Button><ButtonRecord IDStr=\"box\" Depth=\"1\" State=\"Up\"/><Actions Event=\"Click\"/></Button>",
       "unknown button event \"Click\"", 3},
      {"button script without an event", box + "\n<Button><ButtonRecord IDStr=\"box\" Depth=\"1\" State=\"Up\"/><Actions/></Button>",
       "\"Event\"", 3},
      {"button without records", "<Button IDStr=\"b\"/>", "at least one", 2},
      {"morph without end", "<MorphShape><StartShape/></MorphShape>", "\"EndShape\"", 2},
      {"start sound of a shape", box + "\n<StartSound IDStr=\"box\"/>", "is not a sound", 3},
      {"style lists in SWF form", "<Shape><FillStyles/></Shape>", "not supported", 2},
  };
  TScratch s("mistakes");
  s.Write("inside.bmp", SolidBMP(2, 2, 1, 2, 3));
  // The outside files exist, so "../outside.bmp" is refused for lying outside the folder, not for
  // being missing.
  fs::create_directories(s.Dir().parent_path() / "mistakes-outside");
  WriteWholeFile((s.Dir().parent_path() / "mistakes-outside" / "secret.bmp").string(), SolidBMP(2, 2, 1, 2, 3));
  WriteWholeFile((s.Dir().parent_path() / "outside.bmp").string(), SolidBMP(2, 2, 1, 2, 3));
  // link.bmp sits inside the folder but points outside, so the "link out of the folder" case
  // expects the refusal to follow the link's target. The constructor's remove_all lets a rerun
  // create the link again.
  fs::create_symlink(s.Dir().parent_path() / "mistakes-outside" / "secret.bmp", s.Dir() / "link.bmp");
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string xml = std::string(c.Root) + "\n" + c.Body + "\n</Flash>\n";
    // A fresh movie for each case, so no names or frames carry over from an earlier case.
    TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
    try {
      LoadMovieDescriptionFile(movie, s.Write("bad.xml", xml));
      // Reached only if loading did not throw.
      ADD_FAILURE() << "no error for:\n" << xml;
    } catch (const EXMLError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(c.Error), std::string::npos) << what;
      if (c.Line) {
        EXPECT_NE(what.find("line " + std::to_string(c.Line) + ","), std::string::npos) << what;
      }
      // The message must name the file and fit on one line.
      EXPECT_NE(what.find("bad.xml"), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(MovieDescription, DocumentsWithoutARootOrWithADoctypeAreRefused) {
  TScratch s("roots");
  TFlashMovie movie(0, 0, 100, 100, 12);
  // The root is not a Flash element, and no Flash element is nested inside it.
  EXPECT_THROW(LoadMovieDescriptionFile(movie, s.Write("a.xml", "<Movie><Shape/></Movie>")), EXMLError);
  // A DOCTYPE declaring an entity is refused.
  EXPECT_THROW(LoadMovieDescriptionFile(movie, s.Write("b.xml", "<!DOCTYPE Flash [<!ENTITY x \"y\">]><Flash/>")), EXMLError);
  // An unclosed document is refused.
  EXPECT_THROW(LoadMovieDescriptionFile(movie, s.Write("c.xml", "<Flash><Shape>")), EXMLError);
  // A "Flash" element inside another document element is found.
  TFlashMovie inner(0, 0, 100, 100, 12);
  LoadMovieDescriptionFile(inner, s.Write("d.xml", "<Doc><Flash XMax=\"10\" YMax=\"10\"><Frame/></Flash></Doc>"));
  // Only the nested root's single Frame counts.
  EXPECT_EQ(inner.FrameCount(), 1);
}

// ---- scripts compiled from source ---------------------------------------------------------

TEST(MovieDescription, ScriptsFromSourceAreCompiled) {
  TScratch s("scripts");
  s.Write("frame.as", "trace(\"from a file\");\n");
  fs::create_directories(s.Dir() / "classes");
  // Greeter lives in a class file, found through the class path added below.
  s.Write("classes/Greeter.as", "class Greeter { function hello() { trace(\"class\"); } }\n");
  const std::string path = s.Write("movie.xml", R"(<Flash SystemCoord="Pix" XMax="100" YMax="100" Version="8">
  <Shape IDStr="dot" Color="#00FF00"><Edges><Rectangle Width="10" Height="10"/></Edges></Shape>
  <Sprite IDStr="clip"><Place IDStr="dot" Depth="1"/><Frame/></Sprite>
  <Place IDStr="clip" Depth="1"><EventActions CodeType="AS">onClipEvent (load) { trace("load"); }</EventActions></Place>
  <Actions CodeType="AS">trace("frame " + (1 + 2)); new Greeter().hello();</Actions>
  <Actions CodeType="AS" File="frame.as"/>
  <Frame/>
</Flash>)");
  as::TDescribedMovieOptions options;
  options.ClassPaths.push_back((s.Dir() / "classes").string());
  // CodeType="AS" needs a compiler, which LoadMovieDescriptionFile alone refuses, so the
  // described-movie builder is used.
  auto movie = as::BuildDescribedMovie(path, options);
  TReadBack r = WriteAndRead(*movie, "scripts.swf");
  // One DoInitAction, though the description has no InitActions element.
  EXPECT_EQ(r.Tags<TSWFDoInitAction>().size(), 1u);
  // "frame 3" shows that 1 + 2 was evaluated by the compiled script, not copied as text.
  test::WriteExpect("xmldesc/scripts.swf", R"({"trace": ["load", "frame 3", "class", "from a file"]})");
  // A compile error names the script's place.
  s.Write("bad.xml", "<Flash>\n<Actions CodeType=\"AS\">trace(;</Actions>\n</Flash>");
  try {
    as::BuildDescribedMovie(s.Path("bad.xml"), options);
    ADD_FAILURE() << "no error";
  } catch (const EXMLError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
}

// ---- the example descriptions (examples/xml) ------------------------------------------------

struct TExample {
  const char* File;
  const char* Expect;
};

TEST(MovieDescription, ExamplesBuildAndPlay) {
  // Example descriptions are read from the source tree.
  const fs::path dir = fs::path(GLINT_SOURCE_DIR) / "examples" / "xml";
  const TExample examples[] = {
      {"banner", R"({"frames": 11, "pixels": [{"x": 250, "y": 75, "rgb": [0, 64, 192]}, {"x": 150, "y": 95, "rgb": [255, 255, 255]}]})"},
      {"button", R"({"frames": 3, "pixels": [{"x": 100, "y": 50, "rgb": [64, 128, 224], "tol": 40}],
        "input": [{"after": 1, "mouse": "move", "x": 100, "y": 50}, {"after": 1, "mouse": "click", "x": 100, "y": 50}],
        "trace": ["pressed"]})"},
      {"script", R"({"frames": 4, "trace": ["hello, description", "three frames"], "pixels": [{"x": 100, "y": 50, "rgb": [0, 160, 0]}]})"},
  };
  for (const TExample& e : examples) {
    SCOPED_TRACE(e.File);
    std::vector<std::string> warnings;
    // Default options, with warnings collected instead of printed.
    auto movie = as::BuildDescribedMovie((dir / (std::string(e.File) + ".xml")).string(), {}, &warnings);
    // gtest evaluates the streamed message only on failure, so front() is called only when
    // warnings is not empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const std::string name = std::string("example_") + e.File + ".swf";
    // The returned reader is discarded; writing and reading back checks that the file parses.
    WriteAndRead(*movie, name);
    test::WriteExpect("xmldesc/" + name, e.Expect);
  }
}

// ---- glint build ----------------------------------------------------------------------------

fs::path GlintTool() { return fs::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "glint"; }

// Runs the tool with stderr captured; returns the exit code.
int RunGlint(const std::string& args, std::string& err) {
  // One fixed file for every call, overwritten by each run's stderr.
  const std::string errFile = (fs::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "test-scratch" / "xmldesc-err.txt").string();
  // Paths are wrapped in single quotes for the shell. Standard output is thrown away, so only
  // stderr is checked.
  int rc = std::system(("'" + GlintTool().string() + "' " + args + " 2>'" + errFile + "' >/dev/null").c_str());
  std::ifstream in(errFile);
  err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // On POSIX, system() returns a wait status. A tool killed by a signal gives −1.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(GlintBuild, BuildsADescriptionAndRefusesABadOne) {
  // Skips when the tool binary is not next to the test output.
  if (!fs::exists(GlintTool())) GTEST_SKIP() << "the glint tool is not built: " << GlintTool();
  TScratch s("cli");
  const std::string good = s.Write("good.xml", std::string(R"(<Flash SystemCoord="Pix" XMax="100" YMax="100" BgColor="#FFFFFF">)") +
                                                   kBox + R"(<Place IDStr="box" Depth="1"/><Frame Bogus="1"/></Flash>)");
  fs::create_directories(fs::path(test::OutputDir()) / "xmldesc");
  const std::string out = test::OutputDir() + "/xmldesc/cli.swf";
  std::string err;
  // The build still exits 0 despite the warning.
  ASSERT_EQ(RunGlint("build '" + good + "' -o '" + out + "'", err), 0) << err;
  EXPECT_NE(err.find("\"Bogus\""), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(out));
  test::WriteExpect("xmldesc/cli.swf", R"({"pixels": [{"x": 5, "y": 5, "rgb": [255, 0, 0]}, {"x": 50, "y": 50, "rgb": [255, 255, 255]}]})");

  const std::string bad = s.Write("bad.xml", "<Flash>\n<Place IDStr=\"nope\" Depth=\"1\"/>\n</Flash>");
  const std::string badOut = s.Path("bad.swf");
  // An unknown name exits with 1, and no output file may be left behind.
  EXPECT_EQ(RunGlint("build '" + bad + "' -o '" + badOut + "'", err), 1);
  EXPECT_FALSE(fs::exists(badOut));
  // The error is reported as exactly one line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_NE(err.find("\"nope\""), std::string::npos) << err;

  // A missing input file also exits with 1.
  EXPECT_EQ(RunGlint("build '" + s.Path("missing.xml") + "' -o '" + badOut + "'", err), 1);
  EXPECT_FALSE(fs::exists(badOut));
  EXPECT_EQ(RunGlint("build --help", err), 0);
  // --help exits 0, while a build with no arguments exits 2.
  EXPECT_EQ(RunGlint("build", err), 2);
}

}  // namespace
