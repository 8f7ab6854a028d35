// The weapon passes of the collision step: batch projectiles with their penetration, and
// explosions grouped by the owners of the bodies they reach.
#include "cameras/CameraSystem.h"
#include "simulation/SimulationThread.h"

#include "collision/AnimatedObject.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchExplosion.h"
#include "effects/ordnance/BulletReader.h"
#include "effects/ordnance/ClusterBallistics.h"
#include "effects/ordnance/Ricochet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "mission/GameMission.h"
#include "objects/PhysicsBody.h"
#include "simulation/DamageArgs.h"
#include "simulation/ExplosionHits.h"
#include "simulation/GridDB.h"
#include "simulation/WorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace SimulationSystem
{
namespace
{
constexpr float ENERGY_FLOOR = 0.002f;     // J: below it a projectile stops
constexpr float NEAR_SURFACES = 0.01f;     // m: a closer next surface allows no ricochet test
constexpr float REPLICA_OFFSET = 0.005f;   // m: a ricochet off a replica starts clear of its surface
constexpr float SLOWEST = 1.0f;            // m/s: slower counts as stopped
constexpr float FIRST_RICOCHET = 1.0f;
constexpr float EXIT_RICOCHET = 1.5f;
constexpr float NEGLIGIBLE_VELOCITY = 0.0001f;
constexpr float EXPLOSION_MIN_RADIUS = 0.001f;
// A store glancing off a surface starts again this share of a step's flight away from it.
constexpr double RICOCHET_START_SHARE = 0.2;
// How many stores ahead the store pass asks for where a store flies: its lines, then its bullet's.
constexpr int STORE_LINES_AHEAD = 4;
constexpr int BULLET_LINES_AHEAD = 2;

// Hits handed on per projectile, and the copies that go to the hit report.
CQuickVector<SBodyContact> g_ReportedHits;
CSimulationThread::CBodyList g_Gathered;

using Record = SBatchProjectileRecord;

bool isFinite(float depth)
{
  return depth != Record::NO_BURST;
}

Vec3d positionOf(const Record& record)
{
  return {record.m_Position[0], record.m_Position[1], record.m_Position[2]};
}

Vec3f velocityOf(const Record& record)
{
  return {record.m_Velocity[0], record.m_Velocity[1], record.m_Velocity[2]};
}

// Counts stop at the field's largest value.
void countHit(Record& record)
{
  if (record.m_iHitsReported < INT8_MAX)
    ++record.m_iHitsReported;
}

// The part index of a hit, bit 15 set when the direction points into the surface.
std::uint16_t surfaceId(const SBodyContact& hit, const Vec3f& direction)
{
  const Collision::CAnimatedObject* shape = hit.m_pOther ? hit.m_pOther->getActiveCollisionBounds() : nullptr;
  // Part 3 gives 0x8003 on the way in and 3 on the way out; 0x7FFF in the low 15 bits stands for a
  // body without a shape or a part not found in it.
  std::uint16_t index = 0x7FFF;
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
    if (shape->getInstance(i) == hit.m_pOtherPart)
      index = std::uint16_t(i);
  return std::uint16_t(index | (Math::dot(direction, hit.m_Normal) < 0.0f ? Record::RING_LEFT : 0));
}

// The hit part's index in its body's active shape, −1 when it is none of them.
std::int16_t partIndex(const SBodyContact& hit)
{
  const std::uint16_t index = surfaceId(hit, {}) & 0x7FFF;
  return index == 0x7FFF ? std::int16_t(-1) : std::int16_t(index);
}

// Materials that a material filter keeps out unless the part's name begins with "#".
bool penetrable(const CBatchBallistics& handler, std::int32_t material, const SBodyContact& hit)
{
  if (!handler.hasMaterialFilter())
    return true;
  if (material != 5 && material != 6 && material != 8 && material != 9)
    return true;
  const Collision::CConvex* node = hit.m_pOtherPart ? hit.m_pOtherPart->getNode() : nullptr;
  return node && !node->getName().empty() && node->getName()[0] == '#';
}

// Removes hits on the surfaces the round last glanced off. A ricochet restarts the round on the
// surface itself, so the next sweep can meet that surface again at once. The ring holds up to four
// of them by body id and surfaceId, and -1 marks an empty slot. Expects hits sorted by distance,
// because a slot removes just the nearest match.
void dropReentries(Record& record, const Vec3f& direction, CSimulationThread::CBatchHits& hits)
{
  for (int slot = 0; slot < 4; ++slot)
  {
    if (record.m_RingIds[slot] == -1)
      continue;
    auto again = std::find_if(hits.begin(), hits.end(), [&](const CSimulationThread::SBatchHit& hit) {
      return hit.m_Contact.m_pOther && hit.m_Contact.m_pOther->getId() == record.m_RingIds[slot] &&
             surfaceId(hit.m_Contact, direction) == record.m_RingParts[slot];
    });
    if (again != hits.end())
      hits.erase(again);
  }
}

// Inverts E = mv²/2 and needs a positive mass, which penetrateProjectile checks first: 3200 J at
// 0.01 kg give 800 m/s.
float speedOf(float energy, float mass)
{
  return std::sqrt(2.0f * energy / mass);
}
} // namespace

// Casts the round's path over its next step as a ray in the body's frame, so that a moving body is
// met where the two come together, and appends the contacts with their distance from the start.
// Hits of several bodies gather unsorted in out; penetrateProjectile sorts them.
void CSimulationThread::testBatchHit(const SBatchProjectileRecord& record, CPhysicsBody* body, CBatchHits& out)
{
  const Vec3f velocity = velocityOf(record);
  if (Math::lengthSquared(velocity) == 0.0f)
    return;
  const Vec3f relative = velocity - body->getVelocity();
  const float v = Math::length(relative);
  if (v == 0.0f)
    return;
  const float sweep = v * record.m_fNextStep;
  const Vec3f unit = relative * (1.0f / v);
  const Vec3d start = positionOf(record);
  const Vec3d end = start + Vec3d{unit.x, unit.y, unit.z} * double(sweep);
  const int count = body->intersectRay(start, end, g_CollisionHits, COLLISION_HIT_CAPACITY, 0);
  for (int i = 0; i < count && i < COLLISION_HIT_CAPACITY; ++i)
    out.push_back({g_CollisionHits[i], float(Math::length(g_CollisionHits[i].m_Point - start))});
}

// Sweeps the live rounds of the ballistic handlers against nearby bodies and the static arrays,
// and hands a round's hits to penetrateProjectile at once, so its state is settled before the next
// round is tested.
void CSimulationThread::collideProjectiles()
{
  if (!m_BatchFactory)
    return;
  // A dedicated server never tests what only bit 1 marks.
  const std::uint32_t mask = m_Dedicated ? ~2u : ~0u;
  CBatchHits hits;
  m_RoundEntries.forget(m_SimTime);
  for (std::int32_t h = 0; h < m_BatchFactory->getHandlerCount(); ++h)
  {
    auto* handler = dynamic_cast<CBatchBallistics*>(m_BatchFactory->getHandler(h));
    if (!handler)
      continue;
    int previousCell = -2;
    for (std::int32_t i = 0; i < handler->getObjectCount(); ++i)
    {
      if (!handler->isLive(i))
        continue;
      SBatchProjectileRecord& record = *handler->getRecord(i);
      // Must come before the cell lookup and the sweep, which read the position: a round that
      // penetrateProjectile attached to a part moves with it.
      handler->followBodyPart(record);
      const int cell = m_GridDB->cellIndexAt(record.m_Position[0], record.m_Position[2]);
      if (cell != previousCell)
        collectBodiesNear(record.m_Position[0], record.m_Position[2], g_Gathered, mask);
      previousCell = cell;
      hits.clear();
      // Bodies originated by the round's owner and bodies under the shooter's root are passed
      // over, so a round does not hit the craft it leaves.
      for (CPhysicsBody* body : g_Gathered)
        if (body->isEnabled() && body->isNetworkActive() && body->getOriginatorId() != record.m_iOwner &&
            body->getRootBody()->getId() != record.m_iShooterRoot)
          testBatchHit(record, body, hits);
      for (CPhysicsBody* statics : m_StaticArrays)
        if (statics && (std::uint32_t(statics->getContactMask()) & mask))
          testBatchHit(record, statics, hits);
      penetrateProjectile(*handler, record, hits);
    }
  }
}

// Walks the sorted hits from surface to surface with four running values: energy, the count of
// parts the round is inside (m_iCrossings), their summed resistance and the remaining burst path.
// The last three live in the record and go on into the next step. After the walk the hits are
// applied, and the round is then stopped, flown on at a lower speed or reflected.
void CSimulationThread::penetrateProjectile(CBatchBallistics& handler, SBatchProjectileRecord& record,
                                            CBatchHits& hits)
{
  const float mass = record.m_fMass;
  const Vec3f velocity = velocityOf(record);
  const float speed = Math::length(velocity);
  if (hits.empty() || speed == 0.0f || mass <= 0.0f)
    return;
  float energy = 0.5f * mass * speed * speed;
  const Vec3f direction = velocity * (1.0f / speed);
  // Sorting comes before dropReentries and the walk, which takes differences of neighbouring
  // distances; equal distances keep the order of discovery.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const SBatchHit& a, const SBatchHit& b) { return a.m_fDistance < b.m_fDistance; });
  dropReentries(record, direction, hits);
  if (hits.empty())
    return;
  const int count = int(hits.size());
  const float normalEnergy = std::pow(Math::dot(hits[0].m_Contact.m_Normal, velocity), 2.0f) * mass;
  bool firstRicochet = false;
  // A glance off the first surface is tried when the round is outside all parts and the next
  // surface is more than 1 cm behind, so two touching plates do not deflect it.
  if (record.m_iCrossings <= 0 && handler.allowsRicochet() &&
      (count == 1 || hits[1].m_fDistance - hits[0].m_fDistance > NEAR_SURFACES))
    firstRicochet = handler.testRicochet(record, hits[0].m_Contact, FIRST_RICOCHET);
  const int limit = firstRicochet ? 1 : count;
  bool exitRicochet = false;
  int walked = 0;
  for (; walked < limit && !exitRicochet && energy > ENERGY_FLOOR && record.m_fBurstPath > 0.0f; ++walked)
  {
    SBatchHit& entry = hits[std::size_t(walked)];
    SBodyContact& hit = entry.m_Contact;
    const float step = walked == 0 ? entry.m_fDistance : entry.m_fDistance - hits[std::size_t(walked - 1)].m_fDistance;
    const float g = Math::dot(direction, hit.m_Normal);
    // Normals point out of the part, so flight along the normal is an exit; an exactly grazing hit
    // counts as one too.
    const bool leaving = g >= 0.0f;
    CPhysicsBody* target = hit.m_pOther;
    // reportHit reads this velocity as the mark of an entry, so it stays zero unless the round
    // enters with energy left.
    hit.m_Velocity = {};
    if (CDamage* damage = target ? target->getDamage() : nullptr)
    {
      // The part's armour record: armour value the thickness, loss value the resistance inside.
      const SDamageHit probe = damageHit(hit, direction);
      const CDamage::energyLossRecord* found = damage->getArmorFor(probe);
      const CDamage::energyLossRecord& armor = found ? *found : damage->getDefaultEnergyLoss();
      // Kept because the stretch up to this surface was flown under the resistance that held
      // before this part is added or taken off.
      const float resistanceBefore = record.m_fResistance;
      if (!firstRicochet)
      {
        const std::int32_t material = damage->getHitMaterial(probe.m_pPart, probe.m_Point);
        // An entry the round cannot penetrate starts a burst path at this surface; a path already
        // running is shortened by the stretch just flown. Exits and penetrable surfaces without a
        // path change nothing here.
        if (leaving || penetrable(handler, material, hit) || isFinite(record.m_fBurstPath))
        {
          if (isFinite(record.m_fBurstPath))
          {
            record.m_fBurstPath -= step;
            record.setFlag(Record::PF_PATH_SHORTENED);
          }
        }
        else
          record.m_fBurstPath = handler.getPenetrationDepth(record);
      }
      if (leaving)
      {
        // Read before the decrement: a count of 1 means that this exit leads out of the last part,
        // where a ricochet back inside is possible.
        const bool wasLast = record.m_iCrossings == 1;
        --record.m_iCrossings;
        record.m_fResistance -= armor.m_fLoss;
        const bool nextFar = walked + 1 >= count || hits[std::size_t(walked + 1)].m_fDistance - entry.m_fDistance > NEAR_SURFACES;
        if (wasLast && !isFinite(record.m_fBurstPath) && nextFar)
          exitRicochet = handler.testRicochet(record, hit, EXIT_RICOCHET);
      }
      else
      {
        ++record.m_iCrossings;
        record.m_fResistance += armor.m_fLoss;
      }
      // Back outside, a running burst path is dropped once the depth used reaches the handler's
      // threshold. With a depth of 0.5 and 0.2 left, 0.3 is used: a threshold of 0.25 clears the
      // path, 0.4 keeps it.
      if (record.m_iCrossings == 0 && isFinite(record.m_fBurstPath) &&
          !(handler.getDepthThreshold() > handler.getPenetrationDepth(record) - record.m_fBurstPath))
        record.m_fBurstPath = Record::NO_BURST;
      energy = std::max(0.0f, energy - step * resistanceBefore);
      record.m_fResistance = std::max(0.0f, record.m_fResistance);
      if (energy > ENERGY_FLOOR && record.m_fBurstPath > 0.0f)
      {
        // The hit keeps the speed of arrival, after the flight loss but before the armour takes
        // its share below.
        if (!leaving)
          hit.m_Velocity = direction * speedOf(energy, mass);
        if (!firstRicochet)
        {
          // Armour is lengthened by the slant of the hit: a thickness of 10 met at g = -0.5 counts
          // as 20, and the 0.01 floor caps the factor at 100. An exit costs armour energy when the
          // record's flag is set.
          const bool loses = armor.m_bFlag || !leaving;
          const float loss = loses ? handler.getEnergyLoss(armor.m_fArmor / std::max(std::fabs(g), 0.01f),
                                                           speedOf(energy, mass))
                                   : 0.0f;
          energy = std::max(0.0f, energy - loss);
        }
        else
        {
          float coefficients[2] = {};
          target->getContactCoefficients(coefficients);
          // With 3200 J left, a coefficient of 0.5 and a normalEnergy of 100 J, 2400 - 35 leaves
          // 2365 J; a steeper hit has more normalEnergy and so loses more.
          energy = std::max(0.0f, (coefficients[1] + 1.0f) * energy * 0.5f - normalEnergy * 0.35f);
        }
      }
    }
    else if (record.m_fBurstPath > 0.0f && !leaving)
      hit.m_Velocity = direction * speedOf(energy, mass);
    // The energy floor alone would not stop a heavier round: at 0.01 kg, 1 m/s is still 0.005 J,
    // above the floor of 0.002 J.
    if (speedOf(energy, mass) < SLOWEST)
      energy = 0.0f;
  }
  // No hit was walked because the energy or the burst path was used up before the first surface;
  // the code below needs at least one walked hit for its index walked - 1.
  if (walked == 0)
  {
    handler.impactFirst(record, hits[0].m_Contact);
    return;
  }
  const bool ricochet = firstRicochet || exitRicochet;
  const float lastDistance = hits[std::size_t(walked - 1)].m_fDistance;
  const float travel = speed * record.m_fNextStep;
  // Still inside a part after the last surface, the round also pays resistance for the rest of the
  // step.
  if (walked == count && !ricochet && record.m_fBurstPath > 0.0f && record.m_iCrossings > 0)
    energy = std::max(0.0f, energy - (travel - lastDistance) * record.m_fResistance);
  if (isFinite(record.m_fBurstPath))
  {
    record.m_fBurstPath -= travel - lastDistance;
    record.setFlag(Record::PF_PATH_SHORTENED);
    if (record.m_fBurstPath <= 0.0f)
      record.m_fOvershoot = travel;
  }
  int counted = walked;
  const bool stopped = energy <= ENERGY_FLOOR;
  if (!stopped && record.m_fBurstPath <= 0.0f)
    --counted;
  if (stopped)
    record.m_fBurstPath = Record::NO_BURST;
  // Must run before setState: it takes the impact velocity from the record, which a stop or
  // ricochet then replaces.
  applyBatchHits(handler, record, hits, counted, ricochet, stopped);
  const SBodyContact& last = hits[std::size_t(walked - 1)].m_Contact;
  if (stopped)
  {
    handler.setState(record, {}, last.m_Point, true);
    return;
  }
  const float newSpeed = speedOf(energy, mass);
  if (!ricochet)
  {
    record.setFlag(Record::PF_RESTORE_SPEED);
    record.m_fRestoreSpeed = newSpeed;
    // Inside a part until the burst: it moves with the part.
    if (isFinite(record.m_fBurstPath) && record.m_iCrossings > 0 && last.m_pOther && !last.m_pOther->isNetworkReplica())
      handler.attachToBodyPart(record, last.m_pOther, partIndex(last));
    return;
  }
  const Vec3f normal = last.m_Normal;
  // Mirrors the direction at the surface: (0.8, -0.6, 0) on a normal of (0, 1, 0) becomes (0.8,
  // 0.6, 0). Its length stays 1, so newSpeed sets the speed.
  const Vec3f outgoing = (direction - normal * (2.0f * Math::dot(direction, normal))) * newSpeed;
  Vec3d position = last.m_Point;
  const bool replica = last.m_pOther && last.m_pOther->isNetworkReplica();
  if (replica)
  {
    // The offset goes to the side the round flies to: outward after a glance off the outside,
    // inward after one at an exit.
    const double side = Math::dot(outgoing, normal) >= 0.0f ? REPLICA_OFFSET : -REPLICA_OFFSET;
    position = position + Vec3d{normal.x, normal.y, normal.z} * side;
  }
  handler.setState(record, outgoing, position, false);
  if (!replica && last.m_pOther && partIndex(last) >= 0)
  {
    // dropReentries compares with the direction of the next step, so the surface id is built from
    // the outgoing direction. The ring position wraps after four entries and overwrites the
    // oldest.
    record.m_RingIds[record.m_uRingPos] = last.m_pOther->getId();
    record.m_RingParts[record.m_uRingPos] = surfaceId(last, outgoing);
    record.m_uRingPos = std::uint8_t((record.m_uRingPos + 1) & 3);
    handler.recordHitMark(record, last);
  }
}

// Queues a hit for the report when it is a new entry or the round's last one; an exit in between
// is left out. The caller has checked that the hit has a body, which is read here without a test.
void CSimulationThread::reportHit(const CBatchBallistics& handler, const SBatchProjectileRecord& record,
                                  const SBodyContact& hit, bool last)
{
  const bool entry = Math::lengthSquared(hit.m_Velocity) > NEGLIGIBLE_VELOCITY;
  // An entry the round made before is no hit again; where it stopped is still reported.
  if (entry && !m_RoundEntries.enter(std::uint32_t(handler.getHandlerId()), record.m_uSerial,
                                     hit.m_pOther->getId(), partIndex(hit), m_SimTime))
  {
    if (last)
    {
      g_ReportedHits.push_back(hit);
      g_ReportedHits.back().m_Velocity = {};
    }
    return;
  }
  if (entry || last)
    g_ReportedHits.push_back(hit);
}

// Carries out the first count hits of the walk in order: report, decision, effect, count.
// penetrateProjectile passes its ricochet as replay and its stop as final. A replayed hit is
// neither decided nor sent, and a handler with a continuation decides only once the round has
// stopped. Hits without a damage object are skipped and not counted.
void CSimulationThread::applyBatchHits(CBatchBallistics& handler, SBatchProjectileRecord& record, CBatchHits& hits,
                                       int count, bool replay, bool final)
{
  g_ReportedHits.clear();
  // Taken before the loop, as countHit raises the number this test reads.
  const bool firstHit = record.m_iHitsReported == 0;
  // A peer's shot: its own machine reports the hits.
  const bool reported = record.hasFlag(Record::PF_REPLICA_SHOT);
  count = std::min({count, int(hits.size()), COLLISION_HIT_CAPACITY});
  for (int i = 0; i < count; ++i)
  {
    SBodyContact& hit = hits[std::size_t(i)].m_Contact;
    CPhysicsBody* body = hit.m_pOther;
    CDamage* damage = body ? body->getDamage() : nullptr;
    if (!damage)
      continue;
    if (!reported)
      reportHit(handler, record, hit, final && i == count - 1);
    const Vec3f relative = velocityOf(record) - body->getPointVelocity(&hit.m_Point);
    const SDamageHit probe = damageHit(hit, Math::normalized(relative));
    const std::int32_t material = damage->getHitMaterial(probe.m_pPart, probe.m_Point);
    bool done = false;
    if (!replay && (!handler.hasContinuation() || final))
      done = handler.decideHit(record, material, hit, body, 0) && !handler.hasContinuation();
    // A replayed hit's effect is an effect only; the first hit shows its effect and decal.
    if (record.m_iHitsReported == 0)
      damage->spawnHitEffect(probe, material, handler.getConfigPath().c_str(), vector3(hit.m_Normal).m, replay,
                             true, false);
    countHit(record);
    if (done)
      break;
  }
  if (!reported && !replay && g_ReportedHits.size() > 0)
    sendHitReports(std::uint32_t(handler.getHandlerId()), record.m_uSerial, g_ReportedHits.data(),
                   g_ReportedHits.size(), record.m_iOwner, firstHit);
}

// Finds what new explosions reach and sorts it by the network owner of the body, so that the
// results go out in one call per owner after all handlers are walked.
void CSimulationThread::collideExplosions()
{
  if (!m_BatchFactory || !m_Mission)
    return;
  const std::int32_t own = m_Mission->getLocalNetIndex();
  // Per owner of the bodies reached, the explosions that reached them.
  std::map<std::int32_t, std::vector<SExplosionHits>> byOwner;
  for (std::int32_t h = 0; h < m_BatchFactory->getHandlerCount(); ++h)
  {
    auto* handler = dynamic_cast<CBatchExplosion*>(m_BatchFactory->getHandler(h));
    if (!handler || handler->getRadius() <= EXPLOSION_MIN_RADIUS)
      continue;
    int previousCell = -2;
    for (std::int32_t i = 0; i < handler->getObjectCount(); ++i)
    {
      SBatchExplosionRecord& record = *handler->getRecord(i);
      if (CBatchExplosion::isBlastPendingOrDone(record))
        continue;
      // Marked before the peer test below can skip it, so a peer's explosion also shakes the view
      // just once.
      CBatchExplosion::markBlastDone(record, true);
      // Every explosion shakes the view, a peer's too.
      if (m_Cameras)
        m_Cameras->addShakeSource(record.m_Position, handler->getTNTEquivalent(record), handler->getRadius());
      // A peer's explosion: its own machine finds what it reaches.
      if (record.m_Flags & SBatchObject::BOF_PEER_COPY)
        continue;
      const Vec3d centre{record.m_Position[0], record.m_Position[1], record.m_Position[2]};
      const int cell = m_GridDB->cellIndexAt(record.m_Position[0], record.m_Position[2]);
      if (cell != previousCell)
      {
        collectBodiesNear(record.m_Position[0], record.m_Position[2], g_Gathered, ~0u);
        for (CPhysicsBody* statics : m_StaticArrays)
          if (statics)
            g_Gathered.push_back(statics);
      }
      previousCell = cell;
      // This explosion's place in each owner's list.
      std::map<std::int32_t, std::size_t> entries;
      for (CPhysicsBody* tested : g_Gathered)
      {
        const std::int32_t type = tested->getObjectType();
        if (!tested->isNetworkActive() || (type >= GOT_AMMO && type <= GOT_ROCKET))
          continue;
        const int found = tested->intersectSphere(centre, handler->getRadius(), g_CollisionHits,
                                                  COLLISION_HIT_CAPACITY);
        SExplosionBody* entry = nullptr;
        for (int k = 0; k < found; ++k)
        {
          const SBodyContact& hit = g_CollisionHits[k];
          CPhysicsBody* body = hit.m_pOther;
          // The low ten bits of an id name the owner: 0x1C05 belongs to owner 5.
          const std::int32_t owner = body ? body->getId() & 0x3FF : -1;
          // Within a remote owner's own body, a hit is passed on for the root alone; a body of
          // another owner than the tested one, or a local one, is taken at any level.
          if (!body || !(body == body->getRootBody() || owner != (tested->getId() & 0x3FF) || owner == own))
            continue;
          std::vector<SExplosionHits>& list = byOwner[owner];
          // An index is stored rather than a pointer, since push_back may move the list's
          // elements.
          auto [place, added] = entries.try_emplace(owner, list.size());
          if (added)
            list.push_back({std::uint32_t(handler->getHandlerId()), std::uint32_t(record.m_iOwner), {}});
          SExplosionHits* explosion = &list[place->second];
          if (!entry || entry->m_iGid != body->getId())
          {
            const Vec3d relative = centre - body->getWorldPosition();
            explosion->m_Bodies.push_back({body->getId(), {float(relative.x), float(relative.y), float(relative.z)}, {}});
            entry = &explosion->m_Bodies.back();
          }
          // Contact points are listed for local bodies; another owner gets the body and the
          // blast's offset with an empty hit list.
          if (owner == own)
          {
            const Vec3d at = hit.m_Point - body->getWorldPosition();
            entry->m_Hits.push_back({{float(at.x), float(at.y), float(at.z)}, hit.m_Normal, partIndex(hit)});
          }
        }
      }
    }
  }
  for (const auto& [owner, explosions] : byOwner)
    sendExplosionHits(owner, explosions);
}

namespace
{
// The world's grid as the stores ask it.
class CWorldBodyGrid : public IBodyGrid
{
public:
  explicit CWorldBodyGrid(CSimulationThread& world)
    : m_World(world)
  {
  }

  void collectBodiesNear(double x, double z, std::vector<CPhysicsBody*>& out) const override
  {
    // A list of its own, because g_Gathered must keep the cell's bodies for the next store while a
    // hit effect asks this grid.
    CSimulationThread::CBodyList found;
    m_World.collectBodiesNear(x, z, found, ~0u);
    out.insert(out.end(), found.begin(), found.end());
  }

private:
  CSimulationThread& m_World;
};

// The nearest contact of a store's path over the step with the body, moving with it.
struct SStoreHit
{
  SBodyContact m_Contact;
  double m_dDistance = 0.0;
  bool m_bFound = false;
};

// Called for one body after another with the same nearest, so the closest contact of all of them
// remains. The path is taken relative to the body, and without relative motion there is nothing to
// sweep.
void sweepStore(const Vec3d& start, const Vec3f& velocity, float dt, CPhysicsBody* body, SStoreHit& nearest)
{
  const Vec3f relative = velocity - body->getVelocity();
  if (Math::lengthSquared(relative) == 0.0f)
    return;
  const Vec3d end = start + Vec3d{relative.x, relative.y, relative.z} * double(dt);
  const int count = body->intersectRay(start, end, g_CollisionHits, COLLISION_HIT_CAPACITY, 0);
  for (int i = 0; i < count && i < COLLISION_HIT_CAPACITY; ++i)
  {
    const double distance = Math::length(g_CollisionHits[i].m_Point - start);
    // The initial distance of 0 would reject all hits, hence the test of m_bFound first; at equal
    // distance the earlier hit stays.
    if (nearest.m_bFound && distance >= nearest.m_dDistance)
      continue;
    nearest.m_Contact = g_CollisionHits[i];
    nearest.m_Contact.m_pOther = body;
    nearest.m_dDistance = distance;
    nearest.m_bFound = true;
  }
}

// A cluster container also meets the bodies within its trigger sphere.
void touchTrigger(const CClusterBallistics& cluster, const Vec3d& start, CPhysicsBody* body, SStoreHit& nearest)
{
  // A contact already found on a path takes precedence over the trigger sphere, while a later
  // body's path can still replace a trigger contact with a nearer one.
  if (nearest.m_bFound)
    return;
  const int count = body->intersectSphere(start, cluster.getShapeRadius(0), g_CollisionHits, COLLISION_HIT_CAPACITY);
  if (count <= 0)
    return;
  nearest.m_Contact = g_CollisionHits[0];
  nearest.m_Contact.m_pOther = body;
  nearest.m_dDistance = Math::length(g_CollisionHits[0].m_Point - start);
  nearest.m_bFound = true;
}

// Glances off, or ends its flight at the contact with its hit effect.
void hitStore(CBallistics& store, const SBodyContact& hit, const IBodyGrid& grid, float dt, CCrtRandom& random)
{
  CPhysicsBody* body = hit.m_pOther;
  TVK::BulletParameters* parameters = store.getBulletParameters();
  // The glance is worked out in the frame of the struck point, so its velocity is taken off here
  // and added back to the result.
  const Vec3f carried = body ? body->getPointVelocity(&hit.m_Point) : Vec3f{};
  const Vec3f relative = store.getVelocity() - carried;
  TVK::CVector3D leaving, direction;
  computeRicochet(parameters, TVK::CVector3D(relative.x, relative.y, relative.z),
                  TVK::CVector3D(hit.m_Normal.x, hit.m_Normal.y, hit.m_Normal.z), leaving, direction, random);
  if (leaving.length() > 0.0)
  {
    const Vec3d velocity{leaving.x + carried.x, leaving.y + carried.y, leaving.z + carried.z};
    const Vec3d heading{direction.x, direction.y, direction.z};
    // Starts clear of the surface so the next sweep does not meet it again: at 100 m/s and a dt of
    // 0.02 s that is 0.4 m.
    store.setFlightState(hit.m_Point + velocity * (double(dt) * RICOCHET_START_SHARE), velocity, &heading);
    return;
  }
  // An armed store stopped after a ricochet goes off when its delayed action would have.
  if (isFuseArmed(parameters) && parameters->m_iHitCount != 0)
    parameters->m_fHitDelay = parameters->m_fDelayedActionTimer;
  // An inert store shows no hit effect but is stopped all the same.
  if (!store.isInert())
  {
    CDamage* damage = body ? body->getDamage() : nullptr;
    const SDamageHit probe = damageHit(hit, Math::normalized(relative));
    SStoreContact contact;
    contact.m_Point = hit.m_Point;
    contact.m_Normal = hit.m_Normal;
    contact.m_pBody = body;
    // Points to the grid on the stack of collideBallistics, so it must not be kept beyond that
    // call.
    contact.m_pGrid = &grid;
    store.spawnHitEffect(damage ? damage->getHitMaterial(probe.m_pPart, probe.m_Point) : 0, contact);
  }
  store.stop(hit.m_Point, parameters->m_fTimeToDestroy);
}

bool isStoreType(std::int32_t type)
{
  return type >= GOT_AMMO && type <= GOT_ROCKET;
}
} // namespace

// Returns the first store at or after from that has to be looked at, or the list's size when the
// rest are clear, so the caller must check the bound again.
int CSimulationThread::skipClearStores(int from) const
{
  const int count = m_Stores.size();
  // The static arrays are swept apart from the grid's cells, so with any present a clear cell
  // proves nothing and no store is passed over.
  if (!m_StaticArrays.empty())
    return from;
  const SStoreEntry* entries = m_Stores.data();
  const CGridDB& grid = *m_GridDB;
  // Where the pass left a store's flight, its bullet is read without the store.
  const bool kept = m_uFlyingAt == m_uAttachChanges;
  int i = from;
  for (; i < count; ++i)
  {
    if (kept)
    {
      // Only the bullet's line is asked for; a store the pass did not step reads its own.
      if (i + BULLET_LINES_AHEAD < count && entries[i + BULLET_LINES_AHEAD].m_pFlying)
        __builtin_prefetch(entries[i + BULLET_LINES_AHEAD].m_pFlying);
    }
    else
    {
      if (i + STORE_LINES_AHEAD < count)
        entries[i + STORE_LINES_AHEAD].m_pStore->prefetchFlightLines();
      if (i + BULLET_LINES_AHEAD < count)
        entries[i + BULLET_LINES_AHEAD].m_pStore->prefetchFlightPosition();
    }
    // Whatever else keeps a store out of the sweep, far from every filed body it meets nothing.
    const TVK::CVector3D* flying =
      kept && entries[i].m_pFlying ? entries[i].m_pFlying : entries[i].m_pStore->getFlightPosition();
    // A store without a flight position ends the skip and leaves the decision to
    // collideBallistics.
    if (!flying || !grid.isClearAround(flying->x, flying->z))
      break;
  }
  return i;
}

// Sweeps freely flying local stores over dt against the bodies of the surrounding cells and the
// static arrays, and lets hitStore act on the nearest contact. Runs of stores far from everything
// are passed by skipClearStores first.
void CSimulationThread::collideBallistics(float dt)
{
  CWorldBodyGrid grid(*this);
  // Neighbouring stores share their cell's gathering; the coordinates, not the index, key it, as
  // every cell off the grid shares one index.
  int previousX = 0, previousZ = 0;
  bool gathered = false;
  // By index: a hit effect may add an object, and the list may grow under the walk.
  for (int i = 0; i < m_Stores.size(); ++i)
  {
    // A store passed over leaves the next one to ask its cells afresh.
    if (const int next = skipClearStores(i); next != i)
    {
      gathered = false;
      i = next;
      if (i >= m_Stores.size())
        break;
    }
    CBallistics* store = m_Stores[i].m_pStore;
    // The null tests here let isFuseArmed and hitStore use the bullet parameters without another
    // check.
    if (!store->isInFreeFlight() || store->isStopped() || store->isNetworkReplica() || store->getStateFlag() != 0 ||
        !store->getBullet() || !store->getBulletParameters())
      continue;
    const Vec3d start = store->getWorldPosition();
    const Vec3f velocity = store->getVelocity();
    const int cellX = m_GridDB->cellX(start.x), cellZ = m_GridDB->cellZ(start.z);
    if (!gathered || cellX != previousX || cellZ != previousZ)
    {
      // Most stores fly far from every body: counting the cells is cheaper than gathering.
      if (m_GridDB->anyBodyAround(cellX, cellZ))
        collectBodiesInCells(cellX, cellZ, g_Gathered, ~0u);
      else
        g_Gathered.clear();
      previousX = cellX;
      previousZ = cellZ;
      gathered = true;
    }
    if (g_Gathered.empty() && m_StaticArrays.empty())
      continue;
    const bool armed = isFuseArmed(store->getBulletParameters());
    // An unarmed cluster is swept like a plain store; its trigger sphere counts from arming on.
    const CClusterBallistics* cluster = armed ? m_Stores[i].m_pCluster : nullptr;
    SStoreHit nearest;
    for (CPhysicsBody* body : g_Gathered)
    {
      // Stores do not meet one another, nor the craft that released them, which is told by its
      // root's id.
      if (body == store || !body->isEnabled() || !body->isNetworkActive() || isStoreType(body->getObjectType()) ||
          body->getRootBody()->getId() == store->getOriginatorId())
        continue;
      sweepStore(start, velocity, dt, body, nearest);
      if (cluster)
        touchTrigger(*cluster, start, body, nearest);
    }
    for (CPhysicsBody* statics : m_StaticArrays)
      if (statics)
        sweepStore(start, velocity, dt, statics, nearest);
    // Waits until all bodies are swept, as the nearest contact is known only then.
    if (nearest.m_bFound)
      hitStore(*store, nearest.m_Contact, grid, dt, getCrtRandom());
  }
}

} // namespace SimulationSystem
