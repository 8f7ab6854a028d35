/*
 * Fills mission objects from their blocks in the file and keeps the damage level of each part of a
 * static. The read methods chain: an airfield reads the damageable static's keys first, which in
 * turn reads the common keys, and then adds its own. A value out of range is reported to the block
 * and reading goes on, so the caller learns of the fault from the block and not from read. Part
 * numbers are checked against the size of the level list, which read sets from "Parts".
 */
#include "interfaces/mission/MissionObject.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionBlock.h"

#include <cmath>

namespace MissionManagerSpace
{
namespace
{
// The file gives angles in degrees and the object keeps radians: 90 becomes about 1.5708.
constexpr double kDegrees = M_PI / 180.0;
// Limit for each coordinate in both directions; exactly 1e7 still passes.
constexpr double kFar = 1e7;
} // namespace

void MissionObject::setPosition(double x, double y, double z)
{
  m_Position[0] = x;
  m_Position[1] = y;
  m_Position[2] = z;
}

void MissionObject::setOrientation(float a, float b, float c)
{
  m_Orientation[0] = a;
  m_Orientation[1] = b;
  m_Orientation[2] = c;
}

void MissionObject::read(CMissionBlock& block)
{
  block.readText("Name", m_sName);
  block.readText("Script", m_sScript);
  block.readText("Model", m_sModel);
  block.readDoubles("Position", m_Position, 3);
  for (double coordinate : m_Position)
    if (std::fabs(coordinate) > kFar)
      block.failKey("Position", "position out of range");
  // Read as doubles into a local array, checked in degrees and then stored as float radians. Both
  // -360 and 360 pass, and the angle is not wrapped: -90 is stored as about -1.5708.
  double angles[3] = {};
  block.readDoubles("Orientation", angles, 3);
  for (int i = 0; i < 3; ++i)
  {
    if (std::fabs(angles[i]) > 360.0)
      block.failKey("Orientation", "orientation out of range");
    m_Orientation[i] = float(angles[i] * kDegrees);
  }
  block.readInt("Country", m_iCountry, 0, 9999);
}

void CMaintenanceService::readMaintenance(CMissionBlock& block)
{
  // Row i fills m_bService[i] and m_fTime[i]. The getters use fixed indexes, so the rows must stay
  // in the order repair, reheal, rearm, refuel.
  static const char* const kKeys[4][2] = {{"RepairFriendlies", "RepairTime"},
                                          {"RehealFriendlies", "RehealTime"},
                                          {"RearmFriendlies", "RearmTime"},
                                          {"RefuelFriendlies", "RefuelTime"}};
  for (int i = 0; i < 4; ++i)
  {
    block.readBool(kKeys[i][0], m_bService[i]);
    block.readFloat(kKeys[i][1], m_fTime[i], 0, 86400);
  }
  block.readFloat("MaintenanceRadius", m_fRadius, 0, 100000);
}

float MDamageableStatic::getDamageLevel(int part) const
{
  // The sign is tested before the cast, as a negative part would turn into a huge index.
  return part >= 0 && part < getPartCount() ? m_DamageLevels[std::size_t(part)] : 0.0f;
}

void MDamageableStatic::setDamageLevel(std::int16_t part, float level)
{
  if (part >= 0 && part < getPartCount())
    m_DamageLevels[std::size_t(part)] = level;
}

bool MDamageableStatic::hasDamagedObjects() const
{
  // The exact compare with 0 works because intact parts are set to 0.0f and not computed.
  for (float level : m_DamageLevels)
    if (level != 0.0f)
      return true;
  return false;
}

std::vector<int> MDamageableStatic::getAllDamagedIndexes() const
{
  std::vector<int> parts;
  for (std::size_t i = 0; i < m_DamageLevels.size(); ++i)
    if (m_DamageLevels[i] != 0.0f)
      parts.push_back(int(i));
  return parts;
}

void MDamageableStatic::read(CMissionBlock& block)
{
  MissionObject::read(block);
  block.readBool("DamageThreshold", m_bDamageThreshold);
  block.readInt("DamageReport", m_iDamageReport, 0, 100);
  block.readInt("Durability", m_iDurability, 1, 1000000);
  int parts = 1;
  block.readInt("Parts", parts, 1, 256);
  // Starts all parts intact and fixes getPartCount. With at most 256 parts every index fits the
  // 16-bit part number of setDamageLevel.
  m_DamageLevels.assign(std::size_t(parts), 0.0f);
  // -1 stands for no model. The upper limit here is a plain range; the mission reader's link step
  // checks the number against the model list.
  int resource = -1;
  block.readInt("Resource", resource, -1, 0xFFFF);
  setResourceID(resource);
}

bool MAirfield::checkVPP() const
{
  // Starts at the second point, so an empty chart or a single point gives false. Kinds 0, 2, 2 are
  // valid; 2, 0, 2 are not, as the runway points must be neighbours.
  for (std::size_t i = 1; i < m_Vpp.size(); ++i)
    if (m_Vpp[i - 1].kind == 2 && m_Vpp[i].kind == 2)
      return true;
  return false;
}

void MAirfield::read(CMissionBlock& block)
{
  MDamageableStatic::read(block);
  block.readInt("CallSign", m_iCallSign, 0, 255);
  block.readInt("CallNum", m_iCallNum, 0, 255);
  block.readBool("ReturnPlanes", m_bReturnPlanes);
  block.readBool("Hydrodrome", m_bHydrodrome);
  readMaintenance(block);
  for (const auto& row : block.readRows("Vpp", 3))
  {
    // Rows hold doubles, so a kind such as 2.5 has to be refused before the cast would cut it to
    // 2. The point's z is not in the row and is set to 0.
    if (row[2] < 0 || row[2] > 16 || row[2] != std::floor(row[2]))
      block.fail(row.m_uLine, "runway point kind out of range");
    m_Vpp.push_back(VPPPoint{row[0], row[1], 0.0, std::int32_t(row[2])});
  }
  for (const CFGREADER* plane : block.blocks("Plane"))
  {
    CMissionBlock entry(*plane, block);
    readPlane(entry);
    entry.finish();
  }
}

void MAirfield::readPlane(CMissionBlock& entry)
{
  PlaneDesc desc;
  entry.readInt("Set", desc.m_iSet, 0, 255);
  entry.readInt("Stock", desc.m_iStock, -1, 10000);
  entry.readInt("StartMode", desc.m_iStartMode, 0, 16);
  bool renewable = false;
  entry.readBool("Renewable", renewable);
  desc.m_bRenewable = renewable;
  entry.readInt("RenewalTime", desc.m_iRenewalTime, 0, 86400);
  entry.readDouble("StartHeight", desc.m_dStartHeight, 0, 20000);
  // These limits take every int but the lowest, -2147483648.
  entry.readInt("A", desc.m_iValueA, -0x7FFFFFFF, 0x7FFFFFFF);
  entry.readInt("F", desc.m_iValueF, -0x7FFFFFFF, 0x7FFFFFFF);
  entry.readInt("G", desc.m_iValueG, -0x7FFFFFFF, 0x7FFFFFFF);
  entry.readFloat("H", desc.m_fValueH, -1e9f, 1e9f);
  entry.readInt("I", desc.m_iValueI, -0x7FFFFFFF, 0x7FFFFFFF);
  entry.readInt("K", desc.m_iValueK, -0x7FFFFFFF, 0x7FFFFFFF);
  const struct
  {
    const char* key;
    std::uint8_t* out;
  } bytes[] = {{"FirstSequence", &desc.m_uFirstSequence}, {"B", &desc.m_uFlagB}, {"C", &desc.m_uFlagC},
               {"D", &desc.m_uFlagD}, {"E", &desc.m_uFlagE}, {"J", &desc.m_uFlagJ}};
  // readInt writes an int, so the value passes through a local one; the range 0 to 255 makes the
  // cast to a byte lossless.
  for (const auto& byte : bytes)
  {
    int value = 0;
    entry.readInt(byte.key, value, 0, 255);
    *byte.out = std::uint8_t(value);
  }
  entry.readText("Script", desc.m_sScript, true);
  entry.readText("Skin", desc.m_sSkin);
  // Key i belongs to texts[i], so both lists must keep the same order.
  const char* textKeys[6] = {"L", "M", "N", "O", "P", "Q"};
  std::string* texts[6] = {&desc.m_sTextL, &desc.m_sTextM, &desc.m_sTextN,
                           &desc.m_sTextO, &desc.m_sTextP, &desc.m_sTextQ};
  for (int i = 0; i < 6; ++i)
    entry.readText(textKeys[i], *texts[i]);
  // Planes keep their order in the file.
  m_Planes.push_back(desc);
}
} // namespace MissionManagerSpace
