// The smaller network operations: a network image's flight model brought to its body's pose,
// hiding a silent image, trimming visual images nobody aboard needs, the owner's network state
// and the sound variables every aircraft declares.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Orientation.h"
#include "objects/CrewMember.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
// Carries state between an aircraft's body, its flight model and its network arguments, in both
// directions. For an image, setNetAeroplanePositionAndOrientation copies the world pose into the
// flight model's body; for an owner, getWorldState reads the flight model's body out into the
// state record. temporaryHideNetworkPlane works on the caller's argument map and raises
// m_Net.m_bHidden, which also stops the gun replay. The remaining methods stand alone: one writes
// the sound variables from a table, the other drops an entry from the visual images.
constexpr std::uint16_t NET_IMAGE_FLAG_LOCAL = 0x200;
constexpr int NET_IMAGE_WWI_CONTENT = 2;
constexpr std::int32_t HIDDEN_IMAGE = 1;

// Every zero written through here carries the same flag, so the effects switched off below are all
// marked alike.
void zeroArg(CPhysicsBody::CCommandMap& arguments, std::int32_t id)
{
  CPlane::writeNetArgument(arguments, id, 0.0f, NET_IMAGE_FLAG_LOCAL);
}

// Sound variables: a value, the flags a new one gets, and inclusive ranges of command numbers.
struct SSoundVariables
{
  float m_fValue;
  std::uint16_t m_uFlags;
  // The list refers to a backing array and does not own it. That array lasts here because the
  // table is a static aggregate initialised in place; a set built in a function and copied out
  // would be left dangling.
  std::initializer_list<std::pair<std::int32_t, std::int32_t>> m_Ranges;
};

// No command number appears in two sets, so the order of the sets does not matter. Keep it so when
// adding ranges, or the later set would overwrite the earlier one.
const SSoundVariables SOUND_VARIABLES[] = {
  {0.0f, 0x100, {{5022, 5022}, {5028, 5028}, {5034, 5034}, {5040, 5040}, {5056, 5057}, {5068, 5068}, {5077, 5077},
                 {5080, 5080}, {5083, 5083}, {5092, 5092}, {5095, 5095}, {5101, 5101}, {5107, 5107}, {5113, 5113},
                 {5119, 5119}, {5128, 5128}, {5131, 5131}, {5134, 5134}, {5151, 5211}, {5213, 5213}, {5215, 5215},
                 {5217, 5217}, {5219, 5219}, {5221, 5221}, {5223, 5223}, {5225, 5225}, {5227, 5227}, {5229, 5229},
                 {5235, 5235}, {5238, 5238}, {5241, 5241}, {5244, 5244}, {5247, 5247}, {5250, 5250}, {5266, 5294},
                 {5296, 5296}, {5298, 5310}, {5317, 5319}, {5321, 5321}, {5323, 5323}, {5325, 5330}, {5334, 5334},
                 {5336, 5336}, {5339, 5339}, {5341, 5341}, {5343, 5343}, {5345, 5345}, {5347, 5347}, {5366, 5366},
                 {5369, 5369}}},
  {0.0f, 0, {{5025, 5025}, {5031, 5031}, {5037, 5037}, {5043, 5043}, {5046, 5046}, {5049, 5049}, {5052, 5052},
             {5055, 5055}, {5071, 5071}, {5074, 5074}, {5086, 5086}, {5089, 5089}, {5098, 5098}, {5104, 5104},
             {5110, 5110}, {5116, 5116}, {5122, 5122}, {5125, 5125}, {5137, 5137}, {5140, 5140}, {5320, 5320},
             {5322, 5322}, {5324, 5324}, {5335, 5335}, {5337, 5338}, {5340, 5340}, {5342, 5342}, {5344, 5344},
             {5346, 5346}, {5348, 5348}, {5367, 5368}, {5370, 5370}}},
  {0.0f, 0x102, {{5143, 5144}, {5147, 5147}, {5149, 5149}, {5349, 5349}, {5351, 5351}}},
  {0.0f, 4, {{5145, 5146}, {5148, 5148}, {5150, 5150}}},
  {0.0f, 8, {{5350, 5350}, {5352, 5353}}},
  {1.0f, 0, {{5062, 5063}, {5236, 5236}, {5239, 5239}, {5242, 5242}, {5245, 5245}, {5248, 5248}, {5251, 5251}}},
  {3.0f, 0, {{5212, 5212}, {5214, 5214}, {5216, 5216}, {5218, 5218}, {5220, 5220}, {5222, 5222}, {5224, 5224},
             {5226, 5226}, {5228, 5228}, {5230, 5230}, {5237, 5237}, {5240, 5240}, {5243, 5243}, {5246, 5246},
             {5249, 5249}}},
};
} // namespace

// Writes the listed value over whatever a variable holds, so a later call resets them all. Both
// ends of a range count: {5145, 5146} writes two commands, {5022, 5022} writes one.
void CPlane::resetNetArguments()
{
  for (const SSoundVariables& set : SOUND_VARIABLES)
    for (const auto& [first, last] : set.m_Ranges)
      for (std::int32_t id = first; id <= last; ++id)
        setCommand(id, set.m_fValue, set.m_uFlags);
}

std::int32_t CPlane::setNetAeroplanePositionAndOrientation()
{
  static constexpr const char* METHOD = "SimulationSystem::CPlane::setNetAeroplanePositionAndOrientation";
  // While the flag is up the pose counts as current, so several guns firing in one step cost a
  // single copy. The checks below leave it down on failure, and the next call tries again.
  if (m_Net.m_bPoseSynced)
    return TVK::RESULT_NOTHING_TO_DO;
  if (!m_pAeroplane)
    return TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD,
                                         "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"", getClassName());
  if (!m_pBody)
    return TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD,
                                         "The pointer to the DynamicBody is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  if (!m_pAeroplane->getPointerToBaseItem())
    return TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, METHOD,
                                         "The pointer to the BaseItem is NULL!\n\nAirplane model name: \"%s\"", getModelName());
  const Vec3d position = getWorldPosition();
  m_pBody->setPositionX(position.x);
  m_pBody->setPositionY(position.y);
  m_pBody->setPositionZ(position.z);
  const Mat4d& world = getWorldMatrix();
  // The rotation part is copied without transposing; the position has already been set on its own.
  double rotation[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      rotation[r][c] = world.m[r][c];
  double yaw = 0.0, pitch = 0.0, roll = 0.0;
  // The body is set through its angles, and matrix and quaternion are rebuilt from them below, so
  // that the three forms of the orientation agree.
  TVK::COrientationMethods::calcAnglesByRotationMatrix(rotation, yaw, pitch, roll);
  TVK::COrientation& orientation = m_pBody->getOrientation();
  orientation.setYaw(yaw);
  orientation.setPitch(pitch);
  orientation.setRoll(roll);
  orientation.updateRotationMatrixByAngles();
  orientation.updateQuaternionByRotationMatrix();
  const Vec3f velocity = getWorldVelocity();
  m_pBody->setSpeedX_bcs(velocity.x);
  m_pBody->setSpeedY_bcs(velocity.y);
  m_pBody->setSpeedZ_bcs(velocity.z);
  // Has to follow the orientation above, because turning the speed into the other frame depends on
  // it. The same holds for the rotation speed further down.
  m_pBody->calcSpeed_ocsBySpeed_bcs();
  const Vec3f spin = getAngularVelocity();
  m_pBody->setRotationSpeedX_bcs(spin.x);
  m_pBody->setRotationSpeedY_bcs(spin.y);
  m_pBody->setRotationSpeedZ_bcs(spin.z);
  m_pBody->calcRotationSpeed_ocsByRotationSpeed_bcs();
  // Set last, when position, orientation and both speeds are complete.
  m_Net.m_bPoseSynced = true;
  return TVK::RESULT_OK;
}

// Does its work once per hiding: further calls return at the first test. The arguments are zeroed
// one group at a time, since nothing else will update them while the image is silent.
void CPlane::temporaryHideNetworkPlane(CCommandMap& arguments)
{
  if (m_Net.m_bHidden)
    return;
  // The content type decides which argument numbers are zeroed. The test comes before m_bHidden is
  // raised, so a call made too early can be repeated later.
  if (m_contentType == 0)
  {
    TVK::CDebugInfo::errorMessage(9, 1, 1, __LINE__, "SimulationSystem::CPlane::temporaryHideNetworkPlane",
                                  "The content type is not initialized!");
    return;
  }
  m_Net.m_bHidden = true;
  resetEffects();
  for (const auto& [id, value] : m_fragmentState.m_PipelineEffects)
    zeroArg(arguments, id);
  for (const SAeroplaneFragment::SFuelTankEffect& tank : m_fragmentState.m_FuelTanks)
    for (std::int32_t id : {tank.m_iFirstArgument, tank.m_iSecondArgument})
      if (id >= 0)
        zeroArg(arguments, id);
  const bool wwi = m_contentType == NET_IMAGE_WWI_CONTENT;
  // Capped at the number of engines the fragment state has room for.
  for (int e = 0; e < std::min(m_nEngines, int(SAeroplaneFragment::ENGINES)); ++e)
  {
    if (wwi)
      for (std::int32_t id : {45300 + e, 47000 + 2 * e, 47001 + 2 * e})
        zeroArg(arguments, id);
    else
      for (std::int32_t id : {50300 + e, 57000 + 2 * e, 57010 + 2 * e, 57001 + 2 * e, 57011 + 2 * e, 57050 + e, 57060 + e})
        zeroArg(arguments, id);
    // Shared by both content types, a hundred apart: 14136 for engine 0, 14236 for engine 1.
    zeroArg(arguments, 14136 + 100 * e);
  }
  for (int r = 0; r < SAeroplaneFragment::RADIATORS; ++r)
    for (const SAeroplaneFragment::SRadiatorEffect* radiator :
         {&m_fragmentState.m_OilRadiators[r], &m_fragmentState.m_WaterRadiators[r]})
      if (radiator->m_iArgument >= 0)
        zeroArg(arguments, radiator->m_iArgument);
  // The wheel arguments are consecutive from a base that depends on the content type.
  const std::int32_t roll = wwi ? NET_ARG_WHEEL_ROLL_WWI : NET_ARG_WHEEL_ROLL_WWII;
  for (int k = 0; k < int(std::min<std::uint32_t>(m_nWheels, MAX_WHEELS)); ++k)
    zeroArg(arguments, roll + k);
  for (int m = 0; m < 4; ++m)
  {
    zeroArg(arguments, NET_ARG_SPRAY + m);
    zeroArg(arguments, NET_ARG_SPRAY + 10 + m);
  }
  // Flashes, and the arguments after them, are on/off flags and therefore go through
  // applyNetArgumentFlag instead of a plain zero.
  for (const SPlaneGun& gun : m_Guns)
    if (gun.m_iFlashAnimationArgIdx >= 0)
      applyNetArgumentFlag(arguments, gun.m_iFlashAnimationArgIdx, false, 0.0f);
  for (int m = 0; m < SNetImageState::SIDES; ++m)
    applyNetArgumentFlag(arguments, NET_ARG_SIDE + 10 * m, false, 0.0f);
  applyNetArgumentFlag(arguments, NET_ARG_ACTIVE, false, 0.0f);
  applyNetArgumentFlag(arguments, NET_ARG_SIDE_PAIR, false, 0.0f);
  applyNetArgumentFlag(arguments, NET_ARG_SIDE_PAIR + 1, false, 0.0f);
}

// Drops the one entry unless somebody may need it: an image told to keep its pictures, a child
// that is itself a replica, or a crew member under human control. One such child is enough to keep
// it.
void CPlane::trimVisualImages()
{
  if (m_bKeepNetworkImages && isNetworkReplica())
    return;
  for (const auto& [child, link] : getChildren())
  {
    if (child->isNetworkReplica())
      return;
    // Null for children that are not crew, which then have no say.
    const auto* crew = dynamic_cast<const ICrewMember*>(child);
    if (crew && crew->isHumanControlled())
      return;
  }
  // Looked up first, so the map is not copied when there is nothing to remove.
  if (m_VisualImages.find(HIDDEN_IMAGE) == m_VisualImages.end())
    return;
  // A trimmed copy replaces the map whole, so no reader sees it half edited.
  auto trimmed = m_VisualImages;
  trimmed.erase(HIDDEN_IMAGE);
  m_VisualImages.swap(trimmed);
}

void CPlane::getWorldState(SWorldState& state)
{
  // An image leaves the caller's state untouched.
  if (isNetworkReplica())
    return;
  if (!m_pBody)
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::getWorldState", "ASSERTE!");
    return;
  }
  // Cleared first, so a wreck reports no motion while its mass, inertia and pose below are still
  // filled in.
  state.m_Velocity = Vec3f{};
  state.m_AngularVelocity = Vec3f{};
  if (!m_bWrecked)
  {
    const TVK::CVector3D& velocity = m_pBody->getSpeed_bcs();
    const TVK::CVector3D& spin = m_pBody->getRotationSpeed_bcs();
    state.m_Velocity = Vec3f{float(velocity.x), float(velocity.y), float(velocity.z)};
    state.m_AngularVelocity = Vec3f{float(spin.x), float(spin.y), float(spin.z)};
  }
  state.m_fMass = float(m_pBody->getMass());
  state.m_Inertia = Vec3f{float(m_pBody->getInertiaX()), float(m_pBody->getInertiaY()), float(m_pBody->getInertiaZ())};
  const TVK::CVector3D centre = m_pBody->getCenterOfMass_ocs();
  state.m_CenterOfMass = Vec3f{float(centre.x), float(centre.y), float(centre.z)};
  // The reported position is that of the centre of mass carried into the outer frame, not the
  // body's own origin.
  const TVK::CVector3D position = m_pBody->calcPosition_bcsByPosition_ocs(centre);
  state.m_Position = Vec3d{position.x, position.y, position.z};
  const double(&q)[4] = m_pBody->getOrientation().getQuaternion();
  // The body keeps component 0 first, while Quatf is given it last: {1, 0, 0, 0} becomes (0, 0, 0,
  // 1).
  state.m_Orientation = Quatf(float(q[1]), float(q[2]), float(q[3]), float(q[0]));
}
} // namespace SimulationSystem
