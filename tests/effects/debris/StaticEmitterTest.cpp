// Static emitters made through the object factory: keys and the chosen range, a run that ends,
// waits and goes, a loop that wraps, a frozen phase, restarts, mission command 48, the sound
// variables, and the run's state after the placement read by an emitter of a second world.
#include "effects/debris/StaticEmitter.h"
#include "interfaces/mission/MissionMessages.h"
#include "interfaces/net/NetPacket.h"
#include "objects/CommandMonitor.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"
#include "tests/support/ObjectFolderTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Fifty frames make one second. The expected frame counts below rest on this: a run of 1 s takes
// 50 frames, and a loop of 0.2 s moves its phase by 0.1 a frame.
constexpr float STATIC_EMITTER_STEP = 0.02f;

// One configuration's image lines with the outcome they must give. All ids used in the cases are
// non-zero, so an image with id 0 can only come from the replacement.
struct SImageCase
{
  const char* m_sImages;
  bool m_bReplaced;
  // Null means that the emitter must end up with no images at all.
  const char* m_sFirst;
};
// Lower case and upper case extensions both count as an effect file, the mixed "Epl" does not. In
// the third case the effect file is present but a model has the lower id, so both images stay.
const SImageCase IMAGE_CASES[] = {
  {"visualimage = 2, \"effects/dust.epl\", 3\nvisualimage = 5, \"ruin.mgm\", 0\n", true, "effects/dust.epl"},
  {"visualimage = 4, \"FIRE.EPL\", 0\n", true, "FIRE.EPL"},
  {"visualimage = 2, \"ruin.mgm\", 0\nvisualimage = 5, \"effects/dust.epl\", 0\n", false, "ruin.mgm"},
  {"visualimage = 2, \"effects/dust.Epl\", 0\n", false, "effects/dust.Epl"},
  {"", false, nullptr},
};

class StaticEmitterTest : public TestSupport::CObjectFolderTest
{
protected:
  StaticEmitterTest() : CObjectFolderTest("kalvex_emitter_") {}
  CSimulationThread& world() override { return m_World; }

  // The configurations must be on disk and the creator registered before make() is called, since
  // the factory builds an emitter from the class_name in its file.
  void SetUp() override
  {
    CObjectFolderTest::SetUp();
    write("Emitters/Dust.txt", "class_name = CStaticEmitter\n");
    // The range starts above its end, so the phase has to fall. The stopped phase differs from
    // both ends, which tells a stopped emitter from one just started.
    write("Emitters/Down.txt", "class_name = CStaticEmitter\nrange = 0.8, 0.2\nStoppedPhase = 0.5\n");
    // Each value lies outside what is accepted: the range is cut to 0..1 and the negative duration
    // becomes 0.
    write("Emitters/Clamped.txt", "class_name = CStaticEmitter\nrange = -0.5, 1.5\nduration = -3\n");
    write("Emitters/Loop.txt", "class_name = CStaticEmitter\nloop = 1\nduration = 0.2\nSoundStrength = 2\n"
                               "SoundTime = 0.1\n");
    // The file number is the row's index; the image test counts through the table in the same
    // order to find its file again.
    for (std::size_t n = 0; n < std::size(IMAGE_CASES); ++n)
      write("Emitters/Image" + std::to_string(n) + ".txt",
            std::string("class_name = CStaticEmitter\n") + IMAGE_CASES[n].m_sImages);
    ASSERT_TRUE(m_World.loadFlatMission());
    m_Factory = m_World.getFactory();
    m_Factory->registerCreator("CStaticEmitter", new CNetCreator<CStaticEmitter>);
  }

  // A failed creation is recorded but does not end the test, so the caller gets null and needs its
  // own ASSERT before using the pointer.
  CStaticEmitter* make(const char* name)
  {
    auto* made = dynamic_cast<CStaticEmitter*>(
      m_World.createObject((std::string("LuaScripts/WorldObjects/Emitters/") + name).c_str(), 0, nullptr));
    EXPECT_NE(made, nullptr) << name;
    return made;
  }
  void frames(int count)
  {
    for (int i = 0; i < count; ++i)
      m_World.simulateFrame(STATIC_EMITTER_STEP);
  }
  // Hands the command straight to the emitter, with the same number in the record and in the
  // argument. Parameter 0 starts the effect and 1 stops it.
  static void command(CStaticEmitter* emitter, std::int32_t param)
  {
    SMissionCommand record;
    record.m_iCommand = CStaticEmitter::EFFECT_COMMAND;
    record.m_iParam = param;
    emitter->onMissionCommand(CStaticEmitter::EFFECT_COMMAND, &record);
  }

  TestSupport::TLoadedWorld<CSimulationThread> m_World{nullptr, false, true};
};
} // namespace

TEST_F(StaticEmitterTest, KeysAndTheChosenRange)
{
  CStaticEmitter* dust = make("Dust.txt");
  ASSERT_NE(dust, nullptr);
  EXPECT_EQ(dust->getObjectType(), GOT_STATIC);
  EXPECT_EQ(dust->getDuration(), 1.0f);
  EXPECT_EQ(dust->getRangeStart(), 0.0f);
  EXPECT_EQ(dust->getRangeEnd(), 1.0f);
  EXPECT_EQ(dust->getDestroyPause(), 0.5f);
  // A running emitter shows 0.75 or 1.0, and 0 means stopped; a restart moves it between the two
  // running values.
  EXPECT_EQ(dust->getIntensity(), 0.75f);
  EXPECT_TRUE(dust->isRunning());
  EXPECT_TRUE(dust->getDestroyAtEnd());
  EXPECT_FALSE(dust->isLooping());
  CStaticEmitter* clamped = make("Clamped.txt");
  EXPECT_EQ(clamped->getRangeStart(), 0.0f);
  EXPECT_EQ(clamped->getRangeEnd(), 1.0f);
  EXPECT_EQ(clamped->getDuration(), 0.0f);
  CStaticEmitter* down = make("Down.txt");
  EXPECT_EQ(down->getPhase(), 0.5f) << "the stopped phase until started";
  down->setRunning(true);
  EXPECT_EQ(down->getPhase(), 0.8f);
  // Ten frames are 0.2 s of the default 1 s, a fifth of the way from 0.8 to 0.2: 0.8 - 0.12 =
  // 0.68.
  frames(10);
  EXPECT_NEAR(down->getPhase(), 0.8f - 0.6f * 0.2f, 1e-5f) << "runs downward";
}

TEST_F(StaticEmitterTest, ARunOfOneSecondEndsWaitsHalfASecondAndGoes)
{
  CStaticEmitter* dust = make("Dust.txt");
  ASSERT_NE(dust, nullptr);
  const std::int32_t id = dust->getId();
  int ended = -1, gone = -1;
  // The object is looked up by id before the pointer is used, because the pointer is no longer
  // valid once the emitter has been removed. The limit of 200 frames ends the loop if it never
  // goes.
  for (int frame = 1; frame <= 200 && gone < 0; ++frame)
  {
    m_World.simulateFrame(STATIC_EMITTER_STEP);
    if (!m_World.getObject(id))
      gone = frame;
    else if (ended < 0 && !dust->isRunning())
    {
      ended = frame;
      EXPECT_TRUE(dust->isDestroying());
      EXPECT_EQ(dust->getPhase(), 1.0f) << "the range end";
      EXPECT_EQ(dust->getIntensity(), 0.0f);
    }
  }
  // 1 s at 0.02 s a frame is 50 frames; one frame either way allows for rounding in the summed
  // steps.
  EXPECT_NEAR(ended, 50, 1);
  // The pause of 0.5 s takes 25 frames, and the removal shows one frame later.
  EXPECT_NEAR(gone - ended, 26, 1);
}

TEST_F(StaticEmitterTest, ALoopWrapsAndAZeroDurationFreezes)
{
  CStaticEmitter* loop = make("Loop.txt");
  CStaticEmitter* frozen = make("Clamped.txt");
  ASSERT_TRUE(loop && frozen);
  float highest = 0.0f;
  // Stopping halfway through a pass keeps the result away from the wrap, where a small rounding
  // error would move the phase from one end of the range to the other.
  for (int i = 0; i < 105; ++i)
  {
    m_World.simulateFrame(STATIC_EMITTER_STEP);
    highest = std::max(highest, loop->getPhase());
    EXPECT_GE(loop->getPhase(), 0.0f);
    EXPECT_LE(loop->getPhase(), 1.0f + 1e-5f);
  }
  EXPECT_TRUE(loop->isRunning());
  // 105 steps of 0.1: 10.5, so 0.5 after the wraps.
  EXPECT_NEAR(loop->getPhase(), 0.5f, 1e-3f);
  // With its duration cut to 0 the emitter has no rate to advance by: it stays at the range start,
  // counts as running and never reaches an end.
  EXPECT_TRUE(frozen->isRunning());
  EXPECT_EQ(frozen->getPhase(), 0.0f);
}

TEST_F(StaticEmitterTest, StartsStopsAndMissionCommand48)
{
  CStaticEmitter* dust = make("Dust.txt");
  ASSERT_NE(dust, nullptr);
  // Two starts show the clients each restart.
  dust->setRunning(true);
  EXPECT_EQ(dust->getIntensity(), 1.0f);
  dust->setRunning(true);
  EXPECT_EQ(dust->getIntensity(), 0.75f);
  command(dust, 1);
  EXPECT_FALSE(dust->isRunning());
  EXPECT_EQ(dust->getIntensity(), 0.0f);
  command(dust, 0);
  EXPECT_TRUE(dust->isRunning());
  EXPECT_EQ(dust->getIntensity(), 1.0f);
  command(dust, 7);
  EXPECT_TRUE(dust->isRunning()) << "other parameters do nothing";
  // A running loop ignores a start; a stopped one a stop.
  CStaticEmitter* loop = make("Loop.txt");
  // Three frames bring the phase to about 0.3, so a start that was wrongly obeyed would show as a
  // jump back to 0.
  frames(3);
  const float phase = loop->getPhase();
  command(loop, 0);
  EXPECT_EQ(loop->getPhase(), phase);
  loop->setRunning(false);
  EXPECT_FALSE(loop->isRunning());
  loop->setRunning(false);
  command(loop, 1);
  EXPECT_FALSE(loop->isRunning());
  command(loop, 0);
  EXPECT_TRUE(loop->isRunning());
  // A start after a stop begins the range again instead of going on from the old phase.
  EXPECT_EQ(loop->getPhase(), 0.0f);
}

TEST_F(StaticEmitterTest, ArgumentAndSound)
{
  CStaticEmitter* loop = make("Loop.txt");
  ASSERT_NE(loop, nullptr);
  // The loop runs from its creation and would ignore a start, so it is stopped first to make the
  // command begin a new run with its full sound time.
  loop->setRunning(false);
  command(loop, 0);
  // The sound runs down from full strength over its 0.1 s.
  loop->prepareSoundArguments(STATIC_EMITTER_STEP);
  // Each call gives the level for the time left and only then takes its own step off. The time
  // left goes 0.1, 0.08, 0.03 and then below zero, so the levels are 2.0, 1.6, 0.6 and 0.
  EXPECT_FLOAT_EQ(loop->getSoundLevel(), 2.0f);
  loop->prepareSoundArguments(0.05f);
  EXPECT_FLOAT_EQ(loop->getSoundLevel(), 2.0f * 0.08f / 0.1f);
  loop->prepareSoundArguments(0.05f);
  EXPECT_FLOAT_EQ(loop->getSoundLevel(), 2.0f * 0.03f / 0.1f);
  loop->prepareSoundArguments(0.05f);
  EXPECT_EQ(loop->getSoundLevel(), 0.0f);
  CQuickVector<SAnimationVal> list;
  loop->getAnimationState(list);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].m_iId, 0);
  EXPECT_EQ(list[0].getValue(), loop->getPhase());
}

TEST_F(StaticEmitterTest, TheRunsStateTravelsAfterThePlacementToASecondWorld)
{
  CStaticEmitter* down = make("Down.txt");
  ASSERT_NE(down, nullptr);
  down->setRunning(true);
  // The default is true, so the false read back in the second world can only have come from the
  // packet.
  down->setDestroyAtEnd(false);
  // Moves the phase to about 0.74, away from the range start, so that the phase sent and the phase
  // of a fresh start differ.
  frames(5);
  CNetPacket out;
  out.open();
  down->writePlacement(&out);
  out.close();
  // The 23 bytes after the placement are five floats, 20 bytes, and three flags of one byte each.
  ASSERT_EQ(out.size(), CStaticBody::PLACEMENT_PACKET_SIZE + 23);
  const std::uint8_t* tail = out.data() + CStaticBody::PLACEMENT_PACKET_SIZE;
  float values[5];
  std::memcpy(values, tail, sizeof(values));
  EXPECT_EQ(values[0], down->getPhase());
  EXPECT_EQ(values[1], 1.0f);
  EXPECT_EQ(values[2], 0.5f);
  EXPECT_EQ(values[3], 0.8f);
  EXPECT_EQ(values[4], 0.2f);
  EXPECT_EQ(tail[20], 0) << "loop";
  EXPECT_EQ(tail[21], 0) << "destroy at end";
  EXPECT_EQ(tail[22], 1) << "running";

  TestSupport::TLoadedWorld<CSimulationThread> second{nullptr, false, true};
  ASSERT_TRUE(second.loadFlatMission());
  second.getFactory()->registerCreator("CStaticEmitter", new CNetCreator<CStaticEmitter>);
  auto* other = dynamic_cast<CStaticEmitter*>(second.createObject("LuaScripts/WorldObjects/Emitters/Dust.txt", 0, nullptr));
  ASSERT_NE(other, nullptr);
  // The packet says running, so the reader must be stopped for the difference to make it start.
  other->setRunning(false);
  CNetPacket in(SNetPacketHeader{}, out.data(), std::size_t(out.size()));
  other->readPlacement(&in);
  EXPECT_EQ(other->getRangeStart(), 0.8f);
  EXPECT_EQ(other->getRangeEnd(), 0.2f);
  EXPECT_FALSE(other->getDestroyAtEnd());
  // Running differed: the reader started it, from the range start.
  EXPECT_TRUE(other->isRunning());
  EXPECT_EQ(other->getPhase(), 0.8f);
  // A cut tail or a non-finite value changes nothing of the run.
  std::vector<std::uint8_t> bytes(out.data(), out.data() + out.size());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Poisons the second float of the tail, the duration, and leaves the rest as it was sent.
  std::memcpy(bytes.data() + CStaticBody::PLACEMENT_PACKET_SIZE + 4, &nan, 4);
  // The packets carry 1.0, so 3.0 is kept only if neither of them is applied.
  other->setDuration(3.0f);
  CNetPacket poisoned(SNetPacketHeader{}, bytes.data(), bytes.size());
  other->readPlacement(&poisoned);
  EXPECT_EQ(other->getDuration(), 3.0f);
  // Just the last byte, the running flag, is lost, yet the whole tail must be refused, not read up
  // to the cut.
  CNetPacket cut(SNetPacketHeader{}, out.data(), std::size_t(out.size() - 1));
  other->readPlacement(&cut);
  EXPECT_EQ(other->getDuration(), 3.0f);
  // The fixture's world() names only its own world, so this one is emptied here, objects before
  // the mission.
  second.removeAllObjects();
  second.unloadMission();
}

// An effect file as the first image (by id) replaces every image by one shown image 0 of that
// name; a model first, or another spelling of the extension, leaves the images as read.
TEST_F(StaticEmitterTest, AnEffectFileAsTheFirstImageBecomesTheOnlyImage)
{
  int n = 0;
  for (const SImageCase& c : IMAGE_CASES)
  {
    const std::string name = "Image" + std::to_string(n++) + ".txt";
    CStaticEmitter* emitter = make(name.c_str());
    ASSERT_NE(emitter, nullptr) << c.m_sImages;
    const auto& images = emitter->getVisualImages();
    if (!c.m_sFirst)
    {
      EXPECT_TRUE(images.empty());
      continue;
    }
    ASSERT_FALSE(images.empty()) << c.m_sImages;
    EXPECT_STREQ(images.begin()->second.m_FileName, c.m_sFirst);
    if (c.m_bReplaced)
    {
      // The other images are dropped, not just hidden: the first case starts with two and must end
      // with one.
      ASSERT_EQ(images.size(), 1u) << c.m_sImages;
      EXPECT_EQ(images.begin()->first, 0);
      EXPECT_EQ(images.begin()->second.m_iId, 0);
      EXPECT_EQ(images.begin()->second.m_Shown, 1);
      EXPECT_EQ(images.begin()->second.m_MeshFlag, 1);
    }
    else
      EXPECT_NE(images.begin()->first, 0) << c.m_sImages;
  }
}
