#pragma once
// Small ASCII text helpers shared by the config readers, the settings store and the file scans.
#include <string>

// The text without its leading and trailing blanks (spaces and tabs).
std::string trimBlanks(const std::string& text);

// Takes the line of text that starts at pos, without its ending ("\r\n", "\r" or "\n"), and moves
// pos past the ending; false once pos is past the end. A text that ends with a line ending gives
// an empty last line.
bool nextLine(const std::string& text, std::size_t& pos, std::string& line);

// Lower-cases ASCII letters; every other byte stays as it is.
std::string lowerAscii(std::string text);

// Wildcard match ("*" any run, "?" one character), ASCII letters without regard to case.
bool matchWildcard(const char* pattern, const char* text);

// A file name as the pools and keys know it: '\\' as '/', ASCII letters in lower case.
std::string correctFileName(std::string path);
