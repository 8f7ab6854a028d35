// kalvex-firingtable <output folder> <projectile configuration>...: writes, for each projectile,
// its firing table as <output folder>/<configuration name without extension>.tbl.
#include "tools/firingtable/FiringTableGenerator.h"

#include <cstdio>
#include <filesystem>
#include <memory>

// Takes the configurations in order and stops at the first that fails; tables already written
// stay. Returns 2 for wrong usage, 1 for a failed projectile and 0 otherwise.
int main(int argc, char** argv)
{
  using SimulationSystem::CFiringTableGenerator;
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: %s <output folder> <projectile configuration>...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code failed;
  // This form reports through the error code instead of throwing. A folder that could not be made
  // shows when write fails to open its file.
  std::filesystem::create_directories(folder, failed);
  // One table serves all projectiles in turn, since generate clears it first.
  auto table = std::make_unique<SimulationSystem::SFiringTable>();
  for (int i = 2; i < argc; ++i)
  {
    SimulationSystem::SProjectileBallistics projectile;
    std::string error;
    const std::filesystem::path out = folder / (std::filesystem::path(argv[i]).stem().string() + ".tbl");
    if (!CFiringTableGenerator::readProjectile(argv[i], projectile, error))
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    CFiringTableGenerator::generate(projectile, *table);
    if (!CFiringTableGenerator::write(*table, out.string(), error))
    {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
