/*
 * Parses plain-text tables of program test cases. A "=== name versions" header opens a case, and
 * "--- trace [versions]", "--- ruffle VERSIONS: reason" and "--- open VERSIONS: reason" open
 * sections within it. ParseProgramCases walks the lines with a state enum and a pointer to the
 * vector that receives the current section's lines, and validates each case when the next header
 * or the end of the text arrives. LoadProgramTable parses every .cases file in a directory in
 * sorted path order and concatenates the cases. The ProgramCase lookups return the first section
 * whose version range holds a given version, and every error is a runtime_error prefixed with file
 * and line.
 */
#include "ascompile/ProgramTable.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace glint::test {
namespace {

// [[noreturn]] lets callers use Fail where a value or return would otherwise be needed.
[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// "5..8" or "7".
VersionRange ParseVersions(const std::string& text, const std::string& file, int line) {
  VersionRange r;
  std::size_t dots = text.find("..");
  try {
    std::size_t used = 0;
    if (dots == std::string::npos) {
      r.First = r.Last = std::stoi(text, &used);
      if (used != text.size()) throw std::invalid_argument(text);
    } else {
      std::string a = text.substr(0, dots), b = text.substr(dots + 2);
      r.First = std::stoi(a, &used);
      if (used != a.size()) throw std::invalid_argument(a);
      r.Last = std::stoi(b, &used);
      if (used != b.size()) throw std::invalid_argument(b);
    }
  } catch (const std::logic_error&) {
    Fail(file, line, "bad version range \"" + text + "\" (write 6..8 or 7)");
  }
  // Both ends must lie within 5..8 and in order; "8..6" and "4..6" both fail.
  if (r.First < 5 || r.Last > 8 || r.First > r.Last) Fail(file, line, "version range " + text + " outside 5..8");
  return r;
}

// Blank lines at the end of a section are dropped, so spacing before the next header is not part
// of the expected source or trace.
void DropTrailingBlank(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

}  // namespace

// finishCase requires exactly one trace for each version in the case's range, so this throws only
// for versions outside that range.
const std::vector<std::string>& ProgramCase::TraceFor(int v) const {
  for (const auto& t : Traces)
    if (t.Versions.Contains(v)) return t.Trace;
  throw std::runtime_error(Id() + ": no trace for version " + std::to_string(v));
}

// Ruffle ranges are not checked for overlap, so the first match wins; nullptr means the version
// has no listed difference.
const ProgramCase::RuffleDifference* ProgramCase::RuffleFor(int v) const {
  for (const auto& r : RuffleDiffers)
    if (r.Versions.Contains(v)) return &r;
  return nullptr;
}

const ProgramCase::OpenFault* ProgramCase::OpenFaultFor(int v) const {
  for (const auto& f : OpenFaults)
    if (f.Versions.Contains(v)) return &f;
  return nullptr;
}

// file is only the stem and is stored in each case; errors use the full fileName.
std::vector<ProgramCase> ParseProgramCases(const std::string& text, const std::string& fileName) {
  std::string file = std::filesystem::path(fileName).stem().string();
  std::vector<ProgramCase> cases;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  enum class Part { Preamble, Source, Trace, Ruffle, Open } part = Part::Preamble;
  std::vector<std::string> source;
  // Points into source or into a vector inside cases.back(). It is re-pointed after every
  // push_back that could move its target.
  std::vector<std::string>* lines = nullptr;  // the section being read
  std::vector<std::string> ignored;           // an open fault has no lines

  // Runs before each new header and once at the end. It joins the source lines into one
  // newline-terminated string, trims every trace and checks coverage; source is shared between
  // cases and cleared here.
  auto finishCase = [&] {
    if (cases.empty()) return;
    ProgramCase& c = cases.back();
    DropTrailingBlank(source);
    for (const auto& s : source) c.Source += s + "\n";
    for (auto& t : c.Traces) DropTrailingBlank(t.Trace);
    for (auto& r : c.RuffleDiffers) DropTrailingBlank(r.Trace);
    if (c.Source.empty()) Fail(fileName, c.Line, "case " + c.Name + " has no source");
    // Each version of the case needs exactly one trace section: none or two overlapping ones both
    // fail.
    for (int v = c.Versions.First; v <= c.Versions.Last; ++v) {
      int n = static_cast<int>(std::count_if(c.Traces.begin(), c.Traces.end(),
                                             [v](const auto& t) { return t.Versions.Contains(v); }));
      if (n != 1)
        Fail(fileName, c.Line, "case " + c.Name + " has " + std::to_string(n) + " trace sections for version " +
                                   std::to_string(v) + " (needs exactly one)");
    }
    for (const auto& t : c.Traces)
      if (t.Versions.First < c.Versions.First || t.Versions.Last > c.Versions.Last)
        Fail(fileName, c.Line, "case " + c.Name + " has a trace section outside its versions");
    source.clear();
  };

  while (std::getline(in, line)) {
    ++lineNo;
    // Strips a trailing carriage return, so files with CRLF line ends parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 is a starts-with test.
    if (line.rfind("===", 0) == 0) {
      finishCase();
      std::istringstream h(line.substr(3));
      ProgramCase c;
      std::string versions, extra;
      // A third token is read into extra, so a header with more than a name and a version range is
      // rejected.
      h >> c.Name >> versions;
      if (c.Name.empty() || versions.empty() || (h >> extra))
        Fail(fileName, lineNo, "a case header is \"=== name versions\"");
      for (char ch : c.Name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-')
          Fail(fileName, lineNo, "case names use letters, digits and '-'");
      for (const auto& other : cases)
        if (other.Name == c.Name) Fail(fileName, lineNo, "case " + c.Name + " appears twice");
      c.File = file;
      c.Line = lineNo;
      c.Versions = ParseVersions(versions, fileName, lineNo);
      cases.push_back(std::move(c));
      part = Part::Source;
      lines = &source;
      continue;
    }
    if (line.rfind("---", 0) == 0) {
      if (cases.empty()) Fail(fileName, lineNo, "a section before the first case");
      ProgramCase& c = cases.back();
      std::string rest = line.substr(3);
      std::size_t at = rest.find_first_not_of(' ');
      rest = at == std::string::npos ? "" : rest.substr(at);
      if (rest == "trace" || rest.rfind("trace ", 0) == 0) {
        // Text after "trace"; when it is empty, the section takes the case's own version range.
        std::string v = rest.substr(5);
        v.erase(0, v.find_first_not_of(' '));
        ProgramCase::Expectation e;
        e.Versions = v.empty() ? c.Versions : ParseVersions(v, fileName, lineNo);
        c.Traces.push_back(std::move(e));
        lines = &c.Traces.back().Trace;
        part = Part::Trace;
      } else if (rest.rfind("ruffle ", 0) == 0 || rest.rfind("open ", 0) == 0) {
        const bool ruffle = rest[0] == 'r';
        std::size_t colon = rest.find(':');
        if (colon == std::string::npos) Fail(fileName, lineNo, "\"--- ruffle|open VERSIONS: reason\"");
        // 7 skips "ruffle " and 5 skips "open ", leaving the text up to the colon as the version
        // range.
        std::string v = rest.substr(ruffle ? 7 : 5, colon - (ruffle ? 7 : 5));
        v.erase(v.find_last_not_of(' ') + 1);
        VersionRange range = ParseVersions(v, fileName, lineNo);
        std::string reason = rest.substr(colon + 1);
        reason.erase(0, reason.find_first_not_of(' '));
        if (reason.empty()) Fail(fileName, lineNo, "a Ruffle difference or open fault needs its reason");
        if (ruffle) {
          c.RuffleDiffers.push_back({range, reason, {}});
          lines = &c.RuffleDiffers.back().Trace;
          part = Part::Ruffle;
        } else {
          c.OpenFaults.push_back({range, reason});
          // An open fault keeps no lines; the sink exists only so lines always has a target, and
          // only blank lines reach it.
          lines = &ignored;
          part = Part::Open;
        }
      } else {
        Fail(fileName, lineNo, "unknown section \"" + line + "\"");
      }
      continue;
    }
    // Before the first case only blank lines and lines starting with '#' are allowed.
    if (part == Part::Preamble) {
      if (!line.empty() && line[0] != '#') Fail(fileName, lineNo, "text before the first case");
      continue;
    }
    if (part == Part::Open && !line.empty()) Fail(fileName, lineNo, "an open fault section holds no lines");
    // Section lines are kept verbatim, blank ones included; only trailing blanks are trimmed later
    // by finishCase.
    lines->push_back(line);
  }
  finishCase();
  return cases;
}

// directory_iterator yields entries in no fixed order, so sorting makes the order of cases the
// same on every run.
std::vector<ProgramCase> LoadProgramTable(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".cases") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<ProgramCase> all;
  for (const auto& f : files) {
    // Binary mode keeps carriage returns as they are in the file; the parser strips them itself.
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto cases = ParseProgramCases(ss.str(), f.string());
    for (auto& c : cases) all.push_back(std::move(c));
  }
  return all;
}

}  // namespace glint::test
