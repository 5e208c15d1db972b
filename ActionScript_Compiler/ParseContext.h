// State shared by the scanner and the parser of one compile unit: the node arena, the file
// names, include handling and the position of the current token.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ActionScript_Compiler/Ast.h"

namespace glint::as {

// Position of a token or of a grammar symbol.
struct SourceLoc {
  int first_line = 1, first_column = 1, last_line = 1, last_column = 1;
  int file = 0;
};

// The text of an included file, found by the caller (include folders only).
struct IncludedSource {
  std::string Path;  // canonical path, used to refuse an include cycle
  std::string Text;  // UTF-8
};

class ParseContext {
 public:
  explicit ParseContext(NodeArena& arena) : Arena(arena) {}

  NodeArena& Arena;
  std::vector<std::string> Files{""};  // file names by index; 0 is the main source
  // Finds and reads an include file; throws ECompileError naming `name` when it cannot.
  std::function<IncludedSource(const std::string& name, const SourceLoc& at)> ResolveInclude;
  Node* Root = nullptr;

  // ---- used by the scanner
  std::deque<std::string> Texts;            // include texts, alive while scanned
  std::string RootPath;                     // canonical path of the main source, when a file
  std::vector<std::string> IncludePaths;    // the chain of open includes
  struct SavedInput {
    void* Buffer;  // the scanner buffer of the including source
    int Line, Column, File;
  };
  std::vector<SavedInput> Saved;
  int Line = 1, Column = 1, File = 0;
  int LastToken = 0;
  int LastTokenLine = 0;  // line where the last token ended
  SourceLoc CommentStart;

  std::deque<std::string> Strings;  // identifiers and string literals of the unit
  const std::string* Intern(std::string s) {
    Strings.push_back(std::move(s));
    return &Strings.back();
  }

  bool HasError = false;
  SourceLoc ErrorAt;
  std::string ErrorMessage;

  // ---- helpers for the grammar actions
  Node* Make(NK kind, const SourceLoc& at);
  Node* Make(NK kind, const SourceLoc& at, Node* a, Node* b = nullptr, Node* c = nullptr);
  [[noreturn]] void Fail(const SourceLoc& at, const std::string& message) const;
  std::string FileName(int index) const { return index >= 0 && index < static_cast<int>(Files.size()) ? Files[index] : ""; }
};

// Parses one unit. Throws ECompileError on the first error.
Node* ParseText(ParseContext& ctx, const std::string& text, const std::string& fileName);

// Literal conversions used by the scanner.
double ScanNumber(const char* text, std::size_t len, bool& ok);
std::string UnescapeString(const char* text, std::size_t len);  // text without the quotes

// Deepest tree nesting the code generator accepts (long left-leaning operator chains do not
// count: they are generated without recursion).
constexpr int kMaxTreeDepth = 1500;

}  // namespace glint::as
