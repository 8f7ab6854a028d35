#pragma once
// Mission objects: the common part every object and script node has, and the damageable
// statics with the airfield.
#include "interfaces/mission/PlaneDesc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class CMissionBlock;

// Kinds as getType reports them. Iterator type MOT_ALL walks every object.
enum EMissionObjectType
{
  MOT_STATIC = 1,
  MOT_VEHICLE = 2,
  MOT_PLANE = 3,
  MOT_BLOCK = 5,
  MOT_CRATER = 7,
  MOT_TRAIN = 8,
  MOT_AIRFIELD = 9,
  MOT_EFFECT = 10,
  MOT_AEROSTAT = 11,
  MOT_SHIP = 12,
  MOT_FLAG = 13,
  MOT_ALL = 14,
  MOT_TIMER = 15,
  MOT_COUNTER = 16,
  MOT_MISSION_BEGIN = 17,
  MOT_MISSION_END = 18,
  MOT_SERVER_INPUT = 19,
  MOT_COMMAND = 20,
  MOT_ENABLE = 21,
  MOT_DISABLE = 22,
  MOT_MEDIA = 23,
  MOT_LAND = 24,
  MOT_DELETE = 25,
  MOT_NEXT_MISSION = 26,
  MOT_SUBTITLE = 27,
  MOT_ENTITY = 30,
  MOT_CAMERA_OPERATOR = 31,
  MOT_ANIMATION_OPERATOR = 32,
  MOT_ICON = 35,
  MOT_OBJECTIVE = 36,
  MOT_INFLUENCE_AREA = 37,
  MOT_AI_POI = 38,
  MOT_COMPLEX_TRIGGER = 40,
  MOT_SPAWNER = 48,
};

class MissionObject
{
public:
  explicit MissionObject(int type) : m_iType(type) {}
  virtual ~MissionObject() = default;

  int getId() const { return m_iId; }
  void setId(int id) { m_iId = id; }
  int getType() const { return m_iType; }
  const std::string& getName() const { return m_sName; }
  void setName(const std::string& name) { m_sName = name; }
  const std::string& getScript() const { return m_sScript; }
  void setScript(const std::string& script) { m_sScript = script; }
  const std::string& getModelFilename() const { return m_sModel; }
  void setModelFilename(const std::string& model) { m_sModel = model; }
  const double* getPosition() const { return m_Position; }
  void setPosition(double x, double y, double z);
  // Three angles in radians; the second is the yaw.
  const float* getOrientation() const { return m_Orientation; }
  void setOrientation(float a, float b, float c);
  int getCountry() const { return m_iCountry; }
  void setCountry(int country) { m_iCountry = country; }
  // The entity that speaks for this object in the scenario, 0 for none.
  int getLinkedTranslatorId() const { return m_iLinkedTranslator; }
  void setLinkedTranslatorId(int id) { m_iLinkedTranslator = id; }
  // Index of the object's model in the mission's model list; -1 for none.
  int getResourceID() const { return m_iResource; }
  void setResourceID(int resource) { m_iResource = resource; }

  // Reads the object's keys from its block (the reader has read "Kind" or "Type" already).
  virtual void read(CMissionBlock& block);

private:
  int m_iId = 0;
  int m_iType;
  std::string m_sName;
  std::string m_sScript;
  std::string m_sModel;
  double m_Position[3] = {};
  float m_Orientation[3] = {};
  int m_iCountry = 0;
  int m_iLinkedTranslator = 0;
  int m_iResource = -1;
};

// Repair, reheal, rearm and refuel service for friendly craft around an airfield or vehicle.
class CMaintenanceService
{
public:
  bool getRepairFriendlies() const { return m_bService[0]; }
  bool getRehealFriendlies() const { return m_bService[1]; }
  bool getRearmFriendlies() const { return m_bService[2]; }
  bool getRefuelFriendlies() const { return m_bService[3]; }
  float getRepairTime() const { return m_fTime[0]; }
  float getRehealTime() const { return m_fTime[1]; }
  float getRearmTime() const { return m_fTime[2]; }
  float getRefuelTime() const { return m_fTime[3]; }
  float getMaintenanceRadius() const { return m_fRadius; }

protected:
  void readMaintenance(CMissionBlock& block);

private:
  bool m_bService[4] = {};
  float m_fTime[4] = {};
  float m_fRadius = 1000;
};

// Kinds 1, 5 and 9: a static object whose parts can be damaged.
class MDamageableStatic : public MissionObject
{
public:
  explicit MDamageableStatic(int type = MOT_STATIC) : MissionObject(type) {}

  bool getDamageThreshold() const { return m_bDamageThreshold; }
  // Percent.
  int getDamageReport() const { return m_iDamageReport; }
  int getDurability() const { return m_iDurability; }
  // Durability of one part.
  float getAverageDurability() const { return float(m_iDurability); }
  int getPartCount() const { return int(m_DamageLevels.size()); }
  // 0 intact; parts outside the object read 0 and take nothing. Callers hold the objects lock.
  float getDamageLevel(int part) const;
  void setDamageLevel(std::int16_t part, float level);
  bool hasDamagedObjects() const;
  // Parts whose level is not 0, in order.
  std::vector<int> getAllDamagedIndexes() const;

  void read(CMissionBlock& block) override;

private:
  bool m_bDamageThreshold = true;
  int m_iDamageReport = 50;
  int m_iDurability = 10000;
  std::vector<float> m_DamageLevels = std::vector<float>(1, 0.0f);
};

class MAirfield : public MDamageableStatic, public CMaintenanceService
{
public:
  // A runway chart point in the airfield's frame; kind 2 is a runway point.
  struct VPPPoint
  {
    double x = 0;
    double y = 0;
    double z = 0;
    std::int32_t kind = 0;
  };

  MAirfield() : MDamageableStatic(MOT_AIRFIELD) {}

  int getCallSign() const { return m_iCallSign; }
  int getCallNum() const { return m_iCallNum; }
  const std::vector<PlaneDesc>& getPlanes() const { return m_Planes; }
  const std::vector<VPPPoint>& getVPP() const { return m_Vpp; }
  // A chart is valid with at least two points and a pair of consecutive runway points.
  bool checkVPP() const;
  bool getReturnPlanes() const { return m_bReturnPlanes; }
  bool getHydrodrome() const { return m_bHydrodrome; }

  void read(CMissionBlock& block) override;

private:
  void readPlane(CMissionBlock& block);

  int m_iCallSign = 0;
  int m_iCallNum = 0;
  std::vector<PlaneDesc> m_Planes;
  std::vector<VPPPoint> m_Vpp;
  bool m_bReturnPlanes = false;
  bool m_bHydrodrome = false;
};
} // namespace MissionManagerSpace
