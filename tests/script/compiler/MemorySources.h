#pragma once

#include "script/compiler/ExpCompiler.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

// Script sources held in memory under their resolved script paths (lower case, backslashes).
class CMemorySources : public CFileHandler
{
public:
  std::istream* openSource(const std::string& path) override
  {
    opened.push_back(path);
    auto found = files.find(path);
    return found == files.end() ? nullptr : new std::istringstream(found->second);
  }
  void closeSource(std::istream* stream) override { delete stream; }
  std::uint32_t sourceStamp(const std::string& path) override { return files.count(path) ? 0x01020304u : 0u; }

  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
};

// A compiler that reads its sources from memory, as the game's compiler reads them from packages.
class CMemoryCompiler : public CExpCompiler
{
public:
  explicit CMemoryCompiler(const char* logFileName = "memory_compiler.log")
    : CExpCompiler(logFileName)
  {
  }
  std::istream* openSource(const std::string& path) override { return sources.openSource(path); }
  void closeSource(std::istream* stream) override { sources.closeSource(stream); }
  std::uint32_t sourceStamp(const std::string& path) override { return sources.sourceStamp(path); }

  // The queued messages, one per entry, emptying the queue.
  std::vector<std::string> takeMessages()
  {
    std::string text;
    flushMessages(&text);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
      lines.push_back(line);
    return lines;
  }

  CMemorySources sources;
};
