// Helpers of the sound and video tests: media files made by sox, lame and ffmpeg in a scratch
// folder (made once per command and shared by the test processes), and ffprobe's view of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace glint::test {

using Bytes = std::vector<std::uint8_t>;

// True when the program is on the PATH.
bool HaveTool(const std::string& program);
// The scratch folder of the media tests.
std::string MediaScratchDir();
// Runs the shell command with "{out}" replaced by the path of a new file named `name`, once per
// distinct command; returns the path, or "" when the tool is missing or the command fails (the
// reason is in *why).
std::string MakeMedia(const std::string& name, const std::string& command, std::string* why = nullptr);
// Writes bytes to a scratch file and returns its path.
std::string MediaScratchFile(const std::string& name, const Bytes& bytes);
// Output of a shell command (stdout); "" when it fails.
std::string RunCapture(const std::string& command);
// ffprobe's "key=value" lines of the first audio (or video) stream and the format, merged.
std::map<std::string, std::string> Probe(const std::string& path, const std::string& streamSelector = "a:0");

}  // namespace glint::test

// Skips the test when a tool is missing.
#define GLINT_NEED_TOOLS(...)                                                   \
  for (const char* tool_ : {__VA_ARGS__})                                       \
    if (!::glint::test::HaveTool(tool_)) GTEST_SKIP() << tool_ << " is not installed"
