#pragma once
// What a breaking body asks of the solid debris it makes: whether the process-wide budget of live
// pieces allows one more (asked before the piece is made), and the split of a piece of named parts
// by the part that was lost. The count is kept here; the debris library counts its pieces and
// implements the split, and bodies below it reach both through this.
#include <cstdint>

namespace SimulationSystem
{
class IPartDebris
{
public:
  static constexpr std::int32_t LIVE_LIMIT = 50;

  // Fewer than LIVE_LIMIT pieces live.
  static bool canSpawn();
  static std::int32_t getLiveCount();
  // A piece's init and deinit; the count wraps to 0 past INT32_MAX and never goes below 0.
  static void addLivePiece();
  static void removeLivePiece();

  // Once per piece: the part's first argument is hidden on the piece, each further one becomes a
  // piece of its own while the budget allows.
  virtual void spawnParts(std::int32_t part) = 0;

protected:
  ~IPartDebris() = default;
};
} // namespace SimulationSystem
