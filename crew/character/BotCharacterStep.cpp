// The character's steps: the owner reads its controls (hand signals, the eject request, the aiming
// posture), follows its vehicle's crew pose with its animator and publishes; a replica decodes
// the state word and the animator the owner published.
#include "crew/character/CharacterAnimator.h"
#include "crew/HandGun.h"
#include "crew/bot/CrewHead.h"
#include "crew/bot/CrewWorld.h"
#include "crew/character/BotCharacter.h"
#include "interfaces/input/ControlValue.h"
#include "objects/Controller.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t BC_LEAVE = 284;
constexpr std::int32_t BC_EJECT = 285;
constexpr std::int32_t BC_SIGNAL_DENOTE_ENEMY = 300;
constexpr std::int32_t BC_SIGNAL_ATTACK = 302;
constexpr std::int32_t BC_SIGNAL_FLAP_TO_HEAD = 303;
constexpr std::int32_t CMD_DIRT = 25002;
constexpr std::int32_t LOCAL_HUMAN = 0x1;
constexpr std::int32_t LOCAL_FOCUS = 0x4;
constexpr std::int32_t LOCAL_OUTSIDE_VIEW = 0x8;
constexpr std::uint32_t VIEW_MODE_OUTSIDE = 3;
constexpr std::int32_t AIMING_HOLD_STEPS = 25;
// With AIMING_PITCH_OFFSET this turns head pitch into a posture level in updateAiming: pitch 0
// gives 1.83 and level 1, pitch 0.4 gives 2.003 and level 2, and a pitch below about -1.96 gives
// level 0.
constexpr float AIMING_PITCH_SCALE = 0.42441317f;
constexpr float AIMING_PITCH_OFFSET = 1.8333334f;

struct SSignal
{
  std::int32_t m_iControl;
  std::int32_t m_iSignal;
};
// In the order they are polled.
const SSignal SIGNALS[] = {{BC_SIGNAL_DENOTE_ENEMY, 1}, {BC_SIGNAL_ATTACK, 0}, {BC_SIGNAL_FLAP_TO_HEAD, 2}};
const char* const BOT_CHARACTER_STEP_SIGNAL_ANIMATIONS[] = {"sign_0", "sign_1", "sign_2"};
} // namespace

// Controls are read before the animator and the guns are updated, so a change takes effect within
// the same step. The animator drops its events at its next update, so sendAnimationEvents has to
// follow the update in this step. Controls need a controller, a head and health above 0.
void CBotCharacter::simulate(float step)
{
  m_fLastStep = step;
  CBot::simulate(step);
  // A figure without a head leaves all the same.
  if (m_iState == BS_LEAVING && m_iLeaveEnd != 0 && getParentBody())
    updateLeave();
  updateParachuteDescent(step);
  updateParachuteOpening();
  updateScarf(step);
  CController* controller = getCurrentController();
  if (controller && getHead() && getHealth() > 0.0f)
  {
    const std::int32_t type = controller->getActiveType();
    if (getParentBody())
    {
      if (m_iState == BS_SEATED || m_iState == BS_LOOKOUT)
        updateSeatedControls(type);
      updateAiming();
    }
    else if (inputinterface::isDown(getControl(type, BC_LEAVE)))
      tryAttachToNearbyBody();
  }
  if (getLocalFlags() & (LOCAL_HUMAN | LOCAL_FOCUS))
    updateCamera();
  updateAnimatorChoice();
  if (m_pAnimator)
    m_pAnimator->update(step);
  updateHandGunInput(step);
  updateHandGuns(step);
  sendAnimationEvents();
  updateFaceGear();
  updateArmorLevel();
  updateHealthMessage();
  updateDirt(step);
}

// The test reads the state as it stands before the base class handles the flag.
void CBotCharacter::setStateFlag(std::uint8_t flag)
{
  // A local figure standing or lying when it leaves the world: its player's craft status changes.
  if (!isDead() && (m_iState == BS_STANDING || m_iState == BS_LYING) && !isNetworkReplica() &&
      (getLocalFlags() & LOCAL_HUMAN))
    if (auto* world = dynamic_cast<ICrewWorld*>(m_pWorld))
      world->queueLocalCraftStatus();
  CBot::setStateFlag(flag);
}

// Signals are polled only with empty hands. There is no break, so with several controls down the
// last one in SIGNALS wins: denote and attack together leave m_iSignal at 0. The eject request is
// read with or without a gun in hand.
void CBotCharacter::updateSeatedControls(std::int32_t type)
{
  if (!getCurrentHandGun())
    for (const SSignal& signal : SIGNALS)
      if (inputinterface::isDown(getControl(type, signal.m_iControl)))
      {
        playAnimation(BOT_CHARACTER_STEP_SIGNAL_ANIMATIONS[signal.m_iSignal], -1, 1.0f);
        m_iSignal = signal.m_iSignal;
      }
  updateEjectRequest(type);
}

// A press opens a window of m_iEjectTryTimeout steps in which the leave starts as soon as the
// canopy allows it. The try comes before the decrement, so a timeout of 3 gives three tries. A
// press inside the window does not extend it, and a refused start closes it.
void CBotCharacter::updateEjectRequest(std::int32_t type)
{
  if (inputinterface::isDown(getControl(type, BC_EJECT)) && m_iEjectCountdown == 0)
    m_iEjectCountdown = m_iEjectTryTimeout;
  if (m_iEjectCountdown <= 0)
    return;
  const CControlled* vehicle = crewVehicle();
  if ((vehicle && vehicle->getCanopyOpening() > EJECT_CANOPY) || m_bEjectWithoutCanopy)
  {
    selectHandGun(-1);
    if (!startLeave(false))
      m_iEjectCountdown = 0;
    return;
  }
  --m_iEjectCountdown;
}

// A level of -1 means no aiming posture is applied. A delegated gun counts as no gun here, so the
// figure goes back to its seat pose while delegation lasts.
void CBotCharacter::updateAiming()
{
  if (m_iState != BS_SEATED && m_iState != BS_LOOKOUT)
  {
    m_iAimingLevel = -1;
    return;
  }
  const CHandGun* drawn = getCurrentHandGun();
  if (drawn && !m_bDelegated)
  {
    // Holds a new level for a while so that a pitch near a boundary does not flip the posture: a
    // change at step 100 bars the next one until step 126.
    if (m_UpdateCount - m_iAimingStep <= AIMING_HOLD_STEPS)
      return;
    const float pitch = getHead() ? getHead()->getHeadPitch() : 0.0f;
    const std::int32_t level = std::clamp(std::int32_t(pitch * AIMING_PITCH_SCALE + AIMING_PITCH_OFFSET), 0, 2);
    if (level == m_iAimingLevel)
      return;
    m_iAimingLevel = level;
    m_iAimingStep = m_UpdateCount;
    applyState(AIMING_STATE + level, drawn->getAimingState());
    return;
  }
  if (m_iAimingLevel >= 0)
  {
    m_iAimingLevel = -1;
    // Only the seated and lookout states get this far, so m_iState names the pose to return to.
    applyState(m_iState, 0);
  }
}

// During a leave the view goes outside as soon as the canopy is open far enough, even though the
// figure is still attached. Otherwise it goes outside only without a parent body. The flag is set
// here but not cleared here.
void CBotCharacter::updateCamera()
{
  const CControlled* vehicle = crewVehicle();
  const bool leaving = isLeavingSeat();
  const bool outside = leaving ? !getParentBody() || !vehicle || vehicle->getCanopyOpening() > EJECT_CANOPY
                               : !getParentBody();
  if (!outside)
    return;
  if (auto* world = dynamic_cast<ICrewWorld*>(m_pWorld))
    world->setCameraModeWord(VIEW_MODE_OUTSIDE);
  setLocalFlags(getLocalFlags() | LOCAL_OUTSIDE_VIEW);
}

// A pending switch that is due takes the whole step, and the crew pose is compared again on the
// next one.
void CBotCharacter::updateAnimatorChoice()
{
  if (m_pPendingAnimator && m_UpdateCount >= m_iPendingStep)
  {
    switchAnimator(m_pPendingAnimator, true);
    return;
  }
  const CControlled* vehicle = crewVehicle();
  if (!vehicle || vehicle->getCrewPose() == m_iCrewPose)
    return;
  // Stored before the choice, so one pose change leads to one choice, whatever that finds.
  m_iCrewPose = vehicle->getCrewPose();
  chooseAnimator(vehicle->getObjectType(), true);
}

void CBotCharacter::updateDirt(float dt)
{
  const CControlled* vehicle = crewVehicle();
  float rate = 0.0f;
  if (!vehicle || !vehicle->getCommand(CMD_DIRT, &rate))
    return;
  m_fDirt = std::clamp(m_fDirt + rate * dt, 0.0f, 1.0f);
}

// The state word holds the state in bits 0 to 7, the tumbling flag in bits 8 to 15 and the variant
// in bits 16 to 23: 0x00020103 is state 3, tumbling, variant 2. A replica reads no controls here,
// and its updateHandGuns only replays shots.
void CBotCharacter::preProcessNetworkData(float step)
{
  std::int32_t word = 0;
  std::int32_t hash = 0;
  getCommandValue(CMD_STATE, &word);
  getCommandValue(CMD_ANIMATOR, &hash);
  setTumbling(((word >> 8) & 0xFF) != 0);
  const std::int32_t state = word & 0xFF;
  if (state != m_iState || hash != getCollisionAnimation())
  {
    m_iState = state;
    m_iStateVariant = (word >> 16) & 0xFF;
    if (hash != getCollisionAnimation() && !m_Animators.empty())
    {
      // Peers name an animator by the 32-bit hash of its keyframes path, and the first entry with
      // that hash is taken.
      const auto match = std::find_if(m_Animators.begin(), m_Animators.end(), [hash](const SAnimatorEntry& entry) {
        return std::int32_t(entry.m_pAnimator->getKeyframesHash()) == hash;
      });
      if (match != m_Animators.end())
        switchAnimator(&*match, true);
      else
      {
        // An animator this side does not have: keep the own one and say so.
        setCollisionAnimation(animatorHash());
        applyState(m_iState, m_iStateVariant);
      }
    }
    else
      applyState(m_iState, m_iStateVariant);
  }
  CBot::preProcessNetworkData(step);
  m_fLastStep = step;
  if (m_pAnimator)
    m_pAnimator->update(step);
  updateScarf(step);
  updateHandGuns(step);
  updateFaceGear();
  updateArmorLevel();
  updateHealthMessage();
}
} // namespace SimulationSystem
