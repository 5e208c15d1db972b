// The ActionScript compiler's entry points: frame scripts, event handlers and the classes they
// use from the class path, compiled to action lists. Errors are thrown as ECompileError with
// the file, line and column they refer to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ActionScript_Compiler/Ast.h"
#include "swf/tags/SWFActions.h"

namespace glint::as {

struct TCompileOptions {
  int SwfVersion = 8;                     // 5 to 8
  std::vector<std::string> IncludePaths;  // folders searched by #include (after the script's own)
  std::vector<std::string> ClassPaths;    // roots of the class files (a.b.C in a/b/C.as)
};

// One compiled class: its init script registers it in _global.
struct TCompiledClass {
  std::string FullName;
  TSWFActionList Actions;
};

// One event handler of a button (`on`) or placed clip (`onClipEvent`).
struct TCompiledHandler {
  bool Button = false;
  std::uint32_t Events = 0;  // button condition bits, or clip event bits
  std::uint8_t KeyCode = 0;  // key of a keyPress handler
  TSWFActionList Actions;
};

// Source bytes to UTF-8: a leading byte-order mark is dropped; text that is not valid UTF-8 is
// read as Windows-1252. A NUL byte is an error naming its position. Throws ECompileError.
std::string DecodeSource(const std::string& bytes, const std::string& fileName);
// Reads and decodes a source file (at most 64 MB).
std::string ReadSourceFile(const std::string& path, const std::string& displayName);

// Key code of a keyPress argument ("<Left>", "a", ...); throws ECompileError for an unknown key.
std::uint8_t KeyPressCode(const std::string& key);

class TActionScriptCompiler {
 public:
  explicit TActionScriptCompiler(TCompileOptions options);
  ~TActionScriptCompiler();

  // Compiles a frame script into `out` (appended, with its own constant pool). Classes the
  // script uses are compiled into Classes(), each once.
  void CompileScript(const std::string& text, const std::string& fileName, TSWFActionList& out);
  void CompileFile(const std::string& path, TSWFActionList& out);
  // Compiles `on (...)` or `onClipEvent (...)` handlers.
  std::vector<std::unique_ptr<TCompiledHandler>> CompileHandlers(const std::string& text, const std::string& fileName);
  // Parses only (for tests and benchmarks): the printed tree.
  std::string ParseToText(const std::string& text);
  // Parses only and returns the number of tree nodes (for benchmarks).
  std::size_t ParseNodeCount(const std::string& text);

  // Classes compiled so far, each after its superclass and interfaces.
  const std::vector<std::unique_ptr<TCompiledClass>>& Classes() const { return classes_; }
  // The line `line` of a file the compiler read ("" when unknown), for error messages.
  std::string SourceLine(const std::string& file, int line) const;
  const TCompileOptions& Options() const { return options_; }

 private:
  struct Unit;
  struct ClassEntry;
  std::unique_ptr<Unit> Parse(const std::string& text, const std::string& fileName, const std::string& dir);
  void CompileUnit(Unit& unit, TSWFActionList& out, Node* root, bool program);
  void UseClasses(Unit& unit, Node* root, const std::string& package);
  std::string ClassFile(const std::string& fullName);
  ClassEntry* LoadClass(const std::string& fullName, const Node* at, const Unit& from);
  std::string ResolveClassName(const std::string& name, const Unit& unit, const std::string& package);

  TCompileOptions options_;
  std::vector<std::unique_ptr<TCompiledClass>> classes_;
  std::map<std::string, std::unique_ptr<ClassEntry>> classTable_;
  std::map<std::string, std::string> classFiles_;  // full name -> file ("" when none)
  std::map<std::string, std::string> sources_;     // file name -> text, for messages
  std::vector<std::unique_ptr<Unit>> keptUnits_;   // trees the classes of scripts point into
};

}  // namespace glint::as
