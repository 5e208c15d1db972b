// Character set conversions between the system's 8-bit code page, UTF-8 and UTF-16.
//
// Strings inside the library are UTF-8. The 8-bit code page is used only where SWF data holds
// 8-bit codes: text and names of SWF 5 and older movies, and font codes of non-wide fonts. It is
// Windows-1252 until SetSystemCodePage chooses another single-byte code page. The setting is
// process-wide (the library runs on one thread).
//
// All conversions go through iconv and never throw for bad data; what cannot be converted is
// replaced, one replacement per character:
//   - a character the 8-bit code page lacks becomes '?' in 8-bit output;
//   - a byte the 8-bit code page leaves undefined (0x81 in Windows-1252) becomes U+FFFD;
//   - an invalid UTF-8 byte, a truncated UTF-8 sequence at the end, or an unpaired UTF-16
//     surrogate becomes U+FFFD in UTF-8 or UTF-16 output and '?' in 8-bit output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glint {

// An unknown code page name, or a code page that is not single-byte.
class ECodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Chooses the 8-bit code page by iconv name ("CP1252", "CP1251", "ISO-8859-7", "KOI8-R", ...);
// a bare number such as "1251" means "CP1251". Raises ECodePageError for a name iconv does not
// know or a multi-byte code page; the previous setting then stays.
void SetSystemCodePage(std::string_view name);
// The name as given to SetSystemCodePage ("CP1252" by default).
const std::string& SystemCodePage();

// The UTF-16 unit an 8-bit code stands for (U+FFFD for an undefined byte).
char16_t AnsiCharToUtf16(std::uint8_t code);

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// As Utf8ToAnsi, but a character the code page cannot hold (or an invalid UTF-8 byte) raises
// ECodePageError naming it instead of becoming '?'.
std::string Utf8ToAnsiExact(std::string_view utf8);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The longest prefix of at most maxBytes bytes that does not end inside a UTF-8 sequence.
std::string_view Utf8Truncate(std::string_view utf8, std::size_t maxBytes);

}  // namespace glint
