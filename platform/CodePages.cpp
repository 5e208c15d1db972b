#include "platform/CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace glint {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One iconv conversion descriptor, closed on destruction.
class TIconv {
 public:
  TIconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~TIconv() {
    if (Valid()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }
  void Reset() const { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

// The 8-bit code page as two tables, both filled by iconv when the code page is chosen.
struct TCodePage {
  std::string name;
  std::array<char16_t, 256> toUtf16{};
  std::unordered_map<char16_t, std::uint8_t> fromUtf16;
};

TCodePage BuildCodePage(const std::string& name) {
  if (name.empty()) throw ECodePageError("Empty code page name");  // iconv would take the locale's
  TIconv cd(kUtf16, name);
  if (!cd.Valid()) throw ECodePageError("Unknown code page \"" + name + "\"");
  TCodePage page;
  page.name = name;
  for (int b = 0; b < 256; ++b) {
    cd.Reset();
    char in = static_cast<char>(b);
    char16_t out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    std::size_t rc = iconv(cd.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
    if (rc == static_cast<std::size_t>(-1) && errno == EINVAL)
      throw ECodePageError("Code page \"" + name + "\" is not a single-byte code page");
    if (rc != static_cast<std::size_t>(-1)) iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft);  // flush
    std::size_t units = (sizeof out - outLeft) / sizeof(char16_t);
    page.toUtf16[b] = (units == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) ? out[0] : kReplacement;
  }
  for (int b = 255; b >= 0; --b)  // the lowest byte wins when two bytes stand for one character
    if (page.toUtf16[b] != kReplacement) page.fromUtf16[page.toUtf16[b]] = static_cast<std::uint8_t>(b);
  return page;
}

TCodePage& CurrentCodePage() {
  static TCodePage page = BuildCodePage("CP1252");
  return page;
}

// Length of the valid UTF-8 sequence starting at s[0], or 0 when it is not one (overlong forms,
// surrogates and values above U+10FFFF are invalid).
std::size_t Utf8SequenceLength(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  unsigned char lead = b(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  return length;
}

// Bytes to skip at an input position iconv refused: the whole character when it is well-formed
// (it only lacks a counterpart in the target), one code unit otherwise.
std::size_t SkipUtf8(std::string_view rest) { return std::max<std::size_t>(1, Utf8SequenceLength(rest)); }

std::size_t SkipUtf16(std::string_view rest) {
  if (rest.size() < 4) return std::min<std::size_t>(2, rest.size());
  char16_t first, second;
  std::memcpy(&first, rest.data(), 2);
  std::memcpy(&second, rest.data() + 2, 2);
  bool pair = first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF;
  return pair ? 4 : 2;
}

// Runs iconv over the whole input. A character it refuses (invalid, or missing from the target)
// is skipped and replaced by `replacement`, already encoded in the target encoding.
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    std::size_t (*skip)(std::string_view)) {
  TIconv cd(to, from);
  if (!cd.Valid()) throw ECodePageError(std::string("iconv cannot convert from ") + from + " to " + to);
  std::string out(input.size() * 2 + 16, '\0');
  std::size_t outUsed = 0;
  char* inPtr = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  bool flushing = false;  // all input taken; one more call writes any pending shift state
  while (true) {
    char* outPtr = out.data() + outUsed;
    std::size_t outLeft = out.size() - outUsed;
    std::size_t rc = flushing ? iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft)
                              : iconv(cd.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
    int err = errno;
    outUsed = out.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (err == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    if (flushing) break;
    // EILSEQ: refused character; EINVAL: truncated sequence at the end.
    std::size_t n = err == EINVAL ? inLeft : skip(std::string_view(inPtr, inLeft));
    inPtr += n;
    inLeft -= n;
    if (out.size() - outUsed < replacement.size()) out.resize(out.size() * 2 + replacement.size());
    out.replace(outUsed, replacement.size(), replacement);
    outUsed += replacement.size();
    cd.Reset();
  }
  out.resize(outUsed);
  return out;
}

std::string_view AsBytes(std::u16string_view s) {
  return std::string_view(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t));
}

}  // namespace

void SetSystemCodePage(std::string_view name) {
  std::string iconvName(name);
  if (!iconvName.empty() && std::all_of(iconvName.begin(), iconvName.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    iconvName = "CP" + iconvName;
  TCodePage page = BuildCodePage(iconvName);
  CurrentCodePage() = std::move(page);
}

const std::string& SystemCodePage() { return CurrentCodePage().name; }

char16_t AnsiCharToUtf16(std::uint8_t code) { return CurrentCodePage().toUtf16[code]; }

std::u16string AnsiToUtf16(std::string_view ansi) {
  const TCodePage& page = CurrentCodePage();
  std::u16string out(ansi.size(), u'\0');
  for (std::size_t i = 0; i < ansi.size(); ++i) out[i] = page.toUtf16[static_cast<std::uint8_t>(ansi[i])];
  return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  const TCodePage& page = CurrentCodePage();
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      ++i;  // a character beyond the BMP: no 8-bit code page has it
      out += '?';
      continue;
    }
    auto found = page.fromUtf16.find(unit);
    out += found != page.fromUtf16.end() ? static_cast<char>(found->second) : '?';
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  const char16_t replacement[] = {kReplacement};
  std::string bytes = Convert(kUtf16, "UTF-8", utf8, AsBytes(std::u16string_view(replacement, 1)), SkipUtf8);
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  return Convert("UTF-8", kUtf16, AsBytes(utf16), "\xEF\xBF\xBD", SkipUtf16);
}

std::string AnsiToUtf8(std::string_view ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

std::string Utf8ToAnsi(std::string_view utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }

std::string Utf8ToAnsiExact(std::string_view utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  if (AnsiToUtf8(ansi) == utf8) return ansi;
  // Name the first character that did not come back.
  const std::u16string want = Utf8ToUtf16(utf8), got = AnsiToUtf16(ansi);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::uint32_t c = i < want.size() ? want[i] : 0xFFFD;
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < want.size()) c = 0x10000 + ((c - 0xD800) << 10) + (want[i + 1] - 0xDC00);
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  if (c == 0xFFFD) throw ECodePageError("an invalid UTF-8 byte or " + std::string(hex) + " has no code in " + SystemCodePage());
  throw ECodePageError(std::string(hex) + " has no code in " + SystemCodePage());
}

std::string_view Utf8Truncate(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return utf8;
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return utf8.substr(0, cut);
}

}  // namespace glint
