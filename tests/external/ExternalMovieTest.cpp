// Movies imported into movies: what each import kind keeps, the new character IDs (unique, every
// reference resolved, inside sprites, buttons, texts and tags kept as bytes too), font renaming,
// clip events written for the movie's version, the movie's per-frame content over imported frames,
// and the errors for data that is not a SWF file, a file cut short and a sprite that contains
// itself. Played in Ruffle: root and sprite imports, twice the same movie, corpus files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "movie/FlashObjects.h"
#include "movie/FlashSound.h"
#include "support/TestMovie.h"
#include "support/TestSupport.h"
#include "swf/core/SWFErrors.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"
#include "swf/tags/TagTable.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void Trace(TSWFActionList& list, const std::string& text) {
  list.Add<TSWFActionPush>().AddValue(text.c_str());
  list.Add<TSWFActionTrace>();
}

std::unique_ptr<TSWFDoAction> TraceTag(const std::string& text) {
  auto tag = std::make_unique<TSWFDoAction>();
  Trace(tag->Actions(), text);
  return tag;
}

Bytes Save(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  return file.Bytes();
}

std::unique_ptr<TFlashExternalMovie> FromBytes(TFlashMovie& host, const Bytes& bytes, const std::string& name) {
  TMemoryStream in(bytes);
  return std::make_unique<TFlashExternalMovie>(&host, in, name);
}

std::string Pixel(int x, int y, std::uint32_t rgb, int tol = 24) {
  return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"rgb\":[" + std::to_string(rgb >> 16) +
         "," + std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF) + "],\"tol\":" +
         std::to_string(tol) + "}";
}

// The external movie of most tests: a green square (a shape), a sprite of three frames that moves it
// and traces, a button showing it, each frame of the root tracing; the sprite placed at depth 1.
Bytes ExternalMovie(std::uint32_t color = 0x00FF00) {
  TFlashMovie movie(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  TFlashShape& square = movie.AddRectangle(0, 0, 30, 30);
  square.SetSolidColor(static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                       static_cast<std::uint8_t>(color));
  TFlashSprite& sprite = movie.AddSprite();
  for (int f = 0; f < 3; ++f) {
    TFlashPlaceObject& p = f == 0 ? sprite.PlaceObject(square, 1) : sprite.PlaceObject(1);
    p.SetTranslate(50 * f, 0);
    sprite.ShowFrame();
  }
  TFlashButton& button = movie.AddButton();
  button.AddRecord(square, kButtonUp | kButtonHitTest, 1);
  TFlashPlaceObject& place = movie.PlaceObject(sprite, 1);
  place.SetTranslate(100, 50);
  movie.PlaceObject(button, 2).SetTranslate(170, 0);
  for (int f = 1; f <= 2; ++f) {
    movie.SetFrameActions(TraceTag("external " + std::to_string(f)));
    movie.ShowFrame();
  }
  return Save(movie);
}

// Definitions (ID -> how often) and references of a written movie, at the top level and inside
// sprites.
struct TIdCensus {
  std::map<std::uint16_t, int> Defined;
  std::multiset<std::uint16_t> Referenced;
  std::vector<std::uint16_t> Codes;

  std::set<std::uint16_t> Dangling() const {
    std::set<std::uint16_t> out;
    for (auto id : Referenced)
      if (!Defined.count(id)) out.insert(id);
    return out;
  }
  int Duplicates() const {
    int n = 0;
    for (const auto& [id, count] : Defined) n += count > 1;
    return n;
  }
};

TIdCensus Census(const Bytes& file) {
  TMemoryStream in(file);
  TSWFStreamReader reader(in);
  reader.ReadTags();
  TIdCensus census;
  for (auto& rec : reader.TagList) {
    census.Codes.push_back(rec->TagCode);
    std::vector<std::pair<std::uint16_t, bool>> ids;
    std::vector<TCharacterIdSlot> slots;
    if (rec->SWFObject() && rec->SWFObject()->CharacterIds(slots)) {
      for (auto& s : slots) ids.emplace_back(*s.Id, s.IsDefinition);
    } else if (rec->SWFObject()) {
      Bytes body = EncodeTagBody(*rec->SWFObject());
      for (auto& f : FindCharacterIds(rec->TagCode, body.data(), body.size(), nullptr, reader.Version()))
        ids.emplace_back(f.Id, f.IsDefinition);
    }
    for (auto& [id, definition] : ids) {
      if (definition) ++census.Defined[id];
      else census.Referenced.insert(id);
    }
  }
  return census;
}

int Count(const std::vector<std::uint16_t>& codes, std::uint16_t code) {
  return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

// A host of its own: a red square (ID 1) placed at depth 5, one frame that traces "host".
struct THost {
  TFlashMovie Movie{0, 0, 200, 100, 12, TSystemCoord::Pixels};
  TFlashShape* Square;
  THost() {
    Movie.SetVersion(8);
    Movie.BackgroundColor().SetRGB(0xFFFFFF);
    Square = &Movie.AddRectangle(0, 0, 30, 30);
    Square->SetSolidColor(255, 0, 0);
    Movie.PlaceObject(*Square, 5);
    Movie.SetFrameActions(TraceTag("host"));
    Movie.ShowFrame();
  }
};

TEST(ExternalMovie, EachImportKindKeepsWhatItShould) {
  const Bytes external = ExternalMovie();
  const TIdCensus source = Census(external);
  ASSERT_TRUE(source.Dangling().empty());
  const int sourceDefinitions = static_cast<int>(source.Defined.size());
  struct Case {
    std::uint8_t type;
    int frames;       // of the whole result
    int placements;   // PlaceObject2 at the top level
    int doActions;    // at the top level
    int sprites;      // DefineSprite tags
  };
  const Case cases[] = {
      {TFlashExternalMovie::kRoot, 3, 3, 3, 1},
      {TFlashExternalMovie::kResource, 1, 1, 3, 1},
      {TFlashExternalMovie::kNoFrameRoot, 1, 3, 3, 1},
      {TFlashExternalMovie::kSprite, 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    THost host;
    TFlashExternalMovie& imported = host.Movie.AddExternalMovie(FromBytes(host.Movie, external, "external.swf"), c.type);
    EXPECT_EQ(imported.GetCharacterId(), 2);
    // The movie's next character comes after every imported one.
    TFlashShape& later = host.Movie.AddRectangle(0, 0, 5, 5);
    const int spriteExtra = c.type == TFlashExternalMovie::kSprite ? 1 : 0;
    EXPECT_EQ(later.GetCharacterId(), 2 + sourceDefinitions + spriteExtra);
    host.Movie.PlaceObject(later, 9);
    host.Movie.ShowFrame();
    const Bytes file = Save(host.Movie);
    const TIdCensus out = Census(file);
    EXPECT_EQ(out.Duplicates(), 0);
    EXPECT_TRUE(out.Dangling().empty());
    EXPECT_EQ(static_cast<int>(out.Defined.size()), 2 + sourceDefinitions + spriteExtra);
    EXPECT_EQ(Count(out.Codes, 1), c.frames + 1);
    EXPECT_EQ(Count(out.Codes, 26), c.placements + 1);
    EXPECT_EQ(Count(out.Codes, 12), c.doActions);
    EXPECT_EQ(Count(out.Codes, 39), c.sprites);
    EXPECT_EQ(Count(out.Codes, 9), 1);  // the movie's own background only
    EXPECT_EQ(host.Movie.FrameCount(), c.frames + 1);
    if (c.type == TFlashExternalMovie::kSprite) {
      // The sprite comes after the definitions it uses, with the external frames and scripts.
      ASSERT_TRUE(imported.HasSprite());
      EXPECT_EQ(imported.Sprite().GetCharacterId(), 2);
      EXPECT_EQ(imported.Sprite().FrameCount(), 2);
      EXPECT_EQ(host.Movie.Sprites().FindByID(2), &imported.Sprite());
    }
  }
}

// The same movie imported twice, as root frames and as two sprites: each copy keeps its own
// characters, and all of it plays.
TEST(ExternalMovie, TwoImportsOfOneMoviePlayApart) {
  const Bytes green = ExternalMovie(0x00FF00);
  {
    THost host;
    host.Movie.AddExternalMovie(FromBytes(host.Movie, green, "a.swf"), TFlashExternalMovie::kRoot);
    host.Movie.SetFrameActions(TraceTag("after"));
    host.Movie.ShowFrame();
    const Bytes file = Save(host.Movie);
    EXPECT_EQ(Census(file).Duplicates(), 0);
    test::WriteOutput("external_root.swf", file);
    // Frame 4: the sprite's third frame draws the square at (200, 50) - out of sight - so sample
    // the button's square and the host's.
    test::WriteExpect("external_root.swf",
                      "{\"frames\":4,\"trace\":[\"host\",\"external 1\",\"external 2\",\"after\"],\"pixels\":[" +
                          Pixel(15, 15, 0xFF0000) + "," + Pixel(185, 15, 0x00FF00) + "]}");
  }
  {
    THost host;
    TFlashExternalMovie& a = host.Movie.AddExternalMovie(FromBytes(host.Movie, green, "a.swf"), TFlashExternalMovie::kSprite);
    TFlashExternalMovie& b = host.Movie.AddExternalMovie(FromBytes(host.Movie, ExternalMovie(0x0000FF), "b.swf"),
                                                         TFlashExternalMovie::kSprite);
    EXPECT_NE(a.Sprite().GetCharacterId(), b.Sprite().GetCharacterId());
    host.Movie.PlaceObject(a.Sprite(), 10).SetTranslate(0, 0);
    host.Movie.PlaceObject(b.Sprite(), 11).SetTranslate(-100, 20);
    host.Movie.ShowFrame();
    const Bytes file = Save(host.Movie);
    const TIdCensus out = Census(file);
    EXPECT_EQ(out.Duplicates(), 0);
    EXPECT_TRUE(out.Dangling().empty());
    test::WriteOutput("external_two_sprites.swf", file);
    // Frame 2 of the movie places them; frame 1 of each sprite: its inner sprite's square at (100, 50) (b moved by (-100, 20)), its
    // button's square at (170, 0).
    test::WriteExpect("external_two_sprites.swf",
                      "{\"frames\":2,\"trace\":[\"host\",\"external 1\",\"external 1\"],"
                      "\"pixels\":[" + Pixel(115, 65, 0x00FF00) + "," + Pixel(15, 85, 0x0000FF) + "," +
                          Pixel(185, 15, 0x00FF00) + "," + Pixel(85, 35, 0x0000FF) + "]}");
  }
}

// Fonts: a font with glyphs is renamed, a device font and one named "_sans" are not; in HTML text
// only the face attributes of font tags that name a renamed font change. A text in a button and a
// tag kept as bytes (NameCharacter) follow the new IDs.
TEST(ExternalMovie, FontsAreRenamedWhereTheyCarryGlyphs) {
  test::TTestMovie source(100, 100, 12, 8);
  auto& embedded = source.Add<TSWFDefineFont2>();
  embedded.FontId = 1;
  embedded.FontName = "Arial";
  embedded.CodeTable = {'a'};
  embedded.GlyphShapes.emplace_back();
  auto& device = source.Add<TSWFDefineFont2>();
  device.FontId = 2;
  device.FontName = "Courier";
  auto& system = source.Add<TSWFDefineFont2>();
  system.FontId = 3;
  system.FontName = "_sans";
  system.CodeTable = {'a'};
  system.GlyphShapes.emplace_back();
  auto& text = source.Add<TSWFDefineEditText>();
  text.CharacterId = 4;
  text.SetSWFVersion(8);
  text.HasFont = true;
  text.FontID = 1;
  text.FontHeight = 240;
  text.HTML = text.HasText = true;
  text.InitialText =
      "<p><font face=\"Arial\" color='#ff0000'>an interface 'x', face=\"Arial\"</font><FONT size='3' "
      "FACE = 'Courier'>c</FONT><font face=\"Verdana, Arial\">v</font><fontx face=\"Arial\">y</fontx></p>";
  auto& name = source.Add<TSWFByteCodeTag>(40);  // NameCharacter of the text
  name.Data = {4, 0, 't', 0};
  const Bytes external = source.Bytes();

  THost host;
  TFlashExternalMovie& imported = host.Movie.AddExternalMovie(FromBytes(host.Movie, external, "fonts.swf"),
                                                              TFlashExternalMovie::kResource);
  const std::string p = std::to_string(imported.GetCharacterId());
  EXPECT_EQ(imported.FontPrefix(), p);
  const Bytes file = Save(host.Movie);
  TMemoryStream in(file);
  TSWFStreamReader reader(in);
  reader.ReadTags();
  std::vector<std::string> names;
  const TSWFDefineEditText* read = nullptr;
  for (auto& rec : reader.TagList) {
    if (auto* f = dynamic_cast<TSWFDefineFont2*>(rec->SWFObject())) names.push_back(f->FontName);
    if (auto* t = dynamic_cast<TSWFDefineEditText*>(rec->SWFObject())) read = t;
    if (rec->TagCode == 40) {
      Bytes body = EncodeTagBody(*rec->SWFObject());
      EXPECT_EQ(body[0] | body[1] << 8, imported.GetCharacterId() + 3);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{p + "Arial", "Courier", "_sans"}));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->FontID, imported.GetCharacterId());
  EXPECT_EQ(read->InitialText,
            "<p><font face=\"" + p + "Arial\" color='#ff0000'>an interface 'x', face=\"Arial\"</font><FONT size='3' "
            "FACE = 'Courier'>c</FONT><font face=\"Verdana, " + p + "Arial\">v</font><fontx face=\"Arial\">y</fontx></p>");
  // Every write names the fonts the same way (the reader's tags are not renamed twice).
  EXPECT_EQ(Save(host.Movie), file);
  // Without renaming the names stay.
  imported.RenameFonts = false;
  const TIdCensus again = Census(Save(host.Movie));
  EXPECT_EQ(again.Duplicates(), 0);
}

// A v5 movie's clip events are written with 16-bit flags, a v6+ movie's with 32-bit ones: imported
// into a version 8 movie they are written again for it, and the handler runs.
TEST(ExternalMovie, ClipEventsAreWrittenForTheMoviesVersion) {
  TFlashMovie old(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  old.SetVersion(5);
  TFlashShape& square = old.AddRectangle(0, 0, 10, 10);
  TFlashSprite& clip = old.AddSprite();
  clip.PlaceObject(square, 1);
  clip.ShowFrame();
  TFlashPlaceObject& place = old.PlaceObject(clip, 1);
  Trace(place.AddClipEvent(kClipEnterFrame), "enter");
  old.ShowFrame();
  const Bytes external = Save(old);
  ASSERT_EQ(external[3], 5);

  THost host;
  TFlashExternalMovie& imported = host.Movie.AddExternalMovie(FromBytes(host.Movie, external, "v5.swf"),
                                                              TFlashExternalMovie::kRoot);
  EXPECT_EQ(imported.MinVersion(), 5);
  host.Movie.ShowFrame(2);
  const Bytes file = Save(host.Movie);
  EXPECT_EQ(file[3], 8);
  test::WriteOutput("external_v5_clip_events.swf", file);
  test::WriteExpect("external_v5_clip_events.swf", R"({"frames":4,"trace":["host","enter","enter"]})");

  // A version 8 file raises a version 6 movie to 8.
  TFlashMovie low(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  low.SetVersion(6);
  low.AddExternalMovie(FromBytes(low, ExternalMovie(), "v8.swf"), TFlashExternalMovie::kResource);
  EXPECT_EQ(Save(low)[3], 8);
}

// The movie's per-frame content (here its stream sound) goes before imported ShowFrames too.
TEST(ExternalMovie, StreamSoundBlocksReachImportedFrames) {
  // One second of 8-bit mono silence at 11025 Hz as a WAV file.
  Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
               0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 0x11, 0x2B, 0, 0};
  wav.resize(wav.size() + 11025, 0x80);
  const std::uint32_t riff = static_cast<std::uint32_t>(wav.size() - 8);
  for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  THost host;
  host.Movie.BackgroundSound().LoadFromBytes(wav, false);
  host.Movie.AddExternalMovie(FromBytes(host.Movie, ExternalMovie(), "e.swf"), TFlashExternalMovie::kRoot);
  const Bytes file = Save(host.Movie);
  const auto tags = test::SplitTags(file, 8 + 13);
  int frames = 0;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].Code != 1) continue;
    ++frames;
    // The DoAction of the frame stands between its block and its ShowFrame.
    bool block = false;
    for (std::size_t k = i; k-- > 0 && tags[k].Code != 1;) block = block || tags[k].Code == 19;
    EXPECT_TRUE(block) << "frame " << frames;
  }
  EXPECT_EQ(frames, 3);
  // An imported stream sound beside the movie's own is refused.
  TFlashMovie withSound(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  withSound.BackgroundSound().LoadFromBytes(wav, false);
  withSound.AddExternalMovie(FromBytes(withSound, Save(host.Movie), "sound.swf"), TFlashExternalMovie::kRoot);
  EXPECT_THROW(withSound.MakeStream(), std::logic_error);
}

TEST(ExternalMovie, DamagedFilesAreRefusedWithTheirName) {
  const Bytes good = ExternalMovie();
  Bytes cut(good.begin(), good.end() - 20);
  cut[4] = static_cast<std::uint8_t>(cut.size());  // a header that agrees with the shorter file
  cut[5] = static_cast<std::uint8_t>(cut.size() >> 8);
  cut[6] = cut[7] = 0;
  // Sprite 1 places sprite 2, which places sprite 1.
  test::TTestMovie loop(100, 100, 12, 8);
  for (std::uint16_t id : {1, 2}) {
    auto& sprite = loop.Add<TSWFDefineSprite>();
    sprite.SpriteId = id;
    sprite.FrameCount = 1;
    auto place = std::make_unique<TSWFPlaceObject2>();
    place->SetCharacterId(static_cast<std::uint16_t>(3 - id));
    place->Depth = 1;
    sprite.ControlTags.push_back(std::move(place));
    sprite.ControlTags.push_back(std::make_unique<TSWFShowFrame>());
  }
  const struct {
    const char* name;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"text.swf", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a SWF file"},
      {"cut.swf", cut, "cut short"},
      {"loop.swf", loop.Bytes(), "sprite 1 contains itself (1 -> 2 -> 1)"},
  };
  for (const auto& c : cases) {
    THost host;
    const std::size_t objects = host.Movie.ObjectList().size();
    try {
      host.Movie.AddExternalMovie(FromBytes(host.Movie, c.bytes, c.name), TFlashExternalMovie::kRoot);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const ESWFFormatError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.name), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
    EXPECT_EQ(host.Movie.ObjectList().size(), objects);
    EXPECT_EQ(host.Movie.NextCharacterId(), 2u);
  }
  // A file name that does not exist is named too.
  THost host;
  try {
    host.Movie.AddExternalMovie("/nonexistent/missing.swf", TFlashExternalMovie::kRoot);
    ADD_FAILURE() << "a missing file was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("missing.swf"), std::string::npos) << e.what();
  }
}

// Every corpus movie imported each way: IDs unique, no reference left unresolved that was resolved
// in the file, the movie's next character above them all. Root and sprite imports are played.
TEST(ExternalMovie, CorpusMoviesImportEachWay) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the corpus folder is absent";
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(corpus))
    if (entry.is_regular_file() && entry.path().extension() == ".swf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int imported = 0, refused = 0;
  const fs::path outDir = fs::path(test::OutputDir()) / "external_corpus";
  fs::create_directories(outDir);
  for (const std::string& path : files) {
    const Bytes bytes = test::ReadFileBytes(path);
    if (bytes.size() < 3 || bytes[0] == 'Z') continue;
    for (std::uint8_t type = 0; type <= 3; ++type) {
      SCOPED_TRACE(path + " as " + std::to_string(type));
      THost host;
      TFlashExternalMovie* movie = nullptr;
      try {
        movie = &host.Movie.AddExternalMovie(path, type);
      } catch (const ESWFFormatError& e) {
        ++refused;
        EXPECT_NE(std::string(e.what()).find(fs::path(path).filename().string()), std::string::npos);
        break;
      }
      if (type == TFlashExternalMovie::kSprite) host.Movie.PlaceObject(movie->Sprite(), 10);
      host.Movie.ShowFrame();
      const Bytes file = Save(host.Movie);
      const TIdCensus out = Census(file);
      EXPECT_EQ(out.Duplicates(), Census(bytes).Duplicates());
      EXPECT_EQ(out.Dangling().size(), Census(bytes).Dangling().size());
      for (std::uint16_t id : out.Dangling()) EXPECT_GE(id, movie->GetCharacterId());
      for (const auto& [id, count] : out.Defined) EXPECT_LT(id, host.Movie.NextCharacterId());
      ++imported;
      // Movies that import assets at run time need the exporting file beside them: not played.
      const TIdCensus in = Census(bytes);
      const bool importsAssets = Count(in.Codes, 57) + Count(in.Codes, 71) > 0;
      if (!importsAssets && (type == TFlashExternalMovie::kRoot || type == TFlashExternalMovie::kSprite)) {
        const std::string name = fs::path(path).stem().string() + (type == 0 ? "_root.swf" : "_sprite.swf");
        test::WriteOutput("external_corpus/" + name, file);
        test::WriteExpect("external_corpus/" + name, R"({"play":true,"frames":2})");
      }
    }
  }
  std::printf("corpus imports: %d written, %d files refused\n", imported, refused);
  EXPECT_GT(imported, 0);
}

}  // namespace
}  // namespace glint
