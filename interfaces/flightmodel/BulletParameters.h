#pragma once
// A projectile's ballistic record, filled by the system's reader from the projectile's
// configuration and read by the bullet's flight step and the aiming routines.
#include "interfaces/flightmodel/Bullet.h"

#include <cstddef>
#include <cstdint>

namespace TVK
{
struct BulletParameters
{
  float m_fSpin = 5.0f;
  float m_fDeviation = 0.2f;
  float m_fEngineThrust = 0.0f;
  float m_fEngineDuration = 2.0f;
  float m_fEngineEffectStopTime = 8.0f;
  float m_fReferenceDeviation = 0.2f;
  float m_fReferenceSpin = 650.0f;
  float m_fReferenceEngineThrust = 0.0f;
  float m_fReferenceEngineDuration = 0.425f;
  float m_fReferenceDistance = 5000.0f;
  bool m_bNoDirection = true;
  unsigned char m_uRelease = 0;
  // The mission's wind carries the projectile.
  bool m_bWind = false;
  std::uint8_t m_Reserved43[5] = {};
  // The engine keeps 56 bytes per armour record; ours are smaller and the rest is its own.
  ArmorParameters m_Armor[CBullet::ARMOR_PARAMETERS];
  std::uint8_t m_ArmorReserved[5 * 56 - sizeof(ArmorParameters[CBullet::ARMOR_PARAMETERS])] = {};
  float m_fDefaultStartSpeed = 745.0f;
  float m_fMaxDistance = 10000.0f;
  float m_fReleaseValue = 0.0f;
  // kg.
  float m_fMass = 0.0113f;
  float m_fInitialMass = 0.0113f;
  float m_fMassDegradation = 0.0f;
  int m_iMassAnimation = 0;
  int m_iVisibilityArg = 0;
  int m_iSizeArg = 0;
  float m_fSizeArgValue = 0.0f;
  int m_iTracerLengthArg = 0;
  float m_fTracerLengthMinSpeed = 300.0f;
  float m_fTracerLengthMaxSpeed = 1000.0f;
  // Drag: Cx_0 below the critical Mach number, rising to Cx_max at Mach 1, falling to Cx_1 at
  // Mmax and Cx_1 beyond.
  float m_fMkr = 0.73f;
  float m_fMmax = 1.7f;
  float m_fCx0 = 0.194f;
  float m_fCxMax = 0.375f;
  float m_fCx1 = 0.313f;
  // Cross-section, m² (π R², R = 0.00395 m by default).
  float m_fArea = 4.9016699e-05f;
  std::uint8_t m_Reserved404[4] = {};
  float m_fTracerTime = 0.0f;
  float m_fTimeToDestroy = 1.0f;
  bool m_bFuseEnabled = true;
  // A timed fuse: seconds of flight after which the projectile detonates (0: none).
  float m_fFiring0 = 0.0f;
  float m_fFiring1 = 0.0f;
  bool m_bArmByDelay = false;
  float m_fArmDelayLeft = 0.0f;
  float m_fHitDelay = 0.0f;
  char m_sEffects[9][128] = {};
  float m_fKPhi = 0.0f;
  float m_fKPhiAcc = 0.0f;
  float m_fInverseKJ = 1.0f;
  float m_fChangeDirectionMinPeriod = 0.0f;
  float m_fChangeFrequency = 0.0f;
  float m_fChangeAmplitude = 0.0f;
  float m_fVelDecK = 0.0f;
  float m_fVelDecKRnd = 0.1f;
  float m_fVelDirKRnd = 0.34906584f;
  float m_fVelPitchKRnd = 0.2f;
  float m_fVelAngMax = 0.52359878f;
  float m_fVelAngMaxRnd = 0.17453292f;
  float m_fVelXMin = 10.0f;
  float m_fVelXMinRnd = 10.0f;
  float m_fOrientDev = 0.52359878f;
  int m_iHitCount = 0;
  float m_fDelayedActionTimer = 0.0f;
  std::uint8_t m_Reserved1660[12] = {};
  float m_fEngineOn = 0.0f;
  std::uint8_t m_Reserved1676[124] = {};
  float m_fRandomWindFactor = 0.0f;
  float m_fRandomWindChangeTime = 0.0f;
  std::uint8_t m_Reserved1808[20] = {};
  float m_fVaneAngle = 0.0f;
  float m_fVaneAngleToArm = 0.0f;
  bool m_bVaneArmed = false;

  // The drag coefficient at a Mach number.
  double calcCx(double mach) const;
};

// The engine reads the record by these offsets.
static_assert(offsetof(BulletParameters, m_fReferenceDistance) == 36 && offsetof(BulletParameters, m_bNoDirection) == 40 &&
              offsetof(BulletParameters, m_uRelease) == 41 && offsetof(BulletParameters, m_bWind) == 42 &&
              offsetof(BulletParameters, m_Armor) == 48 && offsetof(BulletParameters, m_fDefaultStartSpeed) == 328 &&
              offsetof(BulletParameters, m_fReleaseValue) == 336 && offsetof(BulletParameters, m_fMass) == 340 &&
              offsetof(BulletParameters, m_fInitialMass) == 344 && offsetof(BulletParameters, m_iMassAnimation) == 352 &&
              offsetof(BulletParameters, m_iVisibilityArg) == 356 && offsetof(BulletParameters, m_fSizeArgValue) == 364 &&
              offsetof(BulletParameters, m_iTracerLengthArg) == 368 &&
              offsetof(BulletParameters, m_fTracerLengthMaxSpeed) == 376 && offsetof(BulletParameters, m_fMkr) == 380 &&
              offsetof(BulletParameters, m_fCx1) == 396 && offsetof(BulletParameters, m_fArea) == 400 &&
              offsetof(BulletParameters, m_fTracerTime) == 408 && offsetof(BulletParameters, m_fTimeToDestroy) == 412 &&
              offsetof(BulletParameters, m_bFuseEnabled) == 416 && offsetof(BulletParameters, m_fFiring0) == 420 &&
              offsetof(BulletParameters, m_bArmByDelay) == 428 && offsetof(BulletParameters, m_fArmDelayLeft) == 432 &&
              offsetof(BulletParameters, m_fHitDelay) == 436 && offsetof(BulletParameters, m_sEffects) == 440 &&
              offsetof(BulletParameters, m_fKPhi) == 1592 && offsetof(BulletParameters, m_fInverseKJ) == 1600 &&
              offsetof(BulletParameters, m_fChangeDirectionMinPeriod) == 1604 &&
              offsetof(BulletParameters, m_fChangeAmplitude) == 1612 && offsetof(BulletParameters, m_fVelDecK) == 1616 &&
              offsetof(BulletParameters, m_fVelAngMax) == 1632 && offsetof(BulletParameters, m_fOrientDev) == 1648 &&
              offsetof(BulletParameters, m_iHitCount) == 1652 && offsetof(BulletParameters, m_fDelayedActionTimer) == 1656 &&
              offsetof(BulletParameters, m_fEngineOn) == 1672 && offsetof(BulletParameters, m_fRandomWindFactor) == 1800 &&
              offsetof(BulletParameters, m_fRandomWindChangeTime) == 1804 && offsetof(BulletParameters, m_fVaneAngle) == 1828 &&
              offsetof(BulletParameters, m_fVaneAngleToArm) == 1832 && offsetof(BulletParameters, m_bVaneArmed) == 1836);
} // namespace TVK
