#pragma once
// A damage world whose mission library opens a mission file before each test, with static blocks
// (or kinds of them) made as the mission makes them and unregistered before the world goes; their
// channel-27 packets are kept.
#include "collision/blocks/StaticBlock.h"
#include "tests/objects/damage/DamageWorld.h"
#include "tests/objects/replication/ReplicationSupport.h"

#include <memory>
#include <vector>

namespace DamageTest
{
class StaticWorldTest : public DamageWorldTest
{
protected:
  explicit StaticWorldTest(const char* mission) : m_pMissionFile(mission) {}

  void SetUp() override
  {
    DamageWorldTest::SetUp();
    ASSERT_TRUE(m_Manager.openMission(m_pMissionFile));
    m_World.m_pManager = &m_Manager;
  }

  void TearDown() override
  {
    releaseBlocks();
    m_World.m_pManager = nullptr;
    DamageWorldTest::TearDown();
  }

  void releaseBlocks()
  {
    for (auto& block : m_Blocks)
    {
      block->deinit();
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      m_World.unregisterObject(block.get());
    }
    m_Blocks.clear();
  }

  // A block of kind T with its own gid, registered, then initialised from the configuration.
  template <class T>
  T* makeStatic(const char* config, bool replica)
  {
    m_Blocks.push_back(std::make_unique<T>(1024 * (60 + int(m_Blocks.size())) + 1, 0, &m_World));
    T* made = static_cast<T*>(m_Blocks.back().get());
    if (replica)
      made->setNetworkReplica();
    add(made);
    SObjectAttr attr;
    EXPECT_TRUE(made->init(m_Factory->getConfig(config), &attr));
    return made;
  }

  // Owner steps of dt with the reports handed on.
  void step(CStaticBlock* block, int count = 1, double dt = 0.02)
  {
    for (int i = 0; i < count; ++i)
    {
      block->update(dt);
      m_World.deliverBodyReports();
    }
  }

  // Channel-27 packets of the blocks (a static body's only channel, slot 0).
  std::vector<std::vector<std::uint8_t>> sentStates() const
  {
    std::vector<std::vector<std::uint8_t>> found;
    for (const auto& sent : m_Sender.m_Packets)
      if (sent.m_iSlot == 0)
        found.push_back(sent.m_Bytes);
    return found;
  }

  std::vector<std::unique_ptr<CStaticBlock>> m_Blocks;
  ReplicationTest::CNetRecorder m_Sender;

private:
  const char* m_pMissionFile;
};
} // namespace DamageTest
