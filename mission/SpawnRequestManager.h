#pragma once
// Both ends of the dogfight spawn exchange. A client sends its request as mission message 38 and
// takes the reply, message 36, by serial; the server queues the requests and answers each once
// per step, under the respawn, penalty and coalition-change time-outs.
#include "interfaces/common/AsyncMessageQueue.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace SimulationSystem
{
class CDFMission;
struct SAirfieldSpawnRecord;

// The 24-byte payload of mission message 38.
struct SSpawnRequest
{
  std::int32_t m_iClientId = 0;
  // 0 spawn, 1 check only.
  std::int32_t m_iKind = 0;
  std::int32_t m_iAirfield = 0;
  std::int32_t m_iSerial = 0;
  std::int32_t m_iEntry = 0;
  // The airfield's change counter as the client saw it.
  std::int32_t m_iRevision = 0;
};
static_assert(sizeof(SSpawnRequest) == 24 && offsetof(SSpawnRequest, m_iSerial) == 12);

class CSpawnRequestManager
{
public:
  // Result codes of message 36 besides the airfield's own (1, 2, 3, 7, 10).
  enum ESpawnResult : std::int32_t
  {
    SRR_ACCEPTED = 0,
    SRR_RESPAWN_TIMEOUT = 4,
    SRR_PENALTY_TIMEOUT = 5,
    SRR_COALITION_TIMEOUT = 6,
    SRR_REVISION = 8,
    SRR_COALITION = 9,
    SRR_REFUSED = 11,
    SRR_NO_AIRFIELD = 12,
  };
  static constexpr std::int32_t KIND_SPAWN = 0;
  static constexpr std::int32_t KIND_CHECK = 1;

  explicit CSpawnRequestManager(CDFMission* mission) : m_pMission(mission) {}

  // Server: queues message 38 (a short payload is an all-zero request) under its sender; a second
  // request while one waits is refused at once with code 11.
  void addRequest(const SStructMessage& message, std::int32_t sender);
  // Server: true while the spawn place last granted to the client is held for it: until its spawn
  // report, at most the place's busy time. A spawn that would take another place gets code 11.
  bool holdsPlace(std::int32_t clientId) const;
  // Server: drops a quitting client's requests unanswered, and its granted spawn.
  void removeClientRequests(std::int32_t clientId);
  // Server: the country (low 16 bits of the record's) and airfield of the spawn last granted to a
  // client, taken once; false when none is granted.
  bool takeGrant(std::int32_t clientId, std::int32_t& country, std::int32_t& airfield);
  // Server: answers the whole queue in arrival order.
  void processRequests(float dt);
  // Client: message 38 to the mission's owner.
  void sendSpawnRequest(std::int32_t airfieldId, std::int32_t revision, std::int32_t entry, std::int32_t clientId,
                        std::int32_t kind);
  void sendDefaultSpawnRequest(std::int32_t clientId);
  // Client: a request this peer cannot send while its mission is not in play is refused here
  // (code 11) under a serial of its own, so that the status asked next tells the player.
  void refuseUnsent();
  // Client: message 36; true for an acceptance of the current serial.
  bool onReply(const SStructMessage& message);

  std::int32_t getSerial() const { return m_iSerial; }
  std::int32_t getLastStatus() const { return m_iLastStatus; }
  double getLastValue() const { return m_dLastValue; }
  const std::vector<SSpawnRequest>& getQueue() const { return m_Queue; }

private:
  // The active time-out with the most seconds left (the lower code on a tie); false for none, and
  // then code and left are left as they are.
  bool findTimeout(std::int32_t clientId, std::int32_t& code, double& left) const;
  void answer(const SSpawnRequest& request);
  // Message 36 with code 11 and no payload.
  void refuse(const SSpawnRequest& request);
  // A spawn's code: the airfield's checks, the coalition, the time-out (0 for none), then the
  // reservation, which grants the craft of the record.
  std::int32_t answerSpawn(const SSpawnRequest& request, std::int8_t coalition, std::int32_t timeout,
                           SAirfieldSpawnRecord& record);
  void send(std::int32_t param1, const SSpawnRequest& request);

  CDFMission* m_pMission;
  std::int32_t m_iSerial = 0;
  std::int32_t m_iLastStatus = -1;
  double m_dLastValue = 0.0;
  std::vector<SSpawnRequest> m_Queue;
  struct SGrant
  {
    std::int32_t m_iCountry = 0;
    std::int32_t m_iAirfield = 0;
    double m_dTime = 0.0;
  };
  // Client id -> its granted spawn.
  std::map<std::int32_t, SGrant> m_Grants;
};
} // namespace SimulationSystem
