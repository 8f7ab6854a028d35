/*
 * Builds the script nodes of a mission: createMCU picks the class for a type name, and the node's
 * read() then fills it from its block. Each read() calls its base class first, so common keys come
 * before the node's own, and problems are reported to the block instead of being returned.
 * Influence areas also turn their boundary into edge arrays while reading, which the later point
 * tests depend on.
 */
#include "interfaces/mission/MCU.h"

#include "interfaces/mission/MissionBlock.h"
#include "interfaces/mission/MissionMessages.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <strings.h>

namespace MissionManagerSpace
{
namespace
{
constexpr int kIdMax = 0x7FFFFFFF;
// One above the lowest int, so a value in this range can be negated without overflow.
constexpr int kIntMin = -0x7FFFFFFF;

void readCoalitions(CMissionBlock& block, CoalitionVector& out)
{
  std::vector<int> coalitions;
  // The limit of 4 keeps the shift in addCoalition within the mask's 32 bits. Repeated coalitions
  // collapse into one bit.
  block.readInts("Coalitions", coalitions, 0, 4);
  for (int coalition : coalitions)
    out.addCoalition(coalition);
}
} // namespace

std::vector<int> CoalitionVector::list() const
{
  std::vector<int> coalitions;
  // Walks the bits upwards, so the list comes out sorted and without duplicates.
  for (int c = 0; c < 32; ++c)
    if (hasCoalition(c))
      coalitions.push_back(c);
  return coalitions;
}

void MCUObject::read(CMissionBlock& block)
{
  MissionObject::read(block);
  block.readBool("Enabled", m_bEnabled);
  // setEnabled changes only m_bEnabled, so this copy keeps the state from the file for a restart.
  m_bInitiallyEnabled = m_bEnabled;
  // Ids start at 1 because getTargetByIndex and getObjectByIndex answer 0 for an index out of
  // range.
  block.readInts("Targets", m_Targets, 1, kIdMax);
  block.readInts("Objects", m_Objects, 1, kIdMax);
}

void MCUTranslatorObject::read(CMissionBlock& block)
{
  MCUObject::read(block);
  for (const auto& row : block.readRows("OnEvent", 2))
  {
    // Checked before the casts to int below. The first bad row ends the reading of links, but
    // those already stored stay and a derived read() still goes on to its own keys.
    if (row[0] < 0 || row[0] > 0xFFFF || row[1] < 1 || row[1] > kIdMax)
      return block.fail(row.m_uLine, "event link out of range");
    m_Events.push_back(SEventLink{int(row[0]), int(row[1])});
  }
}

void MCU_TR_Entity::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readInt("Object", m_iObjectId, 1, kIdMax);
}

void MCU_TR_CameraOperator::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readInt("Fov", m_iFov, 1, 179);
  readCoalitions(block, m_Coalitions);
}

void MCU_TR_AnimationOperator::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readText("Config", m_sConfig);
  block.readText("SoundConfig", m_sSoundConfig);
  block.readBool("ConfigIsFile", m_bConfigIsFile);
}

void MCU_TR_InfluenceArea::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  for (const auto& row : block.readRows("Boundary", 2))
    m_Boundary.push_back(SPoint{row[0], row[1]});
  // A row error already reported is not followed by a second message about too few points.
  if (block.ok() && m_Boundary.size() < 3)
    block.failBlock("an area needs three boundary points");
  // Runs even after a failure, so prepareEdges must cope with an empty boundary.
  prepareEdges();
}

void MCU_TR_InfluenceArea::prepareEdges()
{
  const std::size_t n = m_Boundary.size();
  // Inverted bounds, so the first point sets all four. With no points they stay inverted and
  // isPointInsideBoundary rejects every position.
  m_Min[0] = m_Min[1] = std::numeric_limits<double>::max();
  m_Max[0] = m_Max[1] = std::numeric_limits<double>::lowest();
  for (const SPoint& point : m_Boundary)
  {
    m_Min[0] = std::min(m_Min[0], point.x);
    m_Min[1] = std::min(m_Min[1], point.z);
    m_Max[0] = std::max(m_Max[0], point.x);
    m_Max[1] = std::max(m_Max[1], point.z);
  }
  m_EdgeZ0.resize(n);
  m_EdgeZ1.resize(n);
  m_EdgeX0.resize(n);
  m_EdgeSlope.resize(n);
  // j trails i and starts at the last point, which closes the polygon. With n = 0, n - 1 wraps
  // around, but the loop never runs.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
  {
    const SPoint& a = m_Boundary[i];
    const SPoint& b = m_Boundary[j];
    // Subtracting in double before narrowing keeps the precision: a float near 100000 has steps of
    // about 0.008, one near 100 of less than 0.00001.
    m_EdgeZ0[i] = float(a.z - m_Min[1]);
    m_EdgeZ1[i] = float(b.z - m_Min[1]);
    m_EdgeX0[i] = float(a.x - m_Min[0]);
    // A level edge is never crossed, whatever its slope.
    m_EdgeSlope[i] = b.z != a.z ? float((b.x - a.x) / (b.z - a.z)) : 0.0f;
  }
}

bool MCU_TR_InfluenceArea::isPointInsideBoundary(const double point[3]) const
{
  // Written as a negated "inside" test so that NaN coordinates, which fail every comparison, are
  // rejected as well.
  if (!(point[0] >= m_Min[0] && point[0] <= m_Max[0] && point[2] >= m_Min[1] && point[2] <= m_Max[1]))
    return false;
  const float x = float(point[0] - m_Min[0]);
  const float z = float(point[2] - m_Min[1]);
  const std::size_t n = m_EdgeZ0.size();
  const float* z0 = m_EdgeZ0.data();
  const float* z1 = m_EdgeZ1.data();
  const float* x0 = m_EdgeX0.data();
  const float* slope = m_EdgeSlope.data();
  unsigned crossings = 0;
  // Counts the edges crossed by a ray towards larger x. For a square from 0 to 10, the point (4,
  // 5) crosses the edge at x = 10 but not the one at x = 0: one crossing, inside. Comparing both
  // ends with the same strict test counts a corner shared by a rising pair of edges once, not
  // twice.
  for (std::size_t i = 0; i < n; ++i)
    crossings += unsigned((z0[i] > z) != (z1[i] > z)) & unsigned(x < x0[i] + (z - z0[i]) * slope[i]);
  return (crossings & 1u) != 0;
}

void MCU_TR_AI_Poi::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readBool("AttractVehicles", m_bAttractVehicles);
  block.readBool("AttractPlanes", m_bAttractPlanes);
  block.readBool("AttackAir", m_bAttackAir);
  block.readBool("AttackGround", m_bAttackGround);
  block.readBool("AttackGroundTargets", m_bAttackGroundTargets);
  block.readInt("Priority", m_iPriority, 0, 100);
  block.readFloat("Radius", m_fRadius, 0, 100000);
  block.readInt("PoiType", m_iPoiType, 0, 255);
}

void MCU_TR_ComplexTrigger::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readTexts("ObjectScripts", m_Scripts);
  block.readTexts("ObjectNames", m_Names);
  block.readInts("Countries", m_Countries, 0, 9999);
  block.readBool("Cylinder", m_bCylinder);
  block.readFloat("Radius", m_fRadius, 0, 100000);
  block.readInt("DamageReport", m_iDamageReport, 0, 100);
  block.readBool("DamageThreshold", m_bDamageThreshold);
  block.readBool("CheckVehicles", m_bCheckVehicles);
  block.readBool("CheckPlanes", m_bCheckPlanes);
  // Read through a signed int limited to non-negative values, so the cast keeps the value and the
  // mask's top bit cannot be set from the file.
  int filter = 0;
  block.readInt("EventsFilter", filter, 0, kIdMax);
  m_uEventsFilter = std::uint32_t(filter);
}

void MCU_Spawner::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readInt("Value", m_iValue, kIntMin, kIdMax);
}

void MCU_Icon::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readInt("IconId", m_iIconId, 0, 0xFFFF);
  readCoalitions(block, m_Coalitions);
}

void MCU_TR_MissionObjective::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readInt("Coalition", m_iCoalition, 0, 4, true);
  block.readInt("ObjectiveType", m_iObjectiveType, 0, 0xFFFF);
  block.readBool("Success", m_bSuccess);
  block.readInt("IconType", m_iIconType, 0, 255);
}

void MCU_TR_Subtitle::read(CMissionBlock& block)
{
  MCUTranslatorObject::read(block);
  block.readText("Text", m_sText, true);
  block.readFloat("Duration", m_Info.m_fDuration, 0, 3600);
  block.readInt("FontSize", m_Info.m_iFontSize, 1, 200);
  // The alpha byte is taken off so that the default fits the signed range read below.
  int color = int(m_Info.m_uColor & 0xFFFFFF);
  block.readInt("Color", color, 0, 0xFFFFFF);
  // Alpha is put back as fully opaque, whatever the file gives: 0xFF8000 becomes 0xFFFF8000.
  m_Info.m_uColor = 0xFF000000u | std::uint32_t(color);
  block.readInt("HAlign", m_Info.m_iHAlign, 0, 2);
  block.readInt("VAlign", m_Info.m_iVAlign, 0, 2);
  readCoalitions(block, m_Coalitions);
}

void MCU_Timer::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readDouble("Time", m_dTime, 0, 1e6, true);
}

void MCU_Counter::read(CMissionBlock& block)
{
  MCUObject::read(block);
  // At least 1, so a counter node cannot ask for zero activations.
  block.readInt("Counter", m_iCounter, 1, 1000000);
  block.readBool("Reset", m_bReset);
}

void MCU_TR_MissionEnd::read(CMissionBlock& block)
{
  // The class derives from MCUObject directly, despite the TR in its name, so no OnEvent links are
  // read.
  MCUObject::read(block);
  block.readBool("Succeeded", m_bSucceeded);
}

void MCU_TR_ServerInput::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readText("Text", m_sText, true);
  if (m_sText.empty() || m_sText.size() > SWorldMessage::TEXT_SIZE)
    block.failKey("Text", "server input text must hold 1 to 127 characters");
}

void MCU_CMD_Command::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readInt("Command", m_iCommand, 0, MSPM_SIZEOF - 1, true);
  // The range alone admits message ids that are not commands. Testing ok() first avoids a second
  // error after a failed read.
  if (block.ok() && !isMSPCommand(m_iCommand))
    block.failKey("Command", "command " + std::to_string(m_iCommand) + " is not a command message");
  block.readInt("Arg1", m_iArg1, kIntMin, kIdMax);
  block.readInt("Arg2", m_iArg2, kIntMin, kIdMax);
  block.readText("Text", m_sText);
  if (m_sText.size() > SWorldMessage::TEXT_SIZE)
    block.failKey("Text", "command text longer than 127 characters");
  block.readBool("Flag", m_bFlag);
  // The flag byte travels where the text would stand, so one command cannot carry both.
  if (m_bFlag && !m_sText.empty())
    block.failKey("Flag", "command with both a text and a flag");
  // Unlike the ids in Targets, 0 is allowed here and stands for no target.
  block.readInt("Target", m_iTarget, 0, kIdMax);
}

void MCU_CMD_Media::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readText("File", m_sFile);
  if (m_sFile.size() > SWorldMessage::TEXT_SIZE)
    block.failKey("File", "media file name longer than 127 characters");
  block.readInt("MediaKind", m_iKind, 0, 6);
}

void MCU_CMD_Land::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readInt("Airfield", m_iAirfield, 1, kIdMax, true);
}

void MCU_CMD_NextMission::read(CMissionBlock& block)
{
  MCUObject::read(block);
  block.readText("Mission", m_sMission, true);
  // An empty name is refused too, so a node that reads without error names some mission.
  if (m_sMission.empty() || m_sMission.size() > SWorldMessage::TEXT_SIZE)
    block.failKey("Mission", "next mission name must hold 1 to 127 characters");
}

// The caller owns the new node, which holds only its defaults until read() is called.
MCUObject* createMCU(const std::string& typeName)
{
  // Built once, on the first call. std::function is needed because each lambda returns its own
  // class's pointer, and a plain function pointer would not convert that to MCUObject*.
  static const struct
  {
    const char* name;
    std::function<MCUObject*()> make;
  } kTypes[] = {
    {"Entity", [] { return new MCU_TR_Entity; }},
    {"CameraOperator", [] { return new MCU_TR_CameraOperator; }},
    {"AnimationOperator", [] { return new MCU_TR_AnimationOperator; }},
    {"InfluenceArea", [] { return new MCU_TR_InfluenceArea; }},
    {"AIPoi", [] { return new MCU_TR_AI_Poi; }},
    {"ComplexTrigger", [] { return new MCU_TR_ComplexTrigger; }},
    {"Spawner", [] { return new MCU_Spawner; }},
    {"Icon", [] { return new MCU_Icon; }},
    {"Objective", [] { return new MCU_TR_MissionObjective; }},
    {"Subtitle", [] { return new MCU_TR_Subtitle; }},
    {"Timer", [] { return new MCU_Timer; }},
    {"Counter", [] { return new MCU_Counter; }},
    {"MissionBegin", [] { return new MCU_TR_MissionBegin; }},
    {"MissionEnd", [] { return new MCU_TR_MissionEnd; }},
    {"ServerInput", [] { return new MCU_TR_ServerInput; }},
    {"Command", [] { return new MCU_CMD_Command; }},
    {"Enable", [] { return new MCU_CMD_Activate(MOT_ENABLE); }},
    {"Disable", [] { return new MCU_CMD_Activate(MOT_DISABLE); }},
    {"Media", [] { return new MCU_CMD_Media; }},
    {"Land", [] { return new MCU_CMD_Land; }},
    {"Delete", [] { return new MCU_CMD_Delete; }},
    {"NextMission", [] { return new MCU_CMD_NextMission; }},
  };
  // Case is ignored, so "timer" and "Timer" both make an MCU_Timer. Enable and Disable share one
  // class and differ only in the type passed to it.
  for (const auto& type : kTypes)
    if (::strcasecmp(type.name, typeName.c_str()) == 0)
      return type.make();
  return nullptr;
}
} // namespace MissionManagerSpace
