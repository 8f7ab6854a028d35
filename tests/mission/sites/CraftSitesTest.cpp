// Craft sites: client 3 asks the host (net index 0, also the craft's owner) for a station of a
// vehicle; the forward, the owner's reply record, the grant or refusal, the time-outs, the
// requesting peer's creation at the station and the station text.
#include "SitesWorld.h"

#include "turrets/Turret.h"

using namespace SitesTest;

namespace
{
constexpr std::int32_t REQUESTER = 3;

// One mission plays both the host and the craft's owner here, so what the host sends to the owner
// comes back to the same object and can be read in m_Received. Messages from other peers are faked
// through deliver() with their sender index.
class CraftSitesTest : public SitesWorldTest
{
protected:
  // A vehicle with sites 0 to 5.
  void writeConfigs() override
  {
    std::string sites;
    for (int site = 0; site <= 5; ++site)
      sites += "[attach " + std::to_string(site) + "]\n[end]\n";
    write("Wide.txt", "class_name = CMovingVehicle\n" + sites);
    write("Turret.txt", "class_name = CTurret\n");
  }
  void registerClasses(CGameObjectFactory& factory) override
  {
    factory.registerCreator("CTurret", new CNetCreator<CTurret>);
  }
  // A vehicle of country 201 with a driver and a free crew place on site 1.
  void SetUp() override
  {
    SitesWorldTest::SetUp();
    m_Vehicle = vehicle();
    ASSERT_NE(m_Vehicle, nullptr);
    m_Vehicle->getAttr().m_CountryID = 201;
    ASSERT_TRUE(m_Vehicle->attachChild(bot(), 0));
    m_Place = place(1.0f);
    ASSERT_TRUE(m_Vehicle->attachChild(m_Place, 1));
    // The seat table is rebuilt once the crew place hangs on site 1, since the tests and the
    // reservation read the stations through getSeats().
    m_Vehicle->rebuildPlaceTable();
    join(REQUESTER);
    // Drops whatever arrived before this point, joining included, so that the message counts in
    // the tests cover their own traffic only.
    m_Mission->m_Received.clear();
  }

  void request(std::int32_t craft, std::int32_t station, std::int32_t sender = REQUESTER)
  {
    deliver(sender, GMM_SITE_REQUEST, craft, station);
  }
  std::vector<CRecordingMission::SReceived> received(std::int32_t type) const
  {
    std::vector<CRecordingMission::SReceived> found;
    for (const auto& message : m_Mission->m_Received)
      if (message.m_iType == type)
        found.push_back(message);
    return found;
  }
  // Builds a granting record for the given craft and station. The kind is always the type of the
  // fixture's crew place, so a grant can name a craft that has no such place itself. The hatch
  // flag keeps its default.
  SSiteReply replyFor(std::int32_t craft, std::int32_t station) const
  {
    SSiteReply reply;
    reply.m_iKind = std::int32_t(m_Place->getTypeId());
    reply.m_iCountry = 201;
    reply.m_iRequester = REQUESTER;
    reply.m_iCraft = craft;
    reply.m_iStation = station;
    return reply;
  }

  CMovingVehicle* m_Vehicle = nullptr;
  CControlled* m_Place = nullptr;
};
} // namespace

TEST_F(CraftSitesTest, TheRequestIsForwardedToTheCraftOwnerAndItsReplyRecordReachesTheRequester)
{
  request(m_Vehicle->getId(), 1);
  // The owner is this peer: message 43 arrives here with the 12-byte forward record.
  const auto forwards = received(GMM_SITE_FORWARD);
  ASSERT_EQ(forwards.size(), 1u);
  ASSERT_EQ(forwards[0].m_Data.size(), 12u);
  EXPECT_EQ(fieldAt<std::int32_t>(forwards[0].m_Data, 0), REQUESTER);
  EXPECT_EQ(fieldAt<std::int32_t>(forwards[0].m_Data, 4), m_Vehicle->getId());
  EXPECT_EQ(forwards[0].m_Data[8], 1);
  // The station number takes the single byte at offset 8. The OR of the three bytes behind it is
  // zero only if each of them is zero, so the record carries no stray padding.
  EXPECT_EQ(forwards[0].m_Data[9] | forwards[0].m_Data[10] | forwards[0].m_Data[11], 0);
  // No step has run since the request, so an equal stamp shows that the seat was reserved while
  // the forward was being handled.
  EXPECT_EQ(m_Vehicle->getSeats().at(1).m_iStamp, m_Vehicle->getUpdateCount());

  // The reservation's answer leaves after the bodies' step as message 46 with the whole record.
  m_World.deliverBodyReports();
  const auto results = received(GMM_SITE_RESULT);
  ASSERT_EQ(results.size(), 1u);
  // Code 0 is a grant. The host then passes the owner's record on to the requester byte for byte;
  // a nonzero code becomes a refusal instead.
  EXPECT_EQ(results[0].m_iParam1, 0);
  const auto granted = sent(GMM_CREATE_CRAFT_SITE);
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0].m_iTarget, REQUESTER);
  EXPECT_EQ(granted[0].m_Payload, results[0].m_Data);
  const std::vector<std::uint8_t>& record = granted[0].m_Payload;
  ASSERT_EQ(record.size(), 24u);
  EXPECT_EQ(fieldAt<std::uint32_t>(record, 0), 0u); // hatch flag and padding
  EXPECT_EQ(fieldAt<std::uint32_t>(record, 4), m_Place->getTypeId());
  EXPECT_EQ(fieldAt<std::int32_t>(record, 8), 201);
  EXPECT_EQ(fieldAt<std::int32_t>(record, 12), REQUESTER);
  EXPECT_EQ(fieldAt<std::int32_t>(record, 16), m_Vehicle->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(record, 20), 1);
  // The grant does not end the request: it stays pending until the requester reports its creation.
  ASSERT_EQ(m_Mission->getSiteRequests().count(REQUESTER), 1u);

  // Message 45 closes the request: the player flies from the craft's station.
  m_Mission->findPlayer(REQUESTER)->m_bOutOfCraft = 1;
  deliver(REQUESTER, GMM_SITE_CREATED);
  EXPECT_TRUE(m_Mission->getSiteRequests().empty());
  EXPECT_EQ(m_Mission->findPlayer(REQUESTER)->m_iState, 4);
  EXPECT_EQ(m_Mission->findPlayer(REQUESTER)->m_bOutOfCraft, 0);
}

TEST_F(CraftSitesTest, ASecondRequestOfAClientIsIgnoredEvenForAnotherCraft)
{
  CMovingVehicle* other = vehicle();
  request(m_Vehicle->getId(), 1);
  request(other->getId(), 1);
  request(m_Vehicle->getId(), 2);
  // Requests are kept per client, not per craft or station: neither the other craft nor station 2
  // gets a forward, and the first request stays as it was.
  EXPECT_EQ(received(GMM_SITE_FORWARD).size(), 1u);
  ASSERT_EQ(m_Mission->getSiteRequests().size(), 1u);
  EXPECT_EQ(m_Mission->getSiteRequests().at(REQUESTER).m_iCraft, m_Vehicle->getId());
}

TEST_F(CraftSitesTest, AReplyIsTakenOnlyFromTheCraftOwnerForThePendingRequest)
{
  request(m_Vehicle->getId(), 1);
  SSiteReply reply = replyFor(m_Vehicle->getId(), 1);
  deliver(5, GMM_SITE_RESULT, 0, 0, &reply, sizeof(reply)); // not the craft's owner
  reply.m_iStation = 2;
  deliver(0, GMM_SITE_RESULT, 0, 0, &reply, sizeof(reply)); // not the station asked for
  EXPECT_TRUE(sent(GMM_CREATE_CRAFT_SITE).empty());
  reply.m_iStation = 1;
  // The same record with the right sender and station is accepted, so the two replies before it
  // did not use up the request. Code 4 reaches the requester unchanged and the request ends.
  deliver(0, GMM_SITE_RESULT, 4, 0, &reply, sizeof(reply));
  const auto refused = sent(GMM_SITE_REFUSED);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].m_iTarget, REQUESTER);
  EXPECT_EQ(refused[0].m_iParam1, 4);
  EXPECT_TRUE(m_Mission->getSiteRequests().empty());
}

TEST_F(CraftSitesTest, AnOwnerThatNeverAnswersGivesCodeOneOnThe201stStep)
{
  request(m_Vehicle->getId(), 1); // the reply stays in the body reports
  // Stepping the mission does not deliver the body reports, so the owner stays silent. Step 200 is
  // still within the limit and the next one exceeds it.
  stepMission(200);
  EXPECT_TRUE(sent(GMM_SITE_REFUSED).empty());
  stepMission();
  const auto refused = sent(GMM_SITE_REFUSED);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].m_iTarget, REQUESTER);
  EXPECT_EQ(refused[0].m_iParam1, 1);
  EXPECT_TRUE(m_Mission->getSiteRequests().empty());
}

TEST_F(CraftSitesTest, ACraftGoneGivesCodeTwoAndARequesterGoneEndsTheRequestSilently)
{
  request(m_Vehicle->getId(), 1);
  // Five steps are far below the 200-step limit, so the refusal that follows comes from the
  // missing craft and not from the time-out.
  stepMission(5);
  ASSERT_TRUE(m_World.removeObject(m_Vehicle));
  stepMission();
  const auto refused = sent(GMM_SITE_REFUSED);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].m_iParam1, 2);

  CMovingVehicle* other = vehicle();
  request(other->getId(), 1);
  m_Mission->onPlayerQuit(REQUESTER);
  stepMission();
  EXPECT_TRUE(m_Mission->getSiteRequests().empty());
  // The count is still 1 because the refusal of the first half remains in the sent list; the
  // departed requester added none.
  EXPECT_EQ(sent(GMM_SITE_REFUSED).size(), 1u);
}

TEST_F(CraftSitesTest, ARefusalReachesTheRequestersApplicationAsType53)
{
  deliver(0, GMM_SITE_REFUSED, 3);
  const auto posted = takeOut(MOUT_SITE_ERROR);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iParam1, 3);
}

TEST_F(CraftSitesTest, AGrantedStationIsCreatedAttachedAndReportedOnceTheCraftIsReady)
{
  // A craft without a crew controller is ready only after 150 steps.
  CMovingVehicle* empty = vehicle();
  empty->getAttr().m_CountryID = 201;
  SSiteReply reply = replyFor(empty->getId(), 2);
  deliver(0, GMM_CREATE_CRAFT_SITE, 0, 0, &reply, sizeof(reply));
  stepMission(150);
  EXPECT_TRUE(takeOut(MOUT_SITE_CREATED).empty());
  // The grant is held while the craft is not ready. A craft id of -1 means that nothing is
  // waiting.
  EXPECT_EQ(m_Mission->getSiteGrant().m_iCraft, empty->getId());
  stepMission();
  const auto created = takeOut(MOUT_SITE_CREATED);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].m_iParam1, -1);
  const std::string name = empty->getConfigFileName();
  // The range runs one past size() to take in the terminating zero, which is part of the posted
  // data.
  EXPECT_EQ(created[0].m_Data, std::vector<std::uint8_t>(name.c_str(), name.c_str() + name.size() + 1));
  EXPECT_EQ(m_Mission->getSiteGrant().m_iCraft, -1);

  // The crew object hangs at the station with the craft's country; the host hears message 45.
  ASSERT_EQ(empty->getChildren().size(), 1u);
  const CPhysicsBody* made = empty->getChildren().begin()->first;
  EXPECT_EQ(made->getTypeId(), m_Place->getTypeId());
  EXPECT_EQ(made->getAttr().m_CountryID, 201);
  EXPECT_EQ(m_Mission->getLocalCountry(), 201);
  EXPECT_EQ(received(GMM_SITE_CREATED).size(), 1u);
}

TEST_F(CraftSitesTest, AGrantedTurretAsksItsHatchOpenForAHatchFlagOfZeroOnly)
{
  for (std::uint8_t hatch : {std::uint8_t(0), std::uint8_t(1)})
  {
    SSiteReply reply = replyFor(m_Vehicle->getId(), 2);
    reply.m_iKind = std::int32_t(CGameObjectFactory::getTypeId("LuaScripts/WorldObjects/Turret.txt"));
    reply.m_Hatch = hatch;
    // Calls the creation directly, so neither a request nor the wait for a ready craft is
    // involved.
    auto* turret = dynamic_cast<CTurret*>(m_Mission->createAtSite(reply));
    ASSERT_NE(turret, nullptr);
    // The hatch is asked to open; it swings over its travel time.
    EXPECT_EQ(turret->getHatch().m_OpenRequest != 0, hatch == 0);
    EXPECT_EQ(turret->getParentBody(), m_Vehicle);
    // Both passes use station 2, so the first turret is taken off before the second is made.
    m_Vehicle->detachChild(turret);
  }
}

TEST_F(CraftSitesTest, AGrantForACraftThatNeverBecomesReadyTimesOutWithType53)
{
  // Adding a multiple of 1024 keeps the low ten bits of the id, which hold the client index, and
  // changes only the object number, so the id names no craft of this test.
  SSiteReply reply = replyFor(m_Vehicle->getId() + 1024 * 500, 1);
  deliver(0, GMM_CREATE_CRAFT_SITE, 0, 0, &reply, sizeof(reply));
  stepMission(200);
  EXPECT_TRUE(takeOut(MOUT_SITE_ERROR).empty());
  stepMission();
  const auto posted = takeOut(MOUT_SITE_ERROR);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_iParam1, 1);
  EXPECT_TRUE(received(GMM_SITE_CREATED).empty());
}

TEST_F(CraftSitesTest, TheStationTextNamesTakenAndUnavailableStations)
{
  CMovingVehicle* craft = make<CMovingVehicle>("Wide.txt");
  ASSERT_NE(craft, nullptr);
  ASSERT_TRUE(craft->attachChild(bot(), 0));
  // Station 1 free, 3 taken by client 5's crew place, 4 reserved, 5 free.
  for (int site : {1, 3, 4, 5})
    ASSERT_TRUE(craft->attachChild(place(1.0f), site));
  craft->rebuildPlaceTable();
  step(craft, 3); // a reservation is stamped with the craft's step
  ASSERT_TRUE(craft->takeSeat(5, 3));
  ASSERT_TRUE(craft->takeSeat(6, 4));
  // The id is (60 << 10) | 5 = 61445, whose low ten bits give client 5. The object is made outside
  // the factory and belongs to this test.
  auto client5 = std::make_unique<CControlled>((60 << 10) | 5, 0, &m_World, GOT_TANK);
  CFGREADER config;
  config.LoadFromText("class_name = CControlled\nmp_site = 1\n[attach 0]\n[end]\n", "LuaScripts/WorldObjects/Taker.txt");
  ASSERT_TRUE(client5->init(&config, nullptr));
  ASSERT_TRUE(craft->attachChild(client5.get(), 3));
  EXPECT_EQ(craft->getSeats().at(3).m_iOccupant, client5->getId());
  // After the header comes one entry per station that is not free: "3,5" for client 5's object,
  // "4,-1" for a station reserved but not yet occupied. Free stations 1 and 5 and the bot's
  // station 0 are left out.
  const std::string expected = "stationId,clientId|3,5|4,-1";
  EXPECT_EQ(CGameMission::describeCraftStations(*craft), expected);

  m_Mission->queryCraftStations(craft->getId());
  // One step is enough here, as the craft has a bot at site 0 and need not wait the 150 steps of a
  // craft without a crew controller.
  stepMission();
  const auto posted = takeOut(MOUT_STATIONS);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].m_Data, std::vector<std::uint8_t>(expected.c_str(), expected.c_str() + expected.size() + 1));
  // The craft must let go of the object before the unique_ptr destroys it, or it would keep a
  // dangling child pointer.
  craft->detachChild(client5.get());
  client5->deinit();
}

TEST_F(CraftSitesTest, AQueryForACraftNeverReadyPostsNothingAndEndsAfter200Steps)
{
  m_Mission->queryCraftStations(1024 * 700);
  stepMission(200);
  // A station query waits in the same slot as a grant, so getSiteGrant() shows its craft id until
  // step 201 resets it to -1.
  EXPECT_EQ(m_Mission->getSiteGrant().m_iCraft, 1024 * 700);
  stepMission();
  EXPECT_EQ(m_Mission->getSiteGrant().m_iCraft, -1);
  EXPECT_TRUE(takeOut(MOUT_STATIONS).empty());
  // Unlike a grant that times out, an expired query posts no error either.
  EXPECT_TRUE(takeOut(MOUT_SITE_ERROR).empty());
}
