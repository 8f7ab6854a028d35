// A dogfight server and two game clients; the first client's fighter, on the red field, takes hits
// in a fuel tank and then in its engine. Its machine, owning the aircraft, writes the effect bits
// and bytes (the engine's fire, the tank's leak and fire); the server's image and the second
// client's image rebuild the fire and leak arguments from them, each through its 0.3/s filter, to
// the owner's values; the leak fades once a fire burns; the second client's image sounds the
// engine; and nothing the aircraft does on the server is reported.
#include "DogfightClient.h"
#include "RedSpawn.h"

#include "aircraft/object/Plane.h"
#include "interfaces/flightmodel/DebugInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr int CMD_ENGINES = 0, CMD_ENGINE_FIRE = 1, CMD_FUEL = 2, CMD_FUEL_FIRE = 3, CMD_LEAK = 4;
constexpr std::int32_t ARG_ENGINE_FIRE = 50300;
constexpr int ENGINE_FIRE_BIT = 12;
constexpr int TANK_FIRE_BIT = 8;
// Sound variables: the first engine's first, the first side's airflow, the fuel fire.
constexpr std::int32_t SOUND_ENGINE = 5046;
constexpr std::int32_t SOUND_AIRFLOW = 5143;
constexpr std::int32_t SOUND_FUEL_FIRE = 5351;
constexpr long SOUND_ON = 750;
constexpr long SOUND_OFF = 500;
constexpr long CLOSE = 100;

// The owner's effect words and its fire and leak arguments × 1000.
struct SOwnEffects
{
  std::int32_t m_Words[5] = {-1, -1, -1, -1, -1};
  std::map<std::int32_t, long> m_Args;
  // Per classic tank: its fire and its leak argument.
  std::vector<std::pair<std::int32_t, std::int32_t>> m_Tanks;

  bool bit(int word, int n) const { return m_Words[word] >= 0 && ((std::uint32_t(m_Words[word]) >> n) & 1u); }
  int tankByte(int word, int tank) const { return (std::uint32_t(m_Words[word]) >> (8 * tank)) & 0xFFu; }
  bool tankLeaks() const
  {
    for (std::size_t t = 0; t < m_Tanks.size(); ++t)
      if (bit(CMD_FUEL, int(t)))
        return true;
    return false;
  }
  bool tankBurns() const
  {
    for (std::size_t t = 0; t < m_Tanks.size(); ++t)
      if (bit(CMD_FUEL, TANK_FIRE_BIT + int(t)))
        return true;
    return false;
  }
  std::vector<std::int32_t> ids() const
  {
    std::vector<std::int32_t> out;
    for (const auto& [id, value] : m_Args)
      out.push_back(id);
    return out;
  }
  long leak() const
  {
    long most = 0;
    for (const auto& [fire, leak] : m_Tanks)
      most = std::max(most, m_Args.at(leak));
    return most;
  }
};

SOwnEffects ownEffects(CPeerProcess& peer)
{
  peer.send("effects");
  const std::string reply = peer.expect("effects ", 10000);
  SOwnEffects own;
  if (reply.empty())
  {
    // A long fire may blow the aircraft up (its odds grow with the fire's time on board).
    ADD_FAILURE() << "no effects answer" << (peer.seen("noplane") ? ": the owner's aircraft is gone" : "");
    return own;
  }
  std::istringstream in(reply.substr(7));
  for (std::int32_t& word : own.m_Words)
    in >> word;
  std::vector<std::int32_t> order;
  for (std::string item; in >> item;)
  {
    const std::size_t colon = item.find(':');
    const std::int32_t id = std::atoi(item.substr(0, colon).c_str());
    own.m_Args[id] = std::atol(item.substr(colon + 1).c_str());
    order.push_back(id);
  }
  // The engines' fire arguments, then each tank's fire and leak.
  std::size_t at = 0;
  while (at < order.size() && order[at] >= ARG_ENGINE_FIRE && order[at] < ARG_ENGINE_FIRE + 4)
    ++at;
  for (; at + 1 < order.size(); at += 2)
    own.m_Tanks.emplace_back(order[at], order[at + 1]);
  return own;
}

// The values × 1000 of ids the other client's image of the net index holds (−1 not received).
std::map<std::int32_t, long> clientImage(CPeerProcess& peer, const char* verb, int index, const std::vector<std::int32_t>& ids)
{
  std::string line = verb;
  for (std::int32_t id : ids)
    line += " " + std::to_string(id);
  peer.send(line);
  std::istringstream in(peer.expect(verb, 10000));
  std::string word;
  in >> word;
  std::map<std::int32_t, long> values;
  while (in >> word)
  {
    std::istringstream fields(word);
    std::string text;
    std::getline(fields, text, ':');
    if (std::atoi(text.c_str()) != index)
      continue;
    std::getline(fields, text, ':');
    for (std::int32_t id : ids)
      if (std::getline(fields, text, ':'))
        values[id] = std::atol(text.c_str());
  }
  return values;
}

std::string text(const std::map<std::int32_t, long>& values)
{
  std::string out;
  for (const auto& [id, value] : values)
    out += " " + std::to_string(id) + ":" + std::to_string(value);
  return out.empty() ? " none" : out;
}
} // namespace

class PlaneEffectsNetwork : public TDogfightClientTest<CMissionWorld>
{
protected:
  // The classic fuel system's tank effects: the fighter without its pipeline.
  PlaneEffectsNetwork() : TDogfightClientTest("Effects test server", 2) { offerClassicFighterOnRedField(); }

  std::map<std::int32_t, long> serverImage(const std::vector<std::int32_t>& ids)
  {
    std::map<std::int32_t, long> values;
    m_World.onThread([&] {
      for (CPhysicsBody* body : m_World.getBodies())
        if (auto* plane = dynamic_cast<CPlane*>(body); plane && plane->isNetworkReplica() && (plane->getId() & 0x3FF) == m_iIndex)
          for (std::int32_t id : ids)
          {
            const int found = plane->getReceivedArgs().find(id);
            values[id] = found >= 0 ? std::lround(plane->getReceivedArgs().valueAt(found).getValue() * 1000.0f) : -1L;
          }
    });
    return values;
  }

  // Whether both images hold each argument within 0.1 of the owner's value, read between them.
  bool imagesMatchOwner(SOwnEffects& own, std::string& report)
  {
    own = ownEffects(m_Client);
    const std::vector<std::int32_t> ids = own.ids();
    const std::map<std::int32_t, long> server = serverImage(ids);
    const std::map<std::int32_t, long> client = clientImage(m_Second, "netargs", m_iIndex, ids);
    report = "owner" + text(own.m_Args) + "; server" + text(server) + "; other client" + text(client);
    for (const auto& [id, value] : own.m_Args)
      for (const auto* image : {&server, &client})
        if (!image->count(id) || image->at(id) < 0 || std::abs(image->at(id) - value) > CLOSE)
          return false;
    return true;
  }

  // Hits on the part until the owner's effects pass the test; false when the count of hits has not
  // passed it.
  template <class TTest>
  bool shootUntil(const char* part, int hits, TTest pass, SOwnEffects& own)
  {
    for (int i = 0; i < hits; ++i)
    {
      m_Client.send(std::string("shoot ") + part + " 1");
      if (m_Client.expect("shoot", 10000) != "shoot 1")
        return false;
      Sleep(100);
      if (pass(own = ownEffects(m_Client)))
        return true;
    }
    // A loaded owner may show the last hits' effect only some steps later.
    return waitFor([&] { return pass(own = ownEffects(m_Client)); }, 5000);
  }

  CDataFolderScope m_Folder;
  CLogSettings m_Logs;
};

TEST_F(PlaneEffectsNetwork, EngineAndTankHitsShowTheirFireAndLeakOnTheServersAndTheOtherPlayersImages)
{
  TVK::CDebugInfo::clearReports();
  ASSERT_TRUE(requestRedSpawn(m_World, m_Client));
  ASSERT_EQ(m_Client.expect("craft", 10000), "craft");
  m_Client.send("vulnerable");
  ASSERT_EQ(m_Client.expect("vulnerable", 60000), "vulnerable");

  // Whole: no effect on the owner, none on the images once they show the aircraft.
  SOwnEffects own = ownEffects(m_Client);
  ASSERT_FALSE(own.m_Tanks.empty());
  ASSERT_EQ(own.m_Args.count(ARG_ENGINE_FIRE), 1u);
  std::string report;
  EXPECT_TRUE(waitFor([&] { return imagesMatchOwner(own, report); }, 20000)) << report;
  for (const auto& [id, value] : own.m_Args)
    EXPECT_EQ(value, 0) << id;

  // Rounds through a tank until one holes it: it leaks; both images show the leak as the owner does.
  // A round holes the tank about one time in five, so ten rounds left it whole one run in ten; forty
  // leave it whole about once in ten thousand runs.
  ASSERT_TRUE(shootUntil("~ftank01", 40, [](const SOwnEffects& e) { return e.tankLeaks(); }, own))
    << "2004 " << own.m_Words[CMD_FUEL];
  const bool burning = own.tankBurns();
  if (!burning)
  {
    EXPECT_TRUE(waitFor([&] { return imagesMatchOwner(own, report) && own.leak() > 0; }, 15000)) << report;
  }

  // Rounds through the engine until it burns: 2002 bit 12 and its 2026 byte; the leak fades out on
  // every peer within the first 3 s of the fire.
  ASSERT_TRUE(shootUntil("~eng01", 200, [](const SOwnEffects& e) { return e.bit(CMD_ENGINES, ENGINE_FIRE_BIT); }, own))
    << "2002 " << own.m_Words[CMD_ENGINES];
  const long fire = missionMs(m_Client);
  EXPECT_GT(own.tankByte(CMD_ENGINE_FIRE, 0), 0);
  std::vector<std::int32_t> leaks;
  for (const auto& [fireId, leakId] : own.m_Tanks)
    leaks.push_back(leakId);
  // The owner's fade is timed alone: each poll of the images adds its round trips. A loaded owner
  // steps on between a poll and its answer, so the fire is timed no earlier than it was seen and
  // the leak's last sighting no later than it was seen.
  const auto faded = [&](const std::map<std::int32_t, long>& args) {
    for (std::int32_t id : leaks)
      if (const auto found = args.find(id); found != args.end() && found->second != 0)
        return false;
    return true;
  };
  long leaking = fire;
  waitFor(
    [&] {
      const long asked = missionMs(m_Client);
      own = ownEffects(m_Client);
      if (faded(own.m_Args))
        return true;
      leaking = asked;
      return asked < 0 || asked - fire > 6000;
    },
    600000);
  EXPECT_TRUE(faded(own.m_Args)) << "owner" << text(own.m_Args);
  EXPECT_LE(leaking - fire, 3500);
  std::map<std::int32_t, long> server, client;
  EXPECT_TRUE(waitFor(
    [&] {
      server = serverImage(leaks);
      client = clientImage(m_Second, "netargs", m_iIndex, leaks);
      return faded(server) && faded(client);
    },
    6000))
    << "server" << text(server) << "; other client" << text(client);

  // More rounds through the tank: each may set it burning (a draw of the fuel system's leak), and
  // then 2004's fire bit and its 2031 byte show it. The 2031 word is written either way.
  const bool tankBurns =
    burning || shootUntil("~ftank01", 40, [](const SOwnEffects& e) { return e.tankBurns(); }, own);
  EXPECT_GE(own.m_Words[CMD_FUEL_FIRE], 0);
  if (tankBurns)
  {
    EXPECT_GT(own.m_Words[CMD_FUEL_FIRE], 0);
  }

  // Once the filters have followed, the images' fires are the owner's: the engine's, and the
  // tank's when it burns.
  EXPECT_TRUE(waitFor([&] { return imagesMatchOwner(own, report) && own.m_Args[ARG_ENGINE_FIRE] > 0; }, 15000)) << report;
  long tankFire = 0;
  for (const auto& [fireId, leakId] : own.m_Tanks)
    tankFire = std::max(tankFire, own.m_Args[fireId]);
  EXPECT_EQ(tankFire > 0, tankBurns) << report;

  // The owner hears its engine, the airflow and any fuel fire. The other client's image sounds its
  // engine from the rpm it receives; airflow and fuel fire are the owner's own variables, written
  // local (flags 0), so they do not travel.
  const std::vector<std::int32_t> sounds = {SOUND_ENGINE, SOUND_AIRFLOW, SOUND_FUEL_FIRE};
  m_Client.send("owncmds 5046 5143 5351");
  std::istringstream in(m_Client.expect("owncmds", 10000).substr(7));
  long heardOwn[3] = {-2, -2, -2};
  in >> heardOwn[0] >> heardOwn[1] >> heardOwn[2];
  EXPECT_GT(heardOwn[0], 0);
  EXPECT_EQ(heardOwn[1], SOUND_ON);
  EXPECT_EQ(heardOwn[2], tankBurns ? SOUND_ON : SOUND_OFF) << "the fuel fire";
  std::map<std::int32_t, long> heard;
  EXPECT_TRUE(waitFor(
    [&] {
      heard = clientImage(m_Second, "netcmds", m_iIndex, sounds);
      return heard.size() == sounds.size() && heard[SOUND_ENGINE] > 0;
    },
    10000))
    << text(heard);
  EXPECT_EQ(heard[SOUND_AIRFLOW], -1);
  EXPECT_EQ(heard[SOUND_FUEL_FIRE], -1);

  // The server reported nothing of the aircraft.
  for (const TVK::CDebugInfo::SReport& kept : TVK::CDebugInfo::getReports())
    EXPECT_EQ(kept.m_sMethod.find("CPlane"), std::string::npos) << kept.m_sMethod << ": " << kept.m_sText;
}
