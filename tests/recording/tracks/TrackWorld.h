#pragma once
// A started world that runs the test's work on its own thread, bodies the test moves by hand,
// and track files read back field by field.
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"
#include "tests/simulation/frame/FrameWorld.h"
#include "tests/support/OnThreadWorld.h"

#include <OpenThreads/ScopedLock>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace TrackTest
{
using CTrackTestWorld = TOnThreadWorld<CFrameWorld>;

// A body whose published state the test sets.
class CTestBody : public SimulationSystem::CPhysicsBody
{
public:
  CTestBody(std::int32_t gid, SimulationSystem::IObjectWorld* world,
            std::int32_t type = SimulationSystem::GOT_TRASH)
    : CPhysicsBody(gid, 0, world, type)
  {
    m_UpdateCount = 1;
  }
  SimulationSystem::SWorldState& state() { return *m_CurrentState; }
  void place(double x, double y, double z)
  {
    state().m_Position[0] = x;
    state().m_Position[1] = y;
    state().m_Position[2] = z;
  }
  void setUpdateCount(std::int32_t count) { m_UpdateCount = count; }
  // The game object type an initialised body of the class would report.
  void setKind(std::int32_t kind) { m_ObjectKind = kind; }
  void setFlags(std::int32_t info, std::int32_t local)
  {
    m_InfoFlags = info;
    m_LocalFlags = local;
  }
  void addArgument(std::int32_t id, float value, std::uint16_t flags)
  {
    SimulationSystem::SAnimationVal argument;
    argument.m_iId = id;
    argument.setValue(value);
    argument.m_uFlags = flags;
    state().m_Animation.push_back(argument);
  }
};

inline std::vector<std::uint8_t> readAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

template <class T>
T fieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  T value{};
  if (offset + sizeof(T) <= bytes.size())
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}
} // namespace TrackTest
