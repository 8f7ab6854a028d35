#pragma once
// What the mission object needs of the simulation that runs it, beyond what every world object
// has. The simulation thread implements it; the mission library sits below the simulation.
#include "base/QuickVector.h"

#include <array>
#include <cstdint>
#include <string>

struct SUVarValues;
struct SUVarValuesTable;

namespace SimulationSystem
{
class CGameObject;
class CGameMission;
class CGameChat;
class CPhysicsBody;
struct SCraftSetup;
struct SObjectAttr;
struct SMissionEvent;
struct SPackedHit;

// What the mission-start event reads of the running server.
struct SMissionStartInfo
{
  bool m_bMods = false;
  // 36 characters at most; empty while the server has none.
  std::string m_sMissionId;
  std::int32_t m_iPreset = 0;
  std::int32_t m_iPointsPerRound = 0;
  std::int32_t m_iRoundsPerMission = 0;
};

// The dogfight rules of the server description, seconds unless said.
struct SDogfightRules
{
  std::int32_t m_iPenaltyDeaths = 1;
  std::int32_t m_iPenaltyTimeout = 0;
  std::int32_t m_iRespawnTimeout = 15;
  std::int32_t m_iCoalitionChangeTimeout = 300;
  std::int32_t m_iMissionEndTimeout = 30;
  std::int32_t m_iRoundsPerMission = 1;
  // 0 or less: no rounds.
  std::int32_t m_iRoundTime = 3600;
  std::int32_t m_iCtfQuorum = 2;
  bool m_bCoalitionsBalancer = true;
};

class IMissionHost
{
public:
  // 0 standalone, 1 network server, 2 network client.
  virtual std::int32_t getNetMode() const = 0;
  // Milliseconds of the world's wall clock; the lobby and start-up waits measure with it.
  virtual std::uint32_t getTickCount() const = 0;
  // A chat line from "#" to every player.
  virtual void postSystemChat(const char* text, const char* type) = 0;
  // Drops the peer of a net index (never 0, this server).
  virtual void kickClient(std::int16_t index) = 0;
  // Bans the player's personage (userBan false) or user id, clears its ban tallies and kicks it.
  virtual void banClient(std::int32_t clientId, bool userBan) = 0;
  // A local object of a configuration path, added to the world and initialised; null on failure.
  virtual CGameObject* createObject(const char* path, std::int32_t unused, const SObjectAttr* attr) = 0;
  virtual void setLocalCoalition(std::int32_t coalition) = 0;
  // Identity texts of the local account.
  virtual const char* getUserId() const = 0;
  virtual const char* getPersonageNick() const = 0;
  virtual const char* getPersonageId() const = 0;
  // The SDS "coopQuorum", "maxClientPing" (milliseconds) and "idleKickTimeout" (seconds).
  virtual std::int32_t getCoopQuorum() const = 0;
  virtual std::int32_t getMaxClientPing() const = 0;
  virtual std::int32_t getIdleKickTimeout() const = 0;
  virtual SDogfightRules getDogfightRules() const = 0;
  // Every physics body of the world, in world order (the simulation thread only); null entries
  // while the world walks its lists to remove objects.
  virtual const CQuickVector<CPhysicsBody*>& getBodies() = 0;
  // The colour class (0, 1, 2) of an object's coalition for a viewer's, by
  // "interface\forces_color_mode".
  virtual std::int32_t getForcesColor(std::int32_t objectCoalition, std::int32_t viewerCoalition) const = 0;
  // True lets the time scale change again; false puts the frame back on real time, as media
  // play in it.
  virtual void lockTimeScale(bool unlocked) = 0;
  // True while a track file is being written.
  virtual bool isTrackRecording() const = 0;
  // Hands a mission event record to the mission log.
  virtual void logMissionEvent(const SMissionEvent& event) = 0;
  // The owner's mission type, which sets the mission log's mode.
  virtual void setMissionType(std::int32_t type) = 0;
  virtual SMissionStartInfo getMissionStartInfo() const = 0;
  // The mission log's new part files, and the report text of a part (empty while none came).
  virtual void startLogPart(std::int32_t index, const char* name, bool final) = 0;
  virtual std::string getLogPartText(std::int32_t index) const = 0;
  // The local craft-setup record of a craft script (a new non-empty path resets it).
  virtual SCraftSetup& getCraftSetup(const char* craftScriptPath) = 0;
  // A difficulty switch of the running server by its SDS key ("unlimitAmmo", ...); false when unknown.
  virtual bool getDifficultySwitch(const char* key) const = 0;
  // Null until a mission object has registered with the world.
  virtual CGameMission* getMission() const = 0;
  // The world's chat object, or null.
  virtual CGameChat* getChatObject() = 0;
  // The camera kind of the first view record.
  virtual std::int32_t getViewCameraKind() const = 0;
  // The camera system's mode word; 0 without a camera system.
  virtual std::uint32_t getCameraModeWord() const = 0;
  // The camera system's head-shake setting; false without a camera system.
  virtual bool getHeadShakeSetting(float& level) const = 0;
  // The locale of the radio texts ("" until the host application names one).
  virtual const char* getLocaleName() const = 0;
  // A radio message by room (0 all, 1 coalition key, 2 group key, 3 player key, 4 the owners of
  // the speaker's craft); deferred ones leave 0.2 s later through the chat object.
  virtual void sendRadioMessage(const char* name, std::int32_t speaker, std::int32_t recipient,
                                const std::array<double, 4>* vector, std::int32_t room, std::int32_t key,
                                const SUVarValues* variables, bool deferred) = 0;
  // Hits that a peer (net index sender) found on bodies this machine owns: one record of
  // message 12, and the stream of message 51 with its explosion count.
  virtual void applyPackedHit(std::int32_t sender, const SPackedHit& record) = 0;
  virtual void applyExplosionHits(std::int32_t sender, std::int32_t count, const std::uint8_t* data,
                                  std::int32_t size) = 0;
  // A peer's report that shooterId hit targetId: the friendly-fire notice, throttled.
  virtual void reportFriendlyFire(std::int32_t targetId, std::int32_t shooterId) = 0;
  // The object factory's configuration path of a type id; empty when it has none.
  virtual std::string getTypePath(std::uint32_t typeId) const = 0;
  // The mission library's objects lock, which the other threads reading the objects take too.
  virtual void lockMissionObjects() = 0;
  virtual void unlockMissionObjects() = 0;

protected:
  ~IMissionHost() = default;
};
} // namespace SimulationSystem
