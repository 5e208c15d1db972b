// Shared pieces of the XML tests: a scratch folder per test, and a stream object to hold a header.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "swf/core/SWFStream.h"

namespace glint::test {

// A fresh, empty folder for one test (beside the SWF output folder, not in it). The folder is per
// process, since the test runner runs tests in parallel processes.
inline std::string FreshScratchDir(const std::string& name) {
  auto dir = std::filesystem::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "test-scratch" /
             ("xml-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return std::filesystem::canonical(dir).string();
}

// A movie header without a tag list of its own.
class THeaderStream : public TBasedSWFStream {
 public:
  int FrameIndex(int) override { return 0; }
  void MakeStream() override {}
  void MoveResource(int, int, int) override {}
};

}  // namespace glint::test
