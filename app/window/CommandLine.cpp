/*
 * Turns the program's words into an SCommandLine and prints the usage from the same table.
 * parseCommandLine looks each word up in OPTIONS, so a new option needs one table row and one
 * member to point at. Parsing stops at the first error, which is left in m_sError for the caller
 * to report.
 */
#include "app/window/CommandLine.h"

#include <algorithm>
#include <cstddef>

#ifndef KALVEX_VERSION
#define KALVEX_VERSION "unknown"
#endif

namespace
{
// A switch sets its flag; an option with a value (m_pValueName set) takes the next word.
struct SOption
{
  const char* m_pLong;
  const char* m_pShort;
  // Null for an option that takes a value, as m_pValue is null for a plain switch; the parser
  // tests m_pValue to choose between them.
  bool SCommandLine::*m_pFlag;
  std::string SCommandLine::*m_pValue;
  const char* m_pValueName;
  const char* m_pHelp;
};

const SOption OPTIONS[] = {
  {"--help", "-h", &SCommandLine::m_bHelp, nullptr, nullptr, "print this text and exit"},
  {"--version", nullptr, &SCommandLine::m_bVersion, nullptr, nullptr, "print the version and exit"},
  {"--manage-sds", nullptr, nullptr, &SCommandLine::m_sManageSdsPath, "FILE",
   "load FILE (a missing one: every key's default), save it in full as File > Manage SDS does, print its path and "
   "exit; fields are edited in the file"},
};

const SOption* findOption(const std::string& word)
{
  for (const SOption& option : OPTIONS)
    if (word == option.m_pLong || (option.m_pShort && word == option.m_pShort))
      return &option;
  return nullptr;
}
} // namespace

SCommandLine parseCommandLine(const std::vector<std::string>& args)
{
  SCommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i)
  {
    const std::string& word = args[i];
    if (const SOption* option = findOption(word))
    {
      // The next word is taken as the value whatever it looks like, and ++i keeps it from being
      // parsed again: in "--manage-sds a.sds" the file never becomes the SDS path.
      if (!option->m_pValue)
        line.*(option->m_pFlag) = true;
      else if (i + 1 < args.size())
        line.*(option->m_pValue) = args[++i];
      else
        line.m_sError = "option '" + word + "' needs a " + option->m_pValueName;
    }
    else if (word.size() > 1 && word[0] == '-')
      line.m_sError = "unknown option '" + word + "'";
    else if (i + 1 == args.size())
      line.m_sSDSPath = word;
    if (!line.m_sError.empty())
      break;
  }
  // The two paths exclude each other: one edits a file and exits, the other starts a server.
  if (line.m_sError.empty() && !line.m_sManageSdsPath.empty() && !line.m_sSDSPath.empty())
    line.m_sError = "option '--manage-sds' opens no server: drop '" + line.m_sSDSPath + "'";
  return line;
}

std::string commandLineUsage(const std::string& program)
{
  std::string text = "Usage: " + program + " [options] [SDS]\n"
                     "Runs the dedicated server; SDS is the server description file to open at start.\n"
                     "Options:\n";
  for (const SOption& option : OPTIONS)
  {
    std::string names = option.m_pLong;
    if (option.m_pValueName)
      names += std::string(" ") + option.m_pValueName;
    if (option.m_pShort)
      names += std::string(", ") + option.m_pShort;
    // Pads the names to 20 columns so that the help texts line up; "--help, -h" gets 10 blanks,
    // and a longer name would stay uncut.
    names.resize(std::max<std::size_t>(names.size(), 20), ' ');
    text += "  " + names + " " + option.m_pHelp + "\n";
  }
  text += "Exit status: 0 after an orderly stop, 1 when the server could not start, 2 for a bad command line.\n";
  return text;
}

std::string versionText()
{
  return std::string("Kalvex dedicated server ") + KALVEX_VERSION;
}
