// Influence areas and AI points of interest: the packed record, the counts of live aircraft, the
// mission-log events and the replicated states.
#include "AreaWorld.h"

#include <cmath>

using namespace AreasTest;

namespace
{
// Checks areas and points of interest at the level of bytes and single steps, without a running
// mission thread. Objects made by the fixture are stepped or commanded by hand, their events are
// read back as records, and their network state is packed, measured at fixed offsets and unpacked
// into a replica. Two layouts must be kept apart: the logged record holds x and z as floats, 8
// bytes a point, while the replicated state holds three doubles, 24 bytes a point. State events
// reach the log after deliverBodyReports, so a test calls it before looking for them.
std::vector<std::uint8_t> packState(CStaticBlock* block)
{
  CNetPacket packet(SNetPacketHeader{});
  packet.open();
  block->packNetState(&packet);
  packet.close();
  return std::vector<std::uint8_t>(packet.data(), packet.data() + packet.size());
}

// The packet is given the exact byte count, so a reader can tell where the data ends; the tests
// with false point counts depend on it.
void unpackState(CStaticBlock* block, const std::vector<std::uint8_t>& bytes)
{
  CNetPacket packet(SNetPacketHeader{}, bytes.data(), bytes.size());
  block->unpackNetState(&packet);
}

// Copies the value out because fields are packed without padding, such as a 4-byte integer at
// offset 5. Nothing is checked against the end of the vector, so callers assert the size first.
template <typename T>
T at(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::vector<std::uint8_t> counts(const CInfluenceArea* area)
{
  return std::vector<std::uint8_t>(area->getCounts(), area->getCounts() + 5);
}

// The end of the static block's own state: placement, mission object id and an empty level list.
constexpr std::size_t BLOCK_STATE = CStaticBody::PLACEMENT_PACKET_SIZE + 4 + 2;
} // namespace

TEST(AreaRecord, PackedLayoutAndReadBack)
{
  SInfluenceAreaRecord record;
  record.m_iId = 0x01020304;
  record.m_bEnabled = 1;
  record.m_iCountry = 201;
  record.m_iCoalition = 2;
  const std::uint8_t five[5] = {1, 2, 3, 4, 5};
  std::memcpy(record.m_Counts, five, 5);
  // These x and z values are exact in single precision, so the float comparisons below can ask for
  // equality. The heights 7 and 3 are there to be dropped.
  record.m_Points = {{1.25, 7.0, -2.5}, {1000.0625, 3.0, 2e6}};
  const std::vector<std::uint8_t> bytes = packAreaRecord(record);
  // The fixed part is id 4, enabled 1, country 4, side 2, counts 5 and point count 4, together 20
  // bytes; two points of 8 bytes make 36.
  ASSERT_EQ(bytes.size(), 20u + 16u);
  EXPECT_EQ(at<std::int32_t>(bytes, 0), 0x01020304);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(at<std::int32_t>(bytes, 5), 201);
  EXPECT_EQ(at<std::int16_t>(bytes, 9), 2);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 11, bytes.begin() + 16), std::vector<std::uint8_t>(five, five + 5));
  EXPECT_EQ(at<std::int32_t>(bytes, 16), 2);
  EXPECT_EQ(at<float>(bytes, 20), 1.25f);
  EXPECT_EQ(at<float>(bytes, 24), -2.5f);
  EXPECT_EQ(at<float>(bytes, 28), 1000.0625f);
  EXPECT_EQ(at<float>(bytes, 32), 2e6f);

  SInfluenceAreaRecord back;
  ASSERT_TRUE(unpackAreaRecord(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.m_iId, record.m_iId);
  EXPECT_EQ(back.m_iCoalition, 2);
  ASSERT_EQ(back.m_Points.size(), 2u);
  EXPECT_EQ(back.m_Points[0], (std::array<double, 3>{1.25, 0.0, -2.5})) << "y is not carried";

  // A count past the bytes, a negative one or a short header is refused.
  EXPECT_FALSE(unpackAreaRecord(bytes.data(), bytes.size() - 1, back));
  EXPECT_FALSE(unpackAreaRecord(bytes.data(), 19, back));
  std::vector<std::uint8_t> negative = bytes;
  const std::int32_t minus = -1;
  std::memcpy(negative.data() + 16, &minus, 4);
  EXPECT_FALSE(unpackAreaRecord(negative.data(), negative.size(), back));
}

TEST_F(AreaWorldTest, TheBoundaryIsBuiltAtTheFirstStepAndLoggedOnce)
{
  CInfluenceArea* area = makeArea(SQUARE);
  EXPECT_TRUE(area->getWorldBoundary().empty());
  step(area, 3);
  ASSERT_EQ(area->getWorldBoundary().size(), 4u);
  // The corner was given as (1000, 0) in x and z; its height of 20 is added when the boundary is
  // built.
  EXPECT_EQ(area->getWorldBoundary()[1], (std::array<double, 3>{1000.0, 20.0, 0.0})) << "y of the area's place";
  const std::vector<SMissionEvent> boundary = eventsOf(MLE_AREA_BOUNDARY);
  ASSERT_EQ(boundary.size(), 1u);
  const SInfluenceAreaRecord record = recordOf(boundary[0]);
  EXPECT_EQ(record.m_iId, area->getId());
  EXPECT_EQ(record.m_iCountry, 201);
  EXPECT_EQ(record.m_iCoalition, 2);
  EXPECT_EQ(record.m_bEnabled, 1);
  ASSERT_EQ(record.m_Points.size(), 4u);
  // The same boundary read from the log has y = 0, since the record carries no heights.
  EXPECT_EQ(record.m_Points[2], (std::array<double, 3>{1000.0, 0.0, 1000.0}));
  EXPECT_TRUE(eventsOf(MLE_AREA_STATE).empty());

  // Without boundary points it still logs its (empty) boundary once, not at every step.
  CInfluenceArea* bare = makeArea(0);
  step(bare, 3);
  // The total of two is one event from the first area and one from this one, in spite of three
  // steps each.
  EXPECT_EQ(eventsOf(MLE_AREA_BOUNDARY).size(), 2u);
  EXPECT_TRUE(bare->getWorldBoundary().empty());
}

TEST_F(AreaWorldTest, CountryAndEnabledEventsCarryTheStateAfterTheChange)
{
  CInfluenceArea* area = makeArea(SQUARE);
  step(area);
  SMissionCommand command;
  command.m_iCommand = CInfluenceArea::COMMAND_COUNTRY;
  command.m_iParam = 101;
  area->onMissionCommand(0, &command);
  // The command has changed the area, but its event waits for deliverBodyReports.
  ASSERT_EQ(eventsOf(MLE_AREA_STATE).size(), 0u) << "handed on after the step";
  m_World.deliverBodyReports();
  std::vector<SMissionEvent> states = eventsOf(MLE_AREA_STATE);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(recordOf(states[0]).m_iCountry, 101);
  // The side follows the new country: 101 belongs to side 1, where 201 was on side 2.
  EXPECT_EQ(recordOf(states[0]).m_iCoalition, 1);

  area->setEnabled(false);
  m_World.deliverBodyReports();
  states = eventsOf(MLE_AREA_STATE);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(recordOf(states[1]).m_bEnabled, 0) << "the new flag";

  // A replica sends no event of its own on a change of the flag.
  CInfluenceArea* replica = makeArea(0, true);
  replica->setEnabled(false);
  m_World.deliverBodyReports();
  EXPECT_EQ(eventsOf(MLE_AREA_STATE).size(), 2u);
}

TEST_F(AreaWorldTest, LongBoundariesAreLoggedBelow2048BytesAndReplicatedInFull)
{
  CInfluenceArea* logged = makeArea(LONG_253);
  step(logged);
  const std::vector<SMissionEvent> boundary = eventsOf(MLE_AREA_BOUNDARY);
  ASSERT_EQ(boundary.size(), 1u);
  SInfluenceAreaRecord record;
  logged->fillAreaRecord(record);
  // 20 + 253 × 8 = 2044 bytes, the longest boundary that stays below 2048; one more point makes
  // 2052.
  EXPECT_EQ(packAreaRecord(record).size(), 2044u);
  EXPECT_EQ(recordOf(boundary[0]).m_Points.size(), 253u);
  EXPECT_EQ(boundary[0].m_Area.m_iPointCount, 253);

  CInfluenceArea* silent = makeArea(LONG_254);
  step(silent);
  // The record still holds the 253 points from before. The size of 2052 shows that filling it
  // replaces them instead of adding to them.
  silent->fillAreaRecord(record);
  EXPECT_EQ(packAreaRecord(record).size(), 2052u);
  EXPECT_EQ(eventsOf(MLE_AREA_BOUNDARY).size(), 1u) << "254 points are never logged";

  const std::vector<std::uint8_t> state = packState(silent);
  // After the block's own state come the country (2 bytes), the counts (5) and the point count
  // (4), so the point count sits at offset 7 and the points start at 11.
  ASSERT_EQ(state.size(), BLOCK_STATE + 2 + 5 + 4 + 254u * 24u);
  EXPECT_EQ(at<std::int32_t>(state, BLOCK_STATE + 7), 254);
  CInfluenceArea* replica = makeArea(0, true);
  unpackState(replica, state);
  ASSERT_EQ(replica->getWorldBoundary().size(), 254u);
  EXPECT_EQ(replica->getWorldBoundary()[17], silent->getWorldBoundary()[17]);
}

TEST_F(AreaWorldTest, AReplicaReadsTheAreaStateWithinThePacket)
{
  CInfluenceArea* area = makeArea(SQUARE);
  step(area);
  const std::vector<std::uint8_t> state = packState(area);
  ASSERT_EQ(state.size(), BLOCK_STATE + 2 + 5 + 4 + 4u * 24u);
  EXPECT_EQ(at<std::int16_t>(state, BLOCK_STATE), 201);
  // Offset 11 + 24 skips the first corner, so this is the second, (1000, 20, 0): x first, then the
  // height 8 bytes on.
  EXPECT_EQ(at<double>(state, BLOCK_STATE + 11 + 24 + 0), 1000.0);
  EXPECT_EQ(at<double>(state, BLOCK_STATE + 11 + 24 + 8), 20.0);

  // This replica has no mission object, so the country and boundary it shows can only come from
  // the packet.
  CInfluenceArea* replica = makeArea(0, true);
  unpackState(replica, state);
  EXPECT_EQ(replica->getAttr().m_CountryID, 201);
  EXPECT_EQ(counts(replica), counts(area));
  EXPECT_EQ(replica->getWorldBoundary(), area->getWorldBoundary());

  // A count beyond the bytes left empties the boundary and reads nothing more.
  for (std::int32_t claimed : {5, -1, 0x7FFFFFFF})
  {
    std::vector<std::uint8_t> hostile = state;
    std::memcpy(hostile.data() + BLOCK_STATE + 7, &claimed, 4);
    unpackState(replica, hostile);
    EXPECT_TRUE(replica->getWorldBoundary().empty()) << claimed;
  }
  // A step of the replica does not build a boundary of its own.
  unpackState(replica, state);
  step(replica);
  EXPECT_EQ(replica->getWorldBoundary().size(), 4u);
}

TEST_F(AreaWorldTest, APointOfInterestTakesItsSettingsAndReplicatesTheRadiusInHundredths)
{
  CAIPoi* poi = makePoi();
  poi->setPosition(300, 55.5, 700);
  EXPECT_EQ(poi->getPlacement().m_Matrix[13], 55.5) << "the height given, not the ground's";
  EXPECT_TRUE(poi->getAttractVehicles());
  EXPECT_FALSE(poi->getAttractPlanes());
  EXPECT_TRUE(poi->getAttackAir());
  EXPECT_EQ(poi->getPriority(), 7u);
  EXPECT_EQ(poi->getPoiType(), 3);
  EXPECT_EQ(poi->getAttr().m_CountryID, 101);
  // Disabled before packing, so that a 0 has to travel in the first byte and turn up in the
  // replica.
  poi->setEnabled(false);

  const std::vector<std::uint8_t> state = packState(poi);
  ASSERT_EQ(state.size(), BLOCK_STATE + 1 + 2 + 1 + 1 + 4 + 4 + 4);
  EXPECT_EQ(state[BLOCK_STATE], 0);
  // 1500.257 m is 150025.7 hundredths and the fraction is cut off, so the replica gets 1500.25,
  // not 1500.26.
  EXPECT_EQ(at<std::int32_t>(state, BLOCK_STATE + 9), 150025);
  CAIPoi* replica = makePoi(true);
  unpackState(replica, state);
  EXPECT_DOUBLE_EQ(replica->getRadius(), 1500.25);
  EXPECT_FALSE(replica->isEnabled());
  EXPECT_TRUE(replica->getAttractVehicles());
  EXPECT_EQ(replica->getPriority(), 7u);
  EXPECT_EQ(replica->getPoiType(), 3);
  EXPECT_EQ(replica->getAttr().m_CountryID, 101);
  // The source has this flag set, as checked above, so false here means that it was not sent.
  EXPECT_FALSE(replica->getAttackAir()) << "the attack flags are not replicated";

  // The country command changes the country and logs nothing.
  SMissionCommand command;
  command.m_iCommand = CAIPoi::COMMAND_COUNTRY;
  command.m_iParam = 201;
  poi->setEnabled(true);
  poi->onMissionCommand(0, &command);
  m_World.deliverBodyReports();
  EXPECT_EQ(poi->getAttr().m_CountryID, 201);
  EXPECT_TRUE(eventsOf(MLE_AREA_STATE).empty());
}

TEST_F(AreaWorldTest, PointsInsideTheMissionBoundary)
{
  // The parsed mission objects are asked directly, so no area has to be placed or stepped first.
  const auto* square = dynamic_cast<MissionManagerSpace::MCU_TR_InfluenceArea*>(m_Manager.getObjectByID(SQUARE));
  const auto* circle = dynamic_cast<MissionManagerSpace::MCU_TR_InfluenceArea*>(m_Manager.getObjectByID(LONG_253));
  ASSERT_TRUE(square && circle);
  const struct
  {
    const MissionManagerSpace::MCU_TR_InfluenceArea* m_pArea;
    double m_Point[3];
    // Heights of 9000 and -50 must make no difference. On the ring, 2990 and 3010 lie 10 m either
    // side of the 1000 m radius, far more than the 0.08 m by which its straight edges cut inside
    // the circle. The point (1200, 1200) is within the ring's bounding box but about 1131 m from
    // its centre, so a box test alone would wrongly accept it.
    bool m_bInside;
  } cases[] = {
    {square, {500, 9000, 500}, true}, {square, {999, -50, 1}, true},   {square, {1500, 0, 500}, false},
    {square, {-1, 0, 500}, false},    {square, {500, 0, 1001}, false}, {circle, {2000, 0, 2000}, true},
    {circle, {2000, 0, 2990}, true},  {circle, {2000, 0, 3010}, false}, {circle, {1200, 0, 1200}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.m_pArea->isPointInsideBoundary(c.m_Point), c.m_bInside) << c.m_Point[0] << " " << c.m_Point[2];
}
