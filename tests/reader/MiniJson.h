// A small JSON reader for the tag fixtures' value.json files (objects, arrays, strings, numbers,
// booleans, null; \uXXXX escapes become UTF-8).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glint::test {

// Holds one JSON value of any kind; only the member that matches kind is filled in. Object keys
// are kept in a std::map, so a repeated key keeps the value parsed last.
struct Json {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool b = false;
  double num = 0;
  std::string str;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  bool Has(const std::string& key) const { return kind == Object && fields.count(key); }
  // Throws on a missing key or a non-object, so a fixture check fails with the field's name
  // instead of reading an empty default.
  const Json& operator[](const std::string& key) const {
    auto it = fields.find(key);
    if (kind != Object || it == fields.end()) throw std::runtime_error("JSON: no field " + key);
    return it->second;
  }

  // The whole text must be one value; anything after it other than whitespace throws.
  static Json Parse(const std::string& text) {
    std::size_t pos = 0;
    Json v = ParseValue(text, pos);
    Space(text, pos);
    if (pos != text.size()) throw std::runtime_error("JSON: trailing text");
    return v;
  }

 private:
  static void Space(const std::string& t, std::size_t& p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
  }
  static void Expect(const std::string& t, std::size_t& p, char c) {
    Space(t, p);
    if (p >= t.size() || t[p] != c) throw std::runtime_error(std::string("JSON: expected ") + c);
    ++p;
  }
  // Encodes a code point as 1 to 4 UTF-8 bytes; for example U+00E9 gives 0xC0|3 = 0xC3 and
  // 0x80|0x29 = 0xA9.
  static void PutUtf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | (cp >> 6));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18));
      s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Any escape not listed, such as \" or \\, keeps the character after the backslash. Text that
  // ends after a backslash stops the loop, and the closing Expect then throws.
  static std::string ParseString(const std::string& t, std::size_t& p) {
    Expect(t, p, '"');
    std::string s;
    while (p < t.size() && t[p] != '"') {
      char c = t[p++];
      if (c != '\\') {
        s += c;
        continue;
      }
      if (p >= t.size()) break;
      char e = t[p++];
      switch (e) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'u': {
          std::uint32_t cp = static_cast<std::uint32_t>(std::stoul(t.substr(p, 4), nullptr, 16));
          p += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && t.compare(p, 2, "\\u") == 0) {
            std::uint32_t lo = static_cast<std::uint32_t>(std::stoul(t.substr(p + 2, 4), nullptr, 16));
            p += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          PutUtf8(s, cp);
          break;
        }
        default: s += e;
      }
    }
    Expect(t, p, '"');
    return s;
  }
  // Dispatches on the first non-space character. Anything that is not a container, string or
  // literal goes to std::stod, which throws if there is no number there.
  static Json ParseValue(const std::string& t, std::size_t& p) {
    Space(t, p);
    if (p >= t.size()) throw std::runtime_error("JSON: unexpected end");
    Json v;
    char c = t[p];
    if (c == '{') {
      v.kind = Object;
      ++p;
      Space(t, p);
      if (t[p] == '}') { ++p; return v; }
      for (;;) {
        std::string key = ParseString(t, p);
        Expect(t, p, ':');
        v.fields[key] = ParseValue(t, p);
        Space(t, p);
        if (t[p] == ',') { ++p; continue; }
        Expect(t, p, '}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Array;
      ++p;
      Space(t, p);
      if (t[p] == ']') { ++p; return v; }
      for (;;) {
        v.items.push_back(ParseValue(t, p));
        Space(t, p);
        if (t[p] == ',') { ++p; continue; }
        Expect(t, p, ']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = String;
      v.str = ParseString(t, p);
      return v;
    }
    if (t.compare(p, 4, "true") == 0) { v.kind = Bool; v.b = true; p += 4; return v; }
    if (t.compare(p, 5, "false") == 0) { v.kind = Bool; p += 5; return v; }
    if (t.compare(p, 4, "null") == 0) { p += 4; return v; }
    std::size_t used = 0;
    v.kind = Number;
    // Only the first 32 characters are offered to stod; used tells how many it took, and p
    // advances past them.
    v.num = std::stod(t.substr(p, 32), &used);
    p += used;
    return v;
  }
};

}  // namespace glint::test
