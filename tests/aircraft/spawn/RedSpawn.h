#pragma once
// The client's way to an aircraft on the dogfight example: the red side, then an entry of its
// airfield (the first unless named: 0 the fighter, 1 the bomber).
#include "MissionWorld.h"
#include "PeerProcess.h"

#include "mission/Airfield.h"
#include "tests/support/OnThreadWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// The client asks for the red side and a spawn at the red airfield; false when a step is not
// answered or the server holds no red airfield.
template <class TWorld>
bool requestRedSpawn(TOnThreadWorld<TWorld>& world, CPeerProcess& client, int entry = 0)
{
  client.send("coalition 1");
  if (client.expect("sent").empty())
    return false;
  std::int32_t fieldId = -1;
  std::int32_t revision = 0;
  const bool found = waitFor(
    [&] {
      world.onThread([&] {
        for (SimulationSystem::CPhysicsBody* body : world.getBodies())
          if (auto* field = dynamic_cast<SimulationSystem::CAirfield*>(body); field && field->getCoalition() == 1)
          {
            fieldId = field->getId();
            revision = field->getChangeCounter();
          }
      });
      return fieldId != -1;
    },
    15000);
  if (!found)
    return false;
  client.send("spawn " + std::to_string(fieldId) + " " + std::to_string(revision) + " " + std::to_string(entry) + " 0");
  return !client.expect("sent").empty();
}

// The scratch copy of the dogfight example whose red field's first entry is the aircraft file.
inline void offerOnRedField(const std::string& planeFile)
{
  const char* fighter = "Script = \"LuaScripts/WorldObjects/Planes/fighter_a.txt\"";
  const char* mission = "Multiplayer/Dogfight/example.mission";
  std::ifstream in(mission);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::size_t at = text.find(fighter);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(fighter).size(), "Script = \"LuaScripts/WorldObjects/Planes/" + planeFile + "\"");
  std::ofstream(mission) << text;
}

// The scratch copy's red fighter on the classic fuel system alone: the bundled fighter with its
// pipeline renamed out of reach, for the tests of the classic tanks.
inline void offerClassicFighterOnRedField()
{
  const char* planes = "LuaScripts/WorldObjects/Planes/";
  std::ifstream in(std::string(planes) + "fighter_a.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string block = "[FUEL_SYSTEM]";
  const std::size_t at = text.find(block);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, block.size(), "[UNUSED_FUEL_SYSTEM]");
  std::ofstream(std::string(planes) + "fighter_classic.txt") << text;
  offerOnRedField("fighter_classic.txt");
}
