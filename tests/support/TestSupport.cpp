#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace glint::test {

std::string OutputDir() {
  std::filesystem::path dir = GLINT_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string WriteOutput(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path path = std::filesystem::path(OutputDir()) / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

void WriteExpect(const std::string& swfName, const std::string& json) {
  std::filesystem::path path = std::filesystem::path(OutputDir()) / (swfName + ".expect.json");
  std::ofstream out(path);
  out << json;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string CorpusDir() {
  std::filesystem::path dir = std::filesystem::path(GLINT_SOURCE_DIR) / ".." / "shared" / "corpus";
  return std::filesystem::is_directory(dir) ? std::filesystem::canonical(dir).string() : std::string();
}

}  // namespace glint::test
