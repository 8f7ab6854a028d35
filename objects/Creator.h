#pragma once
// Creators: the factory makes and destroys objects of one registered class through them.
#include <cstdint>
#include <cstdio>

namespace SimulationSystem
{
class CGameObject;
class IObjectWorld;

class CCreator
{
public:
  virtual ~CCreator() = default;
  // A new object named "<class>_<gid>", not yet initialised; null in this base.
  virtual CGameObject* create(const char* className, IObjectWorld* world, std::int32_t gid,
                              std::uint32_t typeId)
  {
    return nullptr;
  }
  // Deletes an object of the creator's class; false in this base, which deletes nothing.
  virtual bool destroy(CGameObject* object) { return false; }

protected:
  static void nameObject(CGameObject* object, const char* className, std::int32_t gid);
  // Deletes the object; false for null.
  static bool deleteObject(CGameObject* object);
};

// Replicated classes: constructed with (gid, type id, world).
template <class T>
class CNetCreator : public CCreator
{
public:
  CGameObject* create(const char* className, IObjectWorld* world, std::int32_t gid,
                      std::uint32_t typeId) override
  {
    T* object = new T(gid, typeId, world);
    nameObject(object, className, gid);
    return object;
  }
  bool destroy(CGameObject* object) override { return deleteObject(object); }
};

// Simulated-only classes: constructed with (gid, world); the type id is not theirs.
template <class T>
class CSimCreator : public CCreator
{
public:
  CGameObject* create(const char* className, IObjectWorld* world, std::int32_t gid, std::uint32_t) override
  {
    T* object = new T(gid, world);
    nameObject(object, className, gid);
    return object;
  }
  bool destroy(CGameObject* object) override { return deleteObject(object); }
};
} // namespace SimulationSystem
