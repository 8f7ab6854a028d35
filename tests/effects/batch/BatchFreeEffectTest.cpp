// Free effects: the record layout and keys, a record that lives until its owner lets go and then
// for its release delay, and an owner's hold that ends with the factory that made the effect.
#include "BatchWorld.h"

#include "effects/batch/BatchFreeEffect.h"

#include <gtest/gtest.h>

using namespace BatchTest;

namespace
{
constexpr const char* NOW = "LuaScripts/WorldObjects/Effects/Now.txt";
constexpr const char* LATER = "LuaScripts/WorldObjects/Effects/Later.txt";

class BatchFreeEffect : public BatchWorld
{
protected:
  void SetUp() override
  {
    BatchWorld::SetUp();
    write(NOW, "class_name = CBatchFreeEffect\n");
    write(LATER, "class_name = CBatchFreeEffect\nDestroyDelay = 3\nInitDestroyDelay = 0.1\n");
    m_Factory = start();
    ASSERT_NE(m_Factory, nullptr);
  }

  // Frames of the world until the handler of the path holds no record; the frames taken, or -1.
  int framesUntilGone(const char* path, int most)
  {
    const CBatchHandler* handler = m_Factory->findHandlerByScript(path);
    for (int frame = 1; frame <= most; ++frame)
    {
      m_World.simulateFrame(0.02f);
      if (handler->getObjectCount() == 0)
        return frame;
    }
    return -1;
  }

  CBatchFactory* m_Factory = nullptr;
};
} // namespace

TEST_F(BatchFreeEffect, ANewRecordTakesItsDelaysFromTheScript)
{
  CFreeEffectHandle later;
  ASSERT_TRUE(later.create(&m_World, m_Factory, LATER));
  const SBatchFreeEffectRecord* record = later.get(m_Factory);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_uReleased, 0);
  EXPECT_EQ(record->m_fRemainingDelay, 3.0f);
  EXPECT_EQ(record->m_fReleaseDelay, 0.1f);
  EXPECT_EQ(record->m_pHandler->getKind(), 41);

  // Another class's script gives the owner nothing to write into.
  CFreeEffectHandle trash;
  EXPECT_FALSE(trash.create(&m_World, m_Factory, TRASH));
  EXPECT_FALSE(trash.isHeld());
  EXPECT_FALSE(trash.create(&m_World, nullptr, NOW));
}

TEST_F(BatchFreeEffect, ARecordLivesUntilReleasedThenForItsReleaseDelay)
{
  struct SCase
  {
    const char* m_sPath;
    int m_iFrames;
  };
  // A release delay of 0 ends the record at its next step; 0.1 s keeps it five more steps of 0.02 s.
  for (const SCase& c : {SCase{NOW, 1}, SCase{LATER, 6}})
  {
    SCOPED_TRACE(c.m_sPath);
    CFreeEffectHandle effect;
    ASSERT_TRUE(effect.create(&m_World, m_Factory, c.m_sPath));
    SBatchFreeEffectRecord* record = effect.get(m_Factory);
    ASSERT_NE(record, nullptr);
    for (std::uint8_t& value : record->m_ArgValues)
      value = 200;
    EXPECT_EQ(framesUntilGone(c.m_sPath, 100), -1) << "never ended while held";
    EXPECT_EQ(record->m_iStepCount, 100);
    effect.release(m_Factory);
    EXPECT_FALSE(effect.isHeld());
    EXPECT_EQ(record->m_uReleased, 1);
    EXPECT_EQ(record->m_ArgValues[0] + record->m_ArgValues[1] + record->m_ArgValues[2], 0) << "shows nothing more";
    EXPECT_EQ(framesUntilGone(c.m_sPath, 100), c.m_iFrames);
  }
}

TEST_F(BatchFreeEffect, AHoldEndsWithTheFactoryThatMadeTheEffect)
{
  CFreeEffectHandle effect;
  ASSERT_TRUE(effect.create(&m_World, m_Factory, NOW));
  ASSERT_TRUE(m_World.removeObject(m_Factory));
  m_World.simulateFrame(0.02f);
  // The world's next factory has handlers of its own: the old record is not touched.
  SObjectAttr attr;
  auto* next = dynamic_cast<CBatchFactory*>(m_World.createObject("LuaScripts/WorldObjects/BatchFactory.txt", 0, &attr));
  ASSERT_EQ(m_World.getBatchFactory(), next);
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next->getHandlersSerial(), 0u);
  EXPECT_EQ(effect.get(next), nullptr);
  effect.release(next);
  EXPECT_FALSE(effect.isHeld());
}
