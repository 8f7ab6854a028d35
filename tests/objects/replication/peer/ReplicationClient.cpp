// A game client of the replication test: a simulation in network mode 2 in a process of its own.
// Commands on standard input, one a line:
//   root <folder>            the game root whose data folder it runs in (first line)
//   connect <address:port>   load the example mission, connect and start ("connected" or "failed")
//   body <gid>               waits for the replica's measured steps: "body <max error> <argument
//                            owner tick> <command owner tick> <health>", or "nobody"
//   group <gid> <count>      waits for the group to hold count members: "group <count> <leader
//                            gid>", or "nogroup"
//   own                      makes a body of its own: "own <gid>"
//   message <from> <to>      an object message (code 77) from its body to the replica "sent"
//   exclude <group> <member> asks the group's owner to exclude the member: "asked"
//   health <gid>             waits for the damaged body's replica to read a lower health: "health
//                            <owner tick> <command 15000>", or "nohealth"
//   shoot <target> <shooter> a projectile of the shooter's type hits the target's replica 0.25 m
//                            east, 1.5 m up, 0.75 m south of its position: "shot <x> <y> <z>"
//                            (the world hit point), or "noshot"
//   seat <gid> <seat> <state> <ms> waits up to ms for the controlled body's replica to show the seat
//                            "free" (stamp 0), "reserved" (no occupant) or "occupied": "seat <stamp>
//                            <occupant>", or "noseat"
//   block <gid>              waits for the static block's replica to hold a destroyed part (level
//                            byte 128 or more): "block <part> <byte> <the client mission's level
//                            × 255>", or "noblock <class> <entries> <mission object id>"
//   quit                     disconnect and end
#include "tests/objects/replication/CircleBody.h"

#include "collision/blocks/StaticBlock.h"
#include "crew/bot/Bot.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "interfaces/net/NetIndex.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/SharedGroup.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"
#include "tests/mission/peer/ClientConnect.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

using namespace SimulationSystem;
using ReplicationTest::CCircleBody;
using ReplicationTest::CDamagedCircle;

namespace
{
void say(const std::string& line)
{
  std::cout << line << std::endl;
}

void registerClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<CGameMission>);
  factory.registerCreator("CGameChat", new CNetCreator<CGameChat>);
  factory.registerCreator("CSharedGroup", new CNetCreator<CSharedGroup>);
  factory.registerCreator("CCircleBody", new CNetCreator<CCircleBody>);
  factory.registerCreator("CDamagedCircle", new CNetCreator<CDamagedCircle>);
  factory.registerCreator("CCountedStatic", new CNetCreator<ReplicationTest::CCountedStatic>);
  factory.registerCreator("CControlled", new CNetCreator<CControlled>);
  factory.registerCreator("CBot", new CNetCreator<CBot>);
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
}

// The first destroyed part of a block's replica as the "block" verb reports it; empty while none.
std::string destroyedPart(CSimulationThread& world, std::int32_t gid)
{
  const int saved = world.beginPause();
  std::string text;
  auto* block = dynamic_cast<CStaticBlock*>(world.getObject(gid));
  MissionManagerSpace::MissionManager* manager = world.getMissionManager();
  for (const auto& [part, level] : block ? block->getLevelCopy() : std::map<std::int32_t, std::uint8_t>{})
    if (level >= CStaticBlock::DESTROYED_BYTE && manager && text.empty())
    {
      auto* object = dynamic_cast<MissionManagerSpace::MDamageableStatic*>(
        manager->getObjectByID(block->getMissionObjectId()));
      const float library = object ? object->getDamageLevel(part) : 0.0f;
      text = "block " + std::to_string(part) + " " + std::to_string(level) + " " +
             std::to_string(int(library * 255.0f));
    }
  world.endPause(saved);
  return text;
}

// The object of gid as T, looked up while the world stands still; null when it is not there.
template <class T>
T* find(CSimulationThread& world, std::int32_t gid)
{
  int saved = world.beginPause();
  T* object = dynamic_cast<T*>(world.getObject(gid));
  world.endPause(saved);
  return object;
}

void reportBody(CSimulationThread& world, std::int32_t gid)
{
  CCircleBody* body = nullptr;
  for (int waited = 0; waited < 15000; waited += 10, Sleep(10))
  {
    body = find<CCircleBody>(world, gid);
    if (body && body->m_iActiveSteps > CCircleBody::MEASURE_TO && body->m_iCommandTick >= 0 &&
        body->m_iArgumentTick >= 0)
      break;
  }
  if (!body)
  {
    say("nobody");
    return;
  }
  char line[160];
  std::snprintf(line, sizeof(line), "body %.3f %d %d %u", body->m_fMaxError.load(), body->m_iArgumentTick.load(),
                body->m_iCommandTick.load(), unsigned(body->m_uHealth.load()));
  say(line);
}

void reportGroup(CSimulationThread& world, std::int32_t gid, int wanted)
{
  for (int waited = 0; waited < 10000; waited += 10, Sleep(10))
  {
    int saved = world.beginPause();
    auto* group = dynamic_cast<CSharedGroup*>(world.getObject(gid));
    const int count = group ? group->getTable().m_iCount : 0;
    const int leader = group ? group->getLeader() : -1;
    world.endPause(saved);
    if (count == wanted)
    {
      say("group " + std::to_string(count) + " " + std::to_string(leader));
      return;
    }
  }
  say("nogroup");
}

void reportSeat(CSimulationThread& world, std::int32_t gid, std::int16_t seat, const std::string& wanted, int timeoutMs)
{
  for (int waited = 0; waited < timeoutMs; waited += 10, Sleep(10))
  {
    int saved = world.beginPause();
    auto* body = dynamic_cast<CControlled*>(world.getObject(gid));
    CControlled::SSeat found{-1, -1};
    if (body && body->getSeats().count(seat))
      found = body->getSeats().at(seat);
    world.endPause(saved);
    const std::string state = found.m_iStamp < 0 ? "none" : found.m_iStamp == 0 ? "free"
                              : found.m_iOccupant == -1 ? "reserved" : "occupied";
    if (state == wanted)
    {
      say("seat " + std::to_string(found.m_iStamp) + " " + std::to_string(found.m_iOccupant));
      return;
    }
  }
  say("noseat");
}

void sendMessage(CSimulationThread& world, std::int32_t from, std::int32_t to)
{
  int saved = world.beginPause();
  auto* sender = dynamic_cast<CPhysicsBody*>(world.getObject(from));
  auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(to));
  if (sender && target)
  {
    SObjectMessage message;
    message.m_iCode = 77;
    sender->sendObjectMessage(target, message);
  }
  world.endPause(saved);
  say(sender && target ? "sent" : "nosend");
}
// The hit goes to the target's owner as message 12, as the world's weapon passes report it.
void shoot(CSimulationThread& world, std::int32_t targetGid, std::int32_t shooterGid)
{
  int saved = world.beginPause();
  auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(targetGid));
  SBodyContact hit;
  if (target)
  {
    hit.m_Point = target->getWorldPosition() + Vec3d{0.25, 1.5, -0.75};
    hit.m_Normal = {0.0f, 1.0f, 0.0f};
    hit.m_Velocity = {0.0f, -300.0f, 0.0f};
    hit.m_pOther = target;
    world.sendHitReports(CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/CircleBody.txt"), 7, &hit, 1,
                         shooterGid, false);
  }
  world.endPause(saved);
  char line[160];
  std::snprintf(line, sizeof(line), "shot %.4f %.4f %.4f", hit.m_Point.x, hit.m_Point.y, hit.m_Point.z);
  say(target ? line : "noshot");
}
} // namespace

int main()
{
  std::string line;
  if (!std::getline(std::cin, line) || line.rfind("root ", 0) != 0)
    return 2;
  std::filesystem::current_path(std::filesystem::path(line.substr(5)) / "data");
  CGameObjectFactory::setClassTable(&registerClasses);
  CSimulationThread world(nullptr, false, false);
  if (!world.startSimulation(nullptr, 1.0f))
    return 1;
  while (std::getline(std::cin, line))
  {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "connect")
    {
      std::string address;
      in >> address;
      say(connectClientWorld(world, address) ? "connected " + std::to_string(CGNetIndex::sm_p->get()) : "failed");
    }
    else if (verb == "body")
    {
      std::int32_t gid = -1;
      in >> gid;
      reportBody(world, gid);
    }
    else if (verb == "group")
    {
      std::int32_t gid = -1;
      int wanted = 0;
      in >> gid >> wanted;
      reportGroup(world, gid, wanted);
    }
    else if (verb == "own")
    {
      // The world's lists are the simulation thread's while it runs: the body joins them paused.
      int saved = world.beginPause();
      CGameObject* body = world.createObject("LuaScripts/WorldObjects/CircleBody.txt", 0, nullptr);
      world.endPause(saved);
      say(body ? "own " + std::to_string(body->getId()) : "noown");
    }
    else if (verb == "message")
    {
      std::int32_t from = -1, to = -1;
      in >> from >> to;
      sendMessage(world, from, to);
    }
    else if (verb == "exclude")
    {
      std::int32_t gid = -1, member = -1;
      in >> gid >> member;
      int saved = world.beginPause();
      if (auto* group = dynamic_cast<CSharedGroup*>(world.getObject(gid)))
        group->excludeMember(member);
      world.endPause(saved);
      say("asked");
    }
    else if (verb == "health")
    {
      std::int32_t gid = -1;
      in >> gid;
      CDamagedCircle* body = nullptr;
      for (int waited = 0; waited < 15000; waited += 10, Sleep(10))
      {
        body = find<CDamagedCircle>(world, gid);
        if (body && body->m_iLowHealthTick >= 0)
          break;
      }
      say(body && body->m_iLowHealthTick >= 0
            ? "health " + std::to_string(body->m_iLowHealthTick.load()) + " " + std::to_string(body->m_uLowHealth.load())
            : "nohealth");
    }
    else if (verb == "shoot")
    {
      std::int32_t target = -1, shooter = -1;
      in >> target >> shooter;
      shoot(world, target, shooter);
    }
    else if (verb == "static")
    {
      // Waits for the count of placements, then a while longer for any extra one.
      std::int32_t gid = -1;
      int wanted = 0;
      in >> gid >> wanted;
      ReplicationTest::CCountedStatic* body = nullptr;
      for (int waited = 0; waited < 15000; waited += 10, Sleep(10))
      {
        body = find<ReplicationTest::CCountedStatic>(world, gid);
        if (body && body->m_iPlacements >= wanted)
          break;
      }
      Sleep(500);
      const int saved = world.beginPause();
      body = find<ReplicationTest::CCountedStatic>(world, gid);
      char text[160] = "nostatic";
      if (body)
        std::snprintf(text, sizeof(text), "static %d %d %.3f %.3f %.3f %.4f", body->m_iPlacements.load(),
                      body->isEnabled() ? 1 : 0, body->getPlacement().m_Matrix[12], body->getPlacement().m_Matrix[13],
                      body->getPlacement().m_Matrix[14], body->getPlacement().m_Quaternion[1]);
      world.endPause(saved);
      say(text);
    }
    else if (verb == "seat")
    {
      std::int32_t gid = -1, seat = -1, timeoutMs = 0;
      std::string wanted;
      in >> gid >> seat >> wanted >> timeoutMs;
      reportSeat(world, gid, std::int16_t(seat), wanted, timeoutMs);
    }
    else if (verb == "block")
    {
      std::int32_t gid = -1;
      in >> gid;
      std::string text;
      for (int waited = 0; waited < 15000 && text.empty(); waited += 10, Sleep(10))
        text = destroyedPart(world, gid);
      if (text.empty())
      {
        const int saved = world.beginPause();
        CGameObject* object = world.getObject(gid);
        auto* block = dynamic_cast<CStaticBlock*>(object);
        text = "noblock " + std::string(object ? object->getClassName() : "none") + " " +
               std::to_string(block ? int(block->getLevelCopy().size()) : -1) + " " +
               std::to_string(block ? block->getMissionObjectId() : -2);
        world.endPause(saved);
      }
      say(text);
    }
    else if (verb == "quit")
      break;
  }
  world.requestHalt();
  world.requestDisconnect();
  world.requestClientUninit();
  world.terminate();
  return 0;
}
