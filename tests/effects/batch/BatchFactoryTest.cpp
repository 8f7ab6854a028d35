// Batch handlers, pools and the factory: slots, global ids, removals, snapshots, paths and the
// creation packets of peers.
#include "BatchWorld.h"

#include "effects/batch/BatchExplosion.h"
#include "interfaces/net/NetPacket.h"
#include "objects/BatchObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace BatchTest;

namespace
{
// A received creation packet of the peer: the 20-byte header and the record.
std::vector<std::uint8_t> createPacket(std::int32_t handlerId, const void* record, std::int32_t size,
                                       std::int32_t statedLength)
{
  // The 20-byte header and the 208-byte record of an explosion make a 228-byte packet. The length
  // is given separately from the real size so that a test can state a wrong one.
  std::vector<std::uint8_t> bytes(20 + std::size_t(size));
  // The stated length lies at byte 12 and the handler id at byte 16. A right length counts the id
  // and the record but not the first 16 bytes: 4 + 208 = 212.
  const std::int32_t words[5] = {0, 0, 0, statedLength, handlerId};
  std::memcpy(bytes.data(), words, sizeof(words));
  std::memcpy(bytes.data() + 20, record, std::size_t(size));
  return bytes;
}

// Byte offset of a field in its zero-filled record.
template <class R, class T>
std::size_t offsetOf(T R::*field)
{
  // The address difference within one static object gives the offset through a member pointer,
  // which the offsetof macro does not accept. Static storage is zero-filled, and one object serves
  // all fields of the same record and field type.
  static R record{};
  return std::size_t(reinterpret_cast<const std::uint8_t*>(&(record.*field)) - reinterpret_cast<const std::uint8_t*>(&record));
}

// The result tells only that the factory took the packet: it is true for dropped packets too, so
// the tests look at the object count to see whether a copy was made.
bool deliver(CBatchFactory* factory, const std::vector<std::uint8_t>& bytes, std::uint16_t peer)
{
  // An addressed message of the factory's creation channel; the hub stamps the sender.
  SNetPacketHeader header = SNetPacketHeader::make(factory->getGid(), factory->getObjType(), 1, NETMODE_MESSAGE);
  // The serial is the peer the copy is charged to: packets delivered with 3 here are counted by
  // the pool's getPeerCount(3).
  header.setSerial(peer);
  CNetPacket packet(header, bytes.data(), bytes.size());
  return factory->onCreatePacket(&packet);
}
} // namespace

// The classes' own fields start at 80, right behind the shared header. Peers exchange these
// records as raw bytes, so a field that moves would be read wrongly by the other side.
TEST_F(BatchWorld, TheRecordHeaderAndClassFieldsSitAtTheirOffsets)
{
  struct SCase
  {
    std::size_t m_Offset;
    std::size_t m_Expected;
  } cases[] = {
    {offsetof(SBatchObject, m_Position), 0},        {offsetof(SBatchObject, m_Orientation), 24},
    {offsetof(SBatchObject, m_iStepCount), 40},     {offsetof(SBatchObject, m_pSound), 48},
    {offsetof(SBatchObject, m_pHandler), 56},       {offsetof(SBatchObject, m_ArgIds), 64},
    {offsetof(SBatchObject, m_ArgValues), 70},      {offsetof(SBatchObject, m_iSoundStarts), 73},
    {offsetof(SBatchObject, m_Flags), 74},          {sizeof(SBatchObject), 80},
    {offsetOf(&SBatchExplosionRecord::m_iOwner), 80},      {offsetOf(&SBatchExplosionRecord::m_Direction), 92},
    {offsetOf(&SBatchExplosionRecord::m_Velocity), 116},   {offsetOf(&SBatchExplosionRecord::m_fDelay), 200},
    {offsetOf(&SBatchProjectileRecord::m_Velocity), 128},  {offsetOf(&SBatchProjectileRecord::m_DragFreeVelocity), 116},
    {offsetOf(&SBatchProjectileRecord::m_iOwner), 172},    {offsetOf(&SBatchProjectileRecord::m_ProjectileFlags), 218},
    {offsetOf(&SBatchTrashRecord::m_Velocity), 80},        {offsetOf(&SBatchTrashRecord::m_uSkip), 104},
    {offsetOf(&SBatchTrashAnimatedRecord::m_uVariant), 100},
  };
  // The velocity's place is found from the record size alone, so two classes may share a size only
  // if their velocities lie at the same offset. 112 and 104 are different sizes that both answer
  // 80.
  for (std::int32_t size : {288, 208, 112, 104, 120})
    EXPECT_EQ(batchVelocityOffset(size), size == 288 ? 128 : size == 208 ? 116 : size == 120 ? 92 : 80);
  // The 96-byte record of CBatchFreeEffect has no velocity to look at, which -1 says.
  EXPECT_EQ(batchVelocityOffset(96), -1);
  for (const SCase& c : cases)
    EXPECT_EQ(c.m_Offset, c.m_Expected);
  // Together the five flags fill bits 0 to 4 and nothing above them.
  EXPECT_EQ(int(SBatchObject::BOF_CLASS | SBatchObject::BOF_BROADCAST | SBatchObject::BOF_PEER_COPY |
                SBatchObject::BOF_SOUND | SBatchObject::BOF_PARTICLE),
            31);
}

// Only the class_name line is written, so kind, record size and capacity must come from the class
// and not from the script.
TEST_F(BatchWorld, EachClassHasItsKindRecordSizeAndPool)
{
  CBatchFactory* factory = start();
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(m_World.getBatchFactory(), factory);
  struct SCase
  {
    const char* m_Class;
    std::int32_t m_Kind, m_Size, m_Capacity;
  } cases[] = {{"CBatchBallistics", 20, 288, 8192},     {"CBatchExplosion", 21, 208, 2048},
               {"CBatchTrash", 14, 112, 8192},          {"CBatchTrashAnimated", 14, 104, 1024},
               {"CBatchRocketFireworks", 39, 120, 8192}, {"CBatchFreeEffect", 41, 96, 8192},
               {"CTrackHandler", 0, 88, 8192}};
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_Class);
    const std::string path = std::string("LuaScripts/WorldObjects/Class_") + c.m_Class + ".txt";
    // Each class gets a path of its own, because a path already filed would answer with its first
    // handler.
    write(path, std::string("class_name = ") + c.m_Class + "\n");
    CBatchHandler* handler = factory->findHandlerByScript(path.c_str());
    ASSERT_NE(handler, nullptr);
    EXPECT_STREQ(handler->getClassName(), c.m_Class);
    EXPECT_EQ(handler->getKind(), c.m_Kind);
    EXPECT_EQ(handler->getRecordSize(), c.m_Size);
    EXPECT_EQ(handler->getPool()->m_iCapacity, c.m_Capacity);
    EXPECT_EQ(handler->getPool()->m_iRecordSize, c.m_Size);
    EXPECT_EQ(factory->getPool(c.m_Class), handler->getPool());
  }
  // Seven classes were looked up, one script each, so there are seven pools: a pool belongs to a
  // class and is found by the class name.
  EXPECT_EQ(factory->getPoolTable().size(), 7);
}

// The free list works as a stack. A pool of 2048 hands out 2047, 2046, 2045 and so on, and a slot
// given back goes on top.
TEST_F(BatchWorld, SlotsGoOutFromTheTopAndARemovedSlotIsNextAFullPoolAnswersNone)
{
  CBatchFactory* factory = start();
  CBatchHandler* explosions = factory->findHandlerByScript(GROUND);
  ASSERT_NE(explosions, nullptr);
  for (std::int32_t i = 0; i < 3; ++i)
    ASSERT_NE(factory->spawnObject(GROUND, 208), nullptr);
  EXPECT_EQ(explosions->getPoolSlot(0), 2047);
  EXPECT_EQ(explosions->getPoolSlot(1), 2046);
  EXPECT_EQ(explosions->getPoolSlot(2), 2045);
  // Removal closes the gap: the object of slot 2045 moves from position 2 to position 1. Positions
  // therefore change while slots stay, and the next object is appended at position 2.
  explosions->removeObjectAt(1);
  explosions->removeObjectAt(7);
  EXPECT_EQ(explosions->getObjectCount(), 2) << "a position past the end changes nothing";
  // A size of 0 skips the comparison with the handler's record size; any other size has to match,
  // as the bullet spawned with 208 shows further down.
  ASSERT_NE(factory->spawnObject(GROUND, 0), nullptr);
  EXPECT_EQ(explosions->getPoolSlot(2), 2046) << "the removed slot is the next one out";
  while (explosions->getObjectCount() < 2048)
    ASSERT_NE(explosions->allocateObject(), nullptr);
  EXPECT_EQ(explosions->getPoolSlot(2047), 0);
  EXPECT_EQ(explosions->makeObjectGID(2047), 40960000) << "slot 0 of pool 0";
  // Both ways to get an object answer null on a full pool and leave the count as it was.
  EXPECT_EQ(factory->spawnObject(GROUND, 208), nullptr);
  EXPECT_EQ(explosions->allocateObject(), nullptr);
  EXPECT_EQ(explosions->getObjectCount(), 2048);
  // Cleared front to back: every slot free again, the last one released the next one out.
  explosions->clearObjects();
  EXPECT_EQ(explosions->getObjectCount(), 0);
  EXPECT_EQ(explosions->getPool()->m_FreeList.size(), 2048);
  ASSERT_NE(explosions->allocateObject(), nullptr);
  // Position 2047 held slot 0, so clearing from the front gave slot 0 back last and put it on top
  // of the free list.
  EXPECT_EQ(explosions->getPoolSlot(0), 0);
}

TEST_F(BatchWorld, GlobalIdsCountPoolsAndTwoScriptsOfOneClassShareAPool)
{
  CBatchFactory* factory = start();
  // These two lookups matter for their order only: pools are numbered as their classes first
  // appear, so the trash pool becomes number 2 and the id below can be computed.
  ASSERT_NE(factory->findHandlerByScript(SPARKS), nullptr); // pool 0
  ASSERT_NE(factory->findHandlerByScript(BULLET), nullptr); // pool 1
  CBatchHandler* trash = factory->findHandlerByScript(TRASH);
  CBatchHandler* other = factory->findHandlerByScript(TRASH_TOO);
  ASSERT_NE(trash, nullptr);
  ASSERT_NE(other, trash);
  EXPECT_EQ(trash->getPool(), other->getPool());
  EXPECT_EQ(trash->getPoolNumber(), 2);
  std::vector<std::int32_t> ids;
  // Even turns go to the first script and odd ones to the second, 4096 objects each. Turn i takes
  // slot 8191 - i: slot 5 goes out at turn 8186, an even one, and slot 0 at turn 8191, the second
  // script's last.
  for (int i = 0; i < 8192; ++i)
    ASSERT_NE((i % 2 ? other : trash)->allocateObject(), nullptr);
  EXPECT_EQ(trash->allocateObject(), nullptr) << "the shared pool is full";
  for (CBatchHandler* handler : {trash, other})
    for (std::int32_t i = 0; i < handler->getObjectCount(); ++i)
      ids.push_back(handler->makeObjectGID(i));
  // Sorting brings equal ids next to each other, so one pass over neighbours finds any duplicate
  // among the 8192.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "no id twice";
  EXPECT_EQ(other->getPoolSlot(other->getObjectCount() - 1), 0);
  // A position has to be searched for, since makeObjectGID takes the position in the handler and
  // not the slot; -1 would mean the slot went to the other script.
  const std::int32_t slot5 = [&] {
    for (std::int32_t i = 0; i < trash->getObjectCount(); ++i)
      if (trash->getPoolSlot(i) == 5)
        return i;
    return -1;
  }();
  ASSERT_GE(slot5, 0) << "slot 5 went to the first script";
  // Against slot 0 of pool 0 the difference is 57742336 - 40960000 = 16782336 = (2 * 8192 + 5) *
  // 1024, which fits 1024 per slot and 8192 slots per pool.
  EXPECT_EQ(trash->makeObjectGID(slot5), 57742336) << "slot 5 of pool 2";
}

// Ending and removing are two steps: the update marks the object and queues its removal, and the
// end of the frame carries it out. Until then positions and record addresses stay valid.
TEST_F(BatchWorld, AnEndedObjectStaysUntilTheFrameEndsAndItsIdIsListedRemoved)
{
  CBatchFactory* factory = start();
  SBatchObject* object = factory->spawnObject(TRASH, 112);
  ASSERT_NE(object, nullptr);
  CBatchHandler* trash = factory->findHandlerByScript(TRASH);
  // The id is taken now because it is built from a position, and position 0 is empty once the
  // object is gone.
  const std::int32_t id = trash->makeObjectGID(0);
  factory->update(0.02);
  EXPECT_EQ(trash->getObjectCount(), 1) << "ended, still counted";
  EXPECT_EQ(trash->getRecordAddress(0, CBatchHandler::AREA_LIVE), object);
  ASSERT_EQ(trash->getEndedList().size(), 1);
  // The ended list holds pool slots, here the first one out of 8192, and not positions, which
  // shift with removals.
  EXPECT_EQ(trash->getEndedList()[0], 8191);
  ASSERT_EQ(factory->getRemovalQueue().size(), 1);
  // Calling the factory directly skips the end of the frame, so the ended object meets a second
  // update. It must be neither stepped nor queued again.
  factory->update(0.02);
  EXPECT_EQ(factory->getRemovalQueue().size(), 1) << "an ended object takes no second step";
  EXPECT_EQ(object->m_iStepCount, 1);
  // A whole frame of the world flushes the queue and publishes the ids removed in it.
  m_World.simulateFrame(0.02f);
  EXPECT_EQ(trash->getObjectCount(), 0);
  bool listed = false;
  for (std::int32_t removed : m_World.getLastFrameRemovedIds())
    listed = listed || removed == id;
  EXPECT_TRUE(listed);
}

TEST_F(BatchWorld, QueuedRemovalsOfOneHandlerRemoveTheObjectsAtTheirPositions)
{
  CBatchFactory* factory = start();
  CBatchHandler* trash = factory->findHandlerByScript(TRASH);
  for (int i = 0; i < 7; ++i)
    trash->allocateObject()->m_Position[0] = double(i);
  // Both positions are meant as they are at queueing time. Taking 3 out first and then 5 without a
  // correction would hit the object marked 6, because everything behind 3 has moved down by one.
  factory->queueRemoval(trash, 3);
  factory->queueRemoval(trash, 5);
  factory->flushRemovals();
  ASSERT_EQ(trash->getObjectCount(), 5);
  std::vector<double> left;
  for (std::int32_t i = 0; i < 5; ++i)
    left.push_back(trash->getRecordAddress(i, CBatchHandler::AREA_LIVE)->m_Position[0]);
  // 3 and 5 are gone and the others keep their order.
  EXPECT_EQ(left, (std::vector<double>{0, 1, 2, 4, 6}));
  EXPECT_EQ(factory->getRemovalQueue().size(), 0);
}

TEST_F(BatchWorld, PathsAreFiledLowerCaseWithBackslashesOnce)
{
  CBatchFactory* factory = start();
  CBatchHandler* first = factory->findHandlerByScript(GROUND);
  ASSERT_NE(first, nullptr);
  // Another spelling of the same path must find the same handler, or one script would be loaded
  // twice.
  EXPECT_EQ(factory->findHandlerByScript("luascripts\\worldobjects\\explosions\\bomb\\ground.txt"), first);
  ASSERT_EQ(factory->getHandlerCount(), 1);
  EXPECT_STREQ(factory->getHandlerTable()[0].m_szPath, "luascripts\\worldobjects\\explosions\\bomb\\ground.txt");
  // The id follows from the path, so machines with the same script agree on it and a creation
  // packet can name its handler by id.
  EXPECT_EQ(std::uint32_t(first->getHandlerId()), CGameObjectFactory::getTypeId(GROUND));
  // The stated 208 bytes differ from the 288 of the bullet's class, so no object is made. The
  // handler is still loaded and filed, which is why the count below is 2.
  EXPECT_EQ(factory->spawnObject(BULLET, 208), nullptr) << "a projectile is no explosion";
  EXPECT_EQ(factory->findHandlerByScript(BULLET)->getObjectCount(), 0);
  EXPECT_EQ(factory->findHandlerByScript(""), nullptr);
  EXPECT_EQ(factory->findHandlerByScript("LuaScripts/WorldObjects/Missing.txt"), nullptr);
  EXPECT_EQ(factory->findHandlerByScript(std::string(300, 'a').c_str()), nullptr) << "too long to file";
  // Ground and bullet only: the empty, missing and overlong paths added no handler.
  EXPECT_EQ(factory->getHandlerCount(), 2);
}

TEST_F(BatchWorld, AnEmptyConfigurationFailsOnceAndIsRemembered)
{
  write("LuaScripts/WorldObjects/Empty.txt", "");
  CBatchFactory* factory = start();
  EXPECT_EQ(factory->spawnObject("LuaScripts/WorldObjects/Empty.txt", 0), nullptr);
  write("LuaScripts/WorldObjects/Empty.txt", "class_name = CBatchTrash\n");
  // The cached configuration is dropped so that a new read would find the valid text. The null
  // that follows can then only come from the remembered failure.
  CCFGPool::inst()->free();
  EXPECT_EQ(factory->spawnObject("LuaScripts/WorldObjects/Empty.txt", 0), nullptr) << "not read again";
  write("LuaScripts/WorldObjects/NoClass.txt", "class_name = CNothing\n");
  EXPECT_EQ(factory->findHandlerByScript("LuaScripts/WorldObjects/NoClass.txt"), nullptr);
  // Neither the empty script nor the one with an unknown class counts as a handler.
  EXPECT_EQ(factory->getHandlerCount(), 0);
}

// Area 0 is the latest snapshot, 1 the one before and 255 the live record. Each snapshot pushes
// the latest back: with 100 and 200 taken and 300 written since, they read 200, 100 and 300.
TEST_F(BatchWorld, SnapshotsHoldTheLiveBytesOfTheStepsBefore)
{
  CBatchFactory* factory = start();
  CBatchHandler* bullets = factory->findHandlerByScript(BULLET);
  SBatchObject* live = bullets->allocateObject();
  live->m_Position[1] = 100.0;
  factory->takeSnapshots();
  live->m_Position[1] = 200.0;
  factory->takeSnapshots();
  live->m_Position[1] = 300.0;
  EXPECT_EQ(bullets->getRecordAddress(0, 0)->m_Position[1], 200.0) << "latest";
  EXPECT_EQ(bullets->getRecordAddress(0, 1)->m_Position[1], 100.0) << "previous";
  EXPECT_EQ(bullets->getRecordAddress(0, 255)->m_Position[1], 300.0) << "live";
  EXPECT_NE(bullets->getRecordAddress(0, 0), live) << "a copy, not the live record";
  // The frame takes one snapshot, so 300 becomes the latest and 200 moves to area 1.
  m_World.simulateFrame(0.02f);
  EXPECT_EQ(bullets->getRecordAddress(0, 0)->m_Position[1], 300.0) << "a normal frame takes them";
  EXPECT_EQ(bullets->getRecordAddress(0, 1)->m_Position[1], 200.0);
}

// The flag needs the exact extension .epl in either case and also the number behind the name:
// "smoke.epl" alone does not set it.
TEST_F(BatchWorld, ParticleVisualsByTheirExtension)
{
  CBatchFactory* factory = start();
  struct SCase
  {
    const char* m_Image;
    bool m_Particle;
  } cases[] = {{"\"smoke.epl\", 1", true}, {"\"SMOKE.EPL\", 1", true}, {"\"smoke.eplx\", 1", false},
               {"\"smoke.mgm\", 1", false}, {"\"smoke.epl\"", false}};
  int n = 0;
  for (const SCase& c : cases)
  {
    SCOPED_TRACE(c.m_Image);
    // The running number gives each case a fresh path and so a fresh handler.
    const std::string path = "LuaScripts/WorldObjects/Visual" + std::to_string(n++) + ".txt";
    write(path, std::string("class_name = CBatchFreeEffect\nvisualimage = ") + c.m_Image + "\n");
    SBatchObject* object = factory->spawnObject(path.c_str(), 96);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ((object->m_Flags & SBatchObject::BOF_PARTICLE) != 0, c.m_Particle);
  }
}

TEST_F(BatchWorld, CommonKeysOfAHandler)
{
  write("LuaScripts/WorldObjects/Keys.txt", "class_name = CBatchTrash\nobject_name = chips\nvisualimage = \"chips.mgm\", 2\n"
                                            "visualradius = 3\nsoundscript = crack\nSoundStrength = 0.5\nSoundTime = 2\n"
                                            "ImageAttr = 1\nimageattrs = IA_BLENDINGANIM, IA_NOROTINTERPOLATION\n");
  CBatchFactory* factory = start();
  CBatchHandler* handler = factory->findHandlerByScript("LuaScripts/WorldObjects/Keys.txt");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->getObjectName(), "chips");
  // The key holds a name and a number; only the name is returned here.
  EXPECT_EQ(handler->getVisualImage(), "chips.mgm");
  EXPECT_EQ(handler->getVisualRadius(), 3.0f);
  EXPECT_EQ(handler->getSoundScript(), "crack");
  EXPECT_EQ(handler->getSoundStrength(), 0.5f);
  EXPECT_EQ(handler->getSoundTime(), 2.0f);
  // ImageAttr and imageattrs end up in one mask: 0x205 = 0x200 + 4 + 1.
  EXPECT_EQ(handler->getImageAttributes(), 0x205);
  CBatchHandler* plain = factory->findHandlerByScript(TRASH);
  EXPECT_EQ(plain->getVisualRadius(), 0.5f);
  EXPECT_EQ(plain->getSoundTime(), 1.0f);
  EXPECT_EQ(plain->getVisualImage(), "");
}

// The armour tables exist only if the radius is above zero, sphere hits are on and the script has
// lines of that kind; otherwise the getter answers null and a caller must check it.
TEST_F(BatchWorld, AnExplosionsDamageKeysAndItsArmourOnlyWithAReachAndSphereHits)
{
  // Repeated lines fill consecutive entries. The columns are damage, penetration, speed and
  // radius, so 2000, 5, 0, 6 is damage 2000 with radius 6.
  const std::string armour = "BlastArmorParameters = 2000, 5, 0, 6\nBlastArmorParameters = 100, 1, 0, 3\n"
                             "FragmentArmorParameters = 40, 8, 900, 20\n";
  struct Case
  {
    const char* m_Name;
    std::string m_Text;
    bool m_bBlast;
    bool m_bFragments;
  } cases[] = {
    {"Both", "Radius = 6\nShrapnelQuantity = 30\nFragmentMass = 0.004\n" + armour, true, true},
    {"BlastOnly", "Radius = 6\nBlastArmorParameters = 2000, 5, 0, 6\n", true, false},
    {"NoReach", "Radius = 0\n" + armour, false, false},
    {"SphereHitsOff", "Radius = 6\nSphereHitDamage = false\n" + armour, false, false},
    {"NoLines", "Radius = 6\n", false, false},
  };
  for (const Case& c : cases)
    write(std::string("LuaScripts/WorldObjects/") + c.m_Name + ".txt", "class_name = CBatchExplosion\n" + c.m_Text);
  CBatchFactory* factory = start();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_Name);
    // The damage getters belong to CBatchExplosion, so the cast also proves that class_name chose
    // that class.
    auto* handler = dynamic_cast<CBatchExplosion*>(
      factory->findHandlerByScript((std::string("LuaScripts/WorldObjects/") + c.m_Name + ".txt").c_str()));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getBlastArmorParameters() != nullptr, c.m_bBlast);
    EXPECT_EQ(handler->getShrapnelArmorParameters() != nullptr, c.m_bFragments);
  }
  auto* both = dynamic_cast<CBatchExplosion*>(factory->findHandlerByScript("LuaScripts/WorldObjects/Both.txt"));
  EXPECT_EQ(both->getShrapnelQuantity(), 30.0f);
  EXPECT_EQ(both->getFragmentMass(), 0.004f);
  const TVK::ArmorParameters* blast = both->getBlastArmorParameters();
  EXPECT_EQ(blast[0].m_fDamage, 2000.0f);
  EXPECT_EQ(blast[0].m_fRadius, 6.0f);
  EXPECT_EQ(blast[1].m_fDamage, 100.0f);
  // Two lines were given, so entry 2 has damage 0. That entry ends the table, as entry 1 does for
  // the single fragment line.
  EXPECT_EQ(blast[2].m_fDamage, 0.0f);
  const TVK::ArmorParameters* fragments = both->getShrapnelArmorParameters();
  EXPECT_EQ(fragments[0].m_fPenetration, 8.0f);
  EXPECT_EQ(fragments[0].m_fSpeed, 900.0f);
  EXPECT_EQ(fragments[1].m_fDamage, 0.0f);
  // The defaults: no fragments of a thousandth of a kilogram.
  auto* plain = dynamic_cast<CBatchExplosion*>(factory->findHandlerByScript(GROUND));
  EXPECT_EQ(plain->getShrapnelQuantity(), 0.0f);
  EXPECT_EQ(plain->getFragmentMass(), 0.001f);
}

// Each bad packet differs from the good one in a single respect, so a drop can be put down to that
// one check. A bad packet must leave neither an object nor a taken slot behind.
TEST_F(BatchWorld, CreationPacketsOfPeersAreCheckedBeforeTheyAreCopied)
{
  CBatchFactory* factory = start();
  CBatchHandler* explosions = factory->findHandlerByScript(GROUND);
  const std::int32_t id = explosions->getHandlerId();
  SBatchExplosionRecord record{};
  record.m_Position[0] = 1000.25;
  record.m_Position[1] = 12.5;
  record.m_iStepCount = 0;
  // Sender-side flags and the pointer below mean nothing on this machine; the copy must not keep
  // them.
  record.m_Flags = SBatchObject::BOF_BROADCAST | SBatchObject::BOF_SOUND;
  record.m_pHandler = reinterpret_cast<CBatchHandler*>(std::uintptr_t(0x1234));
  record.m_iOwner = 0x805;
  record.m_Velocity[0] = 3.0f;
  std::vector<std::uint8_t> good = createPacket(id, &record, 208, 212);
  std::vector<std::uint8_t> shortByOne(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> longByOne = good;
  longByOne.push_back(0);
  SBatchExplosionRecord bad = record;
  bad.m_Position[1] = std::numeric_limits<double>::quiet_NaN();
  SBatchExplosionRecord fast = record;
  // The velocity is checked as well as the position, at offset 116 for a 208-byte record.
  fast.m_Velocity[2] = std::numeric_limits<float>::infinity();
  // The last case keeps 16 bytes and so ends just before the handler id, which must not be read
  // from beyond the end.
  struct SCase
  {
    const char* m_Name;
    std::vector<std::uint8_t> m_Bytes;
  } dropped[] = {
    {"one byte short", shortByOne},
    {"one byte long", longByOne},
    {"stated one byte short", createPacket(id, &record, 208, 211)},
    {"unknown handler id", createPacket(id ^ 1, &record, 208, 212)},
    {"NaN position", createPacket(id, &bad, 208, 212)},
    {"infinite velocity", createPacket(id, &fast, 208, 212)},
    {"header alone", std::vector<std::uint8_t>(good.begin(), good.begin() + 16)},
  };
  for (const SCase& c : dropped)
  {
    SCOPED_TRACE(c.m_Name);
    EXPECT_TRUE(deliver(factory, c.m_Bytes, 3));
    EXPECT_EQ(explosions->getObjectCount(), 0);
    // With the free list still full, no slot was taken and lost on the way to the drop.
    EXPECT_EQ(explosions->getPool()->m_FreeList.size(), 2048);
  }
  EXPECT_EQ(good.size(), 228u);
  EXPECT_TRUE(deliver(factory, good, 3));
  ASSERT_EQ(explosions->getObjectCount(), 1);
  auto* copy = static_cast<SBatchExplosionRecord*>(explosions->getRecordAddress(0, CBatchHandler::AREA_LIVE));
  EXPECT_EQ(copy->m_Position[0], 1000.25);
  EXPECT_EQ(copy->m_iOwner, 0x805);
  EXPECT_EQ(copy->m_pHandler, explosions) << "the local handler";
  EXPECT_EQ(copy->m_pSound, nullptr) << "the local sound";
  EXPECT_EQ(copy->m_Flags, SBatchObject::BOF_PEER_COPY) << "flag 2 and the peer's sound flag cleared";
  // Behind the 80-byte header the record is copied unchanged: byte 80 of the record is byte 20 +
  // 80 = 100 of the packet, and 208 - 80 = 128 bytes remain.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(copy) + 80, good.data() + 100, 128), 0);
}

// Half of the 2048 slots is 1024, so of 1100 packets from one peer 76 are dropped and counted. The
// limit keeps one peer from using up the pool for everyone.
TEST_F(BatchWorld, APeerHoldsAtMostHalfAPool)
{
  CBatchFactory* factory = start();
  CBatchHandler* explosions = factory->findHandlerByScript(GROUND);
  SBatchExplosionRecord record{};
  const std::vector<std::uint8_t> bytes = createPacket(explosions->getHandlerId(), &record, 208, 212);
  for (int i = 0; i < 1100; ++i)
    deliver(factory, bytes, 3);
  EXPECT_EQ(explosions->getObjectCount(), 1024);
  EXPECT_EQ(factory->getDroppedCopies(), 1100 - 1024);
  deliver(factory, bytes, 4);
  EXPECT_EQ(explosions->getObjectCount(), 1025) << "another peer has its own half";
  // Position 0 holds the first copy of peer 3, so its removal lowers that peer's count and the
  // next packet is accepted.
  explosions->removeObjectAt(0);
  deliver(factory, bytes, 3);
  EXPECT_EQ(explosions->getPool()->getPeerCount(3), 1024) << "a removed copy frees its place";
  // The pool holds 1025 copies, 1024 of peer 3 and one of peer 4. The 1023 objects spawned here
  // are not held to a half, only to the free slots.
  for (int i = 0; i < 2048 - 1025; ++i)
    ASSERT_NE(factory->spawnObject(GROUND, 208), nullptr) << "this machine's own fill the rest";
  EXPECT_EQ(factory->spawnObject(GROUND, 208), nullptr);
}
