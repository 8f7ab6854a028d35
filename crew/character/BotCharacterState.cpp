// The character's animations: the one of each motion state, the state word that carries them to
// the replicas, the animator of the vehicle kind it sits in, and the sound toggles.
#include "crew/character/CharacterAnimator.h"
#include "crew/character/BotCharacter.h"

#include <string>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t STATE_FLAGS = 2;
constexpr std::uint16_t SOUND_FLAGS = 256;
constexpr float SOUND_SET = 0.8f;
constexpr float SOUND_CLEAR = 0.85f;
const char* const DEATH_ANIMATION = "death";

// Indexed by the state number, so the order is fixed and a new state needs its entry at the
// matching place. An empty name means the state has no animation.
const char* const STATE_ANIMATIONS[] = {
  "stand",                 // 0
  "stand_in",              // 1
  "idle",                  // 2
  "sit_knockout",          // 3
  "idle_lookout",          // 4
  "lie",                   // 5
  "lie",                   // 6
  "fall",                  // 7
  "leave",                 // 8
  "idle",                  // 9
  "parachutefall",         // 10
  "walk_forward_lie",      // 11
  "walk_backward_lie",     // 12
  "walk_left_strafe_lie",  // 13
  "walk_right_strafe_lie", // 14
  "turn_left_lie",         // 15
  "turn_right_lie",        // 16
  "walk_forward_lie",      // 17
  "walk_backward_lie",     // 18
  "walk_left_strafe_lie",  // 19
  "walk_right_strafe_lie", // 20
  "",                      // 21
  "",                      // 22
  "run_forward",           // 23
  "run_backward",          // 24
  "run_left_strafe",       // 25
  "run_right_strafe",      // 26
  "walk_forward",          // 27
  "walk_backward",         // 28
  "walk_left_strafe",      // 29
  "walk_right_strafe",     // 30
  "turn_left",             // 31
  "turn_right",            // 32
  "aiming1",               // 33
  "aiming2",               // 34
  "aiming3",               // 35
};
constexpr std::int32_t STATE_COUNT = std::int32_t(sizeof(STATE_ANIMATIONS) / sizeof(STATE_ANIMATIONS[0]));

// The position in this table is the toggle index passed to toggleSoundVariable, so the entries
// must not be reordered.
const std::int32_t SOUND_VARIABLES[CBotCharacter::SOUND_TOGGLES] = {
  5211, 5238, 5187, 5213, 5241, 5188, 5215, 5244, 5189, 5217, 5247, 5190,
  5219, 5250, 5191, 5221, 5253, 5192, 5223, 5256, 5193, 5225, 5259, 5194,
};
} // namespace

std::string CBotCharacter::stateAnimationName(std::int32_t state, std::int32_t variant, bool tumbling)
{
  // An unknown state or one without an animation yields an empty name, which playAnimation
  // ignores, so whatever is playing goes on.
  if (state < 0 || state >= STATE_COUNT || !*STATE_ANIMATIONS[state])
    return {};
  std::string name = (state == BS_LOW || state == BS_LYING) && tumbling ? "lie_free_basis" : STATE_ANIMATIONS[state];
  // Variant 0 keeps the plain name, while variant 2 of "lie" becomes "lie2".
  if (variant != 0)
    name += std::to_string(variant);
  return name;
}

std::string CBotCharacter::getStateAnimationName(std::int32_t state, std::int32_t variant) const
{
  return stateAnimationName(state, variant, isTumbling());
}

bool CBotCharacter::setState(std::int32_t state, std::int32_t variant)
{
  // When the base class refuses the state, nothing is published or played.
  if (!CBot::setState(state, variant))
    return false;
  applyState(state, variant);
  return true;
}

void CBotCharacter::applyState(std::int32_t state, std::int32_t variant)
{
  // A replica only plays the animation; the state word is written on the owner's side alone.
  if (!isNetworkReplica())
    publishState(state, variant);
  playAnimation(getStateAnimationName(state, variant).c_str(), -1, 1.0f);
}

// The step byte on top makes every application a change the replicas hear.
void CBotCharacter::publishState(std::int32_t state, std::int32_t variant)
{
  // State in bits 0 to 7, tumbling in bit 8, variant in bits 16 to 23 and step in bits 24 to 31.
  // State 7 with variant 2 at step 260, not tumbling, gives 0x04020007, since 260 keeps only its
  // low byte, 4.
  const std::uint32_t word = (std::uint32_t(state) & 0xFF) | (std::uint32_t(isTumbling() ? 1 : 0) << 8) |
                             ((std::uint32_t(variant) & 0xFF) << 16) | ((std::uint32_t(m_UpdateCount) & 0xFF) << 24);
  setCommandI(CMD_STATE, word, STATE_FLAGS);
  // The animator's hash travels beside the state word, so switchAnimator must store the new hash
  // before it applies the state.
  setCommandI(CMD_ANIMATOR, std::uint32_t(getCollisionAnimation()), STATE_FLAGS);
}

void CBotCharacter::playAnimation(const char* name, std::int32_t channel, float speed)
{
  if (!name || !*name || !m_pAnimator)
    return;
  // A channel of 0 or more is addressed directly; a negative one reaches each automatic channel
  // through the loop below.
  if (channel >= 0)
  {
    m_pAnimator->play(channel, name, speed);
    return;
  }
  std::int32_t id = 0;
  bool automatic = false;
  for (std::size_t i = 0; m_pAnimator->getChannelByIndex(i, id, automatic); ++i)
    if (automatic)
      m_pAnimator->play(id, name, speed);
}

void CBotCharacter::setKilled(bool dead)
{
  CBot::setKilled(dead);
  playAnimation(DEATH_ANIMATION, -1, 1.0f);
}

std::int32_t CBotCharacter::animatorHash() const
{
  return m_pAnimator ? std::int32_t(m_pAnimator->getKeyframesHash()) : 0;
}

CControlled* CBotCharacter::crewVehicle() const
{
  return getSeat();
}

void CBotCharacter::chooseAnimator(std::int32_t objectType, bool immediate)
{
  if (m_Animators.empty())
    return;
  const CControlled* vehicle = crewVehicle();
  // The crew pose counts only entries of the wanted type. With types A, B, A and pose 1, type A
  // gets the third entry.
  std::int32_t n = vehicle ? vehicle->getCrewPose() : 0;
  SAnimatorEntry* firstOfType = nullptr;
  SAnimatorEntry* chosen = nullptr;
  for (SAnimatorEntry& entry : m_Animators)
  {
    if (entry.m_iObjectType != objectType)
      continue;
    if (!firstOfType)
      firstOfType = &entry;
    if (n-- == 0)
    {
      chosen = &entry;
      break;
    }
  }
  // A pose beyond the matching entries falls back to the first of the type, and an unknown type to
  // the first entry of all. The list is known not to be empty here.
  if (!chosen)
    chosen = firstOfType ? firstOfType : &m_Animators.front();
  switchAnimator(chosen, immediate);
}

void CBotCharacter::switchAnimator(SAnimatorEntry* entry, bool immediate)
{
  // Asking for the animator already in use also cancels a pending switch, so a quick return to the
  // old one does not change it later.
  if (!entry || entry->m_pAnimator.get() == m_pAnimator)
  {
    m_pPendingAnimator = nullptr;
    return;
  }
  // A delayed switch is only noted with its due step; the current animator stays in use meanwhile.
  if (!immediate && entry->m_iDelay > 0)
  {
    m_pPendingAnimator = entry;
    m_iPendingStep = m_UpdateCount + entry->m_iDelay;
    return;
  }
  // The animator is replaced first because both the hash and the replay of the current state read
  // it.
  m_pAnimator = entry->m_pAnimator.get();
  setCollisionAnimation(animatorHash());
  applyState(m_iState, m_iStateVariant);
  // applyState has just started the state's animation, so a dead figure needs its death animation
  // put back on top.
  if (isDead())
    playAnimation(DEATH_ANIMATION, -1, 1.0f);
  m_pPendingAnimator = nullptr;
}

void CBotCharacter::setParent(CPhysicsBody* parent)
{
  CBot::setParent(parent);
  if (const CControlled* vehicle = crewVehicle())
    m_iCrewPose = vehicle->getCrewPose();
  // Entering switches at once and clearParent lets the entry's delay run. Replicas skip the choice
  // in both places.
  if (!isNetworkReplica())
    chooseAnimator(parent ? parent->getObjectType() : 0, true);
}

void CBotCharacter::clearParent(CPhysicsBody* parent)
{
  CBot::clearParent(parent);
  m_iCrewPose = 0;
  if (!isNetworkReplica())
    chooseAnimator(0, false);
}

float CBotCharacter::getAnimationDuration(const char* name) const
{
  // A duration of 0 also stands for having no animator.
  return m_pAnimator ? m_pAnimator->getDuration(name) : 0.0f;
}

void CBotCharacter::toggleSoundVariable(int index)
{
  if (index < 0 || index >= SOUND_TOGGLES)
    return;
  // The two values alternate, so successive calls for one index send a changed value: a toggle at
  // 0 sends 0.85, then 0.8.
  setCommand(SOUND_VARIABLES[index], m_SoundToggles[index] ? SOUND_SET : SOUND_CLEAR, SOUND_FLAGS);
  m_SoundToggles[index] ^= 1;
}
} // namespace SimulationSystem
