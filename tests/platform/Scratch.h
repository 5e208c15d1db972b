// Scratch files of the platform tests: beside the SWF output folder, not in it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace glint::test {

inline std::string ScratchPath(const std::string& name) {
  auto dir = std::filesystem::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "test-scratch" /
             ("platform-" + std::to_string(::getpid()));  // per process: tests run in parallel
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

inline std::string WriteScratch(const std::string& name, const std::string& text) {
  std::string path = ScratchPath(name);
  WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return path;
}

}  // namespace glint::test
