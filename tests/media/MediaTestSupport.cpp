/*
 * Shells out to external tools for the media tests. MakeMedia checks the command's program with
 * HaveTool, runs the command once into the shared folder from MediaScratchDir, and hands the
 * result to every later caller. Probe parses ffprobe's output, which it gets through RunCapture.
 */
#include "MediaTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/Streams.h"

namespace glint::test {

bool HaveTool(const std::string& program) {
  // command -v exits with zero only when the shell finds the name, and its output is discarded so
  // nothing reaches the test log.
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string MediaScratchDir() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "glint-media-tests";
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string MakeMedia(const std::string& name, const std::string& command, std::string* why) {
  // The program is the text before the first space, so "sox -n ..." is checked as sox.
  const std::string program = command.substr(0, command.find(' '));
  if (!HaveTool(program)) {
    if (why) *why = program + " is not installed";
    return "";
  }
  // Names start with 32 bits of the command's hash, so one name made by two different commands
  // lands in two different files.
  const std::string key = std::to_string(std::hash<std::string>{}(command) & 0xFFFFFFFF);
  const std::filesystem::path path = std::filesystem::path(MediaScratchDir()) / (key + "-" + name);
  // A file made earlier by any run or process is reused as is, and the command is not run again.
  if (std::filesystem::exists(path)) return path.string();
  // Made under a name of this process, then renamed, so that parallel tests never see half a file.
  const std::string ext = path.extension().string();
  const std::string temp = (std::filesystem::path(MediaScratchDir()) / (key + "-" + std::to_string(::getpid()) + ".part" + ext)).string();
  std::string cmd = command;
  for (std::size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, "'" + temp + "'");
  // Success needs both a zero exit status and an output file; on failure any partial file is
  // removed.
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0 || !std::filesystem::exists(temp)) {
    if (why) *why = "command failed: " + cmd;
    std::filesystem::remove(temp);
    return "";
  }
  std::filesystem::rename(temp, path);
  return path.string();
}

std::string MediaScratchFile(const std::string& name, const Bytes& bytes) {
  // The process id prefix keeps parallel test processes from writing to the same scratch file.
  std::string path = (std::filesystem::path(MediaScratchDir()) / (std::to_string(::getpid()) + "-" + name)).string();
  WriteWholeFile(path, bytes);
  return path;
}

std::string RunCapture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A nonzero exit status throws away everything read, even complete output.
  if (::pclose(pipe) != 0) return "";
  return out;
}

std::map<std::string, std::string> Probe(const std::string& path, const std::string& streamSelector) {
  std::map<std::string, std::string> values;
  std::istringstream lines(RunCapture("ffprobe -v error -count_packets -select_streams " + streamSelector +
                                      " -show_entries stream=nb_read_packets,sample_rate,channels,duration,codec_name,width,height"
                                      ":format=duration -of default=noprint_wrappers=1 '" + path + "'"));
  // Each output line is key=value, and a later line with the same key replaces the earlier one,
  // except for the second duration.
  for (std::string line; std::getline(lines, line);) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    // The format's duration comes after the stream's: keep them apart.
    if (key == "duration" && values.count("duration")) key = "format_duration";
    values[key] = line.substr(eq + 1);
  }
  return values;
}

}  // namespace glint::test
