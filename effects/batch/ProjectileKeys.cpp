/*
 * Fills a projectile's parameter record from its configuration, giving each key a default to use
 * when it is absent. readProjectileKeys sets the two flags first, then passes the same record
 * through the body, phase and fuse steps and ends with the direction-change values. The drag keys
 * can also be read on their own, either as a separate law or straight into a record.
 */
#include "effects/batch/ProjectileKeys.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/BulletParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Leaves room for the terminator, so each path buffer in the record must hold at least 128
// characters.
constexpr std::size_t PATH_MAX_CHARS = 127;
// The position of a key here is its index in m_sEffects, so reordering the list would move paths
// to other effects.
constexpr const char* EFFECT_KEYS[9] = {"HitDummy", "HitWater", "HitGround", "HitForest", "HitBuilding",
                                        "HitArmor", "HitMetal", "HitMisc",   "Targeting"};
} // namespace

TVK::SDragLaw readDragLaw(const CFGREADER& config)
{
  // The law's own initial values serve as the defaults, so a key that is absent leaves its field
  // unchanged.
  TVK::SDragLaw law;
  law.m_fMkr = config.GetVarFloat("Mkr", law.m_fMkr);
  law.m_fMmax = config.GetVarFloat("Mmax", law.m_fMmax);
  law.m_fCx0 = config.GetVarFloat("Cx_0", law.m_fCx0);
  law.m_fCxMax = config.GetVarFloat("Cx_max", law.m_fCxMax);
  law.m_fCx1 = config.GetVarFloat("Cx_1", law.m_fCx1);
  return law;
}

void readDragKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  const TVK::SDragLaw law = readDragLaw(config);
  record.m_fMkr = law.m_fMkr;
  record.m_fMmax = law.m_fMmax;
  record.m_fCx0 = law.m_fCx0;
  record.m_fCxMax = law.m_fCxMax;
  record.m_fCx1 = law.m_fCx1;
  const float radius = config.GetVarFloat("R", 0.00395f);
  // R is a radius: the default 0.00395 gives an area of about 0.000049.
  record.m_fArea = float(M_PI) * radius * radius;
}

namespace
{
void readPhaseKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  // For a projectile without direction the phase fields keep whatever the record already held.
  if (record.m_bNoDirection)
    return;
  record.m_fKPhi = config.GetVarFloat("KPhi", 0.0f);
  record.m_fKPhiAcc = config.GetVarFloat("KPhiAcc", 0.0f);
  const float inertia = config.GetVarFloat("KJ", 1.0f);
  // Stored inverted, with zero and negative values replaced by 1 to keep the division valid: 4
  // gives 0.25, while 0 and -2 both give 1.
  record.m_fInverseKJ = 1.0f / (inertia > 0.0f ? inertia : 1.0f);
}

void readEffectPaths(TVK::BulletParameters& record, const CFGREADER& config)
{
  for (int i = 0; i < 9; ++i)
  {
    const char* text = config.GetVarString(EFFECT_KEYS[i], "");
    // A longer path is cut without a report: of 200 characters 127 are kept, and the terminator
    // goes to index 127.
    const std::size_t count = std::min(std::strlen(text), PATH_MAX_CHARS);
    std::memcpy(record.m_sEffects[i], text, count);
    record.m_sEffects[i][count] = '\0';
  }
}

void readBodyKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  record.m_fDefaultStartSpeed = config.GetVarFloat("DefaultStartSpeed", 745.0f);
  record.m_fMaxDistance = config.GetVarFloat("MaxDistance", 10000.0f);
  record.m_fMass = record.m_fInitialMass = config.GetVarFloat("Mass", 0.0113f);
  record.m_fMassDegradation = config.GetVarFloat("MassDegradation", 0.0f);
  record.m_iMassAnimation = config.GetVarInt("MassAnimation", 0);
  record.m_iSizeArg = config.GetVarInt("SizeArg", 0);
  record.m_fSizeArgValue = config.GetVarFloat("SizeArgVal", 0.0f);
  readDragKeys(record, config);
  record.m_fTracerTime = config.GetVarFloat("TracerTime", 0.0f);
  record.m_fTimeToDestroy = config.GetVarFloat("TimeToDestroy", 1.0f);
  record.m_fFiring0 = config.GetVarFloat("Firing0", 0.0f);
  record.m_fFiring1 = config.GetVarFloat("Firing1", 0.0f);
}

void readFuseKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  const float armDelay = config.GetVarFloat("FuseArmDelay", 0.0f);
  // Only a positive delay turns on arming by delay; the default of 0 leaves it off.
  record.m_bArmByDelay = armDelay > 0.0f;
  record.m_fArmDelayLeft = armDelay;
  record.m_fHitDelay = config.GetVarFloat("HitDefaultDelay", 0.0f);
  readEffectPaths(record, config);
  TVK::CBullet::readArmorParameters(&config, true, 0, record.m_Armor, true);
}
} // namespace

void readProjectileKeys(TVK::BulletParameters& record, const CFGREADER& config)
{
  // Must be set before readPhaseKeys, which tests it. As the default is true, the phase keys count
  // only when the configuration turns this off.
  record.m_bNoDirection = config.GetVarBoolean("NoDirecion", true);
  record.m_bWind = config.GetVarBoolean("CalcWind", false);
  readBodyKeys(record, config);
  readPhaseKeys(record, config);
  readFuseKeys(record, config);
  record.m_fChangeDirectionMinPeriod = config.GetVarFloat("ChDirMinPeriod", 0.0f);
  record.m_fChangeFrequency = config.GetVarFloat("ChFreq", 0.0f);
  record.m_fChangeAmplitude = config.GetVarFloat("ChAmplitude", 0.0f);
}
} // namespace SimulationSystem
