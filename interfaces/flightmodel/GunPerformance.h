#pragma once
// A gun type's data as the aircraft reads it from the gun-type configuration. Times in seconds,
// angles in radians, temperatures in kelvin, positions and speeds in the gun's axes (x forward).
namespace TVK
{
struct SGunPerformance
{
  char m_sModelName[128] = {};
  double m_dMass = 10.0;
  double m_MassPosition[3] = {};
  double m_MOI[6] = {};
  double m_dCaliber = 7.92;
  double m_dSnappingTime = 0.05;
  double m_dMainManuallyCockingTime = 1.0;
  double m_dReserveManuallyCockingTime = 2.0;
  double m_dAutoCockingTime = 0.5;
  double m_ReLoadingStagesTime[4] = {};
  double m_dShotAnimationPeriod = 0.05;
  double m_dFireUnLockedSafetyLockPosition = 0.0;
  double m_dFireLockedSafetyLockPosition = 1.0;
  double m_dFireLockedMaxTriggerPosition = 0.3;
  double m_dFireTriggerPosition = 0.5;
  // Keys (start, end) along the cocking's progress, per cocking: revolver, main manual, reserve
  // manual, auto.
  double m_FiringPinPositionKeys[4][2] = {};
  double m_AmmunitionMovingKeys[4][2] = {};
  // Progress of the main manual, reserve manual and auto cocking at which a case leaves.
  double m_CartridgeCaseRelease[3] = {};
  double m_CartridgeCasesEjectionPosition[3] = {};
  double m_CartridgeCasesEjectionSpeed[3] = {};
  // Kelvin per shot.
  double m_dBarrelTemperatureIncreasePerShot = 0.0;
  // Newton cooling towards the air, 1/s.
  double m_dBarrelTemperatureDecreaseCoefficient = 0.0;
  // The cooling coefficient × (still-air factor (0: 1) + airflow factor × min(1, q / q_full));
  // q_full is a dynamic pressure, Pa.
  double m_BarrelTemperatureDecreaseCorrectionData[3] = {};
  // Dispersion angle cold, dispersion angle hot, the temperature where it starts growing and the
  // span (K) over which it reaches the hot angle.
  double m_BulletDispertionAngleData[4] = {};
  double m_CarriageAdditionalBulletDispertionAngle[2] = {};
  double m_dReserved = 0.0;
  // The least muzzle-speed factor; the barrel temperature where the speed starts falling; the
  // span (K) to the least factor; the span (K) from that temperature to the jam (the overheat
  // rate runs 0..1 across it); the rate-of-fire factor at the jam (0: the rate stays).
  double m_BulletSpeedReducingData[5] = {};
  double m_dCockingPauseIfNoLoader = 0.0;
  double m_dCockingArgPausePhase = 0.1;
  bool m_bAmmunitionMovingIfCocked = false;
  bool m_bCockBeforeReload = false;
  bool m_bMainCockingSoundAtAutoCocking = false;
  bool m_bLoadersRequired = false;
  // Rounds per minute.
  int m_iShotRate = 600;
  int m_iSafetyLockPositionArgIdx = -1;
  int m_iTriggerPositionArgIdx = -1;
  int m_iFiringPinPositionArgIdx = -1;
  int m_iAmmunitionMovingArgIdx = -1;
  int m_iRoundsInMagazineArgIdx = -1;
  int m_iHideAmmunitionArgIdx = -1;
  int m_iReLoadingArgIdx = -1;
  int m_iAzimuthDeviationArgIdx = -1;
  int m_iElevationDeviationArgIdx = -1;
  int m_iGunSoundsIdx = -1;
  int m_iShotSoundType = -1;
};
} // namespace TVK
