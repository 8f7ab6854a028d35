/*
 * Holds the notation from which tokenizers and the language parser are built, and returns one text
 * by its id. Three texts define tokens from characters, and the fourth defines sentences from
 * those tokens, so a token name used in a rule has to match the ETN_ list in TokenName.cpp. The
 * texts are raw strings: an escape such as \n stays a backslash and a letter here and becomes a
 * character only when unescapeLiteral() handles the quoted literal. Each text ends with a line
 * feed, which yields one last blank line that scanDefinitionLine() skips.
 */
#include "script/compiler/grammar/GrammarTexts.h"

// The grammar texts the compiler and the preprocessor are built from. Blanks outside quotes
// carry no meaning; each line is one fragment, token or rule definition.

namespace
{
// Tokens of the source language. Brackets that stand for themselves are quoted, since a bare one
// would make the line unbalanced and scanDefinitionLine() would drop it. No character range
// includes 0, which leaves '\x0' to eof. any_chars does include the line feed and '*', so only the
// element marked ^ says where a comment ends. A float needs a point or an exponent: 1.f and 1e-3f
// fit, 1f does not. Some texts fit two definitions, as "const" fits ETN_KW_CONST and ETN_ID, and
// 017 fits ETN_CONST_INT and ETN_CONST_INT_OCT, so a definition can't be judged alone.
const char* const s_sourceTokens = R"TEXT({letters}=[a-zA-Z_]
{letters_numbers}=[0-9a-zA-Z_]
{numbers}=[0-9]
{hex_numbers}=[0-9a-fA-F]
{oct_numbers}=[0-7]
{bin_numbers}=[01]
{spaces}=['\x1'-'\x20' ^'\r''\n']
{inv_chars}=['\x7e'-'\xff'@$`\#]
{any_chars}=['\x1'-'\xff']
{str_chars}=['\x1'-'\xff' ^'\r''\n''"'\]
{char_chars}=['\x1'-'\xff' ^'\r''\n'"'"\]
{esc_chars}=[abfrntv\ "'" '"' ?]
[ETN_INVALID]={inv_chars}+
[newline]='\n' | ('\r''\n')
[esc_newline]='\\' ('\n' | ('\r''\n'))
[eof]='\x0'
[space]={spaces}+
[ETN_ID]={letters}+{letters_numbers}*
[ETN_VAARG, ...]="..."
[ETN_SEMICOLON, ;]=;
[ETN_COMMA, ,]=,
[ETN_BLOCK_OPEN, '{']='{'
[ETN_BLOCK_CLOSE, '}']='}'
[ETN_BRACEC_OPEN, '(']='('
[ETN_BRACEC_CLOSE, ')']=')'
[ETN_BRACES_OPEN, '[']='['
[ETN_BRACES_CLOSE, ']']=']'
[ETN_KW_CONST, const]=const
[ETN_KW_SIZEOF, sizeof]=sizeof
[ETN_KW_TYPENAME, typename]=typename
[ETN_KW_RCAST, reinterpret_cast]=reinterpret_cast
[ETN_KW_SCAST, static_cast]=static_cast
[ETN_KW_RETURN, return]=return
[ETN_KW_IF, if]=if
[ETN_KW_ELSE, else]=else
[ETN_KW_FOR, for]=for
[ETN_KW_BREAK, break]=break
[ETN_KW_ARRAY, array]=array
[ETN_KW_VOID, void]=void
[ETN_KW_AUTO, auto]=auto
[ETN_KW_STRUCT, struct]=struct
[ETN_KW_CONTINUE, continue]=continue
[ETN_KW_DO, do]=do
[ETN_KW_WHILE, while]=while
[ETN_KW_SWITCH, switch]=switch
[ETN_KW_CASE, case]=case
[ETN_KW_DEFAULT, default]=default
[ETN_KW_ENUM, enum]=enum
[ETN_KW_EXTERN, extern]=extern
[ETN_KW_EXPORT, export]=export
[ETN_OP_PLUS, +]= '+'
[ETN_OP_MINUS, -]= '-'
[ETN_OP_MUL, *]= '*'
[ETN_OP_DIV, /]= '/'
[ETN_OP_MOD, %]= '%'
[ETN_OP_NOT, !]= '!'
[ETN_OP_BITNOT, ~]= '~'
[ETN_OP_AND, &]= '&'
[ETN_OP_XOR, ^]= '^'
[ETN_OP_OR, |]= '|'
[ETN_OP_IF, ?]= '?'
[ETN_OP_ELSE, :]= ':'
[ETN_OP_GATE, >]= '>'
[ETN_OP_LESS, <]= '<'
[ETN_OP_INC, "++"]= "++"
[ETN_OP_DEC, "--"]= "--"
[ETN_OP_ASSIGN, =]= '='
[ETN_OP_ASSIGN_ADD, +=]= "+="
[ETN_OP_ASSIGN_SUB, -=]= "-="
[ETN_OP_EQUAL, ==]= "=="
[ETN_OP_NOTEQUAL, !=]= "!="
[ETN_OP_LESSEQ, <=]= "<="
[ETN_OP_GATEEQ, >=]= ">="
[ETN_OP_LOR, ||]= "||"
[ETN_OP_LAND, &&]= "&&"
[ETN_OP_MEMPTR, ->]="->"
[ETN_OP_MEM, .]=.
[ETN_OP_ASL,<<]="<<"
[ETN_OP_ASR,>>]=">>"
[ETN_CONST_STRING,"const char *"]='"' ({str_chars} | (\ ({esc_chars} | (x{hex_numbers}) | 0) ))* '"'
[ETN_CONST_CHAR, const]="'" ({char_chars} | (\({esc_chars} | (x{hex_numbers}{hex_numbers}?) | (0{oct_numbers}*)))) "'"
[ETN_CONST_INT, const]={numbers}+
[ETN_CONST_INT_BIN, const]=0b{bin_numbers}+
[ETN_CONST_INT_OCT, const]=0{oct_numbers}+
[ETN_CONST_INT_HEX, const]=0x{hex_numbers}+
[ETN_CONST_FLOAT, const]=({numbers}+ .{numbers}* f) | (.{numbers}+ f)
[ETN_CONST_FLOAT_E, const]=({numbers}+ (.{numbers}*)? e[+'-']? {numbers}+ f) | (.{numbers}+ e[+'-']? {numbers}+ f)
[ETN_CONST_DOUBLE, const]=({numbers}+ .{numbers}*) | (.{numbers}+)
[ETN_CONST_DOUBLE_E, const]=({numbers}+ (.{numbers}*)? e[+'-']? {numbers}+) | (.{numbers}+ e[+'-']? {numbers}+)
[line_comment]=// {any_chars}* | '\n'^
[ETN_COMMENT_BLOCK]="/*" {any_chars}* | ("*/")^
)TEXT";

// Rules of the language, starting at root. Ranges such as ETN_OP_PLUS-ETN_CONST_DOUBLE_E follow
// the numeric order of the kinds, so a kind inserted between two others joins every range around
// it. The gaps are deliberate boundaries: template_expression leaves out ETN_OP_GATE, which closes
// the template, and kw_cexpr_block_chars leaves out ETN_OP_ELSE, which ends a case label.
// init_chars has no comma but init_chars_braced does, so {f(1, 2), 3} has two elements. for (; i <
// 3;) fits kw_for, but for (;;) does not, because the condition has no "?". Lines starting with
// ";" are comments.
const char* const s_languageRules = R"TEXT(root=({any_sentence} | {exception_symbols})*[ETN_NONE]<
any_sentence={block} | {sentence}
block=[ETN_BLOCK_OPEN]{any_sentence}*[ETN_BLOCK_CLOSE]
;<
sentence={single_expression} | {kw_if} | {kw_for} | {kw_return} | {kw_else} | {kw_break} | {func} | {exp_func} | {ext_vars} | {ext_func} | {kw_do} | {kw_while} | {kw_switch} | {kw_case} | {kw_default} | {kw_const} | {kw_array} | {kw_enum} | {kw_struct} | {kw_continue}
exception_symbols=[ETN_INVALID-ETN_CONST_LAST]
;  used under keywords: kw(...)
kw_expression=({kw_expr_block} | {kw_expr_block_chars})+
kw_expr_block=[ETN_BRACEC_OPEN] ({kw_expr_block} | {kw_expr_block_chars})* [ETN_BRACEC_CLOSE]
kw_expr_block_chars=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_BRACES_OPEN-ETN_BRACES_CLOSE, ETN_COMMA]
;kw_const_expression=({kw_cexpr_block} | {kw_cexpr_block_chars})+
;kw_cexpr_block=[ETN_BRACEC_OPEN] ({kw_cexpr_block} | {kw_cexpr_block_chars})* [ETN_BRACEC_CLOSE]
kw_cexpr_block_chars=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_OP_OR, ETN_OP_GATE-ETN_CONST_DOUBLE_E, ETN_BRACES_OPEN-ETN_BRACES_CLOSE, ETN_COMMA]
;  used as single statements: ...;
single_expression={single_init_array} | {single_create_array} | {single_expression_no_array}
single_init_array=[ETN_ID][ETN_OP_ASSIGN] [ETN_BLOCK_OPEN] {init_expr} ([ETN_COMMA] {init_expr})* [ETN_BLOCK_CLOSE] [ETN_SEMICOLON]
init_expr={init_block} | {init_data}
init_data=({init_braces} | {init_chars})+
init_braces=[ETN_BRACEC_OPEN] ({init_braces} | {init_chars_braced})* [ETN_BRACEC_CLOSE]
init_chars=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_BRACES_OPEN-ETN_BRACES_CLOSE]
init_chars_braced=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_BRACES_OPEN-ETN_BRACES_CLOSE, ETN_COMMA]
init_block=[ETN_BLOCK_OPEN] {init_expr} ([ETN_COMMA] {init_expr})* [ETN_BLOCK_CLOSE]
single_create_array=[ETN_ID][ETN_OP_ASSIGN] [ETN_KW_ARRAY][ETN_OP_LESS]{template_expression}[ETN_OP_GATE] ([ETN_BRACES_OPEN]{array_dim}[ETN_BRACES_CLOSE])+ [ETN_SEMICOLON]
array_dim=([ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_BRACEC_OPEN-ETN_BRACEC_CLOSE])+
single_expression_no_array={expr_chars}*[ETN_SEMICOLON]
expr_chars=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_BRACEC_OPEN-ETN_BRACES_CLOSE, ETN_COMMA]
template_expression=([ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_OP_ELSE, ETN_OP_INC-ETN_CONST_DOUBLE_E, ETN_BRACEC_OPEN-ETN_BRACES_CLOSE, ETN_COMMA])+
under_const_expr={kw_expression}
under_const_array={single_init_array} | {single_create_array}
func={func_decl} | {func_def}
exp_func=[ETN_KW_EXPORT] {func}
ext_func=[ETN_KW_EXTERN] {func_decl}
ext_var=[ETN_ID]
ext_vars=[ETN_KW_EXTERN] {ext_var} ([ETN_COMMA] {ext_var})* [ETN_SEMICOLON]
func_def={func_name} {block}
func_decl={func_name} [ETN_SEMICOLON]
func_name=[ETN_KW_AUTO, ETN_KW_VOID] [ETN_ID] [ETN_BRACEC_OPEN] {args}? [ETN_BRACEC_CLOSE]
arg_expression=({arg_expr_block} | {arg_array_block} | {arg_expr_chars_no_comma})+
arg_array_block=[ETN_BRACES_OPEN] ({arg_expr_block} | {arg_array_block} | {arg_expr_chars})+ [ETN_BRACES_CLOSE]
arg_expr_block=[ETN_BRACEC_OPEN] ({arg_expr_block} | {arg_array_block} | {arg_expr_chars})* [ETN_BRACEC_CLOSE]
arg_expr_chars=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_COMMA]
arg_expr_chars_no_comma=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E]
arg=[ETN_ID] ([ETN_OP_ASSIGN] {arg_expression})?
var_arg=[ETN_VAARG]
args={arg} ([ETN_COMMA]{arg})* ([ETN_COMMA]{var_arg})?
kw_if=[ETN_KW_IF] [ETN_BRACEC_OPEN] {kw_expression} [ETN_BRACEC_CLOSE] {any_sentence} ([ETN_KW_ELSE]{any_sentence})?
kw_return=[ETN_KW_RETURN] {kw_expression}? [ETN_SEMICOLON]
kw_else=[ETN_KW_ELSE]
kw_break=[ETN_KW_BREAK][ETN_SEMICOLON]
kw_continue=[ETN_KW_CONTINUE][ETN_SEMICOLON]
kw_for=[ETN_KW_FOR] [ETN_BRACEC_OPEN] {kw_expression}?[ETN_SEMICOLON]{kw_expression}[ETN_SEMICOLON]{kw_expression}? [ETN_BRACEC_CLOSE] {any_sentence}
kw_do=[ETN_KW_DO] {any_sentence} [ETN_KW_WHILE] [ETN_BRACEC_OPEN] {kw_expression} [ETN_BRACEC_CLOSE][ETN_SEMICOLON]
kw_while=[ETN_KW_WHILE] [ETN_BRACEC_OPEN] {kw_expression} [ETN_BRACEC_CLOSE] {any_sentence}
kw_switch=[ETN_KW_SWITCH][ETN_BRACEC_OPEN]{kw_expression}[ETN_BRACEC_CLOSE] [ETN_BLOCK_OPEN] {any_sentence}+ [ETN_BLOCK_CLOSE]
kw_case=[ETN_KW_CASE]{kw_cexpr_block_chars}+[ETN_OP_ELSE]
kw_default=[ETN_KW_DEFAULT][ETN_OP_ELSE]
kw_const=[ETN_KW_CONST] ({under_const_array} | {under_const_expr})
kw_array=[ETN_KW_ARRAY]
enum_def=[ETN_ID] ([ETN_OP_ASSIGN] [ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_OP_OR, ETN_OP_GATE-ETN_CONST_DOUBLE_E, ETN_BRACES_OPEN-ETN_BRACES_CLOSE]+)?
kw_enum=[ETN_KW_ENUM][ETN_ID][ETN_BLOCK_OPEN] {enum_def} ([ETN_COMMA]{enum_def})* [ETN_COMMA]?[ETN_BLOCK_CLOSE][ETN_SEMICOLON]
single_expression_struct={expr_chars_struct}*([ETN_SEMICOLON] | [ETN_COMMA])
expr_chars_struct=[ETN_ID,ETN_KW_SIZEOF,ETN_KW_TYPENAME,ETN_KW_RCAST,ETN_KW_SCAST, ETN_OP_PLUS-ETN_CONST_DOUBLE_E, ETN_BRACEC_OPEN-ETN_BRACES_CLOSE]
kw_struct=[ETN_KW_STRUCT] [ETN_BLOCK_OPEN] ({single_init_array} | {single_create_array} | {single_expression_struct})+ [ETN_BLOCK_CLOSE][ETN_ID][ETN_SEMICOLON]
)TEXT";

// Tokens of preprocessor directives. Unlike in source text, blanks and line ends are tokens with
// ETN_ kinds of their own, while a backslash before a line end forms the separate nextline token.
// line_comment uses a class without the line feed, so the line end after a comment remains for
// ETN_PREP_NEWLINE_STOP. rest_chars skips the double quote, '#', the parentheses and the comma,
// because these begin other tokens; a new token for a single character needs the same kind of gap.
// Digits lie in the range from '-' to '?', so 12+3 fits ETN_PREP_REST as a whole.
const char* const s_directiveTokens = R"TEXT({letters}=[a-zA-Z_]
{letters_numbers}=[0-9a-zA-Z_]
{numbers}=[0-9]
{spaces}=['\x1'-'\x20' ^'\r''\n']
{inv_chars}=['\x7e'-'\xff'@$`]
{any_chars}=['\x1'-'\xff']
{any_chars_linecom}=['\x1'-'\xff' ^'\n']
{str_chars}=['\x1'-'\xff' ^'\r''\n''"']
{file_str_chars}=['\x1'-'\xff' ^'\r''\n'>\]
{rest_chars}=['!''%'-"'" '*''+' '-'-'?' '['-'_' '{'-'~' ^'\\']
[ETN_INVALID]={inv_chars}+
[nextline]='\\'('\n' | ('\r''\n'))
[eof]='\x0'
[ETN_PREP_DEFINED, defined]=defined
[ETN_PREP_SPACE,' ']={spaces}+
[ETN_PREP_ID]={letters}+{letters_numbers}*
[ETN_PREP_COMMA, ,]=,
[ETN_PREP_BRACEC_OPEN, '(']='('
[ETN_PREP_BRACEC_CLOSE, ')']=')'
[ETN_PREP_HASH]='#'
[ETN_PREP_DOUBLEHASH]="##"
[ETN_PREP_REST]={rest_chars}+
[ETN_PREP_NEWLINE_STOP]='\n' | ('\r''\n')
[ETN_PREP_SLASH,'\\']='\\'
[ETN_PREP_STR,"string"]='"' {str_chars}* '"'
[ETN_PREP_FILE_STR,"file"]='<' ({file_str_chars} | (\\))* '>'
[line_comment]=// {any_chars_linecom}*
[ETN_COMMENT_BLOCK]="/*" {any_chars}* | ("*/")^
)TEXT";

// Tokens for the arguments of a macro call. Parentheses, braces and commas are separate tokens,
// which lets a reader tell the comma inside f(1, 2) from one between arguments. For that reason
// rest_chars lists '|' and '~' singly where the directive text has a range from '{' to '~', which
// would take in both braces. Line ends have the unlisted name newline instead of
// ETN_PREP_NEWLINE_STOP. '#' belongs to inv_chars here, while '@', '$' and the backquote are
// ordinary characters of rest_chars.
const char* const s_macroArgumentTokens = R"TEXT({letters}=[a-zA-Z_]
{letters_numbers}=[0-9a-zA-Z_]
{numbers}=[0-9]
{spaces}=['\x1'-'\x20' ^'\r''\n']
{inv_chars}=['\x7e'-'\xff'#]
{any_chars}=['\x1'-'\xff']
{str_chars}=['\x1'-'\xff' ^'\r''\n''"']
{rest_chars}=[@$`'!''%'-"'" '*''+' '-'-'?' '['-'_' '|''~']
[ETN_INVALID]={inv_chars}+
[newline]='\n' | ('\r''\n')
[esc_newline]='\\' ('\n' | ('\r''\n'))
[eof]='\x0'
[ETN_PREP_SPACE,' ']={spaces}+
[ETN_PREP_ID]={letters}+{letters_numbers}*
[ETN_PREP_COMMA, ,]=,
[ETN_PREP_MBRACEC_OPEN, '(']='('
[ETN_PREP_MBRACEC_CLOSE, ')']=')'
[ETN_PREP_MBLOCK_OPEN, '{']='{'
[ETN_PREP_MBLOCK_CLOSE, '}']='}'
[ETN_PREP_REST]={rest_chars}+
[ETN_PREP_STR,"string"]='"' {str_chars}* '"'
[line_comment]=// {any_chars}* | '\n'^
[ETN_COMMENT_BLOCK]="/*" {any_chars}* | ("*/")^
)TEXT";

} // namespace

// Returns a pointer to static text that lives as long as the program, so the caller must not free
// it.
const char* builtinGrammarText(int resourceId)
{
  switch (resourceId)
  {
  case GRAMMAR_SOURCE_TOKENS:
    return s_sourceTokens;
  case GRAMMAR_LANGUAGE_RULES:
    return s_languageRules;
  case GRAMMAR_DIRECTIVE_TOKENS:
    return s_directiveTokens;
  case GRAMMAR_MACRO_ARGUMENT_TOKENS:
    return s_macroArgumentTokens;
  // An unknown id gives an empty text and not null, so a std::string can be made from the result
  // without a check.
  default:
    return "";
  }
}
