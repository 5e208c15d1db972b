// Code generation of statements. The switch value and the names a for..in enumerates live on
// the operand stack while the statement runs; every exit other than its normal end (return,
// break, continue) removes them first, because the player's stack is shared with the caller.
#include "ActionScript_Compiler/CodeGen.h"

#include <algorithm>

namespace glint::as {

// Null entries are skipped; first lets GenSwitch begin a case's statements after its value kid.
void CodeGen::GenStatements(const std::vector<Node*>& stmts, std::size_t first) {
  for (std::size_t i = first; i < stmts.size(); ++i)
    if (stmts[i]) GenStatement(stmts[i]);
}

void CodeGen::GenStatement(Node* s) {
  switch (s->Kind) {
    case NK::Empty: return;
    case NK::Block: GenStatements(s->Kids); return;
    case NK::ExprStmt: GenDiscard(s->Kid(0)); return;
    case NK::Var: GenVar(s); return;
    case NK::If: GenIf(s); return;
    case NK::While: case NK::DoWhile: GenLoop(s); return;
    case NK::For: GenFor(s); return;
    case NK::ForIn: GenForIn(s); return;
    case NK::Switch: GenSwitch(s); return;
    case NK::Break: case NK::Continue: GenJumpOut(s); return;
    case NK::Labelled: GenLabelled(s); return;
    case NK::Return: GenReturn(s); return;
    case NK::Throw:
      if (options_.Version < 7) Fail(s, "throw needs SWF version 7 or later");
      Gen(s->Kid(0));
      Op<TSWFActionThrow>();
      return;
    case NK::Try: GenTry(s); return;
    case NK::Function:
      // Functions flagged kHoisted emit nothing here.
      if (!(s->Flags & kHoisted)) GenFunction(s, true);
      return;
    case NK::With: {
      Gen(s->Kid(0));
      auto end = NewLabel();
      Op<TSWFActionWith>().SetEndLabel(end);
      // The body is a Block breakable whose exit label sits inside the With block, just before
      // end. A break or continue leaving the body records a code and jumps there, and
      // DispatchPending after end completes it from outside.
      breakables_.push_back({Breakable::Block, nullptr, nullptr, NewLabel()});
      GenStatement(s->Kid(1));
      Place(breakables_.back().ExitLabel);
      Breakable block = std::move(breakables_.back());
      breakables_.pop_back();
      Place(end);
      DispatchPending(block, s);
      return;
    }
    case NK::TellTarget: {
      if (s->Kid(0)->Kind == NK::String) {
        // A literal target is named in SetTarget; any other is evaluated and SetTarget2 takes it
        // from the stack. The empty SetTarget after the body targets the script's own timeline
        // again.
        Op<TSWFActionSetTarget>().TargetName = s->Kid(0)->Str;
      } else {
        Gen(s->Kid(0));
        Op<TSWFActionSetTarget2>();
      }
      GenStatement(s->Kid(1));
      Op<TSWFActionSetTarget>().TargetName = "";
      return;
    }
    case NK::IfFrameLoaded: {
      // The skip covers one Jump, so later changes inside the body cannot move its target.
      Node* frame = s->Kid(0);
      auto body = NewLabel(), end = NewLabel();
      // A numeric frame with no second operand uses WaitForFrame, which counts frames from 0:
      // frame 1 becomes 0, and 65536 becomes 65535. Other forms evaluate the frame and use
      // WaitForFrame2.
      if (frame->Kind == NK::Number && !s->Kid(1) && frame->Num >= 1 && frame->Num <= 65536) {
        auto& w = Op<TSWFActionWaitForFrame>();
        w.Frame = static_cast<std::uint16_t>(frame->Num - 1);
        w.SkipCount = 1;
      } else {
        Gen(frame);
        Op<TSWFActionWaitForFrame2>().SkipCount = 1;
      }
      // When the frame is loaded the Jump to body runs; otherwise the skip count of 1 passes over
      // it and the Jump to end runs.
      Jump(body);
      Jump(end);
      Place(body);
      GenStatement(s->Kid(2));
      Place(end);
      return;
    }
    case NK::Class: case NK::Interface: case NK::Import:
      return;  // handled by the unit compiler
    case NK::OnHandler: case NK::ClipHandler:
      Fail(s, "event handlers belong to buttons and placed clips, not to frame scripts");
    default: GenDiscard(s); return;
  }
}

void CodeGen::GenVar(Node* v) {
  for (Node* d : v->Kids) {
    Node* init = d->Kid(0);
    int r = 0;
    // A register variable without initializer emits nothing; with one, the value is stored and the
    // copy StoreRegister leaves is popped. Other names use DefineLocal with a value or
    // DefineLocal2 with the name only.
    if (IsRegisterVar(d->Str, &r)) {
      if (!init) continue;
      Gen(init);
      Op<TSWFActionStoreRegister>().RegisterNumber = static_cast<std::uint8_t>(r);
      Op<TSWFActionPop>();
      continue;
    }
    PushString(d->Str);
    if (init) {
      Gen(init);
      Op<TSWFActionDefineLocal>();
    } else {
      Op<TSWFActionDefineLocal2>();
    }
  }
}

void CodeGen::GenIf(Node* s) {
  auto otherwise = NewLabel();
  Gen(s->Kid(0));
  // Negated so If jumps to otherwise when the condition is false.
  Op<TSWFActionNot>();
  JumpIf(otherwise);
  GenStatement(s->Kid(1));
  if (Node* e = s->Kid(2)) {
    auto end = NewLabel();
    Jump(end);
    Place(otherwise);
    GenStatement(e);
    Place(end);
  } else {
    Place(otherwise);
  }
}

void CodeGen::GenLoop(Node* s) {
  // In a while, continue reaches the condition at top. In a do..while, cont sits just before the
  // condition, so continue retests it rather than rerunning the body. The breakable is popped
  // before end is placed.
  auto top = NewLabel(), cont = NewLabel(), end = NewLabel();
  PushBreakable({Breakable::Loop, end, cont});
  if (s->Kind == NK::While) {
    Place(top);
    Place(cont);
    Gen(s->Kid(0));
    Op<TSWFActionNot>();
    JumpIf(end);
    GenStatement(s->Kid(1));
    Jump(top);
  } else {
    Place(top);
    GenStatement(s->Kid(1));
    Place(cont);
    Gen(s->Kid(0));
    JumpIf(top);
  }
  breakables_.pop_back();
  Place(end);
}

void CodeGen::GenFor(Node* s) {
  // Labels of an enclosing labelled statement belong to this loop. They are set aside while the
  // initializer and condition are generated, so nothing there takes them, and handed to the loop's
  // breakable just before the body.
  std::vector<std::string> labels = std::move(labels_);
  labels_.clear();
  if (Node* init = s->Kid(0)) GenStatement(init);
  auto top = NewLabel(), cont = NewLabel(), end = NewLabel();
  Place(top);
  if (Node* c = s->Kid(1)) {
    Gen(c);
    Op<TSWFActionNot>();
    JumpIf(end);
  }
  labels_ = std::move(labels);
  PushBreakable({Breakable::Loop, end, cont});
  GenStatement(s->Kid(3));
  breakables_.pop_back();
  // continue lands here, runs the step and returns to the condition.
  Place(cont);
  if (Node* step = s->Kid(2)) GenDiscard(step);
  Jump(top);
  Place(end);
}

void CodeGen::GenForIn(Node* s) {
  std::vector<std::string> labels = std::move(labels_);
  labels_.clear();
  Node* target = s->Kid(0);
  Node* object = s->Kid(1);
  // Enumeration leaves a null end marker with the property names above it. From version 6
  // Enumerate2 takes the object value. Earlier, Enumerate takes a variable name, so an identifier
  // pushes its name and another expression pushes a value for Enumerate to use as the name.
  if (options_.Version >= 6) {
    Gen(object);
    Op<TSWFActionEnumerate2>();
  } else if (object->Kind == NK::Ident) {
    PushString(object->Str);
    Op<TSWFActionEnumerate>();
  } else {
    Gen(object);
    Op<TSWFActionEnumerate>();
  }
  auto top = NewLabel(), done = NewLabel(), end = NewLabel();
  Place(top);
  // Each pass compares a copy of the top entry with null; at the marker it jumps to done, which
  // pops the marker.
  Op<TSWFActionPushDuplicate>();
  PushNull();
  Op<TSWFActionEquals2>();
  JumpIf(done);
  // The name on the stack goes into the loop variable.
  int r = 0;
  if (target->Kind == NK::Ident && (IsRegisterVar(target->Str, &r))) {
    Op<TSWFActionStoreRegister>().RegisterNumber = static_cast<std::uint8_t>(r);
    Op<TSWFActionPop>();
  } else if (target->Kind == NK::Ident && MemberOwner(target->Str).empty()) {
    PushString(target->Str);
    Op<TSWFActionStackSwap>();
    // Inside a function, for (var x in o) declares x as a local with DefineLocal.
    if ((s->Flags & kVarDecl) && scope_ && scope_->Fn)
      Op<TSWFActionDefineLocal>();
    else
      Op<TSWFActionSetVariable>();
  } else {
    // For a member target the name is parked in register 0 while the object and key are pushed,
    // then pushed back as the value for SetMember.
    Op<TSWFActionStoreRegister>().RegisterNumber = 0;
    Op<TSWFActionPop>();
    if (target->Kind == NK::Member || target->Kind == NK::Index || target->Kind == NK::Ident) {
      if (target->Kind == NK::Ident) {
        const std::string owner = MemberOwner(target->Str);
        if (owner == "this") GetVar("this"); else PushClassPath(owner);
        PushString(target->Str);
      } else {
        Gen(target->Kid(0));
        if (target->Kind == NK::Member) PushString(target->Str); else Gen(target->Kid(1));
      }
      PushRegister(0);
      Op<TSWFActionSetMember>();
    } else {
      Fail(target, "invalid for..in variable");
    }
  }
  labels_ = std::move(labels);
  // continue goes straight to top, where the next name waits on the stack; a break drains the
  // remaining names in JumpOut.
  PushBreakable({Breakable::ForIn, end, top});
  GenStatement(s->Kid(2));
  breakables_.pop_back();
  Jump(top);
  Place(done);
  Op<TSWFActionPop>();
  Place(end);
}

void CodeGen::GenSwitch(Node* s) {
  std::vector<std::string> labels = std::move(labels_);
  labels_.clear();
  // The switch value stays on the stack through the tests and bodies; with no cases it is popped
  // at once.
  Gen(s->Kid(0));
  if (s->Kids.size() == 1) {
    Op<TSWFActionPop>();
    return;
  }
  std::vector<std::shared_ptr<TSWFOffsetMarker>> entries;
  std::shared_ptr<TSWFOffsetMarker> defaultEntry;
  auto popEnd = NewLabel();
  for (std::size_t i = 1; i < s->Kids.size(); ++i) {
    Node* c = s->Kids[i];
    entries.push_back(NewLabel());
    // A default clause gets an entry label but no test; only the first default becomes the target
    // when no case matches.
    if (!c->Kid(0)) {
      if (!defaultEntry) defaultEntry = entries.back();
      continue;
    }
    // Each test compares a copy of the value, strictly from version 6, and If consumes the result,
    // leaving the value for the next test.
    Op<TSWFActionPushDuplicate>();
    Gen(c->Kid(0));
    if (options_.Version >= 6) Op<TSWFActionStrictEquals>(); else Op<TSWFActionEquals2>();
    JumpIf(entries.back());
  }
  // No match goes to the default body, or past all bodies to popEnd when there is none.
  Jump(defaultEntry ? defaultEntry : popEnd);
  // Bodies in source order, falling through from one to the next.
  labels_ = std::move(labels);
  // break targets popEnd, which pops the switch value.
  PushBreakable({Breakable::Switch, popEnd, nullptr});
  for (std::size_t i = 1; i < s->Kids.size(); ++i) {
    Place(entries[i - 1]);
    // A case's Kids[0] is its value, so its statements start at index 1.
    GenStatements(s->Kids[i]->Kids, 1);
  }
  breakables_.pop_back();
  Place(popEnd);
  Op<TSWFActionPop>();
}

void CodeGen::EmitDrain() {
  // Pops enumerated names up to and including the end marker.
  auto again = NewLabel();
  Place(again);
  // Each pass compares the top entry with null, consuming it, and repeats until the consumed entry
  // was null.
  PushNull();
  Op<TSWFActionEquals2>();
  Op<TSWFActionNot>();
  JumpIf(again);
}

// Clears, innermost first, what statements between a jump and its target hold on the stack: a
// switch's value or a for-in's remaining names. downTo is the index of the first breakable left
// untouched.
void CodeGen::Unwind(std::size_t downTo) {
  for (std::size_t i = breakables_.size(); i-- > downTo;) {
    if (breakables_[i].K == Breakable::Switch) Op<TSWFActionPop>();
    if (breakables_[i].K == Breakable::ForIn) EmitDrain();
  }
}

void CodeGen::PushBreakable(Breakable b) {
  // Labels gathered by enclosing labelled statements move onto this breakable, where a labelled
  // break or continue finds them.
  b.Labels = std::move(labels_);
  labels_.clear();
  breakables_.push_back(std::move(b));
}

void CodeGen::GenLabelled(Node* s) {
  // A label may not repeat one already in force around this statement or one still waiting in
  // labels_.
  for (const Breakable& b : breakables_)
    for (const std::string& l : b.Labels)
      if (l == s->Str) Fail(s, "label \"" + s->Str + "\" is already in use here");
  for (const std::string& l : labels_)
    if (l == s->Str) Fail(s, "label \"" + s->Str + "\" is already in use here");
  labels_.push_back(s->Str);
  Node* body = s->Kid(0);
  switch (body->Kind) {
    // These statements take the label themselves from labels_, which is what lets a labelled
    // continue reach a loop.
    case NK::While: case NK::DoWhile: case NK::For: case NK::ForIn: case NK::Switch: case NK::Labelled:
      GenStatement(body);  // the statement takes the labels
      return;
    default: break;
  }
  // Any other statement is wrapped so that only a break naming this label ends it, since
  // unlabelled jumps pass over Labelled breakables.
  auto end = NewLabel();
  PushBreakable({Breakable::Labelled, end, nullptr});
  GenStatement(body);
  breakables_.pop_back();
  Place(end);
}

void CodeGen::GenJumpOut(Node* s) { JumpOut({s->Kind == NK::Break, s->Str}, s); }

namespace {
// Variable holding which jump out of a with or try block is under way.
const char* const kJumpVar = "$jump";
}  // namespace

// The player runs the body of a with or try as a block of its own: a jump out of it only ends
// the block. So a break or continue that leaves one goes to the block's end with a code set,
// and the code after the whole statement continues the jump.
void CodeGen::JumpOut(const JumpRequest& jump, const Node* at) {
  // The statement the jump leaves (break) or goes on with (continue).
  std::size_t target = breakables_.size();
  // Search runs innermost out. With a label the target is the breakable carrying it. Without one,
  // it is the nearest loop or for-in, or also a switch for break. with and try blocks are always
  // passed over.
  for (std::size_t i = breakables_.size(); i-- > 0;) {
    const Breakable& b = breakables_[i];
    if (!jump.Label.empty()) {
      if (std::find(b.Labels.begin(), b.Labels.end(), jump.Label) == b.Labels.end()) continue;
      if (!jump.IsBreak && b.K != Breakable::Loop && b.K != Breakable::ForIn)
        Fail(at, "continue " + jump.Label + ": the label does not name a loop");
      target = i;
      break;
    }
    if (b.K == Breakable::Block || b.K == Breakable::Labelled) continue;
    if (b.K == Breakable::Switch && !jump.IsBreak) continue;  // continue goes to the enclosing loop
    target = i;
    break;
  }
  if (target == breakables_.size()) {
    if (!jump.Label.empty()) Fail(at, "undefined label \"" + jump.Label + "\"");
    Fail(at, jump.IsBreak ? "break outside a loop or switch" : "continue outside a loop");
  }
  // The innermost with or try between here and the target takes the jump. What lies inside it is
  // unwound, a new code is stored in $jump and recorded as pending, and control goes to the
  // block's exit. A break in a with inside a loop thus leaves the with, and DispatchPending issues
  // the break again outside it.
  for (std::size_t i = breakables_.size(); i-- > target + 1;) {
    Breakable& b = breakables_[i];
    if (b.K != Breakable::Block) continue;
    Unwind(i + 1);
    const int code = ++jumpCodes_;
    b.Pending.push_back({code, jump});
    PushString(kJumpVar);
    PushInt(code);
    // Inside a function $jump is declared local; elsewhere it is set as a variable.
    if (scope_ && scope_->Fn) Op<TSWFActionDefineLocal>(); else Op<TSWFActionSetVariable>();
    Jump(b.ExitLabel);
    return;
  }
  // No with or try lies between here and the target, so the jump is direct once inner switches and
  // for-ins are cleared.
  Unwind(target + 1);
  const Breakable& b = breakables_[target];
  if (jump.IsBreak) {
    // A switch's end label pops its value; a loop's exit is reached with nothing of it left.
    if (b.K == Breakable::ForIn) EmitDrain();
    Jump(b.BreakLabel);
  } else {
    Jump(b.ContinueLabel);
  }
}

// Runs after a with or try ends. Each pending jump whose code matches $jump resets it to 0 and is
// issued again from here. The new jump may be deferred once more by an outer block.
void CodeGen::DispatchPending(const Breakable& block, const Node* at) {
  for (const auto& [code, jump] : block.Pending) {
    auto skip = NewLabel();
    GetVar(kJumpVar);
    PushInt(code);
    Op<TSWFActionEquals2>();
    Op<TSWFActionNot>();
    JumpIf(skip);
    PushString(kJumpVar);
    PushInt(0);
    if (scope_ && scope_->Fn) Op<TSWFActionDefineLocal>(); else Op<TSWFActionSetVariable>();
    JumpOut(jump, at);
    Place(skip);
  }
}

void CodeGen::GenReturn(Node* s) {
  // Clears every enclosing switch value and for-in name before the return value is pushed.
  Unwind(0);
  if (Node* v = s->Kid(0)) Gen(v); else PushUndefined();
  Op<TSWFActionReturn>();
}

void CodeGen::GenTry(Node* s) {
  if (options_.Version < 7) Fail(s, "try needs SWF version 7 or later");
  Node* body = s->Kid(0);
  Node* fin = s->Kid(1);
  std::vector<Node*> catches;
  for (std::size_t i = 2; i < s->Kids.size(); ++i)
    if (s->Kids[i]) catches.push_back(s->Kids[i]);
  // The Try action's labels mark the ends of its try, catch and finally blocks. All catch clauses
  // share the first clause's variable as CatchName.
  auto& t = Op<TSWFActionTry>();
  t.CatchBlockFlag = !catches.empty();
  t.FinallyBlockFlag = fin != nullptr;
  t.CatchName = catches.empty() ? "" : catches[0]->Str;
  breakables_.push_back({Breakable::Block, nullptr, nullptr, NewLabel()});
  GenStatement(body);
  Place(breakables_.back().ExitLabel);
  // CatchLabel is the end of the catch block, so a try block that finishes normally skips the
  // catch code.
  if (!catches.empty()) Jump(t.CatchLabel());  // past the catch block when nothing was thrown
  Place(t.TryLabel());
  if (!catches.empty()) {
    // Jumps leaving the catch code get their own exit label at the end of the catch block.
    breakables_.back().ExitLabel = NewLabel();
    // Typed clauses test the thrown value in order; an unmatched value is thrown on.
    auto after = NewLabel();
    const std::string& var = catches[0]->Str;
    bool untyped = false;
    // Clauses are tried in order. A typed clause tests instanceof against its class, expanded
    // through ClassFullName when that yields a name. A clause with another variable name copies
    // the thrown value into it. The first untyped clause catches everything and ends the chain, so
    // later clauses are not generated.
    for (Node* c : catches) {
      auto next = NewLabel();
      if (!c->Text.empty()) {
        GetVar(var);
        PushClassPath(options_.ClassFullName && !options_.ClassFullName(c->Text).empty()
                          ? options_.ClassFullName(c->Text)
                          : c->Text);
        Op<TSWFActionInstanceOf>();
        Op<TSWFActionNot>();
        JumpIf(next);
      }
      if (c->Str != var) {
        PushString(c->Str);
        GetVar(var);
        Op<TSWFActionSetVariable>();
      }
      GenStatement(c->Kid(0));
      Jump(after);
      Place(next);
      if (c->Text.empty()) {
        untyped = true;
        break;
      }
    }
    // With no untyped clause, a value that matched no clause is thrown again.
    if (!untyped) {
      GetVar(var);
      Op<TSWFActionThrow>();
    }
    Place(breakables_.back().ExitLabel);
    Place(after);
    Place(t.CatchLabel());
  }
  if (fin) {
    // The finally block gets its own exit label. The pending list is shared, so the one dispatch
    // after the statement serves jumps from body, catch and finally alike.
    breakables_.back().ExitLabel = NewLabel();
    GenStatement(fin);
    Place(breakables_.back().ExitLabel);
    Place(t.FinallyLabel());
  }
  Breakable block = std::move(breakables_.back());
  breakables_.pop_back();
  DispatchPending(block, s);
}

}  // namespace glint::as
