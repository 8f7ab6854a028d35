// The gun slots of an owned aircraft from its fitted weapon modes: carriages on the aircraft's
// parts, the guns of their gun types, alternative positions, synchronizers, and the convergence of
// the fixed guns.
#include "aircraft/object/Plane.h"
#include "aircraft/systems/GunBlocks.h"
#include "base/FixedText.h"
#include "effects/ordnance/FiringTable.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/AdditionalElement.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Carriage.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/StaticObject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace SimulationSystem
{
namespace
{
constexpr const char* GUNS_METHOD = "SimulationSystem::CPlane::initGuns";
constexpr const char* GUN_METHOD = "SimulationSystem::CPlane::initGun";
constexpr const char* PARALLAX_METHOD = "SimulationSystem::CPlane::initGunsParallax";
constexpr std::int32_t GUNS_CARGO_INFO_FLAG = 0x100;
constexpr int MAX_PAYLOAD_ARG = 29999;
// The flight model's tolerance for "exactly −1".
constexpr double REARM_TOLERANCE = 1e-4;

// Copies no more values than the variable has, so the remaining elements of out keep what they
// held before, usually the default.
void readVector(const CFGVARIABLE& variable, double* out, int count, double scale = 1.0)
{
  for (int i = 0; i < count && i < variable.valueCount(); ++i)
    out[i] = variable.getDouble(i) * scale;
}

// A cocking or reloading travel: each end within 0..1, and the end not before the start.
void readTravel(const CFGVARIABLE& variable, double (&travel)[2])
{
  for (int i = 0; i < 2; ++i)
  {
    const double value = variable.getDouble(i);
    travel[i] = std::clamp(value, 0.0, 1.0);
    if (travel[i] != value)
      gunAssertion(__LINE__, GUN_METHOD);
  }
  if (travel[1] < travel[0])
  {
    travel[0] = travel[1] = 0.0;
    gunAssertion(__LINE__, GUN_METHOD);
  }
}

// An argument index: below −1 is reported and becomes −1.
std::int32_t readArgIdx(const CFGVARIABLE& variable)
{
  const std::int32_t index = variable.getInt(0);
  if (index >= -1)
    return index;
  gunAssertion(__LINE__, GUN_METHOD);
  return -1;
}
} // namespace

// Runs once to completion. Without a config it returns before setting m_bGunsInitialised, so a
// later call can still do the work.
void CPlane::initGuns()
{
  CFGREADER* config = getConfig();
  if (m_bGunsInitialised || !config)
    return;
  m_bGunsVisualize = config->GetVarBoolean("GunsVisualize", false);
  const std::uint32_t mask = std::uint32_t(m_Options.m_iWeaponMods);
  // The order decides who gets a slot. initGun ignores a block whose slot is already taken, so a
  // gun from a higher mode replaces the same slot's gun from a lower one, and mode 0 only fills
  // what is left. Counting upwards would reverse this.
  for (int n = 31; n >= 0; --n)
  {
    if (!((mask >> n) & 1u))
      continue;
    CFGREADER* mode = findWeaponModeBlock(*config, n, GUNS_METHOD);
    if (!mode)
      continue;
    if (n > 0)
      if (const CFGVARIABLE* arg = mode->GetVar("PlaneModArg"))
      {
        if (arg->getInt(0) < -1)
          gunAssertion(__LINE__, GUNS_METHOD);
        // Assigned without looking at earlier values, so unlike the gun slots, the lowest fitted
        // mode above 0 that has the key decides. A value of -1 becomes 0 without a report;
        // anything lower is reported as well.
        m_iPlaneModArg = std::max(0, arg->getInt(0));
      }
    readWeaponMode(mode);
  }
  // Must wait until the modes have been read, because a reserved slot has to stay taken until
  // then.
  checkGunSlots();
  m_bGunsInitialised = true;
}

// Applies one fitted mode. The two cargo settings overwrite what an earlier mode stored, while the
// blocks add guns, elements and cargo. Problems are reported and reading goes on, so one bad block
// does not stop the rest.
void CPlane::readWeaponMode(CFGREADER* mode)
{
  if (const CFGVARIABLE* time = mode->GetVar("CargoUnloadTime"))
  {
    m_Cargo.m_dDuration = time->getDouble(0);
    if (m_Cargo.m_dDuration < 0.0)
    {
      gunAssertion(__LINE__, GUNS_METHOD);
      m_Cargo.m_dDuration = 0.0;
    }
  }
  if (const CFGVARIABLE* arg = mode->GetVar("PayloadAdditionalArg"))
  {
    m_Cargo.m_iArgument = arg->getInt(0);
    // -1 is accepted as it stands, and a value outside -1 to 29999 is reported and falls back to
    // -1.
    if (m_Cargo.m_iArgument < -1 || m_Cargo.m_iArgument > MAX_PAYLOAD_ARG)
    {
      gunAssertion(__LINE__, GUNS_METHOD);
      m_Cargo.m_iArgument = -1;
    }
  }
  for (int i = 0; i < mode->GetAllBlocks(); ++i)
  {
    CFGREADER* block = mode->GetBlock(i);
    const bool cargo = strcasecmp(block->GetName(), "Cargo") == 0;
    if (strcasecmp(block->GetName(), "Gun") == 0)
    {
      initGun(block);
      continue;
    }
    // Cargo and AdditionalElement blocks share the reading below and part ways only when they are
    // handed to the aeroplane. Blocks with other names are passed over without a report.
    if (!cargo && strcasecmp(block->GetName(), "AdditionalElement") != 0)
      continue;
    SAdditionalElementRecord record;
    initAdditionalElement(block, record);
    TVK::SAdditionalElement element;
    element.m_iItem = record.m_iPart;
    element.m_dMass = record.m_dMass;
    element.m_dCxaS = record.m_dCxaS;
    for (int k = 0; k < 3; ++k)
      element.m_Position[k] = record.m_Position[k];
    if (!m_pAeroplane)
      gunAssertion(__LINE__, GUNS_METHOD);
    else if (!cargo)
    {
      // Success differs between the two calls: attachAdditionalElement fails with a negative
      // result, loadCargo with anything but 0. Cargo passes on only its mass and drag, so the part
      // and position read for it are not used.
      if (m_pAeroplane->attachAdditionalElement(element) < 0)
        gunAssertion(__LINE__, GUNS_METHOD);
    }
    else if (m_pAeroplane->loadCargo(element.m_dMass, element.m_dCxaS) != 0)
      gunAssertion(__LINE__, GUNS_METHOD);
    else if (m_Cargo.m_iState == CARGO_NONE)
    {
      // The first cargo block moves the state from none to loaded and raises the info flag.
      // Further blocks still add their load but leave the state alone; a state other than these
      // two is reported.
      m_Cargo.m_iState = CARGO_LOADED;
      setInfoFlags(getInfoFlags() | GUNS_CARGO_INFO_FLAG);
    }
    else if (m_Cargo.m_iState != CARGO_LOADED)
      gunAssertion(__LINE__, GUNS_METHOD);
  }
}

// Settles the slots after reading: a slot should end with both a carriage and a gun, or with
// neither.
void CPlane::checkGunSlots()
{
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& gun = m_Guns[i];
    const bool carriage = gun.m_pCarriage != nullptr;
    const bool made = gun.m_pGun != nullptr;
    // This is the end of a reservation. If mode 3 reserves gun 2, the gun 2 block of mode 0 is
    // skipped while reading, and here the slot is emptied, so the aircraft flies without that gun.
    if (gun.m_bPresent && !carriage && !made)
    {
      gun.m_bPresent = false;
      std::fill(std::begin(gun.m_WeaponGroups), std::end(gun.m_WeaponGroups), false);
    }
    else if ((gun.m_bPresent && carriage != made) || (!gun.m_bPresent && (carriage || made)))
    {
      TVK::CDebugInfo::errorMessage(gun.m_bPresent ? TVK::RESULT_NOT_CREATED : TVK::RESULT_FAULT_15, 1, 1, __LINE__,
                                    GUNS_METHOD, "Error inside CPlane::initGuns():\n\nThe Gun %i is not initialized properly!",
                                    i);
      gun.m_bPresent = true;
    }
    // The shot counters and the network image go by the slots that hold a gun.
    if (gun.m_bPresent)
      gun.m_bExists = 1;
  }
}

// Builds one slot in a fixed order: the block is read into the slot and the carriage data, the
// carriage is made and attached to its part, and only then is the gun created and attached to the
// carriage. The slot owns both objects; the aeroplane and the carriage are given plain pointers.
void CPlane::initGun(CFGREADER* block)
{
  if (!block || !m_pAeroplane)
    return gunAssertion(__LINE__, GUN_METHOD);
  const int index = std::atoi(block->GetParam());
  if (index < 0 || index >= MAX_GUNS)
  {
    reportGunIndex(__LINE__, GUN_METHOD, index);
    return;
  }
  SPlaneGun& gun = m_Guns[index];
  if (gun.m_bPresent)
    return;
  // Marks the slot without building anything, which is enough to keep lower modes out of it.
  // Unlike the block names, this text is compared with case.
  if (std::strcmp(block->GetVarString("GunType", ""), "Reserved") == 0)
  {
    gun.m_bPresent = true;
    return;
  }
  TVK::SCarriagePerformance carriage;
  // Has to come before the carriage is set up, since it supplies both the data for init and the
  // part that attachCarriage needs.
  readGunBlock(block, gun, carriage);
  if (gun.m_pCarriage)
    return gunAssertion(__LINE__, GUN_METHOD);
  gun.m_pCarriage = std::make_unique<TVK::CCarriage>();
  noteFittedGunSlot(index);
  gun.m_bPresent = true;
  if (gun.m_pCarriage->init(carriage, false) != 0)
    gunAssertion(__LINE__, GUN_METHOD);
  if (m_pAeroplane->attachCarriage(gun.m_iAttachToPart, gun.m_pCarriage.get()) != 0)
    gunAssertion(__LINE__, GUN_METHOD);
  readGunPositions(block, gun);
  if (gun.m_pGun)
    return gunAssertion(__LINE__, GUN_METHOD);
  // May leave the pointer null. The slot then keeps its carriage and its ammunition place, and
  // checkGunSlots reports it.
  initGunSettings(getWorld(), block, gun.m_pGun);
  if (gun.m_pGun)
  {
    copyFixedText(gun.m_sName, gun.m_pGun->getPerformance().m_sModelName);
    gun.m_iBulletsAmmunition = -1;
    gun.m_pGun->m_bElectroTrigger = block->GetVarBoolean("isElectroTrigger", false);
    if (gun.m_pCarriage->attachGun(gun.m_pGun.get()) != 0)
      gunAssertion(__LINE__, GUN_METHOD);
    if (gun.m_pCurrentPosition)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, GUN_METHOD,
                                    "Error inside CPlane::initGun(*pGunBlock):\n\nNon NULL "
                                    "pCurrentGunPositionAndOrientation_ics detected and will be delete!\nGun idx = %i",
                                    index);
      gun.m_pCurrentPosition.reset();
    }
    auto position = std::make_unique<TVK::CStaticObject>();
    // Asked for only after the gun is attached. The object is moved into the slot on success
    // alone, so a failure leaves m_pCurrentPosition null and also skips the synchronizer, the
    // ammunition place and the ejection data.
    if (gun.m_pCarriage->getGunPositionAndOrientation_ics(*position) != 0)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_NOT_CREATED, 1, 1, __LINE__, GUN_METHOD,
                                    "Error inside CPlane::initGun(*pGunBlock):\n\nCurrentGunPositionAndOrientation_ics "
                                    "has not created!\nGun idx = %i",
                                    index);
      return;
    }
    gun.m_pCurrentPosition = std::move(position);
    for (int i = 0; i < block->GetAllBlocks(); ++i)
      if (strcasecmp(block->GetBlock(i)->GetName(), "Synchronizer") == 0)
        readSynchronizer(block->GetBlock(i), *gun.m_pGun);
  }
  readAmmunitionPlace(block, gun);
  if (gun.m_pGun)
    gun.m_pGun->getCartridgeCasesEjectionData(gun.m_GunEjectionPosition, gun.m_GunEjectionSpeed);
}

// Sorts the block's variables into the slot and the carriage data. They are taken in block order,
// so a repeated key overwrites the earlier value.
void CPlane::readGunBlock(CFGREADER* block, SPlaneGun& gun, TVK::SCarriagePerformance& c)
{
  // The case numbers below are positions in this list, counted from 0, so a key inserted in the
  // middle shifts the cases after it. The number after a colon is how many values the key needs.
  static const SCFGList KEYS(
    "AttachToPart;DamageConvex;ProbabilityOfHit:1;CarriagePosition:3;CarriageYawPitchRoll:3;CarriageMass:1;"
    "CarriageMassPosition_inCarriageAxis:3;CarriageMOI_inCarriageAxis:6;CarriageCxaS:1;CarriageDragPosition:3;"
    "DefaultGunPosition:3;DefaultGunYawPitchRoll:3;DefaultGunCxaS:1;DefaultGunDragPosition:3;GunPositionArgIdx:1;"
    "GunPositionArgKeys:2;GunMovingSoundIdx:1;GunMovingTime:3;CockingPosition:2;ReLoadingPosition:2;"
    "CartridgeCasesEjection:1;CartridgeCasesEjectionPosition:3;CartridgeCasesEjectionSpeed:3;"
    "MaxReservedMagazines:1;AfterServiceOperationDelay:1;ReArmTime:1;WeaponGroupCommon:1;WeaponGroup1:1;"
    "WeaponGroup2:1;WeaponGroup3:1;FireButtonArgIdx:1;CartridgesTotalArgIdx:1;ReservedMagazinesArgIdx:1;"
    "FlashAnimationGroup:1;FlashAnimationArgIdx:1;IsOnlyMechanicalManualCocking:1;IsTwoManualCockingMethods:1");
  double ejection[2][3] = {};
  bool ownEjection = false;
  for (int i = 0; i < block->GetAllVars(); ++i)
  {
    const CFGVARIABLE& v = *block->GetVar(i);
    const int id = block->GetVarID(i, KEYS);
    // Unknown keys and keys with too few values are skipped without a report, and the field keeps
    // its default. A key listed without a number still needs one value.
    if (id < 0 || v.valueCount() < std::max(1, KEYS.count(std::size_t(id))))
      continue;
    switch (id)
    {
    case 0: gun.m_iAttachToPart = findPartIndex(v.text(0)); break;
    case 1: copyFixedText(gun.m_sDamageConvex, v.text(0)); break;
    case 2:
      gun.m_dProbabilityOfHit = v.getDouble(0);
      if (gun.m_dProbabilityOfHit < 0.0 || gun.m_dProbabilityOfHit > 1.0)
      {
        gunAssertion(__LINE__, GUN_METHOD);
        gun.m_dProbabilityOfHit = 0.0;
      }
      break;
    case 3: readVector(v, c.m_Position, 3); break;
    case 4: readVector(v, c.m_YawPitchRoll, 3, TVK::g_DegToRad); break;
    case 5:
      c.m_dMass = v.getDouble(0);
      if (c.m_dMass < 0.0)
        gunAssertion(__LINE__, GUN_METHOD);
      break;
    case 6: readVector(v, c.m_MassPosition, 3); break;
    case 7: readVector(v, c.m_MOI, 6); break;
    case 8: c.m_dCxaS = v.getDouble(0); break;
    case 9: readVector(v, c.m_DragPosition, 3); break;
    case 10: readVector(v, c.m_DefaultGunPosition, 3); break;
    case 11: readVector(v, c.m_DefaultGunYawPitchRoll, 3, TVK::g_DegToRad); break;
    case 12: c.m_dDefaultGunCxaS = v.getDouble(0); break;
    case 13: readVector(v, c.m_DefaultGunDragPosition, 3); break;
    case 14: c.m_iGunPositionArgIdx = v.getInt(0); break;
    case 15: readVector(v, c.m_GunPositionArgKeys, 2); break;
    case 16: c.m_iGunMovingSoundIdx = v.getInt(0); break;
    case 17: readVector(v, c.m_GunMovingTime, 3); break;
    case 18: readTravel(v, gun.m_CockingPosition); break;
    case 19: readTravel(v, gun.m_ReloadingPosition); break;
    case 20: gun.m_bCartridgeCasesEjection = v.getBool(0); break;
    case 21:
    case 22:
      // Index 0 is the position and 1 the speed. They are only collected here, because the
      // conversion needs m_iAttachToPart, which may stand later in the block.
      readVector(v, ejection[id - 21], 3);
      ownEjection = true;
      break;
    case 23:
      gun.m_iMaxReservedMagazines = v.getInt(0);
      if (gun.m_iMaxReservedMagazines < 0)
      {
        gunAssertion(__LINE__, GUN_METHOD);
        gun.m_iMaxReservedMagazines = 0;
      }
      break;
    case 24: gun.m_dAfterServiceOperationDelay = v.getDouble(0); break;
    case 25:
      gun.m_dReArmTime = v.getDouble(0);
      if (gun.m_dReArmTime < 0.0)
      {
        // A negative time is stored as exactly -1, and only one that was not meant as -1 is
        // reported: -1.00005 passes quietly, -5 is reported.
        if (std::fabs(gun.m_dReArmTime + 1.0) > REARM_TOLERANCE)
          gunAssertion(__LINE__, GUN_METHOD);
        gun.m_dReArmTime = -1.0;
      }
      break;
    case 26:
    case 27:
    case 28:
    // The four group keys stand next to each other in KEYS, so id - 26 gives 0 for
    // WeaponGroupCommon and 1 to 3 for the numbered groups.
    case 29: gun.m_WeaponGroups[id - 26] = v.getBool(0); break;
    case 30: gun.m_iFireButtonArgIdx = v.getInt(0); break;
    case 31: gun.m_iCartridgesTotalArgIdx = v.getInt(0); break;
    case 32: gun.m_iReservedMagazinesArgIdx = readArgIdx(v); break;
    case 33:
      gun.m_iFlashAnimationGroup = v.getInt(0);
      if (gun.m_iFlashAnimationGroup < -1 || gun.m_iFlashAnimationGroup > 5)
      {
        gunAssertion(__LINE__, GUN_METHOD);
        gun.m_iFlashAnimationGroup = -1;
      }
      break;
    case 34: gun.m_iFlashAnimationArgIdx = readArgIdx(v); break;
    case 35: gun.m_bIsOnlyMechanicalManualCocking = v.getBool(0); break;
    case 36: gun.m_bIsTwoManualCockingMethods = v.getBool(0); break;
    default: break;
    }
  }
  // Either key alone is enough to turn off the gun type's ejection data; the one left out is then
  // converted as a zero vector. If a conversion fails, the slot keeps the value it had.
  if (!ownEjection)
    return;
  gun.m_bEjectionFromGunType = false;
  TVK::CVector3D out;
  if (m_pAeroplane->calcPosition_icsByPosition_acs(gun.m_iAttachToPart, TVK::CVector3D(ejection[0]), out) == 0)
    out.toArray(gun.m_EjectionPosition);
  if (m_pAeroplane->calcVector3D_icsByVector3D_acs(gun.m_iAttachToPart, TVK::CVector3D(ejection[1]), out) == 0)
    out.toArray(gun.m_EjectionVelocity);
}

void CPlane::readGunPositions(CFGREADER* block, SPlaneGun& gun)
{
  for (int i = 0; i < block->GetAllBlocks(); ++i)
  {
    CFGREADER* sub = block->GetBlock(i);
    // Synchronizers need the gun, which does not exist yet at this point; initGun reads them once
    // it has been attached.
    if (strcasecmp(sub->GetName(), "Synchronizer") == 0)
      continue;
    if (strcasecmp(sub->GetName(), "AdditionalGunPosition") != 0)
    {
      gunAssertion(__LINE__, GUN_METHOD);
      continue;
    }
    TVK::SGunPosition position;
    // Passing the current value as the default keeps the preset stage when the key is absent. The
    // vectors below likewise keep their presets.
    position.m_iStage = sub->GetVarInt("Stage", position.m_iStage);
    if (const CFGVARIABLE* v = sub->GetVar("GunPosition", 3))
      readVector(*v, position.m_Position, 3);
    if (const CFGVARIABLE* v = sub->GetVar("GunYawPitchRoll", 3))
      readVector(*v, position.m_YawPitchRoll, 3, TVK::g_DegToRad);
    position.m_dCxaS = sub->GetVarDouble("GunCxaS", 0.0);
    if (const CFGVARIABLE* v = sub->GetVar("GunDragPosition", 3))
      readVector(*v, position.m_DragPosition, 3);
    if (gun.m_pCarriage->addGunPosition(position) != 0)
      gunAssertion(__LINE__, GUN_METHOD);
  }
}

void CPlane::readSynchronizer(CFGREADER* block, TVK::CGun& gun)
{
  // A gun takes one synchronizer, so a second block is reported and changes nothing.
  if (gun.getPointerToSynchronizer())
    return gunAssertion(__LINE__, GUN_METHOD);
  gun.createSynchronizer();
  TVK::CSynchronizer* synchronizer = gun.getPointerToSynchronizer();
  if (!synchronizer)
    return gunAssertion(__LINE__, GUN_METHOD);
  TVK::CEngine* engine = m_pAeroplane->getPointerToEngine(std::atoi(block->GetParam()));
  if (!engine)
    return gunAssertion(__LINE__, GUN_METHOD);
  // Ties the firing to the airscrew of the engine whose number is the block's parameter.
  synchronizer->setPointerToAirscrew(engine->getPointerToAirscrew());
  for (int i = 0; i < block->GetAllVars(); ++i)
  {
    const CFGVARIABLE& v = *block->GetVar(i);
    if (strcasecmp(v.name(), "minRPM") == 0 && v.valueCount() >= 1)
    {
      if (synchronizer->setMinRPM(v.getDouble(0)) < 0)
        gunAssertion(__LINE__, GUN_METHOD);
    }
    else if (strcasecmp(v.name(), "Point") != 0 || v.valueCount() < 2 ||
             synchronizer->addSynchronizerPoint(v.getDouble(0) * TVK::g_DegToRad, v.getDouble(1)) != 0)
      gunAssertion(__LINE__, GUN_METHOD);
  }
}

void CPlane::readAmmunitionPlace(CFGREADER* block, SPlaneGun& gun)
{
  gun.m_iAmmunitionAttachToPart = findPartIndex(block->GetVarString("AmmunitionAttachToPart", ""));
  double position[3] = {};
  if (const CFGVARIABLE* v = block->GetVar("AmmunitionPosition", 3))
    readVector(*v, position, 3);
  TVK::CVector3D out;
  // Without a known part the slot's ammunition position stays as it was. With a part but no
  // AmmunitionPosition, the part's conversion is applied to the point 0, 0, 0.
  if (gun.m_iAmmunitionAttachToPart >= 0 &&
      m_pAeroplane->calcPosition_icsByPosition_acs(gun.m_iAmmunitionAttachToPart, TVK::CVector3D(position), out) == 0)
    out.toArray(gun.m_AmmunitionPosition);
}

TVK::RESULT CPlane::reportGunIndex(int line, const char* method, int gun) const
{
  return TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, line, method,
                                       "Gun index is out of range: [0...%i]!\nnumGun = %i\nAirplane model name: \"%s\"",
                                       MAX_GUNS - 1, gun, getModelName());
}

// Turns the fixed guns so that their fire meets the sight line at m_fParallaxDistance ahead of the
// gunsight. It works only after the payload is set and while the dirty flag is up, so calling it
// again without a change costs nothing.
TVK::RESULT CPlane::initGunsParallax()
{
  if (!m_bPayloadSet || !m_Options.m_bGunsParallaxDirty)
    return TVK::RESULT_NOTHING_TO_DO;
  if (!m_pAeroplane)
    return TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, PARALLAX_METHOD,
                                         "The pointer to the Airplane is NULL!\n\nAirplane class name: \"%s\"",
                                         getClassName());
  for (int i = 0; i < MAX_GUNS; ++i)
  {
    SPlaneGun& gun = m_Guns[i];
    // A gun on a movable carriage has no fixed direction to correct, so it is left alone, as are
    // empty slots.
    if (!gun.m_bPresent || (gun.m_pCarriage && gun.m_pCarriage->isGunMovable()))
      continue;
    if (!gun.m_pCurrentPosition)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, PARALLAX_METHOD,
                                    "The pointer to the Gun %i current position and orientation (in the Item) is "
                                    "NULL!\n\nAirplane model name: \"%s\"",
                                    i, getModelName());
      continue;
    }
    const std::int32_t ammunition = gunAmmunitionIndex(i);
    if (ammunition < 0 || ammunition >= MAX_GUN_AMMUNITIONS)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, PARALLAX_METHOD,
                                    "iGunAmmunIdx of Gun %i is out of range: [0...%i]!\niGunAmmunIdx = %i\nAirplane "
                                    "model name: \"%s\"",
                                    i, MAX_GUN_AMMUNITIONS - 1, ammunition, getModelName());
      continue;
    }
    // Keeps the index inside the path array: a negative bullet index uses the first bullet's
    // table.
    const int bullet = std::clamp(gun.m_iBulletIndex, 0, SGunAmmunition::BULLETS - 1);
    auto table = std::make_unique<SFiringTable>();
    const bool loaded = table->load(m_GunAmmunitions[ammunition].m_FiringTablePath[bullet]);
    // A missing table is reported but does not end the work for this gun; it still gets its yaw,
    // with an elevation of 0.
    if (!loaded)
      TVK::CDebugInfo::errorMessage(TVK::RESULT_MISSING_OBJECT, 1, 1, __LINE__, PARALLAX_METHOD,
                                    "Can not get the ballistics spreadsheet for bullet \"%s\"!\niGun %i\niGunAmmunIdx = "
                                    "%i\nAirplane model name: \"%s\"",
                                    m_GunAmmunitions[ammunition].m_BulletPath[bullet], i, ammunition, getModelName());
    TVK::CVector3D position;
    m_pAeroplane->calcPosition_acsByPosition_ics(gun.m_iAttachToPart, gun.m_pCurrentPosition->getPosition(), position);
    // Offsets from the gun to the aiming point, with x forward. With the sight at x = 1, the gun
    // at x = 2 and a distance of 300, dx is 299; a dz of 2 then gives a yaw of atan(2/299), about
    // 0.38 degrees.
    const double dx = m_GunsightPosition[0] - position.x + m_fParallaxDistance;
    const double dy = m_GunsightPosition[1] - position.y;
    const double dz = m_GunsightPosition[2] - position.z;
    // The point must lie ahead of the gun: dx is the divisor for the yaw below, and atan cannot
    // tell a point behind from one in front.
    if (dx <= 0.0)
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_15, 1, 1, __LINE__, PARALLAX_METHOD,
                                    "Horizontal distance from Gun %i to the Target = %f meters!\n\nAirplane model "
                                    "name: \"%s\"",
                                    i, dx, getModelName());
      continue;
    }
    // The elevation is 0 without a table or a row that reaches the point.
    double elevation = 0.0, time = 0.0;
    // The table is asked with the distance along the ground and the height difference, and answers
    // in degrees. The reset drops anything a failed lookup may have written.
    if (!loaded || !table->lookup(std::sqrt(dx * dx + dz * dz), dy, elevation, time))
      elevation = 0.0;
    TVK::CStaticObject aimed;
    aimed.setPosition(position);
    aimed.getOrientation().setYaw(std::atan(dz / dx));
    aimed.getOrientation().setPitch(elevation * TVK::g_DegToRad);
    aimed.getOrientation().setRoll(0.0);
    // The angles go into the matrix first and the matrix into the quaternion; in the other order
    // the quaternion would come from the old matrix.
    aimed.getOrientation().updateRotationMatrixByAngles();
    aimed.getOrientation().updateQuaternionByRotationMatrix();
    // Converts back to the part's axes, in which m_pCurrentPosition is kept. Only the direction is
    // meant to change, since the gun's own position was taken from the same object.
    m_pAeroplane->calcStaticObject_icsByStaticObject_acs(gun.m_iAttachToPart, aimed, *gun.m_pCurrentPosition);
  }
  // Cleared even when some guns were skipped with an error, so they are not tried again until the
  // flag is set anew. The return for a missing aeroplane leaves it up.
  m_Options.m_bGunsParallaxDirty = false;
  return TVK::RESULT_OK;
}
} // namespace SimulationSystem
