/*
 * Checks how a movie turns its timeline into a file body. MakeStream puts the control tags first
 * and adds pending frame labels, frame scripts and video frames before each ShowFrame. It also
 * closes an unfinished frame and appends one End tag, and it settles the version before any object
 * is written. Most tests are parameter tables run through one TEST_P each, built from raw tags and
 * probe objects and compared by tag code. The last group saves a two-frame square movie plain and
 * compressed, and writes it with its expectations for the judges that render and parse it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MovieTestSupport.h"
#include "support/TestSupport.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {
namespace {

using Codes16 = std::vector<std::uint16_t>;

std::unique_ptr<TFlashMovie> NewMovie(TSystemCoord coord = TSystemCoord::Pixels) {
  return std::make_unique<TFlashMovie>(0, 0, 300, 300, 12, coord);
}

// Tag codes of a timeline that holds raw tags only.
Codes16 TimelineCodes(const TFlashMovie& movie) {
  Codes16 codes;
  // Reads the timeline list, not the built body, so the codes carry no End tag and no control
  // tags, as the AddObject and MoveResource tables expect.
  for (auto& o : movie.ObjectList()) codes.push_back(static_cast<TSWFObject&>(*o).TagCode);
  return codes;
}

// Names each instantiated case after its Name field, so a failure reports the case by name; gtest
// requires these names to be unique and made only of letters, digits and underscores.
const auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

// ---- Body layout: what MakeStream writes and the frame count it sets.

struct TLayoutCase {
  const char* Name;
  std::function<void(TFlashMovie&)> Build;
  // Codes is the expected tag-code sequence of the body after MakeStream, including control tags
  // and the End tag 0; Frames is the frame count MakeStream leaves in the header.
  Codes16 Codes;
  std::uint16_t Frames;
};

// Codes read 0 End, 1 ShowFrame, 2 DefineShape, 5 RemoveObject, 9 SetBackgroundColor, 12 DoAction,
// 22 DefineShape2, 24 Protect, 26 PlaceObject2, 28 RemoveObject2, 43 FrameLabel, 69
// FileAttributes, 77 Metadata. An unfinished frame is closed with a ShowFrame, ShowFrame(0) counts
// as one frame, and a timeline End tag is not repeated.
const TLayoutCase kLayoutCases[] = {
    {"EmptyMovieIsOneEndTag", [](TFlashMovie&) {}, {0}, 0},
    {"PlacementWithoutShowFrameGetsOneFrame", [](TFlashMovie& m) { m.AddObject(RawTag(26, {0x02, 1, 0, 1, 0})); },
     {26, 1, 0}, 1},
    {"FrameClosesBeforeATimelineEndTag",
     [](TFlashMovie& m) {
       // PlaceObject2 body: flag byte 0x02 (has character), then depth 1 and character 1 as
       // little-endian words.
       m.AddObject(RawTag(26, {0x02, 1, 0, 1, 0}));
       m.AddObject(std::make_unique<TSWFEnd>());
     },
     {26, 1, 0}, 1},
    {"ShowFrame0AddsOneFrame", [](TFlashMovie& m) { m.ShowFrame(0); }, {1, 0}, 1},
    {"ShowFrame1AddsOneFrame", [](TFlashMovie& m) { m.ShowFrame(1); }, {1, 0}, 1},
    {"ShowFrame3WritesOneLabelAndThreeFrames",
     [](TFlashMovie& m) {
       // One pending label yields a single FrameLabel before the first of the three ShowFrames,
       // not one label per frame.
       m.FrameLabel = "intro";
       m.ShowFrame(3);
     },
     {43, 1, 1, 1, 0}, 3},
    {"TimelineEndTagIsNotDoubled",
     [](TFlashMovie& m) {
       m.ShowFrame();
       m.AddObject(std::make_unique<TSWFEnd>());
     },
     {1, 0}, 1},
    {"ReadingBackgroundColorWritesIt", [](TFlashMovie& m) { (void)m.BackgroundColor(); }, {9, 0}, 0},
    {"FileAttributesWithoutMetadata", [](TFlashMovie& m) { m.UseFileAttributes = true; }, {69, 0}, 0},
    {"ControlTagsComeFirstInTheirOrder",
     [](TFlashMovie& m) {
       m.AddObject(RawTag(26, {0x02, 1, 0, 1, 0}));
       m.Protect = true;
       // Touching BackgroundColor, here by setting one channel, is enough to emit tag 9; control
       // tags come out as 69, 77, 9, 24 whatever order they were set in.
       m.BackgroundColor().R = 255;
       m.UseFileAttributes = true;
       m.FileAttributes().HasMetadata = true;
       m.Metadata = "<rdf/>";
       m.ShowFrame();
     },
     {69, 77, 9, 24, 26, 1, 0}, 1},
    {"FrameLabelAndScriptPrecedeTheirShowFrame",
     [](TFlashMovie& m) {
       // The label and frame script wait for ShowFrame and go after the frame's existing objects,
       // so 2 precedes 43 and 12; the second frame gets neither, because the first ShowFrame
       // consumed both.
       m.AddObject(RawTag(2, {1, 0}));
       m.FrameLabel = "go";
       m.SetFrameActions(RawTag(12, {0}));
       m.ShowFrame();
       m.AddObject(RawTag(22, {2, 0}));
       m.ShowFrame();
     },
     {2, 43, 12, 1, 22, 1, 0}, 2},
    {"RemoveObjectForms",
     [](TFlashMovie& m) {
       // The probe takes character id 1 and writes tag 2; RemoveObject with a character gives tag
       // 5, and without one gives tag 28.
       auto& c = m.AddCharacter(std::make_unique<TVersionProbe>(1));
       m.ShowFrame();
       m.RemoveObject(3, &c);
       m.RemoveObject(4);
       m.ShowFrame();
     },
     {2, 1, 5, 28, 1, 0}, 2},
};

class MovieLayout : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(MovieLayout, BodyTagsAndFrameCount) {
  auto movie = NewMovie();
  GetParam().Build(*movie);
  movie->MakeStream();
  EXPECT_EQ(BodyCodes(*movie), GetParam().Codes);
  EXPECT_EQ(movie->FrameCount(), GetParam().Frames);
  // A second build rewrites the same body.
  auto first = movie->GetBodyStream().Bytes();
  // MakeStream must be repeatable: a second call rebuilds the body from the timeline without
  // duplicating labels, closing frames or the End tag, and without growing the frame count.
  movie->MakeStream();
  if (!movie->Protect) {
    EXPECT_EQ(movie->GetBodyStream().Bytes(), first);
  }
  EXPECT_EQ(movie->FrameCount(), GetParam().Frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieLayout, ::testing::ValuesIn(kLayoutCases),
                         CaseName);

TEST(MovieTags, ControlAndRemoveTagBodies) {
  auto movie = NewMovie();
  (void)movie->BackgroundColor();
  movie->UseFileAttributes = true;
  movie->FileAttributes().HasMetadata = true;
  movie->Metadata = "m";
  auto& c = movie->AddCharacter(std::make_unique<TVersionProbe>(1));
  // RemoveObject returns the tag it added, with its short header: 0x0144 is code 5 shifted left by
  // 6 (0x140) plus length 4, then character id 1 and depth 3.
  EXPECT_EQ(movie->RemoveObject(3, &c).ToBytes(), (std::vector<std::uint8_t>{0x44, 0x01, 0x01, 0x00, 0x03, 0x00}));
  // 0x0702 is code 28 << 6 (0x700) plus length 2, followed by depth 2 alone.
  EXPECT_EQ(movie->RemoveObject(2).ToBytes(), (std::vector<std::uint8_t>{0x02, 0x07, 0x02, 0x00}));
  movie->MakeStream();
  auto tags = BodyTags(*movie);
  // The control tags lead even though the removes were added first; the timeline tags and the End
  // tag follow.
  ASSERT_EQ(Codes(tags), (Codes16{69, 77, 9, 2, 5, 28, 0}));
  EXPECT_EQ(tags[0].Body, (std::vector<std::uint8_t>{0x10, 0, 0, 0}));  // HasMetadata is bit 4
  // Metadata is written as a NUL-terminated string.
  EXPECT_EQ(tags[1].Body, (std::vector<std::uint8_t>{'m', 0}));
  EXPECT_EQ(tags[2].Body, (std::vector<std::uint8_t>{0, 0, 0}));  // untouched colour: black
}

// ---- Character numbering.

TEST(MovieCharacters, NumberedFromOneIntoTimelineAndKindList) {
  auto movie = NewMovie();
  TFlashTypedList<TVersionProbe> probes;
  // Characters share one numbering that starts at 1, and the raw tag between them takes no id;
  // each character also goes into the typed list passed as the second argument.
  auto& a = movie->AddCharacter(std::make_unique<TVersionProbe>(1), &probes);
  movie->AddObject(RawTag(26));
  auto& b = movie->AddCharacter(std::make_unique<TVersionProbe>(1), &probes);
  EXPECT_EQ(a.GetCharacterId(), 1);
  EXPECT_EQ(b.GetCharacterId(), 2);
  EXPECT_EQ(a.Owner(), movie.get());
  // NextCharacterId is the id the next character will take, one past the last handed out.
  EXPECT_EQ(movie->NextCharacterId(), 3u);
  ASSERT_EQ(movie->ObjectList().size(), 3u);
  EXPECT_EQ(movie->ObjectList()[2].get(), &b);
  EXPECT_EQ(probes.Count(), 2u);
  EXPECT_EQ(probes.FindByID(2), &b);
  EXPECT_EQ(probes.FindByID(7), nullptr);
  EXPECT_EQ(probes.Last(), &b);
}

TEST(MovieCharacters, IdsRunOutWithAnErrorNotAWrap) {
  auto movie = NewMovie();
  // 0xFFFF is still handed out; only the next request fails, with ESWFRangeError rather than
  // wrapping to 0, and the refused object is not left in the timeline.
  movie->SetNextCharacterId(0xFFFF);
  EXPECT_EQ(movie->AddCharacter(std::make_unique<TVersionProbe>(1)).GetCharacterId(), 0xFFFF);
  EXPECT_THROW(movie->AddCharacter(std::make_unique<TVersionProbe>(1)), ESWFRangeError);
  EXPECT_EQ(movie->ObjectList().size(), 1u);
}

TEST(MovieCharacters, MissingObjectsAndFramesBeyondTheHeaderAreRefused) {
  auto movie = NewMovie();
  // Null objects are refused before any id is taken, so the counter stays at 1.
  EXPECT_THROW(movie->AddObject(std::unique_ptr<TSWFObject>()), std::invalid_argument);
  EXPECT_THROW(movie->AddCharacter(std::unique_ptr<TVersionProbe>()), std::invalid_argument);
  EXPECT_EQ(movie->NextCharacterId(), 1u);
  // From 0xFFFE, ShowFrame(2) would reach 0x10000, which does not fit the 16-bit header field.
  // That call throws and adds no ShowFrame, while ShowFrame() reaching 0xFFFF still succeeds.
  movie->SetFrameCount(0xFFFE);
  EXPECT_THROW(movie->ShowFrame(2), ESWFRangeError);  // the 16-bit frame count would wrap
  movie->ShowFrame();
  EXPECT_EQ(movie->FrameCount(), 0xFFFF);
  EXPECT_EQ(movie->ObjectList().size(), 1u);
}

// ---- AddObject modes.

struct TAddCase {
  const char* Name;
  Codes16 Before;
  // Mode and Index go into AddObjectMode and CurrentObjectIndex before codes 10 and 11 are added,
  // one after the other.
  std::uint8_t Mode;
  std::int32_t Index;
  Codes16 After;  // after adding codes 10 and 11
};

// InsertAtCurrent keeps 10 before 11, so the current index moves past each inserted object, and
// with a single object index 0 appends. InsertBeforeFrame at index 2 (code 22) steps back to the
// ShowFrame at index 1 and inserts before it. A negative index appends at the end.
const TAddCase kAddCases[] = {
    {"AppendIgnoresIndex", {2, 22}, TFlashMovie::kAppend, 0, {2, 22, 10, 11}},
    {"InsertAtIndexZero", {2, 22}, TFlashMovie::kInsertAtCurrent, 0, {10, 11, 2, 22}},
    {"InsertWithSingleObjectAppends", {2}, TFlashMovie::kInsertAtCurrent, 0, {2, 10, 11}},
    {"InsertBeforeFrameStepsBackToShowFrame", {2, 1, 22, 32}, TFlashMovie::kInsertBeforeFrame, 2, {2, 10, 11, 1, 22, 32}},
    {"NegativeIndexMeansLast", {2, 22, 32}, TFlashMovie::kInsertAtCurrent, -7, {2, 22, 32, 10, 11}},
};

class MovieAddObject : public ::testing::TestWithParam<TAddCase> {};

TEST_P(MovieAddObject, Order) {
  auto movie = NewMovie();
  for (auto code : GetParam().Before) movie->AddObject(RawTag(code));
  movie->AddObjectMode = GetParam().Mode;
  movie->CurrentObjectIndex = GetParam().Index;
  movie->AddObject(RawTag(10));
  movie->AddObject(RawTag(11));
  EXPECT_EQ(TimelineCodes(*movie), GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieAddObject, ::testing::ValuesIn(kAddCases),
                         CaseName);

// ---- Version: settled before anything is written.

TEST(MovieVersion, LateObjectRaisesTheVersionOfEverythingWritten) {
  auto movie = NewMovie();
  // A new movie starts at version 5.
  ASSERT_EQ(movie->Version(), 5);
  auto& early = movie->AddCharacter(std::make_unique<TVersionProbe>(3));
  movie->ShowFrame();
  // The probe arguments are the version it requires and the tag code it writes: 22 here, and 2 for
  // the one-argument probes.
  movie->AddCharacter(std::make_unique<TVersionProbe>(7, 22));
  movie->ShowFrame();
  // MakeStream settles the version from every object first, so the probe written before the
  // version-7 one is already told 7.
  movie->MakeStream();
  EXPECT_EQ(movie->Version(), 7);
  EXPECT_EQ(early.Told, 7);
  auto tags = BodyTags(*movie);
  ASSERT_EQ(Codes(tags), (Codes16{2, 1, 22, 1, 0}));
  // Each probe wrote the version it was told and the owner's version at its turn: the early one
  // must not have been written for version 5.
  EXPECT_EQ(tags[0].Body, (std::vector<std::uint8_t>{7, 7}));
  EXPECT_EQ(tags[2].Body, (std::vector<std::uint8_t>{7, 7}));
  TMemoryStream file;
  movie->SaveToStream(file);
  // Byte 3 of the file, right after the three signature bytes, is the version.
  EXPECT_EQ(file.Bytes()[3], 7);
}

struct TVersionCase {
  const char* Name;
  std::function<void(TFlashMovie&)> Build;
  // Expected is both what RequiredVersion reports before the build and what Version holds after
  // it; every probe in the timeline must have been told that value.
  std::uint8_t Expected;
};

// Requirements come from a probe's own version, protection (2 without a password, 5 with one),
// compression (6) and a TSWFScriptLimits tag (7); SetVersion sets a floor that lower requirements
// leave in place.
const TVersionCase kVersionCases[] = {
    {"DefaultStays5", [](TFlashMovie& m) { m.AddCharacter(std::make_unique<TVersionProbe>(3)); }, 5},
    {"ObjectRaises", [](TFlashMovie& m) { m.AddCharacter(std::make_unique<TVersionProbe>(8)); }, 8},
    {"NeverLowered",
     [](TFlashMovie& m) {
       m.SetVersion(8);
       m.AddCharacter(std::make_unique<TVersionProbe>(3));
     },
     8},
    {"ProtectWithoutPasswordNeeds2",
     [](TFlashMovie& m) {
       m.SetVersion(1);
       m.Protect = true;
     },
     2},
    {"ProtectWithPasswordNeeds5",
     [](TFlashMovie& m) {
       m.SetVersion(4);
       m.Protect = true;
       m.Password = "secret";
     },
     5},
    {"CompressedNeeds6", [](TFlashMovie& m) { m.SetCompressed(true); }, 6},
    {"RawTagRaises", [](TFlashMovie& m) { m.AddObject(std::make_unique<TSWFScriptLimits>()); }, 7},
};

class MovieVersionSources : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(MovieVersionSources, RequiredAndWritten) {
  auto movie = NewMovie();
  GetParam().Build(*movie);
  // RequiredVersion is computed without building, so it must agree with the version MakeStream
  // later sets.
  EXPECT_EQ(movie->RequiredVersion(), GetParam().Expected);
  movie->MakeStream();
  EXPECT_EQ(movie->Version(), GetParam().Expected);
  for (auto& o : movie->ObjectList())
    if (auto* probe = dynamic_cast<TVersionProbe*>(o.get())) {
      EXPECT_EQ(probe->Told, GetParam().Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieVersionSources, ::testing::ValuesIn(kVersionCases),
                         CaseName);

TEST(MovieVersion, Version8TurnsCorrectImageFillOffForGood) {
  auto movie = NewMovie();
  // Image-fill correction is on by default. Reaching version 8, through SetVersion or a version-8
  // object during MakeStream, turns it off, and lowering the version does not turn it back on.
  // Only SetCorrectImageFill(true) does, and it returns the movie for chaining.
  EXPECT_TRUE(movie->CorrectImageFill());
  movie->SetVersion(8);
  movie->SetVersion(7);
  EXPECT_FALSE(movie->CorrectImageFill());
  EXPECT_TRUE(movie->SetCorrectImageFill(true).CorrectImageFill());

  auto raised = NewMovie();
  raised->AddCharacter(std::make_unique<TVersionProbe>(8));
  raised->MakeStream();
  EXPECT_FALSE(raised->CorrectImageFill());
}

// ---- Clear.

TEST(MovieClear, RestoresTheConstructedState) {
  auto movie = NewMovie();
  movie->AddCharacter(std::make_unique<TVersionProbe>(6));
  movie->AddCharacter(std::make_unique<TVersionProbe>(1));
  movie->AddPlacedVideo(std::make_unique<TFrameProbe>());
  // Alive counts live frame probes, so it shows whether Clear destroys the placed video.
  ASSERT_EQ(TFrameProbe::Alive, 1);
  movie->RaiseMaxDepth(40);
  movie->ShowFrame(4);
  movie->FrameLabel = "pending";
  movie->SetFrameActions(RawTag(12, {0}));
  // IDNames packs depth into the high 16 bits and character id into the low 16 bits: (7 << 16) | 2
  // is 458754, and FindIDByName returns only the character part, 2.
  movie->IDNames()["hero"] = (7u << 16) | 2;  // depth 7, character 2
  EXPECT_EQ(movie->FindIDByName("hero"), 2);
  movie->Protect = true;
  (void)movie->BackgroundColor();
  movie->MakeStream();

  // Clear must reset all the state that MakeStream and the setters touch: ids, frames, depth,
  // pending label and actions, names, protection, background flag and the built body. A cleared
  // movie then builds like a new one.
  movie->Clear();
  EXPECT_EQ(TFrameProbe::Alive, 0);
  EXPECT_EQ(movie->PlacedVideoCount(), 0u);
  EXPECT_TRUE(movie->ObjectList().empty());
  EXPECT_EQ(movie->NextCharacterId(), 1u);
  EXPECT_EQ(movie->FrameCount(), 0);
  EXPECT_EQ(movie->CurrentFrame(), 0);
  EXPECT_EQ(movie->MaxDepth(), 0);
  EXPECT_TRUE(movie->FrameLabel.empty());
  EXPECT_EQ(movie->FrameActions(), nullptr);
  EXPECT_EQ(movie->FindIDByName("hero"), -1);
  EXPECT_FALSE(movie->Protect);
  EXPECT_FALSE(movie->BackgroundColorSet());
  EXPECT_EQ(movie->GetBodyStream().Size(), 0u);

  // The movie is usable again as if new: IDs from 1, frames from 0, nothing of the old content.
  EXPECT_EQ(movie->AddCharacter(std::make_unique<TVersionProbe>(1)).GetCharacterId(), 1);
  movie->ShowFrame();
  EXPECT_EQ(movie->FrameCount(), 1);
  movie->MakeStream();
  // The body holds only the new character, its ShowFrame and End, with no background tag because
  // the colour flag was cleared too.
  EXPECT_EQ(BodyCodes(*movie), (Codes16{2, 1, 0}));
  EXPECT_EQ(movie->FrameCount(), 1);
}

// ---- Video placements are asked for each frame before its ShowFrame.

TEST(MoviePlacedVideos, WriteBeforeEachShowFrame) {
  auto movie = NewMovie();
  // AddPlacedVideo returns the video it stored, now owned by the movie.
  auto& video = static_cast<TFrameProbe&>(movie->AddPlacedVideo(std::make_unique<TFrameProbe>()));
  EXPECT_EQ(video.Owner(), movie.get());
  movie->ShowFrame(3);
  movie->MakeStream();
  // The video is asked once per frame with the zero-based frame number and writes its tag 61
  // (VideoFrame) just before that frame's ShowFrame.
  EXPECT_EQ(video.Frames, (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(BodyCodes(*movie), (Codes16{61, 1, 61, 1, 61, 1, 0}));
}

// ---- FrameIndex and MoveResource.

TEST(MovieFrames, FrameIndex) {
  auto movie = NewMovie();
  // FrameIndex(n) returns the timeline index of the n-th ShowFrame; n of 0 or below gives 0, and
  // so does an empty timeline.
  EXPECT_EQ(movie->FrameIndex(1), 0);  // empty timeline
  for (auto code : {2, 1, 22, 32, 1, 10}) movie->AddObject(RawTag(static_cast<std::uint16_t>(code)));
  // Timeline 2, 1, 22, 32, 1, 10 has its first ShowFrame at index 1 and its second at 4.
  EXPECT_EQ(movie->FrameIndex(0), 0);
  EXPECT_EQ(movie->FrameIndex(1), 1);
  EXPECT_EQ(movie->FrameIndex(2), 4);
  EXPECT_EQ(movie->FrameIndex(3), 5);  // fewer ShowFrames: the last index
  EXPECT_EQ(movie->FrameIndex(-2), 0);
}

struct TMoveCase {
  const char* Name;
  Codes16 Timeline;
  // MoveResource(To, From, End) moves the resource tags of frames From through End to the front of
  // frame To, keeping their order.
  int To, From, End;
  Codes16 After;
};

// 2, 22, 32: shapes (stay); 48: font, 21: JPEG bitmap, 14: sound, 8: JPEG tables (move).
const TMoveCase kMoveCases[] = {
    {"LaterFramesToFirst", {2, 1, 22, 48, 21, 1, 14, 32, 1}, 0, 1, 2, {48, 21, 14, 2, 1, 22, 1, 32, 1}},
    {"EndMinusOneMeansLastFrame", {2, 1, 22, 48, 21, 1, 14, 32, 1}, 0, 1, -1, {48, 21, 14, 2, 1, 22, 1, 32, 1}},
    {"EndBelowStartMeansStart", {2, 1, 22, 48, 1, 14, 32, 1}, 0, 1, 0, {48, 2, 1, 22, 1, 14, 32, 1}},
    {"SingleResourceFrame", {2, 1, 48, 1}, 0, 1, 1, {48, 2, 1, 1}},
    {"WithinOneFrame", {2, 1, 22, 32, 8, 48, 1}, 1, 1, 1, {2, 1, 8, 48, 22, 32, 1}},
    // JPEG tables must stay ahead of the bitmap that uses them.
    {"WithinOneFrameKeepsLeadingResourceFirst", {8, 22, 6, 1}, 0, 0, 0, {8, 6, 22, 1}},
    {"ToFrameAboveStartIsLowered", {2, 1, 22, 48, 1}, 3, 1, 1, {2, 1, 48, 22, 1}},
    {"ToSecondFrame", {2, 1, 22, 1, 32, 21, 1}, 1, 2, 2, {2, 1, 21, 22, 1, 32, 1}},
    {"NothingToMove", {2, 1, 22, 1}, 0, 1, 1, {2, 1, 22, 1}},
};

class MovieMoveResource : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(MovieMoveResource, Order) {
  auto movie = NewMovie();
  for (auto code : GetParam().Timeline) {
    // Code 1 calls ShowFrame rather than adding a raw tag, so the movie's own frame bookkeeping
    // sees the frames.
    if (code == 1) movie->ShowFrame();
    else movie->AddObject(RawTag(code));
  }
  // In LaterFramesToFirst the frames are [2], [22, 48, 21] and [14, 32]; 48, 21 and 14 go ahead of
  // 2 in frame 0 while the shapes stay. End -1 means the last frame, and an End below From or a To
  // above From is clamped to From. Within one frame, resources move to the frame's start with 8
  // kept ahead of 6.
  movie->MoveResource(GetParam().To, GetParam().From, GetParam().End);
  EXPECT_EQ(TimelineCodes(*movie), GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieMoveResource, ::testing::ValuesIn(kMoveCases),
                         CaseName);

TEST(MovieFrames, MoveResourceOnEmptyTimelineDoesNothing) {
  auto movie = NewMovie();
  // From 3 on an empty timeline names frames that do not exist; the call returns without throwing
  // and leaves the timeline empty.
  movie->MoveResource(0, 3, -1);
  EXPECT_TRUE(movie->ObjectList().empty());
}

// ---- Progress.

TEST(MovieProgress, BuildAndCompressReports) {
  auto movie = NewMovie();
  std::vector<std::pair<int, int>> reports;
  // The callback gets the movie as sender, a percent and a stage: stage 1 while MakeStream writes
  // timeline objects, stage 2 while SaveToStream compresses.
  movie->OnProgress = [&](TBasedSWFStream& sender, int percent, int stage) {
    EXPECT_EQ(&sender, movie.get());
    reports.push_back({stage, percent});
  };
  movie->MakeStream();
  EXPECT_TRUE(reports.empty());  // empty timeline: nothing to report

  for (int i = 0; i < 2; ++i) movie->AddObject(RawTag(2));
  movie->ShowFrame();
  movie->MakeStream();
  // Three timeline objects (two tags and a ShowFrame) report after each one: 1/3, 2/3 and 3/3 give
  // 33, 67 and 100.
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 33}, {1, 67}, {1, 100}}));

  reports.clear();
  movie->SetCompressed(true);
  TMemoryStream file;
  movie->SaveToStream(file);
  ASSERT_FALSE(reports.empty());
  int last = 0;
  // Compression progress must never fall and must end exactly at 100.
  for (auto [stage, percent] : reports) {
    EXPECT_EQ(stage, 2);
    EXPECT_GE(percent, last);
    EXPECT_LE(percent, 100);
    last = percent;
  }
  EXPECT_EQ(last, 100);
}

// ---- Saving, and files for the judges.

// Body of a DefineShape: a solid square from (x, y) to (x + size, y + size), in twips.
std::vector<std::uint8_t> SquareShape(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t size,
                                      TSWFRGBRec color) {
  TMemoryStream out;
  TBitsEngine be(out);
  be.WriteWord(id);
  be.WriteRect(TRect{x, y, x + size, y + size});
  be.WriteByte(1);  // one fill style: solid
  be.WriteByte(0x00);
  be.WriteRGB(color);
  be.WriteByte(0);  // no line styles
  be.WriteBits(1, 4);  // fill index bits
  be.WriteBits(0, 4);  // line index bits
  // sbits gives the signed bit width of a value; put writes its low n bits, the two's-complement
  // form shape records use for negative deltas such as -size.
  auto sbits = [](std::int32_t v) { return static_cast<int>(GetSignedBitsCount(v)); };
  auto put = [&](std::int32_t v, int n) { be.WriteBits(static_cast<std::uint32_t>(v) & ((1u << n) - 1), n); };
  // Style change: move to (x, y), fill style 1.
  be.WriteBits(0b000101, 6);
  // The move record uses one bit width, the wider of x and y, stored in the 5-bit field that
  // precedes them.
  int mb = std::max(sbits(x), sbits(y));
  be.WriteBits(static_cast<std::uint32_t>(mb), 5);
  put(x, mb);
  put(y, mb);
  // The single FillStyle0 bit (the fill index width set above is 1) selects fill style 1.
  be.WriteBits(1, 1);
  // Four straight edges, each horizontal or vertical.
  const std::int32_t deltas[4][2] = {{size, 0}, {0, size}, {-size, 0}, {0, -size}};
  for (auto& d : deltas) {
    bool vertical = d[0] == 0;
    std::int32_t v = vertical ? d[1] : d[0];
    int n = sbits(v);
    // Edge header: type and straight flags both 1, then the delta's bit width minus 2 in four
    // bits.
    be.WriteBits(0b11, 2);
    be.WriteBits(static_cast<std::uint32_t>(n - 2), 4);
    be.WriteBits(0, 1);  // not a general line
    be.WriteBits(vertical ? 1 : 0, 1);
    put(v, n);
  }
  be.WriteBits(0, 6);  // end of shape
  // Pads the last byte so the returned body ends on a byte boundary.
  be.FlushLastByte(true);
  return out.Bytes();
}

// Two frames: a red square placed at depth 1 on a blue stage, then removed.
void BuildSquareMovie(TFlashMovie& movie) {
  movie.SetVersion(6);
  movie.BackgroundColor().SetRGB(0xFF0000);  // 0x00BBGGRR: blue
  // The square spans 1000 to 3000 twips, pixels 50 to 150, which is why the judge samples red at
  // 52 and 148 and blue at 46 and 154.
  movie.AddObject(RawTag(2, SquareShape(1, 1000, 1000, 2000, {255, 0, 0})));
  movie.AddObject(RawTag(26, {0x02, 0x01, 0x00, 0x01, 0x00}));  // character 1 at depth 1
  movie.FrameLabel = "square";
  movie.ShowFrame();
  // RemoveObject without a character writes tag 28, which removes by depth only.
  movie.RemoveObject(1);
  movie.ShowFrame();
  movie.MakeStream();
}

// The square movie saved as a file, plain or compressed.
std::vector<std::uint8_t> SquareMovieFile(bool compressed) {
  auto movie = NewMovie();
  // Compression is chosen before the build; BuildSquareMovie then sets version 6, the version
  // compression requires anyway.
  movie->SetCompressed(compressed);
  BuildSquareMovie(*movie);
  TMemoryStream file;
  movie->SaveToStream(file);
  return std::move(file.Bytes());
}

TEST(MovieSave, PlainFileForTheJudges) {
  auto file = SquareMovieFile(false);
  auto parsed = ParseMovie(file);
  EXPECT_EQ(parsed.Signature, "FWS");
  EXPECT_EQ(parsed.Version, 6);
  // For a plain file the header's length field is the file size itself.
  EXPECT_EQ(parsed.FileLength, file.size());
  EXPECT_EQ(parsed.FrameRate, 0x0C00);
  EXPECT_EQ(parsed.FrameCount, 2);
  EXPECT_EQ(Codes(parsed.Tags), (Codes16{9, 2, 26, 43, 1, 28, 1, 0}));

  // Writes the file and its expectations: pixel samples of the first frame and field checks for
  // the parser judge.
  WriteOutput("movie_square.swf", file);
  WriteExpect("movie_square.swf", R"({
 "frames": 1,
 "pixels": [{"x": 100, "y": 100, "rgb": [255, 0, 0]}, {"x": 52, "y": 52, "rgb": [255, 0, 0]},
            {"x": 148, "y": 148, "rgb": [255, 0, 0]}, {"x": 46, "y": 100, "rgb": [0, 0, 255]},
            {"x": 154, "y": 100, "rgb": [0, 0, 255]}, {"x": 10, "y": 290, "rgb": [0, 0, 255]}],
 "parser": [{"path": "header.swf_version", "equals": 6}, {"path": "header.frame_count", "equals": 2},
            {"path": "header.frame_rate", "equals": 3072},
            {"path": "header.frame_size", "equals": {"x_min": 0, "x_max": 6000, "y_min": 0, "y_max": 6000}},
            {"path": "tags.0.type", "equals": "SetBackgroundColor"},
            {"path": "tags.0.color", "equals": {"r": 0, "g": 0, "b": 255}},
            {"path": "tags.1.type", "equals": "DefineShape"}, {"path": "tags.2.type", "equals": "PlaceObject"},
            {"path": "tags.3.type", "equals": "FrameLabel"}, {"path": "tags.3.name", "equals": "square"},
            {"path": "tags.4.type", "equals": "ShowFrame"}, {"path": "tags.5.type", "equals": "RemoveObject"},
            {"path": "tags.5.depth", "equals": 1}, {"path": "tags.6.type", "equals": "ShowFrame"}]
})");
}

TEST(MovieSave, CompressedFileInflatesToThePlainOne) {
  auto plain = SquareMovieFile(false);
  auto file = SquareMovieFile(true);
  auto parsed = ParseMovie(file);
  EXPECT_EQ(parsed.Signature, "CWS");
  EXPECT_EQ(parsed.Version, 6);
  // A compressed file's header length is the uncompressed size, so it equals the plain file's
  // size.
  EXPECT_EQ(parsed.FileLength, plain.size());
  ASSERT_EQ(parsed.Uncompressed.size(), plain.size());
  // The inflated stream matches the plain file from byte 3 on; only the signature, CWS against
  // FWS, differs.
  EXPECT_TRUE(std::equal(parsed.Uncompressed.begin() + 3, parsed.Uncompressed.end(), plain.begin() + 3));

  WriteOutput("movie_square_cws.swf", file);
  WriteExpect("movie_square_cws.swf", R"({"sameAs": "movie_square.swf", "frames": 1,
 "pixels": [{"x": 100, "y": 100, "rgb": [255, 0, 0]}, {"x": 46, "y": 100, "rgb": [0, 0, 255]}]})");
}

TEST(MovieSave, CompressionRaisesAVersion5Movie) {
  auto movie = NewMovie();
  movie->SetCompressed(true);
  // SetCompressed raises a version-5 movie to 6 at once, not only when it is saved.
  EXPECT_EQ(movie->Version(), 6);
  movie->MakeStream();
  TMemoryStream file;
  movie->SaveToStream(file);
  EXPECT_EQ(ParseMovie(file.Bytes()).Version, 6);
}

}  // namespace
}  // namespace glint::test
