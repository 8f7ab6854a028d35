#pragma once

// Ids of the built-in grammar texts; a program resource of type "TEXT" with the same id would replace
// one, but this platform has no program resources, so the built-in copies are always used.
enum EGrammarText
{
  GRAMMAR_SOURCE_TOKENS = 190,
  GRAMMAR_LANGUAGE_RULES = 191,
  GRAMMAR_DIRECTIVE_TOKENS = 192,
  GRAMMAR_MACRO_ARGUMENT_TOKENS = 193,
};

// The text of the given id, or "" for an unknown id.
const char* builtinGrammarText(int resourceId);
