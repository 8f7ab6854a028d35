// The damage component's state and update: the health command, reports to the mission and its
// script, the damage and kill records, maintenance, repair and detection.
#include "DamageWorld.h"

#include "platform/CrtRandom.h"

#include <cstddef>

using namespace DamageTest;

namespace
{
// Reads a T from the raw bytes of a record. Copying with memcpy keeps the read well defined
// whatever the alignment of the offset; offset plus sizeof(T) has to stay within the record.
template <class T>
T at(const SMissionEvent& event, std::size_t offset)
{
  T value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&event) + offset, sizeof(value));
  return value;
}

// Every byte of the record outside the listed ranges is zero.
void expectZeroOutside(const SMissionEvent& event, std::vector<std::pair<std::size_t, std::size_t>> used)
{
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event);
  for (std::size_t i = 0; i < sizeof(event); ++i)
  {
    // The ranges are half open: {0, 4} covers bytes 0 to 3, and byte 4 must be zero again.
    bool listed = false;
    for (const auto& [from, to] : used)
      listed = listed || (i >= from && i < to);
    if (!listed)
    {
      // A failed ASSERT returns from this helper alone, so one bad byte gives one message and the
      // calling test goes on.
      ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
  }
}
} // namespace

TEST(DamageHealth, EncodingTable)
{
  struct SCase
  {
    float m_fHealth;
    std::uint8_t m_Top;
    std::uint32_t m_uExpected;
  };
  // Health fills the low 24 bits and the second argument the byte above. Full health must stop at
  // 0xFFFFFF, since one more would carry into that byte: 1.0 with top 1 is 0x01FFFFFF, not
  // 0x02000000. Values outside 0..1 are clamped first.
  const SCase cases[] = {{0.5f, 0, 0x800000}, {1.0f, 0, 0xFFFFFF}, {-0.2f, 0, 0},
                         {1.5f, 0, 0xFFFFFF}, {0.5f, 1, 0x01800000}, {1.0f, 1, 0x01FFFFFF}};
  for (const SCase& c : cases)
    EXPECT_EQ(encodeHealth(c.m_fHealth, c.m_Top), c.m_uExpected) << c.m_fHealth << " " << int(c.m_Top);
  // A null body and a component without a body both read as full health, so missing data is not
  // taken for a dead body.
  EXPECT_EQ(getBodyHealth(nullptr), 1.0f);
  CDamage unbound;
  EXPECT_EQ(unbound.getHealth(), 1.0f);
  EXPECT_EQ(unbound.getDetectionLevel(), 0.1f);
}

TEST(DamageHealth, MaintenanceRateFactorByLevel)
{
  // The mask is read four bits at a time and the second argument picks the group: 0x80 with 1
  // reads 8, 0xF00 with 2 reads 15. An empty group gives 0, which means no maintenance at all.
  EXPECT_EQ(maintenanceRateFactor(0x0, 0), 0.0f);
  EXPECT_FLOAT_EQ(maintenanceRateFactor(0x1, 0), 1.0f);
  EXPECT_FLOAT_EQ(maintenanceRateFactor(0x80, 1), 10.0f);
  EXPECT_FLOAT_EQ(maintenanceRateFactor(0xF00, 2), 100.0f);
  // The maximum is taken per group of four bits: 1 and 2 give 2, F and E give F, 2 and 1 give 2. A
  // plain OR would give 0x3F3 and an integer maximum 0x2E1.
  EXPECT_EQ(maxMaintenanceLevels(0x1F2, 0x2E1), 0x2F2u);
}

TEST_F(DamageWorldTest, HealthIsPublishedAndReadBack)
{
  CDamagedBody* body = makeBody(0);
  // Until the first step there is no command to read, so the 1.0 below is the fallback and not a
  // published value.
  EXPECT_FALSE(body->hasCommand(DCMD_HEALTH));
  EXPECT_EQ(body->getHealth(), 1.0f) << "no command";
  stepAt(body, 0.5f);
  EXPECT_EQ(body->command(DCMD_HEALTH), 0x800000u);
  // The value has been through 24 bits, so it comes back only to within their resolution; full
  // health, below, must come back exactly.
  EXPECT_NEAR(body->getHealth(), 0.5f, 1e-7f);
  stepAt(body, 1.0f);
  EXPECT_EQ(body->command(DCMD_HEALTH), 0xFFFFFFu) << "full health is not read as dead";
  EXPECT_EQ(body->getHealth(), 1.0f);
}

TEST_F(DamageWorldTest, RepairByteShowsForTenStepsAfterARepairStep)
{
  CDamagedBody* body = makeBody(0);
  stepAt(body, 0.5f);
  body->repairStep(1.0f, 0.02f);
  // The gain is 1.0 times the default repair speed 0.1 times the step time 0.02, which is 0.002.
  EXPECT_FLOAT_EQ(body->m_fHealth, 0.5f + 0.002f);
  // The count at the repair is the reference: differences up to 9 keep the top byte at 1, and from
  // 10 on it is 0. Eleven steps carry the loop past that edge.
  const std::int32_t repaired = body->getUpdateCount();
  for (int i = 1; i <= 11; ++i)
  {
    body->step();
    EXPECT_EQ(body->command(DCMD_HEALTH) >> 24, body->getUpdateCount() - repaired < 10 ? 1u : 0u) << i;
  }
}

TEST_F(DamageWorldTest, ThresholdReportsOnceWhenTheStepIsCrossed)
{
  CDamagedBody* body = makeBody(0);
  stepAt(body, 0.8f);
  stepAt(body, 0.7f);
  stepAt(body, 0.6f);
  // Comparing the whole list also fails on a repeated report or on a different code, not just on a
  // missing one.
  EXPECT_EQ(m_Mission->m_ScriptCodes, std::vector<std::int32_t>({SEV_DAMAGED}));
}

TEST_F(DamageWorldTest, WithoutThresholdEveryMultipleOfTheStepReports)
{
  CDamagedBody* body = makeBody(0);
  body->setDamageThreshold(0);
  body->setDamageReport(0.1f);
  // With a step of 0.1 the fall from 0.95 to 0.85 passes 0.9 and reports once. The move to 0.82
  // passes no multiple, and the later one to 0.79 passes 0.8.
  stepAt(body, 0.95f);
  stepAt(body, 0.85f);
  EXPECT_EQ(m_Mission->m_ScriptCodes.size(), 1u);
  stepAt(body, 0.82f);
  EXPECT_EQ(m_Mission->m_ScriptCodes.size(), 1u);
  body->setDamageReport(-1.0f);
  stepAt(body, 0.79f);
  EXPECT_EQ(m_Mission->m_ScriptCodes.size(), 2u) << "a step not above 0 is 0.1";
}

TEST_F(DamageWorldTest, DeathLogsAKillAndTellsTheMissionByKind)
{
  struct SCase
  {
    std::int32_t m_iType;
    std::int32_t m_iLocalFlags;
    std::int32_t m_iMessage;
  };
  // The message depends on type and local flags together: a bot needs flag 1 and a plane flag 2.
  // In the swapped pairs, -1 marks that no message is expected.
  const SCase cases[] = {{GOT_BOT, 1, 33}, {GOT_PLANE, 2, 16}, {GOT_PLANE, 1, -1}, {GOT_BOT, 2, -1}};
  int index = 0;
  for (const SCase& c : cases)
  {
    // The cases share one mission and one world, so both lists are emptied; otherwise the kill
    // count of 1 would include the bodies of earlier cases.
    m_Mission->m_Types.clear();
    m_World.m_Events.clear();
    CDamagedBody* body = makeBody(index++, c.m_iType);
    body->setLocalFlags(c.m_iLocalFlags);
    // A step at a living health comes first, so that the next one is a real change from alive to
    // dead.
    stepAt(body, 0.3f);
    stepAt(body, 0.0f);
    EXPECT_EQ(eventsOf(MLE_KILL).size(), 1u);
    const bool sent = std::find(m_Mission->m_Types.begin(), m_Mission->m_Types.end(), c.m_iMessage) !=
                      m_Mission->m_Types.end();
    EXPECT_EQ(sent, c.m_iMessage != -1) << c.m_iType << " " << c.m_iLocalFlags;
    stepAt(body, 0.0f);
    EXPECT_EQ(eventsOf(MLE_KILL).size(), 1u) << "a dead body is killed once";
  }
  // The chat list is not emptied between the cases, so this count covers all four deaths and just
  // one of them may have written the line.
  EXPECT_EQ(std::count(m_World.m_Chat.begin(), m_World.m_Chat.end(), "system:sysPilotKilled;"), 1)
    << "the bot's death with kill notifications on";
}

TEST_F(DamageWorldTest, AlmostDeadReportsTheScriptKillOnceButLogsNoKill)
{
  CDamagedBody* body = makeBody(0);
  stepAt(body, 0.3f);
  // 0.0005 is low enough for the script's kill report but is not 0, and the kill record needs 0.
  // The further drop to 0.0004 must not repeat the report.
  stepAt(body, 0.0005f);
  stepAt(body, 0.0004f);
  EXPECT_EQ(std::count(m_Mission->m_ScriptCodes.begin(), m_Mission->m_ScriptCodes.end(), SEV_KILLED), 1);
  EXPECT_TRUE(eventsOf(MLE_KILL).empty());

  CDamagedBody* child = makeBody(1);
  body->insertAttachSite(SAttachSite{});
  ASSERT_TRUE(body->attachChild(child, 0));
  // The parent's own reports are removed here, so whatever the list holds afterwards could only
  // come from the attached child.
  m_Mission->m_ScriptCodes.clear();
  stepAt(child, 0.3f);
  stepAt(child, 0.0005f);
  EXPECT_TRUE(m_Mission->m_ScriptCodes.empty()) << "attached bodies report nothing";
}

TEST_F(DamageWorldTest, AccumulatedDamageSendsOneRecordWithItsBytes)
{
  CDamagedBody* attacker = makeBody(0);
  attacker->setName("Shooter");
  CDamagedBody* body = makeBody(1);
  body->moveTo(10.0, 20.0, 30.0);
  stepAt(body, 1.0f);
  // The hitter is set before the health falls, so that the losses count towards it and its id ends
  // up at offset 32.
  body->setLastHitter(attacker->getId());
  // The losses add up: 0.5 and 0.3 make 0.8, which is not yet enough for a record. The drop to
  // 0.0005 brings the sum to 0.9995 and sends a single record with the whole amount.
  stepAt(body, 0.5f);
  stepAt(body, 0.2f);
  EXPECT_TRUE(eventsOf(MLE_DAMAGE).empty());
  stepAt(body, 0.0005f);
  const std::vector<SMissionEvent> records = eventsOf(MLE_DAMAGE);
  ASSERT_EQ(records.size(), 1u);
  const SMissionEvent& record = records[0];
  EXPECT_EQ(at<std::int32_t>(record, 0), 2);
  EXPECT_EQ(at<std::int32_t>(record, 32), attacker->getId());
  EXPECT_EQ(at<std::int32_t>(record, 36), body->getId());
  EXPECT_EQ(at<std::int32_t>(record, 40), -1);
  EXPECT_EQ(at<std::int16_t>(record, 44), -1);
  EXPECT_NEAR(at<float>(record, 48), 0.9995f, 1e-5f);
  EXPECT_EQ(at<double>(record, 56), 10.0);
  EXPECT_EQ(at<double>(record, 64), 20.0);
  EXPECT_EQ(at<double>(record, 72), 30.0);
  // Bytes 4 to 31, the gap from 52 to 55 before the doubles, and the bytes from 80 on must be
  // zero, so no stale memory goes out with the record.
  expectZeroOutside(record, {{0, 4}, {32, 52}, {56, 80}});
  // Sending the record starts the sum again from 0, so the same damage is not reported twice.
  EXPECT_EQ(body->getAccumulatedDamage(), 0.0f);
}

TEST_F(DamageWorldTest, AttributionLapsesAfter500Steps)
{
  CDamagedBody* body = makeBody(0);
  stepAt(body, 1.0f);
  body->setLastHitter(77);
  stepAt(body, 0.6f);
  // The step at 0.6 is the first after the hit, so these 498 make 499 and the hitter still stands.
  // The next one is the 500th and clears both the hitter and the sum.
  for (int i = 0; i < 498; ++i)
    body->step();
  EXPECT_EQ(body->getLastHitter(), 77);
  body->step();
  EXPECT_EQ(body->getLastHitter(), -1);
  EXPECT_EQ(body->getAccumulatedDamage(), 0.0f);
  // Without the lapse the earlier 0.4 would still count and give 0.9995, the amount that sends a
  // record in the test before.
  stepAt(body, 0.0005f);
  EXPECT_TRUE(eventsOf(MLE_DAMAGE).empty()) << "0.5995 after the lapse is below the threshold";
}

TEST_F(DamageWorldTest, KillRecordBytesAndNames)
{
  CDamagedBody* attacker = makeBody(0);
  attacker->setName(std::string(200, 'a').c_str());
  CDamagedBody* body = makeBody(1);
  body->setName("Target");
  body->moveTo(1.5, 2.5, 3.5);
  const double position[3] = {1.5, 2.5, 3.5};
  body->logDamageEvent(attacker->getId(), body->getId(), position);
  // No body has this id, so the second record must fall back to a placeholder name instead of
  // failing or being dropped.
  body->logDamageEvent(12345, body->getId(), position);
  m_World.deliverBodyReports();
  const std::vector<SMissionEvent> records = eventsOf(MLE_KILL);
  ASSERT_EQ(records.size(), 2u);
  const SMissionEvent& record = records[0];
  EXPECT_EQ(at<std::int32_t>(record, 32), attacker->getId());
  // The name field runs from 36 to 164. Of the 200 letters 126 are kept, and building the string
  // stops at the first zero byte, so this proves the cut and the terminator together.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record) + 36), std::string(126, 'a'));
  EXPECT_EQ(at<std::int32_t>(record, 164), body->getId());
  EXPECT_STREQ(reinterpret_cast<const char*>(&record) + 168, "Target");
  EXPECT_EQ(at<std::int32_t>(record, 296), -1);
  EXPECT_EQ(at<std::uint16_t>(record, 300), 0xFFFF);
  EXPECT_EQ(at<std::int16_t>(record, 302), 0);
  EXPECT_EQ(at<double>(record, 304), 1.5);
  EXPECT_EQ(at<double>(record, 312), 2.5);
  EXPECT_EQ(at<double>(record, 320), 3.5);
  // The ranges end right after the characters of each name, so the unused rest of both name fields
  // has to be zero too.
  expectZeroOutside(record, {{0, 4}, {32, 36 + 126}, {164, 168 + 6}, {296, 302}, {304, 328}});
  EXPECT_STREQ(reinterpret_cast<const char*>(&records[1]) + 36, "unknown");
}

TEST_F(DamageWorldTest, ChildCopiesTheRootsRequestAndWritesNoMasks)
{
  CDamagedBody* root = makeBody(0, GOT_PLANE, "SeekMaintenance = 1\nFieldMaintence = 8, 2\n");
  CDamagedBody* child = makeBody(1, GOT_PLANE, "SeekMaintenance = 1\n");
  root->insertAttachSite(SAttachSite{});
  ASSERT_TRUE(root->attachChild(child, 0));
  // A closed canopy blocks maintenance, as the next test shows, so it is opened here to let the
  // root make a request.
  root->m_fCanopy = 1.0f;
  EXPECT_EQ(root->getFieldMaintenance(), 0x101u) << "8 gives bit 0, 2 gives bit 8";
  // Two cycles: the child may take its turn before the root in the first.
  for (int i = 0; i < 128; ++i)
  {
    root->step();
    child->step();
  }
  EXPECT_EQ(root->getMaintenanceRequest(), 0x101u);
  EXPECT_EQ(root->command(DCMD_MAINTENANCE_REQUEST), 0x101u);
  EXPECT_FALSE(root->hasCommand(DCMD_MAINTENANCE_LEVEL)) << "without local flag 2";
  // The child has no field maintenance of its own, so this value can only come from the root. It
  // is held in the component and not written as a command.
  EXPECT_EQ(child->getMaintenanceRequest(), 0x101u);
  EXPECT_FALSE(child->hasCommand(DCMD_MAINTENANCE_REQUEST));
  EXPECT_FALSE(child->hasCommand(DCMD_MAINTENANCE_LEVEL));
}

TEST_F(DamageWorldTest, SeekingFieldRepairAndWhatBlocksIt)
{
  CDamagedBody* body = makeBody(0, GOT_PLANE, "SeekMaintenance = 1\nRepairSpeed = 0.01\n");
  // Local flag 2 is what lets the body write its maintenance level; the test above runs without it
  // and finds no such command.
  body->setLocalFlags(2);
  body->m_fCanopy = 0.5f;
  stepAt(body, 0.5f);
  // The request is worked out once in 64 steps, so 65 are sure to include the body's turn whatever
  // its phase.
  for (int i = 0; i < 65; ++i)
    body->step();
  EXPECT_EQ(body->getMaintenanceRequest(), 1u) << "field repair of kind 0 at level 1";
  EXPECT_EQ(body->command(DCMD_MAINTENANCE_REQUEST), 1u);
  EXPECT_EQ(body->command(DCMD_MAINTENANCE_LEVEL), 0u);
  EXPECT_GT(body->m_fHealth, 0.5f) << "repaired at 0.01 × 0.02 per step";
  EXPECT_EQ(body->command(DCMD_HEALTH) >> 24, 1u);

  // Each blocking condition gets a full cycle of 64 steps, because the old request stands until
  // the body's next turn. The velocity is reset before the canopy is closed, so that only one
  // condition applies at a time.
  body->m_Velocity = Vec3f{0.1f, 0.0f, 0.0f};
  for (int i = 0; i < 64; ++i)
    body->step();
  EXPECT_EQ(body->getMaintenanceRequest(), 0u) << "0.1 m/s is moving";
  body->m_Velocity = Vec3f{};
  body->m_fCanopy = 0.0f;
  for (int i = 0; i < 64; ++i)
    body->step();
  EXPECT_EQ(body->getMaintenanceRequest(), 0u) << "a closed canopy";
}

TEST_F(DamageWorldTest, DetectionStaysAtItsMaximumUntilTheRestoreTime)
{
  CDamagedBody* body = makeBody(0);
  EXPECT_EQ(body->getDetectionRestore(), 250);
  EXPECT_EQ(body->getDetectionLevel(), 0.1f) << "no command";
  body->setDetectionLevel(true);
  EXPECT_EQ(body->getDetectionLevel(), 1.0f);
  // This step runs with detection still raised and counts towards the 250. With the 248 below that
  // makes 249, and the last step reaches the limit.
  body->step();
  body->setDetectionLevel(false);
  for (int i = 0; i < 248; ++i)
    body->step();
  EXPECT_EQ(body->getDetectionLevel(), 1.0f);
  body->step();
  EXPECT_EQ(body->getDetectionLevel(), 0.0f) << "0, not the minimum";
}

TEST_F(DamageWorldTest, ConfigurationKeysAndDefaults)
{
  CDamagedBody* plain = makeBody(0);
  EXPECT_EQ(plain->getBeamStopDistance(), 0.05f);
  EXPECT_EQ(plain->getRepairSpeed(), 0.1f);
  EXPECT_EQ(plain->getTargetHeight(), 0.0f);
  EXPECT_EQ(plain->getDefaultEnergyLoss().m_fArmor, 20.0f);
  EXPECT_GE(plain->getUpdatePhase(), 0);
  EXPECT_LE(plain->getUpdatePhase(), 50);
  CDamagedBody* body = makeBody(1, GOT_PLANE,
                                "RepairSource = 9\nDetectionLevelRestore = 2.5\ntargetheight = 1.5\nLifeK = 2\n"
                                "energyloss = Wing, 0, 5, 100\nenergyloss = Wing, 1, 6, 7, 8\n"
                                "energyloss = \"\", 0, 1, 2, 3\n");
  // The source is limited: 9 is read as 4. The restore time is turned into steps at 50 to the
  // unit, so 2.5 gives 125.
  EXPECT_EQ(body->getRepairSource(), 4);
  EXPECT_EQ(body->getDetectionRestore(), 125);
  EXPECT_EQ(body->getTargetHeight(), 1.5f);
  EXPECT_EQ(body->getLifeK(), 2.0f);
  const CDamage::energyLossRecord* wing = body->getEnergyLoss("Wing");
  ASSERT_NE(wing, nullptr);
  // A row holds name, flag, armour, loss and exponent. The first Wing row leaves out the exponent,
  // which stays 1; the second row's 6, 7 and 8 must not overwrite anything.
  EXPECT_EQ(wing->m_fArmor, 5.0f) << "the first entry of a name stays";
  EXPECT_EQ(wing->m_fLoss, 100.0f);
  EXPECT_EQ(wing->m_fExponent, 1.0f);
  EXPECT_EQ(wing->m_bFlag, 0);
  EXPECT_EQ(body->getDefaultEnergyLoss().m_fExponent, 3.0f) << "an empty name replaces the default";
}

TEST_F(DamageWorldTest, HealthWeightsDamageModeAndLight)
{
  CDamagedBody* root = makeBody(0, GOT_PLANE, "LifeK = 1\n");
  CDamagedBody* a = makeBody(1, GOT_PLANE, "LifeK = 2\n");
  CDamagedBody* b = makeBody(2, GOT_PLANE, "LifeK = 3\nIsCritical = 1\n");
  root->insertAttachSite(SAttachSite{});
  // Each child needs an attach site of its own, so the second site gets a distinct id for
  // attachChild to refer to.
  SAttachSite second;
  second.m_iId = 1;
  root->insertAttachSite(second);
  ASSERT_TRUE(root->attachChild(a, 0));
  ASSERT_TRUE(root->attachChild(b, 1));
  stepAt(a, 0.5f);
  stepAt(b, 1.0f);
  float weighted = 0.0f, weights = 0.0f;
  EXPECT_FALSE(a->sumHealthWeights(&weighted, &weights));
  EXPECT_EQ(weighted, 0.0f) << "the children's sums replace the own; only damage groups add theirs";
  EXPECT_EQ(weights, 0.0f);
  EXPECT_FALSE(root->sumHealthWeights(&weighted, &weights));
  // The result becomes true once a critical part is dead. Part a at 0.5 is not critical, so only
  // the drop of b changes the root's answer.
  stepAt(b, 0.0f);
  EXPECT_TRUE(root->sumHealthWeights(&weighted, &weights));

  // The mode is set on the root alone and has to reach both attached children.
  root->setDamageMode(0);
  EXPECT_EQ(a->getDamageMode(), 0);
  EXPECT_EQ(b->isDamageEnabled(), 0);

  EXPECT_EQ(root->getLightLevel(), 0.0f);
  root->setCommandI(DCMD_BURNING, 1, 2);
  EXPECT_EQ(root->getLightLevel(), 1.0f);
}
