/*
 * Tests of the conversions between UTF-8, UTF-16 and the current 8-bit system code page, in every
 * direction. They cover replacement of unmappable and malformed input, choosing the code page by
 * name, and cutting UTF-8 at a byte limit. The system code page is process-wide state, so the
 * fixture sets it to CP1252 before and after each test.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace glint {
namespace {

// Every test starts and ends on the default code page.
class CodePages : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemCodePage("CP1252"); }
  void TearDown() override { SetSystemCodePage("CP1252"); }
};

struct TCharCase {
  const char* codePage;
  const char* utf8;
  const char* ansi;    // expected 8-bit form
  char16_t utf16;      // the character's UTF-16 unit
};

TEST_F(CodePages, CharactersThroughEachCodePage) {
  // A character the code page lacks becomes '?' in 8-bit form; those rows skip the checks from 8
  // bits back to Unicode, because '?' cannot map back to the character. A bare number such as
  // "1253" is accepted as a name.
  const TCharCase cases[] = {
      {"CP1252", "\xC3\xA9", "\xE9", u'\u00E9'},      // é
      {"CP1252", "\xE2\x82\xAC", "\x80", u'\u20AC'},  // €
      {"CP1252", "\xCE\xA9", "?", u'\u03A9'},         // Ω is not in Windows-1252
      {"CP1252", "\xD0\x96", "?", u'\u0416'},         // Ж neither
      {"CP1251", "\xD0\x96", "\xC6", u'\u0416'},
      {"CP1251", "\xE2\x82\xAC", "\x88", u'\u20AC'},
      {"CP1251", "\xC3\xA9", "?", u'\u00E9'},
      {"1253", "\xCE\xA9", "\xD9", u'\u03A9'},
  };
  for (const TCharCase& c : cases) {
    SetSystemCodePage(c.codePage);
    SCOPED_TRACE(std::string(c.codePage) + " " + c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    EXPECT_EQ(Utf16ToAnsi(std::u16string(1, c.utf16)), c.ansi);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), std::u16string(1, c.utf16));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, c.utf16)), c.utf8);
    if (std::string(c.ansi) != "?") {
      EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
      EXPECT_EQ(AnsiToUtf16(c.ansi), std::u16string(1, c.utf16));
      EXPECT_EQ(AnsiCharToUtf16(static_cast<std::uint8_t>(c.ansi[0])), c.utf16);
    }
  }
}

TEST_F(CodePages, WholeStringsAndTheFullByteRange) {
  // The literal is split after \x80 so that the 5 is not read as another hex digit.
  const std::string utf8 = "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xCE\xA9\xD0\x96!";
  EXPECT_EQ(Utf8ToAnsi(utf8), "Caf\xE9 \x80" "5 ?" "?!") << "one '?' per missing character";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);

  // Every defined byte of Windows-1252 survives 8-bit -> UTF-8 -> 8-bit; the five undefined ones
  // become U+FFFD.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    // The loop starts at 1; the NUL byte is checked separately below.
    bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    if (undefined) {
      EXPECT_EQ(AnsiToUtf16(one), u"\uFFFD") << b;
      EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), "?") << b;
    } else {
      EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
    }
  }
  EXPECT_EQ(AnsiToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3)) << "NUL is a character like any other";
}

TEST_F(CodePages, BeyondTheBasicPlaneAndInvalidInput) {
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E
  EXPECT_EQ(Utf8ToUtf16(clef), u"\U0001D11E");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001D11E"), clef);
  EXPECT_EQ(Utf8ToAnsi("a" + clef + "b"), "a?b");
  EXPECT_EQ(Utf16ToAnsi(u"a\U0001D11Eb"), "a?b");

  const std::string fffd = "\xEF\xBF\xBD";
  // A stray byte or a sequence cut short gives one U+FFFD, while an overlong form and an encoded
  // surrogate give one U+FFFD per byte, as the expected strings show.
  const std::pair<std::string, std::u16string> badUtf8[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"a\xC3", u"a\uFFFD"},                          // cut short at the end
      {"a\xE2\x82", u"a\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                  // overlong '/'
      {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},      // encoded surrogate
  };
  for (const auto& [in, out] : badUtf8) {
    EXPECT_EQ(Utf8ToUtf16(in), out) << in;
    // Conversion to 8 bits turns each U+FFFD into '?', so the direct path and the path through
    // UTF-16 must agree.
    EXPECT_EQ(Utf8ToAnsi(in), Utf16ToAnsi(out)) << in;
  }
  // An unpaired surrogate, lead or trail, in the middle or at the end, becomes the UTF-8 form of
  // U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x" + fffd + "y");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), fffd);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), fffd) << "lone lead surrogate at the end";
  EXPECT_EQ(Utf16ToAnsi(std::u16string(1, char16_t(0xD800))), "?");
  EXPECT_EQ(Utf8ToUtf16(""), u"");
  EXPECT_EQ(Utf16ToUtf8(u""), "");

  std::string longText(100000, 'x');
  longText += "\xC3\xA9";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(longText)), longText) << "output buffer growth";
}

TEST_F(CodePages, SettingTheCodePage) {
  EXPECT_EQ(SystemCodePage(), "CP1252");
  // A bare number is stored with the CP prefix.
  SetSystemCodePage("1251");
  EXPECT_EQ(SystemCodePage(), "CP1251");
  // An unknown name, UTF-8, a multibyte set and the empty name are each refused with
  // ECodePageError.
  for (const char* bad : {"NO-SUCH-CHARSET", "UTF-8", "SHIFT_JIS", ""}) {
    EXPECT_THROW(SetSystemCodePage(bad), ECodePageError) << bad;
    EXPECT_EQ(SystemCodePage(), "CP1251") << "a refused name keeps the setting";
  }
  EXPECT_EQ(AnsiToUtf8("\xC6"), "\xD0\x96");
}

TEST_F(CodePages, TruncationStopsAtACharacterBoundary) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";  // a é € U+1D11E: 1+2+3+4 bytes
  // Truncation keeps the longest run of whole characters within the limit: limit 2 cuts into é and
  // keeps 1 byte, limits 3 to 5 keep "aé", limits 6 to 9 keep up to the euro sign, and 10 or more
  // keep all 10 bytes.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3},
                                                       {6, 6}, {7, 6}, {9, 6}, {10, 10}, {50, 10}};
  for (auto [limit, expected] : cases) EXPECT_EQ(Utf8Truncate(text, limit), text.substr(0, expected)) << limit;
}

}  // namespace
}  // namespace glint
