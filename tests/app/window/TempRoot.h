#pragma once
// A game-root-like folder for one test: <root>/data and <root>/bin/game, the latter current
// while the test runs (the server runs two levels below the game root).
#include <filesystem>
#include <string>

class CTempRoot
{
public:
  CTempRoot();
  ~CTempRoot();
  const std::filesystem::path& root() const { return m_Root; }
  std::filesystem::path data() const { return m_Root / "data"; }
  std::filesystem::path game() const { return m_Root / "bin" / "game"; }
  void write(const std::filesystem::path& path, const std::string& text) const;

private:
  std::filesystem::path m_Root;
  std::filesystem::path m_Previous;
};
