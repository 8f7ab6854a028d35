#pragma once
// GIDs to objects. This peer's GIDs are dense sequence numbers under its own network index, so a
// flat table by sequence number finds, adds and drops them without a node of their own; other
// peers' GIDs, and any that would stretch the table, go by GID.
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace SimulationSystem
{
class CGameObject;

class CGidIndex
{
public:
  // Whether a GID carries this process's network index.
  static bool isOwnGid(std::int32_t gid);

  CGameObject* find(std::int32_t gid) const;
  // Adds gid; returns the object that already has it, or null when added.
  CGameObject* insert(std::int32_t gid, CGameObject* object);
  // Drops gid when it is object's.
  void erase(std::int32_t gid, CGameObject* object);
  void clear();

private:
  struct SSlot
  {
    CGameObject* m_pObject;
    std::int32_t m_iGid;
  };

  std::vector<SSlot> m_Own;
  std::unordered_map<std::int32_t, CGameObject*> m_Other;
};
} // namespace SimulationSystem
