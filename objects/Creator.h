#pragma once
// Creators: the factory makes and destroys objects of one registered class through them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <typeinfo>
#include <vector>

namespace SimulationSystem
{
class CGameObject;
class IObjectWorld;

class CCreator
{
public:
  CCreator() = default;
  CCreator(const CCreator&) = delete;
  CCreator& operator=(const CCreator&) = delete;
  virtual ~CCreator();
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

  // The storage of the creator's class is kept when its objects go and reused by the next ones:
  // a world that makes and drops bodies by the thousand spares the allocator. Objects of another
  // class are deleted as usual.
  void* takeBlock(std::size_t size);
  bool releaseObject(CGameObject* object, const std::type_info& type, std::size_t size);

private:
  std::vector<void*> m_FreeBlocks;
  std::size_t m_BlockSize = 0;
};

// Replicated classes: constructed with (gid, type id, world).
template <class T>
class CNetCreator : public CCreator
{
public:
  CGameObject* create(const char* className, IObjectWorld* world, std::int32_t gid,
                      std::uint32_t typeId) override
  {
    T* object = new (takeBlock(sizeof(T))) T(gid, typeId, world);
    nameObject(object, className, gid);
    return object;
  }
  bool destroy(CGameObject* object) override { return releaseObject(object, typeid(T), sizeof(T)); }
};

// Simulated-only classes: constructed with (gid, world); the type id is not theirs.
template <class T>
class CSimCreator : public CCreator
{
public:
  CGameObject* create(const char* className, IObjectWorld* world, std::int32_t gid, std::uint32_t) override
  {
    T* object = new (takeBlock(sizeof(T))) T(gid, world);
    nameObject(object, className, gid);
    return object;
  }
  bool destroy(CGameObject* object) override { return releaseObject(object, typeid(T), sizeof(T)); }
};
} // namespace SimulationSystem
