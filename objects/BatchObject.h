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

// A gun projectile (kind 20). The handler steps the flight; the world's projectile pass keeps the
// hit fields (ring, crossings, burst path, speed to restore) up to date.
struct SBatchProjectileRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 288;
  // Projectile flags.
  enum : std::uint8_t
  {
    PF_REPLICA_SHOT = 0x01, // the shooter is a peer's: hits are neither reported nor applied
    PF_NO_DRAG = 0x02,
    PF_STOPPED = 0x04,
    PF_DEFLECTED = 0x08,     // in this step
    PF_PATH_SHORTENED = 0x10, // the pass already shortened the burst path in this step
    PF_RESTORE_SPEED = 0x20, // at the next step
    PF_NO_WIND = 0x40,
  };
  // Object flag bit 0: a projectile whose flight ends vanishes at once instead of lingering.
  static constexpr std::uint8_t BOF_TRACER = BOF_CLASS;
  // Burst path of a projectile that bursts nowhere inside.
  static constexpr float NO_BURST = 1e10f;
  // Ring part index bit: the projectile left that part on its far side.
  static constexpr std::uint16_t RING_LEFT = 0x8000;

  float m_Direction[3];
  // Own-direction projectiles: the direction's rate, per second.
  float m_AttitudeRate[3];
  // In the frame of the body part the projectile is inside.
  float m_LocalPosition[3];
  float m_DragFreeVelocity[3];
  float m_Velocity[3];
  float m_fAirPath;
  float m_fFlightTime;
  float m_fWobbleTimer;
  float m_fBurstTime;
  // Energy lost per metre of the material the projectile is inside.
  float m_fResistance;
  float m_fBurstPath;
  // How far the last collision test ran past the burst path.
  float m_fOvershoot;
  float m_fRestoreSpeed;
  std::int32_t m_iOwner;
  std::int32_t m_iShooterRoot;
  // The bodies hit last (ring, -1 empty) and their part indices.
  std::int32_t m_RingIds[4];
  std::int32_t m_iInsideBody;
  std::uint16_t m_RingParts[4];
  std::int16_t m_iInsidePart;
  std::uint16_t m_uSerial;
  // Half metres.
  std::int16_t m_iLaunchGround;
  std::int8_t m_iHitsReported;
  std::int8_t m_iDeflections;
  // Surfaces crossed inwards minus outwards.
  std::int8_t m_iCrossings;
  std::uint8_t m_uRingPos;
  std::uint8_t m_ProjectileFlags;
  std::uint8_t m_uExplosionSpawned;
  float m_fLife;
  float m_fMass;
  float m_fNextStep;
  // Rows of three; row 0 is the forward axis.
  float m_Attitude[9];
  float m_Forward[3];
  float m_fWobblePhase;
  float m_fWobbleRadius;

  bool hasFlag(std::uint8_t flag) const { return (m_ProjectileFlags & flag) != 0; }
  void setFlag(std::uint8_t flag) { m_ProjectileFlags |= flag; }
  void clearFlag(std::uint8_t flag) { m_ProjectileFlags &= std::uint8_t(~flag); }
  void setTracer(bool on) { m_Flags = on ? std::uint8_t(m_Flags | BOF_TRACER) : std::uint8_t(m_Flags & ~BOF_TRACER); }
  bool isTracer() const { return (m_Flags & BOF_TRACER) != 0; }
};
// The record derives from the header, so it is not standard-layout; gcc places it as written.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SBatchProjectileRecord, m_Direction) == 80 && offsetof(SBatchProjectileRecord, m_AttitudeRate) == 92 &&
              offsetof(SBatchProjectileRecord, m_LocalPosition) == 104 &&
              offsetof(SBatchProjectileRecord, m_DragFreeVelocity) == 116 &&
              offsetof(SBatchProjectileRecord, m_Velocity) == 128 && offsetof(SBatchProjectileRecord, m_fAirPath) == 140 &&
              offsetof(SBatchProjectileRecord, m_fFlightTime) == 144 &&
              offsetof(SBatchProjectileRecord, m_fWobbleTimer) == 148 &&
              offsetof(SBatchProjectileRecord, m_fBurstTime) == 152 &&
              offsetof(SBatchProjectileRecord, m_fResistance) == 156 &&
              offsetof(SBatchProjectileRecord, m_fBurstPath) == 160 &&
              offsetof(SBatchProjectileRecord, m_fOvershoot) == 164 &&
              offsetof(SBatchProjectileRecord, m_fRestoreSpeed) == 168 && offsetof(SBatchProjectileRecord, m_iOwner) == 172 &&
              offsetof(SBatchProjectileRecord, m_iShooterRoot) == 176 && offsetof(SBatchProjectileRecord, m_RingIds) == 180 &&
              offsetof(SBatchProjectileRecord, m_iInsideBody) == 196 &&
              offsetof(SBatchProjectileRecord, m_RingParts) == 200 &&
              offsetof(SBatchProjectileRecord, m_iInsidePart) == 208 && offsetof(SBatchProjectileRecord, m_uSerial) == 210 &&
              offsetof(SBatchProjectileRecord, m_iLaunchGround) == 212 &&
              offsetof(SBatchProjectileRecord, m_iHitsReported) == 214 &&
              offsetof(SBatchProjectileRecord, m_iDeflections) == 215 &&
              offsetof(SBatchProjectileRecord, m_iCrossings) == 216 && offsetof(SBatchProjectileRecord, m_uRingPos) == 217 &&
              offsetof(SBatchProjectileRecord, m_ProjectileFlags) == 218 &&
              offsetof(SBatchProjectileRecord, m_uExplosionSpawned) == 219 &&
              offsetof(SBatchProjectileRecord, m_fLife) == 220 && offsetof(SBatchProjectileRecord, m_fMass) == 224 &&
              offsetof(SBatchProjectileRecord, m_fNextStep) == 228 && offsetof(SBatchProjectileRecord, m_Attitude) == 232 &&
              offsetof(SBatchProjectileRecord, m_Forward) == 268 &&
              offsetof(SBatchProjectileRecord, m_fWobblePhase) == 280 &&
              offsetof(SBatchProjectileRecord, m_fWobbleRadius) == 284);
#pragma GCC diagnostic pop
static_assert(sizeof(SBatchProjectileRecord) == SBatchProjectileRecord::SIZE);

// An explosion (kind 21): its place, direction and timing; the handler keeps the damage
// description.
struct SBatchExplosionRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 208;
  // Seconds of age before the first step.
  static constexpr float UNBORN = -100.0f;

  // Credited with the damage; -1 none.
  std::int32_t m_iOwner;
  // The body whose motion the explosion takes at its first step; -1 none.
  std::int32_t m_iFollowed;
  std::uint8_t m_uUnused88;
  std::uint8_t m_uBlastDone;
  std::uint8_t m_uGroundImage;
  std::uint8_t m_uUnused91;
  float m_Direction[3];
  // In the frame of the followed body.
  float m_LocalPosition[3];
  float m_Velocity[3];
  // Rows of four; row 0 along the direction.
  float m_Matrix[16];
  std::uint32_t m_uVariant;
  float m_fAge;
  float m_fDelay;
  // kg of TNT for this explosion alone (an aircraft's own strength); 0 takes the handler's.
  float m_fTNTEquivalent;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SBatchExplosionRecord, m_iOwner) == 80 && offsetof(SBatchExplosionRecord, m_iFollowed) == 84 &&
              offsetof(SBatchExplosionRecord, m_uBlastDone) == 89 &&
              offsetof(SBatchExplosionRecord, m_uGroundImage) == 90 &&
              offsetof(SBatchExplosionRecord, m_Direction) == 92 &&
              offsetof(SBatchExplosionRecord, m_LocalPosition) == 104 &&
              offsetof(SBatchExplosionRecord, m_Velocity) == 116 && offsetof(SBatchExplosionRecord, m_Matrix) == 128 &&
              offsetof(SBatchExplosionRecord, m_uVariant) == 192 && offsetof(SBatchExplosionRecord, m_fAge) == 196 &&
              offsetof(SBatchExplosionRecord, m_fDelay) == 200 &&
              offsetof(SBatchExplosionRecord, m_fTNTEquivalent) == 204);
#pragma GCC diagnostic pop
static_assert(sizeof(SBatchExplosionRecord) == SBatchExplosionRecord::SIZE);

// A batch debris record: the velocity and spin its spawner gives, which the debris handlers step.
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

// A projectile set in motion: a given position is stored; a given velocity is also the drag-free
// velocity; a given direction is stored, else it follows a velocity above 0.1 m/s when the class
// says so. The direction is kept unit and its rate is reset.
void setProjectileMotion(SBatchProjectileRecord* record, const double position[3], const float velocity[3],
                         const float direction[3] = nullptr, bool followVelocity = true);
// The explosion class's HaveDirection of a record, answered by the handler class above this
// library: the batch factory hands the answer in when it is made, so the damage code places
// explosions as the class says.
using TExplosionDirectionQuery = bool (*)(const SBatchObject* record);
void setExplosionDirectionQuery(TExplosionDirectionQuery query);
// Places a freshly spawned explosion at the position: with HaveDirection it points back along
// the moving direction, else along the surface normal, tilted to at most 45° from the vertical
// (up without a normal or below the horizon); a random roll about that direction; the delay.
void setupExplosionObject(SBatchExplosionRecord* record, const float moving[3], const double position[3], float delay,
                          const float normal[3]);
// The explosion takes the body's world velocity and, at its first step, snaps onto the body:
// the point (moved back one 0.02 s step) is kept in the body's frame. Nothing without a body.
void inheritBodyVelocity(const CPhysicsBody* body, const double point[3], SBatchExplosionRecord* record);
// The frame of a unit direction: row 0 the direction, rows 1 and 2 across it; with a roll angle
// rows 1 and 2 turn about it.
void directionFrame(const float direction[3], float roll, float rows[3][3]);
// The explosion's matrix from its direction, with a random roll (the C run-time generator), and
// the header's quaternion from it.
void orientAlongDirectionRandomRoll(SBatchExplosionRecord* record);
// Normalises the direction in place (nothing at 0.001 or shorter) and turns the record's frame
// onto it, rolled at random only when asked.
void orientBatchObject(SBatchObject* record, float direction[3], bool randomRoll);
// The record's quaternion from a rotation matrix (rows of four, rows the axes).
void setBatchObjectOrientation(SBatchObject* record, const float matrix[16]);
// Debris velocity = the vector plus uniform noise of ±spread per component (the world's C run-time
// generator: z first, then y, then x).
void scatterDirection(float velocity[3], const float vector[3], float spread, CCrtRandom& random);
} // namespace SimulationSystem
