// The programs under examples/: each is built with the library, run here, and its movie judged;
// the README shows the first one word for word, so the README cannot drift from a program that works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace glint::test {
namespace {

std::string ReadText(const std::string& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Examples, ReadmeShowsHelloMovieAsItIs) {
  const std::string source = ReadText(std::string(GLINT_SOURCE_DIR) + "/examples/hello_movie.cpp");
  const std::string readme = ReadText(std::string(GLINT_SOURCE_DIR) + "/README.md");
  // The README indents code blocks by four spaces.
  std::string indented;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    const std::string line = source.substr(start, end - start);
    indented += (line.empty() ? "" : "    ") + line + "\n";
    start = end + 1;
  }
  EXPECT_NE(readme.find(indented), std::string::npos)
      << "README.md should hold examples/hello_movie.cpp as an indented block:\n" << indented;
}

TEST(Examples, HelloMovieRunsAndIsJudged) {
  const std::string out = OutputDir() + "/example-hello-movie.swf";
  const std::string command = std::string("'") + GLINT_EXAMPLE_HELLO_MOVIE + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto file = ReadFileBytes(out);
  ASSERT_GT(file.size(), 100u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "FWS");
  // After the second frame the box stands on the right (orange at its left end, blue at its right
  // end, white letters between) and the left is empty.
  WriteExpect("example-hello-movie.swf", R"({"frames":2,"pixels":[
    {"x":226,"y":100,"rgb":[250,125,5],"tol":30},
    {"x":374,"y":100,"rgb":[5,70,190],"tol":30},
    {"x":100,"y":100,"rgb":[255,255,255],"tol":4}],
    "notPixels":[{"x":100,"y":100,"rgb":[0,0,0],"tol":100}],
    "parser":[{"path":"header.frame_count","equals":2}]})");
}

}  // namespace
}  // namespace glint::test
