#pragma once
// Small ASCII text helpers shared by the config readers, the settings store and the file scans.
#include <string>

// The text without its leading and trailing blanks (spaces and tabs).
std::string trimBlanks(const std::string& text);

// Lower-cases ASCII letters; every other byte stays as it is.
std::string lowerAscii(std::string text);

// Wildcard match ("*" any run, "?" one character), ASCII letters without regard to case.
bool matchWildcard(const char* pattern, const char* text);
