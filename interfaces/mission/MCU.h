#pragma once
// Script nodes of a mission (MCUs): the translators that stand for world objects and the logic
// nodes the scenario processor runs.
#include "interfaces/mission/MissionObject.h"

#include <cstdint>

namespace MissionManagerSpace
{
// A set of coalitions 0 to 4.
class CoalitionVector
{
public:
  bool hasCoalition(int coalition) const { return coalition >= 0 && coalition < 32 && (m_uMask >> coalition & 1u); }
  void addCoalition(int coalition) { m_uMask |= 1u << coalition; }
  std::vector<int> list() const;

private:
  std::uint32_t m_uMask = 0;
};

class MCUObject : public MissionObject
{
public:
  using MissionObject::MissionObject;

  // Nodes activated after this one.
  int getTargetsCount() const { return int(m_Targets.size()); }
  int getTargetByIndex(int index) const { return index >= 0 && index < getTargetsCount() ? m_Targets[std::size_t(index)] : 0; }
  // Entities (or nodes) this node acts on.
  int getObjectsCount() const { return int(m_Objects.size()); }
  int getObjectByIndex(int index) const { return index >= 0 && index < getObjectsCount() ? m_Objects[std::size_t(index)] : 0; }
  const std::vector<int>& getTargets() const { return m_Targets; }
  const std::vector<int>& getObjects() const { return m_Objects; }
  bool getEnabled() const { return m_bEnabled; }
  void setEnabled(bool enabled) { m_bEnabled = enabled; }
  // The enabled state the mission file gives, restored when the processor starts.
  bool getInitiallyEnabled() const { return m_bInitiallyEnabled; }

  void read(CMissionBlock& block) override;

private:
  std::vector<int> m_Targets;
  std::vector<int> m_Objects;
  bool m_bEnabled = true;
  bool m_bInitiallyEnabled = true;
};

// A node that speaks for something in the world and reports its events.
class MCUTranslatorObject : public MCUObject
{
public:
  struct SEventLink
  {
    // A message id (for a complex trigger: the trigger event code).
    int m_iEvent = 0;
    int m_iTarget = 0;
  };

  using MCUObject::MCUObject;
  const std::vector<SEventLink>& getEvents() const { return m_Events; }

  void read(CMissionBlock& block) override;

private:
  std::vector<SEventLink> m_Events;
};

class MCU_TR_Entity : public MCUTranslatorObject
{
public:
  MCU_TR_Entity() : MCUTranslatorObject(MOT_ENTITY) {}

  int getMissionObjectID() const { return m_iObjectId; }
  void setMissionObjectID(int id) { m_iObjectId = id; }
  MissionObject* getMissionObjectPointer() const { return m_pObject; }
  void setMissionObjectPointer(MissionObject* object) { m_pObject = object; }

  void read(CMissionBlock& block) override;

private:
  int m_iObjectId = 0;
  MissionObject* m_pObject = nullptr;
};

class MCU_TR_CameraOperator : public MCUTranslatorObject
{
public:
  MCU_TR_CameraOperator() : MCUTranslatorObject(MOT_CAMERA_OPERATOR) {}
  int getFov() const { return m_iFov; }
  const CoalitionVector& getCoalitions() const { return m_Coalitions; }
  void read(CMissionBlock& block) override;

private:
  int m_iFov = 90;
  CoalitionVector m_Coalitions;
};

class MCU_TR_AnimationOperator : public MCUTranslatorObject
{
public:
  MCU_TR_AnimationOperator() : MCUTranslatorObject(MOT_ANIMATION_OPERATOR) {}
  const std::string& getConfig() const { return m_sConfig; }
  const std::string& getSoundConfig() const { return m_sSoundConfig; }
  bool getConfigIsFile() const { return m_bConfigIsFile; }
  void read(CMissionBlock& block) override;

private:
  std::string m_sConfig;
  std::string m_sSoundConfig;
  bool m_bConfigIsFile = true;
};

class MCU_TR_InfluenceArea : public MCUTranslatorObject
{
public:
  struct SPoint
  {
    double x = 0;
    double z = 0;
  };
  MCU_TR_InfluenceArea() : MCUTranslatorObject(MOT_INFLUENCE_AREA) {}
  const std::vector<SPoint>& getBoundary() const { return m_Boundary; }
  // Whether (x, z) of a world point lies inside the boundary (even-odd rule; y is not used).
  bool isPointInsideBoundary(const double point[3]) const;
  void read(CMissionBlock& block) override;

private:
  // The edges as flat float arrays about the bounding box's corner, so the test over all of them
  // is one loop without branches that the compiler vectorises.
  void prepareEdges();

  std::vector<SPoint> m_Boundary;
  std::vector<float> m_EdgeZ0, m_EdgeZ1, m_EdgeX0, m_EdgeSlope;
  double m_Min[2] = {}, m_Max[2] = {};
};

class MCU_TR_AI_Poi : public MCUTranslatorObject
{
public:
  MCU_TR_AI_Poi() : MCUTranslatorObject(MOT_AI_POI) {}
  bool getAttractVehicles() const { return m_bAttractVehicles; }
  bool getAttractPlanes() const { return m_bAttractPlanes; }
  bool getAttackAir() const { return m_bAttackAir; }
  bool getAttackGround() const { return m_bAttackGround; }
  bool getAttackGroundTargets() const { return m_bAttackGroundTargets; }
  int getPriority() const { return m_iPriority; }
  float getRadius() const { return m_fRadius; }
  int getPoiType() const { return m_iPoiType; }
  void read(CMissionBlock& block) override;

private:
  bool m_bAttractVehicles = false;
  bool m_bAttractPlanes = false;
  bool m_bAttackAir = false;
  bool m_bAttackGround = false;
  bool m_bAttackGroundTargets = false;
  int m_iPriority = 0;
  float m_fRadius = 1000;
  int m_iPoiType = 0;
};

class MCU_TR_ComplexTrigger : public MCUTranslatorObject
{
public:
  MCU_TR_ComplexTrigger() : MCUTranslatorObject(MOT_COMPLEX_TRIGGER) {}
  const std::vector<std::string>& getObjectScripts() const { return m_Scripts; }
  const std::vector<std::string>& getObjectNames() const { return m_Names; }
  const std::vector<int>& getCountries() const { return m_Countries; }
  bool getCylinder() const { return m_bCylinder; }
  float getRadius() const { return m_fRadius; }
  int getDamageReport() const { return m_iDamageReport; }
  bool getDamageThreshold() const { return m_bDamageThreshold; }
  bool getCheckVehicles() const { return m_bCheckVehicles; }
  bool getCheckPlanes() const { return m_bCheckPlanes; }
  std::uint32_t getEventsFilter() const { return m_uEventsFilter; }
  void read(CMissionBlock& block) override;

private:
  std::vector<std::string> m_Scripts;
  std::vector<std::string> m_Names;
  std::vector<int> m_Countries;
  bool m_bCylinder = false;
  float m_fRadius = 1000;
  int m_iDamageReport = 50;
  bool m_bDamageThreshold = true;
  bool m_bCheckVehicles = false;
  bool m_bCheckPlanes = true;
  std::uint32_t m_uEventsFilter = 0;
};

// Spawns its entities when activated.
class MCU_Spawner : public MCUObject
{
public:
  MCU_Spawner() : MCUObject(MOT_SPAWNER) {}
  int getValue() const { return m_iValue; }
  void read(CMissionBlock& block) override;

private:
  int m_iValue = 0;
};

class MCU_Icon : public MCUTranslatorObject
{
public:
  MCU_Icon() : MCUTranslatorObject(MOT_ICON) {}
  int getIconId() const { return m_iIconId; }
  const CoalitionVector& getCoalitions() const { return m_Coalitions; }
  void read(CMissionBlock& block) override;

private:
  int m_iIconId = 0;
  CoalitionVector m_Coalitions;
};

class MCU_TR_MissionObjective : public MCUTranslatorObject
{
public:
  MCU_TR_MissionObjective() : MCUTranslatorObject(MOT_OBJECTIVE) {}
  int getCoalition() const { return m_iCoalition; }
  int getObjectiveType() const { return m_iObjectiveType; }
  bool getSuccess() const { return m_bSuccess; }
  int getIconType() const { return m_iIconType; }
  void read(CMissionBlock& block) override;

private:
  int m_iCoalition = 0;
  int m_iObjectiveType = 0;
  bool m_bSuccess = true;
  int m_iIconType = 0;
};

// How a subtitle is shown, 28 bytes.
struct SSubtitleInfo
{
  float m_fDuration = 5;
  std::int32_t m_iFontSize = 20;
  std::uint32_t m_uColor = 0xFFFFFFFF;
  std::int32_t m_iHAlign = 0;
  std::int32_t m_iVAlign = 0;
  float m_fX = 0;
  float m_fY = 0;
};
static_assert(sizeof(SSubtitleInfo) == 28);

class MCU_TR_Subtitle : public MCUTranslatorObject
{
public:
  MCU_TR_Subtitle() : MCUTranslatorObject(MOT_SUBTITLE) {}
  const SSubtitleInfo& getSubtitleInfo() const { return m_Info; }
  const CoalitionVector& getCoalitions() const { return m_Coalitions; }
  // The id of the text in the mission's localization table (the subtitle's own id).
  int getTextId() const { return getId(); }
  const std::string& getText() const { return m_sText; }
  void read(CMissionBlock& block) override;

private:
  SSubtitleInfo m_Info;
  CoalitionVector m_Coalitions;
  std::string m_sText;
};

class MCU_Timer : public MCUObject
{
public:
  MCU_Timer() : MCUObject(MOT_TIMER) {}
  // Seconds.
  double getTime() const { return m_dTime; }
  void read(CMissionBlock& block) override;

private:
  double m_dTime = 0;
};

class MCU_Counter : public MCUObject
{
public:
  MCU_Counter() : MCUObject(MOT_COUNTER) {}
  int getCounter() const { return m_iCounter; }
  bool getReset() const { return m_bReset; }
  void read(CMissionBlock& block) override;

private:
  int m_iCounter = 1;
  bool m_bReset = false;
};

class MCU_TR_MissionBegin : public MCUObject
{
public:
  MCU_TR_MissionBegin() : MCUObject(MOT_MISSION_BEGIN) {}
};

class MCU_TR_MissionEnd : public MCUObject
{
public:
  MCU_TR_MissionEnd() : MCUObject(MOT_MISSION_END) {}
  bool getSucceeded() const { return m_bSucceeded; }
  void read(CMissionBlock& block) override;

private:
  bool m_bSucceeded = true;
};

// Activated by the console's "serverinput" with its text.
class MCU_TR_ServerInput : public MCUObject
{
public:
  MCU_TR_ServerInput() : MCUObject(MOT_SERVER_INPUT) {}
  const std::string& getText() const { return m_sText; }
  void read(CMissionBlock& block) override;

private:
  std::string m_sText;
};

// Sends one MSPM_CMD_* command with its arguments to each of its objects.
class MCU_CMD_Command : public MCUObject
{
public:
  MCU_CMD_Command() : MCUObject(MOT_COMMAND) {}
  int getCommand() const { return m_iCommand; }
  int getArg1() const { return m_iArg1; }
  int getArg2() const { return m_iArg2; }
  const std::string& getText() const { return m_sText; }
  // The byte a behaviour or damage order reads at offset 21, where a text would stand.
  bool getFlag() const { return m_bFlag; }
  // A mission object whose world object's id becomes the first argument; 0 for none.
  int getTarget() const { return m_iTarget; }
  void read(CMissionBlock& block) override;

private:
  int m_iCommand = 0;
  int m_iArg1 = 0;
  int m_iArg2 = 0;
  std::string m_sText;
  bool m_bFlag = false;
  int m_iTarget = 0;
};

// MOT_ENABLE or MOT_DISABLE: switches its objects on or off.
class MCU_CMD_Activate : public MCUObject
{
public:
  explicit MCU_CMD_Activate(int type) : MCUObject(type) {}
};

class MCU_CMD_Media : public MCUObject
{
public:
  MCU_CMD_Media() : MCUObject(MOT_MEDIA) {}
  // With a file the node sets the media file; otherwise it sends the media kind.
  const std::string& getFile() const { return m_sFile; }
  int getMediaKind() const { return m_iKind; }
  void read(CMissionBlock& block) override;

private:
  std::string m_sFile;
  int m_iKind = 0;
};

// Orders its objects to land on an airfield entity.
class MCU_CMD_Land : public MCUObject
{
public:
  MCU_CMD_Land() : MCUObject(MOT_LAND) {}
  int getAirfield() const { return m_iAirfield; }
  void read(CMissionBlock& block) override;

private:
  int m_iAirfield = 0;
};

class MCU_CMD_Delete : public MCUObject
{
public:
  MCU_CMD_Delete() : MCUObject(MOT_DELETE) {}
};

class MCU_CMD_NextMission : public MCUObject
{
public:
  MCU_CMD_NextMission() : MCUObject(MOT_NEXT_MISSION) {}
  const std::string& getMissionFile() const { return m_sMission; }
  void read(CMissionBlock& block) override;

private:
  std::string m_sMission;
};

// The node of a "Type" name, or null.
MCUObject* createMCU(const std::string& typeName);
} // namespace MissionManagerSpace
