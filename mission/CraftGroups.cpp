// Craft groups: entities that follow another entity (their first target), directly or through
// others, form one group with it; each group of two or more crafts becomes a shared group object.
#include "mission/GameMission.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/SharedGroupExit.h"
#include "objects/ObjectAttr.h"
#include "objects/PhysicsBody.h"
#include "objects/SharedGroup.h"
#include "recording/MissionEvent.h"

#include <algorithm>
#include <cstdio>

namespace SimulationSystem
{
using namespace MissionManagerSpace;
using namespace MissionRecords;

// Works out who follows whom, flattens each chain of followers into one member table, and gives
// that table to a new group object, the mission log and the members. The entity-to-object map must
// be filled first, because an entity without an object there never becomes a member. Afterwards a
// body knows its group only by an id kept as a command value, which the two free functions use to
// take it out again. The equal limits asserted here let a member table be copied by index into a
// logged event without a bounds check.
static_assert(SGroupTable::MAX_MEMBERS == SGroupBody::MAX_MEMBERS);

// Leaves the command value on the body, so it still names the group afterwards; a replica of the
// group is not touched.
void excludeFromOwnGroup(const CGameMission& mission, CPhysicsBody& body)
{
  constexpr std::int32_t CMD_SHARED_GROUP = 10000;
  std::int32_t groupId = -1;
  if (!body.getCommandValue(CMD_SHARED_GROUP, &groupId))
    return;
  if (auto* group = dynamic_cast<CSharedGroup*>(mission.findObject(groupId)); group && !group->isNetworkReplica())
    group->excludeMember(body.getId());
}

// Unlike excludeFromOwnGroup, this also changes a replica and then resets the stored id to -1,
// even if the group object is already gone. A repeated call therefore stops at the -1 check.
void leaveSharedGroup(const CGameMission& mission, CPhysicsBody& body)
{
  constexpr std::int32_t CMD_SHARED_GROUP = 10000;
  std::int32_t groupId = -1;
  if (!body.getCommandValue(CMD_SHARED_GROUP, &groupId) || groupId == -1)
    return;
  if (auto* group = dynamic_cast<CSharedGroup*>(mission.findObject(groupId)))
    group->excludeMember(body.getId());
  body.setCommandI(CMD_SHARED_GROUP, std::uint32_t(-1), 0);
}

// Dereferences the mission manager unchecked, so callers must test it first. On false, target
// keeps its old value.
bool CGameMission::firstTargetOf(std::int32_t entityId, std::int32_t& target) const
{
  const auto* entity = dynamic_cast<const MCU_TR_Entity*>(m_pMissionManager->getObjectByID(entityId));
  if (!entity || entity->getTargetsCount() < 1)
    return false;
  target = entity->getTargetByIndex(0);
  return true;
}

void CGameMission::buildCraftGroups()
{
  if (!m_pMissionManager)
    return;
  CFollowerTree tree;
  for (const auto& [entity, object] : m_EntityObjects)
    tree[entity];
  // Targets without a world object (waypoints) join the tree so that their followers meet there.
  for (auto it = tree.begin(); it != tree.end();)
  {
    // A new target may land before the iterator, so the scan restarts and looks up that target's
    // own target too. With 5 following 3 and 3 following 2, the tree grows from {5} to {5, 3, 2}.
    // It ends because each restart needs a newly added node.
    std::int32_t target = 0;
    if (firstTargetOf(it->first, target) && tree.emplace(target, std::vector<std::int32_t>()).second)
      it = tree.begin();
    else
      ++it;
  }
  std::vector<std::int32_t> roots;
  for (const auto& node : tree)
    roots.push_back(node.first);
  // Every node starts as a root and loses that place once it has a target. Entities following each
  // other in a ring leave no root, so they form no group and the recursion below never enters the
  // ring.
  for (const auto& node : tree)
  {
    std::int32_t target = 0;
    if (!firstTargetOf(node.first, target))
      continue;
    // Adds no node during the iteration, since the loop above already put every target in the
    // tree.
    tree[target].push_back(node.first);
    if (auto root = std::find(roots.begin(), roots.end(), node.first); root != roots.end())
      roots.erase(root);
  }

  for (std::int32_t root : roots)
  {
    SGroupTable record;
    // Members without a formation number get 101 and up, which ranks them behind craft with low
    // numbers when the leader is chosen.
    std::int32_t counter = 100;
    collectGroupMembers(record, tree, root, counter);
    if (record.m_iCount < 2)
      continue;
    SObjectAttr attr;
    CGameObject* group = m_pHost ? m_pHost->createObject(SHARED_GROUP_PATH, 0, &attr) : nullptr;
    if (!group)
    {
      // No member waits for a group that does not exist.
      char text[160];
      std::snprintf(text, sizeof(text), "!!! ERROR: The group of entity %i could not be made from %s\n", root,
                    SHARED_GROUP_PATH);
      logError(text);
      continue;
    }
    m_Groups.push_back(group);
    if (!isNetworkReplica() && m_pHost)
    {
      SMissionEvent event;
      event.m_iAType = MLE_GROUP;
      event.m_Group.m_iGroup = group->getId();
      for (int i = 0; i < record.m_iCount; ++i)
        event.m_Group.m_Members[i] = record.m_Members[i].m_iGid;
      event.m_Group.m_iLeader = findGroupLeader(record);
      event.m_Group.m_iCount = record.m_iCount;
      m_pHost->logMissionEvent(event);
    }
    if (auto* shared = dynamic_cast<CSharedGroup*>(group))
      shared->setMembers(record);
    for (int i = 0; i < record.m_iCount; ++i)
    {
      const std::int32_t member = record.m_Members[i].m_iGid;
      SMessageHolder holder{makeMessage(GMM_SET_GROUP, member, group->getId(), nullptr, 0)};
      // The low ten bits of an object id give the owner's index: id 5123 goes to 3.
      sendMissionMessage(member & 0x3FF, holder.m_Message);
    }
  }
}

// Walks depth first, adding an entity before its followers. An entity without an object takes no
// slot, yet its followers are still collected; once the table is full, further ones are dropped.
void CGameMission::collectGroupMembers(SGroupTable& record, const CFollowerTree& tree, std::int32_t entityId,
                                       std::int32_t& counter) const
{
  if (record.m_iCount >= SGroupTable::MAX_MEMBERS)
    return;
  if (CGameObject* object = findEntityObject(entityId))
  {
    std::int32_t number = -1;
    const auto* entity =
      m_pMissionManager ? dynamic_cast<const MCU_TR_Entity*>(m_pMissionManager->getObjectByID(entityId)) : nullptr;
    const MissionObject* source = entity ? entity->getMissionObjectPointer() : nullptr;
    if (source && (source->getType() == MOT_VEHICLE || source->getType() == MOT_PLANE))
      number = static_cast<const MCraft*>(source)->getNumberInFormation();
    ++counter;
    SGroupMember& member = record.m_Members[record.m_iCount++];
    member.m_iGid = object->getId();
    member.m_iNumber = std::int8_t(number >= 0 ? number : counter);
  }
  if (auto followers = tree.find(entityId); followers != tree.end())
    for (std::int32_t follower : followers->second)
      collectGroupMembers(record, tree, follower, counter);
}

// The lowest number that is not negative wins, and a tie goes to the earlier member. Numbers 101,
// 2, 1 pick the third member; an empty table gives 0.
std::int32_t CGameMission::findGroupLeader(const SGroupTable& record)
{
  int leader = -1;
  for (int i = 0; i < record.m_iCount; ++i)
  {
    const std::int8_t number = record.m_Members[i].m_iNumber;
    if (number >= 0 && (leader < 0 || number < record.m_Members[leader].m_iNumber))
      leader = i;
  }
  return leader < 0 ? 0 : record.m_Members[leader].m_iGid;
}
} // namespace SimulationSystem
