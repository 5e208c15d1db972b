// Code generation from the resolved tree to the library's action objects. One generator fills
// one action list (a frame script, an init script or one event handler) with one constant pool.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ActionScript_Compiler/Ast.h"
#include "ActionScript_Compiler/NameResolver.h"
#include "swf/tags/SWFActions.h"

namespace glint::as {

// What the generator knows about a class of the unit or the class path.
struct ClassInfo {
  std::string FullName, SuperName;  // SuperName: full name, empty for none
  std::map<std::string, bool> Members;  // name -> static
  const ClassInfo* Super = nullptr;
};

struct CodeGenOptions {
  int Version = 8;
  std::vector<std::string> FileNames;
  // Maps a plain name to a class's full name ("C" -> "a.b.C") when a class of that name is
  // known (imported, or in the same package); empty when it is not a class.
  std::function<std::string(const std::string& name)> ClassFullName;
  // Class information by full name, or null.
  std::function<const ClassInfo*(const std::string& fullName)> FindClass;
};

class CodeGen {
 public:
  CodeGen(TSWFActionList& out, const CodeGenOptions& options);
  // A timeline script, handler body or method-less unit: hoisted functions, then statements.
  void GenProgram(Node* program);
  // Compiles one class into the list (registration in _global).
  void GenClass(Node* cls, const ClassInfo& info);
  void GenInterface(Node* intf);
  void GenPackages(const std::string& fullName);
  // Inserts the constant pool at the position where this generator began.
  void Finish();

  // ---- used by the parts in other files
  // A jump out of statements: break or continue, to a label or to the innermost target.
  struct JumpRequest {
    bool IsBreak;
    std::string Label;
  };
  struct Breakable {
    // Labelled: a labelled statement that is not a loop or switch (only "break label" leaves it).
    enum Kind { Loop, Switch, ForIn, Block, Labelled } K;
    std::shared_ptr<TSWFOffsetMarker> BreakLabel, ContinueLabel;
    // Block (with, try, catch, finally): the end of the part being generated, and the jumps
    // out of the block that wait there for the block to end (code and jump).
    std::shared_ptr<TSWFOffsetMarker> ExitLabel = nullptr;
    std::vector<std::pair<int, JumpRequest>> Pending = {};
    std::vector<std::string> Labels = {};  // labels naming this statement
  };

 private:
  // emission
  TSWFActionPush& PushAction();
  void PushString(const std::string& s);
  void PushNumber(double v);
  void PushInt(std::int64_t v);
  void PushBool(bool b);
  void PushNull();
  void PushUndefined();
  void PushRegister(int r);
  template <typename T>
  T& Op() {
    lastPush_ = nullptr;
    return out_.Add<T>();
  }
  std::shared_ptr<TSWFOffsetMarker> NewLabel() { return std::make_shared<TSWFOffsetMarker>(); }
  void Place(const std::shared_ptr<TSWFOffsetMarker>& label);
  void Jump(const std::shared_ptr<TSWFOffsetMarker>& label);
  void JumpIf(const std::shared_ptr<TSWFOffsetMarker>& label);
  void GetVar(const std::string& name);
  [[noreturn]] void Fail(const Node* at, const std::string& message) const;

  // expressions (CodeGenExpr.cpp)
  void Gen(Node* e);
  void GenDiscard(Node* e);
  void GenBinaryChain(Node* e);
  void EmitBinaryOp(int op);
  void GenIdent(Node* e);
  void GenAssign(Node* e, bool keep);
  void GenIncDec(Node* e, bool keep);
  void GenCall(Node* e, bool keep);
  bool GenBuiltin(Node* e, bool keep);
  void GenNew(Node* e);
  void GenArgs(Node* call, std::size_t first);
  void GenFunction(Node* fn, bool asStatement);
  void GenUnary(Node* e);
  void GenLogical(Node* e);
  void GenCond(Node* e);
  void StoreTo(Node* target, bool keep);  // value on the stack
  bool Pure(const Node* e) const;
  bool IsRegisterVar(const std::string& name, int* reg) const;
  int SpecialRegister(const std::string& name) const;
  std::string MemberOwner(const std::string& name) const;  // "this" or a class path, else ""
  void PushClassPath(const std::string& fullName);

  // statements (CodeGenStmt.cpp)
  void GenStatements(const std::vector<Node*>& stmts, std::size_t first = 0);
  void GenStatement(Node* s);
  void GenVar(Node* v);
  void GenIf(Node* s);
  void GenLoop(Node* s);
  void GenFor(Node* s);
  void GenForIn(Node* s);
  void GenSwitch(Node* s);
  void GenTry(Node* s);
  void GenJumpOut(Node* s);
  void JumpOut(const JumpRequest& jump, const Node* at);
  void GenLabelled(Node* s);
  void PushBreakable(Breakable b);  // takes the labels waiting for the statement
  void DispatchPending(const Breakable& block, const Node* at);
  void GenReturn(Node* s);
  void Unwind(std::size_t downTo);  // cleans the stack of the breakables above downTo
  void EmitDrain();

  TSWFActionList& out_;
  const CodeGenOptions& options_;
  std::size_t start_;
  TSWFActionPush* lastPush_ = nullptr;
  std::unordered_map<std::string, int> pool_;
  std::vector<std::string> poolStrings_;
  std::size_t poolBytes_ = 0;
  FunctionScope* scope_ = nullptr;        // the function being generated
  std::vector<Breakable> breakables_;     // of the function being generated
  std::vector<std::string> labels_;       // labels of the loop or switch about to be generated
  const ClassInfo* class_ = nullptr;      // class whose method is generated
  bool staticMethod_ = false;
  int jumpCodes_ = 0;
  NameResolver* resolver_ = nullptr;
  std::unique_ptr<NameResolver> ownResolver_;
  std::vector<std::unique_ptr<NameResolver>> keptResolvers_;  // of class methods
  std::deque<Node> synthetic_;                                // nodes the generator adds

};

}  // namespace glint::as
