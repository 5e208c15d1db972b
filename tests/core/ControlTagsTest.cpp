/*
 * Tests for SWF control tags. Each case builds a tag, checks its minimum version and exact bytes,
 * reads the bytes back through ReadTag, and expects the same bytes from both a rewrite and an
 * Assign copy. Further tests cover short, odd and truncated bodies, file-attribute bits kept
 * without a model, the tag name and code table, MD5Crypt against fixed and externally produced
 * hashes, and a movie holding every control tag with path expectations written for an outside
 * parser.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "support/TestMovie.h"
#include "support/TestSupport.h"
#include "swf/core/SWFTools.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a whole tag (header and body) the way the SWF reader does: header consumed, BodySize set,
// the engine limited to the body.
std::unique_ptr<TSWFObject> ReadTag(const Bytes& bytes) {
  // Exactly one whole tag must be present; otherwise the test fails and an object for code 0 is
  // returned so callers still get an object.
  const std::vector<test::TTagBytes> tags = test::SplitTags(bytes);
  if (tags.size() != 1) {
    ADD_FAILURE() << "not one whole tag";
    return CreateTagObject(0);
  }
  TMemoryStream s(tags[0].Body);
  TBitsEngine be(s);
  auto tag = CreateTagObject(tags[0].Code);
  // BodySize is set before ReadFromStream and reads are limited to the body, so any read past it
  // throws ESWFFormatError; BytesLeft then checks that the whole body was consumed.
  tag->BodySize = static_cast<std::uint32_t>(tags[0].Body.size());
  TReadLimitScope limit(be, tags[0].Body.size());
  tag->ReadFromStream(be);
  EXPECT_EQ(be.BytesLeft(), 0u) << "unread body bytes of " << TagName(tags[0].Code);
  return tag;
}

struct ControlCase {
  const char* name;
  std::uint8_t minVersion;
  std::function<std::unique_ptr<TSWFObject>()> make;
  // Short header, a little-endian word holding code << 6 | length; for example 0x43 0x02 is
  // 0x0243, code 9 with a 3-byte body.
  Bytes bytes;  // whole tag, header included
};

std::vector<ControlCase> Cases() {
  return {
      {"SetBackgroundColor", 1,
       [] {
         auto t = std::make_unique<TSWFSetBackgroundColor>();
         // SetRGB takes red from the low byte here, so the body is 0x99 0x66 0x33 (the judge test
         // below expects red 153).
         t->Color.SetRGB(0x00336699);
         return t;
       },
       {0x43, 0x02, 0x99, 0x66, 0x33}},
      {"FrameLabel", 3, [] { return std::make_unique<TSWFFrameLabel>("go"); }, {0xC3, 0x0A, 'g', 'o', 0}},
      {"FrameLabel anchor", 6,
       [] {
         auto t = std::make_unique<TSWFFrameLabel>("go");
         // The anchor flag adds a trailing byte 1 and raises the minimum version from 3 to 6.
         t->isAnchor = true;
         return t;
       },
       {0xC4, 0x0A, 'g', 'o', 0, 1}},
      {"Protect empty", 2, [] { return std::make_unique<TSWFProtect>(); }, {0x00, 0x06}},
      {"Protect hash", 5,
       [] {
         // The two zero bytes before the hash are reserved; an empty Protect has no body at all.
         auto t = std::make_unique<TSWFProtect>();
         t->Hash = "$1$ab$x";
         return t;
       },
       {0x0A, 0x06, 0, 0, '$', '1', '$', 'a', 'b', '$', 'x', 0}},
      // EnableDebugger holds the hash alone; EnableDebugger2 has the reserved word.
      {"EnableDebugger", 5,
       [] {
         auto t = std::make_unique<TSWFEnableDebugger>();
         t->Hash = "$1$ab$x";
         return t;
       },
       {0x88, 0x0E, '$', '1', '$', 'a', 'b', '$', 'x', 0}},
      {"EnableDebugger2", 6,
       [] {
         auto t = std::make_unique<TSWFEnableDebugger2>();
         t->Hash = "$1$ab$x";
         return t;
       },
       {0x0A, 0x10, 0, 0, '$', '1', '$', 'a', 'b', '$', 'x', 0}},
      {"ExportAssets empty", 5, [] { return std::make_unique<TSWFExportAssets>(); }, {0x02, 0x0E, 0, 0}},
      {"ExportAssets", 5,
       [] {
         auto t = std::make_unique<TSWFExportAssets>();
         // Body is a 16-bit count, then for each asset a 16-bit id and a zero-ended name.
         t->AddAsset("Clip", 3);
         t->AddAsset("b", 4);
         return t;
       },
       {0x0D, 0x0E, 2, 0, 3, 0, 'C', 'l', 'i', 'p', 0, 4, 0, 'b', 0}},
      {"ImportAssets", 5,
       [] {
         auto t = std::make_unique<TSWFImportAssets>();
         t->URL = "l.swf";
         t->AddAsset("a", 7);
         return t;
       },
       {0x4C, 0x0E, 'l', '.', 's', 'w', 'f', 0, 1, 0, 7, 0, 'a', 0}},
      {"ImportAssets2", 8,
       [] {
         // Unlike ImportAssets, the body holds bytes 1 and 0 between the URL and the count.
         auto t = std::make_unique<TSWFImportAssets2>();
         t->URL = "l.swf";
         t->AddAsset("a", 7);
         return t;
       },
       {0xCE, 0x11, 'l', '.', 's', 'w', 'f', 0, 1, 0, 1, 0, 7, 0, 'a', 0}},
      {"ScriptLimits", 7,
       [] {
         auto t = std::make_unique<TSWFScriptLimits>();
         // Both values are 16-bit little-endian, so 256 is 0, 1.
         t->MaxRecursionDepth = 256;
         t->ScriptTimeoutSeconds = 15;
         return t;
       },
       {0x44, 0x10, 0, 1, 15, 0}},
      {"SetTabIndex", 7,
       [] {
         auto t = std::make_unique<TSWFSetTabIndex>();
         t->Depth = 2;
         t->TabIndex = 9;
         return t;
       },
       {0x84, 0x10, 2, 0, 9, 0}},
      {"FileAttributes metadata", 8,
       [] {
         auto t = std::make_unique<TSWFFileAttributes>();
         // HasMetadata is bit 0x10 of the first flag byte and UseNetwork is 0x01; the remaining
         // three bytes stay zero.
         t->HasMetadata = true;
         return t;
       },
       {0x44, 0x11, 0x10, 0, 0, 0}},
      {"FileAttributes network", 8,
       [] {
         auto t = std::make_unique<TSWFFileAttributes>();
         t->UseNetwork = true;
         return t;
       },
       {0x44, 0x11, 0x01, 0, 0, 0}},
      {"Metadata", 8,
       [] {
         auto t = std::make_unique<TSWFMetadata>();
         // The é is written as its UTF-8 bytes 0xC3 0xA9.
         t->Metadata = "<m>é</m>";
         return t;
       },
       {0x4A, 0x13, '<', 'm', '>', 0xC3, 0xA9, '<', '/', 'm', '>', 0}},
      {"DefineScalingGrid", 8,
       [] {
         auto t = std::make_unique<TSWFDefineScalingGrid>();
         t->CharacterId = 1;
         // The RECT uses the same encoding as the 6000 × 6000 case in the bit-engine tests.
         t->Splitter.SetRect({0, 0, 6000, 6000});
         return t;
       },
       {0x8A, 0x13, 1, 0, 0x70, 0x00, 0x0B, 0xB8, 0x00, 0x00, 0xBB, 0x80}},
  };
}

TEST(ControlTags, WriteReadWriteGivesTheSameBytes) {
  for (auto& c : Cases()) {
    auto tag = c.make();
    EXPECT_EQ(tag->MinVersion(), c.minVersion) << c.name;
    Bytes written = tag->ToBytes();
    EXPECT_EQ(written, c.bytes) << c.name;
    auto back = ReadTag(written);
    EXPECT_EQ(back->TagCode, tag->TagCode) << c.name;
    EXPECT_EQ(back->ToBytes(), written) << c.name;
    // Assign copies every field.
    auto copy = CreateTagObject(tag->TagCode);
    copy->Assign(*back);
    EXPECT_EQ(copy->ToBytes(), written) << c.name;
  }
}

TEST(ControlTags, FileAttributesKeepBitsItDoesNotModel) {
  // 0x19 is metadata (0x10), AS3 (0x08) and network (0x01); the AS3 bit has no field yet survives
  // the rewrite.
  auto tag = ReadTag({0x44, 0x11, 0x19, 0, 0, 0});  // metadata, AS3, network
  auto& fa = dynamic_cast<TSWFFileAttributes&>(*tag);
  EXPECT_TRUE(fa.HasMetadata);
  EXPECT_TRUE(fa.UseNetwork);
  EXPECT_EQ(fa.ToBytes(), (Bytes{0x44, 0x11, 0x19, 0, 0, 0}));
}

TEST(ControlTags, ShortOrOddProtectBodies) {
  // A one-byte body holds no hash; nothing is read past the tag.
  auto one = ReadTag({0x01, 0x06, 0x00});
  EXPECT_EQ(dynamic_cast<TSWFProtect&>(*one).Hash, "");
  // A hash without a terminating zero ends at the tag's end.
  auto open = ReadTag({0x05, 0x06, 0, 0, 'a', 'b', 'c'});
  EXPECT_EQ(dynamic_cast<TSWFProtect&>(*open).Hash, "abc");
  // A password is hashed on write with a fresh salt.
  TSWFProtect p;
  p.Password = "secret";
  // Writing turns Password into Hash: "$1$", a two-character salt, "$" and 22 hash characters, 28
  // in all.
  p.ToBytes();
  EXPECT_EQ(p.Hash.substr(0, 3), "$1$");
  EXPECT_EQ(p.Hash.size(), 3u + 2 + 1 + 22);
}

TEST(ControlTags, TruncatedBodiesThrow) {
  // Each header declares exactly the bytes that follow, so the tag splits as a whole and only the
  // body reader can fail.
  const Bytes cases[] = {
      {0x02, 0x0E, 5, 0},                    // ExportAssets: 5 assets in an empty rest
      {0x43, 0x02, 1, 2, 3},                 // SetBackgroundColor is fine...
      {0x4C, 0x0E, 'l', '.', 's', 'w', 'f', 0, 1, 0, 7, 0, 'a', 'b'},  // name without end
      {0x82, 0x10, 1, 0},                    // ScriptLimits cut short
      {0x83, 0x13, 1, 0, 0x70},              // DefineScalingGrid with a cut RECT
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (i == 1) {
      // Case 1 is a well-formed tag placed among the bad ones and must read without throwing.
      EXPECT_NO_THROW(ReadTag(cases[i]));
      continue;
    }
    EXPECT_THROW(ReadTag(cases[i]), ESWFFormatError) << i;
  }
}

TEST(TagTable, NamesAndCodes) {
  // Names are matched in lower case, and "tagN" is accepted only for N below 1024; "Tag99" and
  // trailing characters are refused.
  EXPECT_EQ(TagCodeByName("placeobject2"), 26);
  EXPECT_EQ(TagCodeByName("tag99"), 99);
  EXPECT_EQ(TagCodeByName("Tag99"), -1);
  EXPECT_EQ(TagCodeByName("Error Tag"), -1);
  EXPECT_EQ(TagCodeByName("tag1025"), -1);  // does not fit the 10-bit code field
  EXPECT_EQ(TagCodeByName("tag12x"), -1);
  EXPECT_EQ(TagName(99), "Unknown 99");
  EXPECT_EQ(TagName(26), "PlaceObject2");
  // Every named code makes an object of its code; unknown codes keep raw bytes.
  for (int code = 0; code < 100; ++code) {
    auto tag = CreateTagObject(static_cast<std::uint16_t>(code));
    ASSERT_TRUE(tag) << code;
    EXPECT_EQ(tag->TagCode, code);
    // Unknown codes, and code 40 as well, come back as TSWFByteCodeTag holding raw bytes.
    if (TagName(code).starts_with("Unknown") || code == 40) {
      EXPECT_NE(dynamic_cast<TSWFByteCodeTag*>(tag.get()), nullptr) << code;
    }
  }
}

// Expected values made with `openssl passwd -1 -salt SALT -stdin`, an independent implementation;
// openssl cuts passwords at 256 bytes, so the 300-byte case comes from the C library's crypt().
TEST(MD5Crypt, MatchesStandardMD5Crypt) {
  struct Case {
    std::string password, salt, expected;
  };
  // Cases cover an empty password, non-ASCII UTF-8, passwords of 256 and 300 bytes, and salts of
  // two characters.
  const Case cases[] = {
      {"", "ab", "$1$ab$rn6aQS/o7141mj179E/zA."},
      {"secret", "ab", "$1$ab$dslkcXxVH.x8LwW1W/oAB/"},
      {"pässwörd", "ab", "$1$ab$bRZzLnQPD1ql12pSoshc71"},
      {std::string(300, 'x'), "Zz", "$1$Zz$eb1SG0ZsWTvD2hO.7Zhg5/"},
      {std::string(256, 'x'), "Zz", "$1$Zz$DvUxlx9cqyf/eXNbQjRt40"},
      {std::string(256, 'y'), "./", "$1$./$ljncpWfj3CJFbwvCrWBiN1"},
      {"hello", "AB", "$1$AB$UbFO0VTfXlQ2CmJnyjwmd0"},
      // A "$1$" prefix is dropped and only two salt characters are kept.
      {"hello", "$1$ABCDEFGH", "$1$AB$UbFO0VTfXlQ2CmJnyjwmd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Crypt(c.password, c.salt), c.expected) << c.password.size();
}

TEST(MD5Crypt, RandomSaltsDiffer) {
  // With no salt given, each call draws its own, so four hashes of the same password should not
  // all match.
  std::string a = MD5Crypt("pw"), b = MD5Crypt("pw"), c = MD5Crypt("pw"), d = MD5Crypt("pw");
  EXPECT_EQ(a.size(), 28u);
  EXPECT_FALSE(a == b && b == c && c == d);
}

// When openssl is installed, random passwords are checked against it as well.
TEST(MD5Crypt, AgreesWithOpensslOnRandomPasswords) {
  // The test is skipped when the shell finds no openssl command.
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl not installed";
  std::mt19937 rng(7);
  const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
  for (int i = 0; i < 8; ++i) {
    // Passwords use only the first 62 alphabet entries, letters and digits, so they pass unchanged
    // inside the single quotes of the shell command; salts may also use '.' and '/'.
    std::string pw, salt = {alphabet[rng() % 64], alphabet[rng() % 64]};
    for (int n = rng() % 40; n > 0; --n) pw.push_back(alphabet[rng() % 62]);
    std::string cmd = "printf '%s\\n' '" + pw + "' | openssl passwd -1 -salt '" + salt + "' -stdin";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[128] = {};
    ASSERT_NE(fgets(buf, sizeof buf, p), nullptr);
    pclose(p);
    std::string expected(buf);
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    EXPECT_EQ(MD5Crypt(pw, salt), expected) << pw;
  }
}

// A movie holding every control tag, for swf-parser to read back. (swf-parser takes Protect's body
// as the password string itself, so it reports the two reserved zero bytes as an empty password;
// players skip the reserved word, as this library does.)
TEST(ControlTags, AllInOneMovieForTheJudges) {
  // A version 8 movie at 12 frames a second; the header stores the rate as 8.8 fixed point, hence
  // the expected 3072.
  test::TTestMovie movie(100, 100, 12, 8);
  auto& fa = movie.Add<TSWFFileAttributes>();
  fa.HasMetadata = true;
  movie.Add<TSWFMetadata>().Metadata = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>";
  movie.Add<TSWFSetBackgroundColor>().Color.SetRGB(0x00336699);
  auto& protect = movie.Add<TSWFProtect>();
  // Fixed salts make the hashes the same on every run.
  protect.Hash = MD5Crypt("secret", "ab");
  auto& dbg = movie.Add<TSWFEnableDebugger2>();
  dbg.Hash = MD5Crypt("debug", "cd");
  auto& limits = movie.Add<TSWFScriptLimits>();
  limits.MaxRecursionDepth = 256;
  limits.ScriptTimeoutSeconds = 15;
  auto& exp = movie.Add<TSWFExportAssets>();
  exp.AddAsset("Clip", 3);
  auto& imp = movie.Add<TSWFImportAssets2>();
  imp.URL = "lib.swf";
  imp.AddAsset("Other", 4);
  auto& tab = movie.Add<TSWFSetTabIndex>();
  tab.Depth = 2;
  tab.TabIndex = 9;
  movie.Add<TSWFFrameLabel>("start").isAnchor = true;
  movie.Add<TSWFShowFrame>();
  test::WriteOutput("core-control-tags.swf", movie.Bytes());
  // Tag indices follow the order of the Add calls: 0 FileAttributes, 1 Metadata, 2
  // SetBackgroundColor, 3 Protect, 4 EnableDebugger2, 5 ScriptLimits, 6 ExportAssets, 7
  // ImportAssets2, 8 SetTabIndex, 9 FrameLabel.
  test::WriteExpect("core-control-tags.swf", R"({"parser":[
    {"path":"header.swf_version","equals":8},
    {"path":"header.frame_rate","equals":3072},
    {"path":"tags.0.type","equals":"FileAttributes"},
    {"path":"tags.0.has_metadata","equals":true},
    {"path":"tags.0.use_as3","equals":false},
    {"path":"tags.2.type","equals":"SetBackgroundColor"},
    {"path":"tags.2.color.r","equals":153},
    {"path":"tags.2.color.b","equals":51},
    {"path":"tags.3.type","equals":"Protect"},
    {"path":"tags.5.type","equals":"ScriptLimits"},
    {"path":"tags.5.max_recursion_depth","equals":256},
    {"path":"tags.6.type","equals":"ExportAssets"},
    {"path":"tags.6.assets.0.name","equals":"Clip"},
    {"path":"tags.6.assets.0.id","equals":3},
    {"path":"tags.9.type","equals":"FrameLabel"},
    {"path":"tags.9.name","equals":"start"},
    {"path":"tags.9.is_anchor","equals":true}]})");
}

}  // namespace
}  // namespace glint
