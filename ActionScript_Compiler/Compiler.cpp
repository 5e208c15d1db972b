// The compile driver: source files, include folders, the class path, and the order in which
// classes are compiled.
#include "ActionScript_Compiler/Compiler.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ActionScript_Compiler/CodeGen.h"
#include "ActionScript_Compiler/ParseContext.h"
#include "swf/tags/DisplayListTags.h"

namespace fs = std::filesystem;

namespace glint::as {

namespace {

// Largest source file ReadSourceFile accepts: 64 << 20 bytes, which is 64 MiB; the size is checked
// before any buffer is allocated.
constexpr std::size_t kMaxSourceBytes = 64u << 20;

// Checks strict UTF-8. Overlong forms, surrogate code points and values above U+10FFFF are
// rejected, as are truncated sequences. Any false result makes DecodeSource re-read the whole text
// as Windows-1252.
bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Sequence length comes from the lead byte. 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
    // 3 and 11110xxx gives 4. A stray continuation byte or 0xF8 and above gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > n) return false;
    // Lead bytes 0xC0 and 0xC1 could only encode code points below 0x80, which is an overlong
    // form.
    if (len == 2 && c < 0xC2) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (len == 3) {
      const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // After 0xE0 a second byte below 0xA0 is overlong; after 0xED a second byte of 0xA0 or more
      // would encode a UTF-16 surrogate.
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false;
    }
    if (len == 4) {
      const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // After 0xF0 a second byte below 0x90 is overlong. Leads above 0xF4, or 0xF4 followed by
      // 0x90 or more, go past U+10FFFF.
      if ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return false;
    }
    i += len;
  }
  return true;
}

// Converts one byte to one code point and writes it as UTF-8. The table only ever yields values up
// to 0xFFFF, so at most three output bytes per input byte are needed.
std::string FromWindows1252(const std::string& s) {
  static const std::uint16_t high[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                         0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
  std::string out;
  // Reserves a quarter extra as a rough guess for the bytes that grow to two or three.
  out.reserve(s.size() + s.size() / 4);
  for (unsigned char c : s) {
    // Only bytes 0x80 to 0x9F go through the table; every other byte is its own code point. For
    // example 0xE9 becomes U+00E9 and is written as C3 A9.
    std::uint32_t cp = c < 0x80 ? c : (c < 0xA0 ? high[c - 0x80] : c);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// True when `path` (existing) lies inside the folder `root`, symbolic links resolved.
bool Inside(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path r = fs::canonical(root, ec);
  if (ec) return false;
  auto pi = p.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi)
    if (pi == p.end() || *pi != *ri) return false;
  return true;
}

// The error_code overload makes a missing or unreadable path simply false rather than an
// exception.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

// The byte-order mark is stripped first, so it neither shifts the NUL position nor counts in the
// UTF-8 check.
std::string DecodeSource(const std::string& bytes, const std::string& fileName) {
  std::string s = bytes;
  if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  if (const std::size_t nul = s.find('\0'); nul != std::string::npos) {
    int line = 1, col = 1;
    for (std::size_t i = 0; i < nul; ++i) {
      if (s[i] == '\n') { ++line; col = 1; } else if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) { ++col; }
    }
    throw ECompileError(fileName, line, col, "NUL character in source text");
  }
  if (!ValidUtf8(s)) s = FromWindows1252(s);
  return s;
}

// Opens in binary mode so line endings reach DecodeSource unchanged. The size is taken by seeking
// to the end before the single read.
std::string ReadSourceFile(const std::string& path, const std::string& displayName) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ECompileError(displayName, 0, 0, "cannot open file \"" + path + "\"");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw ECompileError(displayName, 0, 0, "cannot read file \"" + path + "\"");
  if (static_cast<std::uint64_t>(size) > kMaxSourceBytes)
    throw ECompileError(displayName, 0, 0, "source file larger than 64 MB");
  in.seekg(0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), size);
  if (!in) throw ECompileError(displayName, 0, 0, "cannot read file \"" + path + "\"");
  return DecodeSource(bytes, displayName);
}

// Named keys come from the table. Otherwise the key must be one printable ASCII character from 32
// to 126, which is its own code; for example "a" gives 97. Anything else throws
// std::invalid_argument, which CompileHandlers turns into a located error.
std::uint8_t KeyPressCode(const std::string& key) {
  static const std::map<std::string, std::uint8_t> names = {
      {"<Left>", 1}, {"<Right>", 2}, {"<Home>", 3}, {"<End>", 4}, {"<Insert>", 5}, {"<Delete>", 6},
      {"<Backspace>", 8}, {"<Enter>", 13}, {"<Up>", 14}, {"<Down>", 15}, {"<PageUp>", 16},
      {"<PageDown>", 17}, {"<Tab>", 18}, {"<Escape>", 19}, {"<Space>", 32}};
  auto it = names.find(key);
  if (it != names.end()) return it->second;
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && static_cast<unsigned char>(key[0]) < 127)
    return static_cast<std::uint8_t>(key[0]);
  throw std::invalid_argument("unknown key \"" + key + "\"");
}

// ---- units and classes -----------------------------------------------------------------------

struct TActionScriptCompiler::Unit {
  // Nodes of this unit's tree live in this arena, so the unit must outlive any pointer into its
  // tree, such as ClassEntry::Decl.
  NodeArena Arena;
  std::unique_ptr<ParseContext> Ctx;
  Node* Root = nullptr;
  std::map<std::string, std::string> Imports;  // short name -> full name
  std::vector<std::string> Packages;           // imported with .*
};

struct TActionScriptCompiler::ClassEntry {
  ClassInfo Info;
  std::unique_ptr<Unit> Owned;
  // Owned is set for units loaded from class files. Classes declared in a script point Source at
  // the script's unit, which keptUnits_ keeps alive.
  Unit* Source = nullptr;
  Node* Decl = nullptr;
  std::string Package;
  // True only while LoadClass is loading this class's superclass and interfaces. Meeting the class
  // again during that time is reported as circular inheritance.
  bool InheritanceActive = false;
};

TActionScriptCompiler::TActionScriptCompiler(TCompileOptions options) : options_(std::move(options)) {
  // Rejects versions outside 5 to 10 at construction time, so later code can rely on opts.Version
  // being in that range.
  if (options_.SwfVersion < 5 || options_.SwfVersion > 10)
    throw std::invalid_argument("ActionScript needs SWF version 5 to 10");
}

TActionScriptCompiler::~TActionScriptCompiler() = default;

std::unique_ptr<TActionScriptCompiler::Unit> TActionScriptCompiler::Parse(const std::string& text,
                                                                          const std::string& fileName,
                                                                          const std::string& dir) {
  auto unit = std::make_unique<Unit>();
  unit->Ctx = std::make_unique<ParseContext>(unit->Arena);
  // The text is stored before parsing so SourceLine can show lines for errors thrown while parsing
  // this very file.
  sources_[fileName] = text;
  // Include names are searched first in the script's own folder (dir), then in IncludePaths in
  // order. The first existing regular file wins.
  unit->Ctx->ResolveInclude = [this, dir, ctx = unit->Ctx.get()](const std::string& name, const SourceLoc& at) {
    std::string rel = name;
    // Backslashes become slashes so Windows-style include names split into components on every
    // platform.
    for (char& c : rel)
      if (c == '\\') c = '/';
    const fs::path relPath(rel);
    // Empty names, absolute paths and any ".." component are refused before the filesystem is
    // touched.
    bool escapes = rel.empty() || relPath.is_absolute();
    for (const auto& part : relPath)
      if (part == "..") escapes = true;
    if (escapes) ctx->Fail(at, "include file \"" + name + "\" is outside the include folders");
    std::vector<std::string> dirs;
    if (!dir.empty()) dirs.push_back(dir);
    dirs.insert(dirs.end(), options_.IncludePaths.begin(), options_.IncludePaths.end());
    for (const std::string& d : dirs) {
      const fs::path p = fs::path(d) / relPath;
      if (!IsFile(p)) continue;
      // The canonical check catches a symbolic link inside the folder that points outside it.
      if (!Inside(p, d)) ctx->Fail(at, "include file \"" + name + "\" is outside the include folders");
      IncludedSource inc;
      inc.Path = fs::canonical(p).string();
      inc.Text = ReadSourceFile(p.string(), name);
      // Included text is filed under the name as written in the directive, which is the file name
      // its errors carry.
      sources_[name] = inc.Text;
      return inc;
    }
    ctx->Fail(at, "include file \"" + name + "\" not found");
  };
  std::error_code ec;
  // RootPath is set only for a name that is an existing file; in-memory scripts keep the
  // ParseContext default.
  if (!fileName.empty() && IsFile(fileName)) unit->Ctx->RootPath = fs::canonical(fileName, ec).string();
  unit->Root = ParseText(*unit->Ctx, text, fileName);
  for (Node* n : unit->Root->Kids) {
    if (!n || n->Kind != NK::Import) continue;
    const std::string& full = n->Str;
    // "a.b.*" adds package "a.b" to the wildcard list. "a.b.C" maps short name "C" to "a.b.C", and
    // an undotted import maps to itself.
    if (full.size() > 2 && full.compare(full.size() - 2, 2, ".*") == 0) {
      unit->Packages.push_back(full.substr(0, full.size() - 2));
    } else {
      const std::size_t dot = full.rfind('.');
      unit->Imports[full.substr(dot == std::string::npos ? 0 : dot + 1)] = full;
    }
  }
  return unit;
}

// The result is memoized, misses included as "", so repeated lookups of a name do not touch the
// filesystem again. "a.b.C" is looked up as a/b/C.as under each class path root in order.
std::string TActionScriptCompiler::ClassFile(const std::string& fullName) {
  auto it = classFiles_.find(fullName);
  if (it != classFiles_.end()) return it->second;
  std::string found;
  std::string rel = fullName;
  for (char& c : rel)
    if (c == '.') c = '/';
  rel += ".as";
  for (const std::string& root : options_.ClassPaths) {
    const fs::path p = fs::path(root) / rel;
    if (IsFile(p) && Inside(p, root)) {
      found = p.string();
      break;
    }
  }
  classFiles_[fullName] = found;
  return found;
}

std::string TActionScriptCompiler::ResolveClassName(const std::string& name, const Unit& unit,
                                                    const std::string& package) {
  // Resolution order is: a class already in the table, then a dotted name whose file exists, then
  // an explicit import, then the current package, then wildcard packages in import order, then the
  // top level. "" means the name is not a class.
  if (name.empty()) return "";
  if (classTable_.count(name)) return name;
  if (name.find('.') != std::string::npos) return ClassFile(name).empty() ? "" : name;
  // An explicitly imported name is returned without checking that its file exists; LoadClass then
  // returns null if there is none.
  if (auto it = unit.Imports.find(name); it != unit.Imports.end()) return it->second;
  if (options_.ClassPaths.empty()) return "";
  if (!package.empty() && !ClassFile(package + "." + name).empty()) return package + "." + name;
  for (const std::string& p : unit.Packages)
    if (!ClassFile(p + "." + name).empty()) return p + "." + name;
  return ClassFile(name).empty() ? "" : name;
}

namespace {

// Every name the tree mentions that could be a class: identifiers, dotted member chains and
// type annotations.
void CollectNames(Node* root, std::set<std::string>& names) {
  // Walks the tree with an explicit stack instead of recursion, so deeply nested trees do not
  // deepen the call stack. The set over-collects, and names that turn out not to be classes simply
  // fail to resolve.
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    if (!n->Text.empty() && (n->Kind == NK::VarDecl || n->Kind == NK::Param || n->Kind == NK::Function ||
                             n->Kind == NK::Case || n->Kind == NK::Class))
      names.insert(n->Text);
    for (const auto& s : n->Names) names.insert(s);
    if (n->Kind == NK::Ident) names.insert(n->Str);
    if (n->Kind == NK::Import && n->Str.find('*') == std::string::npos) names.insert(n->Str);
    if (n->Kind == NK::Member) {
      // a.b.C
      std::string path = n->Str;
      // Walks down the object side of a member chain. For a.b.C the Member "C" has Member "b" over
      // Ident "a", which yields "a.b.C". Chains rooted in anything but an identifier are skipped.
      const Node* cur = n->Kid(0);
      while (cur && cur->Kind == NK::Member) {
        path = cur->Str + "." + path;
        cur = cur->Kid(0);
      }
      if (cur && cur->Kind == NK::Ident) names.insert(cur->Str + "." + path);
    }
    for (Node* k : n->Kids) stack.push_back(k);
  }
}

// Records each function and each declarator of a var statement as member name mapped to whether it
// is static.
void CollectMembers(Node* cls, ClassInfo& info) {
  for (Node* m : cls->Kids) {
    if (!m) continue;
    if (m->Kind == NK::Function)
      info.Members[m->Str] = (m->Flags & kStatic) != 0;
    else if (m->Kind == NK::Var)
      for (Node* d : m->Kids) info.Members[d->Str] = (d->Flags & kStatic) != 0;
  }
}

}  // namespace

void TActionScriptCompiler::UseClasses(Unit& unit, Node* root, const std::string& package) {
  // With no class paths and no known classes no name can resolve, so the tree walk is skipped.
  if (options_.ClassPaths.empty() && classTable_.empty()) return;
  std::set<std::string> names;
  CollectNames(root, names);
  for (const std::string& name : names) {
    const std::string full = ResolveClassName(name, unit, package);
    if (!full.empty()) LoadClass(full, root, unit);
  }
}

TActionScriptCompiler::ClassEntry* TActionScriptCompiler::LoadClass(const std::string& fullName, const Node* at,
                                                                     const Unit& from) {
  // An existing entry is either finished, partly loaded through plain use, or in the middle of
  // loading its bases. Only the last case is an error.
  if (auto it = classTable_.find(fullName); it != classTable_.end()) {
    if (it->second->InheritanceActive) {
      std::string file = at && at->File < from.Ctx->Files.size() ? from.Ctx->Files[at->File] : "";
      throw ECompileError(file, at ? at->Line : 0, at ? at->Column : 0,
                          "circular inheritance involving class " + fullName);
    }
    return it->second.get();
  }
  const std::string file = ClassFile(fullName);
  if (file.empty()) return nullptr;
  auto entry = std::make_unique<ClassEntry>();
  ClassEntry* e = entry.get();
  // The entry is registered before parsing so that references back to this class during its own
  // loading find it rather than reloading the file.
  classTable_[fullName] = std::move(entry);
  e->Owned = Parse(ReadSourceFile(file, file), file, fs::path(file).parent_path().string());
  e->Source = e->Owned.get();
  // If the file holds several class or interface declarations, the last one is taken.
  for (Node* n : e->Source->Root->Kids)
    if (n && (n->Kind == NK::Class || n->Kind == NK::Interface)) e->Decl = n;
  if (!e->Decl || e->Decl->Str != fullName)
    throw ECompileError(file, 1, 1, "the file of class " + fullName + " must declare class " + fullName);
  const std::size_t dot = fullName.rfind('.');
  e->Package = dot == std::string::npos ? "" : fullName.substr(0, dot);
  e->Info.FullName = fullName;
  CollectMembers(e->Decl, e->Info);
  // Superclass and interfaces first.
  e->InheritanceActive = true;
  // The interface list is copied before the recursive loads below run.
  std::vector<std::string> bases = e->Decl->Names;
  if (e->Decl->Kind == NK::Class && !e->Decl->Text.empty()) {
    const std::string super = ResolveClassName(e->Decl->Text, *e->Source, e->Package);
    // An unresolved superclass keeps its name as written, so code generation still has a name to
    // refer to.
    e->Info.SuperName = super.empty() ? e->Decl->Text : super;
    if (!super.empty())
      if (ClassEntry* s = LoadClass(super, e->Decl, *e->Source)) e->Info.Super = &s->Info;
  }
  for (const std::string& b : bases) {
    const std::string full = ResolveClassName(b, *e->Source, e->Package);
    if (!full.empty()) LoadClass(full, e->Decl, *e->Source);
  }
  e->InheritanceActive = false;
  // The class is compiled only after its superclass and interfaces have been loaded and compiled,
  // which gives Classes() its base-first order.
  auto compiled = std::make_unique<TCompiledClass>();
  compiled->FullName = fullName;
  CompileUnit(*e->Source, compiled->Actions, e->Decl, false);
  classes_.push_back(std::move(compiled));
  // Classes merely used by this one are loaded after it, with InheritanceActive already cleared,
  // so mutual use between classes is not treated as a cycle.
  UseClasses(*e->Source, e->Source->Root, e->Package);
  return e;
}

void TActionScriptCompiler::CompileUnit(Unit& unit, TSWFActionList& out, Node* root, bool program) {
  std::string package;
  if (!program) {
    // A class compile resolves short names against the package taken from the class's full name; a
    // program uses the top-level package.
    const std::size_t dot = root->Str.rfind('.');
    package = dot == std::string::npos ? "" : root->Str.substr(0, dot);
  }
  CodeGenOptions opts;
  opts.Version = options_.SwfVersion;
  opts.FileNames = unit.Ctx->Files;
  opts.ClassFullName = [this, &unit, package](const std::string& name) {
    return ResolveClassName(name, unit, package);
  };
  opts.FindClass = [this](const std::string& full) -> const ClassInfo* {
    auto it = classTable_.find(full);
    return it == classTable_.end() ? nullptr : &it->second->Info;
  };
  // Count at entry, so a failed compile removes only what this call appended and leaves earlier
  // actions of `out` intact.
  const std::size_t start = out.Count();
  try {
    CodeGen gen(out, opts);
    if (program) {
      gen.GenProgram(root);
    } else if (root->Kind == NK::Interface) {
      gen.GenInterface(root);
    } else {
      gen.GenClass(root, classTable_.at(root->Str)->Info);
    }
    gen.Finish();
  } catch (...) {
    // Nothing of a failed compile stays in the list.
    while (out.Count() > start) out.Delete(out.Count() - 1);
    throw;
  }
}

void TActionScriptCompiler::CompileScript(const std::string& text, const std::string& fileName, TSWFActionList& out) {
  std::string dir;
  if (!fileName.empty()) dir = fs::path(fileName).parent_path().string();
  if (dir.empty() && !fileName.empty()) dir = ".";
  auto unit = Parse(text, fileName, dir);
  // Classes written in the script itself are compiled like class files.
  for (Node* n : unit->Root->Kids) {
    if (!n || (n->Kind != NK::Class && n->Kind != NK::Interface)) continue;
    if (classTable_.count(n->Str)) continue;
    auto entry = std::make_unique<ClassEntry>();
    entry->Source = unit.get();
    entry->Decl = n;
    entry->Info.FullName = n->Str;
    CollectMembers(n, entry->Info);
    classTable_[n->Str] = std::move(entry);
  }
  for (Node* n : unit->Root->Kids) {
    if (!n || (n->Kind != NK::Class && n->Kind != NK::Interface)) continue;
    ClassEntry* e = classTable_.at(n->Str).get();
    // Skips names whose entry came from a class file or from an earlier script.
    if (e->Source != unit.get() || e->Owned) continue;
    if (n->Kind == NK::Class && !n->Text.empty()) {
      const std::string super = ResolveClassName(n->Text, *unit, "");
      e->Info.SuperName = super.empty() ? n->Text : super;
      // The superclass pointer is linked only if that class is already in the table at this point;
      // SuperName is recorded either way.
      if (auto it = classTable_.find(super); it != classTable_.end()) e->Info.Super = &it->second->Info;
    }
  }
  // Class-path classes used by the script are loaded here, before the script's own classes are
  // compiled.
  UseClasses(*unit, unit->Root, "");
  for (Node* n : unit->Root->Kids) {
    if (!n || (n->Kind != NK::Class && n->Kind != NK::Interface)) continue;
    ClassEntry* e = classTable_.at(n->Str).get();
    if (e->Source != unit.get()) continue;
    auto compiled = std::make_unique<TCompiledClass>();
    compiled->FullName = n->Str;
    CompileUnit(*unit, compiled->Actions, n, false);
    classes_.push_back(std::move(compiled));
  }
  // Handlers are rejected only after the classes have compiled, so class errors are reported
  // first.
  for (Node* n : unit->Root->Kids)
    if (n && (n->Kind == NK::OnHandler || n->Kind == NK::ClipHandler))
      throw ECompileError(fileName, n->Line, n->Column, "event handlers belong to buttons and placed clips, not to frame scripts");
  CompileUnit(*unit, out, unit->Root, true);
  // Kept because the table entries of the script's classes point into this unit's tree.
  keptUnits_.push_back(std::move(unit));
}

void TActionScriptCompiler::CompileFile(const std::string& path, TSWFActionList& out) {
  CompileScript(ReadSourceFile(path, path), path, out);
}

std::vector<std::unique_ptr<TCompiledHandler>> TActionScriptCompiler::CompileHandlers(const std::string& text,
                                                                                      const std::string& fileName) {
  auto unit = Parse(text, fileName, fileName.empty() ? "" : fs::path(fileName).parent_path().string());
  UseClasses(*unit, unit->Root, "");
  std::vector<std::unique_ptr<TCompiledHandler>> result;
  static const std::map<std::string, std::uint32_t> buttonEvents = {
      {"rollOver", 0x01}, {"rollOut", 0x02}, {"press", 0x04}, {"release", 0x08},
      {"dragOut", 0x10}, {"dragOver", 0x20}, {"releaseOutside", 0x40}};
  static const std::map<std::string, std::uint32_t> clipEvents = {
      {"keyUp", kClipKeyUp}, {"keyDown", kClipKeyDown}, {"mouseUp", kClipMouseUp},
      {"mouseDown", kClipMouseDown}, {"mouseMove", kClipMouseMove}, {"unload", kClipUnload},
      {"enterFrame", kClipEnterFrame}, {"load", kClipLoad}, {"data", kClipData},
      {"initialize", kClipInitialize}, {"construct", kClipConstruct}};
  // Errors name the file the node came from, an included file if any. The compiled file's name is
  // the fallback when the node's index is out of range.
  auto fail = [&](const Node* n, const std::string& message) {
    throw ECompileError(n->File < unit->Ctx->Files.size() ? unit->Ctx->Files[n->File] : fileName, n->Line, n->Column,
                        message);
  };
  for (Node* h : unit->Root->Kids) {
    if (!h || h->Kind == NK::Import) continue;
    if (h->Kind != NK::OnHandler && h->Kind != NK::ClipHandler)
      fail(h, "only on (...) and onClipEvent (...) handlers may stand here");
    auto handler = std::make_unique<TCompiledHandler>();
    handler->Button = h->Kind == NK::OnHandler;
    // Every child but the last is an event; the last is the handler body.
    for (std::size_t i = 0; i + 1 < h->Kids.size(); ++i) {
      Node* ev = h->Kids[i];
      if (ev->Str == "keyPress") {
        if (ev->Text.empty()) fail(ev, "keyPress needs a key");
        try {
          handler->KeyCode = KeyPressCode(ev->Text);
        } catch (const std::invalid_argument& e) {
          fail(ev, e.what());
        }
        // A clip handler also gets the keyPress event bit; a button handler keeps only the key
        // code, which is merged below.
        if (!handler->Button) handler->Events |= kClipKeyPress;
        continue;
      }
      const auto& table = handler->Button ? buttonEvents : clipEvents;
      auto it = table.find(ev->Str);
      if (it == table.end()) fail(ev, "unknown event \"" + ev->Str + "\"");
      handler->Events |= it->second;
    }
    // The key code goes above bit 9 of the button condition. on (press, keyPress "<Enter>") gives
    // 0x04 | (13 << 9) = 0x1A04.
    if (handler->Button && handler->KeyCode) handler->Events |= static_cast<std::uint32_t>(handler->KeyCode) << 9;
    Node* body = h->Kids.back();
    CompileUnit(*unit, handler->Actions, body, true);
    result.push_back(std::move(handler));
  }
  keptUnits_.push_back(std::move(unit));
  return result;
}

std::string TActionScriptCompiler::ParseToText(const std::string& text) {
  auto unit = Parse(text, "", "");
  return PrintTree(unit->Root);
}

std::size_t TActionScriptCompiler::ParseNodeCount(const std::string& text) {
  auto unit = Parse(text, "", "");
  sources_.clear();
  return unit->Arena.Count();
}

std::string TActionScriptCompiler::SourceLine(const std::string& file, int line) const {
  auto it = sources_.find(file);
  if (it == sources_.end() || line < 1) return "";
  std::istringstream in(it->second);
  std::string s;
  // If the file has fewer lines than asked for, the failing getline leaves `s` empty, so "" is
  // returned.
  for (int i = 0; i < line && std::getline(in, s); ++i) {
  }
  // Drops the carriage return of CRLF text, which getline leaves in place.
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

}  // namespace glint::as
