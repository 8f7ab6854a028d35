#include "effects/batch/BatchBallistics.h"

#include "effects/batch/BatchFactory.h"
#include "effects/batch/ProjectileKeys.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DragLaw.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/ObjectWorld.h"
#include "objects/StaticBody.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace SimulationSystem
{
namespace
{
using TVK::BulletParameters;
using TVK::dragOf;
using TVK::INVERSE_SOUND_SPEED;
using TVK::SDragLaw;
using Record = SBatchProjectileRecord;

constexpr float LEAST_MASS = 0.0002f;
constexpr float MOVING_SQUARED = 0.01f;
constexpr float FIRST_STEP = 0.02f;
constexpr float BURST_EARLY = 0.01f;
constexpr float LEAST_EXPLODE_TIME = 0.01f;
constexpr float STILL_AIR_SPEED = 1e-6f;
// Own-direction steering: the error is cut to a quarter turn (0.7853982² = 0.6168503).
constexpr float STEER_LIMIT = 0.7853982f;
constexpr float STEER_LIMIT_SQUARED = 0.6168503f;
constexpr float ALIGNED = 0.9999f;
constexpr float ARG_STEP_TIME = 0.02f;
constexpr std::uint8_t ARG_FULL = 255;
constexpr std::uint8_t LEAST_MASS_ARG = 100;
constexpr float LEAST_CONFIGURED_MASS = 1e-5f;
constexpr float UP[3] = {0.0f, 1.0f, 0.0f};
// Surface kinds 8 to 10 show the armour, metal and misc explosions without delay.

// The standard density by 10 m altitude band from the lowest ground up to 20 km, linear in a band:
// within a few parts in 10^7 of the law, which is evaluated above the table.
constexpr double DENSITY_BASE = TVK::g_DeadSeaLevel;
constexpr double DENSITY_BAND = 10.0;
constexpr double DENSITY_PER_METRE = 1.0 / DENSITY_BAND;
constexpr int DENSITY_BANDS = 2043;

struct SDensityTable
{
  SDensityTable()
  {
    for (int i = 0; i <= DENSITY_BANDS; ++i)
      m_Values[i] = float(TVK::CAtmosphere::calcSimpleAirDensity(DENSITY_BASE + double(i) * DENSITY_BAND));
    for (int i = 0; i < DENSITY_BANDS; ++i)
      m_Rises[i] = m_Values[i + 1] - m_Values[i];
  }
  float at(double altitude) const
  {
    const double band = (altitude - DENSITY_BASE) * DENSITY_PER_METRE;
    // The law holds the density of the lowest ground below it.
    if (band < 0.0)
      return m_Values[0];
    if (!(band < double(DENSITY_BANDS)))
      return float(TVK::CAtmosphere::calcSimpleAirDensity(altitude));
    const int i = int(band);
    return m_Values[i] + m_Rises[i] * float(band - double(i));
  }
  float m_Values[DENSITY_BANDS + 1];
  // Each band's rise, the same difference the interpolation took of the two values.
  float m_Rises[DENSITY_BANDS];
};

const SDensityTable& densityTable()
{
  static const SDensityTable table;
  return table;
}

float airDensity(double altitude)
{
  return densityTable().at(altitude);
}

const TVK::SWindTable* windTable()
{
  const TVK::CAtmosphere* air = TVK::CAtmosphere::instance();
  return air ? &air->getWindTable() : nullptr;
}

// The wind at the record from the atmosphere's table (none without an atmosphere); the simple
// query takes the height above the ground under the launch point, the full one the altitude.
[[gnu::always_inline]] inline void windAt(const Record& record, const TVK::SWindTable* table, bool fullQuery,
                                          float wind[3])
{
  wind[0] = wind[1] = wind[2] = 0.0f;
  if (record.hasFlag(Record::PF_NO_WIND) || !table)
    return;
  double altitude = record.m_Position[1];
  if (!fullQuery)
    altitude -= double(record.m_iLaunchGround) * 0.5;
  double out[3];
  table->at(altitude, out);
  for (int i = 0; i < 3; ++i)
    wind[i] = float(out[i]);
}

// The 256-bit vector units, where the processor and the system have them.
bool hasWideVectors()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// The whole pool step, flattened: the flights and the steps inline into the one loop, so no record
// pays for a call and the registers it saves. Built twice, once for 256-bit vector units, which
// work out eight lanes of a block's flights at once (the same bits: the file fuses no multiply
// into an add). 512-bit units were slower.
template <class TStep>
[[gnu::flatten, gnu::target("avx2")]] void stepWide(const TStep& step, float dt)
{
  step(dt);
}

template <class TStep>
[[gnu::flatten]] void stepNarrow(const TStep& step, float dt)
{
  step(dt);
}

// Program-wide: every world's projectiles count on one serial.
std::atomic<std::uint16_t> g_uSerial{0};

// Three plain moves: a copy of three floats may otherwise become a library call.
void copy3(const float from[3], float to[3])
{
  for (int i = 0; i < 3; ++i)
    to[i] = from[i];
}

float dot(const float a[3], const float b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float length(const float v[3])
{
  return std::sqrt(dot(v, v));
}

void cross(const float a[3], const float b[3], float out[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Rodrigues: v turned about the unit axis, by the angle of the cosine and sine given.
void rotate(float v[3], const float axis[3], float c, float s)
{
  float across[3];
  cross(axis, v, across);
  const float along = dot(axis, v) * (1.0f - c);
  for (int i = 0; i < 3; ++i)
    v[i] = v[i] * c + across[i] * s + axis[i] * along;
}

// What the flight of a step reads of the bullet parameters, held apart so a loop over records
// keeps it in registers.
struct SFlightLaw : SDragLaw
{
  explicit SFlightLaw(const BulletParameters& p)
    : SDragLaw(p), m_fArea(p.m_fArea), m_fTracerMin(p.m_fTracerLengthMinSpeed), m_fTracerFull(p.m_fTracerLengthMaxSpeed)
  {
  }
  float m_fArea, m_fTracerMin, m_fTracerFull;
};

// Drag and gravity on the velocity over the length. The drag's ρ·v²·Cx·S/2m acts along the air
// speed's unit vector: one division for all three axes. Moving with the wind: no drag (its
// direction is the air speed's).
[[gnu::always_inline]] inline void dragAndGravity(const SFlightLaw& p, float density, float mass, float length,
                                                  const float air[3], float airSpeed, float velocity[3])
{
  const float still = density * 0.5f * p.m_fArea * length / mass;
  const float k = airSpeed * dragOf(p, airSpeed * INVERSE_SOUND_SPEED) * still;
  const bool moving = airSpeed >= STILL_AIR_SPEED;
  for (int i = 0; i < 3; ++i)
    velocity[i] = moving ? velocity[i] - air[i] * k : velocity[i];
  velocity[1] -= length * float(TVK::g_SeaLevelGravitation);
}

// The record flies this step in plain flight: live, past its first step, a mass, drag on and
// no speed to restore.
bool inPlainFlight(const Record& record)
{
  return !(record.m_fLife <= 0.0f) && !(record.m_fBurstPath <= 0.0f) && record.m_iStepCount >= 1 &&
         !(record.m_fMass < LEAST_MASS) &&
         !record.hasFlag(Record::PF_STOPPED | Record::PF_DEFLECTED | Record::PF_RESTORE_SPEED | Record::PF_NO_DRAG);
}

// The tracer length argument by speed, 0 to 255 before it is cut to a byte, without branches. A
// full-length speed at or below the least one gives full length above the least.
[[gnu::always_inline]] inline float tracerShare(const SFlightLaw& p, float speed)
{
  const float least = p.m_fTracerMin;
  const float full = p.m_fTracerFull;
  const float share = 255.0f * (speed - least) / (full > least ? full - least : 1.0f);
  return !(speed > least) ? 0.0f : speed > full || full <= least ? float(ARG_FULL) : share;
}
} // namespace

struct CBatchBallistics::SFlight
{
  float m_Velocity[3];
  float m_fAirSpeed;
  // Of the new velocity: its square, its length and the length's inverse.
  float m_fSquared;
  float m_fSpeed;
  float m_fInverse;
  float m_fTracerShare;
};

// The flights of a block worked out by lane, each quantity in an array of its own.
struct CBatchBallistics::SFlightBlock
{
  static constexpr std::int32_t LANES = STEP_BLOCK;

  bool m_Ready[LANES];
  float m_Velocity[3][LANES];
  float m_Air[3][LANES];
  float m_Density[LANES];
  float m_Mass[LANES];
  float m_Length[LANES];
  float m_AirSpeed[LANES];
  float m_Squared[LANES];
  float m_Speed[LANES];
  float m_Inverse[LANES];
  float m_TracerShare[LANES];
};

CBatchBallistics::CBatchBallistics(CBatchFactory* factory, SBatchPool* pool)
  : CBatchHandler(factory, pool, BATCH_PROJECTILES)
{
}

bool CBatchBallistics::initFromConfig(CFGREADER* config)
{
  if (config)
    readBulletParameters(*config);
  CBatchHandler::initFromConfig(config);
  if (config)
    readHandlerKeys(*config);
  return true;
}

void CBatchBallistics::readBulletParameters(const CFGREADER& config)
{
  readProjectileKeys(m_Bullet, config);
  m_Bullet.m_iTracerLengthArg = config.GetVarInt("LenghtArg", 0);
  m_Bullet.m_fTracerLengthMinSpeed = config.GetVarFloat("LenghtArgMinValSpeed", 300.0f);
  m_Bullet.m_fTracerLengthMaxSpeed = config.GetVarFloat("LenghtArgMaxValSpeed", 1000.0f);
}

void CBatchBallistics::readHandlerKeys(const CFGREADER& config)
{
  // The debug line of each step goes to the world's debug text, which a server does not show.
  m_bDebug = config.GetVarBoolean("debug", false);
  m_fLiveTime = config.GetVarFloat("LiveTime", LIFE_CAP);
  m_fExplodeTime = config.GetVarFloat("ExplodeTime", 0.0f);
  m_fTracerShowTime = config.GetVarFloat("TracerShowtime", 1.0f);
  m_bExplodeOnDeath = config.GetVarBoolean("ExplodeOnDeath", false);
  m_iMaxSurfaceHits = std::int8_t(config.GetVarInt("MaxSurfaceHits", 1));
  m_iMaxRedirections = std::int8_t(config.GetVarInt("MaxRedirections", 0));
  m_fRedirectedLifeTime = config.GetVarFloat("RedirectedLifeTime", 1.5f);
  m_bDestroyOnExplosion = config.GetVarBoolean("DestroyOnExplosion", true);
  m_fMinInjectionDepth = config.GetVarFloat("MinInjectionDepth", 0.1f);
  m_fInjectionDepth = config.GetVarFloat("InjectionDepth", NO_INJECTION);
  m_fCavityDelay = config.GetVarFloat("CavityDelay", 0.0f);
  if (m_fInjectionDepth <= 0.0f || m_fCavityDelay > 0.0f)
    m_fInjectionDepth = NO_INJECTION;
  TVK::CBullet::readArmorParameters(&config, true, 0, m_HitArmor, true);
}

bool CBatchBallistics::initObject(SBatchObject* object)
{
  CBatchHandler::initObject(object);
  Record& record = *static_cast<Record*>(object);
  std::fill(std::begin(record.m_RingIds), std::end(record.m_RingIds), -1);
  record.m_iInsideBody = -1;
  record.m_uSerial = g_uSerial.fetch_add(1, std::memory_order_relaxed);
  record.m_fBurstTime = m_fExplodeTime > LEAST_EXPLODE_TIME ? m_fExplodeTime : 0.0f;
  record.m_fBurstPath = Record::NO_BURST;
  record.m_fNextStep = FIRST_STEP;
  record.m_fLife = std::min(m_fLiveTime, LIFE_CAP);
  record.m_fMass = m_Bullet.m_fMass;
  record.m_Orientation[3] = 1.0f;
  record.m_Attitude[0] = record.m_Attitude[4] = record.m_Attitude[8] = 1.0f;
  record.m_Forward[0] = 1.0f;
  record.m_iOwner = -1;
  return true;
}

bool CBatchBallistics::stepObject(float dt, SBatchObject* object)
{
  return stepRecord(dt, *static_cast<Record*>(object), nullptr);
}

void CBatchBallistics::updateObjects(float dt)
{
  const auto step = [this](float t) {
    SFlightBlock block;
    const auto prepare = [&](SBatchObject* const* records, std::int32_t count) { prepareFlights(records, count, block); };
    stepLiveBlocks(t, prepare, [&](float length, SBatchObject* object, std::int32_t lane) {
      Record& record = *static_cast<Record*>(object);
      if (!block.m_Ready[lane])
        return stepRecord(length, record, nullptr);
      // Gathered here rather than laid out by record ahead: the step reads it straight from the lanes.
      const SFlight flight{{block.m_Velocity[0][lane], block.m_Velocity[1][lane], block.m_Velocity[2][lane]},
                           block.m_AirSpeed[lane],
                           block.m_Squared[lane],
                           block.m_Speed[lane],
                           block.m_Inverse[lane],
                           block.m_TracerShare[lane]};
      return stepRecord(length, record, &flight);
    });
  };
  static const bool wide = hasWideVectors();
  if (wide)
    stepWide(step, dt);
  else
    stepNarrow(step, dt);
}

void CBatchBallistics::prepareFlights(SBatchObject* const* records, std::int32_t count, SFlightBlock& block) const
{
  using Block = SFlightBlock;
  const SDensityTable& density = densityTable();
  const TVK::SWindTable* wind = windTable();
  for (std::int32_t lane = 0; lane < Block::LANES; ++lane)
  {
    const auto* record = lane < count ? static_cast<const Record*>(records[lane]) : nullptr;
    block.m_Ready[lane] = record && inPlainFlight(*record);
    if (!block.m_Ready[lane])
    {
      // A still lane of unit mass: nothing in it divides by zero.
      for (int i = 0; i < 3; ++i)
        block.m_Velocity[i][lane] = block.m_Air[i][lane] = 0.0f;
      block.m_Density[lane] = block.m_Length[lane] = 0.0f;
      block.m_Mass[lane] = 1.0f;
      continue;
    }
    float air[3];
    windAt(*record, wind, m_Bullet.m_bWind, air);
    for (int i = 0; i < 3; ++i)
    {
      block.m_Velocity[i][lane] = record->m_Velocity[i];
      block.m_Air[i][lane] = record->m_Velocity[i] - air[i];
    }
    block.m_Density[lane] = density.at(record->m_Position[1]);
    block.m_Mass[lane] = record->m_fMass;
    block.m_Length[lane] = record->m_fNextStep;
  }
  const SFlightLaw p(m_Bullet);
  for (std::int32_t lane = 0; lane < Block::LANES; ++lane)
  {
    const float air[3] = {block.m_Air[0][lane], block.m_Air[1][lane], block.m_Air[2][lane]};
    float v[3] = {block.m_Velocity[0][lane], block.m_Velocity[1][lane], block.m_Velocity[2][lane]};
    const float airSpeed = std::sqrt(air[0] * air[0] + air[1] * air[1] + air[2] * air[2]);
    dragAndGravity(p, block.m_Density[lane], block.m_Mass[lane], block.m_Length[lane], air, airSpeed, v);
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float speed = std::sqrt(squared);
    for (int i = 0; i < 3; ++i)
      block.m_Velocity[i][lane] = v[i];
    block.m_AirSpeed[lane] = airSpeed;
    block.m_Squared[lane] = squared;
    block.m_Speed[lane] = speed;
    block.m_Inverse[lane] = 1.0f / (speed > 0.0f ? speed : 1.0f);
    block.m_TracerShare[lane] = tracerShare(p, speed);
  }
}

[[gnu::flatten]] bool CBatchBallistics::stepRecord(float dt, Record& record, const SFlight* flight)
{
  stepCommon(dt, &record);
  // A flight worked out ahead was for a record live, with burst path, neither stopped nor
  // deflected, past its first step, a mass and nothing to restore: none of those checks again.
  if (!flight)
  {
    if (m_bExplodeOnDeath && record.m_fLife <= 0.0f && !record.hasFlag(Record::PF_STOPPED))
      spawnHitExplosion(record, 0, record.m_Position, UP, nullptr, true);
    if (record.m_fLife <= 0.0f)
      return false;
    if (!record.hasFlag(Record::PF_STOPPED) && record.m_fBurstPath <= 0.0f)
    {
      // Where the burst path ran out inside the target.
      const float speed = length(record.m_Velocity);
      const float along = speed > 0.0f ? (record.m_fBurstPath + record.m_fOvershoot) / speed : 0.0f;
      double at[3];
      for (int i = 0; i < 3; ++i)
        at[i] = record.m_Position[i] + double(along * record.m_Velocity[i]);
      spawnHitExplosion(record, 0, at, UP, nullptr, true);
    }
  }
  record.m_fOvershoot = 0.0f;
  if (!flight && record.hasFlag(Record::PF_STOPPED | Record::PF_DEFLECTED))
  {
    if (record.hasFlag(Record::PF_STOPPED))
    {
      record.m_fLife -= record.m_fNextStep;
      record.m_fNextStep = dt;
    }
    record.clearFlag(Record::PF_DEFLECTED | Record::PF_PATH_SHORTENED);
    record.m_ArgValues[0] = record.m_ArgValues[1] = 0;
    return true;
  }
  // A projectile does not move in its first step.
  const SFlight* flown = nullptr;
  if (flight || record.m_iStepCount > 1)
  {
    flown = flight;
    switch (fly(record.m_fNextStep, record, flight))
    {
    case FLY_PAST_RANGE:
      return endFlight(record);
    case FLY_BURST:
      if (!record.hasFlag(Record::PF_STOPPED))
        spawnHitExplosion(record, 0, record.m_Position, UP, nullptr, true);
      return !record.isTracer();
    default:
      if (record.m_fBurstPath < Record::NO_BURST && !record.hasFlag(Record::PF_PATH_SHORTENED))
        record.m_fBurstPath -= (flown ? flown->m_fSpeed : length(record.m_Velocity)) * record.m_fNextStep;
    }
  }
  record.m_fLife -= record.m_fNextStep;
  record.clearFlag(Record::PF_PATH_SHORTENED);
  record.m_fNextStep = dt;
  turnAttitude(record);
  setVisualArguments(record, flown ? flown->m_fTracerShare : tracerShare(SFlightLaw(m_Bullet), length(record.m_Velocity)));
  return true;
}

bool CBatchBallistics::endFlight(Record& record) const
{
  if (record.isTracer())
    return false;
  if (!record.hasFlag(Record::PF_STOPPED))
  {
    record.setFlag(Record::PF_STOPPED);
    record.setTracer(true);
    record.m_fLife = std::min(record.m_fLife, m_Bullet.m_fTimeToDestroy);
  }
  return true;
}

float CBatchBallistics::dragCoefficient(float mach) const
{
  return dragOf(SFlightLaw(m_Bullet), mach);
}

std::int32_t CBatchBallistics::flyStep(float length, Record& record) const
{
  return fly(length, record, nullptr);
}

std::int32_t CBatchBallistics::fly(float length, Record& record, const SFlight* flight) const
{
  if (!flight && record.m_fMass < LEAST_MASS)
  {
    record.m_fMass = 0.0f;
    return FLY_BURST;
  }
  if (!flight && record.hasFlag(Record::PF_RESTORE_SPEED))
  {
    const float speed = SimulationSystem::length(record.m_Velocity);
    for (int i = 0; i < 3; ++i)
    {
      record.m_Position[i] += double(length * record.m_Velocity[i]);
      record.m_Velocity[i] = speed > 0.0f ? record.m_Velocity[i] / speed * record.m_fRestoreSpeed : 0.0f;
      record.m_DragFreeVelocity[i] = record.m_Velocity[i];
    }
    record.clearFlag(Record::PF_RESTORE_SPEED);
    return FLY_ON;
  }
  float airSpeed = 0.0f;
  accelerate(length, record, flight, airSpeed);
  // A flight worked out ahead holds the velocity just stored: read there, not back from the record.
  const float* velocity = flight                                  ? flight->m_Velocity
                          : record.hasFlag(Record::PF_NO_DRAG) ? record.m_DragFreeVelocity
                                                                  : record.m_Velocity;
  for (int i = 0; i < 3; ++i)
    record.m_Position[i] += double(length * velocity[i]);
  if (flight)
    steer(length, record, velocity, flight->m_fSquared, flight->m_fInverse);
  else
  {
    const float squared = dot(velocity, velocity);
    steer(length, record, velocity, squared, squared > MOVING_SQUARED ? 1.0f / std::sqrt(squared) : 0.0f);
  }
  record.m_fFlightTime += length;
  record.m_fAirPath += airSpeed * length;
  record.m_fMass -= record.m_fMass * m_Bullet.m_fMassDegradation * length;
  if (record.m_fBurstTime > 0.0f && record.m_fBurstTime <= record.m_fFlightTime + BURST_EARLY)
    return FLY_BURST;
  return record.m_fAirPath > m_Bullet.m_fMaxDistance ? FLY_PAST_RANGE : FLY_ON;
}

void CBatchBallistics::accelerate(float length, Record& record, const SFlight* flight, float& airSpeed) const
{
  if (flight)
  {
    copy3(flight->m_Velocity, record.m_Velocity);
    airSpeed = flight->m_fAirSpeed;
  }
  else
  {
    float air[3];
    windAt(record, windTable(), m_Bullet.m_bWind, air);
    for (int i = 0; i < 3; ++i)
      air[i] = record.m_Velocity[i] - air[i];
    airSpeed = SimulationSystem::length(air);
    if (record.hasFlag(Record::PF_NO_DRAG))
    {
      record.m_DragFreeVelocity[1] -= length * float(TVK::g_SeaLevelGravitation);
      copy3(record.m_DragFreeVelocity, record.m_Velocity);
      return;
    }
    dragAndGravity(SFlightLaw(m_Bullet), airDensity(record.m_Position[1]), record.m_fMass, length, air, airSpeed, record.m_Velocity);
  }
  if (m_Bullet.m_fChangeDirectionMinPeriod > 0.0f && m_Bullet.m_fChangeFrequency > 0.0f)
    wobble(length, record);
}

void CBatchBallistics::wobble(float length, Record& record) const
{
  const float* side = record.m_Attitude + 3;
  const float* across = record.m_Attitude + 6;
  const auto shift = [&](double sign) {
    const float s = std::sin(record.m_fWobblePhase);
    const float c = std::cos(record.m_fWobblePhase);
    for (int i = 0; i < 3; ++i)
      record.m_Position[i] += sign * double(record.m_fWobbleRadius * (s * side[i] + c * across[i]));
  };
  shift(-1.0);
  const float reference = m_Bullet.m_fDefaultStartSpeed > 0.0f ? m_Bullet.m_fDefaultStartSpeed : 1.0f;
  record.m_fWobblePhase +=
    (SimulationSystem::length(record.m_Velocity) * 0.8f / reference + 0.2f) * m_Bullet.m_fChangeFrequency * length;
  shift(1.0);
  if (record.m_fWobbleTimer < 0.0f)
  {
    TVK::CRandomizer* random = TVK::CRandomizer::instance();
    const float q1 = random->getRandom();
    const float q2 = random->getRandom();
    record.m_fWobbleRadius = m_Bullet.m_fChangeAmplitude * (q1 + 1.0f) * 0.5f;
    record.m_fWobbleTimer = q2 * m_Bullet.m_fChangeDirectionMinPeriod + 1.0f;
  }
  record.m_fWobbleTimer -= length;
}

void CBatchBallistics::steer(float length, Record& record, const float velocity[3], float squared,
                             float inverse) const
{
  float unit[3] = {record.m_Direction[0], record.m_Direction[1], record.m_Direction[2]};
  if (squared > MOVING_SQUARED)
    for (int i = 0; i < 3; ++i)
      unit[i] = velocity[i] * inverse;
  if (m_Bullet.m_bNoDirection)
  {
    copy3(unit, record.m_Direction);
    return;
  }
  float error[3];
  for (int i = 0; i < 3; ++i)
    error[i] = unit[i] - record.m_Direction[i];
  const float errorSquared = dot(error, error);
  if (errorSquared >= STEER_LIMIT_SQUARED)
    for (float& e : error)
      e *= STEER_LIMIT / std::sqrt(errorSquared);
  const float gain = squared * m_Bullet.m_fInverseKJ * length;
  for (int i = 0; i < 3; ++i)
  {
    record.m_AttitudeRate[i] += (m_Bullet.m_fKPhiAcc * record.m_AttitudeRate[i] + m_Bullet.m_fKPhi * error[i]) * gain;
    record.m_Direction[i] += record.m_AttitudeRate[i] * length;
  }
}

void CBatchBallistics::turnAttitude(Record& record) const
{
  // Nearly every step the turn is below the threshold: no axis to find.
  if (dot(record.m_Forward, record.m_Direction) < ALIGNED)
    rotateAttitude(record);
}

void CBatchBallistics::rotateAttitude(Record& record) const
{
  const float c = dot(record.m_Forward, record.m_Direction);
  float axis[3];
  cross(record.m_Forward, record.m_Direction, axis);
  const float s = length(axis);
  if (!(s > 0.0f))
    return;
  for (float& a : axis)
    a /= s;
  for (int row = 0; row < 3; ++row)
    rotate(record.m_Attitude + 3 * row, axis, c, s);
  const float forward = length(record.m_Attitude);
  for (int i = 0; i < 3; ++i)
    record.m_Forward[i] = record.m_Attitude[i] / forward;
  // The rows are the body's axes in the world: the rotation's columns.
  float rotation[16] = {};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      rotation[column * 4 + row] = record.m_Attitude[row * 3 + column];
  rotation[15] = 1.0f;
  quaternionFromMatrix(rotation, record.m_Orientation);
}

void CBatchBallistics::setVisualArguments(Record& record, float tracerShare) const
{
  const BulletParameters& p = m_Bullet;
  const std::uint8_t shown = float(record.m_iStepCount) * ARG_STEP_TIME <= m_fTracerShowTime ? ARG_FULL : 0;
  record.m_ArgIds[0] = record.m_ArgIds[1] = 1;
  record.m_ArgIds[2] = 2;
  // Three plain stores: a fill of three bytes is a library call, every step of every record.
  record.m_ArgValues[0] = record.m_ArgValues[1] = record.m_ArgValues[2] = shown;
  if (p.m_iMassAnimation != 0 && p.m_fMass > LEAST_CONFIGURED_MASS)
  {
    record.m_ArgIds[1] = std::int16_t(p.m_iMassAnimation);
    const float share = std::trunc(255.0f / p.m_fMass * record.m_fMass);
    record.m_ArgValues[1] = record.m_fMass == 0.0f ? 0 : std::uint8_t(std::clamp(share, float(LEAST_MASS_ARG), 255.0f));
  }
  else if (p.m_iSizeArg != 0)
  {
    record.m_ArgIds[1] = std::int16_t(p.m_iSizeArg);
    record.m_ArgValues[1] = std::uint8_t(std::clamp(std::trunc(p.m_fSizeArgValue * 255.0f), 0.0f, 255.0f));
  }
  if (shown == ARG_FULL && p.m_iTracerLengthArg != 0)
  {
    record.m_ArgIds[2] = std::int16_t(p.m_iTracerLengthArg);
    record.m_ArgValues[2] = std::uint8_t(tracerShare);
  }
}

void CBatchBallistics::setMotion(Record* record, const double position[3], const float velocity[3],
                                 const float direction[3])
{
  if (!record)
    return;
  const auto* handler = record->m_pHandler && record->m_pHandler->getKind() == BATCH_PROJECTILES
                          ? static_cast<const CBatchBallistics*>(record->m_pHandler)
                          : nullptr;
  setProjectileMotion(record, position, velocity, direction, !handler || handler->m_Bullet.m_bNoDirection);
}

void CBatchBallistics::stop(Record& record) const
{
  stopObject(record, nullptr, lingerOf(record));
}

float CBatchBallistics::lingerOf(const Record& record) const
{
  return record.isTracer() ? 0.0f : m_Bullet.m_fTimeToDestroy;
}

SBatchProjectileRecord* CBatchBallistics::getRecord(std::int32_t position) const
{
  return static_cast<Record*>(getRecordAddress(position, AREA_LIVE));
}

bool CBatchBallistics::isLive(std::int32_t position) const
{
  const Record* record = getRecord(position);
  // Copies of peers' projectiles are only stepped: their own machine tests and reports them.
  return record && !(record->m_Flags & SBatchObject::BOF_PEER_COPY) && record->m_fBurstPath > 0.0f &&
         !record->hasFlag(Record::PF_STOPPED) && record->m_fMass > 0.0f;
}

} // namespace SimulationSystem
