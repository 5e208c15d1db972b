/*
 * Turns an action list into text, one line per action, so tests and readers can compare compiled
 * code. Each action prints its name, then operands chosen by its dynamic type. Offset markers
 * print as "L<n>:" lines, and jump or end targets print the same label name, because placed and
 * referenced markers share one numbering map. A constant pool action replaces the remembered pool,
 * so later Push constants print as the quoted pool string, or '?' when the index is past the pool.
 */
#include "ActionScript_Compiler/ActionListing.h"

#include <map>
#include <sstream>

namespace glint::as {

std::string ListActions(const TSWFActionList& list) {
  // Keyed by marker address, so one marker object gets the same number whether it is met as a
  // placed label or as a jump or end target.
  std::map<const TSWFOffsetMarker*, int> labels;
  auto label = [&](const std::shared_ptr<TSWFOffsetMarker>& m) {
    // emplace keeps the number of a marker already seen. A new one gets the count before insertion
    // plus one, so the first marker met is L1 and the second L2.
    auto [it, added] = labels.emplace(m.get(), static_cast<int>(labels.size()) + 1);
    return "L" + std::to_string(it->second);
  };
  // Strings of the most recent constant pool in the list. Until one is seen it is empty, so
  // constant references print '?'.
  std::vector<std::string> pool;
  std::ostringstream out;
  for (const auto& item : list) {
    TSWFAction& a = *item;
    // Markers are positions, not runnable actions; they print only as a label line, with no action
    // name.
    if (dynamic_cast<TSWFOffsetMarker*>(&a)) {
      out << label(std::static_pointer_cast<TSWFOffsetMarker>(item)) << ":\n";
      continue;
    }
    out << a.Name();
    if (auto* p = dynamic_cast<TSWFActionPush*>(&a)) {
      for (const auto& v : p->Values) {
        out << ' ';
        switch (v.ValueType()) {
          case TSWFValueType::String: out << '"' << v.AsString() << '"'; break;
          case TSWFValueType::Constant8:
          case TSWFValueType::Constant16: {
            // Example: with pool {"a","b"}, a constant of 1 prints 'b' and a constant of 5 prints
            // '?'.
            const auto i = static_cast<std::size_t>(v.AsInteger());
            out << '\'' << (i < pool.size() ? pool[i] : "?") << '\'';
            break;
          }
          case TSWFValueType::Register: out << "r:" << v.AsInteger(); break;
          case TSWFValueType::Null: out << "null"; break;
          case TSWFValueType::Undefined: out << "undefined"; break;
          // Booleans print from their integer form, so any nonzero value prints true.
          case TSWFValueType::Boolean: out << (v.AsInteger() ? "true" : "false"); break;
          // Numbers and any other value type print through their string form.
          default: out << v.AsString(); break;
        }
      }
    } else if (auto* c = dynamic_cast<TSWFActionConstantPool*>(&a)) {
      // Remembered so that later Push lines resolve against this pool; the line itself shows only
      // the pool size.
      pool = c->Constants;
      out << ' ' << c->Constants.size();
    } else if (auto* j = dynamic_cast<TSWFActionJump*>(&a)) {
      if (j->HasJumpLabel()) out << ' ' << label(j->JumpLabel());
    } else if (auto* f = dynamic_cast<TSWFActionDefineFunction2*>(&a)) {
      out << ' ' << (f->FunctionName.empty() ? "-" : f->FunctionName) << " (";
      for (std::size_t i = 0; i < f->Params.size(); ++i)
        out << (i ? ", " : "") << f->Params[i].Name << (f->Params[i].Register ? ":r" + std::to_string(f->Params[i].Register) : "");
      out << ") regs=" << int(f->RegisterCount);
      if (f->PreloadThis) out << " this";
      if (f->PreloadArguments) out << " arguments";
      if (f->PreloadSuper) out << " super";
      if (f->PreloadRoot) out << " _root";
      if (f->PreloadParent) out << " _parent";
      if (f->PreloadGlobal) out << " _global";
      if (f->HasEndLabel()) out << " end " << label(f->EndLabel());
    } else if (auto* f1 = dynamic_cast<TSWFActionDefineFunction*>(&a)) {
      out << ' ' << (f1->FunctionName.empty() ? "-" : f1->FunctionName) << " (";
      for (std::size_t i = 0; i < f1->Params.size(); ++i) out << (i ? ", " : "") << f1->Params[i];
      out << ")";
      if (f1->HasEndLabel()) out << " end " << label(f1->EndLabel());
    } else if (auto* w = dynamic_cast<TSWFActionWith*>(&a)) {
      if (w->HasEndLabel()) out << " end " << label(w->EndLabel());
    } else if (auto* s = dynamic_cast<TSWFActionStoreRegister*>(&a)) {
      out << ' ' << int(s->RegisterNumber);
    } else if (auto* g = dynamic_cast<TSWFActionGotoFrame*>(&a)) {
      out << ' ' << g->Frame;
    } else if (auto* g2 = dynamic_cast<TSWFActionGotoFrame2*>(&a)) {
      out << (g2->PlayFlag ? " play" : " stop");
    } else if (auto* l = dynamic_cast<TSWFActionGoToLabel*>(&a)) {
      out << " \"" << l->Label << '"';
    } else if (auto* u = dynamic_cast<TSWFActionGetUrl*>(&a)) {
      out << " \"" << u->URL << "\" \"" << u->Target << '"';
    } else if (auto* u2 = dynamic_cast<TSWFActionGetURL2*>(&a)) {
      // Example: SendVarsMethod 2 with both flags set prints " 2 target vars" after the name.
      out << ' ' << int(u2->SendVarsMethod) << (u2->LoadTargetFlag ? " target" : "") << (u2->LoadVariablesFlag ? " vars" : "");
    } else if (auto* t = dynamic_cast<TSWFActionSetTarget*>(&a)) {
      out << " \"" << t->TargetName << '"';
    } else if (auto* wf = dynamic_cast<TSWFActionWaitForFrame*>(&a)) {
      out << ' ' << wf->Frame << " skip " << int(wf->SkipCount);
    } else if (auto* wf2 = dynamic_cast<TSWFActionWaitForFrame2*>(&a)) {
      out << " skip " << int(wf2->SkipCount);
    } else if (auto* tr = dynamic_cast<TSWFActionTry*>(&a)) {
      out << ' ' << (tr->CatchName.empty() ? "-" : tr->CatchName);
      if (tr->CatchBlockFlag) out << " catch";
      if (tr->FinallyBlockFlag) out << " finally";
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace glint::as
