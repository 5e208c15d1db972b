// Code generation of expressions.
#include <cmath>
#include <cstring>

#include "ActionScript_Compiler/CodeGen.h"

namespace glint::as {

// ---- emission helpers ------------------------------------------------------------------------

CodeGen::CodeGen(TSWFActionList& out, const CodeGenOptions& options)
    : out_(out), options_(options), start_(out.Count()) {}

// Consecutive pushes share one Push action. The first push adds it and records it in lastPush_,
// and later pushes append to it until lastPush_ is cleared. Place clears it, so a label never
// falls inside a Push.
TSWFActionPush& CodeGen::PushAction() {
  if (!lastPush_) lastPush_ = &out_.Add<TSWFActionPush>();
  return *lastPush_;
}

// From SWF version 5 a string is pushed as an index into the constant pool this generator
// collects, and a duplicate reuses its first index. A new string joins only while the pool has
// fewer than 65535 entries. The running size, each string plus its terminating zero byte, must
// stay within 65533. The string must hold no zero byte, since pool entries are zero-terminated.
void CodeGen::PushString(const std::string& s) {
  if (options_.Version >= 5) {
    auto it = pool_.find(s);
    if (it == pool_.end() && poolStrings_.size() < 65535 && poolBytes_ + s.size() + 1 <= 65533 &&
        std::memchr(s.data(), 0, s.size()) == nullptr) {
      it = pool_.emplace(s, static_cast<int>(poolStrings_.size())).first;
      poolStrings_.push_back(s);
      poolBytes_ += s.size() + 1;
    }
    // Indexes 0 to 255 fit the one-byte Constant8 form; the 300th distinct string, index 299,
    // needs Constant16. A string the pool refused, or any string below version 5, is pushed
    // inline.
    if (it != pool_.end()) {
      PushAction().AddValue(TPushVariant(static_cast<std::int64_t>(it->second)),
                            it->second < 256 ? TSWFValueType::Constant8 : TSWFValueType::Constant16);
      return;
    }
  }
  PushAction().AddValue(TPushVariant(s), TSWFValueType::String);
}

// Whole numbers in the signed 32-bit range are pushed as Integer and everything else as Double.
// For example, 3.0 pushes Integer 3, while 2147483648.0 and 0.5 push Double. -0.0 pushes Double
// because an integer would lose the sign, and NaN and infinities fail isfinite.
void CodeGen::PushNumber(double v) {
  if (std::isfinite(v) && v == std::floor(v) && v >= -2147483648.0 && v <= 2147483647.0 && !(v == 0 && std::signbit(v)))
    PushAction().AddValue(TPushVariant(static_cast<std::int64_t>(v)), TSWFValueType::Integer);
  else
    PushAction().AddValue(TPushVariant(v), TSWFValueType::Double);
}

// Goes through PushNumber, so a value outside the 32-bit range becomes a Double rather than being
// cut to 32 bits.
void CodeGen::PushInt(std::int64_t v) { PushNumber(static_cast<double>(v)); }
void CodeGen::PushBool(bool b) { PushAction().AddValue(TPushVariant(b), TSWFValueType::Boolean); }
void CodeGen::PushNull() { PushAction().AddValue(TPushVariant(nullptr), TSWFValueType::Null); }
void CodeGen::PushUndefined() { PushAction().AddValue(TPushVariant(std::monostate{}), TSWFValueType::Undefined); }
// Pushes a reference to register r, whose content is read at run time, not the number r itself.
void CodeGen::PushRegister(int r) {
  PushAction().AddValue(TPushVariant(static_cast<std::int64_t>(r)), TSWFValueType::Register);
}

// Clearing lastPush_ ends the current Push action, so a jump to this label starts at the beginning
// of a fresh Push.
void CodeGen::Place(const std::shared_ptr<TSWFOffsetMarker>& label) {
  lastPush_ = nullptr;
  out_.Add(std::shared_ptr<TSWFAction>(label));
}

void CodeGen::Jump(const std::shared_ptr<TSWFOffsetMarker>& label) { Op<TSWFActionJump>().SetJumpLabel(label); }
void CodeGen::JumpIf(const std::shared_ptr<TSWFOffsetMarker>& label) { Op<TSWFActionIf>().SetJumpLabel(label); }

void CodeGen::GetVar(const std::string& name) {
  PushString(name);
  Op<TSWFActionGetVariable>();
}

// The node's File index picks the name from options_.FileNames; an index out of range gives an
// empty file name, and a null node reports line and column 0. Always throws.
void CodeGen::Fail(const Node* at, const std::string& message) const {
  std::string file;
  if (at && at->File < options_.FileNames.size()) file = options_.FileNames[at->File];
  throw ECompileError(file, at ? at->Line : 0, at ? at->Column : 0, message);
}

// ---- names -----------------------------------------------------------------------------------

bool CodeGen::IsRegisterVar(const std::string& name, int* reg) const {
  // A name is register-held only when the current scope allocates registers and its entry has a
  // nonzero Reg. Reg 0 counts as no register, which leaves register 0 free as the scratch register
  // used in GenAssign and GenForIn.
  if (!scope_ || !scope_->Registers) return false;
  const VarInfo* v = scope_->Find(name);
  if (!v || v->Reg == 0) return false;
  *reg = v->Reg;
  return true;
}

int CodeGen::SpecialRegister(const std::string& name) const {
  // Only inside a function, and only when the scope declares no variable of that name, so a local
  // named _root hides the special one. A result of 0 means the function gave the name no register,
  // and callers treat 0 as not found.
  if (!scope_ || !scope_->Fn || scope_->Find(name)) return 0;
  if (name == "this") return scope_->ThisReg;
  if (name == "arguments") return scope_->ArgumentsReg;
  if (name == "super") return scope_->SuperReg;
  if (name == "_root") return scope_->RootReg;
  if (name == "_parent") return scope_->ParentReg;
  if (name == "_global") return scope_->GlobalReg;
  return 0;
}

std::string CodeGen::MemberOwner(const std::string& name) const {
  // Inside a method, an undeclared name is searched in the class and then in each superclass, and
  // the nearest declaration wins. A member whose flag in Members is set resolves to its class's
  // full name, any other to "this". The empty string means no member, as it always does outside
  // methods or for locals.
  if (!class_ || !scope_ || !scope_->IsMethod || scope_->Find(name)) return "";
  for (const ClassInfo* c = class_; c; c = c->Super) {
    auto it = c->Members.find(name);
    if (it != c->Members.end()) return it->second ? c->FullName : "this";
  }
  return "";
}

void CodeGen::PushClassPath(const std::string& fullName) {
  // "a.b.C" and "_global.C" start at _global; a plain "C" goes through the scope chain.
  std::string path = fullName;
  const bool fromGlobal = path.rfind("_global.", 0) == 0;
  if (fromGlobal) path.erase(0, 8);
  std::size_t dot = path.find('.');
  if (dot == std::string::npos && !fromGlobal) {
    GetVar(path);
    return;
  }
  // Trace for "a.b.C": push _global (from its register when the function has one), then get member
  // a, then b, then C, leaving the class on the stack. For "_global.C" the prefix was removed, so
  // only C is fetched.
  if (int r = SpecialRegister("_global"))
    PushRegister(r);
  else
    GetVar("_global");
  std::size_t pos = 0;
  while (true) {
    dot = path.find('.', pos);
    PushString(path.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
    Op<TSWFActionGetMember>();
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
}

// Resolution order: special or register variable, declared variable, class member through its
// owner, then a class name that ClassFullName expands to a dotted path, and last a lookup by name.
// So locals hide members and members hide class names.
void CodeGen::GenIdent(Node* e) {
  const std::string& name = e->Str;
  int r = 0;
  if ((r = SpecialRegister(name)) != 0 || IsRegisterVar(name, &r)) {
    PushRegister(r);
    return;
  }
  if (scope_ && scope_->Find(name)) {
    GetVar(name);
    return;
  }
  const std::string owner = MemberOwner(name);
  if (!owner.empty()) {
    if (owner == "this") {
      if (int t = SpecialRegister("this"))
        PushRegister(t);
      else
        GetVar("this");
    } else {
      PushClassPath(owner);
    }
    PushString(name);
    Op<TSWFActionGetMember>();
    return;
  }
  // Only a dotted result is used; a class name without a package is left to the plain lookup
  // below.
  if (options_.ClassFullName) {
    const std::string full = options_.ClassFullName(name);
    if (full.find('.') != std::string::npos) {
      PushClassPath(full);
      return;
    }
  }
  GetVar(name);
}

// True when evaluating e twice yields the same value with no side effects, so GenAssign may
// generate a target twice instead of keeping a copy. Literals, identifiers other than eval, and
// member or index chains over them qualify; every other kind does not.
bool CodeGen::Pure(const Node* e) const {
  switch (e->Kind) {
    case NK::Ident: return e->Str != "eval";
    case NK::Number: case NK::String: case NK::True: case NK::False: case NK::Null: case NK::Undefined: return true;
    case NK::Member: return Pure(e->Kid(0));
    case NK::Index: return Pure(e->Kid(0)) && Pure(e->Kid(1));
    default: return false;
  }
}

// ---- expressions -----------------------------------------------------------------------------

void CodeGen::Gen(Node* e) {
  switch (e->Kind) {
    case NK::Number: PushNumber(e->Num); return;
    case NK::String: PushString(e->Str); return;
    case NK::Undefined: PushUndefined(); return;
    case NK::Null: PushNull(); return;
    case NK::True: PushBool(true); return;
    case NK::False: PushBool(false); return;
    case NK::Ident: GenIdent(e); return;
    case NK::Member:
      Gen(e->Kid(0));
      PushString(e->Str);
      Op<TSWFActionGetMember>();
      return;
    case NK::Index:
      Gen(e->Kid(0));
      Gen(e->Kid(1));
      Op<TSWFActionGetMember>();
      return;
    case NK::Call: GenCall(e, true); return;
    case NK::New: GenNew(e); return;
    case NK::Unary: GenUnary(e); return;
    case NK::Binary: GenBinaryChain(e); return;
    case NK::And: case NK::Or: GenLogical(e); return;
    case NK::Cond: GenCond(e); return;
    case NK::Assign: GenAssign(e, true); return;
    case NK::PreInc: case NK::PreDec: case NK::PostInc: case NK::PostDec: GenIncDec(e, true); return;
    case NK::ArrayLit: {
      // Elements are pushed last to first with the count on top for InitArray, and an elision
      // becomes undefined. For [a, , c] this pushes c, undefined, a, then 3.
      for (std::size_t i = e->Kids.size(); i-- > 0;) {
        if (e->Kids[i]->Kind == NK::Elision)
          PushUndefined();
        else
          Gen(e->Kids[i]);
      }
      PushInt(static_cast<std::int64_t>(e->Kids.size()));
      Op<TSWFActionInitArray>();
      return;
    }
    case NK::ObjectLit:
      // Each property pushes its name, then its value; the number of pairs goes on top for
      // InitObject.
      for (Node* p : e->Kids) {
        PushString(p->Str);
        Gen(p->Kid(0));
      }
      PushInt(static_cast<std::int64_t>(e->Kids.size()));
      Op<TSWFActionInitObject>();
      return;
    case NK::Function: GenFunction(e, false); return;
    case NK::Comma:
      // All operands but the last are evaluated for their effects only; the last one's value is
      // the result.
      for (std::size_t i = 0; i + 1 < e->Kids.size(); ++i) GenDiscard(e->Kids[i]);
      Gen(e->Kids.back());
      return;
    default: Fail(e, "this is not an expression");
  }
}

// Generates e for its effects and leaves the stack as it was. Assignments, updates, calls and void
// avoid pushing a result at all, and the logical and conditional forms consume their tests. Every
// other kind falls through to Gen plus Pop.
void CodeGen::GenDiscard(Node* e) {
  switch (e->Kind) {
    case NK::Assign: GenAssign(e, false); return;
    case NK::PreInc: case NK::PreDec: case NK::PostInc: case NK::PostDec: GenIncDec(e, false); return;
    case NK::Call: GenCall(e, false); return;
    case NK::Comma:
      for (Node* k : e->Kids) GenDiscard(k);
      return;
    case NK::Unary:
      if (e->Op == 'v') {
        GenDiscard(e->Kid(0));
        return;
      }
      break;
    case NK::And: case NK::Or: {
      // a && b() as a statement: b() runs only when a holds, and nothing stays.
      auto end = NewLabel();
      Gen(e->Kid(0));
      // For And the test is negated so If skips b when a is false; for Or a true a skips it.
      if (e->Kind == NK::And) Op<TSWFActionNot>();
      JumpIf(end);
      GenDiscard(e->Kid(1));
      Place(end);
      return;
    }
    case NK::Cond: {
      // If consumes the condition, so neither branch leaves anything behind.
      auto yes = NewLabel(), end = NewLabel();
      Gen(e->Kid(0));
      JumpIf(yes);
      GenDiscard(e->Kid(2));
      Jump(end);
      Place(yes);
      GenDiscard(e->Kid(1));
      Place(end);
      return;
    }
    default: break;
  }
  Gen(e);
  Op<TSWFActionPop>();
}

void CodeGen::EmitBinaryOp(int op) {
  // Below version 6 there is no Greater action. a > b becomes b < a by swapping the operands, and
  // strict equality falls back to Equals2. The <= and >= forms negate the opposite test: a <= b is
  // !(a > b) and a >= b is !(a < b).
  const bool v6 = options_.Version >= 6;
  switch (op) {
    case '+': Op<TSWFActionAdd2>(); return;
    case '-': Op<TSWFActionSubtract>(); return;
    case '*': Op<TSWFActionMultiply>(); return;
    case '/': Op<TSWFActionDivide>(); return;
    case '%': Op<TSWFActionModulo>(); return;
    case '&': Op<TSWFActionBitAnd>(); return;
    case '|': Op<TSWFActionBitOr>(); return;
    case '^': Op<TSWFActionBitXor>(); return;
    case kOpShl: Op<TSWFActionBitLShift>(); return;
    case kOpShr: Op<TSWFActionBitRShift>(); return;
    case kOpUshr: Op<TSWFActionBitURShift>(); return;
    case kOpEq: Op<TSWFActionEquals2>(); return;
    case kOpNe: Op<TSWFActionEquals2>(); Op<TSWFActionNot>(); return;
    case kOpStrictEq:
      if (v6) Op<TSWFActionStrictEquals>(); else Op<TSWFActionEquals2>();
      return;
    case kOpStrictNe:
      if (v6) Op<TSWFActionStrictEquals>(); else Op<TSWFActionEquals2>();
      Op<TSWFActionNot>();
      return;
    case '<': Op<TSWFActionLess2>(); return;
    case '>':
      if (v6) { Op<TSWFActionGreater>(); } else { Op<TSWFActionStackSwap>(); Op<TSWFActionLess2>(); }
      return;
    case kOpLe:
      if (v6) { Op<TSWFActionGreater>(); } else { Op<TSWFActionStackSwap>(); Op<TSWFActionLess2>(); }
      Op<TSWFActionNot>();
      return;
    case kOpGe: Op<TSWFActionLess2>(); Op<TSWFActionNot>(); return;
    case kOpStrEq: Op<TSWFActionStringEquals>(); return;
    case kOpStrNe: Op<TSWFActionStringEquals>(); Op<TSWFActionNot>(); return;
    case kOpStrLt: Op<TSWFActionStringLess>(); return;
    case kOpStrGt:
      if (v6) { Op<TSWFActionStringGreater>(); } else { Op<TSWFActionStackSwap>(); Op<TSWFActionStringLess>(); }
      return;
    case kOpStrLe:
      if (v6) { Op<TSWFActionStringGreater>(); } else { Op<TSWFActionStackSwap>(); Op<TSWFActionStringLess>(); }
      Op<TSWFActionNot>();
      return;
    case kOpStrGe: Op<TSWFActionStringLess>(); Op<TSWFActionNot>(); return;
    case kOpStrAdd: Op<TSWFActionStringAdd>(); return;
    case kOpInstanceOf: Op<TSWFActionInstanceOf>(); return;
    default: break;
  }
  // Unlike Fail, this error carries no file or position.
  throw ECompileError("", 0, 0, "unknown operator");
}

// Walks the left spine in a loop, so a long left-associative chain like a+b+c+... does not recurse
// once per operator. For (a+b)-c the spine holds the minus node, then the plus node. Gen(a) runs
// first, then b and Add2, then c and Subtract, keeping left-to-right order.
void CodeGen::GenBinaryChain(Node* e) {
  std::vector<Node*> spine;
  Node* cur = e;
  while (cur->Kind == NK::Binary) {
    spine.push_back(cur);
    cur = cur->Kid(0);
  }
  Gen(cur);
  for (std::size_t i = spine.size(); i-- > 0;) {
    Node* b = spine[i];
    if (b->Op == kOpInstanceOf && options_.Version < 6) Fail(b, "instanceof needs SWF version 6 or later");
    Gen(b->Kid(1));
    EmitBinaryOp(b->Op);
  }
}

void CodeGen::GenUnary(Node* e) {
  Node* a = e->Kid(0);
  switch (e->Op) {
    case '-':
      // A numeric literal is negated at compile time: -5 pushes Integer -5, and -0 reaches
      // PushNumber as -0.0 and is pushed as Double. Any other operand is computed as 0 - a.
      if (a->Kind == NK::Number) {
        PushNumber(-a->Num);
        return;
      }
      PushInt(0);
      Gen(a);
      Op<TSWFActionSubtract>();
      return;
    case '+':
      Gen(a);
      Op<TSWFActionToNumber>();
      return;
    case '!':
      Gen(a);
      Op<TSWFActionNot>();
      return;
    case '~':
      Gen(a);
      // Bitwise not as xor with -1, the value with all bits set.
      PushInt(-1);
      Op<TSWFActionBitXor>();
      return;
    case 't':
      Gen(a);
      Op<TSWFActionTypeOf>();
      return;
    case 'v':
      GenDiscard(a);
      PushUndefined();
      return;
    case 'd':
      // A member or index target deletes from its evaluated object. A register or special variable
      // yields false with no delete. A class member deletes through its owner, and any other name
      // uses Delete2. A non-reference operand is evaluated and yields true.
      if (a->Kind == NK::Member) {
        Gen(a->Kid(0));
        PushString(a->Str);
        Op<TSWFActionDelete>();
      } else if (a->Kind == NK::Index) {
        Gen(a->Kid(0));
        Gen(a->Kid(1));
        Op<TSWFActionDelete>();
      } else if (a->Kind == NK::Ident) {
        int r = 0;
        if (IsRegisterVar(a->Str, &r) || SpecialRegister(a->Str)) {
          PushBool(false);  // a local in a register cannot be deleted
        } else {
          const std::string owner = MemberOwner(a->Str);
          if (!owner.empty()) {
            if (owner == "this") GetVar("this"); else PushClassPath(owner);
            PushString(a->Str);
            Op<TSWFActionDelete>();
          } else {
            PushString(a->Str);
            Op<TSWFActionDelete2>();
          }
        }
      } else {
        GenDiscard(a);
        PushBool(true);
      }
      return;
    default: Fail(e, "unknown operator");
  }
}

// The duplicate of a is tested and consumed by If, so when a decides the result (false for And,
// true for Or) the jump leaves a itself as the value. Otherwise a is popped and b's value takes
// its place. So 0 && f() yields 0 without calling f.
void CodeGen::GenLogical(Node* e) {
  auto end = NewLabel();
  Gen(e->Kid(0));
  Op<TSWFActionPushDuplicate>();
  if (e->Kind == NK::And) Op<TSWFActionNot>();
  JumpIf(end);
  Op<TSWFActionPop>();
  Gen(e->Kid(1));
  Place(end);
}

void CodeGen::GenCond(Node* e) {
  auto yes = NewLabel(), end = NewLabel();
  Gen(e->Kid(0));
  // If jumps on a true condition, so the else operand is generated first and the then operand
  // after the yes label.
  JumpIf(yes);
  Gen(e->Kid(2));
  Jump(end);
  Place(yes);
  Gen(e->Kid(1));
  Place(end);
}

// ---- assignment ------------------------------------------------------------------------------

namespace {
// Operator codes of the updates that ++ and -- make.
constexpr int kStepUp = 1, kStepDown = 2;

// True only for eval called with exactly one argument, the form whose string result names the
// variable to assign.
bool IsEvalCall(const Node* t) {
  return t->Kind == NK::Call && t->Kid(0) && t->Kid(0)->Kind == NK::Ident && t->Kid(0)->Str == "eval" &&
         t->Kids.size() == 2;
}
}  // namespace

// Assignments and updates share one shape: the target's reference, the new value, the store.
// `modify` turns the old value on the stack into the new one; null for a plain assignment,
// where `value` is generated instead.
void CodeGen::GenAssign(Node* e, bool keep) {
  Node* target = e->Kid(0);
  Node* value = e->Kid(1);
  const int op = e->Op;
  // For ++, -- and compound operators this expects the old value on the stack and turns it into
  // the new one. For a plain assignment (op 0) it generates the right side alone.
  auto newValue = [&]() {
    if (op == kStepUp) {
      Op<TSWFActionIncrement>();
    } else if (op == kStepDown) {
      Op<TSWFActionDecrement>();
    } else {
      Gen(value);
      if (op) EmitBinaryOp(op);
    }
  };
  // With keep, StoreRegister 0 copies the new value while leaving it on the stack for the store,
  // and pushing register 0 afterwards makes that value the expression's result.
  auto finish = [&](auto storeOp) {
    if (keep) Op<TSWFActionStoreRegister>().RegisterNumber = 0;
    storeOp();
    if (keep) PushRegister(0);
  };
  if (target->Kind == NK::Ident) {
    const std::string& name = target->Str;
    int r = 0;
    // A register target needs no reference: StoreRegister writes the new value and leaves it as
    // the result, which is popped when not kept.
    if (IsRegisterVar(name, &r) || (r = SpecialRegister(name)) != 0) {
      if (op) PushRegister(r);
      newValue();
      Op<TSWFActionStoreRegister>().RegisterNumber = static_cast<std::uint8_t>(r);
      if (!keep) Op<TSWFActionPop>();
      return;
    }
    // A declared variable never takes the member path, even when a class member has the same name.
    const std::string owner = (scope_ && scope_->Find(name)) ? "" : MemberOwner(name);
    if (!owner.empty()) {
      auto pushOwner = [&]() {
        if (owner != "this") PushClassPath(owner);
        else if (int t = SpecialRegister("this")) PushRegister(t);
        else GetVar("this");
      };
      pushOwner();
      PushString(name);
      // A compound update pushes owner and name a second time to read the old value, giving owner,
      // name, old on the stack.
      if (op) {
        pushOwner();
        PushString(name);
        Op<TSWFActionGetMember>();
      }
      newValue();
      finish([&] { Op<TSWFActionSetMember>(); });
      return;
    }
    // Stack for x += 1: "x", old x, 1, Add2, then SetVariable.
    PushString(name);
    if (op) GenIdent(target);
    newValue();
    finish([&] { Op<TSWFActionSetVariable>(); });
    return;
  }
  if (target->Kind == NK::Member || target->Kind == NK::Index) {
    const bool index = target->Kind == NK::Index;
    auto pushKey = [&]() {
      if (index) Gen(target->Kid(1)); else PushString(target->Str);
    };
    if (!op) {
      Gen(target->Kid(0));
      pushKey();
      newValue();
      finish([&] { Op<TSWFActionSetMember>(); });
      return;
    }
    // With a pure target the object and key are simply generated twice: once as the reference for
    // SetMember and once to read the old value.
    if (Pure(target)) {
      Gen(target->Kid(0));
      pushKey();
      Gen(target->Kid(0));
      pushKey();
      Op<TSWFActionGetMember>();
      newValue();
      finish([&] { Op<TSWFActionSetMember>(); });
      return;
    }
    // The object (and index) are evaluated once. The index goes through register 0 only
    // between two adjacent actions: the new value may use that register itself.
    Gen(target->Kid(0));
    Op<TSWFActionPushDuplicate>();
    if (index) {
      Gen(target->Kid(1));
      // Stack here is object, object, index; StoreRegister keeps the index in place, and StackSwap
      // brings the second object up so the register push can complete the read reference.
      Op<TSWFActionStoreRegister>().RegisterNumber = 0;
      Op<TSWFActionStackSwap>();
      PushRegister(0);  // object, index, object, index
      Op<TSWFActionGetMember>();
      newValue();
    } else {
      // Member form: object, object, name, GetMember gives object, old. After the new value, the
      // name is pushed and swapped under it, giving object, name, new for SetMember.
      PushString(target->Str);
      Op<TSWFActionGetMember>();
      newValue();
      PushString(target->Str);
      Op<TSWFActionStackSwap>();
    }
    finish([&] { Op<TSWFActionSetMember>(); });
    return;
  }
  // eval("x") = v sets the variable whose name the argument computes; a compound update duplicates
  // that name to read the old value first.
  if (IsEvalCall(target)) {
    Gen(target->Kid(1));
    if (op) {
      Op<TSWFActionPushDuplicate>();
      Op<TSWFActionGetVariable>();
    }
    newValue();
    finish([&] { Op<TSWFActionSetVariable>(); });
    return;
  }
  Fail(target, "invalid assignment target");
}

void CodeGen::GenIncDec(Node* e, bool keep) {
  const bool inc = e->Kind == NK::PreInc || e->Kind == NK::PostInc;
  const bool post = e->Kind == NK::PostInc || e->Kind == NK::PostDec;
  Node* target = e->Kid(0);
  auto step = [&]() {
    if (inc) Op<TSWFActionIncrement>(); else Op<TSWFActionDecrement>();
  };
  int r = 0;
  // Register target: a kept postfix duplicates the old value first. StoreRegister leaves the new
  // value, which is popped unless it is a prefix result. Trace of kept x++: old, old; then old,
  // new; store; pop; old remains.
  if (target->Kind == NK::Ident && (IsRegisterVar(target->Str, &r) || (r = SpecialRegister(target->Str)) != 0)) {
    PushRegister(r);
    if (keep && post) Op<TSWFActionPushDuplicate>();
    step();
    Op<TSWFActionStoreRegister>().RegisterNumber = static_cast<std::uint8_t>(r);
    if (!keep || post) Op<TSWFActionPop>();
    return;
  }
  if (target->Kind != NK::Ident && target->Kind != NK::Member && target->Kind != NK::Index && !IsEvalCall(target))
    Fail(target, "invalid increment or decrement target");
  // The update as a compound assignment whose operator is the step.
  Node tmp = *e;
  // The copy keeps e's position for error messages; the value kid is null because the step
  // operators never generate value.
  tmp.Kind = NK::Assign;
  tmp.Kids = {target, nullptr};
  tmp.Op = inc ? kStepUp : kStepDown;
  // A kept postfix on a pure target reads the old value first and runs the update as a statement
  // below it, so the result is the old value itself.
  if (keep && post && Pure(target)) {
    Gen(target);  // the old value
    GenAssign(&tmp, false);
    return;
  }
  GenAssign(&tmp, keep);
  if (keep && post) {
    // The old value as a number: the new one stepped back.
    if (inc) Op<TSWFActionDecrement>(); else Op<TSWFActionIncrement>();
  }
}

// ---- calls -----------------------------------------------------------------------------------

void CodeGen::GenArgs(Node* call, std::size_t first) {
  // Arguments are pushed last to first with their count on top; first is 1 to skip the callee kid.
  // f(a, b) pushes b, a, 2.
  for (std::size_t i = call->Kids.size(); i-- > first;) Gen(call->Kids[i]);
  PushInt(static_cast<std::int64_t>(call->Kids.size() - first));
}

void CodeGen::GenCall(Node* e, bool keep) {
  Node* callee = e->Kid(0);
  if (callee->Kind == NK::Ident) {
    const std::string& name = callee->Str;
    const bool local = scope_ && scope_->Find(name);
    // Built-in forms are tried only for a name that is not local, not a function the resolver
    // reports as declared, and not a class member, so program definitions take precedence. When
    // GenBuiltin returns false, generation goes on below.
    if (!local && !(resolver_ && resolver_->DeclaresFunction(name)) && MemberOwner(name).empty() &&
        GenBuiltin(e, keep))
      return;
    int r = 0;
    // A one-argument call of a name that resolves to a class of the program is a cast. From
    // version 7 CastOp takes the class and the value; earlier versions leave the argument as the
    // result.
    if (!local && options_.ClassFullName && options_.FindClass && e->Kids.size() == 2) {
      const std::string full = options_.ClassFullName(name);
      if (!full.empty() && options_.FindClass(full)) {
        // A cast to a class of the program.
        if (options_.Version >= 7) {
          PushClassPath(full);
          Gen(e->Kid(1));
          Op<TSWFActionCastOp>();
        } else {
          Gen(e->Kid(1));
        }
        if (!keep) Op<TSWFActionPop>();
        return;
      }
    }
    GenArgs(e, 1);
    // A function held in a register is called through CallMethod with an undefined method name,
    // which calls the value itself.
    if (IsRegisterVar(name, &r) || (r = SpecialRegister(name)) != 0) {
      PushRegister(r);
      PushUndefined();
      Op<TSWFActionCallMethod>();
    } else if (name == "super") {
      GetVar("super");
      PushUndefined();
      Op<TSWFActionCallMethod>();
    } else if (!local && !MemberOwner(name).empty()) {
      const std::string owner = MemberOwner(name);
      if (owner != "this") PushClassPath(owner);
      else if (int t = SpecialRegister("this")) PushRegister(t);
      else GetVar("this");
      PushString(name);
      Op<TSWFActionCallMethod>();
    } else {
      PushString(name);
      Op<TSWFActionCallFunction>();
    }
  } else if (callee->Kind == NK::Member) {
    // obj.m(a): arguments, then the object, then the method name, so CallMethod runs m with obj as
    // this.
    GenArgs(e, 1);
    Gen(callee->Kid(0));
    PushString(callee->Str);
    Op<TSWFActionCallMethod>();
  } else if (callee->Kind == NK::Index) {
    GenArgs(e, 1);
    Gen(callee->Kid(0));
    Gen(callee->Kid(1));
    Op<TSWFActionCallMethod>();
  } else {
    // Any other callee is evaluated to a function value and called with an undefined method name.
    GenArgs(e, 1);
    Gen(callee);
    PushUndefined();
    Op<TSWFActionCallMethod>();
  }
  if (!keep) Op<TSWFActionPop>();
}

// Arguments come first for every form. A dotted class name splits into package path and class
// name, so new a.b.C(x) pushes x, 1, the value of _global.a.b, "C", NewMethod. A plain name with
// no other resolution uses NewObject.
void CodeGen::GenNew(Node* e) {
  Node* callee = e->Kid(0);
  GenArgs(e, 1);
  if (callee->Kind == NK::Ident) {
    const std::string& name = callee->Str;
    int r = 0;
    if (IsRegisterVar(name, &r) || (r = SpecialRegister(name)) != 0) {
      PushRegister(r);
      PushUndefined();
      Op<TSWFActionNewMethod>();
      return;
    }
    const bool local = scope_ && scope_->Find(name);
    const std::string full = (!local && options_.ClassFullName) ? options_.ClassFullName(name) : "";
    const std::size_t dot = full.rfind('.');
    if (dot != std::string::npos) {
      PushClassPath(full.substr(0, dot));
      PushString(full.substr(dot + 1));
      Op<TSWFActionNewMethod>();
      return;
    }
    const std::string owner = local ? "" : MemberOwner(name);
    if (!owner.empty()) {
      if (owner == "this") GetVar("this"); else PushClassPath(owner);
      PushString(name);
      Op<TSWFActionNewMethod>();
      return;
    }
    PushString(name);
    Op<TSWFActionNewObject>();
  } else if (callee->Kind == NK::Member) {
    Gen(callee->Kid(0));
    PushString(callee->Str);
    Op<TSWFActionNewMethod>();
  } else if (callee->Kind == NK::Index) {
    Gen(callee->Kid(0));
    Gen(callee->Kid(1));
    Op<TSWFActionNewMethod>();
  } else {
    Gen(callee);
    PushUndefined();
    Op<TSWFActionNewMethod>();
  }
}

}  // namespace glint::as
