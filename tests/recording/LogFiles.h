#pragma once
// A temporary folder that is the current folder while a test runs, and whole-file reads.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class CLogFolder
{
public:
  CLogFolder()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_log_XXXXXX").string();
    m_Path = ::mkdtemp(pattern.data());
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(m_Path);
  }
  ~CLogFolder()
  {
    std::filesystem::current_path(m_Previous);
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  const std::filesystem::path& path() const { return m_Path; }

private:
  std::filesystem::path m_Path;
  std::filesystem::path m_Previous;
};

inline std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a text log, each without its CR LF.
inline std::vector<std::string> readLines(const std::string& path)
{
  std::string text = readFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size())
    lines.push_back("UNTERMINATED:" + text.substr(start));
  return lines;
}
