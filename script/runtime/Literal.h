#pragma once

#include <string>

struct SExpCell;

// Replaces the escapes of a string or character literal's inner text.
std::string decodeLiteralEscapes(const std::string& text);

// The value of a literal's source text; a string literal's characters go to decoded, which the
// cell then points at.
void parseLiteral(const std::string& text, SExpCell& value, std::string& decoded);
