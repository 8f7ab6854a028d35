/*
 * Keeps a replicated member table and the index of its leader. A table arrives through readMembers
 * from the network or through setMembers locally, which also sends it; both clamp the count before
 * findLeader walks the entries. excludeMember edits the table in place and hands it to setMembers,
 * so removal follows the same path.
 */
#include "objects/SharedGroup.h"

#include "interfaces/net/NetPacket.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"

#include <algorithm>

namespace SimulationSystem
{
CSharedGroup::CSharedGroup(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CNetSimulated(gid, typeId, world, GOT_GROUP)
{
}

void CSharedGroup::initNetChannels()
{
  initNetChannel(CH_MEMBERS, this, &CSharedGroup::onMembersPacket, NETMODE_STATE, true);
}

bool CSharedGroup::onMembersPacket(CNetPacket* packet)
{
  readMembers(packet);
  return true;
}

void CSharedGroup::readMembers(CNetPacket* packet)
{
  SGroupTable table;
  // A short table is not taken at all.
  if (!packet || !packet->take(int(sizeof(table)), &table))
    return;
  m_Table = table;
  // A count from a peer beyond the table would walk past it.
  m_Table.m_iCount = std::clamp<std::int8_t>(m_Table.m_iCount, 0, SGroupTable::MAX_MEMBERS);
  findLeader();
}

void CSharedGroup::writeMembers(CNetPacket* packet)
{
  packet->add(int(sizeof(m_Table)), &m_Table);
}

void CSharedGroup::setMembers(const SGroupTable& table)
{
  // excludeMember passes m_Table itself, which needs no copy.
  if (&table != &m_Table)
    m_Table = table;
  m_Table.m_iCount = std::clamp<std::int8_t>(m_Table.m_iCount, 0, SGroupTable::MAX_MEMBERS);
  const SChannel& channel = getChannel(CH_MEMBERS);
  if (channel.m_pPacket)
  {
    channel.m_pPacket->open();
    writeMembers(channel.m_pPacket);
    channel.m_pPacket->close();
    send(channel, NET_TARGET_ALL, DELIVERY_MS);
  }
  findLeader();
}

void CSharedGroup::findLeader()
{
  // The leader is kept as an index, so it must be found again whenever the table changes. On equal
  // numbers the earlier entry wins: 3, 1, 1 gives index 1.
  m_iLeader = -1;
  for (int i = 0; i < m_Table.m_iCount; ++i)
    if (m_iLeader < 0 || m_Table.m_Members[i].m_iNumber < m_Table.m_Members[m_iLeader].m_iNumber)
      m_iLeader = i;
}

void CSharedGroup::excludeMember(std::int32_t member)
{
  if (isNetworkReplica())
  {
    // A replica only asks and leaves its own table alone; the change comes back as a members
    // packet.
    if (m_pWorld)
      m_pWorld->sendMissionMessage(std::int32_t(Id & NET_INDEX_MASK), GMM_EXCLUDE_MEMBER, Id, member);
    return;
  }
  SGroupMember* begin = m_Table.m_Members;
  SGroupMember* end = begin + m_Table.m_iCount;
  SGroupMember* found = std::find_if(begin, end, [member](const SGroupMember& m) { return m.m_iGid == member; });
  if (found == end)
    return;
  // Later members move down one place and keep their order: removing B from A, B, C leaves A, C.
  // The freed last slot is cleared because the whole table is sent.
  std::copy(found + 1, end, found);
  --m_Table.m_iCount;
  m_Table.m_Members[m_Table.m_iCount] = SGroupMember{};
  // This must precede the message so that getLeader names the new leader, or −1 when the group is
  // empty.
  setMembers(m_Table);
  if (m_pWorld)
    m_pWorld->sendMissionMessage(MISSION_OWNER_TARGET, GMM_MEMBER_EXCLUDED, member, getLeader());
}

std::int32_t CSharedGroup::getMemberByNumber(std::int8_t number) const
{
  for (int i = 0; i < m_Table.m_iCount; ++i)
    if (m_Table.m_Members[i].m_iNumber == number)
      return m_Table.m_Members[i].m_iGid;
  return -1;
}

std::int32_t CSharedGroup::getMemberNumber(std::int32_t member) const
{
  for (int i = 0; i < m_Table.m_iCount; ++i)
    if (m_Table.m_Members[i].m_iGid == member)
      return m_Table.m_Members[i].m_iNumber;
  return -1;
}
} // namespace SimulationSystem
