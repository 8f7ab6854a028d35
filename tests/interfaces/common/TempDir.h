#pragma once
// A temporary folder for a test, removed with its content at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CTempDir
{
public:
  CTempDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_test_XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    m_Path = made ? made : "";
  }
  ~CTempDir()
  {
    std::error_code ignored;
    if (!m_Path.empty())
      std::filesystem::remove_all(m_Path, ignored);
  }
  const std::string& path() const { return m_Path; }
  std::string file(const std::string& relative) const { return m_Path + "/" + relative; }
  // Writes bytes to a file below the folder, creating its folders.
  std::string write(const std::string& relative, const std::string& content) const
  {
    std::filesystem::path full = std::filesystem::path(m_Path) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full.string();
  }

private:
  std::string m_Path;
};
