// The crew's radio phrases of a manned turret: wounds and a damaged gun, each said once in the
// turret's life.
#include "TurretWorld.h"

#include "interfaces/flightmodel/Atmosphere.h"

#include <string>
#include <vector>

using namespace TurretTest;

namespace
{
// Checks which phrases a manned turret's crew sends, by its TurretType, when the gunner is hurt
// and when a reload is ordered. A capturing sender is installed on the radio and appends each
// phrase with its speaker to one shared list, which the tests compare with the phrases they
// expect. The list outlives a single turret, so it is cleared before each stretch that is
// compared.
std::vector<std::pair<std::string, std::int32_t>> g_Said;

void capturePhrase(IObjectWorld*, const char* phrase, std::int32_t speaker)
{
  g_Said.emplace_back(phrase, speaker);
}

class TurretRadioTest : public TurretWorldTest
{
protected:
  void SetUp() override
  {
    TurretWorldTest::SetUp();
    for (int type : {11, 13, 14, 5})
      write("Turret" + std::to_string(type) + ".txt", turretText("TurretType = " + std::to_string(type)));
    // Magazines of three rounds, one in reserve.
    for (int type : {12, 13, 5})
      write("Reload" + std::to_string(type) + ".txt",
            turretText("TurretType = " + std::to_string(type)) +
              "[ammunition0]\ngunammunition0 = 0\n[end]\n[gunammunition0]\nbulletconfig = \"Bullet.txt\"\n"
              "RoundsInMagazine = 3\nReservedMagazines = 1\n[end]\n");
    g_Said.clear();
  }

  // The phrases a turret of the type says while its gunner is hurt, healed and hurt again.
  std::vector<std::string> said(int type, std::int32_t& speaker)
  {
    CTurret* turret = nullptr;
    auto* controller = manned(turret, "Turret" + std::to_string(type) + ".txt");
    // A marker phrase rather than an empty list: type 5 expects no phrases and would otherwise
    // pass without a turret.
    if (!controller)
      return {"no turret"};
    setTurretRadioSender(&capturePhrase);
    CBot* gunner = gunnerOf(controller);
    speaker = gunner->getId();
    turret->simulate(float(STEP));
    // A negative amount heals: 0.3 is lost, regained, and then 0.5 is lost, so the second wound
    // would repeat the phrases if they were not held to once.
    for (float hurt : {0.3f, -0.3f, 0.5f})
    {
      gunner->reduceHealth(hurt);
      turret->simulate(float(STEP));
      turret->simulate(float(STEP));
    }
    std::vector<std::string> out;
    // A phrase from anyone but the gunner gets a suffix, so it fails the comparison with the plain
    // names.
    for (const auto& [phrase, by] : g_Said)
      out.push_back(phrase + (by == speaker ? "" : " (another speaker)"));
    return out;
  }
};

TEST_F(TurretRadioTest, TheCrewReportsItsWoundsOnceByTheTurretsType)
{
  struct SCase
  {
    int m_iType;
    std::vector<std::string> m_Phrases;
  };
  const SCase cases[] = {{11, {"gun_wounded", "load_wounded"}},
                         {13, {"radmn_wounded", "gun_wounded", "load_wounded"}},
                         {14, {"load_wounded"}},
                         {5, {}}};
  for (const SCase& c : cases)
  {
    g_Said.clear();
    std::int32_t speaker = -1;
    EXPECT_EQ(said(c.m_iType, speaker), c.m_Phrases) << c.m_iType;
  }
}

TEST_F(TurretRadioTest, TheRadiomanOfTypes12And13AnnouncesAReloadOrder)
{
  TVK::CAtmosphere::createInstance();
  for (int type : {12, 13, 5})
  {
    SCOPED_TRACE(type);
    CTurret* turret = nullptr;
    ASSERT_NE(manned(turret, "Reload" + std::to_string(type) + ".txt"), nullptr);
    setTurretRadioSender(&capturePhrase);
    CTurretsGun* gun = turret->getGun(0);
    // Cocked, then the first magazine fired out.
    turret->reloadGuns();
    for (int i = 0; i < 100; ++i)
      turret->simulate(float(STEP));
    turret->pullTrigger(true);
    for (int i = 0; i < 100; ++i)
      turret->simulate(float(STEP));
    turret->pullTrigger(false);
    turret->simulate(float(STEP));
    // The three rounds left are the whole reserve magazine; the first one is empty, which makes
    // the reload due.
    EXPECT_EQ(gun->getRounds(true, -1), 3);
    ASSERT_TRUE(gun->isReloadDue());
    // Drops whatever was said during the first reload order and the firing, so only the second
    // order is compared.
    g_Said.clear();
    turret->reloadGuns();
    // Type 5 takes the order as well, so its empty list shows silence by type and not a missing
    // reload.
    EXPECT_TRUE(gun->isReloadRequested());
    const std::vector<std::string> expected = type == 5 ? std::vector<std::string>{}
                                                        : std::vector<std::string>{"radmn_reload"};
    std::vector<std::string> said;
    for (const auto& phrase : g_Said)
      said.push_back(phrase.first);
    EXPECT_EQ(said, expected);
  }
  TVK::CAtmosphere::closeInstance();
}
} // namespace
