#pragma once
// The last simplex of each convex pair an animated object met, 32 pairs, least recently used
// recycled first, so that frame-to-frame queries start warm.
#include "collision/GjkSolver.h"
#include "interfaces/math/VectorMath.h"

#include <cstdint>
#include <mutex>

namespace Collision
{
class CAnimatedObject;
class CConvexInstance;

struct SPairCacheEntry
{
  // Lower serial first; all ones while the entry is free.
  std::int32_t m_Serials[2] = {-1, -1};
  const CConvexInstance* m_pLow = nullptr;
  const CConvexInstance* m_pHigh = nullptr;
  SSimplexIds m_Simplex;
};

class CPairCache
{
public:
  static constexpr int SIZE = 32;

  explicit CPairCache(CAnimatedObject* owner)
    : m_pOwner(owner)
  {
  }

  // Signed distance (negative: penetration); point on first, normal from first towards second.
  float distance(const CConvexInstance& first, const CConvexInstance& second, Math::Vector3d& point,
                 Math::Vector3f& normal);

  CAnimatedObject* getOwner() const { return m_pOwner; }
  // Entry number at a position of the use order (0 most recent); −1 before first use.
  int getEntryAt(int position) const { return m_bUsed ? m_Order[position] : -1; }
  const SPairCacheEntry& getEntry(int number) const { return m_Entries[number]; }

private:
  CAnimatedObject* m_pOwner;
  SPairCacheEntry m_Entries[SIZE];
  std::uint8_t m_Order[SIZE] = {};
  bool m_bUsed = false;
  // Pairs of bodies updated on different workers may share a cache.
  std::mutex m_Lock;
};
} // namespace Collision
