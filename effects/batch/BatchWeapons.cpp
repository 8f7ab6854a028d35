/*
 * Keeps the explosions of one type, each as a pooled record with a side record at the same pool
 * slot for age, duration, flags and a processed mark. addExplosion allocates the pooled record
 * first and then fills both; initObject resets the side record, and stepObject ages it until its
 * duration runs out. getRecord reads position and owner back from the pooled record, which is the
 * authority for them. initFromConfig takes the values shared by the whole type.
 */
#include "effects/batch/BatchWeapons.h"

#include "effects/batch/BatchPool.h"
#include "interfaces/common/CfgReader.h"

namespace SimulationSystem
{
namespace
{
// The side record of the position's slot, made when first asked for; loose without a pool.
template <class T>
T& sideRecord(const CBatchHandler& handler, std::vector<T>& records, T& loose, std::int32_t position)
{
  const std::int32_t slot = handler.getPoolSlot(position);
  if (slot < 0)
    return loose;
  // Sized to the whole pool at once, so a reference to one record is not moved when another slot
  // is first asked for.
  if (records.size() <= std::size_t(slot))
    records.resize(std::size_t(handler.getPool()->m_iCapacity));
  return records[std::size_t(slot)];
}

// The side record starts from the pooled record's position.
template <class T>
T& placedRecord(const CBatchHandler& handler, std::vector<T>& records, T& loose, std::int32_t position)
{
  T& record = sideRecord(handler, records, loose, position);
  if (const SBatchObject* pooled = handler.getRecordAddress(position, CBatchHandler::AREA_LIVE))
    record.m_Position = Vec3d{pooled->m_Position[0], pooled->m_Position[1], pooled->m_Position[2]};
  return record;
}

// The pool slot of a live record, or -1 without a pool.
std::int32_t slotOf(const CBatchHandler& handler, const SBatchObject* record)
{
  const SBatchPool* pool = handler.getPool();
  if (!pool)
    return -1;
  // The byte distance from the start of the live area over the record size is the slot: were
  // records 64 bytes long, a distance of 192 would be slot 3.
  const std::ptrdiff_t offset = reinterpret_cast<const std::uint8_t*>(record) - pool->m_pLive;
  return std::int32_t(offset / pool->m_iRecordSize);
}

template <class T>
T* sideRecordOf(const CBatchHandler& handler, std::vector<T>& records, const SBatchObject* record)
{
  const std::int32_t slot = slotOf(handler, record);
  return slot >= 0 && std::size_t(slot) < records.size() ? &records[std::size_t(slot)] : nullptr;
}

template <class T>
std::int32_t addRecord(CBatchHandler& handler, std::vector<T>& records, T& loose, const T& record)
{
  SBatchObject* pooled = handler.allocateObject();
  if (!pooled)
    return -1;
  for (int i = 0; i < 3; ++i)
    pooled->m_Position[i] = record.m_Position[i];
  // The new object stands last in the list. Its side record is written after the allocation and
  // replaces whatever the slot held.
  const std::int32_t position = handler.getObjectCount() - 1;
  sideRecord(handler, records, loose, position) = record;
  return position;
}
} // namespace

CBatchExplosion::CBatchExplosion(CBatchFactory* factory, SBatchPool* pool)
  : CBatchHandler(factory, pool, BATCH_EXPLOSIONS)
{
}

bool CBatchExplosion::initObject(SBatchObject* record)
{
  CBatchHandler::initObject(record);
  // A reused slot would otherwise keep the age of its last explosion and end too early.
  if (SBatchExplosion* side = sideRecordOf(*this, m_Records, record))
    *side = SBatchExplosion();
  return true;
}

bool CBatchExplosion::stepObject(float dt, SBatchObject* record)
{
  CBatchHandler::stepObject(dt, record);
  // Sized before the lookup, so that the pointer below is not null; stepping needs a handler with
  // a pool.
  if (std::size_t(getPool()->m_iCapacity) > m_Records.size())
    m_Records.resize(std::size_t(getPool()->m_iCapacity));
  SBatchExplosion* side = sideRecordOf(*this, m_Records, record);
  // With the default duration of 1 and steps of 0.4 the age runs 0.4, 0.8, 1.2, and the third step
  // returns false.
  side->m_fAge += dt;
  return side->m_fAge <= side->m_fDuration;
}

bool CBatchExplosion::initFromConfig(CFGREADER* config)
{
  CBatchHandler::initFromConfig(config);
  m_fRadius = config ? config->GetVarFloat("Radius", 0.0f) : 0.0f;
  m_fTNT = config ? config->GetVarFloat("TNT_equ", 0.0f) : 0.0f;
  m_fShrapnelQuantity = config ? config->GetVarFloat("ShrapnelQuantity", 0.0f) : 0.0f;
  m_fFragmentMass = config ? config->GetVarFloat("FragmentMass", 0.001f) : 0.001f;
  // Only an explosion with a reach and sphere hits on takes its armour parameters.
  const bool read = config && m_fRadius > 0.0f && config->GetVarBoolean("SphereHitDamage", true);
  // A result of 0 means the records were read. Otherwise the flag is false and the getter gives
  // null.
  m_bBlastArmor =
    read && TVK::CBullet::readArmorParameters(config, read, TVK::ARMOR_SPECIFICATION_BLAST, m_BlastArmor, true) == 0;
  m_bShrapnelArmor =
    read && TVK::CBullet::readArmorParameters(config, read, TVK::ARMOR_SPECIFICATION_FRAGMENTS, m_ShrapnelArmor, true) == 0;
  return true;
}

const TVK::ArmorParameters* CBatchExplosion::getBlastArmorParameters() const
{
  return m_bBlastArmor ? m_BlastArmor.m_Records : nullptr;
}

const TVK::ArmorParameters* CBatchExplosion::getShrapnelArmorParameters() const
{
  return m_bShrapnelArmor ? m_ShrapnelArmor.m_Records : nullptr;
}

std::int32_t CBatchExplosion::addExplosion(const SBatchExplosion& record)
{
  const std::int32_t position = addRecord(*this, m_Records, m_Loose, record);
  if (SBatchObject* pooled = getRecordAddress(position, AREA_LIVE))
    static_cast<SBatchExplosionRecord*>(pooled)->m_iOwner = record.m_iOwner;
  return position;
}

SBatchExplosion& CBatchExplosion::getRecord(std::int32_t position)
{
  // Overwrites the side record's position and owner, so a caller's changes to them last only until
  // the next call.
  SBatchExplosion& record = placedRecord(*this, m_Records, m_Loose, position);
  if (const SBatchObject* pooled = getRecordAddress(position, AREA_LIVE))
    record.m_iOwner = static_cast<const SBatchExplosionRecord*>(pooled)->m_iOwner;
  return record;
}
} // namespace SimulationSystem
