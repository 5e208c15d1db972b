/*
 * Resolves identifiers into per-function scopes and assigns registers. Resolve runs three passes
 * in a fixed order. Declare builds a scope for each function and records its declarations. Uses
 * links identifiers to scopes, sets flags for special names and marks enclosing locals used by
 * inner functions as captured. Allocate then numbers registers from those flags. Each pass needs
 * the one before: Uses reads the scopes Declare stored in the nodes, and Allocate skips captured
 * names.
 */
#include "ActionScript_Compiler/NameResolver.h"

namespace glint::as {

FunctionScope* NameResolver::NewScope(Node* fn, FunctionScope* parent) {
  // The resolver owns every scope; nodes and parent links hold raw pointers into scopes_.
  scopes_.push_back(std::make_unique<FunctionScope>());
  FunctionScope* s = scopes_.back().get();
  s->Fn = fn;
  s->Parent = parent;
  if (fn) fn->Scope = s;
  return s;
}

FunctionScope* NameResolver::Resolve(Node* root) {
  FunctionScope* top = NewScope(nullptr, nullptr);
  root->Scope = top;
  Declare(top, root);
  // Declare replaces the root's scope only when the root is itself a function, which then gets its
  // own scope. Only that scope is marked as a method.
  if (MethodUnit && root->Scope && root->Scope != top) root->Scope->IsMethod = true;
  Uses(top, root);
  for (auto& s : scopes_) Allocate(s.get());
  return top;
}

// Collects the declarations of one function body (without entering nested functions, whose
// own scopes are made here and filled recursively).
void NameResolver::Declare(FunctionScope* s, Node* n) {
  if (!n) return;
  switch (n->Kind) {
    case NK::Function: {
      // A named function declaration is a variable of the enclosing scope, not of its own body.
      if ((n->Flags & kFuncDecl) && !n->Str.empty() && s->Fn != n) {
        VarInfo& v = s->Vars[n->Str];
        v.FunctionDecl = true;
        functionNames_[n->Str]++;
      }
      if (n->Scope && n->Scope->Fn == n) return;  // already made
      FunctionScope* inner = NewScope(n, s);
      if (Node* params = n->Kid(0))
        for (Node* p : params->Kids) {
          VarInfo& v = inner->Vars[p->Str];
          v.Param = true;
        }
      // Kid 0 holds the parameters; the body starts at kid 1.
      for (std::size_t i = 1; i < n->Kids.size(); ++i) Declare(inner, n->Kids[i]);
      return;
    }
    case NK::VarDecl:
      s->Vars[n->Str];
      break;
    case NK::ForIn:
      if ((n->Flags & kVarDecl) && n->Kid(0)) s->Vars[n->Kid(0)->Str];
      break;
    case NK::Try:
      for (std::size_t i = 2; i < n->Kids.size(); ++i)
        if (Node* c = n->Kids[i]) s->Vars[c->Str].Captured = true;  // the catch variable stays named
      break;
    case NK::With:
      s->HasWith = true;
      break;
    case NK::Class:
      return;  // classes are resolved member by member by the class compiler
    default: break;
  }
  if (n->Kind == NK::Binary) {
    // Left-leaning operator chains without recursion.
    Node* cur = n;
    std::vector<Node*> rights;
    while (cur->Kind == NK::Binary) {
      rights.push_back(cur->Kid(1));
      cur = cur->Kid(0);
    }
    Declare(s, cur);
    for (Node* r : rights) Declare(s, r);
    return;
  }
  for (Node* k : n->Kids) Declare(s, k);
}

void NameResolver::Uses(FunctionScope* s, Node* n) {
  if (!n) return;
  switch (n->Kind) {
    case NK::Function: {
      FunctionScope* inner = n->Scope;
      for (std::size_t i = 1; i < n->Kids.size(); ++i) Uses(inner, n->Kids[i]);
      return;
    }
    case NK::Class: return;
    case NK::Ident: {
      n->Scope = s;
      const std::string& name = n->Str;
      if (!s->Find(name)) {
        if (name == "this") s->UsesThis = true;
        else if (name == "arguments") s->UsesArguments = true;
        else if (name == "super") s->UsesSuper = true;
        else if (name == "_root") s->UsesRoot = true;
        else if (name == "_parent") s->UsesParent = true;
        else if (name == "_global") s->UsesGlobal = true;
        else if (name == "eval") s->UsesEval = true;
        else if (s->IsMethod && IsMember && IsMember(name)) s->UsesThis = true;
        // A local of an enclosing function used here stays a named local there.
        for (FunctionScope* p = s->Parent; p; p = p->Parent) {
          auto it = p->Vars.find(name);
          if (it != p->Vars.end()) {
            it->second.Captured = true;
            break;
          }
        }
      }
      return;
    }
    case NK::Binary: {
      Node* cur = n;
      std::vector<Node*> rights;
      while (cur->Kind == NK::Binary) {
        rights.push_back(cur->Kid(1));
        cur = cur->Kid(0);
      }
      Uses(s, cur);
      for (Node* r : rights) Uses(s, r);
      return;
    }
    default: break;
  }
  for (Node* k : n->Kids) Uses(s, k);
}

void NameResolver::Allocate(FunctionScope* s) {
  if (!s->Fn || !df2_) return;
  int next = 1;
  // Preloaded values take the first registers, in the order the player loads them.
  const bool all = s->UsesEval;
  if (s->UsesThis || all) s->ThisReg = next++;
  if (s->UsesArguments || all) s->ArgumentsReg = next++;
  if (s->UsesSuper || all) s->SuperReg = next++;
  if (s->UsesRoot) s->RootReg = next++;
  if (s->UsesParent) s->ParentReg = next++;
  if (s->UsesGlobal) s->GlobalReg = next++;
  // With eval or with, every local stays named and only the preloaded registers above are used.
  s->Registers = !s->UsesEval && !s->HasWith;
  if (s->Registers) {
    // Parameters first (in order), then the other locals.
    if (Node* params = s->Fn->Kid(0))
      for (Node* p : params->Kids) {
        VarInfo& v = s->Vars[p->Str];
        // Registers stop at 254, so RegisterCount is at most 255. For example, a function using
        // this, with parameters a and b and a local c, gets this = 1, a = 2, b = 3, c = 4 and
        // RegisterCount 5.
        if (!v.Captured && !v.FunctionDecl && v.Reg == 0 && next < 255) v.Reg = next++;
      }
    for (auto& [name, v] : s->Vars) {
      if (name == "this" || name == "arguments" || name == "super") continue;
      if (!v.Captured && !v.FunctionDecl && v.Reg == 0 && next < 255) v.Reg = next++;
    }
  }
  s->RegisterCount = next;
}

}  // namespace glint::as
