/*
 * Maps grammar rule names to numbers: listed names get their fixed RULE_ constants through a map
 * that the first lookup fills, and other names draw from a counter that starts just behind those
 * constants.
 */
#include "script/compiler/RuleIds.h"

#include <unordered_map>

namespace
{
// The order must match the RULE_ constants, because a name's index plus RULE_ROOT is its id. A
// missing entry would leave a null pointer at the end, from which fillRuleIds would build a
// std::string.
const char* const s_ruleNames[RULE_FIRST_OTHER - RULE_ROOT] = {
  "root", "any_sentence", "sentence", "block", "exception_symbols", "kw_expression", "kw_expr_block",
  "kw_expr_block_chars", "kw_cexpr_block_chars", "template_expression", "single_expression",
  "single_init_array", "single_expression_no_array", "init_block", "init_expr", "init_data", "init_braces",
  "init_chars", "init_chars_braced", "single_create_array", "array_dim", "single_expression_struct", "func",
  "exp_func", "ext_func", "ext_var", "ext_vars", "expr_chars", "func_decl", "func_def", "func_name", "args",
  "arg", "var_arg", "arg_expression", "arg_array_block", "arg_expr_block", "arg_expr_chars",
  "arg_expr_chars_no_comma", "expr_chars_struct", "under_const_array", "under_const_expr", "enum_def", "kw_if",
  "kw_return", "kw_else", "kw_for", "kw_break", "kw_do", "kw_while", "kw_switch", "kw_case", "kw_default",
  "kw_const", "kw_array", "kw_enum", "kw_struct", "kw_continue",
};

std::unordered_map<std::string, std::int32_t> s_ruleIds;
std::int32_t s_nextOtherRule = RULE_FIRST_OTHER;

void fillRuleIds()
{
  if (!s_ruleIds.empty())
    return;
  for (std::int32_t id = RULE_ROOT; id < RULE_FIRST_OTHER; ++id)
    s_ruleIds.emplace(s_ruleNames[id - RULE_ROOT], id);
}
} // namespace

std::int32_t scriptRuleId(const std::string& name)
{
  fillRuleIds();
  auto found = s_ruleIds.find(name);
  // An unlisted name is not stored, so a second lookup of it gets a new number.
  return found != s_ruleIds.end() ? found->second : s_nextOtherRule++;
}

