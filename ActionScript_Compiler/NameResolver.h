// Name resolution: runs after a whole unit is parsed. For every function it collects the
// declarations (parameters, hoisted `var`s, nested function declarations), finds which of them
// nested functions capture and which special names (`this`, `arguments`, `super`, `_root`,
// `_parent`, `_global`) the body uses, and then gives registers to the rest.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ActionScript_Compiler/Ast.h"

namespace glint::as {

struct VarInfo {
  int Reg = 0;             // 0: a named local
  bool Captured = false;   // used by a nested function, or must stay named for another reason
  bool Param = false;
  bool FunctionDecl = false;
};

struct FunctionScope {
  Node* Fn = nullptr;  // null for a timeline script or handler body
  FunctionScope* Parent = nullptr;
  std::map<std::string, VarInfo> Vars;
  bool UsesEval = false, HasWith = false;
  bool UsesThis = false, UsesArguments = false, UsesSuper = false, UsesRoot = false, UsesParent = false,
       UsesGlobal = false;
  bool Registers = false;  // DefineFunction2 with locals in registers
  int ThisReg = 0, ArgumentsReg = 0, SuperReg = 0, RootReg = 0, ParentReg = 0, GlobalReg = 0;
  int RegisterCount = 0;
  bool IsMethod = false;  // a method of a class body (members resolve through `this`)

  const VarInfo* Find(const std::string& name) const {
    auto it = Vars.find(name);
    return it == Vars.end() ? nullptr : &it->second;
  }
};

class NameResolver {
 public:
  // `useDefineFunction2`: functions get registers (SWF 7 and later).
  explicit NameResolver(bool useDefineFunction2) : df2_(useDefineFunction2) {}
  // Resolves the unit whose root is `root` (a program, handler body or class). Returns the
  // scope of the top level.
  FunctionScope* Resolve(Node* root);
  FunctionScope* ScopeOf(Node* fn) const { return fn ? fn->Scope : nullptr; }
  // True when `name` names a function declared anywhere in the unit (so a built-in of the same
  // name is not used).
  bool DeclaresFunction(const std::string& name) const { return functionNames_.count(name) > 0; }

  // For a class method: the root passed to Resolve is the method, and names for which this
  // answers true are members reached through `this`.
  bool MethodUnit = false;
  std::function<bool(const std::string&)> IsMember;

 private:
  FunctionScope* NewScope(Node* fn, FunctionScope* parent);
  void Declare(FunctionScope* s, Node* n);
  void Uses(FunctionScope* s, Node* n);
  void Allocate(FunctionScope* s);

  bool df2_;
  std::vector<std::unique_ptr<FunctionScope>> scopes_;
  std::map<std::string, int> functionNames_;
};

}  // namespace glint::as
