#pragma once
// Root of every world object: identity, configuration, attributes, removal mark, enabled flag
// and the links that listen for its release.
#include "base/SmartPtr.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectScriptTypes.h"
#include "objects/ObjectWorld.h"
#include "script/runtime/ExpDataContext.h"
#include "script/runtime/HashedName.h"

#include <cstdint>
#include <string>
#include <vector>

class CFGREADER;

namespace SimulationSystem
{
class CLink;

// Object names are shared with loggers on other threads: their counts change under their own lock.
struct SNameDeleter
{
  static constexpr int kMutex = SMART_MUTEX_OBJECT;
  static void destroy(SHashedName* name) { delete name; }
};
using CNameHandle = SSmartPtr<SHashedName, SNameDeleter>;

// The cache line a game object starts on: the fields its step reads are laid out on lines.
constexpr std::size_t GAME_OBJECT_ALIGNMENT = 64;

class alignas(GAME_OBJECT_ALIGNMENT) CGameObject : public CExpDataContext
{
public:
  CGameObject(std::int32_t gid, IObjectWorld* world, std::int32_t objectType);
  ~CGameObject() override;

  // Keeps the configuration, reads "class_name", "object_name" and "detail_type" and copies the
  // attributes; false (nothing changed) without a configuration.
  virtual bool init(CFGREADER* config, const SObjectAttr* attr);
  // Tells every listener that the object is released and forgets the configuration.
  virtual bool deinit();
  virtual void setName(const char* name);
  // Not 0 marks the object for the world's removal pass, and tells the world there is one.
  virtual void setStateFlag(std::uint8_t flag);
  virtual void setEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }
  virtual const char* getConfigFileName() const;
  virtual CFGREADER* getConfig() { return m_pConfig; }
  // Removes (and notifies) oldLink, then adds newLink; either may be null.
  virtual void removeListener(CLink* oldLink, CLink* newLink);

  CAsyncMessageQueue* gameOutQueue() override;

  // Steps simulated by a body; -1 for other objects.
  virtual std::int32_t getUpdateCount() const { return -1; }

  std::int32_t getId() const { return Id; }
  IObjectWorld* getWorld() const { return m_pWorld; }
  // The next value (0..32767) of the world's C run-time generator; the process's without a world.
  int crtRandom() const;
  std::int32_t getObjectType() const { return m_iObjectType; }
  std::int32_t getDetailType() const { return m_iDetailType; }
  std::uint32_t getTypeId() const { return m_uTypeId; }
  std::uint8_t getStateFlag() const { return m_StateFlag; }
  bool isEnabled() const { return m_Enabled != 0; }
  SObjectAttr& getAttr() { return m_Attr; }
  const SObjectAttr& getAttr() const { return m_Attr; }
  const std::string& getClassName() const { return m_sClassName; }
  // The object's name ("" before one is given).
  const char* getName() const;
  // A copy of the name record's handle, safe to keep on another thread.
  CNameHandle getNameHandle() const { return m_Name; }
  const std::vector<CLink*>& getListeners() const { return m_Listeners; }
  // The object's place in the world's ordered list, kept by the world so that a removal finds
  // it at once; -1 outside the world.
  std::int32_t getWorldSlot() const { return m_iWorldSlot; }
  void setWorldSlot(std::int32_t slot) { m_iWorldSlot = slot; }
  // The same for the factory's object list.
  std::int32_t getFactorySlot() const { return m_iFactorySlot; }
  void setFactorySlot(std::int32_t slot) { m_iFactorySlot = slot; }

protected:
  CNameHandle m_Name;
  std::string m_sClassName;

  // What scripts reach of every game object: "thisptr", "Id" and the Get functions.
  static const CClassTable& scriptTable();

private:
  // Sorted by address, without duplicates.
  std::vector<CLink*> m_Listeners;
  std::int32_t m_iFactorySlot = -1;

protected:
  IObjectWorld* m_pWorld;
  CFGREADER* m_pConfig = nullptr;
  std::uint32_t m_uTypeId = 0;
  std::int32_t m_iObjectType;
  std::int32_t m_iDetailType = 0;
  SObjectAttr m_Attr;
  std::int32_t Id;
  // What steps, the world's walks and writers read of every object, last: on the line of what
  // the derived classes read first.
  std::uint8_t m_StateFlag = 0;
  std::uint8_t m_Enabled = 1;

private:
  std::int32_t m_iWorldSlot = -1;
};
} // namespace SimulationSystem
