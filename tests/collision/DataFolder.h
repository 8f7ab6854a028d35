#pragma once
// Runs a test in the bundled data folder, as the server runs, so that data paths resolve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace CollisionTest
{
class CDataFolderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* source = std::getenv("KALVEX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    m_Previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(source) / "data");
  }
  void TearDown() override
  {
    if (!m_Previous.empty())
      std::filesystem::current_path(m_Previous);
  }
  std::filesystem::path m_Previous;
};
} // namespace CollisionTest
