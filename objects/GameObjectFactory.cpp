/*
 * Builds game objects from configuration files and owns them until they are erased or the factory
 * goes. Both create overloads meet in createRegistered, which picks the creator by class name,
 * makes the object and hands it to registerObject. The object list and the entry list share slot
 * numbers, and each object remembers its slot, so the three must change together. Erasing leaves a
 * hole that getObjectList closes later, and an erased local GID gives its sequence number back to
 * allocateGid after a delay. A recursive mutex guards this state, as the locked methods call one
 * another.
 */
#include "objects/GameObjectFactory.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/core/Error.h"
#include "interfaces/core/Pather.h"
#include "interfaces/net/NetIndex.h"
#include "objects/Creator.h"
#include "objects/GameObject.h"
#include "objects/NetSimulated.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr const char* CREATE_PLACE = "SimulationSystem::CGameObjectFactory::create";
constexpr const char* ERASE_PLACE = "SimulationSystem::CGameObjectFactory::eraseObj";

// The 32-bit millisecond tick wraps, so ages are taken by unsigned subtraction: released at
// 0xFFFFFF00 and read at 0x00000100 gives 0x200, or 512 ms.
std::uint32_t systemTick()
{
  return std::uint32_t(GetTickCount());
}

char lowerChar(char c)
{
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::int32_t netIndex()
{
  return CGNetIndex::sm_p ? CGNetIndex::sm_p->get() : -1;
}
} // namespace

// Example: "LuaScripts\A.txt" becomes "luascripts/a.txt". Only ASCII letters change case.
std::string normalizeObjectPath(const char* path)
{
  if (!path)
    return std::string();
  std::string out(path, std::min<std::size_t>(std::strlen(path), 2047));
  for (char& c : out)
    c = c == '\\' ? '/' : lowerChar(c);
  return out;
}

// An empty text returns the seed itself. With keepCase the text is hashed at full length, without
// the 511 limit.
std::uint32_t hashStringFnv1(const char* text, bool keepCase, std::uint32_t seed)
{
  if (!text)
    return 0;
  std::string bytes(text);
  if (!keepCase)
  {
    bytes.resize(std::min<std::size_t>(bytes.size(), 511));
    for (char& c : bytes)
      c = lowerChar(c);
  }
  std::uint32_t hash = seed;
  // Multiplying before the XOR is what makes this FNV-1; the other order gives different type ids.
  // The cast to an unsigned byte keeps characters from 0x80 up from being sign-extended over the
  // whole hash.
  for (char c : bytes)
    hash = (hash * 16777619u) ^ std::uint8_t(c);
  return hash;
}

// Registers the classes, then catalogues the folder. setClassTable must have run before this, or
// the factory starts without creators.
CGameObjectFactory::CGameObjectFactory(IObjectWorld* context, const char* folder)
  : m_Context(context)
{
  if (ms_ClassTable)
    ms_ClassTable(*this);
  if (!folder)
    return;
  CPather listing(CPather::correctSeparator(folder), std::string("*.txt"));
  for (const std::string& path : listing)
  {
    const std::uint32_t id = getTypeId(path.c_str());
    // Two paths with one hash cannot both be reached by type id. The clash is shown to the user,
    // and the later path replaces the earlier.
    auto it = m_TypePaths.find(id);
    if (it != m_TypePaths.end())
    {
      char text[1100];
      std::snprintf(text, sizeof(text), "Same hash for configs: '%s' and '%s'\nPlease rename file(s) name",
                    path.c_str(), it->second.c_str());
      MessageBox(text, std::string(), MB_ICONERROR | MB_OK);
    }
    m_TypePaths[id] = path;
  }
}

CGameObjectFactory::~CGameObjectFactory()
{
  // Objects go in GID order.
  std::vector<SFactoryEntry> entries;
  // The live entries are copied out and sorted apart from m_Entries, whose order has to match
  // m_ObjectList.
  entries.reserve(m_Entries.size());
  for (const SFactoryEntry& entry : m_Entries)
    if (entry.m_pObject)
      entries.push_back(entry);
  std::sort(entries.begin(), entries.end(),
            [](const SFactoryEntry& a, const SFactoryEntry& b) { return a.m_iGid < b.m_iGid; });
  // Each object is destroyed through the creator that made it, so the creators are deleted last.
  for (const SFactoryEntry& entry : entries)
    entry.m_pCreator->destroy(entry.m_pObject);
  m_Gids.clear();
  m_Entries.clear();
  m_LiveCount = 0;
  m_ObjectList.clear();
  m_bListHoles = false;
  m_FreeIds.clear();
  m_FreeHead = 0;
  m_NextSequence = FIRST_SEQUENCE;
  for (auto& [name, creator] : m_Creators)
    delete creator;
  m_Creators.clear();
}

// Takes ownership of creator in every case: it is kept until the destructor, or deleted here when
// the name is null or already registered. The first creator of a name stays.
bool CGameObjectFactory::registerCreator(const char* className, CCreator* creator)
{
  if (!className || !creator || !m_Creators.emplace(className, creator).second)
  {
    delete creator;
    return false;
  }
  return true;
}

bool CGameObjectFactory::hasCreator(const char* className) const
{
  return className && m_Creators.count(className) != 0;
}

CCreator* CGameObjectFactory::findCreator(const std::string& className) const
{
  auto it = m_Creators.find(className);
  return it == m_Creators.end() ? nullptr : it->second;
}

std::string CGameObjectFactory::classNameOf(CFGREADER* config)
{
  CFGVARIABLE* var = config ? config->GetVarN("class_name", 1) : nullptr;
  return var ? std::string(var->text(0)) : std::string();
}

// The catalogue and the lookups both get their keys here, so a path matches whatever its letter
// case. A change to this hash changes every type id, including those that replicas are created by.
std::uint32_t CGameObjectFactory::getTypeId(const char* path)
{
  const std::string corrected = CPather::correctSeparator(path);
  return hashStringFnv1(corrected.c_str(), false, 0x811C9DC5u);
}

// The reference stays valid for the factory's life, since m_TypePaths is filled in the constructor
// and not changed after it.
const std::string& CGameObjectFactory::getScriptPath(std::uint32_t typeId) const
{
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  auto it = m_TypePaths.find(typeId);
  return it == m_TypePaths.end() ? m_EmptyPath : it->second;
}

CFGREADER* CGameObjectFactory::getConfig(const char* path)
{
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  SSmartPtr<CFGREADER> handle = CCFGPool::inst()->getConfig(path);
  CFGREADER* config = handle.get();
  if (!config)
    return nullptr;
  // Holding the handle keeps the returned raw pointer alive. A repeated request finds the entry
  // and adds nothing.
  m_Configs.try_emplace(config, handle);
  // An empty configuration is reported but still returned; the create methods then turn it down
  // for want of a class_name.
  if (config->GetAllVars() == 0 && config->GetAllBlocks() == 0)
    MessageBox(path ? path : "", "Object undefined", MB_OK);
  return config;
}

// Reuses the oldest released sequence number once it has waited more than 30000 ms, else takes a
// fresh one. Testing the front is enough because releases are appended in time order. The caller
// must hold the lock.
std::int32_t CGameObjectFactory::allocateGid()
{
  std::int32_t sequence;
  if (m_FreeHead < m_FreeIds.size() && std::uint32_t(systemTick() - m_FreeIds[m_FreeHead].m_uTime) > ID_QUARANTINE_MS)
  {
    sequence = m_FreeIds[m_FreeHead++].m_iSequence;
    // The used front is dropped when the queue is spent or the head passes half the capacity, e.g.
    // at head 33 of capacity 64, so the vector is not shifted on each reuse.
    if (m_FreeHead == m_FreeIds.size() || m_FreeHead * 2 > m_FreeIds.capacity())
    {
      m_FreeIds.erase(m_FreeIds.begin(), m_FreeIds.begin() + std::ptrdiff_t(m_FreeHead));
      m_FreeHead = 0;
    }
  }
  else
    sequence = m_NextSequence++;
  // Sequence above, 10-bit network index below: sequence 5 with index 3 gives 5 * 1024 + 3 = 5123.
  // Index -1 fills the low field with 0x3FF.
  return std::int32_t((std::uint32_t(sequence) << 10) | (std::uint32_t(netIndex()) & 0x3FF));
}

CGameObject* CGameObjectFactory::create(const char* path, const SObjectAttr* attr, CFGREADER** configOut)
{
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  CFGREADER* config = getConfig(path);
  if (!config || !config->GetVarN("class_name", 1))
    return nullptr;
  const std::string className = classNameOf(config);
  const std::uint32_t typeId = getTypeId(path);
  // An uncatalogued path is refused before a GID is taken.
  if (!m_TypePaths.count(typeId))
    return nullptr;
  CGameObject* object = createRegistered(className, allocateGid(), typeId, path, 0);
  if (object)
  {
    if (attr)
      object->init(config, attr);
    if (configOut)
      *configOut = config;
  }
  return object;
}

// The GID comes from the caller, so no local sequence number is used. configOut is written only on
// success.
CGameObject* CGameObjectFactory::create(std::uint32_t typeId, std::int32_t gid, CFGREADER** configOut)
{
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  auto path = m_TypePaths.find(typeId);
  if (path == m_TypePaths.end())
    return nullptr;
  CFGREADER* config = getConfig(path->second.c_str());
  if (!config || !config->GetVarN("class_name", 1))
    return nullptr;
  CGameObject* object = createRegistered(classNameOf(config), gid, typeId, config->GetFileName(), 1);
  if (object)
  {
    // The object is marked as a replica before it is returned, so the caller's initialisation
    // already sees the mark.
    if (auto* simulated = dynamic_cast<CSimulated*>(object))
      simulated->setNetworkReplica();
    if (configOut)
      *configOut = config;
  }
  return object;
}

CGameObject* CGameObjectFactory::createRegistered(const std::string& className, std::int32_t gid,
                                                 std::uint32_t typeId, const char* path, std::uint8_t replica)
{
  CCreator* creator = findCreator(className);
  if (!creator)
  {
    CGlobalError::ms_pErr->message(CREATE_PLACE, "Can`t create undefined object! [class name - \"%s\"]",
                                   className.c_str());
    reportMissingClass(className, path);
    return nullptr;
  }
  CGameObject* object = creator->create(className.c_str(), m_Context, gid, typeId);
  // A null from the creator passes through: registerObject ignores it and the cast below yields
  // null.
  registerObject(object, creator, path, replica);
  if (auto* net = dynamic_cast<CNetObject*>(object))
    net->setObjType(typeId);
  return object;
}

// The holder of a GID keeps it. A second object with the same GID joins neither list and is not
// counted; a text describing both is queued instead.
void CGameObjectFactory::registerObject(CGameObject* object, CCreator* creator, const char* path,
                                        std::uint8_t replica)
{
  if (!object)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const std::int32_t gid = object->getId();
  CGameObject* taken = m_Gids.insert(gid, object);
  if (!taken)
  {
    // The slot is the list size before the push, and both vectors grow together, so one index
    // serves both.
    object->setFactorySlot(std::int32_t(m_ObjectList.size()));
    m_ObjectList.push_back(object);
    m_Entries.push_back(SFactoryEntry{object, creator, dynamic_cast<CNetObject*>(object), gid});
    ++m_LiveCount;
    return;
  }
  const auto* net = dynamic_cast<const CNetSimulated*>(taken);
  char text[1024];
  std::snprintf(text, sizeof(text), "Duplicate GID #%x: '%s' (%i, %i, %i) <= '%s' (%i)", unsigned(gid),
                taken->getConfigFileName(), net ? int(net->isNetworkReplica()) : 0, int(taken->getStateFlag()),
                taken->getUpdateCount(), path ? path : "", int(replica));
  pushError(text);
}

void CGameObjectFactory::reportMissingClass(const std::string& className, const char* path)
{
  // Once per class and factory (one mission load), as a missing configuration is reported.
  if (m_MissingClasses.insert(className).second)
    MessageBox(className + " (" + (path ? path : "") + ")", "Object class undefined", MB_OK);
}

std::int32_t CGameObjectFactory::slotOf(CGameObject* object) const
{
  const std::int32_t slot = object->getFactorySlot();
  // The stored slot is trusted only if it is in range and the list holds this very object there.
  if (slot >= 0 && std::size_t(slot) < m_ObjectList.size() && m_ObjectList[std::size_t(slot)] == object)
    return slot;
  auto it = std::find(m_ObjectList.begin(), m_ObjectList.end(), object);
  return it == m_ObjectList.end() ? -1 : std::int32_t(it - m_ObjectList.begin());
}

bool CGameObjectFactory::eraseObj(CGameObject* object)
{
  if (!object)
  {
    CGlobalError::ms_pErr->message(ERASE_PLACE, "Attemtioon deleting for NULL pointer!");
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // The object's slot finds its entry at once; a walk covers an object whose slot is stale.
  const std::int32_t slot = slotOf(object);
  if (slot < 0)
  {
    if (m_LiveCount != 0)
      CGlobalError::ms_pErr->message(ERASE_PLACE, "Cannot find object pointer %p!", static_cast<void*>(object));
    return false;
  }
  // A copy, because the entry is blanked below while its creator is still needed.
  const SFactoryEntry entry = m_Entries[std::size_t(slot)];
  if (entry.m_pNet)
    entry.m_pNet->deinit();
  // Only sequence numbers under this peer's own index may be handed out again.
  if (CGidIndex::isOwnGid(entry.m_iGid))
    m_FreeIds.push_back(SReleasedId{entry.m_iGid >> 10, systemTick()});
  m_Gids.erase(entry.m_iGid, object);
  m_ObjectList[std::size_t(slot)] = nullptr;
  m_Entries[std::size_t(slot)] = SFactoryEntry{};
  m_bListHoles = true;
  --m_LiveCount;
  // All bookkeeping is finished before the object is destroyed, as its slot cannot be written
  // afterwards.
  object->setFactorySlot(-1);
  return entry.m_pCreator->destroy(object);
}

// Closes the holes in place: [A, null, C] becomes [A, C], and C's slot goes from 2 to 1. The
// reference is to the live list, so a later erase writes null into it and a later create may move
// its storage.
const std::vector<CGameObject*>& CGameObjectFactory::getObjectList() const
{
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_bListHoles)
  {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_ObjectList.size(); ++i)
      if (CGameObject* object = m_ObjectList[i])
      {
        // kept never passes i, so moving forward overwrites no entry that is still to be read.
        object->setFactorySlot(std::int32_t(kept));
        m_Entries[kept] = m_Entries[i];
        m_ObjectList[kept++] = object;
      }
    m_ObjectList.resize(kept);
    m_Entries.resize(kept);
    m_bListHoles = false;
  }
  return m_ObjectList;
}

void CGameObjectFactory::pushError(const char* text)
{
  if (!text || !*text)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // Once 8 texts wait, new ones are dropped and the queued ones stay.
  if (m_Errors.size() < MAX_ERRORS)
    m_Errors.emplace_back(text);
}

bool CGameObjectFactory::popError(std::string& out)
{
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_Errors.empty())
    return false;
  out = std::move(m_Errors.back());
  m_Errors.pop_back();
  return true;
}
} // namespace SimulationSystem
