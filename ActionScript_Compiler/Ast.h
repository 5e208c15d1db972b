// The syntax tree of ActionScript 1/2 source: one node type with a kind, a position, an
// operator, a name or text, a number and child slots. Nodes live in an arena owned by the
// compile unit, so a tree of any shape is released without recursion.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glint::as {

// A compile error with the position it refers to. Line and column count from 1; column counts
// characters. An empty file name stands for the main source.
class ECompileError : public std::runtime_error {
 public:
  ECompileError(std::string file, int line, int column, const std::string& message)
      : std::runtime_error(message), File(std::move(file)), Line(line), Column(column) {}
  std::string File;
  int Line, Column;
};

enum class NK : std::uint8_t {
  // expressions
  Number, String, Undefined, Null, True, False, Ident,
  Member,     // kids: object; Str: member name
  Index,      // kids: object, index
  Call,       // kids: callee, arguments...
  New,        // kids: callee, arguments...
  Unary,      // Op: '-', '+', '!', '~', 'd' delete, 't' typeof, 'v' void; kids: operand
  Binary,     // Op: a token code; kids: left, right
  And, Or,    // kids: left, right
  Cond,       // kids: condition, then, else
  Assign,     // Op: 0 for '=', else the operator of a compound assignment; kids: target, value
  PreInc, PreDec, PostInc, PostDec,  // kids: target
  ArrayLit,   // kids: elements (Elision nodes for holes)
  Elision,
  ObjectLit,  // kids: Prop nodes
  Prop,       // Str: name; kids: value
  Function,   // Str: name (may be empty); kids: Params, body Block; Flags: getter/setter/static...
  Params,     // kids: Param nodes
  Param,      // Str: name; Text: type
  Comma,      // kids: expressions
  // statements
  Program, Block, ExprStmt, Empty,
  Var,        // kids: VarDecl nodes
  VarDecl,    // Str: name; Text: type; kids: initial value or nothing
  If, While, DoWhile,
  For,        // kids: init, condition, step, body (slots may be null)
  ForIn,      // Flags & kVarDecl: declares the name; kids: target, object, body
  Break, Continue,  // Str: label or empty
  Labelled,         // Str: label; kids: statement
  Return, Throw,
  With, TellTarget,
  Try,        // Str: catch name; kids: body, catch body (or null), finally body (or null)
  Switch,     // kids: value, Case nodes
  Case,       // kids: value (null for default), statements...
  IfFrameLoaded,  // kids: frame, scene (or null), body
  // declarations
  Class,      // Str: full name; Text: superclass; kids: members; Names: interfaces
  Interface,  // Str: full name; Names: super-interfaces
  Import,     // Str: dotted name (ending ".*" for a package)
  OnHandler,  // kids: events (Event nodes), body
  ClipHandler,
  Event,      // Str: event name; Text: argument (key name) or empty
};

// Node flags.
enum : std::uint32_t {
  kVarDecl = 1, kStatic = 4, kPublic = 8, kPrivate = 16, kGetter = 32, kSetter = 64,
  kDynamic = 128, kIntrinsic = 256, kFuncDecl = 512, kHoisted = 1024,
};

struct FunctionScope;

struct Node {
  NK Kind;
  int Op = 0;
  std::uint16_t File = 0;  // index into the unit's file names
  int Line = 0, Column = 0;
  std::uint32_t Flags = 0;
  double Num = 0;
  std::string Str, Text;
  std::vector<std::string> Names;
  std::vector<Node*> Kids;
  // Filled by name resolution.
  FunctionScope* Scope = nullptr;  // function nodes: their scope; identifiers: the scope they are used in
  int Reg = 0;                     // identifiers and declarations: register, 0 when named
  int Depth = 1;                   // nesting depth counted for the code generator's recursion

  Node* Kid(std::size_t i) const { return i < Kids.size() ? Kids[i] : nullptr; }
};

// Owns every node of one compile unit.
class NodeArena {
 public:
  Node* Make(NK kind) {
    nodes_.emplace_back();
    Node* n = &nodes_.back();
    n->Kind = kind;
    return n;
  }
  std::size_t Count() const { return nodes_.size(); }

 private:
  std::deque<Node> nodes_;
};

// Compact printed form of a tree, used by the tests: (Kind attr child child ...).
std::string PrintTree(const Node* n);

// Token codes of the binary operators that are not single characters, shared by the grammar
// and the code generator.
enum BinOp : int {
  kOpEq = 1000, kOpNe, kOpStrictEq, kOpStrictNe, kOpLe, kOpGe, kOpShl, kOpShr, kOpUshr,
  kOpStrEq, kOpStrNe, kOpStrLt, kOpStrGt, kOpStrLe, kOpStrGe, kOpStrAdd, kOpInstanceOf,
};
std::string OpName(int op);

}  // namespace glint::as
