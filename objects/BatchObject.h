#pragma once
// The records of the world's pooled light objects (projectiles, explosions, debris, effects): the
// common 80-byte header every record starts with, and the class fields that spawners fill. Records
// travel between peers byte for byte, so every offset is fixed. The handlers themselves live with
// the effects; the damage component, below them, reaches the records only.
#include <cstddef>
#include <cstdint>

class CCrtRandom;

namespace SoundEngine
{
class ISoundObject;
}

namespace SimulationSystem
{
class CBatchHandler;
class CPhysicsBody;
class IObjectWorld;

static_assert(sizeof(void*) == 8, "batch records keep two local pointers of 8 bytes");

struct SBatchObject
{
  enum : std::uint8_t
  {
    BOF_CLASS = 0x01,     // meaning of the handler class
    BOF_BROADCAST = 0x02, // send a copy to the peers at the first step
    BOF_PEER_COPY = 0x04, // received from a peer
    BOF_SOUND = 0x08,     // has an active sound
    BOF_PARTICLE = 0x10,  // the visual is a particle effect
  };

  double m_Position[3];
  float m_Orientation[4];
  std::int32_t m_iStepCount;
  std::uint8_t m_Unused44[4];
  // Local to this machine: meaningless in a copy from a peer.
  SoundEngine::ISoundObject* m_pSound;
  CBatchHandler* m_pHandler;
  std::int16_t m_ArgIds[3];
  std::uint8_t m_ArgValues[3];
  std::int8_t m_iSoundStarts;
  std::uint8_t m_Flags;
  std::uint8_t m_Unused75[5];
};
static_assert(offsetof(SBatchObject, m_Orientation) == 24 && offsetof(SBatchObject, m_iStepCount) == 40 &&
              offsetof(SBatchObject, m_pSound) == 48 && offsetof(SBatchObject, m_pHandler) == 56 &&
              offsetof(SBatchObject, m_ArgIds) == 64 && offsetof(SBatchObject, m_ArgValues) == 70 &&
              offsetof(SBatchObject, m_iSoundStarts) == 73 && offsetof(SBatchObject, m_Flags) == 74 &&
              sizeof(SBatchObject) == 80);

// PLACEHOLDER: the class fields below are those that spawners fill; the handler classes of the
// projectiles, explosions and debris read and step the rest of their records when they come.
struct SBatchProjectileRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 288;

  float m_Direction[3];
  float m_AttitudeRate[3];
  float m_LocalPosition[3];
  float m_DragFreeVelocity[3];
  float m_Velocity[3];
  std::uint8_t m_Fields140[32];
  std::int32_t m_iOwner;
  std::int32_t m_iShooterRoot;
  std::uint8_t m_Fields180[38];
  std::uint8_t m_ProjectileFlags;
  std::uint8_t m_Fields219[69];
};
static_assert(sizeof(SBatchProjectileRecord) == SBatchProjectileRecord::SIZE);

struct SBatchExplosionRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 208;

  std::int32_t m_iOwner;
  std::int32_t m_iFollowed;
  std::uint8_t m_Bytes88[4];
  float m_Direction[3];
  float m_LocalPosition[3];
  float m_Velocity[3];
  float m_Matrix[16];
  std::uint32_t m_uVariant;
  float m_fAge;
  float m_fDelay;
  std::uint8_t m_Unused204[4];
};
static_assert(sizeof(SBatchExplosionRecord) == SBatchExplosionRecord::SIZE);

struct SBatchTrashRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 112;

  float m_Velocity[3];
  float m_AngularVelocity[3];
  std::uint8_t m_uSkip;
  std::uint8_t m_Unused105[7];
};
static_assert(sizeof(SBatchTrashRecord) == SBatchTrashRecord::SIZE);

struct SBatchTrashAnimatedRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 104;

  float m_Velocity[3];
  float m_fAge;
  std::uint8_t m_uLanded;
  std::uint8_t m_uSkip;
  std::uint8_t m_Unused98[2];
  std::uint32_t m_uVariant;
};
static_assert(sizeof(SBatchTrashAnimatedRecord) == SBatchTrashAnimatedRecord::SIZE);

// The remaining classes: fireworks (120 bytes, velocity at 92) and free effects (96, no velocity).
constexpr std::int32_t BATCH_FIREWORKS_SIZE = 120;
constexpr std::int32_t BATCH_FREE_EFFECT_SIZE = 96;

// A new record of the path's handler, whatever its class, with the record size of the class; null
// when the world's batch factory gives none.
SBatchObject* spawnAnyBatchObject(IObjectWorld* world, const char* path, std::int32_t* recordSize);

// Offset of the velocity (three floats) in a record of the size, or -1 for a class without one.
std::int32_t batchVelocityOffset(std::int32_t recordSize);
// The record's velocity of its class set; nothing for a class without one.
void setBatchVelocity(SBatchObject* object, std::int32_t recordSize, const float velocity[3]);

// A projectile set in motion: the velocity is also the drag-free velocity.
void setProjectileMotion(SBatchProjectileRecord* record, const double position[3], const float velocity[3]);
// Places an explosion at the position, facing the direction.
void setupExplosionObject(SBatchExplosionRecord* record, const float direction[3], const double position[3]);
// The explosion moves with the body (its world velocity) and follows it.
void inheritBodyVelocity(const CPhysicsBody* body, const double point[3], SBatchExplosionRecord* record);
// Debris velocity = the vector plus uniform noise of ±spread per component (the world's C run-time
// generator: z first, then y, then x).
void scatterDirection(float velocity[3], const float vector[3], float spread, CCrtRandom& random);
// Turns the record's x axis onto the direction (nothing for a zero direction).
void spawnOrientedBatchObject(SBatchObject* object, const float direction[3], std::int32_t mode);
} // namespace SimulationSystem
