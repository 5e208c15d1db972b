// Helpers of the shape and placement tests: a movie's body split into tags and read back into tag
// objects, and the judges' expectations collected while a movie is built.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "swf/tags/SWFObjects.h"
#include "swf/tags/TagTable.h"

namespace glint::test {

using TTagBody = TTagBytes;

// The tags of the movie's body (MakeStream must have run).
inline std::vector<TTagBody> BodyTags(TFlashMovie& movie) { return SplitTags(movie.GetBodyStream().Bytes()); }

// The tag read back as the SWF reader does (object from the tag table, reads bounded by the body).
template <class T>
std::unique_ptr<T> ReadBack(const TTagBody& tag, std::uint8_t swfVersion = 8) {
  std::unique_ptr<TSWFObject> object = CreateTagObject(tag.Code);
  if (auto* po = dynamic_cast<TSWFPlaceObject2*>(object.get())) {
    po->SWFVersion = swfVersion;
    po->ParseActions = true;
  }
  TMemoryStream in(tag.Body);
  TBitsEngine be(in);
  object->BodySize = static_cast<std::uint32_t>(tag.Body.size());
  {
    TReadLimitScope limit(be, tag.Body.size());
    object->ReadFromStream(be);
  }
  EXPECT_EQ(be.BytesLeft(), 0u) << "tag " << tag.Code << " not read to its end";
  auto* typed = dynamic_cast<T*>(object.get());
  if (!typed) {
    ADD_FAILURE() << "tag " << tag.Code << " is not of the expected class";
    return nullptr;
  }
  object.release();
  return std::unique_ptr<T>(typed);
}

// Expectations for the judges, written beside the movie.
class TJudged {
 public:
  void Pixel(int x, int y, std::uint32_t rgb, int tol = 24) { pixels_.push_back(PixelJson(x, y, rgb, tol)); }
  void NotPixel(int x, int y, std::uint32_t rgb, int tol = 24) { notPixels_.push_back(PixelJson(x, y, rgb, tol)); }
  void Parser(const std::string& path, const std::string& json) {
    parser_.push_back("{\"path\":\"" + path + "\",\"equals\":" + json + "}");
  }
  void Parser(const std::string& path, long v) { Parser(path, std::to_string(v)); }
  void ParserBool(const std::string& path, bool v) { Parser(path, std::string(v ? "true" : "false")); }
  void ParserString(const std::string& path, const std::string& s) { Parser(path, "\"" + s + "\""); }
  void ParserColor(const std::string& path, const TSWFRGBA& c) {
    Parser(path, "{\"r\":" + std::to_string(c.R) + ",\"g\":" + std::to_string(c.G) + ",\"b\":" +
                     std::to_string(c.B) + ",\"a\":" + std::to_string(c.A()) + "}");
  }

  // Saves the movie (MakeStream must have run) as `name` with the expectations.
  void Write(TFlashMovie& movie, const std::string& name) const {
    TMemoryStream file;
    movie.SaveToStream(file);
    WriteOutput(name, file.Bytes());
    std::string json = "{";
    json += List("pixels", pixels_);
    json += List("notPixels", notPixels_);
    json += List("parser", parser_);
    if (json.size() > 1) json.pop_back();  // trailing comma
    WriteExpect(name, json + "}");
  }

 private:
  static std::string PixelJson(int x, int y, std::uint32_t rgb, int tol) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "{\"x\":%d,\"y\":%d,\"rgb\":[%u,%u,%u],\"tol\":%d}", x, y, rgb >> 16,
                  (rgb >> 8) & 0xFF, rgb & 0xFF, tol);
    return buf;
  }
  static std::string List(const char* key, const std::vector<std::string>& items) {
    if (items.empty()) return "";
    std::string s = std::string("\"") + key + "\":[";
    for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ",\n" : "\n") + items[i];
    return s + "],";
  }
  std::vector<std::string> pixels_, notPixels_, parser_;
};

}  // namespace glint::test
