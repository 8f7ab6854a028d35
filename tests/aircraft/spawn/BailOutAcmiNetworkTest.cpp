// A dogfight server recording its track (the operator's record key) with the Tacview switch on, and a
// game client whose pilot bails out of his fighter: the server's ACMI export names the aircraft with
// its player's name, draws his side in its own colour, and records his parachute canopy as an object.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "app/settings/DifficultySettings.h"
#include "effects/scenery/Parachute.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/input/RecordKey.h"
#include "interfaces/registry/CommonSettings.h"
#include "recording/tracks/RecorderFactory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// The bundled settings and an SDS with its Tacview switch, in place before the server loads the
// mission; the settings store is put back when the test is done.
class CTacviewSettings
{
public:
  CTacviewSettings()
  {
    m_bLoaded = m_Store.Load("startup.cfg");
    m_pSaved = g_pCommonSettings;
    g_pCommonSettings = &m_Store;
    CFGREADER sds;
    sds.LoadFromText("TacviewRecord = true\n");
    m_Difficulty.applyPreset(1);
    m_Difficulty.readFromSds(sds);
  }
  ~CTacviewSettings() { g_pCommonSettings = m_pSaved; }
  CTacviewSettings(const CTacviewSettings&) = delete;
  CTacviewSettings& operator=(const CTacviewSettings&) = delete;

  bool m_bLoaded = false;
  SDifficultySettings m_Difficulty;

private:
  CCommonSettings m_Store;
  CCommonSettings* m_pSaved = nullptr;
};

class BailOutAcmiNetwork : public TDogfightClientTest<TKeptEventsWorld<MLE_BOT_UNSEATED>>
{
protected:
  BailOutAcmiNetwork() : TDogfightClientTest("Bail-out export test server") { m_pDifficulty = &m_Tacview.m_Difficulty; }

  bool canopyOnServer()
  {
    bool found = false;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* canopy = dynamic_cast<CParachute*>(body);
            canopy && canopy->isNetworkReplica() && canopy->getUpdateCount() > 20)
          found = true;
    });
    return found;
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
  CTacviewSettings m_Tacview;
};
} // namespace

TEST_F(BailOutAcmiNetwork, TheExportNamesThePlayerDrawsHisSideAndRecordsHisParachute)
{
  ASSERT_TRUE(m_Tacview.m_bLoaded);
  // The operator's record key starts the track, and with it the export.
  ASSERT_TRUE(inputinterface::installRecordSignal());
  std::raise(SIGUSR1);
  ASSERT_TRUE(waitFor([&] { return m_World.getTrackRecorder()->isOpen(); }, 10000));
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  ASSERT_TRUE(waitFor([&] { return ownPlane(m_Client) != -1; }, 10000));
  m_Client.send("airstart 300");
  ASSERT_EQ(m_Client.expect("airstart", 10000), "airstart");
  ASSERT_TRUE(openCanopy(m_Client));
  ASSERT_TRUE(holdButton(m_Client, "BC_EJECT", true));
  Sleep(200);
  ASSERT_TRUE(holdButton(m_Client, "BC_EJECT", false));
  ASSERT_TRUE(waitFor([&] { return !m_World.events().empty(); }, 20000)) << "no bail-out logged";
  ASSERT_TRUE(waitFor([&] { return canopyOnServer(); }, 30000)) << "no canopy on the server";
  // The track and its export close with the mission.
  stopServer();

  // The record key's recording, next to the track the mission names.
  std::string path;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().extension() == ".acmi")
      path = entry.path().string();
  ASSERT_FALSE(path.empty()) << "no ACMI export";
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty()) << "no ACMI export";
  const std::string checker = std::string(std::getenv("KALVEX_SOURCE_DIR")) + "/tests/recording/tracks/acmi_check.py";
  EXPECT_EQ(std::system(("python3 " + checker + " " + path).c_str()), 0);
  EXPECT_NE(text.find(",Type=Air+Parachutist,"), std::string::npos) << "no parachute in the export";
  std::smatch player;
  const std::regex named(",Name=[^,\n]* - Pilot1,Type=Air\\+FixedWing,Coalition=([^,]*),Color=([A-Za-z]+)\n");
  ASSERT_TRUE(std::regex_search(text, player, named))
    << "the player's aircraft is not named after him";
  EXPECT_EQ(player[1], "Allies");
  EXPECT_EQ(player[2], "Red");
}
