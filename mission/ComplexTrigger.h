#pragma once
// A zone of the mission that watches the objects inside a sphere or an upright cylinder and
// reports what happens to them (appearing, entering, leaving, resting, damage, firing, releases)
// to the mission script as complex trigger events.
#include "base/QuickVector.h"
#include "objects/InfoFlags.h"
#include "objects/StaticBody.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class MissionObject;
}

namespace SimulationSystem
{
class IMissionHost;

// One watched object.
struct STriggerObject
{
  std::int32_t m_iId = 0;
  CPhysicsBody* m_pBody = nullptr; // not owned; null once the object left the world
  // 0 not yet at rest during this stay, 1 has been at rest, 2 its landing was reported.
  std::int32_t m_iState = 0;
  // 2 an aircraft carrying cargo, 1 otherwise; 0 before the first update.
  std::int32_t m_iCargo = 0;
  float m_fAliveTime = 0.0f;
  float m_fRestTime = 0.0f;
  float m_fHealth = 1.0f;
  double m_dRestEventTime = -1.0;
  double m_dReportedHealth = 1.0;
  double m_dParaLandedTime = -1.0;
  std::int32_t m_iShots = 0;
};

// An object released in the world: ammunition, a rocket, a cargo container or a paratrooper.
struct STriggerRelease
{
  std::int32_t m_iId = 0;
  std::int32_t m_iParentId = 0;
  // 0 ammunition, 1 rocket, 3 cargo container, 4 paratrooper.
  std::int32_t m_iKind = 0;
};

class CComplexTrigger : public CStaticBody
{
public:
  using CObjectList = CQuickVector<STriggerObject>;
  using CReleaseList = CQuickVector<STriggerRelease>;

  // Trigger event codes, and the event filter bits that allow them.
  enum ETriggerEvent
  {
    CTE_APPEARED = 57,
    CTE_ENTERED = 58,
    CTE_ENTERED_ALIVE = 59,
    CTE_LEFT = 60,
    CTE_LEFT_ALIVE = 61,
    CTE_VANISHED = 62,
    CTE_VANISHED_ALIVE = 63,
    CTE_AT_REST = 64,
    CTE_VANISHED_AFTER_REST = 65,
    CTE_LANDED = 66,
    CTE_DAMAGE_REPORT = 67,
    CTE_DAMAGED = 68,
    CTE_REPAIRED = 69,
    CTE_DESTROYED = 70,
    CTE_AMMO_RELEASED = 71,
    CTE_ROCKET_RELEASED = 72,
    CTE_FIRED = 73,
    CTE_CARGO_RELEASED = 75,
    CTE_CARGO_DROPPED = 76,
    CTE_PARATROOPER_JUMPED = 77,
    CTE_PARATROOPER_LANDED = 78,
  };
  static std::uint32_t filterBit(std::int32_t code);

  // The near list reaches this far beyond the radius.
  static constexpr double NEAR_MARGIN = 500.0;
  // Commands of the damage component and the guns: health 0..1, shots fired.
  static constexpr std::int32_t HEALTH_COMMAND = 15000;
  static constexpr std::int32_t SHOT_COUNT_COMMAND = 20006;
  static constexpr std::size_t FILTER_TEXT = 255;

  CComplexTrigger(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // Enables the trigger once the body is set up.
  // The world's mission learns of the trigger here and forgets it at deinit.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;

  // Settings of the mission's complex trigger of that id; any other mission object leaves them.
  void loadFromMission(std::int32_t missionObjectId);
  // The object left the world: its records lose their body.
  void forgetObject(std::int32_t id);

  std::int32_t getMissionObjectId() const { return m_iMissionObjectId; }
  double getRadius() const { return m_dRadius; }
  bool isCylinder() const { return m_bCylinder; }
  std::uint32_t getEventsFilter() const { return m_uEventsFilter; }
  const CObjectList& getInside() const { return m_Inside; }
  const CObjectList& getNear() const { return m_Near; }
  const CReleaseList& getReleases() const { return m_Releases; }

  // Texts compare cut to 255 characters, lower-cased, with '\' as '/'.
  static std::string normalisePath(const std::string& text);
  bool matchesPathList(const std::vector<std::string>& list, const std::string& text) const;
  bool matchesCountry(std::int32_t country) const;

private:
  void loadSettings(const MissionManagerSpace::MissionObject* object);
  // Near and inside lists in one walk over the world's bodies.
  void collectObjectsInZone();
  bool isWatched(CPhysicsBody* body) const;
  void collectReleases();
  void carryOverRecords();
  STriggerObject makeRecord(CPhysicsBody* body) const;
  void updateTrackedObjects(float step);
  void raiseVanishEvents();
  // Records in near but not in inside raise code, and code + 1 when alive.
  void raiseCrossingEvents(const CObjectList& records, const CObjectList& near, const CObjectList& inside,
                           std::int32_t code);
  void raiseReleaseEvents();
  // Each code once per gathered object, codes in the order given.
  void raiseGathered(const std::int32_t* codes, const std::vector<std::int32_t>* gathered, int count);
  void raiseEvent(std::int32_t code);

  IMissionHost* m_pHost;
  std::vector<std::string> m_ObjectScripts;
  std::vector<std::string> m_ObjectNames;
  std::vector<std::int32_t> m_Countries;
  bool m_bCylinder = false;
  double m_dRadius = 0.0;
  float m_fDamageReport = 0.0f;
  bool m_bDamageThreshold = false;
  bool m_bCheckVehicles = false;
  bool m_bCheckPlanes = false;
  std::uint32_t m_uEventsFilter = 0;
  std::int32_t m_iMissionObjectId = -1;
  CObjectList m_Near;
  CObjectList m_PrevNear;
  CObjectList m_Inside;
  CObjectList m_PrevInside;
  CReleaseList m_Releases;
  CReleaseList m_PrevReleases;
};
} // namespace SimulationSystem
