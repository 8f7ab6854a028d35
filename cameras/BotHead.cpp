/*
 * Keeps a bot's head in step with the bot's condition and weapon. Each simulate call runs the
 * body's own step, then the random sway driven by the bot's greyout, then the weapon animation.
 * setParent supplies the bot that both later stages read, and init supplies the animator when the
 * config names one; a stage lacking what it needs does nothing.
 */
#include "cameras/BotHead.h"

#include "crew/character/BotCharacter.h"
#include "crew/character/CharacterAnimator.h"
#include "crew/HandGun.h"
#include "crew/bot/Bot.h"
#include "interfaces/common/CfgReader.h"
#include "objects/GameObjectTypes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
const char* const IDLE_ANIMATION = "idle";
// Degrees of sway of the dizzy head in yaw, pitch and roll.
constexpr double DIZZINESS_AMPLITUDE[3] = {40.0, 30.0, 50.0};
constexpr double DIZZINESS_STILL = 0.001;
// The head plays its animations over their own blend times.
constexpr float WEAPON_BLEND = 1.0f;
} // namespace

CBotHead::CBotHead(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CPhysicsBody(gid, typeId, world, GOT_BOTHEAD)
{
}

CBotHead::~CBotHead() = default;

bool CBotHead::init(CFGREADER* config, const SObjectAttr* attr)
{
  m_iAnimationTrack = 0;
  if (!CPhysicsBody::init(config, attr))
    return false;
  const char* animator = config ? config->GetVarString("animator", "") : "";
  if (*animator)
  {
    m_pAnimator = std::make_unique<CCharacterAnimator>(animator);
    bool automatic = false;
    m_pAnimator->getChannelByIndex(0, m_iAnimationTrack, automatic);
  }
  return true;
}

bool CBotHead::deinit()
{
  m_pAnimator.reset();
  return CPhysicsBody::deinit();
}

void CBotHead::setParent(CPhysicsBody* parent)
{
  CPhysicsBody::setParent(parent);
  // A parent that is not a bot leaves m_pBot null, which stops the sway and the weapon animation.
  m_pBot = dynamic_cast<CBot*>(parent);
}

void CBotHead::setHeadAngles(float roll, float yaw, float pitch)
{
  m_fRoll = roll;
  m_fYaw = yaw;
  m_fPitch = pitch;
}

void CBotHead::setOverrideOrientation(const Quatf* orientation)
{
  m_OverrideOrientation = orientation ? 1 : 0;
  m_Override = orientation ? *orientation : Quatf();
}

void CBotHead::simulate(float step)
{
  CPhysicsBody::simulate(step);
  dizzinessSimulate(step);
  syncWeaponAnimation(step);
}

void CBotHead::dizzinessSimulate(float step)
{
  // m_bDizzy still holds the previous step's result here, so a sway already under way goes on
  // after the bot stops being human-controlled.
  if (!m_pBot || (!m_pBot->isHumanControlled() && !m_bDizzy))
    return;
  const double level = m_pBot->getGreyout();
  if (!m_bDizzy && level <= 0.0)
    return;
  const double rate = TVK::CSecondOrderFilter::s_fSecondOrderStandardTimeConstantRate;
  if (!m_bDizzinessReady)
  {
    for (int axis = 0; axis < 3; ++axis)
    {
      m_DizzinessRandomizers[axis].init(1.0, 0.0, 1.0);
      m_DizzinessFilters[axis].setTimeConstant(1.5 * rate);
    }
    m_bDizzinessReady = true;
  }
  // Cleared at greyout 0, then set again below if an axis is still off centre. The sway therefore
  // runs on until all three filters have settled within 0.001 degrees.
  m_bDizzy = level > 0.0;
  // A stronger greyout makes the sway quicker: the factor falls from 3.0 at level 0 to 1.5 at
  // level 1.
  const double constant = (3.0 - 1.5 * level) * rate;
  for (int axis = 0; axis < 3; ++axis)
  {
    m_DizzinessRandomizers[axis].simulate(step);
    const double r = m_DizzinessRandomizers[axis].getRandomValue();
    TVK::CSecondOrderFilter& filter = m_DizzinessFilters[axis];
    // Maps the random value to a signed angle: level 0.5 and r 0.75 give yaw 0.5 * 40 * 0.5 = 10
    // degrees. At level 0 the input is 0, so the filter eases the head back to centre.
    filter.setIn(level * DIZZINESS_AMPLITUDE[axis] * (2.0 * r - 1.0));
    filter.setTimeConstant(constant);
    filter.simulate(step);
    if (std::abs(filter.getOut()) > DIZZINESS_STILL)
      m_bDizzy = true;
  }
}

void CBotHead::syncWeaponAnimation(float step)
{
  auto* character = dynamic_cast<CBotCharacter*>(m_pBot);
  if (!character || !m_pAnimator)
    return;
  CHandGun* gun = character->getCurrentHandGun();
  const bool hidden = character->isWeaponDelegated();
  m_pAnimator->update(step);
  // A changed gun or visibility first returns the head to idle, and no event is taken from the gun
  // in that step. m_pLastGun is only compared, never dereferenced, so it does not need the old gun
  // to exist.
  if (gun != m_pLastGun || hidden != m_bLastGunHidden)
  {
    m_pAnimator->play(m_iAnimationTrack, IDLE_ANIMATION, WEAPON_BLEND);
    m_pLastGun = gun;
    m_bLastGunHidden = hidden;
    m_bAimPending |= gun != nullptr;
  }
  // A hidden gun's events stay with the gun.
  else if (gun && !hidden)
    playWeaponEvent(*gun, gun->takeEvent(true));
  matchPose();
}

// Runs on each step with an unchanged, visible gun, whatever event was taken, so a pending aim is
// tried again until the head is idle. A drawn event sets the flag and goes straight on to that
// test.
void CBotHead::playWeaponEvent(const CHandGun& gun, std::int32_t event)
{
  const bool loaded = gun.getLoadedRounds(0) > 0;
  if (event == CHandGun::HGE_DRAWN)
    m_bAimPending = true;
  else if (!m_bAimPending)
  {
    if (event == CHandGun::HGE_FIRED)
      m_pAnimator->play(m_iAnimationTrack, (loaded ? gun.getFireAnimation() : gun.getFireLastAnimation()).c_str(),
                        WEAPON_BLEND);
    else if (event == CHandGun::HGE_RELOAD)
      m_pAnimator->play(m_iAnimationTrack, gun.getReloadAnimation().c_str(), WEAPON_BLEND);
    return;
  }
  // Pending: the aim starts once the head is idle with nothing queued; a fire or reload taken
  // meanwhile is dropped.
  if (m_pAnimator->getChannelAnimationName(m_iAnimationTrack, CCharacterAnimator::SLOT_CURRENT) != IDLE_ANIMATION ||
      !m_pAnimator->getChannelAnimationName(m_iAnimationTrack, CCharacterAnimator::SLOT_TARGET).empty())
    return;
  m_fGunVisible = gun.getVisAnimValue();
  m_pAnimator->play(m_iAnimationTrack, (loaded ? gun.getAimAnimation() : gun.getAimEmptyAnimation()).c_str(),
                    WEAPON_BLEND);
  m_bAimPending = false;
}

void CBotHead::matchPose()
{
  // An empty mode must be ruled out first, because find would match an empty string in every
  // animation name.
  m_bZoomPose = !m_sZoomMode.empty() &&
                m_pAnimator->getChannelAnimationName(m_iAnimationTrack, CCharacterAnimator::SLOT_CURRENT)
                    .find(m_sZoomMode) != std::string::npos;
  m_fPoseZoom = m_bZoomPose ? POSE_MATCHED : POSE_NOT_MATCHED;
}

void CBotHead::copyAnimationValues(float (&out)[PHYSIO_ARGS]) const
{
  std::copy(std::begin(m_PhysioArgs), std::end(m_PhysioArgs), std::begin(out));
}
} // namespace SimulationSystem
