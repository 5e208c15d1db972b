/*
 * Prints syntax trees in the compact parenthesized form the tests compare, and gives operators
 * their source text. Leaves (numbers, strings, identifiers, literal keywords, holes and empty
 * statements) print bare. Every other node prints "(kind", then its operator, name, ":text",
 * "^name" entries and flag words, then each child in turn, with null children as "-".
 */
#include "ActionScript_Compiler/Ast.h"

#include <cstdio>

namespace glint::as {

namespace {

const char* KindName(NK k) {
  // Indexed by the NK value, so the entries must keep the enum's order and count.
  static const char* const names[] = {
      "num", "str", "undefined", "null", "true", "false", "id", "member", "index", "call", "new", "unary",
      "bin", "and", "or", "cond", "assign", "preinc", "predec", "postinc", "postdec", "array", "hole", "object",
      "prop", "function", "params", "param", "comma", "program", "block", "expr", "empty", "var", "decl", "if",
      "while", "do", "for", "forin", "break", "continue", "label", "return", "throw", "with", "tellTarget", "try",
      "switch", "case", "ifFrameLoaded", "class", "interface", "import", "on", "onClipEvent", "event"};
  return names[static_cast<int>(k)];
}

void Print(const Node* n, std::string& out) {
  if (!n) {
    out += "-";
    return;
  }
  switch (n->Kind) {
    case NK::Number: {
      char buf[40];
      // %.15g drops a trailing ".0" and keeps up to 15 significant digits: 3 prints "3" and 0.1
      // prints "0.1".
      std::snprintf(buf, sizeof buf, "%.15g", n->Num);
      out += buf;
      return;
    }
    case NK::String:
      out += '"';
      out += n->Str;
      out += '"';
      return;
    case NK::Ident:
      out += n->Str;
      return;
    case NK::Undefined: case NK::Null: case NK::True: case NK::False: case NK::Elision: case NK::Empty:
      out += KindName(n->Kind);
      return;
    default: break;
  }
  out += '(';
  out += KindName(n->Kind);
  if (n->Kind == NK::Binary || n->Kind == NK::Unary) {
    out += ' ';
    out += OpName(n->Op);
  } else if (n->Kind == NK::Assign) {
    out += ' ';
    // Op 0 is plain assignment; a compound one prints its operator followed by '=', so Op '+'
    // prints "+=".
    out += n->Op ? OpName(n->Op) + "=" : "=";
  }
  if (!n->Str.empty()) {
    out += ' ';
    out += n->Str;
  }
  if (!n->Text.empty()) {
    out += ':';
    out += n->Text;
  }
  for (const auto& s : n->Names) {
    out += " ^";
    out += s;
  }
  // Only these six flags show in the printed form; kPublic, kPrivate, kFuncDecl and kHoisted leave
  // no trace.
  if (n->Flags & kVarDecl) out += " var";
  if (n->Flags & kStatic) out += " static";
  if (n->Flags & kGetter) out += " get";
  if (n->Flags & kSetter) out += " set";
  if (n->Flags & kDynamic) out += " dynamic";
  if (n->Flags & kIntrinsic) out += " intrinsic";
  for (const Node* k : n->Kids) {
    out += ' ';
    Print(k, out);
  }
  out += ')';
}

}  // namespace

std::string PrintTree(const Node* n) {
  std::string out;
  Print(n, out);
  return out;
}

std::string OpName(int op) {
  switch (op) {
    case kOpEq: return "==";
    case kOpNe: return "!=";
    case kOpStrictEq: return "===";
    case kOpStrictNe: return "!==";
    case kOpLe: return "<=";
    case kOpGe: return ">=";
    case kOpShl: return "<<";
    case kOpShr: return ">>";
    case kOpUshr: return ">>>";
    case kOpStrEq: return "eq";
    case kOpStrNe: return "ne";
    case kOpStrLt: return "lt";
    case kOpStrGt: return "gt";
    case kOpStrLe: return "le";
    case kOpStrGe: return "ge";
    case kOpStrAdd: return "add";
    case kOpInstanceOf: return "instanceof";
    // Keyword unary operators are coded by a letter, as the Unary kind in the header lists.
    case 'd': return "delete";
    case 't': return "typeof";
    case 'v': return "void";
    default: break;
  }
  // Any other code from 1 to 127 is a one-character operator and prints as that character, so '+'
  // prints "+". Any other value prints "?".
  if (op > 0 && op < 128) return std::string(1, static_cast<char>(op));
  return "?";
}

}  // namespace glint::as
