// The table of ActionScript programs in tests/ascompile/programs/*.cases: each case holds a source
// text, the SWF versions it applies to and the exact trace output a player prints for it, per
// version. The file format is described in programs/README.md.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace glint::test {

struct VersionRange {
  int First = 0, Last = 0;
  bool Contains(int v) const { return v >= First && v <= Last; }
};

struct ProgramCase {
  std::string File;    // "conversions" for programs/conversions.cases
  std::string Name;    // unique within its file
  int Line = 0;        // line of the "===" header
  VersionRange Versions;
  std::string Source;  // the program text, ending in a line feed
  struct Expectation {
    VersionRange Versions;
    std::vector<std::string> Trace;
  };
  std::vector<Expectation> Traces;  // what a player prints, by version
  // Where Ruffle, which plays the files in the judge stage, prints something else than a player
  // for a correct compile: the reason and what Ruffle prints instead (no lines: do not play).
  struct RuffleDifference {
    VersionRange Versions;
    std::string Reason;
    std::vector<std::string> Trace;
  };
  std::vector<RuffleDifference> RuffleDiffers;
  // A compiler fault not mended yet: the case may fail to compile, and its movie is only parsed.
  struct OpenFault {
    VersionRange Versions;
    std::string Reason;
  };
  std::vector<OpenFault> OpenFaults;

  // "conversions-undefined-concat": used for file and test names.
  std::string Id() const { return File + "-" + Name; }
  // The expected trace for version v; throws when the table has none (a malformed case).
  const std::vector<std::string>& TraceFor(int v) const;
  const RuffleDifference* RuffleFor(int v) const;
  const OpenFault* OpenFaultFor(int v) const;
};

// Test output names the case by its file, name and line.
inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.File << ".cases:" << c.Line << " " << c.Name; }

// Reads one .cases file; throws std::runtime_error naming the file and line of a format error.
std::vector<ProgramCase> ParseProgramCases(const std::string& text, const std::string& fileName);

// Every case of every programs/*.cases file under `dir`, in file-name order.
std::vector<ProgramCase> LoadProgramTable(const std::string& dir);

}  // namespace glint::test
