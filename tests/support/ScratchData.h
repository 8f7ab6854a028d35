#pragma once
// A private copy of the repository's data tree in a fresh temporary folder, removed with its
// holder: a server running in it writes its logs, tracks and flight logs there, never into the
// source tree.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TestSupport
{
class CScratchData
{
public:
  CScratchData()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_data_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      return;
    m_Root = pattern;
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    std::error_code failed;
    std::filesystem::copy(std::filesystem::path(source ? source : ".") / "data", m_Root / "data",
                          std::filesystem::copy_options::recursive, failed);
  }
  ~CScratchData()
  {
    std::error_code ignored;
    if (!m_Root.empty())
      std::filesystem::remove_all(m_Root, ignored);
  }
  CScratchData(const CScratchData&) = delete;
  CScratchData& operator=(const CScratchData&) = delete;

  // The copy's data folder.
  std::filesystem::path data() const { return m_Root / "data"; }

private:
  std::filesystem::path m_Root;
};
} // namespace TestSupport
