/*
 * Gives a world object its identity, script access, configuration, name and release notices. The
 * constructor attaches a script table shared by all game objects, init reads the configuration,
 * and deinit notifies the listening links and then drops the configuration. The script functions
 * at the top answer from the object or, through it, from its world, which may be null. Links are
 * kept sorted by address, and removeListener depends on that order for its searches.
 */
#include "objects/GameObject.h"

#include "interfaces/common/CfgReader.h"
#include "objects/Link.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
std::int32_t scriptGetId(CGameObject* object)
{
  return object->getId();
}

std::int32_t scriptGetType(CGameObject* object)
{
  return object->getObjectType();
}

SObjectAttr* scriptGetAttr(CGameObject* object)
{
  return &object->getAttr();
}

// Bodies update on several workers at once: each thread reads its own record.
CCGameObject::SMissionTime* scriptGetMissionTime(CGameObject* object)
{
  static thread_local CCGameObject::SMissionTime record;
  // Cleared first, so that a call without a world returns defaults and not the previous answer.
  // The returned pointer is overwritten by the same thread's next call.
  record = CCGameObject::SMissionTime{};
  if (IObjectWorld* world = object->getWorld())
    world->fillMissionTime(record);
  return &record;
}

const char* scriptGetSeasonPrefix(CGameObject* object)
{
  IObjectWorld* world = object->getWorld();
  return world ? world->getSeason() : "";
}

// Without a world there is nothing to look in: the call fails.
bool scriptGetGameObject(CGameObject* object, SExpCell* args, std::int32_t count, SExpCell* result)
{
  IObjectWorld* world = object->getWorld();
  if (count != 1 || !world)
    return false;
  // The call succeeds whatever the lookup returns; a caller that wants no answer may pass a null
  // result.
  CGameObject* found = world->getObject(cellToInt(args[0]));
  if (result)
    TExpValue<CGameObject*>::write(result, found, nullptr);
  return true;
}

// Only A..Z are lowered, so names that differ just in the case of those letters share a hash.
// Characters past the first 511 don't count, and an empty text gives the starting value
// 0x811C9DC5.
std::uint32_t hashLowerFnv1(const char* text)
{
  char buffer[512];
  std::size_t n = 0;
  for (; text[n] && n < sizeof(buffer) - 1; ++n)
  {
    const char c = text[n];
    buffer[n] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  std::uint32_t hash = 0x811C9DC5u;
  for (std::size_t i = 0; i < n; ++i)
    hash = (hash * 16777619u) ^ std::uint8_t(buffer[i]);
  return hash;
}
} // namespace

// The name starts as an empty record, so a handle copied before setName still points to one.
CGameObject::CGameObject(std::int32_t gid, IObjectWorld* world, std::int32_t objectType)
  : CExpDataContext(world)
  , m_Name(new SHashedName)
  , m_pWorld(world)
  , m_iObjectType(objectType)
  , Id(gid)
{
  useClassTable(scriptTable());
}

CGameObject::~CGameObject() = default;

const CExpDataContext::CClassTable& CGameObject::scriptTable()
{
  static CClassTable table(&commonTable());
  // The initialiser of this static runs once, on the first call, and other threads arriving
  // meanwhile wait for it, so none of them sees a half-filled table.
  static const bool filled = [] {
    table.bindThisPointer(gameObjectPointerType());
    // Hands out the address of the member itself, so the variable refers to the object's own Id
    // and not to a copy.
    table.addVariable(
      "Id", [](CExpDataContext* self) -> void* { return &static_cast<CGameObject*>(self)->Id; }, intScriptType());
    table.addFunction("GetID", new CClassFuncStatic<CGameObject, std::int32_t>(&scriptGetId));
    table.addFunction("GetType", new CClassFuncStatic<CGameObject, std::int32_t>(&scriptGetType));
    table.addFunction("GetAttr", new CClassFuncStatic<CGameObject, SObjectAttr*>(&scriptGetAttr));
    table.addFunction("GetMissionTime",
                      new CClassFuncStatic<CGameObject, CCGameObject::SMissionTime*>(&scriptGetMissionTime));
    table.addFunction("GetSeasonPrefix", new CClassFuncStatic<CGameObject, const char*>(&scriptGetSeasonPrefix));
    table.addFunction("GetConfig", new CClassFunc<CGameObject, CFGREADER*>(&CGameObject::getConfig));
    table.addFunction("GetGameObject", new CClassDelegate<CGameObject>(&scriptGetGameObject));
    return true;
  }();
  (void)filled;
  return table;
}

int CGameObject::crtRandom() const
{
  return m_pWorld ? m_pWorld->getCrtRandom().next() : crtRand();
}

bool CGameObject::init(CFGREADER* config, const SObjectAttr* attr)
{
  // Tested before anything is written, so a failed init leaves the object as it was.
  if (!config)
    return false;
  m_pConfig = config;
  m_uTypeId = hashLowerFnv1(config->GetFileName());
  // A missing class or object name keeps the current one, as null attributes do, whereas a missing
  // detail_type resets the type to DET_NONE.
  if (CFGVARIABLE* var = config->GetVarN("class_name", 1))
    m_sClassName = var->text(0);
  if (CFGVARIABLE* var = config->GetVarN("object_name", 1))
    setName(var->text(0));
  if (attr)
    m_Attr = *attr;
  CFGVARIABLE* detail = config->GetVarN("detail_type", 1);
  m_iDetailType = detail ? detailTypeFromName(detail->text(0)) : DET_NONE;
  return true;
}

bool CGameObject::deinit()
{
  // The set is emptied first so that a link answering by removing itself finds nothing to change.
  std::vector<CLink*> listeners;
  listeners.swap(m_Listeners);
  for (CLink* link : listeners)
    link->onObjectReleased(this);
  // Dropped only after the notices, so a link can still read the configuration while it handles
  // the release. The object doesn't delete it.
  m_pConfig = nullptr;
  return true;
}

void CGameObject::setStateFlag(std::uint8_t flag)
{
  // Stored before the world is told, so the world already finds the mark if it looks during the
  // call. A flag of 0 clears the mark without a notice.
  m_StateFlag = flag;
  if (flag && m_pWorld)
    m_pWorld->noteRemovalMark();
}

void CGameObject::setName(const char* name)
{
  // A new record replaces the old one instead of editing it, so handles taken earlier, perhaps on
  // other threads, keep their text unchanged.
  auto* record = new SHashedName;
  record->assign(name ? name : "");
  m_Name = CNameHandle(record);
}

const char* CGameObject::getName() const
{
  const SHashedName* name = m_Name.get();
  return name ? name->text.c_str() : "";
}

const char* CGameObject::getConfigFileName() const
{
  return m_pConfig ? m_pConfig->GetFileName() : "";
}

void CGameObject::removeListener(CLink* oldLink, CLink* newLink)
{
  if (oldLink)
  {
    // The ends of the sorted list rule out most strangers without a search; the empty test must
    // come first because front and back need an element.
    if (!m_Listeners.empty() && oldLink >= m_Listeners.front() && oldLink <= m_Listeners.back())
    {
      auto it = std::lower_bound(m_Listeners.begin(), m_Listeners.end(), oldLink);
      if (it != m_Listeners.end() && *it == oldLink)
        m_Listeners.erase(it);
    }
    // Called even if the link wasn't in the list, and after the erase, so a link that removes
    // itself in answer is already gone.
    oldLink->onObjectReleased(this);
  }
  if (newLink)
  {
    // Searched afresh, since the notice above may have changed the list. The position found keeps
    // the address order, and a link already present isn't added twice.
    auto it = std::lower_bound(m_Listeners.begin(), m_Listeners.end(), newLink);
    if (it == m_Listeners.end() || *it != newLink)
      m_Listeners.insert(it, newLink);
  }
}

CAsyncMessageQueue* CGameObject::gameOutQueue()
{
  return m_pWorld ? m_pWorld->getOutQueue() : nullptr;
}
} // namespace SimulationSystem
