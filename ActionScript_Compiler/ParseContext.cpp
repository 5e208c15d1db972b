/*
 * Builds the parser's tree nodes, each stamped with its source position and its tree depth, and
 * runs one parse of a unit through the reentrant scanner and the generated parser, turning an
 * error recorded by a grammar action, or a failed parse, into a thrown ECompileError. It also
 * holds the literal conversions the scanner calls: number text to a double (hexadecimal, octal
 * with a leading zero, otherwise strtod) and string escapes decoded to UTF-8. ParseText overwrites
 * the context's file slot 0 with the main file name before scanning.
 */
#include "ActionScript_Compiler/ParseContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Grammar.hpp"

// Entry points of the reentrant scanner, whose handle is an opaque pointer.
typedef void* yyscan_t;
int glintas_lex_init_extra(glint::as::ParseContext* extra, yyscan_t* scanner);
struct yy_buffer_state;
yy_buffer_state* glintas__scan_bytes(const char* bytes, int len, yyscan_t scanner);
void glintas_release(yyscan_t scanner);

namespace glint::as {

// Only the first line and column of the location are kept; the file index is narrowed to 16 bits.
Node* ParseContext::Make(NK kind, const SourceLoc& at) {
  Node* n = Arena.Make(kind);
  n->File = static_cast<std::uint16_t>(at.file);
  n->Line = at.first_line;
  n->Column = at.first_column;
  return n;
}

Node* ParseContext::Make(NK kind, const SourceLoc& at, Node* a, Node* b, Node* c) {
  Node* n = Make(kind, at);
  // A node's depth is one more than its deepest non-null child, so a leaf has depth 1.
  int depth = 0;
  for (Node* k : {a, b, c}) {
    n->Kids.push_back(k);
    if (k) depth = std::max(depth, k->Depth);
  }
  while (!n->Kids.empty() && !n->Kids.back()) n->Kids.pop_back();
  // Keep the slots of kinds whose children have fixed places.
  if (kind == NK::For || kind == NK::Try || kind == NK::IfFrameLoaded || kind == NK::If) {
    // For these kinds a null child still takes its slot, so code reading them can index by
    // position; e.g. a For with no condition keeps three kids, and an If without else keeps {cond,
    // then}.
    n->Kids.clear();
    n->Kids = {a, b, c};
    if (kind == NK::If && !c) n->Kids.pop_back();
  }
  n->Depth = depth + 1;
  // Fail throws, so a tree deeper than kMaxTreeDepth stops the parse at the node that crossed the
  // limit.
  if (n->Depth > kMaxTreeDepth) Fail(at, "expression or statement nested too deeply");
  return n;
}

void ParseContext::Fail(const SourceLoc& at, const std::string& message) const {
  throw ECompileError(FileName(at.file), at.first_line, at.first_column, message);
}

namespace {

// Releases the scanner on every exit.
struct ScannerGuard {
  yyscan_t scanner = nullptr;
  ~ScannerGuard() {
    if (scanner) glintas_release(scanner);
  }
};

}  // namespace

Node* ParseText(ParseContext& ctx, const std::string& text, const std::string& fileName) {
  // The bound keeps the length within int for the cast passed to the scanner below.
  if (text.size() > static_cast<std::size_t>(0x7FFFFFF0)) ctx.Fail(SourceLoc{}, "source text too large");
  ctx.Files[0] = fileName;
  ScannerGuard guard;
  // A nonzero result from scanner setup is treated as an allocation failure.
  if (glintas_lex_init_extra(&ctx, &guard.scanner) != 0) throw std::bad_alloc();
  glintas__scan_bytes(text.data(), static_cast<int>(text.size()), guard.scanner);
  const int rc = glintas_parse(&ctx, guard.scanner);
  // An error recorded by a grammar action wins over the generic message; a plain parser failure is
  // reported at the scanner's current line, column and file.
  if (ctx.HasError) ctx.Fail(ctx.ErrorAt, ctx.ErrorMessage);
  if (rc != 0) ctx.Fail(SourceLoc{ctx.Line, ctx.Column, ctx.Line, ctx.Column, ctx.File}, "syntax error");
  return ctx.Root;
}

// Digits are accumulated as doubles, so long literals do not overflow an integer but lose
// exactness past 2^53; e.g. "0x1F" gives 1*16+15 = 31.
double ScanNumber(const char* text, std::size_t len, bool& ok) {
  ok = true;
  std::string s(text, len);
  if (len > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // The literal's value, however many digits it has.
    double v = 0;
    for (std::size_t i = 2; i < len; ++i) {
      const char c = s[i];
      // OR with 0x20 folds an upper-case letter to lower case before subtracting 'a'.
      const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      v = v * 16 + d;
    }
    return v;
  }
  // Octal only when there are at least two characters, a leading zero and every digit 0 to 7:
  // "017" gives 15, while "09" or "0" fall through to strtod.
  if (len > 1 && s[0] == '0' && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '7'; })) {
    double v = 0;
    for (char c : s) v = v * 8 + (c - '0');
    return v;
  }
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // ok is false when strtod stops early, e.g. "1e" parses as 1 with end at 'e'.
  if (end != s.c_str() + s.size()) ok = false;
  return v;
}

namespace {

// One to four bytes by code point range; e.g. 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UnescapeString(const char* text, std::size_t len) {
  std::string out;
  out.reserve(len);
  for (std::size_t i = 0; i < len; ++i) {
    char c = text[i];
    // A backslash as the last character is copied as is.
    if (c != '\\' || i + 1 == len) {
      out += c;
      continue;
    }
    c = text[++i];
    switch (c) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'x':
      case 'u': {
        const std::size_t digits = c == 'x' ? 2 : 4;
        std::uint32_t cp = 0;
        std::size_t k = 0;
        for (; k < digits && i + 1 + k < len && HexDigit(text[i + 1 + k]) >= 0; ++k)
          cp = cp * 16 + static_cast<std::uint32_t>(HexDigit(text[i + 1 + k]));
        if (k == digits) {
          AppendUtf8(out, cp);
          i += digits;
        } else {
          out += c;  // not a numeric escape: the letter itself
        }
        break;
      }
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace glint::as
