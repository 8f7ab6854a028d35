#pragma once
// Shared helpers of the mission library tests: the bundled missions, missions written to a
// temporary folder, and the error reporter's lines.
#include "interfaces/core/Error.h"
#include "interfaces/mission/MissionManager.h"
#include "tests/interfaces/common/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string dataFile(const std::string& relative)
{
  const char* root = std::getenv("KALVEX_SOURCE_DIR");
  return std::string(root ? root : "../../..") + "/data/" + relative;
}

inline std::string readText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects what the error reporter is given while it lives.
class CErrorLines
{
public:
  CErrorLines()
  {
    CGlobalError::ms_pErr->setSink([this](const std::string& place, const std::string& text) {
      m_Lines.push_back(place + ": " + text);
    });
  }
  ~CErrorLines() { CGlobalError::ms_pErr->setSink({}); }
  const std::vector<std::string>& lines() const { return m_Lines; }

private:
  std::vector<std::string> m_Lines;
};

// A small mission around the script nodes under test.
inline std::string smallMission(const std::string& body, int type = 0)
{
  return "[Options]\n  Type = " + std::to_string(type) +
         "\n  Date = 1942 8 15\n  Time = 12 0 0\n  Country = 101 1\n  Country = 201 2\n[end]\n"
         "[Landscape]\n  Size = 1000 1000\n  PixelSize = 50\n[end]\n" +
         body;
}
