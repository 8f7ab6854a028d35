/*
 * Holds a gun's mounting poses and moves the gun between them on command. A command flips the
 * goal, simulation first runs down a pause and then shifts one travel value between 0 and 1, and
 * the pose is interpolated from that value only when asked for. Initialisation must come first, as
 * it creates the default stage that the others are added to. A moved flag, cleared by reading the
 * pose, tells the owner when to fetch it again.
 */
#include "interfaces/flightmodel/Carriage.h"

#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Orientation.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
void setPose(CStaticObject& object, const double position[3], const double angles[3])
{
  object.setPosition(CVector3D(position));
  COrientation& o = object.getOrientation();
  o.setYaw(angles[0]);
  o.setPitch(angles[1]);
  o.setRoll(angles[2]);
  o.updateRotationMatrixByAngles();
}
} // namespace

RESULT CCarriage::init(const SCarriagePerformance& performance, bool)
{
  if (performance.m_dMass < 0.0)
    return -CDebugInfo::errorMessage(RESULT_BAD_INPUT, 1, 1, __LINE__, "TVK::CCarriage::init",
                                     "Carriage mass must not be negative! Mass = %f", performance.m_dMass);
  m_Performance = performance;
  setPose(m_Frame, performance.m_Position, performance.m_YawPitchRoll);
  SStage stage;
  std::copy_n(performance.m_DefaultGunPosition, 3, stage.m_Position);
  std::copy_n(performance.m_DefaultGunYawPitchRoll, 3, stage.m_YawPitchRoll);
  m_Stages.assign(1, stage);
  m_bMoveCommand = false;
  m_dTravel = 0.0;
  m_dPause = 0.0;
  m_bMoved = true;
  return RESULT_OK;
}

RESULT CCarriage::attachGun(CGun* gun)
{
  if (!gun)
    return -CDebugInfo::errorMessage(RESULT_MISSING_OBJECT, 1, 1, __LINE__, "TVK::CCarriage::attachGun",
                                     "The pointer to the Gun is NULL!");
  m_pGun = gun;
  return RESULT_OK;
}

// Stages may come in any order and with gaps: adding 3 and then 1 gives 0, 1, 3. An empty list
// means init has not run and is refused with the same error.
RESULT CCarriage::addGunPosition(const SGunPosition& position)
{
  const bool taken = std::any_of(m_Stages.begin(), m_Stages.end(),
                                 [&](const SStage& s) { return s.m_iStage == position.m_iStage; });
  if (position.m_iStage < 1 || position.m_iStage > MAX_GUN_POSITIONS || taken || m_Stages.empty())
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CCarriage::addGunPosition",
                                    "Gun position stage is out of range or taken: [1...%i]!\nstage = %i",
                                    MAX_GUN_POSITIONS, position.m_iStage);
  SStage stage;
  stage.m_iStage = position.m_iStage;
  std::copy_n(position.m_Position, 3, stage.m_Position);
  std::copy_n(position.m_YawPitchRoll, 3, stage.m_YawPitchRoll);
  m_Stages.insert(std::upper_bound(m_Stages.begin(), m_Stages.end(), stage,
                                   [](const SStage& a, const SStage& b) { return a.m_iStage < b.m_iStage; }),
                  stage);
  // An extra stage changes the even shares, so a gun partway along its travel changes pose at
  // once.
  m_bMoved = true;
  return RESULT_OK;
}

RESULT CCarriage::getGunPositionAndOrientation_ics(CStaticObject& out)
{
  if (m_Stages.empty())
    return CDebugInfo::errorMessage(RESULT_NOT_CREATED, 1, 1, __LINE__, "TVK::CCarriage::getGunPositionAndOrientation_ics",
                                    "The Carriage is not initialized!");
  // The travel crosses the stages at even shares.
  const double along = m_dTravel * double(m_Stages.size() - 1);
  // With three stages and a travel of 0.75, along is 1.5: halfway from index 1 to index 2. At full
  // travel both indices are the last one, which keeps the lookup in range.
  const std::size_t from = std::min(std::size_t(along), m_Stages.size() - 1);
  const std::size_t to = std::min(from + 1, m_Stages.size() - 1);
  const double share = along - double(from);
  double position[3], angles[3];
  for (int i = 0; i < 3; ++i)
  {
    position[i] = m_Stages[from].m_Position[i] + (m_Stages[to].m_Position[i] - m_Stages[from].m_Position[i]) * share;
    // Each angle is blended on its own without wrapping, so 3.1 to -3.1 turns the long way through
    // zero.
    angles[i] =
      m_Stages[from].m_YawPitchRoll[i] + (m_Stages[to].m_YawPitchRoll[i] - m_Stages[from].m_YawPitchRoll[i]) * share;
  }
  CStaticObject gun;
  setPose(gun, position, angles);
  // The gun's axes turned into the part's frame by the carriage.
  double matrix[3][3];
  const COrientation& carriage = m_Frame.getOrientation();
  for (int row = 0; row < 3; ++row)
    carriage.calcVector3D_bcsByVector3D_ocs(CVector3D(gun.getOrientation().getRotationMatrix()[row])).toArray(matrix[row]);
  double yaw = 0.0, pitch = 0.0, roll = 0.0;
  COrientationMethods::calcAnglesByRotationMatrix(matrix, yaw, pitch, roll);
  const double frameAngles[3] = {yaw, pitch, roll};
  double framePosition[3];
  m_Frame.calcPosition_bcsByPosition_ocs(gun.getPosition()).toArray(framePosition);
  setPose(out, framePosition, frameAngles);
  m_bMoved = false;
  return RESULT_OK;
}

// A command during travel reverses the gun from where it stands, after a fresh pause. With only
// the default pose there is nowhere to go.
RESULT CCarriage::gunMoveCommand()
{
  if (!isGunMovable())
    return RESULT_NOTHING_TO_DO;
  m_bMoveCommand = !m_bMoveCommand;
  m_dPause = std::max(0.0, m_Performance.m_GunMovingTime[2]);
  return RESULT_OK;
}

bool CCarriage::isGunMoving() const
{
  // The exact comparison works because simulate clamps the travel to exactly 0 or 1.
  return m_dTravel != (m_bMoveCommand ? 1.0 : 0.0);
}

double CCarriage::getGunPositionArg() const
{
  const double* keys = m_Performance.m_GunPositionArgKeys;
  return keys[0] + (keys[1] - keys[0]) * m_dTravel;
}

void CCarriage::simulate(double dt)
{
  if (!isGunMoving() || !(dt > 0.0))
    return;
  if (m_dPause > 0.0)
  {
    // Time left over from the pause is not carried into the travel: a 0.1 s pause at 0.04 s steps
    // takes three calls, and the gun moves on the fourth.
    m_dPause -= dt;
    return;
  }
  const double time = m_Performance.m_GunMovingTime[m_bMoveCommand ? 0 : 1];
  // A 2 s travel at 0.05 s steps advances 0.025 a call; a time of zero or less completes it in
  // one.
  const double step = time > 0.0 ? dt / time : 1.0;
  m_dTravel = m_bMoveCommand ? std::min(1.0, m_dTravel + step) : std::max(0.0, m_dTravel - step);
  m_bMoved = true;
}
} // namespace TVK
