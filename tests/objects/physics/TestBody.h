/*
 * Supplies test doubles that log what physics code does to them, for a test to compare afterwards.
 * The body stores each command change and then runs the base handler, while the sound object turns
 * playback calls into text lines in call order. Neither log is emptied here, so reusing an object
 * means clearing it first.
 */
#pragma once
// A physics body with its fields in view; its world services come from the world it is given.
#include "interfaces/sound/SoundManager.h"
#include "objects/PhysicsBody.h"

#include <string>
#include <vector>

namespace PhysicsTest
{
using namespace SimulationSystem;

class CTestBody : public CPhysicsBody
{
public:
  static constexpr std::int32_t kGid = (5 << 10) | 3;

  explicit CTestBody(std::int32_t gid = kGid, IObjectWorld* world = nullptr)
    : CPhysicsBody(gid, 0x1234u, world, GOT_PLANE)
  {
  }

  using CPhysicsBody::m_CurrentState;
  using CPhysicsBody::m_InfoUpdate;
  using CPhysicsBody::m_NetworkActive;
  using CPhysicsBody::m_ReceivedArgs;
  using CPhysicsBody::m_RotPredict;
  using CPhysicsBody::m_UpdateCount;

  // Filled by position in onCommandChanged, so the field order must match; swapping base and id
  // would still compile.
  struct SChange
  {
    std::int32_t base;
    std::int32_t id;
    float value;
    float delta;
  };

  void onCommandChanged(std::int32_t base, std::int32_t id, float value, float delta) override
  {
    // Logged before the base handler runs, so a change that handler sets off in turn lands after
    // this one.
    m_Changes.push_back({base, id, value, delta});
    CPhysicsBody::onCommandChanged(base, id, value, delta);
  }

  std::vector<SChange> m_Changes;
};

// Sound types by variable number; everything else is a plain value.
class CTypedSoundManager : public SoundEngine::CFakeSoundManager
{
public:
  SoundEngine::SOUND_TYPES getSoundType(int variable) override { return variable == 1 ? 7 : 0; }
};

class CRecordingSound : public SoundEngine::ISoundObject
{
public:
  void play(SoundEngine::SOUND_TYPES type, bool loud) override
  {
    m_Calls.push_back("play " + std::to_string(type) + (loud ? " true" : " false"));
  }
  void stop(SoundEngine::SOUND_TYPES type, bool immediately) override
  {
    m_Calls.push_back("stop " + std::to_string(type) + (immediately ? " true" : " false"));
  }
  void setLVar(SoundEngine::SOUND_VALUES variable, float value) override
  {
    // std::to_string prints six decimals, so variable 3 at 0.5 reads "var 3 0.500000".
    m_Calls.push_back("var " + std::to_string(variable) + " " + std::to_string(value));
  }
  void setTransform(const double matrix[16]) override
  {
    m_Calls.push_back("at " + std::to_string(matrix[12]) + " " + std::to_string(matrix[13]) + " " +
                      std::to_string(matrix[14]));
  }
  void setEventListener(SoundEngine::ISoundEventListener* listener) override { m_pListener = listener; }

  std::vector<std::string> m_Calls;
  // Borrowed, not owned: the last listener set, or null; setting it adds no line to m_Calls.
  SoundEngine::ISoundEventListener* m_pListener = nullptr;
};
} // namespace PhysicsTest
