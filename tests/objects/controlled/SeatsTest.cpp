// Seats of a controlled body: the seat map of its crew places, requests answered to the mission as
// message 46, reservations and their upkeep, attach and detach of places, the seat table in the
// info packet; configuration, entrances, crew accelerations and control focus.
#include "ControlledWorld.h"

#include <cmath>
#include <cstring>

using namespace ControlledTest;
using ReplicationTest::CNetRecorder;

namespace
{
class SeatsTest : public ControlledWorldTest
{
protected:
  // A vehicle with a driver (the vehicle's own crew member) and a place with a crew bot on site 1.
  void SetUp() override
  {
    ControlledWorldTest::SetUp();
    m_Vehicle = vehicle();
    ASSERT_NE(m_Vehicle, nullptr);
    m_Vehicle->getAttr().m_CountryID = 201;
    ASSERT_TRUE(m_Vehicle->attachChild(bot(), 0));
    m_Place = place(1.0f);
    ASSERT_TRUE(m_Vehicle->attachChild(m_Place, 1));
    m_Vehicle->rebuildPlaceTable();
  }

  std::vector<std::int16_t> available() const
  {
    std::int16_t seats[CControlled::MAX_SEATS];
    const int count = m_Vehicle->getAvailableSeats(seats, CControlled::MAX_SEATS);
    return std::vector<std::int16_t>(seats, seats + count);
  }

  const CControlled::SSeat& seat(std::int16_t id) const { return m_Vehicle->getSeats().at(id); }

  CMovingVehicle* m_Vehicle = nullptr;
  CControlled* m_Place = nullptr;
};
} // namespace

TEST_F(SeatsTest, ASeatRequestIsReservedAndAnsweredWithCodeZeroAndTheReplyRecord)
{
  EXPECT_EQ(available(), std::vector<std::int16_t>{1});
  step(m_Vehicle, 5);
  ASSERT_TRUE(m_Vehicle->takeSeat(77, 1));
  EXPECT_EQ(seat(1).m_iStamp, 5);
  EXPECT_EQ(seat(1).m_iOccupant, -1);
  EXPECT_FALSE(m_Vehicle->takeSeat(78, 1)); // reserved: no longer available
  EXPECT_FALSE(m_Vehicle->takeSeat(78, 2)); // no seat there
  m_World.deliverBodyReports();

  ASSERT_EQ(m_Mission->m_Received.size(), 3u);
  const CRecordingMission::SReceived& reply = m_Mission->m_Received[0];
  EXPECT_EQ(reply.m_iType, 46);
  EXPECT_EQ(reply.m_iParam1, 0);
  // The mission completes the reply record: the hatch flag (0 for a vehicle) before it.
  ASSERT_EQ(reply.m_Data.size(), 24u);
  EXPECT_EQ(fieldAt<std::uint32_t>(reply.m_Data, 0), 0u);
  EXPECT_EQ(fieldAt<std::uint32_t>(reply.m_Data, 4), m_Place->getTypeId());
  EXPECT_EQ(fieldAt<std::int32_t>(reply.m_Data, 8), 201);
  EXPECT_EQ(fieldAt<std::int32_t>(reply.m_Data, 12), 77);
  EXPECT_EQ(fieldAt<std::int32_t>(reply.m_Data, 16), m_Vehicle->getId());
  EXPECT_EQ(fieldAt<std::int32_t>(reply.m_Data, 20), 1);
  for (int i : {1, 2})
  {
    EXPECT_EQ(m_Mission->m_Received[std::size_t(i)].m_iParam1, 3) << i;
    EXPECT_EQ(m_Mission->m_Received[std::size_t(i)].m_Data.size(), 24u);
  }
}

TEST_F(SeatsTest, AReservationNotTakenIsFreedAtTheFirstUpkeepAfterAThousandSteps)
{
  step(m_Vehicle, 100);
  ASSERT_TRUE(m_Vehicle->takeSeat(77, 1));
  step(m_Vehicle, 1000); // step 1100: the upkeep of step 1091 found it 991 steps old
  EXPECT_EQ(seat(1).m_iStamp, 100);
  step(m_Vehicle);
  EXPECT_EQ(seat(1).m_iStamp, 0);
  EXPECT_EQ(available(), std::vector<std::int16_t>{1});
}

TEST_F(SeatsTest, NoSeatsWhileLockedWithoutDriverOrWithAnUnfitCrew)
{
  m_Vehicle->setSeatsLocked(true);
  EXPECT_TRUE(available().empty());
  EXPECT_FALSE(m_Vehicle->takeSeat(77, 1));
  m_Vehicle->setSeatsLocked(false);
  EXPECT_EQ(available(), std::vector<std::int16_t>{1});
  m_Place->getCrewMember()->reduceHealth(0.95f); // 0.05: the place's crew is not fit
  EXPECT_TRUE(available().empty());
  m_Vehicle->getCrewMember()->reduceHealth(0.995f); // the driver at 0.005
  EXPECT_TRUE(available().empty());
}

TEST_F(SeatsTest, APlaceWithoutMpSiteIsNeverASeat)
{
  ASSERT_TRUE(m_Vehicle->attachChild(place(1.0f, "NoSeat.txt"), 2));
  m_Vehicle->rebuildPlaceTable();
  EXPECT_EQ(m_Vehicle->getSeats().size(), 1u);
  EXPECT_EQ(m_Vehicle->getSeats().count(2), 0u);
}

TEST_F(SeatsTest, TheNewPlaceOccupiesTheSeatAndTheOldOneHandsOverItsCrewState)
{
  step(m_Place); // the place writes its crew state: health 1.0 → 250
  step(m_Vehicle); // the upkeep keeps it as the seat's
  ASSERT_TRUE(m_Vehicle->takeSeat(77, 1));
  CControlled* taken = place(0.9f);
  ASSERT_TRUE(m_Vehicle->attachChild(taken, 1));
  EXPECT_EQ(seat(1).m_iOccupant, taken->getId());
  EXPECT_FALSE(m_Place->isEnabled());
  EXPECT_TRUE(m_Place->isCarriedInside());
  // Message 2000 from the vehicle: the new crew is never raised (0.9 stays), the state is kept.
  EXPECT_TRUE(taken->isCrewStateValid());
  EXPECT_EQ(taken->getCrewStateStream().GetSize(), 1);
  EXPECT_FLOAT_EQ(taken->getCrewMember()->getHealth(), 0.9f);

  m_Vehicle->detachChild(taken);
  EXPECT_EQ(seat(1).m_iStamp, 0);
  EXPECT_EQ(seat(1).m_iOccupant, -1);
  EXPECT_TRUE(m_Place->isEnabled());
  EXPECT_FALSE(m_Place->isCarriedInside());
}

TEST_F(SeatsTest, TheSeatTableTravelsInTheInfoPacketAndOnlyAWholeTailIsApplied)
{
  step(m_Vehicle, 5);
  ASSERT_TRUE(m_Vehicle->takeSeat(77, 1));
  m_Vehicle->setSeatsLocked(true);
  m_Vehicle->setCanopyState(0.25f);
  m_Sender.m_Packets.clear();
  m_Vehicle->writeInfoPacket();
  const std::vector<CNetRecorder::SSent> sent = m_Sender.onChannel(CPhysicsBody::CH_INFO);
  ASSERT_EQ(sent.size(), 1u);
  const std::vector<std::uint8_t>& bytes = sent[0].m_Bytes;
  // Tail: one seat {1, stamp 5, occupant −1}, flags 1, canopy, window, no decal record.
  const std::size_t tail = bytes.size() - (1 + 9 + 1 + 4 + 4 + 1);
  EXPECT_EQ(bytes[tail], 1);
  EXPECT_EQ(bytes[tail + 1], 1);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, tail + 2), 5);
  EXPECT_EQ(fieldAt<std::int32_t>(bytes, tail + 6), -1);
  EXPECT_EQ(bytes[tail + 10], 1);
  EXPECT_EQ(fieldAt<float>(bytes, tail + 11), 0.25f);
  EXPECT_EQ(bytes.back(), 0);

  CControlled* replica = this->replica("");
  CNetRecorder::SSent cut = sent[0];
  cut.m_Bytes.pop_back();
  ASSERT_TRUE(ReplicationTest::deliver(*replica, cut));
  EXPECT_TRUE(replica->getSeats().empty());
  EXPECT_EQ(replica->getCanopyState(), 1.0f);
  ASSERT_TRUE(ReplicationTest::deliver(*replica, sent[0]));
  ASSERT_EQ(replica->getSeats().size(), 1u);
  EXPECT_EQ(replica->getSeats().at(1).m_iStamp, 5);
  EXPECT_TRUE(replica->areSeatsLocked());
  EXPECT_EQ(replica->getCanopyState(), 0.25f);
  EXPECT_FALSE(replica->isCanopyChanged());
}
