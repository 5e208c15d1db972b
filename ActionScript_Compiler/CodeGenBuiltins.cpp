// The player's built-in functions that compile to actions of their own.
#include <unordered_map>

#include "ActionScript_Compiler/CodeGen.h"

namespace glint::as {

namespace {

// Gives a property's position in this fixed table of 22 names, which becomes the numeric operand
// of GetProperty and SetProperty. For example "_alpha" gives 6. Any other name gives -1.
int PropertyIndex(const std::string& name) {
  static const char* const names[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha",
                                      "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded",
                                      "_name", "_droptarget", "_url", "_highquality", "_focusrect", "_soundbuftime",
                                      "_quality", "_xmouse", "_ymouse"};
  for (int i = 0; i < 22; ++i)
    if (name == names[i]) return i;
  return -1;
}

// Returns the node only when it is a literal of the given kind. Callers then pick a static action
// form for constant arguments and compute the value otherwise.
const Node* Literal(const Node* n, NK kind) { return n && n->Kind == kind ? n : nullptr; }

}  // namespace

// Compiles a call to a player built-in into its dedicated actions, matched by callee name and
// argument count. It returns false when nothing matches, so the caller compiles an ordinary call.
// keep says whether the call's value is needed. Built-ins that leave nothing push undefined when
// it is, and those that leave a value pop it when it is not.
bool CodeGen::GenBuiltin(Node* e, bool keep) {
  const std::string& name = e->Kid(0)->Str;
  // Kids hold the callee first and then the arguments, so argc excludes the callee.
  const std::size_t argc = e->Kids.size() - 1;
  auto arg = [&](std::size_t i) { return e->Kid(i + 1); };
  // Built-ins that leave nothing: push undefined where a value is wanted.
  auto done = [&]() {
    if (keep) PushUndefined();
    return true;
  };
  // Built-ins that leave a value: drop it in a statement.
  auto value = [&]() {
    if (!keep) Op<TSWFActionPop>();
    return true;
  };
  // The tag argument only carries the action type: the single argument is generated, then one
  // action of that type.
  auto unary = [&](auto tag) {
    Gen(arg(0));
    Op<decltype(tag)>();
    return value();
  };

  if (name == "trace" && argc == 1) {
    Gen(arg(0));
    Op<TSWFActionTrace>();
    return done();
  }
  // eval(x) reads the variable whose name x computes.
  if (name == "eval" && argc == 1) return unary(TSWFActionGetVariable{});
  if (name == "set" && argc == 2) {  // set(name, value): a variable named by an expression
    Gen(arg(0));
    Gen(arg(1));
    Op<TSWFActionSetVariable>();
    return done();
  }
  if (name == "getTimer" && argc == 0) {
    Op<TSWFActionGetTime>();
    return value();
  }
  if (argc == 1) {
    if (name == "random") return unary(TSWFActionRandomNumber{});
    if (name == "int") return unary(TSWFActionToInteger{});
    if (name == "chr") return unary(TSWFActionAsciiToChar{});
    if (name == "ord") return unary(TSWFActionCharToAscii{});
    if (name == "mbchr") return unary(TSWFActionMBAsciiToChar{});
    if (name == "mbord") return unary(TSWFActionMBCharToAscii{});
    if (name == "length") return unary(TSWFActionStringLength{});
    if (name == "mblength") return unary(TSWFActionMBStringLength{});
    if (name == "targetPath") return unary(TSWFActionTargetPath{});
  }
  if ((name == "substring" || name == "mbsubstring") && argc == 3) {
    for (std::size_t i = 0; i < 3; ++i) Gen(arg(i));
    if (name == "substring") Op<TSWFActionStringExtract>(); else Op<TSWFActionMBStringExtract>();
    return value();
  }
  if (argc == 0) {
    if (name == "play") { Op<TSWFActionPlay>(); return done(); }
    if (name == "stop") { Op<TSWFActionStop>(); return done(); }
    if (name == "nextFrame") { Op<TSWFActionNextFrame>(); return done(); }
    if (name == "prevFrame") { Op<TSWFActionPreviousFrame>(); return done(); }
    if (name == "stopAllSounds") { Op<TSWFActionStopSounds>(); return done(); }
    if (name == "toggleHighQuality") { Op<TSWFActionToggleQuality>(); return done(); }
    if (name == "stopDrag") { Op<TSWFActionEndDrag>(); return done(); }
  }
  if ((name == "gotoAndPlay" || name == "gotoAndStop") && (argc == 1 || argc == 2)) {
    const bool play = name == "gotoAndPlay";
    // With one argument this is argument 0; with two it is argument 1, and the scene argument is
    // never compiled.
    Node* frame = arg(argc - 1);  // with a scene first, the frame is the second argument
    // An integral number literal from 1 to 65536 uses the static form with a zero-based frame, so
    // gotoAndStop(5) emits GotoFrame 4.
    if (const Node* n = Literal(frame, NK::Number); n && n->Num >= 1 && n->Num <= 65536 && n->Num == static_cast<int>(n->Num)) {
      Op<TSWFActionGotoFrame>().Frame = static_cast<std::uint16_t>(n->Num - 1);
      if (play) Op<TSWFActionPlay>();
    } else if (const Node* s = Literal(frame, NK::String)) {
      Op<TSWFActionGoToLabel>().Label = s->Str;
      if (play) Op<TSWFActionPlay>();
    } else {
      Gen(frame);
      Op<TSWFActionGotoFrame2>().PlayFlag = play;
    }
    return done();
  }
  if (name == "call" && argc == 1) {
    Gen(arg(0));
    Op<TSWFActionCall>();
    return done();
  }
  if (name == "getURL" && argc >= 1 && argc <= 3) {
    const Node* url = Literal(arg(0), NK::String);
    const Node* target = argc >= 2 ? Literal(arg(1), NK::String) : nullptr;
    // The static GetUrl form needs a literal URL and, when a target is given, a literal target.
    // Three arguments, or any computed one, take the GetURL2 path.
    if (argc <= 2 && url && (argc == 1 || target)) {
      auto& a = Op<TSWFActionGetUrl>();
      a.URL = url->Str;
      a.Target = target ? target->Str : "";
      return done();
    }
    Gen(arg(0));
    // A missing target is pushed as an empty string.
    if (argc >= 2) Gen(arg(1)); else PushString("");
    auto& a = Op<TSWFActionGetURL2>();
    if (argc == 3) {
      const Node* m = Literal(arg(2), NK::String);
      // Only the exact literals "GET"/"get" and "POST"/"post" set the method, to 1 or 2. Anything
      // else leaves the default.
      if (m && (m->Str == "GET" || m->Str == "get")) a.SendVarsMethod = 1;
      if (m && (m->Str == "POST" || m->Str == "post")) a.SendVarsMethod = 2;
    }
    return done();
  }
  // Builds the level name on the stack by adding, so loadMovieNum(u, 2) targets "_level2".
  auto level = [&](Node* n) {
    PushString("_level");
    Gen(n);
    Op<TSWFActionAdd2>();
  };
  auto method = [&](TSWFActionGetURL2& a, std::size_t i) {
    if (argc > i) {
      const Node* m = Literal(arg(i), NK::String);
      if (m && (m->Str == "GET" || m->Str == "get")) a.SendVarsMethod = 1;
      if (m && (m->Str == "POST" || m->Str == "post")) a.SendVarsMethod = 2;
    }
  };
  if ((name == "loadMovie" || name == "loadVariables") && (argc == 2 || argc == 3)) {
    Gen(arg(0));
    Gen(arg(1));
    auto& a = Op<TSWFActionGetURL2>();
    a.LoadTargetFlag = true;
    a.LoadVariablesFlag = name == "loadVariables";
    method(a, 2);
    return done();
  }
  // Unlike loadMovie, LoadTargetFlag stays unset here, so the target is the level name built by
  // level().
  if ((name == "loadMovieNum" || name == "loadVariablesNum") && (argc == 2 || argc == 3)) {
    Gen(arg(0));
    level(arg(1));
    auto& a = Op<TSWFActionGetURL2>();
    a.LoadVariablesFlag = name == "loadVariablesNum";
    method(a, 2);
    return done();
  }
  // An empty URL with a target set unloads that target.
  if (name == "unloadMovie" && argc == 1) {
    PushString("");
    Gen(arg(0));
    Op<TSWFActionGetURL2>().LoadTargetFlag = true;
    return done();
  }
  if (name == "unloadMovieNum" && argc == 1) {
    PushString("");
    level(arg(0));
    Op<TSWFActionGetURL2>();
    return done();
  }
  if (name == "fscommand" && (argc == 1 || argc == 2)) {
    const Node* cmd = Literal(arg(0), NK::String);
    const Node* args = argc == 2 ? Literal(arg(1), NK::String) : nullptr;
    if (cmd && (argc == 1 || args)) {
      auto& a = Op<TSWFActionGetUrl>();
      // With literals, fscommand("quit") becomes a single GetUrl with URL "FSCommand:quit".
      a.URL = "FSCommand:" + cmd->Str;
      a.Target = args ? args->Str : "";
      return done();
    }
    // A computed command is joined to the prefix at run time, then sent through GetURL2 with its
    // argument or an empty string.
    PushString("FSCommand:");
    Gen(arg(0));
    Op<TSWFActionAdd2>();
    if (argc == 2) Gen(arg(1)); else PushString("");
    Op<TSWFActionGetURL2>();
    return done();
  }
  if ((name == "getProperty" && argc == 2) || (name == "setProperty" && argc == 3)) {
    const Node* prop = arg(1);
    int index = -1;
    // The property may be written as an identifier or a string; anything else, or an unknown name,
    // fails the compile.
    if (prop->Kind == NK::Ident || prop->Kind == NK::String) index = PropertyIndex(prop->Str);
    if (index < 0) Fail(prop, "unknown property \"" + prop->Str + "\"");
    Gen(arg(0));
    PushInt(index);
    if (name == "getProperty") {
      Op<TSWFActionGetProperty>();
      return value();
    }
    Gen(arg(2));
    Op<TSWFActionSetProperty>();
    return done();
  }
  if (name == "duplicateMovieClip" && argc == 3) {
    Gen(arg(0));
    Gen(arg(1));
    Gen(arg(2));
    // Adds 16384 to the computed depth before CloneSprite.
    PushInt(16384);  // clones live above the timeline's depths
    Op<TSWFActionAdd2>();
    Op<TSWFActionCloneSprite>();
    return done();
  }
  if (name == "removeMovieClip" && argc == 1) {
    Gen(arg(0));
    Op<TSWFActionRemoveSprite>();
    return done();
  }
  if (name == "startDrag" && (argc == 1 || argc == 2 || argc == 6)) {
    // With six arguments the four bounds go first, followed by true; otherwise a single false is
    // pushed. Then comes the lock argument (false when absent), and last the target, which is on
    // top when StartDrag runs.
    if (argc == 6) {
      for (std::size_t i = 2; i < 6; ++i) Gen(arg(i));
      PushBool(true);
    } else {
      PushBool(false);
    }
    if (argc >= 2) Gen(arg(1)); else PushBool(false);
    Gen(arg(0));
    Op<TSWFActionStartDrag>();
    return done();
  }
  return false;
}

}  // namespace glint::as
