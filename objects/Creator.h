#pragma once
// Creators: the factory makes and destroys objects of one registered class through them.
#include <cstdint>
#include <cstdio>

namespace SimulationSystem
{
class CGameObject;
class CSimulationThread;

class CCreator
{
public:
  virtual ~CCreator() = default;
  // A new object named "<class>_<gid>", not yet initialised; null in this base.
  virtual CGameObject* create(const char* className, CSimulationThread* world, std::int32_t gid,
                              std::uint32_t typeId)
  {
    return nullptr;
  }
  // Deletes any object; false for null.
  virtual bool destroy(CGameObject* object);

protected:
  static void nameObject(CGameObject* object, const char* className, std::int32_t gid);
};

// Replicated classes: constructed with (gid, type id, world).
template <class T>
class CNetCreator : public CCreator
{
public:
  CGameObject* create(const char* className, CSimulationThread* world, std::int32_t gid,
                      std::uint32_t typeId) override
  {
    T* object = new T(gid, typeId, world);
    nameObject(object, className, gid);
    return object;
  }
};

// Simulated-only classes: constructed with (gid, world); the type id is not theirs.
template <class T>
class CSimCreator : public CCreator
{
public:
  CGameObject* create(const char* className, CSimulationThread* world, std::int32_t gid, std::uint32_t) override
  {
    T* object = new T(gid, world);
    nameObject(object, className, gid);
    return object;
  }
};
} // namespace SimulationSystem
