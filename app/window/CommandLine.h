#pragma once
// The server's command line: options first, the last word the SDS file to open at start. A word
// that holds blanks (a quoted path) stays one word.
#include <string>
#include <vector>

struct SCommandLine
{
  std::string m_sSDSPath; // empty: no server is opened at start
  bool m_bHelp = false;
  bool m_bVersion = false;
  std::string m_sManageSdsPath; // --manage-sds FILE: write FILE as the settings dialog saves it

  std::string m_sError; // a word the server cannot take; empty when the line is good
};

// args: the words after the program name.
SCommandLine parseCommandLine(const std::vector<std::string>& args);
// The usage text printed by --help and after a bad command line.
std::string commandLineUsage(const std::string& program);
// "Kalvex dedicated server <version>".
std::string versionText();
