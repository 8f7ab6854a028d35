// The ACMI flight-data export: its switches, frames, the full and short object lines, removals,
// and the text pieces (geographic conversion, angles, numbers, escapes).
#include "TrackWorld.h"

#include "app/settings/DifficultySettings.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "interfaces/registry/CommonSettings.h"
#include "recording/tracks/AcmiText.h"
#include "recording/tracks/RecorderFactory.h"
#include "tests/interfaces/common/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

using namespace SimulationSystem;
using namespace TrackTest;

namespace
{
// Returns the whole file as one string. A file that cannot be opened gives an empty string rather
// than an error, so a test on the content then fails and prints nothing.
std::string readText(const std::string& path)
{
  // Binary mode keeps the line ends as written, so the comparisons also pin the export's plain
  // newlines.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of an ACMI text after its six header lines.
std::vector<std::string> bodyLines(const std::string& text)
{
  // The six are FileType, FileVersion, ReferenceTime, RecordingTime, DataRecorder and DataSource.
  // A shorter text gives an empty list, and the newline that ends the last line adds no empty
  // entry.
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  for (int i = 0; std::getline(in, line); ++i)
    if (i >= 6)
      lines.push_back(line);
  return lines;
}

// The full line of an unnamed body of the test's type resting at 120 m at the map's origin.
std::string restingLine(const std::string& id)
{
  // T holds longitude, latitude and altitude, then three angles. A full line writes fixed decimals
  // (nine for the position, one for the angles), unlike the short lines, which drop trailing zeros
  // and leave unchanged fields empty.
  return id + ",T=0.000000000|0.000000000|120.000000000|0.0|0.0|0.0,AGL=120.00,Name=,Type=Misc+Shrapnel,"
              "Coalition=Neutral,Color=Green";
}

// A body of an initialised game object type.
class CTypedBody : public CTestBody
{
public:
  // The kind decides the Type text: this one is exported as Misc+Shrapnel, which restingLine
  // expects.
  CTypedBody(std::int32_t gid, IObjectWorld* world) : CTestBody(gid, world) { m_ObjectKind = GOT_TRASH; }
};

// Fixture with a running world, one resting body 2a and an export factory. Members are destroyed
// in reverse order, so the factory and the body, which both hold a pointer to the world, go before
// it.
class TacviewExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The settings are a process-wide pointer. It is kept here and put back in TearDown, because
    // m_Store dies with the fixture and later tests would otherwise read a dead object.
    m_pSaved = g_pCommonSettings;
    g_pCommonSettings = &m_Store;
    m_Store.LoadFromText("[track_record]\nTacviewRecord = 1\n");
    ASSERT_TRUE(m_World.startSimulation(nullptr, 1.0f));
    allowExport(true);
    m_Body.setUpdateCount(2);
    m_Body.place(0.0, 120.0, 0.0);
    m_World.join(&m_Body);
  }
  void TearDown() override
  {
    // Closing comes first, while the world and its thread still exist. After a normal record() the
    // factory is already closed, so this is a second close.
    m_World.onThread([&] { m_Factory.close(); });
    // Tests that call remove() on the body have already taken it out of the world, hence the
    // check.
    if (m_World.getObject(m_Body.getId()))
      m_World.leave(&m_Body);
    m_World.terminate();
    g_pCommonSettings = m_pSaved;
  }
  void allowExport(bool allowed)
  {
    // Replaces the world's whole difficulty settings; the other switches get their default values.
    SDifficultySettings difficulty;
    difficulty.m_Switches[SDifficultySettings::kTacviewSwitch] = allowed ? 1 : 0;
    m_World.setDifficulty(difficulty);
  }
  // The body leaves the world, as the world reports it to the recorder.
  void remove(CTestBody& body)
  {
    // The recorder is told while the body is still in the world; only then does it leave. Called
    // from between(t), the removal falls between tick t-1 and tick t.
    m_Factory.onObjectRemoved(body.getId());
    m_World.leave(&body);
  }
  // The checker's exit status for an export of the test's folder: 0 when it is valid.
  int check(const std::string& name) const
  {
    // The status is that of the shell command, so a missing interpreter or checker also shows up
    // as a value other than 0.
    return std::system((std::string("python3 ") + ACMI_CHECKER + " " + m_Dir.file(name)).c_str());
  }
  // Records ticks 1..ticks into name; between(t) runs before tick t.
  void record(const std::string& name, int ticks, const std::function<void(int)>& between = nullptr)
  {
    // Opening, ticking and closing share one call on the world's thread, and callers read the file
    // straight afterwards. A failed ASSERT in here leaves only the lambda, not the calling test.
    m_World.onThread([&] {
      ASSERT_TRUE(m_Factory.open(m_Dir.file(name).c_str(), false));
      for (int t = 1; t <= ticks; ++t)
      {
        // Tick t is stamped (t - 1) * 0.02 s: tick 1 is #0.00 and tick 11 is #0.20. What
        // between(t) changes is therefore seen at that time.
        if (between)
          between(t);
        EXPECT_TRUE(m_Factory.tick());
      }
      m_Factory.close();
    });
  }

  CCommonSettings m_Store;
  CCommonSettings* m_pSaved = nullptr;
  CTempDir m_Dir;
  CTrackTestWorld m_World;
  CTypedBody m_Body{0x2a, &m_World};
  CRecorderFactorySimTac m_Factory{&m_World};
};
} // namespace

TEST_F(TacviewExport, BothSwitchesMustAllowTheFile)
{
  record("on.trk", 1);
  EXPECT_TRUE(std::filesystem::exists(m_Dir.file("on.acmi")));
  allowExport(false);
  record("switch.trk", 1);
  EXPECT_FALSE(std::filesystem::exists(m_Dir.file("switch.acmi")));
  allowExport(true);
  CCommonSettings off;
  off.LoadFromText("[track_record]\nTacviewRecord = 0\n");
  g_pCommonSettings = &off;
  // This factory is built, opened and closed while the global points at the settings that forbid
  // the export. The pointer must go back to m_Store before the local settings object ends. The
  // track itself is still written; only the ACMI file is left out.
  CRecorderFactorySimTac fresh{&m_World};
  m_World.onThread([&] {
    ASSERT_TRUE(fresh.open(m_Dir.file("setting.trk").c_str(), false));
    EXPECT_FALSE(fresh.hasAcmiFile());
    fresh.close();
  });
  g_pCommonSettings = &m_Store;
  EXPECT_FALSE(std::filesystem::exists(m_Dir.file("setting.acmi")));
  EXPECT_TRUE(std::filesystem::exists(m_Dir.file("setting.trk")));
}

TEST_F(TacviewExport, HeaderLinesComeFirst)
{
  // The name has two dots to show that only the last extension is replaced.
  record("a.b.trk", 1);
  const std::string text = readText(m_Dir.file("a.b.acmi"));
  ASSERT_EQ(text.rfind("FileType=text/acmi/tacview\nFileVersion=2.1\n0,ReferenceTime=", 0), 0u) << text;
  // Without a mission date the reference is the recording's own UTC start.
  const std::size_t reference = text.find('=', 40) + 1;
  // The search for '=' starts at 40 because the one in the FileVersion line is at index 38, so the
  // next found is that of ReferenceTime. The 20 characters are a UTC time of the form
  // YYYY-MM-DDThh:mm:ssZ.
  const std::string start = text.substr(reference, 20);
  EXPECT_EQ(start.back(), 'Z');
  EXPECT_NE(text.find("\n0,RecordingTime=" + start + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Z\n0,DataRecorder=Varnak Oskelen\n0,DataSource=Varnak Oskelen\n#0.00\n"), std::string::npos)
      << "without a mission there is no Author line";
}

TEST_F(TacviewExport, FramesEveryTenTicksAndARemovalForcesItsOwn)
{
  // Regular frames fall on ticks 1 and 11. The removal comes before tick 16 and carries the time
  // of tick 15, the last one recorded: 14 * 0.02 = 0.28. The first short line repeats the altitude
  // although the body has not moved.
  record("t.trk", 16, [&](int t) {
    if (t == 16)
      remove(m_Body);
  });
  const std::vector<std::string> expected = {
      "#0.00", restingLine("2a"), "#0.20", "2a,T=||120.|||,AGL=120.00", "#0.28", "-2a",
  };
  EXPECT_EQ(bodyLines(readText(m_Dir.file("t.acmi"))), expected);
  EXPECT_EQ(check("t.acmi"), 0);
}

TEST_F(TacviewExport, OnlyABodyWhoseFullLineWasWrittenIsRemoved)
{
  // 2b joins after the first frame and leaves before the next: the file never names it. 2c
  // joins with it, gets its full line on the frame of tick 11 and leaves on tick 14.
  CTypedBody brief(0x2b, &m_World), longer(0x2c, &m_World);
  // Both rest where 2a rests, so the full line of 2c is restingLine with another id.
  for (CTypedBody* body : {&brief, &longer})
  {
    body->setUpdateCount(2);
    body->place(0.0, 120.0, 0.0);
  }
  record("r.trk", 16, [&](int t) {
    if (t == 3)
    {
      m_World.join(&brief);
      m_World.join(&longer);
    }
    // Each body leaves before its own last tick. For 2c that is tick 14, so its removal has the
    // time of tick 13: 12 * 0.02 = 0.24. Both locals are out of the world before the test ends.
    for (auto [body, last] : {std::pair<CTypedBody*, int>{&brief, 6}, {&longer, 14}})
      if (t == last)
        remove(*body);
  });
  const std::vector<std::string> expected = {
      "#0.00", restingLine("2a"), "#0.20", "2a,T=||120.|||,AGL=120.00", restingLine("2c"), "#0.24", "-2c",
  };
  EXPECT_EQ(bodyLines(readText(m_Dir.file("r.acmi"))), expected);
  EXPECT_EQ(check("r.acmi"), 0);
}

TEST_F(TacviewExport, ShortLinesCarryOnlyWhatChanged)
{
  record("t.trk", 41, [&](int t) {
    // Placed just before the frame of tick 31 (#0.60). The altitude still rounds to 120 and its
    // field stays empty, yet the changed height causes a line, even though it too prints as
    // 120.00.
    if (t == 31)
      m_Body.place(0.0, 120.001, 0.0); // below the altitude's rounding: only the height changes
    if (t == 41)
    {
      m_Body.place(0.0, 120.4, 0.0);
      // A quarter turn about y, since the square root of one half is both sine and cosine of 45°.
      // It appears as 90 in the last angle field.
      m_Body.state().m_Orientation = Quatf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    }
  });
  const std::vector<std::string> lines = bodyLines(readText(m_Dir.file("t.acmi")));
  const std::vector<std::string> expected = {
      "#0.40", "#0.60", "2a,T=|||||,AGL=120.00", "#0.80", "2a,T=||120.4|||90.,AGL=120.40",
  };
  // Four lines belong to the frames #0.00 and #0.20 and five to the later ones. The count must
  // hold before the iterator is moved on by four.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), expected) << "an unmoved body writes no line";
}

TEST_F(TacviewExport, NamesJoinTheMissionObjectNameEscaped)
{
  m_Body.setName("pilot");
  // Covers each replacement at once: the comma gets a backslash, the newline becomes a space, the
  // backslash becomes a slash and the quotes stay.
  m_Body.setMissionObjectName("Red, \"1\"\nsecond\\");
  record("n.trk", 1);
  const std::vector<std::string> lines = bodyLines(readText(m_Dir.file("n.acmi")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(",Name=pilot - Red\\, \"1\" second/,Type="), std::string::npos) << lines[1];
  // The mission object name "noname" counts as no name, so neither it nor the " - " separator is
  // written.
  m_Body.setMissionObjectName("noname");
  record("m.trk", 1);
  EXPECT_NE(readText(m_Dir.file("m.acmi")).find(",Name=pilot,Type="), std::string::npos);
}

TEST_F(TacviewExport, ShellsNameTheirTypeOnceThenWriteMovesAndTheirRemoval)
{
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before the batch reads it.
  std::ofstream(m_Dir.file("shell.txt")) << "class_name = CBatchBallistics\nobject_name = \"shell, 13mm\"\n";
  std::ofstream(m_Dir.file("puff.txt")) << "class_name = CBatchExplosion\nRadius = 0\n";
  ASSERT_TRUE(m_World.loadFlatMission(SNM_SINGLE, 20, m_Dir.file("flat.mission")));
  CBatchFactory batch(0x180, 0, &m_World);
  m_World.join(&batch);
  CBatchHandler* shells = nullptr;
  CBatchHandler* puffs = nullptr;
  m_World.onThread([&] {
    shells = batch.findHandlerByScript(m_Dir.file("shell.txt").c_str());
    puffs = batch.findHandlerByScript(m_Dir.file("puff.txt").c_str());
  });
  std::int32_t gid = 0;
  // A missing handler only skips the recording. The assertions on both pointers wait until the
  // batch has left the world and the mission is unloaded, because an early return would skip that
  // clean-up.
  if (shells && puffs)
  {
    SBatchObject* shell = nullptr;
    record("s.trk", 13, [&](int t) {
      if (t == 2)
      {
        shell = shells->allocateObject();
        shell->m_Position[1] = 50.0;
        // With x, y and z at zero this makes the identity rotation.
        shell->m_Orientation[3] = 1.0f;
        // A stopped projectile stays where it is.
        static_cast<SBatchProjectileRecord*>(shell)->setFlag(SBatchProjectileRecord::PF_STOPPED);
        // The id of the item in place 0, the shell just allocated; the export writes it in
        // hexadecimal.
        gid = shells->makeObjectGID(0);
        // An explosion without a blast radius is no object of the export.
        puffs->allocateObject()->m_Orientation[3] = 1.0f;
      }
      if (t == 11)
        shell->m_Position[1] = 60.0;
      if (t == 13)
        static_cast<SBatchProjectileRecord*>(shell)->m_fLife = 0.0f;
      // The test steps the batch itself, after the changes above and before the factory's tick. A
      // shell whose life was set to 0 is thus gone from the snapshot that the same tick records,
      // which gives #0.24 for tick 13.
      batch.update(0.02f);
      batch.flushRemovals();
      batch.takeSnapshots();
    });
  }
  m_World.leave(&batch);
  m_World.unloadMission();
  ASSERT_NE(shells, nullptr);
  ASSERT_NE(puffs, nullptr);

  char id[16];
  std::snprintf(id, sizeof(id), "%x", unsigned(gid));
  const std::string text = readText(m_Dir.file("s.acmi"));
  std::vector<std::string> shellLines;
  std::string before;
  for (const std::string& line : bodyLines(text))
  {
    // Each match is stored with the line before it, so that a line which opens a frame also shows
    // the frame's time. rfind with position 0 tests only the start of the line.
    if (line.rfind(id, 0) == 0 || line == std::string("-") + id)
      shellLines.push_back(before + " " + line);
    before = line;
  }
  ASSERT_EQ(shellLines.size(), 3u) << text;
  // The map's corners place the origin, not 0°: the first line has all three values.
  const std::string first = "#0.02 " + std::string(id) + ",T=";
  EXPECT_EQ(shellLines[0].rfind(first, 0), 0u) << shellLines[0];
  // Only the end is compared, as longitude and latitude depend on the map's corners. A shell's
  // line has no angles, so the altitude is the last value of T.
  const std::string named = "|50.,Type=Projectile+Shell,Name=shell\\, 13mm";
  EXPECT_EQ(shellLines[0].substr(shellLines[0].size() - named.size()), named) << "a new shell forces its frame";
  EXPECT_EQ(shellLines[1].substr(shellLines[1].find(' ') + 1), std::string(id) + ",T=||60.") << "only the altitude moved";
  EXPECT_EQ(shellLines[2], "#0.24 -" + std::string(id)) << "a removal forces its frame";
  EXPECT_EQ(text.find("Explosion"), std::string::npos) << "an explosion without a blast radius";
  EXPECT_EQ(check("s.acmi"), 0);
}

TEST(AcmiText, PathsNumbersAndEscapes)
{
  // The extension is what follows the last dot of the file name; a dot in a folder name does not
  // count, and a name without one gets .acmi added.
  EXPECT_EQ(acmiPathOf("a.b.trk"), "a.b.acmi");
  EXPECT_EQ(acmiPathOf("dir.x/track"), "dir.x/track.acmi");
  EXPECT_EQ(acmiPathOf("track"), "track.acmi");
  const struct
  {
    // The digits are significant digits, not decimals. Trailing zeros go but the point stays. With
    // 4 digits 0.25 is still plain while 0.05 and 123456 take an exponent, and 99999.999999999
    // rounds up to "100000.".
    double m_dValue;
    int m_iDigits;
    const char* m_sText;
  } numbers[] = {
      {120.0, 11, "120."},        {0.0, 11, "0."},         {-90.0, 4, "-90."},       {12.345, 4, "12.35"},
      {13.123456789012, 11, "13.123456789"}, {0.25, 4, "0.25"}, {0.05, 4, "5.e-02"},
      {123456.0, 4, "1.235e+05"}, {99999.999999999, 11, "100000."},
  };
  for (const auto& number : numbers)
    EXPECT_EQ(significantText(number.m_dValue, number.m_iDigits), number.m_sText) << number.m_dValue;
  // Carriage return and newline each become a space, hence two in a row. The escaped comma keeps
  // the text from starting a new property.
  EXPECT_EQ(acmiEscape("A,Type=Air\r\nx\\"), "A\\,Type=Air  x/");
}

TEST(AcmiText, AnglesOfQuaternions)
{
  // Half of a 90° turn is 45°, whose sine and cosine are both this value. The components are x, y,
  // z, w; turns about x, z and y land in the first, second and third angle.
  const float s = std::sqrt(0.5f);
  const struct
  {
    float m_Q[4];
    double m_Angles[3];
  } cases[] = {
      {{0, 0, 0, 1}, {0, 0, 0}},
      {{0, s, 0, s}, {0, 0, 90}},
      {{s, 0, 0, s}, {90, 0, 0}},
      {{0, 0, s, s}, {0, 90, 0}},
  };
  for (const auto& c : cases)
  {
    double angles[3];
    quaternionToAngles(c.m_Q, angles);
    // Signs are not compared, only sizes, with room for float rounding.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(std::fabs(angles[i]), c.m_Angles[i], 1e-4) << i << " of " << c.m_Q[0] << c.m_Q[1] << c.m_Q[2];
  }
}

TEST(AcmiText, CornersMapPositionsOverTwoTrianglesAcrossTheDateLine)
{
  // C0..C3 as (latitude, longitude): C3 at the origin, C0 at +x, C1 at +x +z, C2 at +z.
  const float corners[8] = {1.0f, 179.5f, 1.0f, -179.5f, 0.0f, -179.5f, 0.0f, 179.5f};
  const struct
  {
    // Positions are x, height, z on a 1000 by 1000 map, and results are longitude, latitude,
    // altitude. Latitude grows with x and longitude with z: z = 750 gives 179.5 + 0.75 = 180.25,
    // written as -179.75. The first two points lie on opposite sides of either diagonal, the third
    // on it.
    double m_Position[3];
    double m_Out[3];
  } cases[] = {
      {{500, 120.004, 250}, {179.75, 0.5, 120.0}},
      {{500, 0, 750}, {-179.75, 0.5, 0}},
      {{500, 0, 500}, {180.0, 0.5, 0}},
      {{0, 0, 0}, {179.5, 0, 0}},
  };
  for (const auto& c : cases)
  {
    double out[3];
    worldToGeographic(corners, 1000.0, 1000.0, c.m_Position, out);
    // 180 and -180 name the same meridian, so longitudes are compared by size.
    EXPECT_NEAR(std::fabs(out[0]), std::fabs(c.m_Out[0]), 1e-9) << c.m_Position[0] << "," << c.m_Position[2];
    EXPECT_NEAR(out[1], c.m_Out[1], 1e-9);
    // The altitude is rounded to hundredths, which turns 120.004 into 120.
    EXPECT_DOUBLE_EQ(out[2], c.m_Out[2]);
  }
}
