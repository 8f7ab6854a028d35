/*
 * Builds a temporary folder tree and keeps its game folder as the process's current directory
 * until destruction, so objects of this class must not overlap in time unless nested.
 */
#include "TempRoot.h"

#include <cstdlib>
#include <fstream>

CTempRoot::CTempRoot()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "kalvex_app_XXXXXX").string();
  m_Root = mkdtemp(pattern.data());
  std::filesystem::create_directories(game());
  std::filesystem::create_directories(data());
  m_Previous = std::filesystem::current_path();
  std::filesystem::current_path(game());
}

CTempRoot::~CTempRoot()
{
  // Leave the tree before deleting it. The error-code overload reports failure without throwing
  // from the destructor.
  std::filesystem::current_path(m_Previous);
  std::error_code error;
  std::filesystem::remove_all(m_Root, error);
}

void CTempRoot::write(const std::filesystem::path& path, const std::string& text) const
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
