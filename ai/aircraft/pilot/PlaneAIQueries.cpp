// The pilot's flight-state, group and formation queries.
#include "ai/aircraft/pilot/PendingTasks.h"
#include "ai/aircraft/pilot/PlaneAI.h"
#include "ai/aircraft/pilot/PlaneSchedule.h"
#include "ai/aircraft/targeting/ObjectHandle.h"
#include "aircraft/object/Plane.h"
#include "crew/bot/BotPhysiology.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "objects/SharedGroup.h"

#include <algorithm>
#include <cmath>

namespace AI
{
using SimulationSystem::CPlane;

namespace
{
// Null when there is no plane or the plane has no flight model, so the callers need one check.
const TVK::SInstruments* instruments(const CPlane* plane)
{
  TVK::CAeroplane* model = plane ? plane->getAeroplane() : nullptr;
  return model ? model->getPointerToInstruments() : nullptr;
}

float sign(float x)
{
  return float((x > 0.0f) - (x < 0.0f));
}

// Scales input down as value runs from lower to upper; unchanged when it acts against the sign.
void limitBy(float value, float lowerPositive, float upperPositive, float lowerNegative, float upperNegative,
             float& input)
{
  if ((value > 0.0f && input < 0.0f) || (value < 0.0f && input > 0.0f))
    return;
  const float s = sign(value);
  // Moves the lower bound 3 degrees towards zero, so the limit sets in early. With bounds 10 and
  // 16, an angle of 7 leaves the input whole, 10 gives h = 3 / 9 and keeps two thirds of it, and
  // 16 or more cuts it to 0. On the negative side both differences are negative, so h comes out
  // the same.
  const float lower = (value > 0.0f ? lowerPositive : lowerNegative) - 3.0f * s;
  const float upper = value > 0.0f ? upperPositive : upperNegative;
  const float h = std::clamp((value - lower) / (upper - lower), 0.0f, 1.0f);
  // Bounds that coincide after the shift can give 0 / 0; clamp passes the NaN on, and it counts
  // here as no limit.
  input *= 1.0f - (std::isnan(h) ? 0.0f : h);
}

CPlane* planeOf(SimulationSystem::IObjectWorld* world, std::int32_t id)
{
  SimulationSystem::ObjectHandle handle{world, std::uint32_t(id)};
  return static_cast<CPlane*>(handle.getPlane());
}
} // namespace

float CPlaneAI::getCAS() const
{
  const TVK::SInstruments* data = instruments(m_pAircraft);
  return data ? float(data->m_dCAS) : 0.0f;
}

float CPlaneAI::getPredictedPitch() const
{
  // Adds the turn expected within the lead time: 4 degrees at 2 degrees per second with a lead of
  // 0.5 s gives 5.
  return m_pAircraft ? m_pAircraft->getPitchDeg() + m_pAircraft->getPitchRateDeg() * m_Gains.m_fPitchLead : 0.0f;
}

float CPlaneAI::getPredictedRoll() const
{
  return m_pAircraft ? m_pAircraft->getRollDeg() + m_pAircraft->getRollRateDeg() * m_Gains.m_fRollLead : 0.0f;
}

float CPlaneAI::getPredictedYaw() const
{
  return m_pAircraft ? m_pAircraft->getYawDeg() + m_pAircraft->getYawRateDeg() * m_Gains.m_fYawLead : 0.0f;
}

float CPlaneAI::getPredictedAttackAngle(float leadTime) const
{
  const TVK::SInstruments* data = instruments(m_pAircraft);
  return data ? float(data->m_dAngleOfAttack) + leadTime * m_AttackAngle.m_fMean : 0.0f;
}

float CPlaneAI::getPredictedSlipAngle() const
{
  TVK::CAeroplane* model = m_pAircraft ? m_pAircraft->getAeroplane() : nullptr;
  // The yaw rate stands in for the rate of slip, with the yaw channel's lead time.
  return model ? float(model->m_dSlipAngle) + m_pAircraft->getYawRateDeg() * m_Gains.m_fYawLead : 0.0f;
}

float CPlaneAI::getStructureAlertOverload()
{
  const SPlaneTypeAIConfig* config = getTypeConfig();
  const float limit = config ? config->m_fStructureAlertNy : 0.0f;
  auto* physiology = dynamic_cast<const SimulationSystem::CBotPhysiology*>(getControlledBody());
  if (!physiology)
    return limit;
  // Near a black-out the airframe's limit gives way to what the pilot still stands: 2 g.
  const float vision = float(physiology->getGreyout());
  // The blend runs from 0 at a grey-out of 0.5 to 1 at 0.9. At 0.7 it is 0.5, so a limit of 6 g
  // becomes 0.5 * 6 + 2 * 0.5 = 4 g.
  const float b = std::clamp((std::fabs(vision) - 0.5f) * 2.5f, 0.0f, 1.0f);
  return (1.0f - b) * limit + 2.0f * b;
}

void CPlaneAI::limitPitchByAttackAngle(float& pitch)
{
  const SPlaneTypeAIConfig* config = getTypeConfig();
  if (!config)
    return;
  // Looks 0.1 s ahead, so with a growing angle the input is cut before the angle itself reaches
  // the bound.
  const float a = getPredictedAttackAngle(0.1f);
  limitBy(a, config->m_fMinAttackAngle, config->m_fMaxAttackAngle, config->m_fMinNegativeAttackAngle,
          config->m_fMaxNegativeAttackAngle, pitch);
}

void CPlaneAI::limitYawBySlip(float& yaw)
{
  const SPlaneTypeAIConfig* config = getTypeConfig();
  if (!config)
    return;
  // One pair of slip bounds serves both sides, negated for the negative one.
  limitBy(getPredictedSlipAngle(), config->m_fMinSlipAngle, config->m_fMaxSlipAngle, -config->m_fMinSlipAngle,
          -config->m_fMaxSlipAngle, yaw);
}

SimulationSystem::CSharedGroup* CPlaneAI::getGroup() const
{
  return SimulationSystem::getGroupOfObject(m_pAircraft);
}

std::int32_t CPlaneAI::getGroupSize() const
{
  const SimulationSystem::CSharedGroup* group = getGroup();
  return group ? group->getTable().m_iCount : 0;
}

CPlane* CPlaneAI::getGroupMember(std::int32_t index) const
{
  const SimulationSystem::CSharedGroup* group = getGroup();
  // The index counts from 0 here, while getMemberIndex counts from 1.
  if (!group || index < 0 || index >= group->getTable().m_iCount)
    return nullptr;
  return planeOf(getWorld(), group->getTable().m_Members[index].m_iGid);
}

// Gives the position counted from 1; 0 means no group, no plane or not a member, so callers that
// subtract 1 test for a negative result.
std::int32_t CPlaneAI::getMemberIndex(const CPlane* plane) const
{
  const SimulationSystem::CSharedGroup* group = getGroup();
  if (!group || !plane)
    return 0;
  const SimulationSystem::SGroupTable& table = group->getTable();
  for (int i = 0; i < table.m_iCount; ++i)
    if (table.m_Members[i].m_iGid == plane->getId())
      return i + 1;
  return 0;
}

std::int32_t CPlaneAI::getIndexInGroup() const
{
  return getMemberIndex(m_pAircraft);
}

CPlane* CPlaneAI::getPreviousMember() const
{
  const SimulationSystem::CSharedGroup* group = getGroup();
  const std::int32_t own = getIndexInGroup() - 1;
  if (!group || own < 0)
    return nullptr;
  const SimulationSystem::SGroupTable& table = group->getTable();
  // The leader (index 0) is tried only by the member right behind it.
  const std::int32_t last = own - 1 <= 0 ? own - 1 : 1;
  // Walks towards the front, passing over members whose object is gone. Index 3 tries 2 and then
  // 1; index 1 tries 0; the leader starts at -1 and gets null.
  for (std::int32_t i = own - 1; i >= last && i >= 0; --i)
    if (i < table.m_iCount && getWorld()->getObject(table.m_Members[i].m_iGid))
      return planeOf(getWorld(), table.m_Members[i].m_iGid);
  return nullptr;
}

std::int32_t CPlaneAI::getFormationLateralIndex() const
{
  const std::int32_t n = getIndexInGroup() - 1;
  if (n < 0)
    return 0;
  switch (m_Formation.m_Current.m_nType)
  {
  case 0:
    return n + 1;
  case 1:
    // Alternates the sides: n = 1, 2, 3, 4 gives -1, 1, -2, 2.
    return n % 2 != 0 ? (n + 1) / -2 : n / 2;
  case 2:
    return -n;
  case 3:
    return n;
  default:
    return 0;
  }
}

CPlane* CPlaneAI::getCoveredPlane() const
{
  if (!m_pAircraft)
    return nullptr;
  const auto* cover = dynamic_cast<const CPlaneCoverTarget*>(getActiveSchedule()->getCurrent());
  // A cover target that cannot be found falls through to the group's leader.
  if (!m_pAircraft->checkPriorityType() && cover && !cover->getTargets().empty())
    if (CPlane* target = planeOf(getWorld(), cover->getTargets().front()))
      return target;
  const SimulationSystem::CSharedGroup* group = getGroup();
  CPlane* leader = group ? planeOf(getWorld(), group->getLeader()) : nullptr;
  // A pilot who is the leader gets null here, so it does not count as covering itself.
  return leader != m_pAircraft ? leader : nullptr;
}

CPlane* CPlaneAI::getReference() const
{
  CPlane* covered = getCoveredPlane();
  return covered ? covered : m_pAircraft;
}

SSlotFrame CPlaneAI::slotFrame() const
{
  const CPlane* reference = getReference();
  if (!reference)
    return {};
  const float radius = reference->getShapeRadius(0);
  return {radius > 0.0f ? radius : DEFAULT_SHAPE_RADIUS, reference->getWorldPosition().y};
}

Vec3f CPlaneAI::getSlotOffset(std::int32_t type, std::int32_t variant, std::int32_t slot) const
{
  // The AI:: prefix reaches the free function; without it the name would find this member.
  return m_pAircraft ? AI::getSlotOffset(type, variant, slot, slotFrame()) : Vec3f{};
}

Vec3f CPlaneAI::getFormationSlotOffset(std::int32_t slot) const
{
  return m_pAircraft ? getBlendedSlotOffset(m_Formation, slot, slotFrame()) : Vec3f{};
}

Vec3f CPlaneAI::getFormationOffset(std::int32_t slot) const
{
  // The slot is laid out from the covered plane, or from the own aircraft when nothing is covered.
  const CPlane* reference = getReference();
  if (!reference)
    return {};
  const SReference where{reference->getWorldPosition(), reference->getWorldVelocity()};
  return getWorldSlotPoint(where, getBlendedSlotOffset(m_Formation, slot, slotFrame()));
}

Vec3f CPlaneAI::getOwnFormationPoint() const
{
  if (!m_pAircraft)
    return {};
  const auto* cover = dynamic_cast<const CPlaneCoverTarget*>(getActiveSchedule()->getCurrent());
  // A point given by the cover task goes before the slot in the group.
  if (!m_pAircraft->checkPriorityType() && cover && cover->hasFormationPoint())
    return cover->getFormationPoint();
  const std::int32_t own = getIndexInGroup();
  // Without a place in the group the result is the zero vector.
  return own > 0 ? getFormationOffset(own) : Vec3f{};
}

float CPlaneAI::getSlotLateralSpan(std::int32_t slot) const
{
  const SFormation& current = m_Formation.m_Current;
  // Starting from 0 keeps the least offset at 0 or below. With offsets 0, -30 and 20, the slot at
  // 20 gets -30 - 20 = -50, and the slot at -30 gets 0.
  float least = 0.0f;
  for (std::int32_t i = 0; i < getGroupSize(); ++i)
    least = std::min(least, getSlotOffset(current.m_nType, current.m_nVariant, i).z);
  return least - getSlotOffset(current.m_nType, current.m_nVariant, slot).z;
}
} // namespace AI
