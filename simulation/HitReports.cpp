// Hits across machines: packed projectile hits to the owner of the body hit (message 12), the
// explosions of a frame (message 51), the damage report (message 15) and friendly fire.
#include "simulation/SimulationThread.h"

#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchExplosion.h"
#include "interfaces/math/VectorCasts.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/common/CfgReader.h"
#include "mission/GameMission.h"
#include "mission/MissionRecords.h"
#include "objects/GameObjectFactory.h"
#include "objects/PackedHit.h"
#include "objects/PhysicsBody.h"
#include "objects/RotationHelpers.h"
#include "collision/blocks/StaticBlock.h"
#include "collision/blocksarray/BlocksArray.h"
#include "simulation/DamageArgs.h"
#include "simulation/ExplosionHits.h"
#include "simulation/WorldGlobals.h"

#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
using Math::toDouble;
using Math::toFloat;
using MissionRecords::SMessageHolder;
using MissionRecords::makeMessage;

namespace
{
// With the last notice at frame 1000, a throttled check passes again from frame 1251.
constexpr int FRIENDLY_FIRE_FRAMES = 250;
constexpr std::int32_t DAMAGE_REQUEST_SIZE = 152;
constexpr std::int32_t DAMAGE_REQUEST_CODE = 42;
// The last field written starts at 558 and is 128 bytes long, so everything from 686 on stays
// zero.
constexpr std::int32_t REPORT_SIZE = 2080;
constexpr std::size_t NAME_FIELD = 128;
// The ammo field runs from 32 to 160, so at least two zero bytes end the longest name.
constexpr std::size_t AMMO_NAME_MAX = 126;

// The low ten bits of a GID are its owner's index, from 0 to 1023: 0x1405 gives 5.
std::int32_t ownerOf(std::int32_t gid)
{
  return gid & 0x3FF;
}

// Index of a part in the body's active shape, −1 when it is none of them.
std::int16_t partIndexOf(const CPhysicsBody* body, const Collision::CConvexInstance* part)
{
  const Collision::CAnimatedObject* shape = body->getActiveCollisionBounds();
  // A null part or a missing shape ends the loop before its first step, which leads to the −1
  // below.
  for (int i = 0; part && shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i) == part)
      return std::int16_t(i);
  return -1;
}

// The way back from partIndexOf. Null for −1 and for an index past the shape's count, which
// matters because the index arrives from another machine.
Collision::CConvexInstance* partAt(const CPhysicsBody* body, int index)
{
  const Collision::CAnimatedObject* shape = body->getActiveCollisionBounds();
  return shape && index >= 0 && index < shape->getInstanceCount() ? shape->getInstance(index) : nullptr;
}

// The block of an array a hit struck (−1 none) with its part; a block, or the struck block of an
// array, gives the target its country first.
std::int32_t takeHitBlock(CPhysicsBody* target, const SBodyContact& hit, std::int16_t& part)
{
  part = -1;
  // Only an array yields a block index and may set the part; for a lone block or any other body
  // both stay −1.
  if (auto* array = dynamic_cast<CBlocksArray*>(target))
    return array->takeHitBlock(hit, part);
  if (auto* block = dynamic_cast<CStaticBlock*>(target))
    block->takeCountry();
  return -1;
}

// Position and normal of the hit, in the part's frame when the part is one of the body's.
SPackedHit packHit(const SBodyContact& hit, const CPhysicsBody* target, std::uint32_t typeId, Vec3f velocity)
{
  // The sequence and the shooter are not known here; sendHitReports fills them in afterwards.
  SPackedHit record;
  record.m_iPart = partIndexOf(target, hit.m_pOtherPart);
  record.m_Flags = std::uint8_t(hit.m_iFlags);
  record.m_TypeId = typeId;
  record.m_TargetGid = std::uint32_t(target->getId());
  Vec3d position = hit.m_Point;
  Vec3d normal = toDouble(hit.m_Normal);
  if (record.m_iPart >= 0)
  {
    // Stored in the part's frame, the hit lands on the same spot of the part when unpackHit
    // applies the receiver's own matrix, even if the body has moved or turned meanwhile. The
    // normal goes through transformVector because a direction must not pick up the translation.
    const Math::Matrix<4, double> inverse = invertOrthogonalMatrix(hit.m_pOtherPart->getMatrix());
    position = Math::transformPoint(position, inverse);
    normal = Math::transformVector(normal, inverse);
  }
  // The offset carries the velocity; applyPackedHit reads it back and skips processHit when it is
  // zero.
  record.setOffset(velocity);
  record.setNormal(toFloat(normal));
  for (int i = 0; i < 3; ++i)
    record.m_Position[i] = float(position[i]);
  return record;
}

// The object name of a configuration; false when it has none.
bool objectName(CFGREADER* config, const char*& name)
{
  // On failure the name is left untouched, so callers set their fallback before the call.
  CFGVARIABLE* var = config ? config->GetVarN("object_name", 1) : nullptr;
  if (!var)
    return false;
  name = var->text(0);
  return true;
}

// strncpy writes no terminator when the text fills the limit. Callers therefore pass a limit below
// the field's size and a payload that starts zeroed.
void putText(std::uint8_t* payload, std::size_t offset, const char* text, std::size_t limit)
{
  std::strncpy(reinterpret_cast<char*>(payload + offset), text, limit);
}

// The country travels as decimal text, not as a number: an id of 16 becomes "16".
void putCountry(std::uint8_t* payload, std::size_t offset, const CPhysicsBody* body)
{
  std::snprintf(reinterpret_cast<char*>(payload + offset), NAME_FIELD, "%i", int(body->getAttr().m_CountryID));
}

// The type of the argument decides how many bytes are written, so callers must pass the exact
// width of the field. The 16-bit value at 428 ends at 430, where the target's name begins. Copying
// bytes also spares the offset any alignment rule.
template <class T>
void putValue(std::uint8_t* payload, std::size_t offset, T value)
{
  std::memcpy(payload + offset, &value, sizeof(value));
}
} // namespace

// Groups the hits by target and sends one message per body to that body's owner. The outer loop
// finds the next unsent hit, the inner one gathers the rest on the same body: hits on A, B, A
// become a message with two records for A, then one with a single record for B. The order of hits
// within a body is kept.
void CSimulationThread::sendHitReports(std::uint32_t typeId, std::uint16_t sequence, const SBodyContact* hits,
                                       int count, std::int32_t shooterId, bool report)
{
  if (!m_Mission || count <= 0)
    return;
  std::vector<std::uint8_t> sent(std::size_t(count), 0);
  std::vector<SPackedHit> records;
  for (int start = 0; start < count; ++start)
  {
    // Hits already gathered for an earlier target, and hits on no body, are passed over.
    CPhysicsBody* target = sent[start] ? nullptr : hits[start].m_pOther;
    if (!target)
      continue;
    records.clear();
    for (int i = start; i < count; ++i)
    {
      if (sent[i] || hits[i].m_pOther != target)
        continue;
      sent[i] = 1;
      const SBodyContact& hit = hits[i];
      Vec3f velocity = hit.m_Velocity;
      // The velocity is made relative to the struck point of the target. Zero is kept as it is
      // because it is a mark: subtracting a moving target's velocity would make it nonzero, and
      // the receiver would then run processHit.
      if (Math::lengthSquared(velocity) != 0.0f)
        velocity = velocity - target->getPointVelocity(&hit.m_Point);
      SPackedHit record = packHit(hit, target, typeId, velocity);
      // A block, or the block of an array that was struck, names the country the reports carry.
      std::int16_t part = -1;
      // Called for its effect on the target's country only; block and part are dropped. It has to
      // come before sendDamageReport, which writes that country.
      takeHitBlock(target, hit, part);
      record.m_Sequence = sequence;
      record.m_ShooterId = std::uint32_t(shooterId);
      records.push_back(record);
    }
    // Runs once per target, whether or not damage reports are wanted.
    checkFriendlyFire(target->getId(), shooterId, true);
    // One report per target, based on its first record, however many hits were gathered.
    if (report)
      sendDamageReport(target->getId(), shooterId, records.front(), -1, -1);
    // Stamped with the newest packet's tick, not the filtered estimate (see getLatestOwnerTick).
    std::int32_t lagTick = -1;
    // The tick stays −1 for a body without physics or one whose owner's tick is not ahead of its
    // update count. Otherwise the delay counts 50 ticks to the second and the 0.5 rounds: a delay
    // of 0.1 at tick 1000 gives 1005.
    if (!target->hasNoPhysics() && target->getLatestOwnerTick(false) > target->getUpdateCount())
      lagTick = std::int32_t(float(target->getNetDelay()) * 50.0f + float(target->getLatestOwnerTick(true)) + 0.5f);
    SMessageHolder holder{makeMessage(GMM_HIT_REPORT, target->getId(), lagTick, records.data(),
                                      std::int32_t(records.size() * sizeof(SPackedHit)))};
    m_Mission->sendMissionMessage(ownerOf(target->getId()), holder.m_Message);
  }
}

// Undoes packHit with this machine's part matrix. False means the record names a part the body's
// active shape does not have, and the caller drops the hit; an index of −1 is valid and means the
// values are already in world coordinates.
bool CSimulationThread::unpackHit(const SPackedHit& record, CPhysicsBody* body, Vec3d& position, Vec3f& direction,
                                  Collision::CConvexInstance** part)
{
  *part = nullptr;
  if (record.m_iPart >= 0)
  {
    *part = partAt(body, record.m_iPart);
    if (!*part)
      return false;
  }
  position = {record.m_Position[0], record.m_Position[1], record.m_Position[2]};
  direction = record.getNormal();
  if (!*part)
    return true;
  // The direction is normalized again after its trip through floats and the matrix.
  position = Math::transformPoint(position, (*part)->getMatrix());
  // A zero normal stays zero rather than turning into NaN.
  if (Math::lengthSquared(direction) != 0.0f)
    direction = Math::normalized(toFloat(Math::transformVector(toDouble(direction), (*part)->getMatrix())));
  return true;
}

// The receiving end of sendHitReports, for one record. The hit is dropped unless the sender may
// act for the projectile, its type has a script path, and the target is simulated here and can
// take damage.
void CSimulationThread::applyPackedHit(std::int32_t sender, const SPackedHit& record)
{
  // A peer reports only its own projectiles, of catalogued types.
  if (!m_Factory || !CNetSimulated::senderActsFor(this, sender, std::int32_t(record.getProjectileGid())))
    return;
  const std::string& projectilePath = m_Factory->getScriptPath(record.m_TypeId);
  CPhysicsBody* body = bodyOf(getObject(std::int32_t(record.m_TargetGid)));
  // A replica's owner applies its own hits.
  CDamage* damage = body && !body->isNetworkReplica() ? body->getDamage() : nullptr;
  if (projectilePath.empty() || !damage)
    return;
  Vec3d position;
  Vec3f direction;
  Collision::CConvexInstance* part = nullptr;
  if (!unpackHit(record, body, position, direction, &part))
    return;
  const SPoint3 point = point3(position);
  const SVector3 normal = vector3(direction);
  const Vec3f velocity = record.getOffset();
  const std::int32_t shooter = std::int32_t(record.m_ShooterId);
  // Damage and hit mark are independent: a record can bring either, both or none, and the body is
  // unfrozen in each case.
  if (Math::lengthSquared(velocity) != 0.0f)
    damage->processHit(shooter, projectilePath.c_str(), modelPart(part), point.m, normal.m, vector3(velocity).m,
                       record.getProjectileGid());
  if (record.m_Flags & SPackedHit::FLAG_HIT_MARK)
    damage->addHitMark(shooter, projectilePath.c_str(), modelPart(part), point.m, normal.m,
                       record.getProjectileGid());
  body->unfreeze();
}

// Returns true only when friendly fire was found and noted. The throttle is shared by all shooters
// and targets, and a shooter id of −1 ends the check at once.
bool CSimulationThread::checkFriendlyFire(std::int32_t targetId, std::int32_t shooterId, bool throttled)
{
  if ((throttled && m_FrameCount <= m_LastFriendlyFireFrame + FRIENDLY_FIRE_FRAMES) || shooterId == -1)
    return false;
  CPhysicsBody* target = bodyOf(getObject(targetId));
  CPhysicsBody* shooter = bodyOf(getObject(shooterId));
  if (!target || !shooter)
    return false;
  CPhysicsBody* shooterRoot = shooter->getRootBody();
  // Counts only when the two do not hang on the same root body, so hitting one's own craft is no
  // friendly fire. The shooter's root must also carry info flag 1, and both countries must belong
  // to one coalition.
  if (target->getRootBody() == shooterRoot || !(shooterRoot->getInfoFlags() & 1) ||
      getCountryCoalition(target->getAttr().m_CountryID) != getCountryCoalition(shooter->getAttr().m_CountryID))
    return false;
  // Set by unthrottled calls too, so they also hold back the throttled checks that follow.
  m_LastFriendlyFireFrame = m_FrameCount;
  const bool giveBack = m_ServerRules.m_bFriendlyFireReturn != 0;
  // The damage request names the shooter, not the target, and goes to the shooter's owner. In
  // single mode none is sent, though the chat line still takes the return wording.
  if (giveBack && m_NetMode != SNM_SINGLE && m_Mission)
  {
    std::uint8_t request[DAMAGE_REQUEST_SIZE] = {};
    putValue(request, 4, DAMAGE_REQUEST_CODE);
    request[8] = 1;
    request[21] = 1;
    SMessageHolder holder{makeMessage(GMM_DAMAGE_REQUEST, shooterId, -1, request, DAMAGE_REQUEST_SIZE)};
    m_Mission->sendMissionMessage(ownerOf(shooterId), holder.m_Message);
  }
  if (const SPlayerRecord* player = m_Mission ? m_Mission->findPlayer(ownerOf(shooterId)) : nullptr)
  {
    const char* name = player->m_sName;
    char line[256];
    // A message key and the player's name, split by a semicolon. The name is cut at 128
    // characters, so the longer key with its 26 characters still fits the buffer.
    std::snprintf(line, sizeof(line), giveBack ? "sysReturnFriendlyFireNote;%.128s" : "sysFriendlyFireNote;%.128s",
                  name);
    postSystemChat(line, "system");
  }
  return true;
}

// Fills the fixed-layout report at its byte offsets. Nothing is sent unless both bodies exist here
// and the target can take damage.
void CSimulationThread::sendDamageReport(std::int32_t targetId, std::int32_t sourceId, const SPackedHit& hit,
                                         std::int32_t block, std::int16_t value)
{
  CPhysicsBody* target = bodyOf(getObject(targetId));
  CPhysicsBody* source = bodyOf(getObject(sourceId));
  if (!target || !source || !target->getDamage())
    return;
  const char* targetName = "noname";
  // A target without a configuration is reported as "noname", but one whose configuration lacks a
  // name gives no report at all. The source below merely keeps "noname" in both cases.
  if (target->getConfig() && !objectName(target->getConfig(), targetName))
    return;
  // The zero fill matters: it supplies the terminators putText may leave out.
  std::vector<std::uint8_t> payload(REPORT_SIZE, 0);
  putValue(payload.data(), 0, std::int32_t(1));
  const char* ammo = "";
  // Type 0 stands for an explosion, and applyExplosionDamage packs its hits with it. A type
  // without a script path leaves the ammo name empty.
  if (hit.m_TypeId == 0)
    ammo = "explosion";
  else if (m_Factory && !m_Factory->getScriptPath(hit.m_TypeId).empty())
    objectName(m_Factory->getConfig(m_Factory->getScriptPath(hit.m_TypeId).c_str()), ammo);
  putText(payload.data(), 32, ammo, AMMO_NAME_MAX);
  putValue(payload.data(), 160, sourceId);
  const char* sourceName = "noname";
  objectName(source->getConfig(), sourceName);
  putText(payload.data(), 164, sourceName, NAME_FIELD - 1);
  putCountry(payload.data(), 292, source);
  putValue(payload.data(), 420, targetId);
  putValue(payload.data(), 424, block);
  putValue(payload.data(), 428, value);
  putText(payload.data(), 430, targetName, NAME_FIELD - 1);
  putCountry(payload.data(), 558, target);
  if (!m_Mission)
    return;
  // The mission's owner keeps the log.
  SMessageHolder holder{makeMessage(GMM_DAMAGE_REPORT, 0, 0, payload.data(), REPORT_SIZE)};
  m_Mission->sendMissionMessage(m_Mission->ownerIndex(), holder.m_Message);
}

// Applies every hit to its body's damage, and sends the notice and the damage report once per run
// of hits on the same body. Hits on one body must therefore stand together in the list: A, A, B
// reports A once, while A, B, A would report it twice.
void CSimulationThread::applyExplosionDamage(const CBatchExplosion& explosion, const Vec3d& position,
                                             const SBodyContact* hits, int count, std::int32_t source)
{
  // The explosion as the damage variants read it.
  SExplosionInfo info;
  info.m_fRadius = explosion.getRadius();
  info.m_fTNTEquivalent = explosion.getTNTEquivalent();
  info.m_fShrapnelQuantity = explosion.getShrapnelQuantity();
  info.m_fFragmentMass = explosion.getFragmentMass();
  info.m_pBlastArmor = explosion.getBlastArmorParameters();
  info.m_pShrapnelArmor = explosion.getShrapnelArmorParameters();
  const SPoint3 centre = point3(position);
  const CPhysicsBody* previous = nullptr;
  for (int i = 0; i < count; ++i)
  {
    const SBodyContact& hit = hits[i];
    CPhysicsBody* body = hit.m_pOther;
    if (!body)
      continue;
    // Only the first hit of a run gets here, so the block and part in the report are those of that
    // hit.
    if (body != previous && m_Mission)
    {
      SMessageHolder notice{makeMessage(GMM_OBJECT_HIT, body->getId(), -1, nullptr, 0)};
      m_Mission->sendMissionMessage(ownerOf(source), notice.m_Message);
      // The block of an array, and its part, that the explosion reached first; its country too.
      std::int16_t part = -1;
      const std::int32_t block = takeHitBlock(body, hit, part);
      sendDamageReport(body->getId(), source, packHit(hit, body, 0, hit.m_Velocity), block, part);
      body->unfreeze();
    }
    previous = body;
    // Unlike the report, this runs for each hit; bodies without damage are skipped.
    if (CDamage* damage = body->getDamage())
      damage->applyExplosion(&info, centre.m, source, hit.m_pOtherPart, point3(hit.m_Point).m,
                             vector3(hit.m_Normal).m);
  }
}

// Sends one owner all the explosions in a single message. Their number travels in the slot where
// hit reports put the target's id, because readExplosionHits needs the count beside the bytes.
void CSimulationThread::sendExplosionHits(std::int32_t owner, const std::vector<SExplosionHits>& explosions)
{
  if (!m_Mission || explosions.empty())
    return;
  const std::vector<std::uint8_t> stream = writeExplosionHits(explosions);
  SMessageHolder holder{makeMessage(GMM_EXPLOSION_HITS, std::int32_t(explosions.size()), -1, stream.data(),
                                    std::int32_t(stream.size()))};
  m_Mission->sendMissionMessage(owner, holder.m_Message);
}

namespace
{
bool takesExplosionReport(IObjectWorld* world, std::int32_t sender, CPhysicsBody* body, const SExplosionBody& entry)
{
  // Reports go to the owner of the bodies reached: one about a replica here is about another
  // player's craft. Hit records come only from the body's own peer; the others leave them out.
  if (body->isNetworkReplica())
  {
    CGNetPacketDepot::sm_p->countForeign();
    return false;
  }
  // An entry without hits is taken from any sender, since applyExplosionHits then searches for the
  // hits itself.
  return entry.m_Hits.empty() || CNetSimulated::senderActsFor(world, sender, body->getId());
}
} // namespace

// The receiving end of sendExplosionHits. A stream that does not read whole is dropped entirely,
// including the explosions that were read. Entries this machine should not apply are then removed,
// and each remaining body gets its damage in a call of its own.
void CSimulationThread::applyExplosionHits(std::int32_t sender, std::int32_t count, const std::uint8_t* data,
                                           std::int32_t size)
{
  std::vector<SExplosionHits> explosions;
  if (!readExplosionHits(count, data, size, explosions))
    return;
  // Done before the factories are looked at, so reports about replicas are counted even when no
  // explosion can be applied.
  for (SExplosionHits& explosion : explosions)
    std::erase_if(explosion.m_Bodies, [&](const SExplosionBody& entry) {
      CPhysicsBody* body = bodyOf(getObject(entry.m_iGid));
      return !body || !takesExplosionReport(this, sender, body, entry);
    });
  if (!m_BatchFactory || !m_Factory)
    return;
  std::vector<SBodyContact> hits;
  for (const SExplosionHits& explosion : explosions)
  {
    const std::string& path = m_Factory->getScriptPath(explosion.m_HandlerTypeId);
    // An empty path, an unknown script and a handler of another kind all end as null here, and the
    // explosion is skipped.
    auto* handler = dynamic_cast<CBatchExplosion*>(
      path.empty() ? nullptr : m_BatchFactory->findHandlerByScript(path.c_str()));
    if (!handler)
      continue;
    for (const SExplosionBody& entry : explosion.m_Bodies)
    {
      CPhysicsBody* body = bodyOf(getObject(entry.m_iGid));
      // Each body's hits with the explosion's centre as its owner saw it from that body.
      const Vec3d origin = body->getWorldPosition();
      // Offsets are added to the body's position on this machine, which keeps the blast at the
      // same distance from the body even if the sender saw it elsewhere: a body at 1000 with an
      // offset of −3 puts the centre at 997.
      const Vec3d centre = origin + toDouble(entry.m_Centre);
      hits.clear();
      if (entry.m_Hits.empty())
      {
        // The search fills a shared buffer, so the hits are copied out before damage is applied.
        // Hits on replicas are left out, since their owners apply their own.
        const int found = body->intersectSphere(centre, handler->getRadius(), g_CollisionHits,
                                                COLLISION_HIT_CAPACITY);
        for (int i = 0; i < found; ++i)
          if (g_CollisionHits[i].m_pOther && !g_CollisionHits[i].m_pOther->isNetworkReplica())
            hits.push_back(g_CollisionHits[i]);
      }
      // Runs only for entries that brought hits, so a body's list comes either from the search or
      // from the sender, never from both.
      for (const SExplosionHit& received : entry.m_Hits)
      {
        SBodyContact hit;
        hit.m_Point = origin + toDouble(received.m_Position);
        hit.m_Normal = received.m_Normal;
        // An unknown index gives a null part and the hit is still applied, whereas unpackHit
        // rejects such a record.
        hit.m_pOtherPart = partAt(body, received.m_iPart);
        hit.m_pOther = body;
        hits.push_back(hit);
      }
      // One call per body also keeps that body's hits together, as the once-per-body report
      // requires.
      applyExplosionDamage(*handler, centre, hits.data(), int(hits.size()), std::int32_t(explosion.m_Owner));
    }
  }
}
} // namespace SimulationSystem
