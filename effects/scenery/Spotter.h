#pragma once
// A ground or shipborne spotter on its carrier: it takes on one client (an aircraft or an aircraft
// group), confirms its arrival, guides it to targets by radio and object messages, assigns targets
// to the group's members, and sends it home or away from enemy fighters. Its work runs once per
// "UpdatePeriod"; the client and the enabled flag travel with the body's state.
#include "objects/PhysicsBody.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CSharedGroup;

class CSpotter : public CPhysicsBody
{
public:
  // Object messages: client to spotter, spotter to client.
  static constexpr std::int32_t MSG_TAKE = std::int32_t(0xdeed000bu);
  static constexpr std::int32_t MSG_TAKE_IF_FREE = std::int32_t(0xdeed000fu);
  static constexpr std::int32_t MSG_LEAVE = std::int32_t(0xdeed000eu);
  static constexpr std::int32_t MSG_ARRIVED = std::int32_t(0xdeed000cu);
  static constexpr std::int32_t MSG_RELEASED = std::int32_t(0xdeed000du);
  static constexpr std::int32_t MSG_ATTACK = std::int32_t(0xceff000du);
  static constexpr std::int32_t MSG_HOLD = std::int32_t(0xceff000cu);
  static constexpr std::int32_t RANGE_COMMAND = 30000;
  static constexpr std::uint16_t RANGE_FLAGS = 2;
  static constexpr double RELEASE_MARGIN = 500.0;
  static constexpr std::int32_t SPOTTING_STARTED = 75;
  static constexpr float NO_ATTACK_TIME = -10.0f;
  static constexpr float LEAST_CLIENT_HEALTH = 0.1f;
  static constexpr std::int32_t EXTRA_STATE_SIZE = 5;

  CSpotter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void simulate(float step) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override;
  void writeExtraState(CNetPacket* packet) override;
  void readExtraState(CNetPacket* packet) override;
  // Ignored while not enabled; passed on to the children first.
  void notifyChildren(const SBodyNotification* notification) override;

  bool hasClient() const { return m_iClient >= 0; }
  std::int32_t getClient() const { return m_iClient; }
  bool isSpotterEnabled() const { return m_bEnabled; }
  bool isAwaiting() const { return m_bAwaiting; }
  float getUpdatePeriod() const { return m_fPeriod; }
  float getAttackTime() const { return m_fAttackTime; }
  bool hasTargetArea() const { return m_bArea; }
  bool isDistributed() const { return m_bDistributed; }
  std::int32_t getTarget() const { return m_iTarget; }
  const std::map<std::int32_t, std::int32_t>& getMembers() const { return m_Members; }

  // The radio template naming the target's kind, "s" appended where a plural fits; empty for none.
  static std::string typePhrase(const CPhysicsBody* target, bool plural);
  // The ranking weight of a target for a leader at the height given (lower ranks first).
  static float targetWeight(const CPhysicsBody& target, double leaderHeight);

  void release(bool home);

private:
  using CScores = std::multimap<float, std::int32_t>;

  void readEnabled();
  void registerWithMission();
  CPhysicsBody* findObject(std::int32_t id) const;
  CSharedGroup* clientGroup() const;
  CPhysicsBody* findLeader() const;
  std::vector<std::int32_t> clientMembers() const;
  bool isOwnedBy(std::int32_t id, std::int32_t sender) const;
  void takeClient(std::int32_t requester, bool onlyIfFree);
  void radio(const char* name, bool toTarget);
  void sendToClient(std::int32_t type, std::int32_t a, std::int32_t b);
  void sendTo(std::int32_t member, std::int32_t type, std::int32_t a, std::int32_t b);
  void work();
  bool dropLostClient(CPhysicsBody* leader);
  void updateMembers();
  CScores findCandidates(const Vec3d& centre, double radius, const CPhysicsBody& leader) const;
  void removeTargetAndItsGroup(CScores& candidates) const;
  static bool isCandidate(const CScores& candidates, std::int32_t id);
  void assignArea(CPhysicsBody& leader);
  void assignDistributed(CPhysicsBody& leader);
  void checkRunAway(CPhysicsBody& leader);
  void orderNewTarget(std::int32_t target);
  void orderHold();

  std::int32_t m_iClient = -1;
  bool m_bEnabled = false;
  bool m_bFirstStep = true;
  bool m_bFirstArguments = true;
  float m_fTimer = 0.0f;
  float m_fPeriod = 1.0f;
  bool m_bAwaiting = false;
  bool m_bArea = false;
  Vec3d m_AreaCentre{};
  float m_fAreaRadius = 0.0f;
  bool m_bReportAir = false;
  bool m_bReportGround = false;
  float m_fAttackTime = NO_ATTACK_TIME;
  bool m_bDistributed = false;
  std::int32_t m_iTarget = -1;
  std::map<std::int32_t, std::int32_t> m_Members;
};
} // namespace SimulationSystem
