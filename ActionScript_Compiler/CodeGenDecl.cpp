// Code generation of programs, functions, classes and interfaces.
#include <algorithm>
#include <deque>
#include <set>

#include "ActionScript_Compiler/CodeGen.h"

namespace glint::as {

namespace {

// Function declarations of a body are defined before its other statements, so a script may
// call a function declared further down.
void MarkHoisted(const std::vector<Node*>& stmts, std::vector<Node*>& out) {
  // Only named function declarations (kFuncDecl) are collected and flagged kHoisted; function
  // expressions and anonymous functions stay in place.
  for (Node* s : stmts)
    if (s && s->Kind == NK::Function && (s->Flags & kFuncDecl) && !s->Str.empty()) {
      s->Flags |= kHoisted;
      out.push_back(s);
    }
}

// Stops at nested function nodes, so a super() call inside an inner function does not count as
// calling the superclass constructor.
bool CallsSuper(const Node* n) {
  if (!n || n->Kind == NK::Function) return false;
  if (n->Kind == NK::Call && n->Kid(0) && n->Kid(0)->Kind == NK::Ident && n->Kid(0)->Str == "super") return true;
  for (const Node* k : n->Kids)
    if (CallsSuper(k)) return true;
  return false;
}

}  // namespace

// Resolves names with its own resolver only when none was set beforehand. Hoisted functions are
// emitted first, so they are defined before any statement of the script runs.
void CodeGen::GenProgram(Node* program) {
  if (!resolver_) {
    ownResolver_ = std::make_unique<NameResolver>(options_.Version >= 7);
    resolver_ = ownResolver_.get();
    scope_ = resolver_->Resolve(program);
  }
  std::vector<Node*> hoisted;
  MarkHoisted(program->Kids, hoisted);
  for (Node* f : hoisted) GenFunction(f, true);
  GenStatements(program->Kids);
}

// Emits DefineFunction2 for version 7 and later, otherwise DefineFunction, followed by the body
// and then the end label that marks where the body stops. The outer scope and breakables are set
// aside during the body, so a break or continue inside cannot reach a loop outside the function.
void CodeGen::GenFunction(Node* fn, bool asStatement) {
  FunctionScope* fs = fn->Scope;
  if (!fs) Fail(fn, "internal error: unresolved function");
  if (options_.Version < 5) Fail(fn, "functions need SWF version 5 or later");
  // Only the statement form keeps its name; a function expression is emitted anonymous and its
  // value stays on the stack.
  const std::string name = asStatement ? fn->Str : "";
  auto end = NewLabel();
  Node* params = fn->Kid(0);
  if (options_.Version >= 7) {
    auto& d = Op<TSWFActionDefineFunction2>();
    d.FunctionName = name;
    for (Node* p : params->Kids) {
      const VarInfo* v = fs->Find(p->Str);
      // A parameter gets its register only when the scope uses registers and knows the name; 0
      // passes it by name.
      d.AddParam(p->Str, static_cast<std::uint8_t>(fs->Registers && v ? v->Reg : 0));
    }
    // At least one register is requested even when the scope counts none.
    d.RegisterCount = static_cast<std::uint8_t>(std::max(fs->RegisterCount, 1));
    d.PreloadThis = fs->ThisReg != 0;
    d.PreloadArguments = fs->ArgumentsReg != 0;
    d.PreloadSuper = fs->SuperReg != 0;
    d.PreloadRoot = fs->RootReg != 0;
    d.PreloadParent = fs->ParentReg != 0;
    d.PreloadGlobal = fs->GlobalReg != 0;
    // Each of this, arguments and super is suppressed exactly when it is not preloaded.
    d.SuppressThis = fs->ThisReg == 0;
    d.SuppressArguments = fs->ArgumentsReg == 0;
    d.SuppressSuper = fs->SuperReg == 0;
    d.SetEndLabel(end);
  } else {
    auto& d = Op<TSWFActionDefineFunction>();
    d.FunctionName = name;
    for (Node* p : params->Kids) d.Params.push_back(p->Str);
    d.SetEndLabel(end);
  }
  FunctionScope* savedScope = scope_;
  std::vector<Breakable> savedBreakables;
  // Swapped rather than copied, so the outer list is restored unchanged after the body.
  savedBreakables.swap(breakables_);
  scope_ = fs;
  if (Node* body = fn->Kid(1)) {
    std::vector<Node*> hoisted;
    MarkHoisted(body->Kids, hoisted);
    for (Node* f : hoisted) GenFunction(f, true);
    GenStatements(body->Kids);
  }
  scope_ = savedScope;
  breakables_.swap(savedBreakables);
  Place(end);
}

// ---- classes ---------------------------------------------------------------------------------

void CodeGen::GenPackages(const std::string& full) {
  // if (!_global.a) _global.a = new Object(); for every package of the name.
  for (std::size_t pos = full.find('.'); pos != std::string::npos; pos = full.find('.', pos + 1)) {
    // For "a.b.C" the loop runs for "a", then for "a.b". Each step skips when _global.<pkg>
    // already exists; otherwise it sets the last segment on its parent to a new Object. For "a.b"
    // the parent is "_global.a" and the name is "b".
    const std::string pkg = full.substr(0, pos);
    auto skip = NewLabel();
    PushClassPath("_global." + pkg);
    JumpIf(skip);
    const std::size_t d = pkg.rfind('.');
    PushClassPath(d == std::string::npos ? "_global" : "_global." + pkg.substr(0, d));
    PushString(pkg.substr(d == std::string::npos ? 0 : d + 1));
    // Zero arguments for the Object constructor.
    PushInt(0);
    PushString("Object");
    Op<TSWFActionNewObject>();
    Op<TSWFActionSetMember>();
    Place(skip);
  }
}

// Defines the interface as an empty function, once. The name's packages are created first, and the
// definition is skipped when the path already holds a value.
void CodeGen::GenInterface(Node* intf) {
  // if (!_global.I) { _global.I = function () {}; }
  const std::string& full = intf->Str;
  GenPackages(full);
  auto skip = NewLabel();
  PushClassPath(full.find('.') == std::string::npos ? "_global." + full : full);
  JumpIf(skip);
  const std::size_t dot = full.rfind('.');
  // A top-level interface is stored on _global; a dotted one is stored on its package object.
  if (dot == std::string::npos) GetVar("_global"); else PushClassPath(full.substr(0, dot));
  PushString(full.substr(dot == std::string::npos ? 0 : dot + 1));
  auto end = NewLabel();
  if (options_.Version >= 7) {
    auto& d = Op<TSWFActionDefineFunction2>();
    d.SuppressThis = d.SuppressArguments = d.SuppressSuper = true;
    d.RegisterCount = 1;
    d.SetEndLabel(end);
  } else {
    Op<TSWFActionDefineFunction>().SetEndLabel(end);
  }
  // The end label follows the define directly, giving an empty body.
  Place(end);
  Op<TSWFActionSetMember>();
  // An interface that extends others is an instance of them, as implementing classes are.
  if (!intf->Names.empty() && options_.Version >= 7) {
    // Pushed last to first, then the count, then the interface itself, in the order ImplementsOp
    // takes them.
    for (auto it = intf->Names.rbegin(); it != intf->Names.rend(); ++it)
      PushClassPath(options_.ClassFullName && !options_.ClassFullName(*it).empty() ? options_.ClassFullName(*it) : *it);
    PushInt(static_cast<std::int64_t>(intf->Names.size()));
    PushClassPath(full.find('.') == std::string::npos ? "_global." + full : full);
    Op<TSWFActionImplementsOp>();
  }
  Place(skip);
}

// Emits one class, guarded so it is defined only once. Order: packages, the constructor stored
// under the short name, Extends, each method and accessor on the prototype or class, addProperty
// for accessors, initialized variables, then implemented interfaces, and finally the prototype's
// members are hidden from enumeration. Each method is resolved with its own resolver, which treats
// members of the class and its supers as members.
void CodeGen::GenClass(Node* cls, const ClassInfo& info) {
  // Intrinsic classes only declare; they emit no code.
  if (cls->Flags & kIntrinsic) return;
  const std::string& full = info.FullName;
  const std::size_t lastDot = full.rfind('.');
  const std::string shortName = full.substr(lastDot == std::string::npos ? 0 : lastDot + 1);
  auto globalPath = [&](const std::string& path) {
    PushClassPath(path.find('.') == std::string::npos ? "_global." + path : path);
  };
  GenPackages(full);
  auto end = NewLabel();
  globalPath(full);
  JumpIf(end);  // a class is defined once

  // Methods are resolved one by one; the class's members are reached through `this` or the
  // class's path.
  auto make = [&](NK k) -> Node* {
    // Synthetic nodes take the class's position, so errors about them point at the class. The
    // deque keeps earlier nodes in place as more are added.
    synthetic_.emplace_back();
    Node* n = &synthetic_.back();
    n->Kind = k;
    n->File = cls->File;
    n->Line = cls->Line;
    n->Column = cls->Column;
    return n;
  };
  auto& resolvers = keptResolvers_;
  const ClassInfo* savedClass = class_;
  class_ = &info;
  auto genMethod = [&](Node* fn) {
    resolvers.push_back(std::make_unique<NameResolver>(options_.Version >= 7));
    NameResolver& r = *resolvers.back();
    r.MethodUnit = true;
    // Walks this class and then each superclass, so inherited members count as members too.
    r.IsMember = [&info](const std::string& n) {
      for (const ClassInfo* c = &info; c; c = c->Super)
        if (c->Members.count(n)) return true;
      return false;
    };
    r.Resolve(fn);
    NameResolver* savedResolver = resolver_;
    resolver_ = &r;
    GenFunction(fn, false);
    resolver_ = savedResolver;
  };

  // The constructor.
  Node* ctor = nullptr;
  // The constructor is a plain function named like the class; if several match, the last one is
  // used.
  for (Node* m : cls->Kids)
    if (m && m->Kind == NK::Function && m->Str == shortName && !(m->Flags & (kGetter | kSetter | kStatic))) ctor = m;
  if (!ctor) {
    // Without a declared constructor, one with no parameters and an empty body is made.
    ctor = make(NK::Function);
    ctor->Kids = {make(NK::Params), make(NK::Block)};
  }
  if (!ctor->Kid(1)) Fail(ctor, "the constructor needs a body");
  Node* implicitSuper = nullptr;
  // super() is inserted only when there is a superclass and the body calls super() nowhere outside
  // nested functions.
  if (!info.SuperName.empty() && !CallsSuper(ctor->Kid(1))) {
    // An implicit super() first.
    Node* call = make(NK::Call);
    Node* sup = make(NK::Ident);
    sup->Str = "super";
    call->Kids = {sup};
    implicitSuper = make(NK::ExprStmt);
    implicitSuper->Kids = {call};
    ctor->Kid(1)->Kids.insert(ctor->Kid(1)->Kids.begin(), implicitSuper);
  }
  // Owner and name are pushed before the constructor function, so the SetMember below stores it as
  // the class.
  if (lastDot == std::string::npos) GetVar("_global"); else PushClassPath(full.substr(0, lastDot));
  PushString(shortName);
  staticMethod_ = false;
  genMethod(ctor);
  // The added call lives only as long as this generator; the class's tree, which the driver
  // walks again afterwards, must not keep it.
  if (implicitSuper) ctor->Kid(1)->Kids.erase(ctor->Kid(1)->Kids.begin());
  Op<TSWFActionSetMember>();

  if (!info.SuperName.empty()) {
    globalPath(full);
    PushClassPath(info.SuperName);
    Op<TSWFActionExtends>();
  }
  auto pushProto = [&]() {
    globalPath(full);
    PushString("prototype");
    Op<TSWFActionGetMember>();
  };
  auto pushOwner = [&](bool isStatic) {
    if (isStatic) globalPath(full); else pushProto();
  };
  // Methods and accessors.
  std::set<std::pair<std::string, bool>> properties;
  std::set<std::string> getters, setters;
  for (Node* m : cls->Kids) {
    if (!m || m->Kind != NK::Function || m == ctor) continue;
    const bool isStatic = m->Flags & kStatic;
    // A member without a body is only a signature and emits nothing.
    if (!m->Kid(1)) continue;  // a signature only
    std::string member = m->Str;
    // Accessors are stored as __get__name or __set__name and are joined under the plain name
    // below.
    if (m->Flags & kGetter) {
      member = "__get__" + m->Str;
      properties.insert({m->Str, isStatic});
      getters.insert((isStatic ? "s:" : "i:") + m->Str);
    } else if (m->Flags & kSetter) {
      member = "__set__" + m->Str;
      properties.insert({m->Str, isStatic});
      setters.insert((isStatic ? "s:" : "i:") + m->Str);
    }
    pushOwner(isStatic);
    PushString(member);
    staticMethod_ = isStatic;
    genMethod(m);
    Op<TSWFActionSetMember>();
  }
  staticMethod_ = false;
  for (const auto& [prop, isStatic] : properties) {
    const std::string key = (isStatic ? "s:" : "i:") + prop;
    // owner.addProperty(name, getter, setter)
    if (setters.count(key)) {
      pushOwner(isStatic);
      PushString("__set__" + prop);
      Op<TSWFActionGetMember>();
    } else {
      PushNull();
    }
    if (getters.count(key)) {
      pushOwner(isStatic);
      PushString("__get__" + prop);
      Op<TSWFActionGetMember>();
    } else {
      // A property without a getter still needs a function there, or the player ignores it.
      auto fend = NewLabel();
      if (options_.Version >= 7) {
        auto& d = Op<TSWFActionDefineFunction2>();
        d.SuppressThis = d.SuppressArguments = d.SuppressSuper = true;
        d.RegisterCount = 1;
        d.SetEndLabel(fend);
      } else {
        Op<TSWFActionDefineFunction>().SetEndLabel(fend);
      }
      Place(fend);
    }
    PushString(prop);
    PushInt(3);
    pushOwner(isStatic);
    PushString("addProperty");
    Op<TSWFActionCallMethod>();
    Op<TSWFActionPop>();
  }
  // Variables with initial values: statics on the class, the others on the prototype.
  for (Node* m : cls->Kids) {
    if (!m || m->Kind != NK::Var) continue;
    for (Node* d : m->Kids) {
      // Declarations without an initial value emit nothing.
      if (!d->Kid(0)) continue;
      const bool isStatic = d->Flags & kStatic;
      pushOwner(isStatic);
      PushString(d->Str);
      FunctionScope* saved = scope_;
      // Initializers are generated outside any function scope.
      scope_ = nullptr;
      Gen(d->Kid(0));
      scope_ = saved;
      Op<TSWFActionSetMember>();
    }
  }
  // Interfaces.
  if (!cls->Names.empty() && options_.Version >= 7) {
    for (auto it = cls->Names.rbegin(); it != cls->Names.rend(); ++it)
      PushClassPath(options_.ClassFullName && !options_.ClassFullName(*it).empty() ? options_.ClassFullName(*it) : *it);
    PushInt(static_cast<std::int64_t>(cls->Names.size()));
    globalPath(full);
    Op<TSWFActionImplementsOp>();
  }
  // Methods and accessor functions are not enumerated.
  PushInt(1);
  PushNull();
  pushProto();
  PushInt(3);
  PushString("ASSetPropFlags");
  Op<TSWFActionCallFunction>();
  Op<TSWFActionPop>();
  Place(end);
  class_ = savedClass;
}

// Puts one constant pool holding every pooled string at the position where this generator began,
// or does nothing when no string was pooled. lastPush_ is cleared, as Op does after each non-push
// action, so no later push is merged into an earlier push action.
void CodeGen::Finish() {
  if (poolStrings_.empty()) return;
  auto pool = std::make_shared<TSWFActionConstantPool>();
  pool->Constants = poolStrings_;
  out_.Insert(start_, pool);
  lastPush_ = nullptr;
}

}  // namespace glint::as
