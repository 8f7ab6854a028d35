/*
 * Runs an AI pilot's lifetime and its control step, and supplies the flown aircraft's type
 * configuration to the other queries. The active type decides whether there is an aircraft;
 * without one the terrain view is not updated and the type configuration reads null. Replaced
 * tasks wait in the retire list, which both the step and the destructor empty last.
 */
#include "ai/aircraft/pilot/PlaneAI.h"

#include "ai/aircraft/pilot/PlaneAIConfigStore.h"
#include "ai/aircraft/pilot/PlaneAIVision.h"
#include "ai/aircraft/pilot/PlaneSchedule.h"
#include "aircraft/object/Plane.h"
#include "objects/ControllerSupport.h"

namespace AI
{
CPlaneAI::CPlaneAI(std::int32_t gid, SimulationSystem::IObjectWorld* world)
  : CPlaneController(gid, world),
    m_pParams(&CPlaneAIConfigStore::inst().params()),
    m_pSchedule(std::make_unique<CPlaneSchedule>(this))
{
  m_WingmanSearch.m_fCountdown = m_pParams->m_fWingmanSearchT;
}

CPlaneAI::~CPlaneAI()
{
  m_pVision.reset();
  m_pSchedule.reset();
  m_pGroupSchedule.reset();
  // Puts the task on the retire list, so the flush has to follow.
  setEmergencyTask(nullptr);
  m_Retired.flush();
}

bool CPlaneAI::init(CFGREADER* config, const SimulationSystem::SObjectAttr* attr)
{
  CPlaneController::init(config, attr);
  return true;
}

void CPlaneAI::registerControls()
{
  setSlot(ALL_ENGINES_SWITCH, &m_AllEnginesSwitch);
  for (int engine = 0; engine < 4; ++engine)
    setSlot(ENGINE_1_SWITCH + engine, &m_EngineSwitches[engine]);
}

void CPlaneAI::controlStep(double dt)
{
  CPlaneController::controlStep(dt);
  ++m_uUpdateCount;
  if (m_pAircraft)
  {
    // Built here rather than in the constructor, because the view samples the ground under the
    // aircraft when it is made.
    if (!m_pVision)
      m_pVision = std::make_unique<CVision>(this);
    m_pVision->update(float(dt));
  }
  m_Retired.flush();
}

void CPlaneAI::setActiveType(std::int32_t type)
{
  CPlaneController::setActiveType(type);
  m_pAircraft = type == 1 ? dynamic_cast<SimulationSystem::CPlane*>(
                              SimulationSystem::occupiedVehicle(getControlledBody()))
                          : nullptr;
}

int CPlaneAI::getSkillLevel() const
{
  return SPlaneTypeAIConfig::skillLevel(std::int8_t(getAILevel()));
}

const SPlaneTypeAIConfig* CPlaneAI::getTypeConfig()
{
  if (!m_pAircraft)
    return nullptr;
  if (!m_pTypeConfig)
  {
    m_pTypeConfig = CPlaneAIConfigStore::inst().typeConfig(m_pAircraft->getClassName(), getSkillLevel());
    // Until this first call the regulators run on the gains of their constructor.
    m_Gains.load(*m_pTypeConfig);
  }
  return m_pTypeConfig.get();
}

void CPlaneAI::setEmergencyTask(CPlaneManeuver* task)
{
  // Retiring the task already held would leave the slot pointing at one the next flush deletes.
  if (task == m_pEmergencyTask)
    return;
  retireTask(&m_Retired, m_pEmergencyTask);
  m_pEmergencyTask = task;
}

CPlaneSchedule* CPlaneAI::getActiveSchedule() const
{
  return m_pGroupSchedule ? m_pGroupSchedule.get() : m_pSchedule.get();
}

bool CPlaneAI::isCurrentPayloadIn(EWeaponSet set)
{
  const SPlaneTypeAIConfig* config = getTypeConfig();
  // A configuration implies an aircraft, so the payload can be read without a second check.
  return config && config->weaponSet(set).contains(m_pAircraft->getPayloadVariant());
}

inputinterface::ControlValue<char>& CPlaneAI::getEngineSwitch(int engine)
{
  return engine >= 1 && engine <= 4 ? m_EngineSwitches[engine - 1] : m_AllEnginesSwitch;
}
} // namespace AI
