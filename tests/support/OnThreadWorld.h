#pragma once
// A started world that runs a test's work on the world's own thread, where its lists are read.
#include "tests/support/WorldThreadWork.h"

#include <gtest/gtest.h>

#include <functional>

// Held in a base ahead of the world, so the sounds the world was given outlive it: a test that
// stops early leaves the world to end itself in its destructor, still calling them.
struct SOnThreadSounds
{
  CWorkRunnerSounds m_Sounds;
};

template <class TWorld>
class TOnThreadWorld : private SOnThreadSounds, public TWorld
{
public:
  using TWorld::TWorld;

  // The world takes the runner's manager; the test's sounds stay behind it.
  bool startSimulation(SoundEngine::ISoundManager* sounds, float aspectFactor)
  {
    m_Sounds.m_pInner = sounds;
    return TWorld::startSimulation(&m_Sounds, aspectFactor);
  }

  void onThread(const std::function<void()>& work) { ASSERT_TRUE(runOnWorldThread(*this, m_Sounds.m_Runner, work)); }
};
