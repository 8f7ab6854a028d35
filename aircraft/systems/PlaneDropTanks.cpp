// The holders' stores as the flight model knows them, and the drop tanks that belong to the fuel
// pipeline from their first load until the flight model lets them go.
#include "aircraft/object/Plane.h"

#include "effects/ordnance/AttachedStores.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/PipelineSystem.h"

namespace SimulationSystem
{
namespace
{
constexpr const char* ATTACH_METHOD = "SimulationSystem::CPlane::attachDropFuelTank";
constexpr const char* DROP_METHOD = "SimulationSystem::CPlane::dropFuelTank";
constexpr const char* PAYLOAD_METHOD = "SimulationSystem::CPlane::checkPayLoad";
// checkPayLoad leaves the stores alone until the update count has reached this value.
constexpr std::int32_t PAYLOAD_START_STEPS = 2;
} // namespace

// Looks the effect up by its argument number, and the first entry that matches wins. No aeroplane,
// no fuel system and no such entry all give 0.
float CPlane::getFuelEffectIntensity(std::int32_t effect) const
{
  TVK::CPipelineSystem* pipeline = m_pAeroplane ? m_pAeroplane->getPointerToPipelineFuelSystem() : nullptr;
  if (!pipeline)
    return 0.0f;
  for (const TVK::SPipelineVFX& vfx : pipeline->getVFX())
    if (vfx.m_iArgument == effect)
      return float(vfx.m_dIntensity);
  return 0.0f;
}

// The common entry check of attachDropFuelTank and dropFuelTank; method puts the caller's name in
// the message. pipeline is null on each failure and set only with RESULT_OK.
TVK::RESULT CPlane::dropTankPipeline(int holder, const char* method, TVK::CPipelineSystem*& pipeline) const
{
  pipeline = nullptr;
  if (!m_pAeroplane)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method,
                                         "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"",
                                         getClassName());
  if (!m_pAeroplane->getPointerToPipelineFuelSystem())
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, method,
                                         "The pointer to the Fuel System is NULL!\n\nAirplane model name: \"%s\"",
                                         getModelName());
  // The callers index m_BombHolders with this number right after the check, so the range has to be
  // settled here.
  if (!SBombHolder::isHolderIndex(holder))
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                                         "Input BombHolder index is out of range: [0...%i]!\niBombHolder = %i\n"
                                         "Airplane model name: \"%s\"",
                                         MAX_BOMB_HOLDERS - 1, holder, getModelName());
  pipeline = m_pAeroplane->getPointerToPipelineFuelSystem();
  return TVK::RESULT_OK;
}

// Joins a loaded drop tank to the fuel pipeline: the tank's item must agree with the holder's, the
// store learns its fuel link, and then the pipeline connects the tank.
TVK::RESULT CPlane::attachDropFuelTank(int holder)
{
  TVK::CPipelineSystem* pipeline = nullptr;
  if (const TVK::RESULT result = dropTankPipeline(holder, ATTACH_METHOD, pipeline); result != TVK::RESULT_OK)
    return result;
  const SBombHolder& record = m_BombHolders[holder];
  SPlanePartValue part;
  // A holder without a convex, or with one the aircraft lacks, is refused without a message.
  if (!record.m_pConvex || !getPlanePart(record.m_sConvex.c_str(), part))
    return TVK::RESULT_FAULT_24;
  const int tankItem = pipeline->getTankItemID(record.m_iDropTankId);
  // The item the fuel system names for the tank must be the one that carries the holder's convex:
  // a tank set for item 3 on a convex of item 4 is refused.
  if (tankItem != part.m_iItemIdx)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_BAD_INPUT, 1, 1, __LINE__, ATTACH_METHOD,
                                         "DropTank can not belong to different Aircraft Parts!\n\nAttachToItem in the "
                                         "FuelSystem = %i\nConvex \"%s\" is on the Item with ID = %i",
                                         tankItem, record.m_sConvex.c_str(), part.m_iItemIdx);
  // The cast gives null both for an empty holder and for a store of another class, so a single
  // test covers the two cases.
  auto* store = dynamic_cast<CDropFuelTank*>(record.m_pObject);
  const TVK::CTank* tank = pipeline->getPointerToTankByID(record.m_iDropTankId);
  if (!store || !tank)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, ATTACH_METHOD,
                                         "Can not access to DropFuelTank or its Specification:\none or more pointer(s) "
                                         "is NULL!!\niBombHolder = %i\nAirplane model name: \"%s\"",
                                         holder, getModelName());
  const TVK::CTankSpecification& spec = *tank->getConstPointerToTankSpecification();
  store->setFuelLink(part.m_iItemIdx, spec.getConvexName(0), spec.m_iLeakArgIdx, spec.m_iFireArgIdx);
  // The pipeline's answer is the result of the whole call.
  return pipeline->connectTank(record.m_iDropTankId, part.m_iItemIdx);
}

// Releases the holder's tank and hands it the fuel state it had in the pipeline. The store must be
// a loaded drop tank, not lost, and still a child at the holder's attach site; otherwise the call
// reports an error and changes nothing.
TVK::RESULT CPlane::dropFuelTank(int holder)
{
  TVK::CPipelineSystem* pipeline = nullptr;
  if (const TVK::RESULT result = dropTankPipeline(holder, DROP_METHOD, pipeline); result != TVK::RESULT_OK)
    return result;
  SBombHolder& record = m_BombHolders[holder];
  const TVK::CTank* tank = pipeline->getPointerToTankByID(record.m_iDropTankId);
  if (!tank)
    return TVK::RESULT_FAULT_24;
  auto* store = dynamic_cast<CDropFuelTank*>(record.m_pObject);
  if (store && !record.m_bLost && record.m_iStatus == BHS_LOADED && record.m_iKind == BHK_DROP_TANK)
    for (const auto& [child, link] : getChildren())
      if (link.m_iAttachSiteID == record.m_iAttachIdx && child == store)
      {
        // The method returns within this same pass, so the walk over the children does not go on
        // after markReleased.
        markReleased(record, store, 0.0f, true);
        // With a capacity of 300, a density of 0.75 and a quantity of 150, the store gets 225 and
        // a fraction of 0.5. A capacity of 0 gives the fraction 0 instead of a division by zero.
        const double density = pipeline->getDensity();
        const double capacity = tank->getCapacity();
        // The load goes as a fraction of the tank.
        store->setReleaseState(float(capacity * density), capacity > 0.0 ? float(tank->getQuantity() / capacity) : 0.0f,
                               float(tank->getLeakAnimation(TVK::CPipelineSystem::FULL_LEAK_VFX)),
                               float(tank->getFireAnimation()));
        return TVK::RESULT_OK;
      }
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, DROP_METHOD,
                                       "This BombHolder does not have a DropTank!\niBombHolder = %i\nAirplane model "
                                       "name: \"%s\"",
                                       holder, getModelName());
}

// LEAST (waits for the payload check): the stores reach the flight model and the drop tanks join
// and leave the fuel pipeline; the racks' mass and drag, the release feedback, the cockpit values
// and the homing beacons are not given yet.
void CPlane::checkPayLoad()
{
  if (!m_pAeroplane)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, PAYLOAD_METHOD, "ASSERTE!");
    return;
  }
  // Too early a call is no error; the work is simply left to a later step.
  if (getUpdateCount() < PAYLOAD_START_STEPS)
    return;
  // Asks again after each tank until -1 says that none is left. Nothing here takes the index off
  // the flight model's list, so the getter has to move on by itself. This runs before the pass
  // below, which then sees the records as dropFuelTank left them.
  for (int holder = m_pAeroplane->getDroppedFuelTankHolderIdx(); holder != -1;
       holder = m_pAeroplane->getDroppedFuelTankHolderIdx())
    dropFuelTank(holder);
  // The pass ends at the first holder that does not exist, so the records must fill the array from
  // 0 without gaps.
  for (int i = 0; i < MAX_BOMB_HOLDERS && m_BombHolders[i].exists(); ++i)
  {
    SBombHolder& holder = m_BombHolders[i];
    if (!holder.m_pConvex)
      continue;
    SPlanePartValue part;
    if (!getPlanePart(holder.m_sConvex.c_str(), part))
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, PAYLOAD_METHOD, "ASSERTE!");
      continue;
    }
    // Any status other than loaded takes the store out of the flight model; the call is repeated
    // on every pass while the status lasts.
    if (holder.m_iStatus != BHS_LOADED)
    {
      m_pAeroplane->detachDropObject(i);
      continue;
    }
    // The store is already with the flight model, so it is not attached a second time.
    if (holder.m_bRackAttached)
      continue;
    TVK::SDropObject store;
    store.m_iItem = part.m_iItemIdx;
    for (int k = 0; k < 3; ++k)
      store.m_Position[k] = holder.m_AttachPos[k];
    // A drop tank's fuel is the pipeline's.
    const auto* tank = dynamic_cast<const CDropFuelTank*>(holder.m_pObject);
    // Other stores give their own mass, and a holder without an object gives 0. Counting a tank's
    // fuel here as well would add it twice.
    store.m_dMass = tank ? tank->getDryMass() : holder.m_pObject ? holder.m_pObject->callGetMass() : 0.0;
    store.m_dCxaS = holder.m_fAttachedBombCxaS;
    store.m_iDropTankId = holder.m_iDropTankId;
    // The flag below stays clear after a refusal, so the next pass tries again.
    if (m_pAeroplane->attachDropObject(i, store) != TVK::RESULT_OK)
      continue;
    // The tank joins the pipeline only after the flight model has accepted the store on this
    // holder.
    if (holder.m_iKind == BHK_DROP_TANK)
      attachDropFuelTank(i);
    holder.m_bRackAttached = true;
  }
}
} // namespace SimulationSystem
