// Radio phrases: the composer with its chunks on a loaded example mission, with a sound manager
// of tables; the phrase queue with a recording player; the mission's phrase sound arguments.
#include "MissionWorld.h"
#include "TableSoundManager.h"
#include "tests/support/BoxLog.h"

#include "interfaces/common/UVarValues.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/registry/CommonSettings.h"
#include "mission/PhraseChunkTable.h"
#include "mission/PhraseQueue.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace SimulationSystem;

namespace
{
using TVector = std::array<double, 4>;

// A negative id stands for no speaker: it stays in m_iID while the object id becomes 0. The
// country matters to the sample form, which appends it to each word, so with the default 101 the
// word w is looked up as w101.
SRadioSpeakerInfo makeSpeaker(std::int32_t id, std::int32_t country = 101)
{
  SRadioSpeakerInfo speaker;
  speaker.m_iID = id;
  speaker.m_iObjectID = id >= 0 ? id : 0;
  speaker.m_iCountry = country;
  return speaker;
}

// A composer on the loaded example mission, its configuration written from a text.
class RadioComposerTest : public ::testing::Test
{
protected:
  // The settings are swapped in before the mission loads, and debug_radio = 1 turns on the reports
  // that several tests read back from m_Boxes. The old pointer is kept for TearDown, because the
  // global is shared by the whole test process.
  void SetUp() override
  {
    m_pSaved = g_pCommonSettings;
    m_Settings.LoadFromText("[sound]\ndebug_radio = 1\n");
    g_pCommonSettings = &m_Settings;
    ASSERT_EQ(loadServerMission(m_World), 1);
    // Messages left over from loading are taken out and freed here, so none of them is carried
    // into the test body.
    std::vector<SStructMessage> loaded = m_World.take(34);
    freeAll(loaded);
  }
  void TearDown() override
  {
    // The composer was built with pointers to the mission and its chat object, so it goes before
    // the mission is closed.
    m_Composer.reset();
    closeServerMission(m_World);
    // m_Settings dies with the fixture; without this the global would point at a destroyed object
    // in the next test.
    g_pCommonSettings = m_pSaved;
    std::filesystem::remove(m_ConfigPath);
  }
  // Builds the composer from configuration text; every word w of words gets the text "w ".
  void compose(const std::string& config, std::initializer_list<const char*> words = {})
  {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the composer below opens it.
    std::ofstream(m_ConfigPath) << config;
    for (const char* word : words)
      m_Sounds.addText(word, std::string(word) + " ");
    // On a second call the new composer is built before the old one is released. Only the
    // configuration is replaced: texts added to m_Sounds by earlier calls stay, and some tests
    // rely on that.
    m_Composer = std::make_unique<CPhraseChunkTable>(&m_Sounds, m_World.getMission(), m_World.getChatObject(),
                                                     m_ConfigPath.c_str());
  }
  // The text form of a one-template phrase.
  std::string say(const char* words, const TVector* vector = nullptr, const SUVarValues* variables = nullptr)
  {
    // Each call registers its words under the same name "t", so a test can say many phrases in
    // turn, each taking the place of the one before. The defaults mean no radio vector and no
    // variables.
    m_Sounds.addTemplate("t", words);
    std::string text;
    m_Composer->generateText(text, "t", m_Speaker, m_Recipient, vector, variables);
    return text;
  }

  // Members are built in this order and destroyed in reverse, so the data folder is set before the
  // world exists, and the sounds and the world outlive the composer that points to them.
  CDataFolderScope m_Folder;
  TestSupport::CBoxLog m_Boxes;
  CCommonSettings m_Settings;
  CCommonSettings* m_pSaved = nullptr;
  CMissionWorld m_World;
  CTableSoundManager m_Sounds;
  std::unique_ptr<CPhraseChunkTable> m_Composer;
  // The process id keeps test processes running at the same time from overwriting each other's
  // configuration.
  std::string m_ConfigPath =
    (std::filesystem::temp_directory_path() / ("kalvex_radio_" + std::to_string(::getpid()) + ".cfg")).string();
  SRadioSpeakerInfo m_Speaker = makeSpeaker(7);
  SRadioSpeakerInfo m_Recipient = makeSpeaker(8);
};

TEST_F(RadioComposerTest, TheRepositoryConfigurationFillsEveryToken)
{
  // No path is given here, so the composer reads its default configuration instead of the
  // fixture's file. The 30 chunks match the 30 tokens listed below; a new token needs both
  // changed.
  CPhraseChunkTable composer(&m_Sounds, m_World.getMission(), m_World.getChatObject());
  EXPECT_EQ(composer.getChunkCount(), 30u);
  for (const char* token : {"$CHUNK", "$ALT", "$DIST", "$DIRCLK", "$DIRABS", "$DIR", "$DIRH", "$WIND", "$MYID",
                            "$AMYID", "$MYSUBID", "$AMYSUBID", "$RECPTID", "$RECPTNUMID", "$ARECPTID", "$MAP",
                            "$SUBDIRABS", "$SUBDIRCLK", "$SUBTDIST", "$TGT", "$COORDS", "$ARG_road", "$ARG_speed",
                            "$ARG_angleNum", "$ARG_direction", "$ARG_interval", "$ARG_ammo", "$ARG_formation",
                            "$ARG_ammotype", "$ARG_ammoleft"})
    EXPECT_NE(composer.findChunk(token), nullptr) << token;
  // A call sign of the data tree is spoken.
  m_Sounds.addTemplate("t", "$MYID");
  for (const char* word : {"cs_red", "num_1"})
    m_Sounds.addText(word, std::string(word) + " ");
  std::string text;
  composer.generateText(text, "t", makeSpeaker(7), m_Recipient, nullptr, nullptr);
  EXPECT_EQ(text, "cs_red num_1 ");
}

TEST_F(RadioComposerTest, ValueTablesSayTheNearestEntry)
{
  compose("altidue = 100 a100\naltidue = 500 a500\naltidue = 1000 a1000\n", {"a100", "a500", "a1000"});
  // 280 is 180 from 100 and 220 from 500, so it takes a100. 300 is equally far from both and the
  // earlier entry wins. Below the first entry there is no limit, but above the last one the table
  // soon falls silent: 1000.5 still speaks, 1001.5 does not.
  const std::pair<double, const char*> cases[] = {{50, "a100 "},    {280, "a100 "},    {300, "a100 "},
                                                  {320, "a500 "},   {1000.5, "a1000 "}, {1001.5, ""}};
  for (const auto& [altitude, expected] : cases)
  {
    const TVector vector{0, altitude, 0, 0};
    EXPECT_EQ(say("$ALT", &vector), expected) << altitude;
  }
  EXPECT_EQ(say("$ALT"), "") << "no radio vector";
  // The altitude of 50 below is one that spoke above, so the silence comes from the missing
  // speaker alone.
  m_Speaker.m_iID = -1;
  const TVector vector{0, 50, 0, 0};
  EXPECT_EQ(say("$ALT", &vector), "") << "no speaker";
}

TEST_F(RadioComposerTest, DirectionsWrapAndNeedALongVector)
{
  std::string table;
  for (int degrees = 0; degrees <= 330; degrees += 30)
    table += "adirection = " + std::to_string(degrees) + " d" + std::to_string(degrees) + "\n";
  compose(table + "adirection = 360 d360\n", {"d330", "d360", "d0"});
  // 359 degrees in radians. The bearing runs from +x towards +z, so the vector is built with the
  // cosine in x and the sine in z.
  const double angle = 359.0 * 0.017453292;
  const TVector vector{std::cos(angle) * 1000.0, 0, std::sin(angle) * 1000.0, 0};
  EXPECT_EQ(say("$DIRABS", &vector), "d360 ");
  // The table compares plain numbers and does not join 360 to 0: without a 360 entry, 359 is 29
  // from 330 but 359 from 0, so d330 is said. A configuration needs the 360 entry to speak of
  // north just below the full circle. The text of d330 is still there from the first call.
  compose(table, {});
  EXPECT_EQ(say("$DIRABS", &vector), "d330 ");

  compose("cdirection = 0 c12\ncdirection = 90 c3\n", {"c12", "c3"});
  const TVector near{400, 0, 0, 0};
  EXPECT_EQ(say("$DIRCLK", &near), "") << "below 500 m";
  // 600 along +z is a bearing of 90 and longer than 500, so the entry for 90 is chosen.
  const TVector far{0, 0, 600, 0};
  EXPECT_EQ(say("$DIRCLK", &far), "c3 ");
  EXPECT_EQ(say("$SUBDIRCLK", &near), "c12 ") << "the sub-direction speaks at any length";
}

TEST_F(RadioComposerTest, WindOfAZeroVectorSaysOnlyTheStrength)
{
  compose("winddirection = 0 wn\nwinddirection = 90 we\nwindstrength = 0 calm\nwindstrength = 5 fresh\n",
          {"wn", "we", "calm", "fresh"});
  // A zero vector has no bearing, so the direction word is left out even though an entry for 0
  // exists. Its length of 0 still selects calm.
  const TVector zero{};
  EXPECT_EQ(say("$WIND", &zero), "calm ");
  // The same vector gives both words: its bearing of 90 selects we and its length of 5 selects
  // fresh.
  const TVector east{0, 0, 5, 0};
  EXPECT_EQ(say("$WIND", &east), "we fresh ");
}

TEST_F(RadioComposerTest, WordsExpandThroughExactTokensOnly)
{
  // $alt and $ALTX get texts of their own, so the test can tell a plain word from an expanded
  // token. Tokens match by case and as a whole: $ALTX is not $ALT followed by X.
  compose("altidue = 100 a100\n", {"a100", "word", "$alt", "$ALTX"});
  const TVector vector{0, 100, 0, 0};
  EXPECT_EQ(say("$ALT  word", &vector), "a100 word ");
  EXPECT_EQ(say("$alt\t$ALTX", &vector), "$alt $ALTX ");
  const std::string longWord(70, 'x');
  // Only the first 63 characters of a word are used for the lookup, so the 70-letter word finds
  // the text stored under its 63-letter beginning.
  m_Sounds.addText(longWord.substr(0, 63), "cut ");
  EXPECT_EQ(say(longWord.c_str()), "cut ");
}

TEST(RadioPhraseText, TidyingAndSplitting)
{
  // Leading blanks go, runs of blanks and of commas shrink to one, and a blank before a comma is
  // dropped. The single blank at the end stays, as the composed phrases above also show.
  std::string text = "  a ,, b  c , d ";
  CPhraseChunkTable::tidyText(text);
  EXPECT_EQ(text, "a, b c, d ");
  EXPECT_EQ(CPhraseChunkTable::splitWords("\t a  b\tc "), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RadioPhraseText, ActorChoice)
{
  SoundEngine::SRadioTemplate record{};
  record.m_Actors[0] = 11;
  record.m_Actors[1] = 12;
  record.m_Actors[SoundEngine::SRadioTemplate::ALT_ACTORS] = 21;
  // Object id 0 would give an even sum and actor 11, so the result 0 shows that a negative id is
  // refused before the sum is used.
  SRadioSpeakerInfo speaker = makeSpeaker(-1);
  EXPECT_EQ(CPhraseChunkTable::chooseActor(record, speaker), 0);
  speaker = makeSpeaker(4); // object id 4: even
  EXPECT_EQ(CPhraseChunkTable::chooseActor(record, speaker), 11);
  // The sum is now 4 + 1 = 5, which is odd and selects the second of the two actors.
  speaker.m_uCallNumber = 1;
  EXPECT_EQ(CPhraseChunkTable::chooseActor(record, speaker), 12);
  speaker.m_uNameHash = 0xFFFFFFFF; // the sum wraps as 32 bits: 4 + 1 + 0xFFFFFFFF = 4
  EXPECT_EQ(CPhraseChunkTable::chooseActor(record, speaker), 11);
  // The sum is still 4, so the alternative voice takes the first slot of the second group, which
  // starts at ALT_ACTORS.
  speaker.m_bAltVoice = 1;
  EXPECT_EQ(CPhraseChunkTable::chooseActor(record, speaker), 21);
  // With the first slot zero the answer is 0, although the second slot still holds 12.
  record.m_Actors[0] = 0;
  speaker.m_bAltVoice = 0;
  EXPECT_EQ(CPhraseChunkTable::chooseActor(record, speaker), 0);
}

TEST_F(RadioComposerTest, SampleFormLooksUpWordAndCountryInTheSpeakersVoice)
{
  compose("");
  m_Sounds.addTemplate("hello", "w  x", 9, {31});
  m_Sounds.addSample("w101", 500);
  // Reports made while the fixture and composer were set up are dropped, because the whole list is
  // compared below.
  m_Boxes.clear();
  std::uint8_t buffer[128];
  std::int32_t bytes = -1, priority = -1;
  m_Composer->generateText(buffer, sizeof(buffer), bytes, priority, "hello", m_Speaker, m_Recipient, nullptr,
                           nullptr);
  // One 16-bit id is two bytes: the missing sample for x adds nothing. The priority comes from the
  // template.
  EXPECT_EQ(bytes, 2);
  EXPECT_EQ(priority, 9);
  std::uint16_t id = 0;
  std::memcpy(&id, buffer, 2);
  EXPECT_EQ(id, 500);
  // Both words are asked for, and the double blank between them produces no empty lookup.
  ASSERT_EQ(m_Sounds.m_SampleAsks.size(), 2u);
  EXPECT_EQ(m_Sounds.m_SampleAsks[0], (std::pair<std::string, std::uint16_t>{"w101", 31}));
  // The missing sample is reported (radio debugging is on) and the simulation goes on.
  EXPECT_EQ(m_Boxes.lines(), std::vector<std::string>{"Radio debug ASSERT: RADIO SAMPLE NOT FOUD:[x101] ACTOR:[31]\n"});

  // More ids than the buffer holds: nothing.
  m_Composer->generateText(buffer, 1, bytes, priority, "hello", m_Speaker, m_Recipient, nullptr, nullptr);
  EXPECT_EQ(bytes, 0);
  m_Composer->generateText(buffer, sizeof(buffer), bytes, priority, "missing", m_Speaker, m_Recipient, nullptr,
                           nullptr);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(m_Boxes.lines().back(), "Radio debug ASSERT: RADIO: generateText() Template missing (101) NOT FOUND\n");
}

TEST_F(RadioComposerTest, CallSignsAndVariables)
{
  compose("callsign = c0\ncallsign = c1\ncallsign = c2\ncallsign = c3\ncallsign = c4\n"
          "callnum = n0\ncallnum = n1\ncallleader = lead\narg_road = r0\narg_road = r1\narg_road = r2\n",
          {"c2", "n0", "n1", "lead", "c1", "r2"});
  // The call sign wraps round the table: 7 modulo 5 entries is 2, hence c2. The call number 1
  // gives n1.
  m_Speaker.m_uCallsign = 7;
  m_Speaker.m_uCallNumber = 1;
  EXPECT_EQ(say("$MYID"), "c2 n1 ");
  // With these flags the leader word takes the place of the number, although the call number is
  // still 1.
  m_Speaker.m_iInfoFlags = 6;
  EXPECT_EQ(say("$MYID"), "c2 lead ");
  m_Recipient.m_uCallsign = 1;
  EXPECT_EQ(say("$RECPTNUMID"), "c1 n0 ");
  SUVarValues variables;
  variables.set("road", 2);
  EXPECT_EQ(say("$ARG_road", nullptr, &variables), "r2 ");
  // One value past the last entry and one below the first: both add nothing to the phrase.
  for (int road : {3, -1})
  {
    variables.set("road", road);
    EXPECT_EQ(say("$ARG_road", nullptr, &variables), "") << road;
  }
}

TEST_F(RadioComposerTest, MapSquaresAndSectorCoordinates)
{
  std::string config;
  for (int i = 0; i < 16; ++i)
    config += "maplitera = L" + std::to_string(i) + "\nmapnum = N" + std::to_string(i) + "\nquadnum = Q" +
              std::to_string(i) + "\ncoordnum = D" + std::to_string(i) + "\n";
  compose(config, {"L1", "N3", "Q5", "D1", "D13", "D0", "D4", "D6", "add_slash"});
  const MissionManagerSpace::DBLandscape* landscape = m_World.getMissionManager()->getDBLandscape();
  ASSERT_NE(landscape, nullptr);
  const double sizeX = landscape->getMapSizeXMetric();
  const double sizeY = landscape->getMapSizeYMetric();
  // The expected square holds only for a map with equal sides, so on other maps this part is
  // skipped and the sector check below still runs.
  if (sizeX == sizeY)
  {
    const TVector point{sizeY - 12600, 0, 33000, 0};
    EXPECT_EQ(say("$MAP", &point), "L1 N3 Q5 ");
  }
  // The limits start as the full map, and the call may overwrite them. Below, l2 is used as the
  // upper end of x and l1 as the lower end of z, so A is counted down from l2 and B up from l1.
  double l0 = 0, l1 = 0, l2 = sizeY, l3 = sizeX;
  landscape->getMapLimits(l0, l1, l2, l3);
  // A = 12.4 and B = 3.9 sectors of 10 km.
  const TVector point{l2 - 124000.0, 0, l1 + 39000.0, 0};
  // The words fit sector numbers one above the whole parts of A and B: 13 is said as tens digit 1
  // and entry 13, and 4 as tens digit 0 and entry 4.
  EXPECT_EQ(say("$COORDS", &point), "D1 D13 D0 D4 add_slash D6 ");
}

// A world body of a detail type, where the test puts it, at the speed it gives it.
class CTargetBody : public CPhysicsBody
{
public:
  CTargetBody(std::int32_t gid, IObjectWorld* world, const char* detail, const Vec3d& at, const Vec3f& velocity)
    : CPhysicsBody(gid, 0, world, GOT_PLANE)
    , m_Position(at)
    , m_Velocity(velocity)
  {
    m_Config.LoadFromText(std::string("detail_type = ") + detail + "\n", "target.txt");
    // The qualified call runs the base initialisation alone, with a configuration that holds
    // nothing but the detail type. The configuration is a member, so it lives as long as the body.
    CGameObject::init(&m_Config, nullptr);
  }
  Vec3d getWorldPosition() const override { return m_Position; }
  Vec3f getVelocity() const override { return m_Velocity; }

private:
  CFGREADER m_Config;
  Vec3d m_Position;
  Vec3f m_Velocity;
};

TEST_F(RadioComposerTest, TargetKindAndState)
{
  std::string config;
  for (int i = 0; i < 14; ++i)
    config += "targettype = type" + std::to_string(i) + "\n";
  compose(config + "targetstate = flying\ntargetstate = moving\ntargetstate = standing\n",
          {"type10", "type7", "type2", "flying", "moving", "standing"});
  const MissionManagerSpace::DBLandscape* landscape = m_World.getMissionManager()->getDBLandscape();
  ASSERT_NE(landscape, nullptr);
  // The heights of the bodies are set relative to the ground at this point, so the cases do not
  // depend on the terrain.
  const double ground = landscape->getHeight(3000.0, 4000.0, nullptr, 6);
  CTargetBody tank(901 << 10, &m_World, "DET_TANK", {3000.0, ground, 4000.0}, {3.0f, 0.0f, 0.0f});
  CTargetBody plane(902 << 10, &m_World, "DET_PLANE", {3000.0, ground + 10.5, 4000.0}, {});
  CTargetBody building(903 << 10, &m_World, "DET_BUILDING", {3000.0, ground, 4000.0}, {});
  // At exactly 10.0 above the ground the tank is not yet flying, and at a speed of 0.9 it counts
  // as standing, whereas 3.0 counts as moving. The plane at 10.5 is flying with no speed at all,
  // and the building gets no state word.
  CTargetBody stillTank(904 << 10, &m_World, "DET_TANK", {3000.0, ground + 10.0, 4000.0}, {0.9f, 0.0f, 0.0f});
  const std::pair<CTargetBody*, const char*> cases[] = {
    {&tank, "type10 moving "}, {&plane, "type7 flying "}, {&building, "type2 "}, {&stillTank, "type10 standing "}};
  for (const auto& [body, expected] : cases)
  {
    m_World.join(body);
    m_Recipient.m_iID = body->getId();
    EXPECT_EQ(say("$TGT"), expected) << body->getId();
    // The variable names the target in place of the recipient.
    SUVarValues variables;
    variables.set("targetGID", body->getId());
    // Clearing the recipient ensures that the second answer can only come from targetGID.
    m_Recipient.m_iID = -1;
    EXPECT_EQ(say("$TGT", nullptr, &variables), expected) << body->getId();
    // The bodies live on the stack, so each leaves the world before it is destroyed; it also keeps
    // one test body in the world at a time.
    m_World.leave(body);
  }
  m_Recipient.m_iID = 12345;
  EXPECT_EQ(say("$TGT"), "") << "no such object";
}

TEST_F(RadioComposerTest, TextFormWithoutTemplateIsReported)
{
  compose("");
  // The old content must be cleared even when no template is found.
  std::string text = "old";
  m_Composer->generateText(text, "nothing", m_Speaker, m_Recipient, nullptr, nullptr);
  EXPECT_EQ(text, "");
  ASSERT_FALSE(m_Boxes.lines().empty());
  // The parentheses are empty in the text form, where the sample form prints the speaker's
  // country.
  EXPECT_EQ(m_Boxes.lines().back(), "Radio debug ASSERT: RADIO: generateText() Template nothing () NOT FOUND\n");
}

// The operations the queue called, in order.
class CRecordingPlayer : public CPhrasePlayer
{
public:
  void showPhraseText(const SRadioSpeakerInfo&, const char* text) override { m_Calls.push_back(std::string("text ") + text); }
  void playPhraseSample(std::uint16_t sample, std::int32_t, const SRadioSpeakerInfo&) override
  {
    m_Calls.push_back("play " + std::to_string(sample));
  }
  void beginPhrase(std::int32_t kind, const SRadioSpeakerInfo&) override
  {
    m_Calls.push_back("begin " + std::to_string(kind));
  }
  void endPhrase() override { m_Calls.push_back("end"); }

  std::vector<std::string> m_Calls;
};

class PhraseQueueTest : public ::testing::Test
{
protected:
  void SetUp() override { m_Queue.setPlayer(&m_Player); }
  // The name serves as both template name and shown text, so names() and the player's records can
  // be compared with the same string. The size is in bytes, 6 for the three ids.
  void add(std::int32_t speaker, std::int8_t priority, const char* name, std::int32_t kind = 3)
  {
    m_Queue.addPhrase(kind, m_Samples, sizeof(m_Samples), name, makeSpeaker(speaker), priority, name);
  }
  std::vector<std::string> names() const
  {
    std::vector<std::string> out;
    for (const auto& entry : m_Queue.getEntries())
      out.push_back(entry->m_sTemplate);
    return out;
  }
  // Updates until the first entry plays.
  void start()
  {
    // The queue waits GAP_UPDATES updates before a phrase begins, and the last of these already
    // shows the text and plays the first sample.
    for (int i = 0; i < CPhraseQueue::GAP_UPDATES; ++i)
      m_Queue.update(0.02f);
  }

  // The player is declared before the queue that points to it, so it is destroyed after it.
  CRecordingPlayer m_Player;
  CPhraseQueue m_Queue;
  std::uint16_t m_Samples[3] = {101, 102, 103};
};

TEST_F(PhraseQueueTest, PriorityReplacesTheSameSpeakersWaitingPhrase)
{
  add(1, 3, "a");
  // Priority 5 beats the 3 of the same speaker's waiting phrase, so b replaces a instead of
  // joining it.
  add(1, 5, "b");
  EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
  add(1, std::int8_t(200), "c"); // -56 as a signed byte: lower than 5
  add(2, 9, "d");
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "d"}));
  add(3, 0, "d");
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "d"})) << "the same template waits already";
  add(4, 0, "e");
  // Four entries are the limit, so a phrase from a new speaker is dropped.
  add(5, 0, "f");
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "d", "e"})) << "full";
  // Speaker 4's e has priority 0 and is removed before the room is checked, so g fits into a queue
  // that was full.
  add(4, 1, "g");
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "d", "g"})) << "took the place it freed";
  // A byte count that is not a whole number of 16-bit ids, and then a null template name: the four
  // entries stay as they were.
  m_Queue.addPhrase(3, m_Samples, 3, "odd", makeSpeaker(9), 0, "odd");
  m_Queue.addPhrase(3, m_Samples, 2, nullptr, makeSpeaker(9), 0, "none");
  EXPECT_EQ(m_Queue.getEntries().size(), 4u);
}

TEST_F(PhraseQueueTest, APlayingPhraseBlocksNothing)
{
  add(1, 3, "a");
  start();
  ASSERT_TRUE(m_Queue.getEntries().front()->isPlaying());
  // The same speaker and template with a higher priority: the playing entry is neither replaced
  // nor counted as a duplicate, so both remain.
  add(1, 9, "a");
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "a"}));
  m_Queue.purgeOthers();
  EXPECT_EQ(names(), (std::vector<std::string>{"a"})) << "the waiting kind-3 phrase goes, the playing one stays";
}

TEST_F(PhraseQueueTest, SamplesLastFiveSecondsWithoutEndReports)
{
  add(1, 0, "a");
  start();
  EXPECT_EQ(m_Player.m_Calls, (std::vector<std::string>{"begin 3", "text a", "play 101"}));
  int updates = 0;
  // The fourth recorded call is the second sample. The cap of 1000 updates ends the loop if it
  // never comes.
  while (m_Player.m_Calls.size() < 4 && updates < 1000)
  {
    m_Queue.update(0.02f);
    ++updates;
  }
  EXPECT_EQ(m_Player.m_Calls.back(), "play 102");
  EXPECT_EQ(updates, 250); // 5 s of 0.02 s steps
  // A finish report cuts the five-second wait short, and the next sample starts at the following
  // update.
  m_Queue.onSampleFinished();
  m_Queue.update(0.02f);
  EXPECT_EQ(m_Player.m_Calls.back(), "play 103");
  m_Queue.onSampleFinished();
  m_Queue.update(0.02f);
  EXPECT_EQ(m_Player.m_Calls.back(), "end");
  // The phrase is still in the queue when endPhrase is called; it takes one more update to remove
  // it.
  m_Queue.update(0.02f);
  EXPECT_TRUE(m_Queue.getEntries().empty());
}

TEST_F(PhraseQueueTest, NoPlayerNoPhrase)
{
  // Without a player the phrase is refused when it is added, not kept until a player is set.
  m_Queue.setPlayer(nullptr);
  add(1, 0, "a");
  EXPECT_TRUE(m_Queue.getEntries().empty());
}
} // namespace
