// The three gun services the aircraft and the turrets share: a gun from its block and type, an
// ammunition belt, and a bullet's muzzle speed. Reports keep the aircraft's operation names.
#include "turrets/GunServices.h"

#include "base/FixedText.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/GunDrawAnimation.h"
#include "interfaces/flightmodel/Randomizer.h"
#include "objects/ObjectWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace SimulationSystem::GunServices
{
namespace
{
constexpr const char* SETTINGS_METHOD = "SimulationSystem::CPlane::initGunSettings";
constexpr const char* BELT_METHOD = "SimulationSystem::CPlane::initGunAmmunitionBelt";
constexpr int GUN_TYPE_TEXT = 80;

// Only reports. Callers decide for themselves whether to return or carry on with the next entry.
void assertion(int line, const char* method)
{
  TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, line, method, "ASSERTE!");
}

// A configuration that holds nothing counts as missing (the factory hands out an empty reader).
bool isEmpty(const CFGREADER* config)
{
  return !config || (config->GetAllVars() == 0 && config->GetAllBlocks() == 0);
}

// The first count values of a variable, when it has that many.
bool readValues(const CFGVARIABLE& variable, double* out, int count)
{
  // All or nothing: with too few values out keeps what it held.
  if (variable.valueCount() < count)
    return false;
  for (int i = 0; i < count; ++i)
    out[i] = variable.getDouble(i);
  return true;
}

// A variable of a key table: its values go to a run of doubles, an int or a bool.
struct SGunKey
{
  const char* m_sName;
  int m_iCount;
  // The target is chosen by the first pointer set, in the order m_pInt, m_pBool, m_pValues. An int
  // or bool entry therefore passes nullptr here, and only its first value is read.
  double* m_pValues;
  int* m_pInt = nullptr;
  bool* m_pBool = nullptr;
};

// Walks every variable of the block in order, so a key given twice takes its later value.
// Answers the positions of the variables that were not in the table.
template <class F>
void readKeys(const CFGREADER& block, const std::vector<SGunKey>& keys, F&& other)
{
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const SGunKey& k) {
      return strcasecmp(k.m_sName, variable.name()) == 0;
    });
    if (key == keys.end())
    {
      // Variables outside the table go to the callback one at a time in block order, which lets
      // the callers pick up text values such as GunType and Name.
      other(variable);
      continue;
    }
    // A variable with too few values is skipped without a report, so the default or an earlier
    // value stays.
    if (variable.valueCount() < key->m_iCount)
      continue;
    if (key->m_pInt)
      *key->m_pInt = variable.getInt(0);
    else if (key->m_pBool)
      *key->m_pBool = variable.getBool(0);
    else
      readValues(variable, key->m_pValues, key->m_iCount);
  }
}

// The aircraft's gun block: the gun type path and the gun's own animation and sound indexes.
void readBlockKeys(const CFGREADER& block, TVK::SGunPerformance& p, char (&gunType)[GUN_TYPE_TEXT])
{
  // The entries point straight into p, so a value is stored as soon as its key is met. Unit
  // conversions have to wait until the whole block is read.
  const std::vector<SGunKey> keys = {
    {"ReLoadingStagesTime", 4, p.m_ReLoadingStagesTime},
    {"BarrelTemperatureDecreaseCorrectionData", 3, p.m_BarrelTemperatureDecreaseCorrectionData},
    {"CarriageAdditionalBulletDispertionAngle", 2, p.m_CarriageAdditionalBulletDispertionAngle},
    {"SafetyLockPositionArgIdx", 1, nullptr, &p.m_iSafetyLockPositionArgIdx},
    {"TriggerPositionArgIdx", 1, nullptr, &p.m_iTriggerPositionArgIdx},
    {"FiringPinPositionArgIdx", 1, nullptr, &p.m_iFiringPinPositionArgIdx},
    {"AmmunitionMovingArgIdx", 1, nullptr, &p.m_iAmmunitionMovingArgIdx},
    {"RoundsInMagazineArgIdx", 1, nullptr, &p.m_iRoundsInMagazineArgIdx},
    {"HideAmmunitionArgIdx", 1, nullptr, &p.m_iHideAmmunitionArgIdx},
    {"ReLoadingArgIdx", 1, nullptr, &p.m_iReLoadingArgIdx},
    {"AzimuthDeviationArgIdx", 1, nullptr, &p.m_iAzimuthDeviationArgIdx},
    {"ElevationDeviationArgIdx", 1, nullptr, &p.m_iElevationDeviationArgIdx},
    {"GunSoundsIdx", 1, nullptr, &p.m_iGunSoundsIdx},
    {"ShotSoundType", 1, nullptr, &p.m_iShotSoundType},
  };
  readKeys(block, keys, [&](const CFGVARIABLE& variable) {
    if (strcasecmp(variable.name(), "GunType") == 0)
      copyFixedText(gunType, variable.text(0));
  });
  // The airflow at which the barrel cools fully is given in km/h and kept as dynamic pressure.
  const double speed = p.m_BarrelTemperatureDecreaseCorrectionData[2] / 3.6;
  // 360 km/h is 100 m/s and becomes 5000 times the air density. The conversion runs whether or not
  // the key was given, so a default is taken as km/h too, and a second pass over the same p would
  // convert it again.
  p.m_BarrelTemperatureDecreaseCorrectionData[2] = 0.5 * TVK::g_AirDensity * speed * speed;
  for (double& angle : p.m_CarriageAdditionalBulletDispertionAngle)
    angle *= TVK::g_DegToRad;
}

// The gun type's configuration. False when it names no model.
bool readTypeKeys(const CFGREADER& type, TVK::SGunPerformance& p)
{
  // In the two arrays of position keys the rows stand for revolver, main manual, reserve manual
  // and auto cocking. CartridgeCaseRelease has no revolver entry, so main manual cocking is index
  // 0 there and not 1.
  const std::vector<SGunKey> keys = {
    {"Gage", 1, &p.m_dCaliber},
    {"Mass", 1, &p.m_dMass},
    {"MassPosition_inGunAxis", 3, p.m_MassPosition},
    {"MOI_inGunAxis", 6, p.m_MOI},
    {"SnappingTime", 1, &p.m_dSnappingTime},
    {"MainManuallyCockingTime", 1, &p.m_dMainManuallyCockingTime},
    {"ReserveManuallyCockingTime", 1, &p.m_dReserveManuallyCockingTime},
    {"AutoCockingTime", 1, &p.m_dAutoCockingTime},
    {"ShotAnimationPeriod", 1, &p.m_dShotAnimationPeriod},
    {"ShotRate", 1, nullptr, &p.m_iShotRate},
    {"FireUnLockedSafetyLockPosition", 1, &p.m_dFireUnLockedSafetyLockPosition},
    {"FireLockedSafetyLockPosition", 1, &p.m_dFireLockedSafetyLockPosition},
    {"FireLockedMaxTriggerPosition", 1, &p.m_dFireLockedMaxTriggerPosition},
    {"FireTriggerPosition", 1, &p.m_dFireTriggerPosition},
    {"FiringPinPositionKeysDuringRevolverCocking", 2, p.m_FiringPinPositionKeys[0]},
    {"FiringPinPositionKeysDuringMainManuallyCocking", 2, p.m_FiringPinPositionKeys[1]},
    {"FiringPinPositionKeysDuringReserveManuallyCocking", 2, p.m_FiringPinPositionKeys[2]},
    {"FiringPinPositionKeysDuringAutoCocking", 2, p.m_FiringPinPositionKeys[3]},
    {"AmmunitionMovingKeysDuringRevolverCocking", 2, p.m_AmmunitionMovingKeys[0]},
    {"AmmunitionMovingKeysDuringMainManuallyCocking", 2, p.m_AmmunitionMovingKeys[1]},
    {"AmmunitionMovingKeysDuringReserveManuallyCocking", 2, p.m_AmmunitionMovingKeys[2]},
    {"AmmunitionMovingKeysDuringAutoCocking", 2, p.m_AmmunitionMovingKeys[3]},
    {"AmmunitionMovingIfCocked", 1, nullptr, nullptr, &p.m_bAmmunitionMovingIfCocked},
    {"CockBeforeReload", 1, nullptr, nullptr, &p.m_bCockBeforeReload},
    {"MainCockingSoundAtAutoCocking", 1, nullptr, nullptr, &p.m_bMainCockingSoundAtAutoCocking},
    {"LoadersRequired", 1, nullptr, nullptr, &p.m_bLoadersRequired},
    {"CartridgeCaseReleaseDuringMainManuallyCocking", 1, &p.m_CartridgeCaseRelease[0]},
    {"CartridgeCaseReleaseDuringReserveManuallyCocking", 1, &p.m_CartridgeCaseRelease[1]},
    {"CartridgeCaseReleaseDuringAutoCocking", 1, &p.m_CartridgeCaseRelease[2]},
    {"CartridgeCasesEjectionPosition", 3, p.m_CartridgeCasesEjectionPosition},
    {"CartridgeCasesEjectionSpeed", 3, p.m_CartridgeCasesEjectionSpeed},
    {"BarrelTemperatureIncreasePerShot", 1, &p.m_dBarrelTemperatureIncreasePerShot},
    {"BarrelTemperatureDecreaseCoefficient", 1, &p.m_dBarrelTemperatureDecreaseCoefficient},
    {"BulletDispertionAngleData", 4, p.m_BulletDispertionAngleData},
    {"BulletSpeedReducingData", 5, p.m_BulletSpeedReducingData},
    {"cockingPauseIfNoLoader", 1, &p.m_dCockingPauseIfNoLoader},
    {"cockingArgPausePhase", 1, &p.m_dCockingArgPausePhase},
  };
  bool named = false;
  readKeys(type, keys, [&](const CFGVARIABLE& variable) {
    // The model name is text and has no place in the table. Other unknown keys of the gun type are
    // passed over without a report.
    if (strcasecmp(variable.name(), "Name") != 0 || variable.valueCount() < 1)
      return;
    copyFixedText(p.m_sModelName, variable.text(0));
    named = true;
  });
  // Degrees and degrees Celsius in the file.
  p.m_BulletDispertionAngleData[0] *= TVK::g_DegToRad;
  p.m_BulletDispertionAngleData[1] *= TVK::g_DegToRad;
  // Subtracting absolute zero turns Celsius into kelvin: 15 - (-273.15) = 288.15. Like the angles
  // above, this must happen exactly once for each read.
  p.m_BulletDispertionAngleData[2] -= TVK::g_AbsoluteNullTemperature;
  p.m_BulletSpeedReducingData[1] -= TVK::g_AbsoluteNullTemperature;
  return named;
}

// Label of a "GunMode" block → the gun's mode, 0 for a label that names none.
int gunModeOfLabel(const char* label)
{
  // The position in this list sets the mode number, from snapping = 1 to reloading = 5, so the
  // order must not change.
  static constexpr const char* LABELS[] = {"snapping", "autococking", "mainmanuallycocking", "reservemanuallycocking",
                                           "reloading"};
  for (int i = 0; i < int(std::size(LABELS)); ++i)
    if (strcasecmp(label, LABELS[i]) == 0)
      return i + 1;
  return 0;
}

// Adds the points of one mode in file order. A block whose label names no mode is dropped without
// a report.
void readGunMode(const CFGREADER& block, TVK::CGunDrawAnimation& animation)
{
  const int mode = gunModeOfLabel(block.GetParam());
  if (mode == 0)
    return;
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    // The point is added inside the condition: the call is reached only for a Point with at least
    // two values. A wrong name, a short entry and a refused point all end in the same report, and
    // the loop goes on.
    if (strcasecmp(variable.name(), "Point") != 0 || variable.valueCount() < 2 ||
        animation.addGunDrawAnimationPoint(mode, variable.getDouble(0), variable.getDouble(1)) != 0)
      assertion(__LINE__, SETTINGS_METHOD);
  }
}

// Builds one animation from its block and always returns it: a refused ID, an unknown key or an
// unknown block is reported but does not stop the reading.
std::unique_ptr<TVK::CGunDrawAnimation> readDrawAnimation(const CFGREADER& block)
{
  auto animation = std::make_unique<TVK::CGunDrawAnimation>();
  // The block's parameter is the ID; atoi gives 0 for text that does not begin with a number.
  if (animation->setID(std::atoi(block.GetParam())) < 0)
    assertion(__LINE__, SETTINGS_METHOD);
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    if (strcasecmp(variable.name(), "SmoothAsPeriodic") == 0)
      animation->m_bSmoothAsPeriodic = variable.getBool(0);
    else if (strcasecmp(variable.name(), "RePlayIfCocked") == 0)
      animation->m_bRePlayIfCocked = variable.getBool(0);
    else
      assertion(__LINE__, SETTINGS_METHOD);
  }
  for (int i = 0; i < block.GetAllBlocks(); ++i)
  {
    const CFGREADER& mode = *block.GetBlock(i);
    if (strcasecmp(mode.GetName(), "GunMode") == 0)
      readGunMode(mode, *animation);
    else
      assertion(__LINE__, SETTINGS_METHOD);
  }
  return animation;
}

// Expects nothing but DrawAnimation blocks in the gun type; others are reported and skipped.
void addDrawAnimations(const CFGREADER& type, TVK::CGun& gun)
{
  for (int i = 0; i < type.GetAllBlocks(); ++i)
  {
    const CFGREADER& block = *type.GetBlock(i);
    if (strcasecmp(block.GetName(), "DrawAnimation") != 0)
    {
      assertion(__LINE__, SETTINGS_METHOD);
      continue;
    }
    // The gun owns an animation it took; a refused one goes with the pointer.
    std::unique_ptr<TVK::CGunDrawAnimation> animation = readDrawAnimation(block);
    if (gun.addGunDrawAnimation(animation.get()) < 0)
      assertion(__LINE__, SETTINGS_METHOD);
    else
      animation.release();
  }
}

// Each entry pairs an animation ID with a draw argument: the values 3 and 27 give argument 27 to
// the animation with ID 3. It has to run after addDrawAnimations, since it searches the animations
// the gun already holds. The pairs come from the aircraft's block, so two guns of one type can use
// different arguments.
void setDrawArguments(const CFGREADER& block, TVK::CGun& gun)
{
  for (int i = 0; i < block.GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *block.GetVar(i);
    if (strcasecmp(variable.name(), "DrawAnimationArgIdx") != 0 || variable.valueCount() < 2)
      continue;
    for (TVK::CGunDrawAnimation* animation : gun.getPointersToGunDrawAnimations())
      if (!animation)
        assertion(__LINE__, SETTINGS_METHOD);
      else if (animation->getID() == variable.getInt(0))
        animation->setDrawArgumentIdx(variable.getInt(1));
  }
}
} // namespace

// Builds a gun from two sources: the aircraft's block, which also names the gun type, and that
// type's configuration. Both fill the same performance record before the gun is initialised from
// it. The gun pointer must be empty on entry, and it stays empty when the block has no variables
// or the type cannot be found.
void initGunSettings(IObjectWorld* owner, CFGREADER* block, std::unique_ptr<TVK::CGun>& gun)
{
  if (!block || gun)
    return assertion(__LINE__, SETTINGS_METHOD);
  if (block->GetAllVars() == 0)
    return;
  TVK::SGunPerformance performance;
  char gunType[GUN_TYPE_TEXT] = {};
  readBlockKeys(*block, performance, gunType);
  // Without an owner or a type name there is no configuration, and the function then leaves
  // quietly, without a report.
  const CFGREADER* type = owner && *gunType ? owner->getObjectConfig(gunType) : nullptr;
  if (isEmpty(type))
    return;
  // A missing model name is reported, yet the gun is still built; the same holds for a failing
  // init below.
  if (!readTypeKeys(*type, performance))
    TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_9, 1, 1, __LINE__, SETTINGS_METHOD,
                                  "Error inside CPlane::initGun(...):\n\nThe Gun model name not initialized!");
  gun = std::make_unique<TVK::CGun>();
  if (gun->init(performance, 0, false) < 0)
    assertion(__LINE__, SETTINGS_METHOD);
  addDrawAnimations(*type, *gun);
  setDrawArguments(*block, *gun);
}

// Fills a belt with one loaded magazine and the reserved ones, each divided from the one before by
// a separator. The belt must be empty on entry and is handed over only when complete, so a failed
// init leaves it null.
void initGunAmmunitionBelt(double caliber, int reservedMagazines, int roundsInMagazine, int misFiresInMagazine,
                            std::unique_ptr<TVK::CAmmunitionBelt>& belt)
{
  if (belt)
    return assertion(__LINE__, BELT_METHOD);
  const int a = reservedMagazines;
  const int r = roundsInMagazine;
  const int m = misFiresInMagazine;
  auto made = std::make_unique<TVK::CAmmunitionBelt>();
  // There are a + 1 magazines of r rounds and a separators between them. With r = 3 and a = 2 that
  // is 3 + 2 * 4 = 11 elements: 9 rounds and 2 separators.
  if (made->init(caliber, r + a * (r + 1)) != 0)
    return assertion(__LINE__, BELT_METHOD);
  // Misfire positions count from the magazine's separator; a shared randomizer is used when
  // the mission made one, else the misfires are spread evenly.
  std::vector<int> misfires;
  TVK::CRandomizer* random = TVK::TSingleton<TVK::CRandomizer>::instance();
  if (m >= 1 && a >= 0)
    for (int k = 0; k <= a; ++k)
    {
      const int s = k * (r + 1);
      // With a randomizer the number of misfires is drawn from 0 to m for each magazine, and min
      // covers a draw of exactly 1. Without one it is m.
      const int c = random ? std::min(m, int(random->getRandom() * float(m + 1))) : m;
      // Random positions run from 1 to r and may repeat, so fewer rounds than c can misfire. The
      // even spread uses whole steps: r = 20 and c = 3 give 20 / 4 = 5, hence positions 5, 10 and
      // 15.
      for (int i = 1; i <= c; ++i)
        misfires.push_back(s + (random ? std::min(r, int(random->getRandom() * float(r)) + 1) : r / (c + 1) * i));
    }
  for (int k = 0; k <= a; ++k)
  {
    const int s = k * (r + 1);
    for (int i = 0; i <= r; ++i)
    {
      // The first magazine has no separator before it, so position 0 is left out and each element
      // index is one below its position. With r = 3 the rounds 1 to 3 go to elements 0 to 2 and
      // the next separator, position 4, to element 3.
      if (s + i == 0)
        continue;
      // Testing i > 0 keeps a separator from being marked as a misfire.
      const bool misfire = i > 0 && std::find(misfires.begin(), misfires.end(), s + i) != misfires.end();
      const int status = i == 0 ? TVK::CAmmunitionBelt::STATUS_SEPARATOR : TVK::CAmmunitionBelt::STATUS_ROUND;
      if (made->loadElement(s + i - 1, status, true, misfire) < 0)
        assertion(__LINE__, BELT_METHOD);
    }
  }
  belt = std::move(made);
}

// Finds the speed of a bullet for one gun. A missing or empty configuration is reported and
// answered with the default; one that lacks both keys gives the default without a report.
double readBulletSpeed(IObjectWorld* owner, const char* gunName, const char* bulletPath)
{
  const CFGREADER* config = owner && bulletPath && *bulletPath ? owner->getObjectConfig(bulletPath) : nullptr;
  if (isEmpty(config))
  {
    assertion(__LINE__, "SimulationSystem::CPlane::readBulletSpeed");
    return DEFAULT_BULLET_SPEED;
  }
  double speed = DEFAULT_BULLET_SPEED;
  // The last matching variable wins, so the order in the file counts: a general speed of 745
  // followed by 820 for this gun gives 820, the reverse order gives 745. Keys ignore case, but the
  // gun name must match exactly.
  for (int i = 0; i < config->GetAllVars(); ++i)
  {
    const CFGVARIABLE& variable = *config->GetVar(i);
    if (strcasecmp(variable.name(), "DefaultBulletSpeed") == 0 && variable.valueCount() >= 1)
      speed = variable.getDouble(0);
    else if (strcasecmp(variable.name(), "BulletSpeed") == 0 && variable.valueCount() >= 2 && gunName &&
             std::strcmp(variable.text(0), gunName) == 0)
      speed = variable.getDouble(1);
  }
  return speed;
}
} // namespace SimulationSystem::GunServices

namespace SimulationSystem
{
// Draws two independent normal values of mean 0 and deviation 1 by the polar method: one is
// returned, the other goes to second. The state is advanced in place, so the same starting state
// repeats the same sequence.
float randomGaussianPair(std::uint32_t& state, float& second)
{
  constexpr double TWO_31 = 2147483648.0;
  constexpr double TWO_62 = TWO_31 * TWO_31 * 1.0;
  std::int32_t x1 = 0;
  std::int32_t x2 = 0;
  float s = 0.0f;
  do
  {
    // Each try takes two steps of a linear congruential generator, which relies on unsigned
    // arithmetic wrapping at 32 bits. The state moves on for rejected tries too, otherwise the
    // loop would repeat the same pair forever.
    const std::uint32_t a = state * 1664525u + 1013904223u;
    const std::uint32_t b = a * 1664525u + 1013904223u;
    state = b;
    x1 = std::int32_t(a);
    x2 = std::int32_t(b);
    // Read as signed and divided by 2^31, the two numbers form a point in the square from -1 to 1,
    // and s is its squared distance from the centre. Points outside the unit circle are drawn
    // again. Multiplying as double avoids integer overflow.
    s = float((double(x1) * x1 + double(x2) * x2) / TWO_62);
  } while (s > 1.0f);
  // At s = 0 the logarithm has no finite value, so both results become 0. For x1 = 2^30 and x2 =
  // 0, s is 0.25, f about 3.33 and second about -1.67.
  const float f = s > 0.0f ? std::sqrt(-2.0f * std::log(s) / s) : 0.0f;
  second = float(-double(x1) * f / TWO_31);
  return float(-double(x2) * f / TWO_31);
}
} // namespace SimulationSystem
