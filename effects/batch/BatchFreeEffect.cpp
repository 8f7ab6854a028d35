/*
 * An effect's owner keeps it through a handle, and the record steps on without end until released,
 * then counts down its delay. create stores the factory's serial with the record, get refuses the
 * record once that serial has changed, and release starts the countdown and lets go of the
 * pointer.
 */
#include "effects/batch/BatchFreeEffect.h"

#include "effects/batch/BatchFactory.h"
#include "interfaces/common/CfgReader.h"
#include "objects/ObjectWorld.h"

namespace SimulationSystem
{
namespace
{
constexpr float DELAY_END = 0.001f;
}

void releaseFreeEffect(SBatchFreeEffectRecord* record)
{
  record->m_uReleased = 1;
  // Replaces the delay set by initObject.
  record->m_fRemainingDelay = record->m_fReleaseDelay;
  for (std::uint8_t& value : record->m_ArgValues)
    value = 0;
}

bool CFreeEffectHandle::create(IObjectWorld* world, const CBatchFactory* factory, const char* path)
{
  m_pRecord = nullptr;
  if (!world || !factory)
    return false;
  // Only a free effect's record is asked for: the owner writes its fields.
  m_pRecord = static_cast<SBatchFreeEffectRecord*>(world->spawnBatchObject(path, SBatchFreeEffectRecord::SIZE));
  m_uSerial = factory->getHandlersSerial();
  return m_pRecord != nullptr;
}

SBatchFreeEffectRecord* CFreeEffectHandle::get(const CBatchFactory* factory) const
{
  // The serial is compared because dropping the handlers also deletes the pools the pointer leads
  // into; a stale pointer must not be read.
  return factory && m_pRecord && factory->getHandlersSerial() == m_uSerial ? m_pRecord : nullptr;
}

void CFreeEffectHandle::release(const CBatchFactory* factory)
{
  if (SBatchFreeEffectRecord* record = get(factory))
    releaseFreeEffect(record);
  m_pRecord = nullptr;
}

bool CBatchFreeEffect::initFromConfig(CFGREADER* config)
{
  m_fDestroyDelay = config->GetVarFloat("DestroyDelay", 0.0f);
  m_fInitDestroyDelay = config->GetVarFloat("InitDestroyDelay", 0.0f);
  return CBatchHandler::initFromConfig(config);
}

bool CBatchFreeEffect::initObject(SBatchObject* record)
{
  if (!CBatchHandler::initObject(record))
    return false;
  auto* effect = static_cast<SBatchFreeEffectRecord*>(record);
  effect->m_fRemainingDelay = m_fDestroyDelay;
  effect->m_fReleaseDelay = m_fInitDestroyDelay;
  return true;
}

bool CBatchFreeEffect::stepObject(float dt, SBatchObject* record)
{
  stepCommon(dt, record);
  auto* effect = static_cast<SBatchFreeEffectRecord*>(record);
  if (!effect->m_uReleased)
    return true;
  // A release delay of 0.05 at 0.02 s steps goes 0.03, 0.01, -0.01, and the fourth step ends the
  // effect.
  if (effect->m_fRemainingDelay >= DELAY_END)
  {
    effect->m_fRemainingDelay -= dt;
    return true;
  }
  return false;
}
} // namespace SimulationSystem
