#pragma once
// A replicated group of crafts: its members with their formation numbers, and the leader, the
// member with the lowest number. The owner keeps the table; other peers ask it to exclude.
#include "objects/NetSimulated.h"

#include <cstdint>

namespace SimulationSystem
{
// The member table as it travels on the wire, 244 bytes.
struct SGroupMember
{
  std::int32_t m_iGid = 0;
  std::int8_t m_iNumber = 0;
  std::uint8_t m_Padding[3] = {};
};

struct SGroupTable
{
  static constexpr int MAX_MEMBERS = 30;
  SGroupMember m_Members[MAX_MEMBERS];
  std::int8_t m_iCount = 0;
  std::uint8_t m_Padding[3] = {};
};
static_assert(sizeof(SGroupTable) == 244, "the table is replicated byte for byte");

class CSharedGroup : public CNetSimulated
{
public:
  static constexpr int CH_MEMBERS = 25;
  // Mission messages: a peer asks the owner to exclude a member; the owner reports an exclusion.
  static constexpr std::int32_t GMM_EXCLUDE_MEMBER = 8;
  static constexpr std::int32_t GMM_MEMBER_EXCLUDED = 11;

  CSharedGroup(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  void initNetChannels() override;
  virtual void readMembers(CNetPacket* packet);
  virtual void writeMembers(CNetPacket* packet);
  // Takes the table, sends it to every peer and finds the leader.
  virtual void setMembers(const SGroupTable& table);
  // On a replica: asks the owner. On the owner: removes the member and tells the mission.
  void excludeMember(std::int32_t member);

  // −1 when nothing matches.
  std::int32_t getMemberByNumber(std::int8_t number) const;
  std::int32_t getMemberNumber(std::int32_t member) const;
  std::int32_t getLeaderIndex() const { return m_iLeader; }
  // The leader's GID, −1 for an empty group.
  std::int32_t getLeader() const { return m_iLeader >= 0 ? m_Table.m_Members[m_iLeader].m_iGid : -1; }
  const SGroupTable& getTable() const { return m_Table; }

private:
  bool onMembersPacket(CNetPacket* packet);
  void findLeader();

  SGroupTable m_Table;
  std::int32_t m_iLeader = -1;
};
} // namespace SimulationSystem
