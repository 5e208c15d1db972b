// The action builder: push merging, the actions with fields, compiling into the list (errors
// reported in the movie's messages, nothing left behind) and a built frame script played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ActionScript_Compiler/FlashActionScript.h"
#include "movie/FlashMovie.h"
#include "platform/Streams.h"
#include "support/TestSupport.h"
#include "swf/tags/ActionListing.h"

namespace glint {
namespace {

// Prints the builder's actions as text, one action per line, with a label shown as its own "Ln:"
// line, so each test can compare a whole program as one string.
std::string Listing(const TFlashActionScript& s) { return ActionListing(s.Actions()); }

// Copies the movie's message stream into a string; failed compiles report there instead of
// throwing, so tests search it for a "file:line:column: text" entry.
std::string Messages(TFlashMovie& movie) {
  auto& bytes = movie.MessageStream().Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Compiles on a builder tied to this movie target the version set here, as
// CompilesForTheMoviesVersion checks with 6.
std::unique_ptr<TFlashMovie> NewMovie(std::uint8_t version) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie->SetVersion(version);
  return movie;
}

// Each PushValues call adds to the last Push while that Push is still the newest action; Pop ends
// the run, and SetMarker puts a label between two Push calls so they stay apart.
TEST(FlashActionScript, PushesMergeUntilAnotherActionOrALabel) {
  TFlashActionScript s;
  s.PushValues({std::string("a"), std::int64_t{1}});
  s.PushValues({true});
  s.Pop();
  s.PushValues({nullptr});
  s.SetMarker();
  s.PushValues({TPushVariant{}});
  // PushConstants also joins the open Push, so after the label one Push holds undefined, c255 and
  // c256.
  s.PushConstants({255, 256});
  EXPECT_EQ(Listing(s),
            "Push \"a\" 1 true\n"
            "Pop\n"
            "Push null\n"
            "L1:\n"
            "Push undefined c255 c256\n");
  // The expected types split at 256: index 255 is stored as Constant8 and index 256 as Constant16.
  const auto& push = dynamic_cast<const TSWFActionPush&>(s.Actions().Last());
  EXPECT_EQ(push.Values[1].ValueType(), TSWFValueType::Constant8);
  EXPECT_EQ(push.Values[2].ValueType(), TSWFValueType::Constant16);
}

TEST(FlashActionScript, ValuesAfterAWaitForFrameStayOutOfTheSkippedPush) {
  // The skip counts one action: merging into that Push would let the skip swallow the new values.
  TFlashActionScript s;
  // Frame 4 with a skip count of 1, printed as "WaitForFrame 4 skip 1".
  s.WaitForFrame(4, 1);
  s.PushValues({std::string("skipped")});
  s.PushValues({std::string("always")});
  EXPECT_EQ(Listing(s), "WaitForFrame 4 skip 1\nPush \"skipped\"\nPush \"always\"\n");
}

// Each builder call appends one action, and the calls that throw append nothing: six actions, the
// function, Return and the end marker make the 9 counted below.
TEST(FlashActionScript, ActionsWithFields) {
  TFlashActionScript s;
  // FSCommand is stored as a GetUrl action whose URL is "FSCommand:" plus the command and whose
  // target is the second argument.
  s.FSCommand("quit", "");
  s.GetUrl2(true, false, 2);
  s.GotoFrame2(true, 3);
  s.StoreRegister(2);
  s.ConstantPool({"x", "y"});
  // ByteCode reads hex text two digits per byte, so "0607" gives {6, 7}; "0G" is not hex and
  // throws invalid_argument.
  s.ByteCode("0607");
  EXPECT_THROW(s.ByteCode("0G"), std::invalid_argument);
  EXPECT_THROW(s.GetUrl2(false, false, 3), std::invalid_argument);
  // DefineFunction2 returns the added action; its end label is the marker placed after Return, so
  // Return falls inside the function's body.
  auto& f = s.DefineFunction2("f", 3, {"a", "b"});
  auto end = std::make_shared<TSWFOffsetMarker>();
  f.SetEndLabel(end);
  s.Return();
  s.SetMarker(end, false);
  ASSERT_EQ(s.Actions().Count(), 9u);
  auto& url = dynamic_cast<TSWFActionGetUrl&>(s.Action(0));
  EXPECT_EQ(url.URL, "FSCommand:quit");
  EXPECT_EQ(url.Target, "");
  EXPECT_TRUE(dynamic_cast<TSWFActionGotoFrame2&>(s.Action(2)).SceneBiasFlag);
  EXPECT_EQ(dynamic_cast<TSWFActionByteCode&>(s.Action(5)).Data, (std::vector<std::uint8_t>{6, 7}));
  EXPECT_EQ(f.RegisterCount, 3);
  EXPECT_EQ(s.MinVersion(), 7);  // DefineFunction2

  TFlashActionScript copy;
  // Assign copies every action of s, so both listings match.
  copy.Assign(s);
  EXPECT_EQ(Listing(copy), Listing(s));
}

// With no actions the minimum version is 1, and the written tag holds only the end byte.
TEST(FlashActionScript, EmptyBuilderWritesAnEmptyDoAction) {
  TFlashActionScript s;
  EXPECT_EQ(s.MinVersion(), 1);
  TMemoryStream out;
  TBitsEngine be(out);
  s.WriteToStream(be);
  // DoAction (12), length 1, the end byte.
  EXPECT_EQ(out.Bytes(), (std::vector<std::uint8_t>{0x01, 0x03, 0x00}));
}

// A builder given a list appends to that list and reports SelfDestroy false, so the Play action is
// still in the list after the builder leaves scope; a default builder reports true.
TEST(FlashActionScript, WorksOnTheCallersList) {
  TSWFActionList list;
  {
    TFlashActionScript s(nullptr, &list);
    EXPECT_FALSE(s.SelfDestroy());
    s.Play();
  }
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_TRUE(TFlashActionScript().SelfDestroy());
}

TEST(FlashActionScript, FailedCompilesAreReportedAndLeaveNothing) {
  auto movie = NewMovie(8);
  TFlashActionScript s(movie.get());
  s.Stop();
  // Column 7 is the ";" in "x = (1;", where ")" is missing; with no file name given, the message
  // says "script".
  EXPECT_FALSE(s.CompileFromText("x = (1;\n"));
  EXPECT_FALSE(s.CompileFromText("y = 2;\nbreak;\n", "frame.as"));
  EXPECT_EQ(s.Actions().Count(), 1u);
  const std::string messages = Messages(*movie);
  EXPECT_NE(messages.find("script:1:7: syntax error"), std::string::npos) << messages;
  EXPECT_NE(messages.find("\nframe.as:2:1: break outside a loop or switch\n"), std::string::npos) << messages;

  // A missing file is reported with its path and also adds no actions.
  EXPECT_FALSE(s.CompileFromFile("/nonexistent/script.as"));
  EXPECT_NE(Messages(*movie).find("/nonexistent/script.as: cannot open file"), std::string::npos);
  EXPECT_EQ(s.Actions().Count(), 1u);
}

TEST(FlashActionScript, CompilesForTheMoviesVersion) {
  // Version 6 has no DefineFunction2 and no registers.
  auto movie = NewMovie(6);
  TFlashActionScript s(movie.get());
  ASSERT_TRUE(s.CompileFromText("function f(a) { return a; }")) << Messages(*movie);
  int functions = 0, functions2 = 0;
  // Counts the function actions by code; the two counters must come out as 1 and 0.
  for (const auto& a : s.Actions()) {
    functions += a->ActionCode == 0x9B;
    functions2 += a->ActionCode == 0x8E;
  }
  EXPECT_EQ(functions, 1);
  EXPECT_EQ(functions2, 0);
  // Compiled for version 6, the script needs no action of a later version.
  EXPECT_LE(s.MinVersion(), 6);
}

TEST(FlashActionScript, BuiltAndCompiledScriptPlays) {
  auto movie = NewMovie(8);
  auto script = std::make_unique<TFlashActionScript>(movie.get());
  TFlashActionScript& s = *script;
  // Built and compiled code go into one action list in call order, so the expected trace runs
  // built, text, stream, file.
  s.PushValues({std::string("built")});
  s.Trace();
  ASSERT_TRUE(s.CompileFromText("var n = 2;\ntrace(\"compiled \" + n * 3);\n")) << Messages(*movie);
  // Text in a stream, compiled after the earlier code: each compile has its own pool.
  TMemoryStream source;
  const std::string text = "trace(\"from a stream\");";
  source.Write(text.data(), text.size());
  ASSERT_TRUE(s.CompileFromStream(source)) << Messages(*movie);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "glint-builder-test.as";
  std::ofstream(file) << "trace(\"from a file \" + n);\n";
  // n is read from the variable set by the earlier text compile, which gives "from a file 2" at
  // run time.
  ASSERT_TRUE(s.CompileFromFile(file.string())) << Messages(*movie);
  std::filesystem::remove(file);
  s.Stop();
  // The movie takes ownership of the builder here, which is why it was made with make_unique and
  // used through the reference s.
  movie->SetFrameActions(std::move(script));
  movie->ShowFrame();
  movie->MakeStream();
  TMemoryStream out;
  movie->SaveToStream(out);
  // The SWF file and its expected trace are written under the same name.
  test::WriteOutput("as_builder_frame_script.swf", out.Bytes());
  test::WriteExpect("as_builder_frame_script.swf",
                    R"({"trace": ["built", "compiled 6", "from a stream", "from a file 2"]})");
}

}  // namespace
}  // namespace glint
