#pragma once
// The formatter of the script function "sprintf": a C format text whose arguments are value
// cells, each converted by its own kind, so nothing is read as a C vararg it is not.
#include "script/runtime/ExpCell.h"

#include <cstdint>
#include <string>

// Conversions d i u x X c s f e g and %%, with the flags - + space # 0, a width and a precision
// (at most 4096 each) and the ignored length modifiers h hh l ll. False for %n, '*', any other
// conversion, a missing argument, or %s of a cell that is no char pointer; text is then unset.
// readText gives the text of a char pointer cell (null: not one), bounded as its storage is.
using ScriptTextReader = const char* (*)(const SExpCell& cell, void* context);
bool formatScriptText(const char* format, const SExpCell* args, std::int32_t count, std::string& text,
                      ScriptTextReader readText, void* context);
