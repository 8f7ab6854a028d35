#pragma once
// A fresh working folder for a test: the online services read master.cfg, run the log parser and
// write flight logs relative to it.
#include "platform/Process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CWorkFolder
{
public:
  CWorkFolder()
    : m_sPrevious(GetCurrentFolder())
  {
    char folder[] = "/tmp/kalvex_online_XXXXXX";
    if (::mkdtemp(folder))
      m_sFolder = folder;
    SetCurrentFolder(m_sFolder);
  }
  ~CWorkFolder()
  {
    SetCurrentFolder(m_sPrevious);
    std::error_code ignored;
    std::filesystem::remove_all(m_sFolder, ignored);
  }

  const std::string& path() const { return m_sFolder; }

  static void write(const std::string& path, const std::string& text)
  {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path)
  {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

private:
  std::string m_sPrevious;
  std::string m_sFolder;
};
