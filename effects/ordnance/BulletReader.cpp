/*
 * Fills a projectile's ballistic record from its configuration block and answers whether the
 * record's fuse is armed. The keys shared with batch projectiles are read first, then wind, engine
 * and ricochet values, with defaults for missing keys. Some engine values are drawn at random
 * while reading, so two projectiles of one configuration can differ, and the order of the reads
 * decides which draw each value gets.
 */
#include "effects/ordnance/BulletReader.h"

#include "effects/batch/ProjectileKeys.h"
#include "effects/ordnance/OrdnanceRandom.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <algorithm>

namespace SimulationSystem
{
namespace
{
using TVK::BulletParameters;

// Floor for the configured stop time: a key of 0 still gives 0.1.
constexpr float LEAST_EFFECT_STOP_TIME = 0.1f;

struct SFloatKey
{
  const char* m_sKey;
  float BulletParameters::*m_pField;
  float m_fDefault;
};

// Walks a table of key, field and default through member pointers, so another plain float key
// needs just a new row.
void readFloats(BulletParameters& record, const CFGREADER& block, const SFloatKey* keys, std::size_t count)
{
  for (std::size_t i = 0; i < count; ++i)
    record.*keys[i].m_pField = block.GetVarFloat(keys[i].m_sKey, keys[i].m_fDefault);
}

// A key of two values is a range: each projectile draws its own value from it.
float readSpread(const CFGREADER& block, const char* key, float fallback)
{
  const CFGVARIABLE* line = block.GetVar(key);
  if (!line)
    return fallback;
  // A single value is taken as it stands and draws nothing, which leaves the random sequence where
  // it was.
  if (line->valueCount() < 2)
    return line->getFloat(0);
  const float first = line->getFloat(0);
  // Linear between the two values: for 4 and 6, a draw at half of the maximum gives 5.
  return first + float(drawOrdnanceRandom()) * (line->getFloat(1) - first) / ORDNANCE_RAND_MAX;
}

float readDegrees(const CFGREADER& block, const char* key, float fallback)
{
  // The fallback is in degrees as well and is converted too: a default of 30 becomes about 0.524.
  return block.GetVarFloat(key, fallback) * DEGREES_TO_RADIANS;
}

constexpr SFloatKey RICOCHET[] = {
  {"VelDecK", &BulletParameters::m_fVelDecK, 0.0f},
  {"VelDecKRnd", &BulletParameters::m_fVelDecKRnd, 0.1f},
  {"VelPitchKRnd", &BulletParameters::m_fVelPitchKRnd, 0.2f},
  {"VelXMin", &BulletParameters::m_fVelXMin, 10.0f},
  {"VelXMinRnd", &BulletParameters::m_fVelXMinRnd, 10.0f},
};

void readEngine(BulletParameters& record, const CFGREADER& block)
{
  record.m_fSpin = readSpread(block, "Spin", 5.0f);
  record.m_fDeviation = block.GetVarFloat("Deviation", 0.2f);
  record.m_iVisibilityArg = block.GetVarInt("VisArg", 0);
  record.m_fEngineThrust = block.GetVarFloat("EngineThrust", 0.0f);
  record.m_fEngineDuration = readSpread(block, "EngineDuration", 2.0f);
  record.m_fEngineEffectStopTime =
    std::max(LEAST_EFFECT_STOP_TIME, block.GetVarFloat("EngineEffectStopTime", 8.0f));
  // Falls back to the deviation read above, so it must be read after it; the reference thrust
  // depends on the engine thrust in the same way.
  record.m_fReferenceDeviation = block.GetVarFloat("ReferenceDeviation", record.m_fDeviation);
  record.m_fReferenceSpin = block.GetVarFloat("ReferenceSpin", 650.0f);
  record.m_fReferenceEngineThrust = block.GetVarFloat("ReferenceEngineThrust", record.m_fEngineThrust);
  record.m_fReferenceEngineDuration = block.GetVarFloat("ReferenceEngineDuration", 0.425f);
  record.m_fReferenceDistance = block.GetVarFloat("ReferenceDistance", 5000.0f);
}

void readRicochet(BulletParameters& record, const CFGREADER& block)
{
  // Running state rather than configuration: it starts from zero whatever the block holds.
  record.m_iHitCount = 0;
  record.m_fDelayedActionTimer = 0.0f;
  readFloats(record, block, RICOCHET, std::size(RICOCHET));
  record.m_fVelDirKRnd = readDegrees(block, "VelDirKRnd", 20.0f);
  record.m_fVelAngMax = readDegrees(block, "VelAngMax", 30.0f);
  record.m_fVelAngMaxRnd = readDegrees(block, "VelAngMaxRnd", 10.0f);
  record.m_fOrientDev = readDegrees(block, "OrientDev", 30.0f);
}
} // namespace

bool readBulletParameters(BulletParameters* record, const CFGREADER* block)
{
  if (!record || !block)
    return false;
  // None of the shared keys draws a random number: the engine spreads below keep their draws.
  readProjectileKeys(*record, *block);
  record->m_fRandomWindFactor = block->GetVarFloat("RNDWindFactor", 0.0f);
  record->m_fRandomWindChangeTime = block->GetVarFloat("RNDWindChangeTimer", 0.0f);
  record->m_uRelease = 0;
  readEngine(*record, *block);
  record->m_bFuseEnabled = true;
  record->m_fReleaseValue = 0.0f;
  readRicochet(*record, *block);
  return true;
}

bool isFuseArmed(const BulletParameters* record)
{
  if (!record)
    return false;
  // The two ways exclude each other through m_bArmByDelay: a delay left of 0 arms nothing on a
  // vane fuse, and a turned vane arms nothing on a delay fuse.
  return (record->m_bVaneArmed && !record->m_bArmByDelay) || (record->m_fArmDelayLeft <= 0.0f && record->m_bArmByDelay);
}
} // namespace SimulationSystem
