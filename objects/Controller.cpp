/*
 * Prepares a controller from its config, fills its slots with the value objects of registered
 * controls, and answers requests for them by object type and control id. initFromConfig has to run
 * first: it fetches the input buffer and sizes the slot table before the derived registerControls
 * calls regControl. Later reads and writes of a control both pass through getControlledObject,
 * which applies the suspension and type checks. Deinit and the destructor each detach the
 * controller from its crew member, while giving registrations back is left to a call of
 * unregisterControls.
 */
#include "objects/Controller.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/input/InputBuffer.h"
#include "objects/Controlled.h"
#include "objects/CrewMember.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// Each value is the position of its name in the key string below, so the two must change together.
enum
{
  KEY_CONTROLLED_TYPE = 0,
  KEY_DEFARG = 1,
};

const SCFGList& controllerKeys()
{
  static const SCFGList keys("controlledtype;defarg");
  return keys;
}
} // namespace

CController::CController(std::int32_t gid, IObjectWorld* world) : CSimulated(gid, world, GOT_NONE)
{
}

CController::~CController()
{
  // Destroyed without its deinit: the crew member must not keep it.
  if (m_pControlledBody)
    m_pControlledBody->detachController(this);
}

// A null config skips the keys but still registers the controls. On a false result the keys have
// already been read.
bool CController::initFromConfig(CFGREADER* config, const SObjectAttr* attr, int slotCount)
{
  CSimulated::init(config, attr);
  if (config)
  {
    if (config->HasVar("artificial"))
      m_Artificial = config->GetVarBoolean("artificial") ? 1 : 0;
    readControllerKeys(config);
  }
  m_pInputBuffer = m_pWorld ? m_pWorld->getInputBuffer() : nullptr;
  if (!m_pInputBuffer)
    return false;
  // Sized before registering, because setSlot refuses ids beyond the end: a slotCount of 5 accepts
  // ids 0 to 4, and a negative one accepts none.
  m_ControlSlots.assign(std::size_t(std::max(slotCount, 0)), nullptr);
  registerControls();
  return true;
}

// Goes through every entry instead of looking names up, so repeated "controlledtype" and "defarg"
// lines add up.
void CController::readControllerKeys(CFGREADER* config)
{
  for (int i = 0; i < config->GetAllVars(); ++i)
  {
    const CFGVARIABLE* entry = config->GetVar(i);
    switch (config->GetVarID(i, controllerKeys()))
    {
    case KEY_CONTROLLED_TYPE:
      addControlledType(entry->text(0));
      break;
    case KEY_DEFARG:
      addDefaultArg(*entry);
      break;
    default:
      break;
    }
  }
}

// Once the table is full, further types are dropped without notice.
void CController::addControlledType(const char* name)
{
  if (m_ControlledTypeCount < MAX_CONTROLLED_TYPES)
    m_ControlledTypes[m_ControlledTypeCount++] = gameObjectTypeFromName(name);
}

// Takes an id, a value and optional flags: 5, 0.5, 2 gives argument 5 the value 0.5 with flags 2.
// With two values the flags are 0; with fewer the entry is ignored.
void CController::addDefaultArg(const CFGVARIABLE& entry)
{
  if (entry.valueCount() < 2)
    return;
  SAnimationVal value;
  value.m_iId = entry.getInt(0);
  value.setValue(entry.getFloat(1));
  value.m_uFlags = std::uint16_t(entry.valueCount() > 2 ? entry.getInt(2) : 0);
  value.m_iExtra = 0;
  // The first entry of an id stays.
  m_DefaultArgs.insert(value.m_iId, value);
}

bool CController::deinit()
{
  if (m_pControlledBody)
    m_pControlledBody->detachController(this);
  return CSimulated::deinit();
}

void CController::update(double dt)
{
  CSimulated::update(dt);
  if (m_Active && !m_Suspended)
    controlStep(dt);
}

// The hook runs before m_Active changes, so an override still sees the old state in isActive. It
// is called even when the state stays the same.
void CController::setControlActive(bool active)
{
  if (!m_Artificial && m_pControlledBody && m_pControlledBody->isHumanControlled())
    onPlayerActivation(active);
  m_Active = active ? 1 : 0;
}

void CController::setSuspended(bool suspended)
{
  m_Suspended = suspended ? 1 : 0;
  if (m_pControlledBody && m_pControlledBody->isHumanControlled())
    zeroControls();
}

// Writes to the slots directly: getControlledObject returns null while suspended, and setSuspended
// calls this after setting the flag.
void CController::zeroControls()
{
  const inputinterface::SControlData zero;
  for (inputinterface::IControlValue* value : m_ControlSlots)
    if (value)
      value->set(zero);
}

inputinterface::IControlValue* CController::slot(std::int32_t id) const
{
  // Also covers a controller left without slots (no input buffer at init).
  if (id < 0 || std::size_t(id) >= m_ControlSlots.size())
    return nullptr;
  return m_ControlSlots[std::size_t(id)];
}

bool CController::setSlot(std::int32_t id, inputinterface::IControlValue* value)
{
  if (id < 0 || std::size_t(id) >= m_ControlSlots.size())
    return false;
  m_ControlSlots[std::size_t(id)] = value;
  return true;
}

inputinterface::IControlValue* CController::regControl(std::int32_t id, int kind, const char* name,
                                                       const char* curveFile)
{
  if (!m_pInputBuffer)
    return nullptr;
  // A refused registration (the buffer tells the operator why) leaves the slot empty.
  inputinterface::IControl* control = m_pInputBuffer->regControl(kind, name, curveFile);
  inputinterface::IControlValue* value = control ? control->getValue() : nullptr;
  if (!value)
    return nullptr;
  // Recorded even when setSlot refuses the id, as with -1, so that unregisterControls can still
  // give the name back.
  m_Registrations.push_back({name, id});
  setSlot(id, value);
  return value;
}

void CController::unregisterControls()
{
  // The value object of a name goes with its last registration: no slot may keep it.
  for (const SRegistration& registration : m_Registrations)
  {
    setSlot(registration.m_iId, nullptr);
    if (m_pInputBuffer)
      m_pInputBuffer->unRegControl(registration.m_sName.c_str());
  }
  m_Registrations.clear();
}

// m_Active is not tested: an inactive controller still hands out its value objects.
inputinterface::IControlValue* CController::getControlledObject(std::int32_t type, std::int32_t id)
{
  if (m_Suspended || !isControlledType(type))
    return nullptr;
  return slot(id);
}

// Goes through the virtual getControlledObject, so a derived override of it governs reading and
// sending too.
const inputinterface::SControlData* CController::getControlValue(std::int32_t type, std::int32_t id)
{
  inputinterface::IControlValue* value = getControlledObject(type, id);
  return value ? value->get() : nullptr;
}

void CController::sendControlValue(std::int32_t type, std::int32_t id, const inputinterface::SControlData& value)
{
  if (inputinterface::IControlValue* object = getControlledObject(type, id))
  {
    // Copied because value may refer to the object's own data, as getControlValue hands it out,
    // which set could change while reading.
    const inputinterface::SControlData copy = value;
    object->set(copy);
  }
}

// Tries the id itself, then ANY_ARG, then falls back to 0. With entries for 5 and -1, asking for 7
// gives the value of -1.
float CController::getDefaultArgValue(std::int32_t argId)
{
  int index = m_DefaultArgs.find(argId);
  if (index < 0)
    index = m_DefaultArgs.find(ANY_ARG);
  return index < 0 ? 0.0f : m_DefaultArgs.valueAt(index).getValue();
}

// An id with its own entry gives that entry's flags even when they are 0; ANY_ARG fills in only
// for a missing entry.
std::uint16_t CController::getDefaultArgFlags(std::int32_t argId)
{
  int index = m_DefaultArgs.find(argId);
  if (index < 0)
    index = m_DefaultArgs.find(ANY_ARG);
  return index < 0 ? 0 : m_DefaultArgs.valueAt(index).m_uFlags;
}

bool CController::sendObjectMessage(CPhysicsBody* target, const SObjectMessage& message)
{
  CControlled* body = m_pControlledBody ? m_pControlledBody->getCrewBody() : nullptr;
  if (!target || !body)
    return false;
  body->sendObjectMessage(target, message);
  return true;
}

bool CController::isControlledType(std::int32_t type) const
{
  for (int i = 0; i < m_ControlledTypeCount; ++i)
    if (m_ControlledTypes[i] == type)
      return true;
  return false;
}

const SAnimationVal* CController::findCachedArg(std::span<const SAnimationVal> list, std::int32_t argId)
{
  // A new id starts with index 0, so its first lookup tries the first entry. The index is only a
  // hint, checked against size and id: a cached 3 in a list of two leads to a search.
  std::int32_t& cached = m_ArgCache[argId];
  if (cached >= 0 && std::size_t(cached) < list.size() && list[std::size_t(cached)].m_iId == argId)
    return &list[std::size_t(cached)];
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].m_iId == argId)
    {
      cached = std::int32_t(i);
      return &list[i];
    }
  // The cached index stays unchanged on a miss, so asking again for an absent id searches the
  // whole list again.
  return nullptr;
}
} // namespace SimulationSystem
