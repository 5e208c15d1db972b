/*
 * Turns action lists into text. Text renders one action as a line, using Quote, Number, PushValue
 * and Flags for strings, numbers, push values and flag sets. ActionListing makes two passes over
 * the list. The first pass names each distinct offset marker L1, L2 … in list order and records
 * its index. The second prints each action at the current block depth, keeps the latest
 * ConstantPool so later Push constants can show their text, and indents With, DefineFunction,
 * DefineFunction2 and Try bodies until their end marker comes up. ActionText reuses Text with a
 * label function that names nothing, so every branch shows its stored number.
 */
#include "swf/tags/ActionListing.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

namespace glint {
namespace {

// Only quote, backslash, newline, carriage return and tab are escaped; every other byte is copied
// unchanged.
std::string Quote(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  return r + "\"";
}

template <typename F>
std::string Number(F v) {
  // NaN and infinities are caught first, because to_chars would spell them "nan" and "inf".
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  // to_chars gives the shortest text that reads back to the same value. When that text has no
  // point or exponent, ".0" is added so it reads as a float: 5 becomes "5.0", while 1e+20 is kept
  // as it is.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

using Pool = std::vector<std::string>;

std::string PushValue(const TPushValueInfo& v, const Pool* pool) {
  switch (v.ValueType()) {
    case TSWFValueType::String: return Quote(v.AsString());
    // Narrowing to float first prints the float's own shortest form. Without it, 0.1f widened to
    // double would print as 0.10000000149011612.
    case TSWFValueType::Float: return Number(static_cast<float>(v.AsDouble())) + "f";
    case TSWFValueType::Double: return Number(v.AsDouble());
    case TSWFValueType::Integer: return std::to_string(v.AsInteger());
    case TSWFValueType::Null: return "null";
    case TSWFValueType::Undefined: return "undefined";
    case TSWFValueType::Boolean: return v.AsInteger() ? "true" : "false";
    case TSWFValueType::Register: return "r" + std::to_string(v.AsInteger());
    case TSWFValueType::Constant8:
    case TSWFValueType::Constant16: {
      std::int64_t i = v.AsInteger();
      std::string s = "c" + std::to_string(i);
      // The constant's text is added only when a pool was passed and the index falls inside it;
      // otherwise just "c7" is printed.
      if (pool && i >= 0 && static_cast<std::size_t>(i) < pool->size()) s += ":" + Quote((*pool)[i]);
      return s;
    }
    case TSWFValueType::Default: break;
  }
  // Default and any unhandled type print "?".
  return "?";
}

// Joins the names of the set flags with single spaces, or returns "" when none is set.
std::string Flags(std::initializer_list<std::pair<bool, const char*>> flags) {
  std::string r;
  for (const auto& [on, name] : flags)
    if (on) r += std::string(r.empty() ? "" : " ") + name;
  return r;
}

// Text of one action; `label` names a linked marker ("" when it is not in the list).
template <typename LabelOf>
std::string Text(const TSWFAction& a, const Pool* pool, LabelOf label) {
  std::string name = a.Name();
  // Prints the linked marker's label when the slot holds a marker that the list names. Otherwise
  // it prints the stored number: a branch (empty `what`) gets a sign, so 12 gives "+12" and -5
  // gives "-5", while a block gives "end 12".
  auto offset = [&](const std::shared_ptr<TSWFOffsetMarker>* slot, std::int64_t stored, const char* what) {
    std::string l = slot && *slot ? label(slot->get()) : "";
    if (!l.empty()) return std::string(what) + l;
    std::string n = std::to_string(stored);
    return std::string(what) + (stored >= 0 && std::string(what).empty() ? "+" : "") + n;
  };
  // MarkerSlots is not const, hence the cast. `slot` returns nullptr for indices past the action's
  // slots, which `offset` treats as having no label.
  auto slots = const_cast<TSWFAction&>(a).MarkerSlots();
  auto slot = [&](std::size_t i) { return i < slots.size() ? slots[i] : nullptr; };

  switch (a.ActionCode) {
    case 0x81: return name + " " + std::to_string(static_cast<const TSWFActionGotoFrame&>(a).Frame);
    case 0x83: {
      const auto& g = static_cast<const TSWFActionGetUrl&>(a);
      return name + " " + Quote(g.URL) + " " + Quote(g.Target);
    }
    case 0x8A: {
      const auto& w = static_cast<const TSWFActionWaitForFrame&>(a);
      return name + " " + std::to_string(w.Frame) + " skip " + std::to_string(w.SkipCount);
    }
    case 0x8B: return name + " " + Quote(static_cast<const TSWFActionSetTarget&>(a).TargetName);
    case 0x8C: return name + " " + Quote(static_cast<const TSWFActionGoToLabel&>(a).Label);
    case 0x8D: return name + " skip " + std::to_string(static_cast<const TSWFActionWaitForFrame2&>(a).SkipCount);
    case 0x9A: {
      const auto& g = static_cast<const TSWFActionGetURL2&>(a);
      static const char* methods[] = {"none", "GET", "POST", "3"};
      std::string f = Flags({{g.LoadTargetFlag, "target"}, {g.LoadVariablesFlag, "variables"}});
      // Masking with 3 keeps the index inside the four-entry table; method 3 has no name and
      // prints as "3".
      return name + " " + methods[g.SendVarsMethod & 3] + (f.empty() ? "" : " " + f);
    }
    case 0x9F: {
      const auto& g = static_cast<const TSWFActionGotoFrame2&>(a);
      std::string r = name + (g.PlayFlag ? " play" : " stop");
      if (g.SceneBiasFlag) r += " bias " + std::to_string(g.SceneBias);
      return r;
    }
    case 0x87: return name + " r" + std::to_string(static_cast<const TSWFActionStoreRegister&>(a).RegisterNumber);
    case 0x88: {
      std::string r = name;
      for (const auto& c : static_cast<const TSWFActionConstantPool&>(a).Constants) r += " " + Quote(c);
      return r;
    }
    case 0x96: {
      std::string r = name;
      for (const auto& v : static_cast<const TSWFActionPush&>(a).Values) r += " " + PushValue(v, pool);
      return r;
    }
    case 0x99:
    case 0x9D: return name + " " + offset(slot(0), static_cast<const TSWFActionJump&>(a).BranchOffset, "");
    case 0x94: return name + ", " + offset(slot(0), static_cast<const TSWFActionWith&>(a).Size, "end ");
    case 0x9B: {
      const auto& f = static_cast<const TSWFActionDefineFunction&>(a);
      std::string params;
      for (const auto& p : f.Params) params += (params.empty() ? "" : ", ") + p;
      return name + " " + Quote(f.FunctionName) + " (" + params + "), " + offset(slot(0), f.CodeSize, "end ");
    }
    case 0x8E: {
      const auto& f = static_cast<const TSWFActionDefineFunction2&>(a);
      std::string params;
      for (const auto& p : f.Params)
        params += (params.empty() ? "" : ", ") + p.Name + (p.Register ? "=r" + std::to_string(p.Register) : "");
      std::string preload = Flags({{f.PreloadThis, "this"}, {f.PreloadArguments, "arguments"}, {f.PreloadSuper, "super"},
                                   {f.PreloadRoot, "_root"}, {f.PreloadParent, "_parent"}, {f.PreloadGlobal, "_global"}});
      std::string suppress =
          Flags({{f.SuppressThis, "this"}, {f.SuppressArguments, "arguments"}, {f.SuppressSuper, "super"}});
      std::string r = name + " " + Quote(f.FunctionName) + " (" + params + ") regs " + std::to_string(f.RegisterCount);
      if (!preload.empty()) r += " preload " + preload;
      if (!suppress.empty()) r += " suppress " + suppress;
      return r + ", " + offset(slot(0), f.CodeSize, "end ");
    }
    case 0x8F: {
      const auto& t = static_cast<const TSWFActionTry&>(a);
      std::string r = name;
      if (t.CatchBlockFlag)
        r += " catch " + (t.CatchInRegisterFlag ? "r" + std::to_string(t.CatchRegister) : Quote(t.CatchName));
      if (t.FinallyBlockFlag) r += " finally";
      // Try always prints all three sizes, in slot order 0, 1, 2 for try, catch and finally, even
      // when a block's flag is off.
      r += ", " + offset(slot(0), t.TrySize, "try ") + " " + offset(slot(1), t.CatchSize, "catch ") + " " +
           offset(slot(2), t.FinallySize, "finally ");
      return r;
    }
    // An undecoded record prints as its bytes in hex.
    case kActionByteCode: return "Bytes " + static_cast<const TSWFActionByteCode&>(a).GetHexString();
    default: return name;
  }
}

}  // namespace

std::string ActionText(const TSWFAction& action) {
  return Text(action, nullptr, [](const TSWFOffsetMarker*) { return std::string(); });
}

std::string ActionListing(const TSWFActionList& list, const TActionListingOptions& options) {
  std::map<const TSWFOffsetMarker*, std::string> names;
  std::map<const TSWFOffsetMarker*, std::size_t> positions;
  std::size_t index = 0;
  for (const auto& item : list) {
    if (item->ActionCode == kActionOffsetMarker) {
      const auto* m = static_cast<const TSWFOffsetMarker*>(item.get());
      // emplace fails for a marker pointer already seen, so a marker listed twice keeps its first
      // name and position; names.size() + 1 numbers only new markers.
      if (names.emplace(m, "L" + std::to_string(names.size() + 1)).second) positions[m] = index;
    }
    ++index;
  }
  auto label = [&](const TSWFOffsetMarker* m) {
    auto it = names.find(m);
    return it == names.end() ? std::string() : it->second;
  };

  std::string out;
  Pool pool;
  bool havePool = false;
  // Markers that close an indented block, with how many blocks each closes.
  std::map<const TSWFOffsetMarker*, int> closers;
  int depth = 0;
  index = 0;
  for (const auto& item : list) {
    const TSWFAction& a = *item;
    std::size_t here = index++;
    if (a.ActionCode == kActionOffsetMarker) {
      const auto* m = static_cast<const TSWFOffsetMarker*>(&a);
      auto it = closers.find(m);
      if (it != closers.end()) {
        // Depth drops before the label is printed, so the label lines up with the action that
        // opened the block.
        depth -= it->second;
        closers.erase(it);
      }
      // Every marker in the list was named in the first pass, so this lookup finds an existing
      // name.
      out += std::string(static_cast<std::size_t>(depth * options.IndentWidth), ' ') + names[m] + ":\n";
      continue;
    }
    out += std::string(static_cast<std::size_t>(depth * options.IndentWidth), ' ') +
           Text(a, options.ShowConstantText && havePool ? &pool : nullptr, label) + "\n";
    if (a.ActionCode == 0x88) {
      // The pool is replaced after its own line is printed, so it applies to the actions that
      // follow; a later ConstantPool replaces it.
      pool = static_cast<const TSWFActionConstantPool&>(a).Constants;
      havePool = true;
    }
    // A block whose end label stands later in the list indents what it holds; a Try up to the
    // last of its three labels.
    if (a.ActionCode == 0x94 || a.ActionCode == 0x9B || a.ActionCode == 0x8E || a.ActionCode == 0x8F) {
      const TSWFOffsetMarker* end = nullptr;
      for (auto* slot : const_cast<TSWFAction&>(a).MarkerSlots())
        if (*slot && names.count(slot->get()) && positions[slot->get()] > here) end = slot->get();
      if (end) {
        ++closers[end];
        ++depth;
      }
    }
  }
  return out;
}

}  // namespace glint
