// The mission's sound arguments on a running server thread with a sound manager of tables: event
// arguments start and stop sounds, radio phrases play through the chat object's queue.
#include "MissionWorld.h"
#include "TableSoundManager.h"

#include "mission/PhraseQueue.h"
#include "cameras/CameraSystem.h"
#include "tests/objects/physics/TestBody.h"
#include "tests/support/OnThreadWorld.h"
#include "turrets/Turret.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace SimulationSystem;

namespace
{
// Argument 5005 (the listener's own phrase) is sound event 7.
class CEventSounds : public CTableSoundManager
{
public:
  // Every name gets the same recording object, so the tests find all calls and the registered
  // listener in m_Object, and the last name asked for in m_sScript.
  SoundEngine::ISoundObject* getSoundObject(const char* name) override
  {
    m_sScript = name;
    return &m_Object;
  }
  // The variable is the argument's offset from the base given to playSoundEvents: 5005 - 5000 = 5
  // yields event 7.
  SoundEngine::SOUND_TYPES getSoundType(int variable) override { return variable == 5 ? 7 : 0; }

  PhysicsTest::CRecordingSound m_Object;
  std::string m_sScript;
};

// An aircraft of a class above the mission: its call sign word comes through its icon source.
class CIconCraft : public CTestPlane, public IMapIconSource
{
public:
  using CTestPlane::CTestPlane;
  // The word is 770, high byte 3 and low byte 2. SpeakersByClassAndByTheirMapIcon expects it to be
  // spoken as cs_yellow num_3.
  std::uint16_t getIconCallSign() const override { return 3 * 256 + 2; }
  std::uint8_t getIconExtraByte() const override { return 0; }
  float getIconValue() const override { return 0.0f; }
};

class MissionSoundTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_World.startSimulation(&m_Sounds, 1.0f));
    ASSERT_TRUE(m_World.requestClientInit());
    const SMissionRecord record = makeRecord(COOP_MISSION, SNM_SERVER);
    ASSERT_TRUE(m_World.requestLoadMission(&record));
    m_World.requestStartMission();
    m_pMission = m_World.getMission();
    ASSERT_NE(m_pMission, nullptr);
  }
  void TearDown() override
  {
    // The plane is destroyed before the world, as it is declared after it, so a plane that is
    // still joined has to leave first. A test that takes it out itself clears the flag.
    if (m_bJoined)
    {
      const int saved = m_World.beginPause();
      m_World.leave(&m_Plane);
      m_World.endPause(saved);
    }
    stopMissionThread(m_World);
  }
  // Runs work between beginPause and endPause and hands back its result. The result is held in a
  // variable across endPause, so work must return a value; callers with nothing to report return
  // 0.
  template <class F>
  auto paused(F work)
  {
    const int saved = m_World.beginPause();
    auto result = work();
    m_World.endPause(saved);
    return result;
  }
  // Gives -1 when the mission has no argument of that id, so a polling loop can tell "not set yet"
  // from a value of 0 or more.
  float argument(std::int32_t id)
  {
    return paused([&] {
      const int index = m_pMission->getSoundArguments().find(id);
      return index < 0 ? -1.0f : m_pMission->getSoundArguments().valueAt(index).getValue();
    });
  }

  // The order of these members matters, as they are destroyed in reverse: the plane goes before
  // the world it was built with, the world before the sound manager its simulation was given, and
  // the data folder scope last.
  CDataFolderScope m_Folder;
  CEventSounds m_Sounds;
  TOnThreadWorld<CMissionWorld> m_World;
  CGameMission* m_pMission = nullptr;
  CTestPlane m_Plane{77 << 10, &m_World};
  bool m_bJoined = false;
};

// Drives argument 5005 through six levels by hand and compares the calls that reach the recording
// sound object.
TEST_F(MissionSoundTest, EventArgumentsPlayAndStopTheirSounds)
{
  EXPECT_EQ(m_Sounds.m_sScript, "LuaScripts/Sound/Mission.cfg");
  EXPECT_EQ(m_Sounds.m_Object.m_pListener, static_cast<SoundEngine::ISoundEventListener*>(m_pMission));
  const std::vector<std::string> calls = paused([&] {
    // Calls recorded while the mission was starting would otherwise stand in front of the expected
    // ones.
    m_Sounds.m_Object.m_Calls.clear();
    const std::pair<float, int> steps[] = {{0.9f, 0}, {0.9f, 0}, {0.5f, 0}, {0.3f, 0}, {0.8f, 0}, {0.0f, 0}};
    for (const auto& step : steps)
    {
      // The events are evaluated after each setting; setting all six values first would leave only
      // the last one to be seen.
      m_pMission->setSoundArgument(5005, step.first, ANIM_REPORT_CHANGE);
      m_pMission->playSoundEvents(5000);
    }
    return m_Sounds.m_Object.m_Calls;
  });
  // Six settings give four calls, play and stop in turn, so a new setting does not by itself mean
  // a new call.
  EXPECT_EQ(calls, (std::vector<std::string>{"play 7 true", "stop 7 false", "play 7 false", "stop 7 true"}));
  // The mission sets 5019 in its own time, so the test polls up to 500 times, 2 ms apart. If the
  // value never comes, the loop just ends and the check below fails.
  for (int i = 0; i < 500 && argument(5019) < 0.0f; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FLOAT_EQ(argument(5019), 0.66f) << "summer";
}

TEST_F(MissionSoundTest, QueuedPhrasesPlayTheirSamplesThroughTheMission)
{
  CGameChat* chat = m_World.getChatObject();
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->getPhraseQueue().getCapacity(), 4);
  const std::uint16_t samples[2] = {301, 302};
  SRadioSpeakerInfo speaker;
  speaker.m_iID = 5;
  paused([&] {
    // The length is in bytes, not samples: two 16-bit ids make 4.
    chat->getPhraseQueue().addPhrase(1, samples, sizeof(samples), "Hello", speaker, 0, "hello");
    return 0;
  });
  for (int i = 0; i < 500 && argument(5002) != 301.0f; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(argument(5002), 301.0f);
  const float draw = argument(5001);
  EXPECT_GE(draw, 0.9f);
  // The factor spreads 0 to 32767 over 0 to 0.05, so the value may lie anywhere from 0.9 to about
  // 0.95.
  EXPECT_LE(draw, 0.9f + 32767 * 1.5259255e-6f);
  EXPECT_EQ(argument(5005), 0.9f) << "the listener's own phrase";
  // The end of the sample, as the sound object reports it, moves on to the next.
  paused([&] {
    m_Sounds.m_Object.m_pListener->onSoundEvent(3);
    return 0;
  });
  for (int i = 0; i < 500 && argument(5002) != 302.0f; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(argument(5002), 302.0f);
  // No third sample follows 302, so this second report ends the phrase and 5005 falls back to 0.
  paused([&] {
    m_Sounds.m_Object.m_pListener->onSoundEvent(3);
    return 0;
  });
  for (int i = 0; i < 500 && argument(5005) != 0.0f; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(argument(5005), 0.0f) << "the phrase ended";
}

// The phrase is composed from a template of one plain word and one variable, once as sample ids
// and once as text, and both forms are compared in a single string.
TEST_F(MissionSoundTest, ARadioPhraseOfAWorldBodyComposesInBothForms)
{
  CGameChat* chat = m_World.getChatObject();
  ASSERT_NE(chat, nullptr);
  const std::string composed = paused([&] {
    m_Sounds.addTemplate("tf_hello", "hello $ALT", 4, {9});
    // Sample names end in the speaker's country, here 101, while the text names below carry none:
    // "alt_1000" is the text and "alt_1000101" the sample.
    m_Sounds.addSample("hello101", 11);
    m_Sounds.addSample("alt_1000101", 12);
    m_Sounds.addText("hello", "Hello, ");
    m_Sounds.addText("alt_1000", "angels ten");
    m_Plane.getAttr().m_CountryID = 101;
    m_World.join(&m_Plane);
    m_bJoined = true;
    // The second component, 1000, is what $ALT turns into the word alt_1000.
    const TRadioVector vector{0, 1000, 0, 0};
    std::uint8_t samples[128];
    std::int32_t bytes = 0, priority = 0;
    std::string text;
    chat->generateRadio("tf_hello", m_Plane.getId(), -1, &vector, nullptr, samples, bytes, priority, text);
    std::uint16_t ids[2] = {};
    std::memcpy(ids, samples, sizeof(ids));
    // The first result has to be put into words before the next call, which writes to the same
    // variables.
    std::string out = std::to_string(bytes) + " " + std::to_string(priority) + " " + std::to_string(ids[0]) + " " +
                      std::to_string(ids[1]) + " " + text;
    // A speaker that is no world object says nothing.
    chat->generateRadio("tf_hello", 12345, -1, &vector, nullptr, samples, bytes, priority, text);
    return out + " | " + std::to_string(bytes) + " " + text;
  });
  // Two 16-bit ids make 4 bytes, the priority 4 comes from the template, and 11 and 12 are the
  // samples in speaking order. For the unknown speaker the byte count and the text left from the
  // first call are reset to 0 and empty.
  EXPECT_EQ(composed, "4 4 11 12 Hello, angels ten | 0 ");
  EXPECT_EQ(m_Sounds.m_SampleAsks.front(), (std::pair<std::string, std::uint16_t>{"hello101", 9}));
}

TEST_F(MissionSoundTest, ThePhrasesHeardGoByTheListenersSideViewAndRange)
{
  CGameChat* chat = m_World.getChatObject();
  ASSERT_NE(chat, nullptr);
  // The listener flies at 3000 m; speakers of its side 149 and 151 km away, one of the other side near.
  CTestPlane near((78 << 10), &m_World), far((79 << 10), &m_World), enemy((80 << 10), &m_World);
  // The two distances stand on either side of the hearing limit. The enemy is only 1 km away, so
  // distance cannot be what silences it.
  const std::tuple<CPhysicsBody*, std::int16_t, double> placed[] = {
    {&m_Plane, 101, 0.0}, {&near, 101, 149000.0}, {&far, 101, 151000.0}, {&enemy, 201, 1000.0}};
  std::vector<std::string> heard;
  // Everything runs as one piece of work on the world's thread, so the view and the queue stay as
  // set between a case's setup and its check.
  m_World.onThread([&] {
    for (const auto& [body, country, x] : placed)
    {
      body->getAttr().m_CountryID = country;
      body->setPosition(x, 3000.0, 0.0);
      m_World.join(body);
    }
    m_bJoined = true;
    m_Plane.setLocalFlags(2);
    chat->setLocalCountry(101);
    CCameraSystem* cameras = m_World.getCameraSystem();
    const std::uint16_t samples[1] = {5};
    auto hears = [&](const CPhysicsBody& speaker, std::int32_t view, std::uint32_t mode) {
      // With the queue emptied first, a size of 1 afterwards can only mean that this phrase was
      // accepted.
      chat->getPhraseQueue().purgeOthers();
      m_World.getViewState().m_iCameraKind = view;
      if (cameras)
        cameras->setModeWord(mode);
      chat->receiveRadio(reinterpret_cast<const std::uint8_t*>(samples), 2, "t", speaker.getId(), 0, "t");
      return chat->getPhraseQueue().getEntries().size() == 1;
    };
    std::string cases;
    // Views 1, 12, 14 and 16 hear the near speaker, 0 and 3 do not, which gives "111100".
    for (std::int32_t view : {1, 12, 14, 16, 0, 3})
      cases += hears(near, view, 0) ? "1" : "0";
    cases += " ";
    // In view 2 the camera's mode word decides: 0 hears nothing and 1 hears the phrase, which
    // gives "01".
    cases += hears(near, 2, 0) ? "1" : "0";
    cases += hears(near, 2, 1) ? "1" : "0";
    cases += " ";
    cases += hears(far, 1, 0) ? "1" : "0";
    cases += hears(enemy, 1, 0) ? "1" : "0";
    heard.push_back(cases);
    // Without a camera system the mode word would never be set, so the result also shows that
    // there was one.
    heard.push_back(cameras ? "cameras" : "none");
    // The three speakers are locals of this test and must be out of the world before they are
    // destroyed. The listener leaves with them, hence the cleared m_bJoined below.
    for (const auto& placement : placed)
      m_World.leave(std::get<0>(placement));
    chat->getPhraseQueue().purgeOthers();
  });
  m_bJoined = false;
  EXPECT_EQ(heard, (std::vector<std::string>{"111100 01 00", "cameras"}));
}

TEST_F(MissionSoundTest, SpeakersByClassAndByTheirMapIcon)
{
  CGameChat* chat = m_World.getChatObject();
  ASSERT_NE(chat, nullptr);
  CIconCraft craft(81 << 10, &m_World);
  std::vector<std::string> said;
  m_World.onThread([&] {
    m_Sounds.addTemplate("t_id", "$MYID", 0, {1});
    for (const char* word : {"cs_yellow", "num_3"})
    {
      m_Sounds.addSample(std::string(word) + "101", 7);
      m_Sounds.addText(word, std::string(word) + " ");
    }
    craft.getAttr().m_CountryID = 101;
    craft.setMissionObjectName("Yellow flight");
    craft.setPosition(100.0, 500.0, 200.0);
    m_World.join(&craft);
    // Puts the speaker's info and the composed phrase into one line. The two leading digits tell
    // whether m_iID and m_iObjectID equal the id asked for.
    auto describe = [&](std::int32_t speaker, std::int32_t recipient) {
      const SRadioSpeakerInfo info = chat->getSpeakerInfo(speaker);
      std::uint8_t samples[128];
      std::int32_t bytes = 0, priority = 0;
      std::string text;
      chat->generateRadio("t_id", speaker, recipient, nullptr, nullptr, samples, bytes, priority, text);
      return std::to_string(info.m_iID == speaker) + " " + std::to_string(info.m_iObjectID == speaker) + " " +
             std::to_string(info.m_iCountry) + " " + info.m_szName + " " + std::to_string(int(info.m_vPos[1])) +
             " " + std::to_string(bytes) + " " + text;
    };
    said.push_back(describe(craft.getId(), -1));
    // The host's icons keep the craft after it left the world.
    m_pMission->buildMapIcons();
    // From here the speaker is known only by its icon: name, country, position and phrase stay the
    // same, but m_iObjectID no longer matches, so "1 1" becomes "1 0".
    m_World.leave(&craft);
    said.push_back(describe(craft.getId(), -1));
    // A recipient known by its icon is spoken to; one known nowhere is not.
    said.push_back(describe(craft.getId(), craft.getId()));
    said.push_back(describe(craft.getId(), 12345));
    said.push_back(describe(12345, -1));
  });
  // The phrase's 4 bytes are two sample ids, one for each word. The unknown recipient leaves the
  // speaker's info intact but gives 0 bytes, while the unknown speaker leaves the info empty too.
  EXPECT_EQ(said, (std::vector<std::string>{"1 1 101 Yellow flight 500 4 cs_yellow num_3 ",
                                            "1 0 101 Yellow flight 500 4 cs_yellow num_3 ",
                                            "1 0 101 Yellow flight 500 4 cs_yellow num_3 ",
                                            "1 0 101 Yellow flight 500 0 ", "0 0 0  0 0 "}));
}

TEST_F(MissionSoundTest, ATurretSpeaksWithTheNumberOfItsPlaceOnTheCarrier)
{
  CGameChat* chat = m_World.getChatObject();
  ASSERT_NE(chat, nullptr);
  CFGREADER config;
  // Gives the carrier the attachment place 2 that attachChild uses below.
  config.LoadFromText("[attach 2]\n[end]\n", "carrier.txt");
  CTestPlane carrier(82 << 10, &m_World);
  CTurret turret(83 << 10, 0, &m_World);
  std::string said;
  m_World.onThread([&] {
    m_Sounds.addTemplate("t_sub", "$MYSUBID", 0, {1});
    m_Sounds.addText("gunner_3", "gunner three");
    ASSERT_TRUE(carrier.init(&config, nullptr));
    m_World.join(&carrier);
    m_World.join(&turret);
    // Read before attaching, to show that the call number is 0 until the turret has a place.
    const std::int32_t alone = chat->getSpeakerInfo(turret.getId()).m_uCallNumber;
    ASSERT_TRUE(carrier.attachChild(&turret, 2));
    const SRadioSpeakerInfo info = chat->getSpeakerInfo(turret.getId());
    std::uint8_t samples[128];
    std::int32_t bytes = 0, priority = 0;
    std::string text;
    chat->generateRadio("t_sub", turret.getId(), -1, nullptr, nullptr, samples, bytes, priority, text);
    said = std::to_string(alone) + " " + std::to_string(info.m_uCallsign) + " " +
           std::to_string(info.m_uCallNumber) + " " + text;
    // Both objects are locals of this test, so the turret is detached and both leave the world
    // before they are destroyed.
    carrier.detachChild(&turret);
    m_World.leave(&turret);
    m_World.leave(&carrier);
  });
  // The call number is the place itself, 2, while the spoken word counts from one: place 2 is
  // gunner_3.
  EXPECT_EQ(said, "0 0 2 gunner three");
}
} // namespace
