#pragma once
// The mission object as the simulation thread calls it: server state, slot table, player
// records, lobby time and refused personages, and the per-frame hooks. The rules of the game
// types build on it. It is the world's one replicated mission object (type GOT_MISSION).
#include "objects/NetSimulated.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
// Mission server states.
enum
{
  GMS_IDLE = 0,
  GMS_LOBBY = 1,
  GMS_STARTED_ASSIGNS = 2,
  GMS_STARTED_GROUPSINIT = 3,
  GMS_STARTED = 4,
  GMS_REPORT = 5,
  GMS_END = 6,
  GMS_SHUTDOWN = 7,
};

// One entry of the slot table, 12 bytes.
struct SMissionSlot
{
  // -1 while the slot is free.
  std::int16_t m_iOccupant = -1;
  std::uint8_t m_Reserved[2] = {};
  // The slot's object in the mission library.
  std::int32_t m_iObjectId = 0;
  std::uint8_t m_Extra[4] = {};
};
static_assert(sizeof(SMissionSlot) == 12);

// The mission's player list entry, 280 bytes, little-endian.
struct SPlayerRecord
{
  // 0 is the server's own client; the low 10 bits are the client's net index.
  std::int32_t m_iClientId = 0;
  std::uint8_t m_Reserved1[4] = {};
  // 0 spectator, 1 ready or in the game.
  std::int8_t m_iState = 0;
  std::uint8_t m_Reserved2 = 0;
  std::int16_t m_iPing = 0;
  // A ban zeroes both.
  std::int16_t m_iBan = 0;
  std::int16_t m_iBanSecond = 0;
  std::uint8_t m_Reserved3[10] = {};
  char m_sUserId[37] = {};
  char m_sName[128] = {};
  char m_sPersonageId[37] = {};
  std::uint8_t m_Reserved4[52] = {};
};
static_assert(sizeof(SPlayerRecord) == 280 && offsetof(SPlayerRecord, m_iState) == 8 &&
              offsetof(SPlayerRecord, m_iPing) == 10 && offsetof(SPlayerRecord, m_iBan) == 12 &&
              offsetof(SPlayerRecord, m_sUserId) == 26 && offsetof(SPlayerRecord, m_sName) == 63 &&
              offsetof(SPlayerRecord, m_sPersonageId) == 191);

class CGameMission : public CNetSimulated
{
public:
  static constexpr int MAX_SLOTS = 128;
  static constexpr std::size_t PERSONAGE_ID_LENGTH = 36;

  CGameMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // Per-frame hooks: the mission library again, the view, one step.
  virtual void attachMissionManager(void* manager) { m_pMissionManager = manager; }
  virtual void setViewPosition(const double position[3]);
  virtual void setViewMatrix(const double matrix[16]);
  void update(double dt) override { ++m_iUpdates; }
  // World events: a peer's player left, an object arrived with another peer's packet (null when
  // none could be made), an object left the world.
  virtual void onPlayerQuit(int netIndex) {}
  virtual void onRemoteObjectCreated(CGameObject* object) {}
  virtual void onObjectRemoved(CGameObject* object) {}
  // The record of a net index (the low 10 bits of the client id), or null.
  SPlayerRecord* findPlayer(int netIndex);

  std::int32_t getState() const { return m_iState; }
  void setState(std::int32_t state) { m_iState = state; }
  // States 1 to 4: lobby and in play.
  bool isInPlay() const { return m_iState >= GMS_LOBBY && m_iState <= GMS_STARTED; }
  std::int32_t getMissionType() const { return m_iMissionType; }
  void setMissionType(std::int32_t type) { m_iMissionType = type; }

  const SMissionSlot* getSlots() const { return m_Slots; }
  SMissionSlot* editSlots() { return m_Slots; }
  std::int16_t getSlotCount() const { return m_iSlotCount; }
  // Clamped to 0..128.
  void setSlotCount(int count);

  std::vector<SPlayerRecord>& getPlayers() { return m_Players; }
  const std::vector<SPlayerRecord>& getPlayers() const { return m_Players; }

  // Seconds.
  float getLobbyTime() const { return m_fLobbyTime; }
  void setLobbyTime(float seconds) { m_fLobbyTime = seconds; }
  // At most 36 characters are kept; false when the id was there already.
  bool addRefusedPersonage(const char* personageId);
  const std::vector<std::string>& getRefusedPersonages() const { return m_RefusedPersonages; }

  const double* getViewPosition() const { return m_ViewPosition; }
  const double* getViewMatrix() const { return m_ViewMatrix; }
  void* getMissionManager() const { return m_pMissionManager; }
  std::int32_t getUpdateCount() const override { return m_iUpdates; }

private:
  std::int32_t m_iState = GMS_IDLE;
  std::int32_t m_iMissionType = -1;
  SMissionSlot m_Slots[MAX_SLOTS];
  std::int16_t m_iSlotCount = 0;
  std::vector<SPlayerRecord> m_Players;
  float m_fLobbyTime = 0.0f;
  std::vector<std::string> m_RefusedPersonages;
  double m_ViewPosition[3] = {};
  double m_ViewMatrix[16] = {};
  void* m_pMissionManager = nullptr;
  std::int32_t m_iUpdates = 0;
};
} // namespace SimulationSystem
