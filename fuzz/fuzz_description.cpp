// Feeds arbitrary text to the movie description reader as an XML document, then writes the movie.
// Data files are looked up in an empty folder of its own. A reading error (EXMLError) or a
// mistake reported when the movie is written is a clean outcome; a crash, a hang or a sanitizer
// report is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "movie/FlashMovie.h"
#include "movie/MovieDescription.h"
#include "platform/XMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / "glint-fuzz-description";
    std::filesystem::create_directories(dir);
    // The platform's font service keeps caches for the life of the process; make them before the
    // first input, so that they do not count as memory that input kept.
    glint::TXMLDocument prime;
    prime.LoadFromString("<Flash><Text XMin=\"0\" YMin=\"0\"><Font Name=\"_sans\"/><Value>a</Value></Text></Flash>");
    glint::TFlashMovie movie(0, 0, 100, 100, 12);
    glint::TMovieDescriptionOptions options;
    options.BaseFolder = dir.string();
    glint::LoadMovieDescription(movie, prime.DocumentElement(), options);
    movie.MakeStream();
    return dir.string();
  }();
  glint::TXMLDocument doc;
  doc.AcceptDoctype = false;
  try {
    doc.LoadFromString(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const glint::EXMLError&) {
    return 0;
  }
  glint::TFlashMovie movie(0, 0, 100, 100, 12, glint::TSystemCoord::Pixels);
  glint::TMovieDescriptionOptions options;
  options.BaseFolder = folder;
  try {
    glint::LoadMovieDescription(movie, doc.DocumentElement(), options);
  } catch (const glint::EXMLError&) {
    return 0;
  }
  try {
    movie.MakeStream();
  } catch (const std::exception&) {
  }
  return 0;
}
