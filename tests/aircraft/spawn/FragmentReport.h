#pragma once
// The aircraft fragments of a world: a game client's through its "fragments" answer, the server's
// read off its own world on the world thread.
#include "PeerProcess.h"

#include "effects/batch/AeroplaneFragment.h"
#include "objects/PhysicsBody.h"
#include "tests/support/FragmentEffects.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct SFragmentReport
{
  int m_iId = 0;
  int m_iReplica = -1;
  // cm.
  long m_lHeight = 0;
  // ms.
  long m_lLife = 0;
  long m_lLifeLimit = 0;
  // The summed intensity of the effects it lets die away, × 1000.
  long m_lEffects = 0;
  int m_iDust = 0;
};

inline std::vector<SFragmentReport> askFragments(CPeerProcess& client)
{
  client.send("fragments");
  std::istringstream in(client.expect("fragments ", 10000));
  std::string word;
  int count = 0;
  in >> word >> count;
  std::vector<SFragmentReport> fragments;
  for (std::string item; in >> item;)
  {
    SFragmentReport f;
    if (std::sscanf(item.c_str(), "%d:%d:%ld:%ld:%ld:%ld:%d", &f.m_iId, &f.m_iReplica, &f.m_lHeight, &f.m_lLife,
                    &f.m_lLifeLimit, &f.m_lEffects, &f.m_iDust) == 7)
      fragments.push_back(f);
  }
  return fragments;
}

// The same of the server's world; call it on the world thread.
template <class TWorld>
std::vector<SFragmentReport> worldFragments(TWorld& world)
{
  std::vector<SFragmentReport> out;
  for (SimulationSystem::CPhysicsBody* body : world.getBodies())
    if (auto* fragment = dynamic_cast<SimulationSystem::CAeroplaneFragment*>(body); fragment && !fragment->getStateFlag())
      out.push_back({fragment->getId(), fragment->isNetworkReplica() ? 1 : 0,
                     std::lround(fragment->getWorldPosition().y * 100.0), std::lround(fragment->getLifeTime() * 1000.0),
                     std::lround(fragment->getLifeLimit() * 1000.0),
                     std::lround(TestSupport::summedIntensity(fragment->getEffects()) * 1000.0),
                     fragment->isDustSpawned() ? 1 : 0});
  return out;
}

inline std::string fragmentText(const std::vector<SFragmentReport>& fragments)
{
  std::string out = std::to_string(fragments.size());
  for (const SFragmentReport& f : fragments)
    out += " " + std::to_string(f.m_iId) + ":" + std::to_string(f.m_iReplica) + ":" + std::to_string(f.m_lHeight) +
           ":" + std::to_string(f.m_lLife) + ":" + std::to_string(f.m_lLifeLimit) + ":" + std::to_string(f.m_lEffects) +
           ":" + std::to_string(f.m_iDust);
  return out;
}
