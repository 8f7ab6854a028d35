#pragma once
// An airfield of the mission: a static block of the landscape that keeps the craft that players
// may take there (numbered sets of entries, each with a stock that can grow back), the spawn
// places of its model, the service it offers to friendly craft and a closed flag for the
// coalition balancer. It answers the dogfight spawn exchange with 720-byte spawn records and
// snapshots of its state, and is the control tower of its runway.
#include "collision/blocks/StaticBlock.h"
#include "interfaces/mission/MissionObject.h"
#include "interfaces/mission/PlaneDesc.h"
#include "objects/VehicleMaintenance.h"
#include "mission/RunwayControl.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CGameMission;

struct SAirfieldCraftSlot
{
  // Craft left in the entry; negative is unlimited.
  std::int32_t m_iAvailable = 0;
  // Airfield clock at which the entry last gained or first lost a craft; 0 when not running.
  double m_dLastRenewal = 0.0;
  // The number of the entry's next craft; 0 when the entry does not number its craft.
  std::uint8_t m_uSequence = 0;
};

struct SSpawnPoint
{
  virtual ~SSpawnPoint() = default;
  double m_Position[3] = {};
  double m_Direction[3] = {};
  bool m_bValid = true;
  // Airfield clock until which the place is taken; 0 free.
  double m_dBusyUntil = 0.0;
};

// The payload of a spawn reply, byte for byte; fields not written are the caller's.
#pragma pack(push, 1)
struct SAirfieldSpawnRecord
{
  std::int32_t m_iAirfield;
  std::int32_t m_iSpawnKind;
  std::uint8_t m_uFilled;
  char m_sScript[256];
  std::uint8_t m_Pad0[7];
  double m_Position[3];
  double m_Direction[3];
  std::int32_t m_iCountry;
  std::int32_t m_iValueA;
  std::int32_t m_iStartMode;
  std::uint8_t m_uZero;
  std::uint8_t m_Pad1[3];
  float m_fOne;
  float m_fFifty;
  std::uint8_t m_uFlagB;
  std::uint8_t m_uFlagC;
  std::uint8_t m_uFlagD;
  std::uint8_t m_Pad2;
  std::int32_t m_iValueF;
  float m_fValueH;
  char m_sTextL[64];
  char m_sSkin[256];
  std::int32_t m_iValueI;
  std::uint8_t m_uFlagE;
  std::uint8_t m_uFlagJ;
  std::uint8_t m_uSequence;
  std::uint8_t m_Pad3;
  std::int32_t m_iValueK;
  char m_sTextM[16];
  char m_sTextN[16];
};
#pragma pack(pop)
static_assert(sizeof(SAirfieldSpawnRecord) == 720 && offsetof(SAirfieldSpawnRecord, m_sScript) == 9 &&
                offsetof(SAirfieldSpawnRecord, m_Position) == 272 &&
                offsetof(SAirfieldSpawnRecord, m_Direction) == 296 &&
                offsetof(SAirfieldSpawnRecord, m_iCountry) == 320 && offsetof(SAirfieldSpawnRecord, m_uZero) == 332 &&
                offsetof(SAirfieldSpawnRecord, m_fOne) == 336 && offsetof(SAirfieldSpawnRecord, m_uFlagB) == 344 &&
                offsetof(SAirfieldSpawnRecord, m_iValueF) == 348 && offsetof(SAirfieldSpawnRecord, m_sTextL) == 356 &&
                offsetof(SAirfieldSpawnRecord, m_sSkin) == 420 && offsetof(SAirfieldSpawnRecord, m_iValueI) == 676 &&
                offsetof(SAirfieldSpawnRecord, m_uFlagE) == 680 && offsetof(SAirfieldSpawnRecord, m_uSequence) == 682 &&
                offsetof(SAirfieldSpawnRecord, m_iValueK) == 684 && offsetof(SAirfieldSpawnRecord, m_sTextM) == 688 &&
                offsetof(SAirfieldSpawnRecord, m_sTextN) == 704,
              "the spawn record goes to clients byte for byte");

struct SAirfieldSnapshotEntry
{
  std::int32_t m_iAvailable = 0;
  std::string m_sScript;
  std::int32_t m_iValueF = 0;
  std::int32_t m_iValueG = 0;
  float m_fValueH = 0.0f;
  std::string m_sSkin;
  std::string m_sTextL, m_sTextO, m_sTextP, m_sTextQ, m_sTextM, m_sTextN;
};

struct SAirfieldSnapshot
{
  std::int32_t m_iAirfield = 0;
  std::int32_t m_iCoalition = 0;
  std::int32_t m_iCountry = 0;
  std::int32_t m_iActiveSet = 0;
  std::int32_t m_iChanges = 0;
  bool m_bHydrodrome = false;
  bool m_bClosed = false;
  std::int32_t m_iSpawnKind = 0;
  std::string m_sName;
  double m_Position[3] = {};
  std::vector<SAirfieldSnapshotEntry> m_Entries;
};

// The snapshot as clients read it: 182 bytes and 432 per entry; the receiver frees it.
std::uint8_t* packAirfieldSnapshot(const SAirfieldSnapshot& snapshot, std::int32_t& size);

// It serves the landed craft of its coalition as a maintenance provider.
class CAirfield : public CStaticBlock, public CVehicleMaintenance
{
public:
  static constexpr std::int32_t SNAPSHOT_HEAD = 182;
  static constexpr std::int32_t SNAPSHOT_ENTRY = 432;
  static constexpr double SPAWN_BUSY_SECONDS = 20.0;
  static constexpr double SPAWN_CLEARANCE = 1.1;
  static constexpr std::uint8_t LAST_SEQUENCE = 20;
  static constexpr float RADIO_HEALTH = 0.5f;
  static constexpr std::int32_t MAX_LAND_IDS = 2048;
  // Spawn kinds.
  static constexpr std::int32_t SPAWN_VEHICLES = 2;
  static constexpr std::int32_t SPAWN_AIRCRAFT = 3;

  // reserveSpawn results.
  enum EReserveResult : std::int32_t
  {
    ARS_RESERVED = 0,
    ARS_NO_ENTRY = 1,
    ARS_NO_CRAFT = 2,
    ARS_NO_PLACE = 3,
    ARS_NEUTRAL = 7,
    ARS_CLOSED = 10,
  };

  // Object messages of the tower.
  enum ETowerMessage : std::int32_t
  {
    ATM_TAXI = 4096,
    ATM_TAKEOFF = 4097,
    ATM_MISSION = 4098,
    ATM_RETURN = 4099,
    ATM_APPROACH = 4100,
    ATM_LANDING = 4101,
    ATM_CHART = 4102,
    ATM_LANDED = 4103,
  };
  static constexpr std::int32_t CHART_RECORD = 32;

  CAirfield(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  void simulate(float step) override;
  CVehicleMaintenance* getMaintenance() override { return this; }
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;
  virtual std::int32_t reserveSpawn(std::int32_t index, SAirfieldSpawnRecord& record);
  virtual std::int32_t describeEntry(std::int32_t index, SAirfieldSpawnRecord& record);

  void linkMissionObject(std::int32_t missionObject);
  void loadCraftList(std::int32_t missionObject);
  void setCallSign(std::uint16_t sign, std::uint16_t number);
  bool takeCraft(std::int32_t entry);
  SAirfieldSnapshot& fillSnapshot(SAirfieldSnapshot& snapshot) const;
  bool isOutOfCraft() const;
  bool returnCraft(const char* path);
  void setClosed(bool closed);
  bool acceptsObjectType(std::int32_t type) const;
  std::int32_t collectLandingTargets(std::int32_t* out, std::int32_t capacity) const;

  // The placement block's matrix and position: a static's frame even before its first step.
  Mat4d getPlacementMatrix() const;
  Vec3d getFieldPosition() const { return getPlacementMatrix().getRow3(3); }
  CRunwayControl& getRunway() { return m_Runway; }
  const CRunwayControl& getRunway() const { return m_Runway; }
  std::int32_t getCoalition() const;
  std::int32_t getSpawnKind() const { return m_iSpawnKind; }
  std::int32_t getChangeCounter() const { return m_iChanges; }
  std::int32_t getActiveSet() const { return m_iActiveSet; }
  bool isClosed() const { return m_bClosed; }
  bool getReturnCraft() const { return m_bReturnCraft; }
  bool isHydrodrome() const { return m_bHydrodrome; }
  std::int32_t getMaintenanceRadius() const { return m_iMaintenanceRadius; }
  std::uint16_t getCallSign() const { return m_uCallSign; }
  std::uint16_t getCallNumber() const { return m_uCallNumber; }
  double getClock() const { return m_dClock; }
  float getRadius() const { return m_fRadius; }
  const std::vector<MissionManagerSpace::PlaneDesc>& getCraftList() const { return m_Craft; }
  const std::vector<SAirfieldCraftSlot>& getCraftSlots() const { return m_Slots; }
  const std::vector<std::unique_ptr<SSpawnPoint>>& getSpawnPoints() const { return m_SpawnPoints; }
  const std::set<std::int32_t>& getAcceptedTypes() const { return m_AcceptedTypes; }

protected:
  // The list index of the index-th entry of the active set, or −1.
  std::int32_t activeEntry(std::int32_t index) const;
  // The record's fields of an entry; the position's height and the texts M and N are the class's.
  void fillRecord(const MissionManagerSpace::PlaneDesc& entry, std::uint8_t sequence,
                  SAirfieldSpawnRecord& record) const;
  std::int32_t reserve(std::int32_t index, SAirfieldSpawnRecord& record, bool startHeightOnAirStart);

private:
  void readKeys(const CFGREADER& config);
  // The configuration's "FieldMaintence" levels within the mission's maintenance radius.
  void publishServices();
  MissionManagerSpace::MAirfield* findMissionAirfield(std::int32_t missionObject) const;
  void renewStock();
  void raiseScriptEvent(std::int32_t code);
  void buildSpawnPoints();
  void updateSpawnPoints();
  bool findFreeSpawnPoint(float radius, double position[3], double direction[3]);
  float clearanceRadius(const MissionManagerSpace::PlaneDesc& entry) const;
  // Tower work.
  bool clearRequest(std::int32_t type, std::int32_t ownId, const Vec3d& position) const;
  void speak(const char* phrase, std::int32_t recipient) const;
  void sendChart(CPhysicsBody* requester);
  std::int32_t findEntityId() const;
  CGameMission* findMission() const;

  std::vector<std::unique_ptr<SSpawnPoint>> m_SpawnPoints;
  float m_fRadius = 1000.0f;
  double m_dClock = 0.0;
  bool m_bHydrodrome = false;
  bool m_bReturnCraft = false;
  bool m_bRepair = false, m_bHeal = false, m_bRearm = false, m_bRefuel = false;
  float m_fRepairTime = 4.0f, m_fHealTime = 1.0f, m_fRearmTime = 1.0f, m_fRefuelTime = 1.0f;
  std::int32_t m_iMaintenanceRadius = 0;
  std::uint16_t m_uCallSign = 0;
  std::uint16_t m_uCallNumber = 0;
  bool m_bClosed = false;
  bool m_bDebug = false;
  std::set<std::int32_t> m_AcceptedTypes;
  std::vector<MissionManagerSpace::PlaneDesc> m_Craft;
  std::vector<SAirfieldCraftSlot> m_Slots;
  std::int32_t m_iActiveSet = 0;
  std::int32_t m_iChanges = 0;
  std::int32_t m_iSpawnKind = SPAWN_AIRCRAFT;
  float m_fSpawnRadius = 25.0f;
  CRunwayControl m_Runway;
};

// An airfield variant whose spawn record takes the start height for ground starts, carries no
// texts M and N and never numbers its craft.
class CBotField : public CAirfield
{
public:
  using CAirfield::CAirfield;
  std::int32_t reserveSpawn(std::int32_t index, SAirfieldSpawnRecord& record) override;
  std::int32_t describeEntry(std::int32_t index, SAirfieldSpawnRecord& record) override;
};
} // namespace SimulationSystem
