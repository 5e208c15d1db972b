/* ActionScript 1/2 grammar (LALR(1)). Semantic actions only build tree nodes. */
%code requires {
#include <algorithm>
#include <cstdio>
#include <string>
#include "ActionScript_Compiler/ParseContext.h"
#define GLINTAS_LTYPE glint::as::SourceLoc
#define GLINTAS_LTYPE_IS_DECLARED 1
#define GLINTAS_LTYPE_IS_TRIVIAL 1
}

%code top {
/* The parser stack never leaves its initial block: a deeper nesting is an error, not a
   reallocation, so an exception from the scanner leaves nothing behind. */
#define YYMAXDEPTH 1024
#define YYINITDEPTH 1024
}

%code {
using namespace glint::as;
int glintas_lex(GLINTAS_STYPE* lval, GLINTAS_LTYPE* lloc, void* scanner);
void glintas_error(GLINTAS_LTYPE* loc, ParseContext* ctx, void* scanner, const char* message);

#define YYLLOC_DEFAULT(Cur, Rhs, N)                                      \
  do {                                                                   \
    if (N) {                                                             \
      (Cur) = YYRHSLOC(Rhs, 1);                                          \
      (Cur).last_line = YYRHSLOC(Rhs, N).last_line;                      \
      (Cur).last_column = YYRHSLOC(Rhs, N).last_column;                  \
    } else {                                                             \
      (Cur) = YYRHSLOC(Rhs, 0);                                          \
      (Cur).first_line = (Cur).last_line;                                \
      (Cur).first_column = (Cur).last_column;                            \
    }                                                                    \
  } while (0)

namespace {
Node* Bin(ParseContext* ctx, const SourceLoc& at, int op, Node* a, Node* b) {
  Node* n = ctx->Make(NK::Binary, at, a, b);
  n->Op = op;
  n->Depth = std::max(a->Depth, b->Depth + 1);
  return n;
}
Node* Append(Node* list, Node* item) {
  list->Kids.push_back(item);
  if (item && item->Depth + 1 > list->Depth) list->Depth = item->Depth + 1;
  return list;
}
}
}

%define api.pure full
%define api.prefix {glintas_}
%define parse.error verbose
%locations
%parse-param {glint::as::ParseContext* ctx} {void* scanner}
%lex-param {void* scanner}

%union {
  glint::as::Node* node;
  const std::string* str;
  double num;
  int op;
}

%token T_BREAK "break" T_CASE "case" T_CATCH "catch" T_CLASS "class" T_CONTINUE "continue"
%token T_DEFAULT "default" T_DELETE "delete" T_DO "do" T_ELSE "else" T_EXTENDS "extends" T_FALSE "false"
%token T_FINALLY "finally" T_FOR "for" T_FUNCTION "function" T_IF "if" T_IFFRAMELOADED "ifFrameLoaded"
%token T_IMPLEMENTS "implements" T_IMPORT "import" T_IN "in" T_INSTANCEOF "instanceof"
%token T_INTERFACE "interface" T_NEW "new" T_NULL "null" T_ON "on" T_ONCLIPEVENT "onClipEvent"
%token T_PRIVATE "private" T_PUBLIC "public" T_RETURN "return" T_STATIC "static" T_SWITCH "switch"
%token T_TELLTARGET "tellTarget" T_THROW "throw" T_TRUE "true" T_TRY "try" T_TYPEOF "typeof"
%token T_UNDEFINED "undefined" T_VAR "var" T_VOID "void" T_WHILE "while" T_WITH "with"
%token T_DYNAMIC "dynamic" T_INTRINSIC "intrinsic"
%token T_OR "||" T_AND "&&" T_EQ "==" T_NE "!=" T_STRICT_EQ "===" T_STRICT_NE "!==" T_LE "<=" T_GE ">="
%token T_INC "++" T_DEC "--" T_SHL "<<" T_SHR ">>" T_USHR ">>>"
%token T_STR_ADD "add" T_STR_EQ "eq" T_STR_NE "ne" T_STR_LT "lt" T_STR_GT "gt" T_STR_LE "le" T_STR_GE "ge"
%token <str> T_IDENT "identifier" T_STRING "string" T_LABEL "label"
%token <num> T_NUMBER "number"
%token <op> T_ASSIGN_OP "assignment operator"

%type <node> elements element statement block stmt_list stmt_list_opt var_list var_decl
%type <node> for_init opt_expr case_list case_clause catch_list catch_clause finally_opt
%type <node> func_decl func_sig fbody params_opt params param
%type <node> expr assign cond binary unary postfix lhs new_expr call_expr member primary funcexpr
%type <node> args arg_list array_lit elem_list elem object_lit prop_list prop
%type <node> class_decl class_mods extends_opt impl_opt type_list class_body class_member mods
%type <node> interface_decl iext_opt isigs import_decl handler events event
%type <str> type_opt type_name prop_name

%nonassoc LOWER_THAN_ELSE
%nonassoc T_ELSE
%left T_OR
%left T_AND
%left '|'
%left '^'
%left '&'
%left T_EQ T_NE T_STRICT_EQ T_STRICT_NE T_STR_EQ T_STR_NE
%left '<' '>' T_LE T_GE T_INSTANCEOF T_STR_LT T_STR_GT T_STR_LE T_STR_GE
%left T_SHL T_SHR T_USHR
%left '+' '-' T_STR_ADD
%left '*' '/' '%'

%start program

%%

program
  : %empty      { ctx->Root = ctx->Make(NK::Program, @$); }
  | elements    { ctx->Root = $1; }
  ;

elements
  : element             { $$ = Append(ctx->Make(NK::Program, @1), $1); }
  | elements element    { $$ = Append($1, $2); }
  ;

element
  : statement
  | class_decl
  | interface_decl
  | import_decl
  | handler
  ;

semi : ';' | %empty ;

block
  : '{' '}'             { $$ = ctx->Make(NK::Block, @1); }
  | '{' stmt_list '}'   { $$ = $2; }
  ;

stmt_list
  : statement             { $$ = Append(ctx->Make(NK::Block, @1), $1); }
  | stmt_list statement   { $$ = Append($1, $2); }
  ;

stmt_list_opt
  : %empty      { $$ = nullptr; }
  | stmt_list
  ;

statement
  : ';'                         { $$ = ctx->Make(NK::Empty, @1); }
  | block
  | expr semi                   { $$ = ctx->Make(NK::ExprStmt, @1, $1); }
  | T_VAR var_list semi         { $$ = $2; }
  | T_IF '(' expr ')' statement %prec LOWER_THAN_ELSE   { $$ = ctx->Make(NK::If, @1, $3, $5); }
  | T_IF '(' expr ')' statement T_ELSE statement       { $$ = ctx->Make(NK::If, @1, $3, $5, $7); }
  | T_WHILE '(' expr ')' statement                      { $$ = ctx->Make(NK::While, @1, $3, $5); }
  | T_DO statement T_WHILE '(' expr ')' semi            { $$ = ctx->Make(NK::DoWhile, @1, $5, $2); }
  | T_FOR '(' for_init ';' opt_expr ';' opt_expr ')' statement {
        $$ = ctx->Make(NK::For, @1, $3, $5, $7);
        Append($$, $9);
    }
  | T_FOR '(' T_VAR T_IDENT type_opt T_IN expr ')' statement {
        Node* id = ctx->Make(NK::Ident, @4);
        id->Str = *$4;
        $$ = ctx->Make(NK::ForIn, @1, id, $7, $9);
        $$->Flags |= kVarDecl;
    }
  | T_FOR '(' lhs T_IN expr ')' statement    { $$ = ctx->Make(NK::ForIn, @1, $3, $5, $7); }
  | T_BREAK semi                { $$ = ctx->Make(NK::Break, @1); }
  | T_BREAK T_LABEL semi        { $$ = ctx->Make(NK::Break, @1); $$->Str = *$2; }
  | T_CONTINUE semi             { $$ = ctx->Make(NK::Continue, @1); }
  | T_CONTINUE T_LABEL semi     { $$ = ctx->Make(NK::Continue, @1); $$->Str = *$2; }
  | T_IDENT ':' statement       { $$ = ctx->Make(NK::Labelled, @1, $3); $$->Str = *$1; }
  | T_RETURN semi               { $$ = ctx->Make(NK::Return, @1); }
  | T_RETURN expr semi          { $$ = ctx->Make(NK::Return, @1, $2); }
  | T_THROW expr semi           { $$ = ctx->Make(NK::Throw, @1, $2); }
  | T_WITH '(' expr ')' statement         { $$ = ctx->Make(NK::With, @1, $3, $5); }
  | T_TELLTARGET '(' expr ')' statement   { $$ = ctx->Make(NK::TellTarget, @1, $3, $5); }
  | T_SWITCH '(' expr ')' '{' '}'               { $$ = ctx->Make(NK::Switch, @1, $3); }
  | T_SWITCH '(' expr ')' '{' case_list '}'     {
        $$ = $6;
        $$->Kind = NK::Switch;
        $$->Line = @1.first_line; $$->Column = @1.first_column;
        $$->Kids.insert($$->Kids.begin(), $3);
        if ($3->Depth + 1 > $$->Depth) $$->Depth = $3->Depth + 1;
    }
  | T_TRY block catch_list finally_opt  {
        $$ = $3;
        $$->Kids.insert($$->Kids.begin(), $2);
        $$->Kids.insert($$->Kids.begin() + 1, $4);
        $$->Line = @1.first_line; $$->Column = @1.first_column;
    }
  | T_TRY block finally_opt    { $$ = ctx->Make(NK::Try, @1, $2, $3); }
  | T_IFFRAMELOADED '(' assign ')' statement              { $$ = ctx->Make(NK::IfFrameLoaded, @1, $3, nullptr, $5); }
  | T_IFFRAMELOADED '(' assign ',' assign ')' statement   { $$ = ctx->Make(NK::IfFrameLoaded, @1, $5, $3, $7); }
  | func_decl
  ;

for_init
  : %empty                { $$ = nullptr; }
  | expr                  { $$ = ctx->Make(NK::ExprStmt, @1, $1); }
  | T_VAR var_list        { $$ = $2; }
  ;

opt_expr
  : %empty    { $$ = nullptr; }
  | expr
  ;

var_list
  : var_decl                { $$ = Append(ctx->Make(NK::Var, @1), $1); }
  | var_list ',' var_decl   { $$ = Append($1, $3); }
  ;

var_decl
  : T_IDENT type_opt              { $$ = ctx->Make(NK::VarDecl, @1); $$->Str = *$1; $$->Text = *$2; }
  | T_IDENT type_opt '=' assign   { $$ = ctx->Make(NK::VarDecl, @1, $4); $$->Str = *$1; $$->Text = *$2; }
  ;

type_opt
  : %empty          { $$ = ctx->Intern(""); }
  | ':' type_name   { $$ = $2; }
  ;

type_name
  : T_IDENT                  { $$ = $1; }
  | type_name '.' T_IDENT    { $$ = ctx->Intern(*$1 + "." + *$3); }
  ;

case_list
  : case_clause              { $$ = Append(ctx->Make(NK::Switch, @1), $1); }
  | case_list case_clause    { $$ = Append($1, $2); }
  ;

case_clause
  : T_CASE expr ':' stmt_list_opt   { $$ = ctx->Make(NK::Case, @1, $2); if ($4) for (Node* s : $4->Kids) Append($$, s); }
  | T_DEFAULT ':' stmt_list_opt     { $$ = ctx->Make(NK::Case, @1); $$->Kids.push_back(nullptr); if ($3) for (Node* s : $3->Kids) Append($$, s); }
  ;

catch_list
  : catch_clause               { $$ = Append(ctx->Make(NK::Try, @1), $1); }
  | catch_list catch_clause    { $$ = Append($1, $2); }
  ;

catch_clause
  : T_CATCH '(' T_IDENT type_opt ')' block   { $$ = ctx->Make(NK::Case, @1, $6); $$->Str = *$3; $$->Text = *$4; }
  ;

finally_opt
  : %empty               { $$ = nullptr; }
  | T_FINALLY block      { $$ = $2; }
  ;

func_sig
  : T_FUNCTION T_IDENT '(' params_opt ')' type_opt {
        $$ = ctx->Make(NK::Function, @1, $4);
        $$->Str = *$2; $$->Text = *$6;
    }
  | T_FUNCTION T_IDENT T_IDENT '(' params_opt ')' type_opt {
        $$ = ctx->Make(NK::Function, @1, $5);
        $$->Str = *$3; $$->Text = *$7;
        if (*$2 == "get") $$->Flags |= kGetter;
        else if (*$2 == "set") $$->Flags |= kSetter;
        else ctx->Fail(@2, "syntax error, unexpected identifier \"" + *$2 + "\"");
    }
  ;

func_decl
  : func_sig fbody    { $$ = Append($1, $2); $$->Flags |= kFuncDecl; }
  ;

fbody
  : '{' '}'              { $$ = ctx->Make(NK::Block, @1); }
  | '{' stmt_list '}'    { $$ = $2; }
  ;

funcexpr
  : T_FUNCTION '(' params_opt ')' type_opt fbody           { $$ = ctx->Make(NK::Function, @1, $3, $6); $$->Text = *$5; }
  | func_sig fbody   { $$ = Append($1, $2); }
  ;

params_opt
  : %empty        { $$ = ctx->Make(NK::Params, @$); }
  | params
  ;

params
  : param              { $$ = Append(ctx->Make(NK::Params, @1), $1); }
  | params ',' param   { $$ = Append($1, $3); }
  ;

param
  : T_IDENT type_opt   { $$ = ctx->Make(NK::Param, @1); $$->Str = *$1; $$->Text = *$2; }
  ;

expr
  : assign
  | expr ',' assign   {
        if ($1->Kind == NK::Comma) $$ = Append($1, $3);
        else $$ = ctx->Make(NK::Comma, @1, $1, $3);
    }
  ;

assign
  : cond
  | lhs '=' assign            { $$ = ctx->Make(NK::Assign, @1, $1, $3); }
  | lhs T_ASSIGN_OP assign    { $$ = ctx->Make(NK::Assign, @1, $1, $3); $$->Op = $2; }
  ;

cond
  : binary
  | binary '?' assign ':' assign   { $$ = ctx->Make(NK::Cond, @1, $1, $3, $5); }
  ;

binary
  : unary
  | binary T_OR binary     { $$ = ctx->Make(NK::Or, @1, $1, $3); }
  | binary T_AND binary    { $$ = ctx->Make(NK::And, @1, $1, $3); }
  | binary '|' binary      { $$ = Bin(ctx, @2, '|', $1, $3); }
  | binary '^' binary      { $$ = Bin(ctx, @2, '^', $1, $3); }
  | binary '&' binary      { $$ = Bin(ctx, @2, '&', $1, $3); }
  | binary T_EQ binary     { $$ = Bin(ctx, @2, kOpEq, $1, $3); }
  | binary T_NE binary     { $$ = Bin(ctx, @2, kOpNe, $1, $3); }
  | binary T_STRICT_EQ binary  { $$ = Bin(ctx, @2, kOpStrictEq, $1, $3); }
  | binary T_STRICT_NE binary  { $$ = Bin(ctx, @2, kOpStrictNe, $1, $3); }
  | binary T_STR_EQ binary { $$ = Bin(ctx, @2, kOpStrEq, $1, $3); }
  | binary T_STR_NE binary { $$ = Bin(ctx, @2, kOpStrNe, $1, $3); }
  | binary '<' binary      { $$ = Bin(ctx, @2, '<', $1, $3); }
  | binary '>' binary      { $$ = Bin(ctx, @2, '>', $1, $3); }
  | binary T_LE binary     { $$ = Bin(ctx, @2, kOpLe, $1, $3); }
  | binary T_GE binary     { $$ = Bin(ctx, @2, kOpGe, $1, $3); }
  | binary T_STR_LT binary { $$ = Bin(ctx, @2, kOpStrLt, $1, $3); }
  | binary T_STR_GT binary { $$ = Bin(ctx, @2, kOpStrGt, $1, $3); }
  | binary T_STR_LE binary { $$ = Bin(ctx, @2, kOpStrLe, $1, $3); }
  | binary T_STR_GE binary { $$ = Bin(ctx, @2, kOpStrGe, $1, $3); }
  | binary T_INSTANCEOF binary { $$ = Bin(ctx, @2, kOpInstanceOf, $1, $3); }
  | binary T_SHL binary    { $$ = Bin(ctx, @2, kOpShl, $1, $3); }
  | binary T_SHR binary    { $$ = Bin(ctx, @2, kOpShr, $1, $3); }
  | binary T_USHR binary   { $$ = Bin(ctx, @2, kOpUshr, $1, $3); }
  | binary '+' binary      { $$ = Bin(ctx, @2, '+', $1, $3); }
  | binary '-' binary      { $$ = Bin(ctx, @2, '-', $1, $3); }
  | binary T_STR_ADD binary { $$ = Bin(ctx, @2, kOpStrAdd, $1, $3); }
  | binary '*' binary      { $$ = Bin(ctx, @2, '*', $1, $3); }
  | binary '/' binary      { $$ = Bin(ctx, @2, '/', $1, $3); }
  | binary '%' binary      { $$ = Bin(ctx, @2, '%', $1, $3); }
  ;

unary
  : postfix
  | T_DELETE unary   { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = 'd'; }
  | T_VOID unary     { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = 'v'; }
  | T_TYPEOF unary   { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = 't'; }
  | T_INC unary      { $$ = ctx->Make(NK::PreInc, @1, $2); }
  | T_DEC unary      { $$ = ctx->Make(NK::PreDec, @1, $2); }
  | '+' unary        { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = '+'; }
  | '-' unary        { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = '-'; }
  | '~' unary        { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = '~'; }
  | '!' unary        { $$ = ctx->Make(NK::Unary, @1, $2); $$->Op = '!'; }
  ;

postfix
  : lhs
  | lhs T_INC    { $$ = ctx->Make(NK::PostInc, @1, $1); }
  | lhs T_DEC    { $$ = ctx->Make(NK::PostDec, @1, $1); }
  ;

lhs
  : new_expr
  | call_expr
  ;

new_expr
  : member
  | T_NEW new_expr    { $$ = ctx->Make(NK::New, @1, $2); }
  ;

call_expr
  : member args              { $$ = $2; $$->Kids.insert($$->Kids.begin(), $1); $$->Depth = std::max($$->Depth, $1->Depth + 1); $$->Line = @1.first_line; $$->Column = @1.first_column; }
  | call_expr args           { $$ = $2; $$->Kids.insert($$->Kids.begin(), $1); $$->Depth = std::max($$->Depth, $1->Depth + 1); $$->Line = @1.first_line; $$->Column = @1.first_column; }
  | call_expr '[' expr ']'   { $$ = ctx->Make(NK::Index, @1, $1, $3); }
  | call_expr '.' T_IDENT    { $$ = ctx->Make(NK::Member, @1, $1); $$->Str = *$3; }
  ;

member
  : primary
  | funcexpr
  | member '[' expr ']'      { $$ = ctx->Make(NK::Index, @1, $1, $3); }
  | member '.' T_IDENT       { $$ = ctx->Make(NK::Member, @1, $1); $$->Str = *$3; }
  | T_NEW member args        { $$ = $3; $$->Kind = NK::New; $$->Kids.insert($$->Kids.begin(), $2); $$->Depth = std::max($$->Depth, $2->Depth + 1); $$->Line = @1.first_line; $$->Column = @1.first_column; }
  ;

args
  : '(' ')'            { $$ = ctx->Make(NK::Call, @1); }
  | '(' arg_list ')'   { $$ = $2; }
  ;

arg_list
  : assign                { $$ = Append(ctx->Make(NK::Call, @1), $1); }
  | arg_list ',' assign   { $$ = Append($1, $3); }
  ;

primary
  : T_IDENT        { $$ = ctx->Make(NK::Ident, @1); $$->Str = *$1; }
  | T_NUMBER       { $$ = ctx->Make(NK::Number, @1); $$->Num = $1; }
  | T_STRING       { $$ = ctx->Make(NK::String, @1); $$->Str = *$1; }
  | T_TRUE         { $$ = ctx->Make(NK::True, @1); }
  | T_FALSE        { $$ = ctx->Make(NK::False, @1); }
  | T_NULL         { $$ = ctx->Make(NK::Null, @1); }
  | T_UNDEFINED    { $$ = ctx->Make(NK::Undefined, @1); }
  | array_lit
  | object_lit
  | '(' expr ')'   { $$ = $2; }
  ;

array_lit
  : '[' elem_list ']'   {
        $$ = $2;
        /* a trailing comma ends the list without adding a hole: [1,] has one element */
        if (!$$->Kids.empty() && $$->Kids.back()->Kind == NK::Elision) $$->Kids.pop_back();
    }
  ;

elem_list
  : elem                 { $$ = Append(ctx->Make(NK::ArrayLit, @1), $1); }
  | elem_list ',' elem   { $$ = Append($1, $3); }
  ;

elem
  : %empty   { $$ = ctx->Make(NK::Elision, @$); }
  | assign
  ;

object_lit
  : '{' '}'                   { $$ = ctx->Make(NK::ObjectLit, @1); }
  | '{' prop_list '}'         { $$ = $2; }
  | '{' prop_list ',' '}'     { $$ = $2; }
  ;

prop_list
  : prop                 { $$ = Append(ctx->Make(NK::ObjectLit, @1), $1); }
  | prop_list ',' prop   { $$ = Append($1, $3); }
  ;

prop
  : prop_name ':' assign   { $$ = ctx->Make(NK::Prop, @1, $3); $$->Str = *$1; }
  ;

prop_name
  : T_IDENT    { $$ = $1; }
  | T_STRING   { $$ = $1; }
  | T_NUMBER   {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", $1);
        $$ = ctx->Intern(buf);
    }
  ;

/* ---- classes and interfaces */

class_decl
  : class_mods T_CLASS type_name extends_opt impl_opt '{' class_body '}' {
        $$ = $7;
        $$->Kind = NK::Class;
        $$->Line = @2.first_line; $$->Column = @2.first_column; $$->File = @2.file;
        $$->Str = *$3;
        $$->Flags |= $1->Flags;
        if ($4) $$->Text = $4->Str;
        if ($5) $$->Names = $5->Names;
    }
  ;

class_mods
  : %empty                  { $$ = ctx->Make(NK::Params, @$); }
  | class_mods T_DYNAMIC    { $$ = $1; $$->Flags |= kDynamic; }
  | class_mods T_INTRINSIC  { $$ = $1; $$->Flags |= kIntrinsic; }
  ;

extends_opt
  : %empty                 { $$ = nullptr; }
  | T_EXTENDS type_name    { $$ = ctx->Make(NK::Params, @1); $$->Str = *$2; }
  ;

impl_opt
  : %empty                  { $$ = nullptr; }
  | T_IMPLEMENTS type_list  { $$ = $2; }
  ;

type_list
  : type_name                 { $$ = ctx->Make(NK::Params, @1); $$->Names.push_back(*$1); }
  | type_list ',' type_name   { $$ = $1; $$->Names.push_back(*$3); }
  ;

class_body
  : %empty                    { $$ = ctx->Make(NK::Class, @$); }
  | class_body class_member   { $$ = $2 ? Append($1, $2) : $1; }
  ;

class_member
  : mods T_VAR var_list semi    { $$ = $3; for (Node* d : $$->Kids) d->Flags |= $1->Flags; }
  | mods func_sig fbody         { $$ = Append($2, $3); $$->Flags |= $1->Flags; }
  | mods func_sig ';'           { $$ = $2; $$->Flags |= $1->Flags; $$->Kids.push_back(nullptr); }
  | ';'                         { $$ = nullptr; }
  ;

mods
  : %empty           { $$ = ctx->Make(NK::Params, @$); }
  | mods T_STATIC    { $$ = $1; $$->Flags |= kStatic; }
  | mods T_PUBLIC    { $$ = $1; $$->Flags |= kPublic; }
  | mods T_PRIVATE   { $$ = $1; $$->Flags |= kPrivate; }
  ;

interface_decl
  : T_INTERFACE type_name iext_opt '{' isigs '}' {
        $$ = ctx->Make(NK::Interface, @1);
        $$->Str = *$2;
        if ($3) $$->Names = $3->Names;
    }
  ;

iext_opt
  : %empty                 { $$ = nullptr; }
  | T_EXTENDS type_list    { $$ = $2; }
  ;

isigs
  : %empty               { $$ = nullptr; }
  | isigs func_sig semi  { $$ = nullptr; }
  ;

import_decl
  : T_IMPORT type_name semi           { $$ = ctx->Make(NK::Import, @1); $$->Str = *$2; }
  | T_IMPORT type_name '.' '*' semi   { $$ = ctx->Make(NK::Import, @1); $$->Str = *$2 + ".*"; }
  ;

/* ---- event handlers */

handler
  : T_ON '(' events ')' block            { $$ = $3; $$->Kind = NK::OnHandler; Append($$, $5); $$->Line = @1.first_line; $$->Column = @1.first_column; }
  | T_ONCLIPEVENT '(' events ')' block   { $$ = $3; $$->Kind = NK::ClipHandler; Append($$, $5); $$->Line = @1.first_line; $$->Column = @1.first_column; }
  ;

events
  : event              { $$ = Append(ctx->Make(NK::OnHandler, @1), $1); }
  | events ',' event   { $$ = Append($1, $3); }
  ;

event
  : T_IDENT                    { $$ = ctx->Make(NK::Event, @1); $$->Str = *$1; }
  | T_IDENT T_STRING           { $$ = ctx->Make(NK::Event, @1); $$->Str = *$1; $$->Text = *$2; }
  | T_IDENT '(' T_STRING ')'   { $$ = ctx->Make(NK::Event, @1); $$->Str = *$1; $$->Text = *$3; }
  ;

%%

void glintas_error(GLINTAS_LTYPE* loc, ParseContext* ctx, void* /*scanner*/, const char* message) {
  // Recorded, not thrown: the parser frees its message buffer after this returns.
  if (ctx->HasError) return;
  std::string text = message;
  if (text == "memory exhausted") text = "yyparse stack overflow";
  ctx->HasError = true;
  ctx->ErrorAt = *loc;
  ctx->ErrorMessage = text;
}
