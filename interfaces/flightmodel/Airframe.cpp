/*
 * Keeps the life, fire and presence of each item of the aircraft and passes damage on to the
 * engines, tanks, control links and gear mounted there. Hits and fires wear items down;
 * getPartNumberForDisconnect then names one that should break, and disconnectPart moves it with
 * its children into a debris record, from which keepOnly can shape another airframe. After a
 * change of state, refreshLosses and refreshAircraft rebuild the totals and writeItemArguments the
 * drawn values. Changes received over the net wait in a queue until setNetAnimation clears it. The
 * code relies on an item's index being its place in the list and on parents standing before their
 * children.
 */
#include "interfaces/flightmodel/Airframe.h"

#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/PowerPlant.h"
#include "interfaces/flightmodel/Randomizer.h"

#include <algorithm>
#include <cmath>

namespace TVK
{
namespace
{
// A fire whose item's data gives no burning time burns this long, seconds.
constexpr double DEFAULT_BURN_TIME = 30.0;
// What the mission's minor and major damage leave of each item's life.
constexpr double MINOR_LIFE = 0.7;
constexpr double MAJOR_LIFE = 0.3;
// An item still on the airframe shows at most this wear: a full one means it broke off.
constexpr double ATTACHED_WEAR = 0.998;
// A received value this near the present one counts as unchanged; arguments are floats and lives
// doubles, so exact equality could fail on rounding alone.
constexpr double NET_TOLERANCE = 0.001;

// A non-finite value keeps the old one, since std::clamp would let NaN through.
double clamp01(double value, double old)
{
  return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : old;
}

// The whole can be zero, for example the inertia about x when all items lie on that axis.
double shareOf(double part, double whole)
{
  return whole > 0.0 ? part / whole : 0.0;
}
} // namespace

// The items live on the heap, so the plain pointers in m_Pointers stay good while the list grows.
// Presence and breakability are kept beside the items under the same index. Parts are added once
// all items exist, and a part naming an unknown item is left out.
CAirframe::CAirframe(const SAeroplaneData& data, const CDynamicBody& body, CPowerPlant& power, CControlSystem& controls,
                     CLandingGear* gear, CDrawArguments& arguments)
  : m_Data(data), m_Body(body), m_Power(power), m_Controls(controls), m_pGear(gear), m_Arguments(arguments)
{
  const std::size_t count = data.m_Items.size();
  m_pExists = std::make_unique<bool[]>(count);
  for (const SItemData& item : data.m_Items)
  {
    m_Items.push_back(std::make_unique<CItem>(*this, item, body));
    m_Pointers.push_back(m_Items.back().get());
    m_pExists[m_Pointers.size() - 1] = true;
    m_Breakable.push_back(item.m_bBreakable);
  }
  for (const SNamedPartData& part : data.m_Parts)
    if (validItem(part.m_iItem))
      m_Items[std::size_t(part.m_iItem)]->addPart(part);
}

CAirframe::~CAirframe() = default;

// Also returns an item that has broken off; callers that need it on the airframe must ask
// isItemExists as well. A bad index is reported under the caller's method name.
CItem* CAirframe::getItem(int item, const char* method) const
{
  if (validItem(item))
    return m_Pointers[std::size_t(item)];
  CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, method,
                           "The Item Idx is out of range: [0...%i]!\nitem = %i\n\nAirplane model name: \"%s\"",
                           getNumItems() - 1, item, m_Data.m_sModelName.c_str());
  return nullptr;
}

// Scales the damage that damageItem takes; at 0 that method returns before touching anything. Wear
// from fire does not pass through this factor.
void CAirframe::setVulnerable(double value)
{
  m_dVulnerable = clamp01(value, m_dVulnerable);
}

// Scales the chances that a hit starts a fire and that a fire spreads, not the damage itself.
void CAirframe::setDamageable(double value)
{
  m_dDamageable = clamp01(value, m_dDamageable);
}

// Levels 1 and 2 cap the life of the items at 0.7 and 0.3 and never heal: an item at 0.5 stays at
// 0.5 under level 1 and falls to 0.3 under level 2. Level 3 leaves the items alone, marks the
// whole aircraft destroyed and takes the life of its engines.
RESULT CAirframe::setDamageLevel(int level)
{
  if (level < 1 || level > 3)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAeroplane::setDamageLevel",
                                    "The damage level is out of range: [1...3]!\nlevel = %i\n\nAirplane model name: \"%s\"",
                                    level, m_Data.m_sModelName.c_str());
  if (level == 3)
  {
    m_bDestroyed = true;
    for (int e = 1; e <= m_Power.getEnginesCount(); ++e)
      m_Power.getEngine(e, "TVK::CAeroplane::setDamageLevel")->getDamageModel().setLife(0.0);
  }
  else
    for (int i = 0; i < getNumItems(); ++i)
    {
      CDamageModel& damage = m_Items[std::size_t(i)]->getDamageModel();
      damage.setLife(std::min(damage.getLife(), level == 1 ? MINOR_LIFE : MAJOR_LIFE));
      writeItemArguments(i);
    }
  refreshLosses();
  refreshAircraft();
  return RESULT_OK;
}

// An index out of range is an error, already reported by getItem; an item that is gone is a normal
// case and gives RESULT_NOTHING_TO_DO.
RESULT CAirframe::directHit(const SUnitPart& part, const SDirectHitToArmored& hit)
{
  CItem* item = getItem(part.m_iItem, "TVK::CAeroplane::directHit");
  if (!item)
    return RESULT_OUT_OF_RANGE;
  if (!isItemExists(part.m_iItem))
    return RESULT_NOTHING_TO_DO;
  return item->directHit(part.m_iPart, hit);
}

RESULT CAirframe::explosionHit(const SUnitPart& part, const SExplosionHitToArmored& hit)
{
  CItem* item = getItem(part.m_iItem, "TVK::CAeroplane::explosionHit");
  if (!item)
    return RESULT_OUT_OF_RANGE;
  if (!isItemExists(part.m_iItem))
    return RESULT_NOTHING_TO_DO;
  return item->explosionHit(part.m_iPart, hit);
}

// At full vulnerability, damage of ITEM_STRENGTH × m_dLife amounts to a whole life, and half of
// that to half a life. A negative part means the item as a whole, which spares the control links.
// The totals are refreshed last because they read the new life and fire.
void CAirframe::damageItem(CItem& item, int part, double damage, bool canIgnite)
{
  const int index = item.getIndex();
  const double d = damage * m_dVulnerable;
  if (!isItemExists(index) || !std::isfinite(d) || d <= 0.0)
    return;
  item.getDamageModel().damage(d / (ITEM_STRENGTH * item.getData().m_dLife));
  damageSystems(index, part, d);
  // One draw per hit on an item that can burn, so the same hits and seed give the same fires.
  const double chance = item.getData().m_dFireChance;
  // The draw stands before the test for a fire already burning, so a burning item uses up its draw
  // too; swapping them would shift the random sequence.
  if (canIgnite && chance > 0.0 && CRandomizer::instance()->isEvent(float(chance * m_dDamageable)) &&
      item.getFire() <= 0.0)
    ignite(item);
  writeItemArguments(index);
  refreshLosses();
  refreshAircraft();
}

// Systems measure the damage against SYSTEM_STRENGTH, whatever the item's own m_dLife. Engines are
// numbered from 1 while their data starts at 0, hence the e - 1.
void CAirframe::damageSystems(int item, int part, double damage)
{
  const double share = damage / SYSTEM_STRENGTH;
  for (int e = 1; e <= m_Power.getEnginesCount(); ++e)
    if (m_Data.m_Engines[std::size_t(e - 1)].m_iItem == item)
    {
      CEngine* engine = m_Power.getEngine(e, "TVK::CItem::directHit");
      engine->hitDirect(share);
      if (CCoolingSystem* cooling = engine->getPointerToCoolingSystem())
        cooling->getDamageModel().damage(share);
    }
  // The pipeline's tanks take their hits by part name from the aircraft.
  for (const STankData& tank : m_Data.m_Tanks)
    if (tank.m_iItem == item && !m_Power.getPipeline())
      m_Power.getFuelSystem().hitHole(TANK_HOLE_LEAK);
  if (part >= 0)
    m_Controls.damageLinks(item, part, std::min(share, 1.0));
  if (!m_pGear)
    return;
  for (int p = 0; p < m_pGear->getNumGearPosts(); ++p)
  {
    const int postItem = m_pGear->getPointerToGearPost(p)->getItem();
    // A post also suffers when the item carrying its own item is hit, as a wing that holds a
    // wheel. The validity check must come first, since the parent is read through that index.
    if (postItem == item || (validItem(postItem) && m_Data.m_Items[std::size_t(postItem)].m_iParent == item))
      m_pGear->damage(p, share);
  }
}

// Sets the fire to full strength, so callers first check that the item is not burning; otherwise
// its burning time would start again.
void CAirframe::ignite(CItem& item)
{
  item.getDamageModel().setFire(1.0);
}

// Acts on the base item alone. The losses need no refresh, as fire does not enter them.
void CAirframe::setFire(double fire)
{
  if (CItem* base = getPointerToBaseItem(); base && std::isfinite(fire))
  {
    base->getDamageModel().setFire(fire);
    writeItemArguments(base->getIndex());
    refreshAircraft();
  }
}

void CAirframe::simulate(double dt)
{
  if (!(dt > 0.0))
    return;
  // Fires may also be set on an item's damage model directly: look at every item.
  bool burning = false;
  // Items burn in index order. A fire that spreads to a later item already burns there in this
  // step, one that spreads to an earlier item only in the next.
  for (int i = 0; i < getNumItems(); ++i)
    if (m_pExists[std::size_t(i)] && m_Items[std::size_t(i)]->getFire() > 0.0)
      burn(*m_Items[std::size_t(i)], dt), burning = true;
  if (!burning)
    return;
  refreshLosses();
  refreshAircraft();
}

// Wear follows the strength of the fire, which falls evenly to zero over the burning time. With
// the default 30 s a full fire averages one half, so it costs the item about FIRE_ITEM_RATE × 15
// in all. The strength is read once at the start, so item and engine wear use the same value.
void CAirframe::burn(CItem& item, double dt)
{
  const SItemData& data = item.getData();
  const double fire = item.getFire();
  item.getDamageModel().damage(FIRE_ITEM_RATE * fire * dt);
  for (int e = 1; e <= m_Power.getEnginesCount(); ++e)
    if (m_Data.m_Engines[std::size_t(e - 1)].m_iItem == data.m_iIndex)
      m_Power.getEngine(e, "TVK::CAeroplane::simulate")->getDamageModel().damage(FIRE_ENGINE_RATE * fire * dt);
  const int target = data.m_iFireSpreadItem;
  // The rate is per second: 0.02 with a step of 0.05 s gives a chance of 0.001 per step. A target
  // already burning is passed over, because igniting it would bring it back to full strength.
  if (data.m_dFireSpreadRate > 0.0 && isItemExists(target) && m_Items[std::size_t(target)]->getFire() <= 0.0 &&
      CRandomizer::instance()->isEvent(float(data.m_dFireSpreadRate * dt * m_dDamageable)))
    ignite(*m_Items[std::size_t(target)]);
  const double left = std::max(fire - dt / (data.m_dBurnTime > 0.0 ? data.m_dBurnTime : DEFAULT_BURN_TIME), 0.0);
  item.getDamageModel().setFire(left);
  // The tanks get the remaining strength, including the final 0, so their fire ends with the
  // item's.
  for (std::size_t t = 0; t < m_Data.m_Tanks.size(); ++t)
    if (m_Data.m_Tanks[t].m_iItem == data.m_iIndex)
      m_Power.getFuelSystem().setTankFire(int(t), left);
  writeItemArguments(data.m_iIndex);
}

RESULT CAirframe::addCockpitDamage(int zone, double energy)
{
  if (zone < 0 || zone >= COCKPIT_ZONES)
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAeroplane::addCockpitDamage",
                                    "The cockpit zone is out of range: [0...%i]!\nzone = %i\n\nAirplane model name: \"%s\"",
                                    COCKPIT_ZONES - 1, zone, m_Data.m_sModelName.c_str());
  if (!std::isfinite(energy) || energy <= 0.0)
    return RESULT_NOTHING_TO_DO;
  // Damage adds up per zone as a share of COCKPIT_FULL_DAMAGE and stops at exactly 1, the value
  // isCockpitWrecked looks for. Two hits of half that energy wreck a zone.
  m_Cockpit[zone] = std::min(m_Cockpit[zone] + energy / COCKPIT_FULL_DAMAGE, 1.0);
  return RESULT_OK;
}

double CAirframe::getCockpitDamage(int zone) const
{
  return zone >= 0 && zone < COCKPIT_ZONES ? m_Cockpit[zone] : 0.0;
}

// One zone at full damage is enough; the zones are not averaged.
bool CAirframe::isCockpitWrecked() const
{
  return std::any_of(std::begin(m_Cockpit), std::end(m_Cockpit), [](double d) { return d >= 1.0; });
}

bool CAirframe::isNeedToRepairCockpit() const
{
  return std::any_of(std::begin(m_Cockpit), std::end(m_Cockpit), [](double d) { return d > 0.0; });
}

void CAirframe::repairCockpit(double share)
{
  if (!std::isfinite(share))
    return;
  const double v = std::clamp(share, 0.0, 1.0);
  for (double& zone : m_Cockpit)
    zone = v >= 1.0 ? 0.0 : zone * (1.0 - v);
}

void CAirframe::repairCockpit(int zone, double share)
{
  if (zone < 0 || zone >= COCKPIT_ZONES || !std::isfinite(share))
    return;
  const double v = std::clamp(share, 0.0, 1.0);
  m_Cockpit[zone] = v >= 1.0 ? 0.0 : m_Cockpit[zone] * (1.0 - v);
}

// The aircraft's life is the mean of its items' lives weighted by mass share, with an item that is
// gone counted as fully worn. If a wing of share 0.2 is lost from an intact aircraft whose shares
// sum to 1, the life is 0.8. Dividing by the sum lets the shares add up to something else. The
// fire is the strongest one still on the airframe.
void CAirframe::refreshAircraft()
{
  double shares = 0.0, wear = 0.0, fire = 0.0;
  for (int i = 0; i < getNumItems(); ++i)
  {
    const CItem& item = *m_Items[std::size_t(i)];
    const double share = item.getMassShare();
    shares += share;
    wear += share * (m_pExists[std::size_t(i)] ? 1.0 - item.getLife() : 1.0);
    if (m_pExists[std::size_t(i)])
      fire = std::max(fire, item.getFire());
  }
  m_Aircraft.setLife(m_bDestroyed ? 0.0 : shares > 0.0 ? 1.0 - wear / shares : 1.0);
  m_Aircraft.setFire(fire);
}

// Rebuilds the losses from zero out of the presence flags, so the order of breaks does not matter
// and a reconnected item drops out again. The lift arm is a sum of position times lift share, not
// yet divided by the lost lift.
void CAirframe::refreshLosses()
{
  m_dLostMass = m_dLostLift = 0.0;
  m_LostLiftArm = m_LostInertia = CVector3D();
  CVector3D all;
  double wear = 0.0;
  int stumps = 0;
  for (int i = 0; i < getNumItems(); ++i)
  {
    const CItem& item = *m_Items[std::size_t(i)];
    const int parent = item.getParent();
    addPointMassInertia(all, item.getMassShare(), CVector3D(item.getData().m_Position));
    if (m_pExists[std::size_t(i)])
    {
      wear += item.getMassShare() * (1.0 - item.getLife());
      continue;
    }
    m_dLostMass += item.getMassShare();
    addPointMassInertia(m_LostInertia, item.getMassShare(), CVector3D(item.getData().m_Position));
    m_dLostLift += item.getData().m_dLiftShare;
    m_LostLiftArm += CVector3D(item.getData().m_Position) * item.getData().m_dLiftShare;
    // Only a break next to an item still present leaves a stump: a wing lost together with its tip
    // counts once.
    stumps += isItemExists(parent) ? 1 : 0;
  }
  m_dDrag = WEAR_DRAG * wear + STUMP_DRAG * stumps;
  // The items as point masses only share the type's inertia out: their own sum can exceed it.
  m_LostInertia = CVector3D(shareOf(m_LostInertia.x, all.x), shareOf(m_LostInertia.y, all.y), shareOf(m_LostInertia.z, all.z));
}

// Adds m(y² + z²) about x and likewise for the other axes. A share of 0.1 at z = 5 adds 2.5 about
// x and y and nothing about z.
void CAirframe::addPointMassInertia(CVector3D& inertia, double mass, const CVector3D& at)
{
  inertia += CVector3D(at.y * at.y + at.z * at.z, at.x * at.x + at.z * at.z, at.x * at.x + at.y * at.y) * mass;
}

// Gives the first destroyed, breakable item whose parent is still on, or 0 for none, which works
// because item 0 is never offered. Each disconnectPart clears the presence flag, so asking again
// finds the next one.
int CAirframe::getPartNumberForDisconnect() const
{
  for (int i = 1; i < getNumItems(); ++i)
    if (m_pExists[std::size_t(i)] && m_Breakable[std::size_t(i)] && m_Items[std::size_t(i)]->getDamageModel().isDestroyed() &&
        isItemExists(m_Items[std::size_t(i)]->getParent()))
      return i;
  return 0;
}

// Fills the record with the broken item and everything hanging on it. The record points to this
// airframe's own items and does not copy them, so those pointers hold only while this airframe
// lives. Its slots keep the airframe's indices, with null for items that are not part of the
// piece.
RESULT CAirframe::disconnectPart(int n, SDebris& debris, std::shared_ptr<const SAeroplaneData> data)
{
  if (n < 1 || n >= getNumItems() || !m_pExists[std::size_t(n)])
    return CDebugInfo::errorMessage(RESULT_OUT_OF_RANGE, 1, 1, __LINE__, "TVK::CAeroplane::disconnectPart",
                                    "The part is out of range or gone: [1...%i]!\npart = %i\n\nAirplane model name: \"%s\"",
                                    getNumItems() - 1, n, m_Data.m_sModelName.c_str());
  debris = SDebris{};
  debris.m_iNumItems = getNumItems();
  debris.m_Items.assign(std::size_t(getNumItems()), nullptr);
  debris.m_iCurrentItem = n;
  debris.m_pData = std::move(data);
  double share = 0.0;
  CVector3D center;
  // Children follow their parents in the list.
  for (int i = n; i < getNumItems(); ++i)
  {
    CItem& item = *m_Items[std::size_t(i)];
    // One pass finds the whole branch, since a parent is already in the record when its child
    // comes up. The broken item itself is taken without that test, as its parent stays behind.
    if (!m_pExists[std::size_t(i)] || (i != n && !debris.contains(item.getParent())))
      continue;
    m_pExists[std::size_t(i)] = false;
    debris.m_Items[std::size_t(i)] = &item;
    share += item.getMassShare();
    center += CVector3D(item.getData().m_Position) * item.getMassShare();
    destroySystems(i);
    writeItemArguments(i);
  }
  // Centre weighted by mass share: 0.06 at z = 3 and 0.02 at z = 5 give z = 3.5. Massless items
  // would divide by zero, so the broken item's own position serves instead.
  debris.m_CenterOfMass_acs = share > 0.0 ? center * (1.0 / share) : CVector3D(m_Items[std::size_t(n)]->getData().m_Position);
  debris.m_dMass = share * m_Data.m_dMass;
  debris.m_Position = m_Body.calcPosition_bcsByPosition_ocs(debris.m_CenterOfMass_acs);
  std::copy(std::begin(m_Body.getOrientation().getQuaternion()), std::end(m_Body.getOrientation().getQuaternion()),
            debris.m_Quaternion);
  // The velocity is taken at the piece's own centre, not the aircraft's, and turned into base
  // axes, while the rotation stays in own axes.
  debris.m_Velocity =
    m_Body.getOrientation().calcVector3D_bcsByVector3D_ocs(m_Body.calcSpeed_ocsInPoint_ocs(debris.m_CenterOfMass_acs));
  debris.m_RotationSpeed_ocs = m_Body.getRotationSpeed_ocs();
  refreshLosses();
  refreshAircraft();
  return RESULT_OK;
}

// Ends everything mounted on an item that leaves. Unlike damageSystems it looks only at posts on
// the item itself, because disconnectPart calls it for each child as well.
void CAirframe::destroySystems(int item)
{
  for (int e = 1; e <= m_Power.getEnginesCount(); ++e)
    if (m_Data.m_Engines[std::size_t(e - 1)].m_iItem == item)
      m_Power.getEngine(e, "TVK::CAeroplane::disconnectPart")->getDamageModel().setLife(0.0);
  for (const SUnitPart& part : m_Items[std::size_t(item)]->getParts())
    m_Controls.damageLinks(item, part.m_iPart, 1.0);
  m_Items[std::size_t(item)]->getDamageModel().setFire(0.0);
  if (!m_pGear)
    return;
  for (int p = 0; p < m_pGear->getNumGearPosts(); ++p)
    if (m_pGear->getPointerToGearPost(p)->getItem() == item)
      m_pGear->damage(p, 1.0);
}

// Reading the flag clears it, so each reconnection is reported to one caller only.
bool CAirframe::takeReConnectedParts()
{
  const bool was = m_bReConnected;
  m_bReConnected = false;
  return was;
}

// Brings the item back with full life. The engines, links and gear that destroySystems ruined are
// not restored here.
RESULT CAirframe::reConnectItem(CItem& item)
{
  const int index = item.getIndex();
  if (m_pExists[std::size_t(index)])
    return RESULT_NOTHING_TO_DO;
  m_pExists[std::size_t(index)] = true;
  item.getDamageModel().repair(1.0);
  m_bReConnected = true;
  writeItemArguments(index);
  refreshLosses();
  refreshAircraft();
  return RESULT_OK;
}

// Turns this airframe into the broken piece: only the record's items stay, with the life and fire
// they had there. Both airframes must be of the same type, as the items are matched by index.
void CAirframe::keepOnly(const SDebris& debris)
{
  for (int i = 0; i < getNumItems(); ++i)
  {
    m_pExists[std::size_t(i)] = debris.contains(i);
    if (const CItem* from = debris.contains(i) ? debris.m_Items[std::size_t(i)] : nullptr)
    {
      m_Items[std::size_t(i)]->getDamageModel().setLife(from->getLife());
      m_Items[std::size_t(i)]->getDamageModel().setFire(from->getFire());
    }
    else
      m_Items[std::size_t(i)]->getDamageModel().setFire(0.0);
  }
  // The piece's root takes over as base item. The arguments are then written for absent items too,
  // so that they show as broken off.
  m_iBaseItem = debris.m_iCurrentItem;
  for (int i = 0; i < getNumItems(); ++i)
    writeItemArguments(i);
  refreshLosses();
  refreshAircraft();
}

bool CAirframe::isNeedToRepairStructuralFrame() const
{
  for (int i = 1; i < getNumItems(); ++i)
    if (m_Items[std::size_t(i)]->isNeedToRepairStructuralFrame())
      return true;
  return false;
}

// Item 0 is left out. A partial share repairs without bringing back lost items; only a full one
// reattaches them, parents before children by list order.
void CAirframe::repairStructuralFrame(double share)
{
  for (int i = 1; i < getNumItems(); ++i)
  {
    m_Items[std::size_t(i)]->repairStructuralFrame(share);
    if (share >= 1.0)
      m_Items[std::size_t(i)]->reConnectToBaseItem();
  }
  refreshLosses();
  refreshAircraft();
}

// Adds to the caller's vectors without clearing them, and uses up the loads: a second call finds
// none until new ones are set. The load on an item that is gone is discarded.
bool CAirframe::takeExternalLoads(CVector3D& force_ocs, CVector3D& moment_ocs)
{
  if (!m_bExternalLoads)
    return false;
  m_bExternalLoads = false;
  for (int i = 0; i < getNumItems(); ++i)
  {
    CItem& item = *m_Items[std::size_t(i)];
    if (!item.hasExternalLoad())
      continue;
    if (m_pExists[std::size_t(i)])
    {
      const CVector3D force = item.calcVector3D_acsByVector3D_ics(item.getExternalForce_ocs());
      force_ocs += force;
      // The item's own moment plus that of its force about the aircraft's origin: 100 N along y at
      // z = 4 gives -400 N m about x.
      moment_ocs += item.calcVector3D_acsByVector3D_ics(item.getExternalMoment_ocs()) +
                    CVector3D(item.getData().m_Position).cross(force);
    }
    item.clearExternalLoad();
  }
  return true;
}

// Each item owns a block of ten arguments, so item 3 writes its wear at ITEM_WEAR_ARGUMENT + 30.
// An attached item with no life left shows 0.998 and only a missing one shows 1, which lets a
// reader tell the two apart. Items past DAMAGE_ARGUMENT_ITEMS have no arguments.
void CAirframe::writeItemArguments(int item)
{
  if (item < 0 || item >= std::min(getNumItems(), DAMAGE_ARGUMENT_ITEMS))
    return;
  const CItem& it = *m_Items[std::size_t(item)];
  const double wear = m_pExists[std::size_t(item)] ? std::min(1.0 - it.getLife(), ATTACHED_WEAR) : 1.0;
  m_Arguments.set(ITEM_WEAR_ARGUMENT + 10 * item, float(wear));
  m_Arguments.set(ITEM_FIRE_ARGUMENT + 10 * item, float(it.getFire()));
}

// Waiting net changes are dropped in either case, since they were judged against the state before
// this call.
void CAirframe::setAllItemsInSystem(bool inSystem)
{
  m_NetChanges.clear();
  if (!inSystem)
    return;
  for (int i = 0; i < getNumItems(); ++i)
    if (!m_pExists[std::size_t(i)])
      reConnectItem(*m_Items[std::size_t(i)]);
}

// Removes items left without a parent, without making debris of them. One pass is enough, as a
// removed parent is seen by its children later in the list. The count returned includes item 0.
int CAirframe::checkNetItemsConfiguration()
{
  int present = 0;
  for (int i = 0; i < getNumItems(); ++i)
  {
    const int parent = m_Items[std::size_t(i)]->getParent();
    if (i > 0 && m_pExists[std::size_t(i)] && !isItemExists(parent))
      m_pExists[std::size_t(i)] = false, writeItemArguments(i);
    present += m_pExists[std::size_t(i)];
  }
  refreshLosses();
  refreshAircraft();
  return present;
}

// Sorts one received argument and queues it if it is news; the item itself is not changed yet. An
// offset of 31 means item 3, and the remainder 1 means fire, where 0 would mean wear. Remainders
// from 2 to 9 are not damage values and are ignored.
int CAirframe::checkNetAnimation(int id, double value)
{
  const int offset = id - ITEM_WEAR_ARGUMENT;
  if (offset < 0 || offset >= 10 * DAMAGE_ARGUMENT_ITEMS || offset % 10 > 1 || !std::isfinite(value))
    return NET_NOTHING_NEW;
  const int index = offset / 10;
  // Owners publish every slot of the exterior record, not only the items this type has.
  if (!validItem(index) || !m_pExists[std::size_t(index)])
    return NET_NOTHING_NEW;
  const CItem& item = *m_Items[std::size_t(index)];
  const double v = std::clamp(value, 0.0, 1.0);
  if (offset % 10 == 1)
  {
    if (std::abs(v - item.getFire()) <= NET_TOLERANCE)
      return NET_NOTHING_NEW;
    m_NetChanges.push_back({index, true, v});
    return NET_OTHER_CHANGE;
  }
  // Wear this high means the owner's item has broken off, which the caller must answer with
  // fragments. It is queued as exactly 1.
  if (v >= DESTROYED_WEAR)
  {
    m_NetChanges.push_back({index, false, 1.0});
    return NET_NEEDS_FRAGMENTS;
  }
  if (std::abs(v - (1.0 - item.getLife())) <= NET_TOLERANCE)
    return NET_NOTHING_NEW;
  m_NetChanges.push_back({index, false, v});
  return NET_OTHER_CHANGE;
}

// Writes the received values to the drawn arguments only; lives and fires wait for
// checkNetDamages.
void CAirframe::rememberNetDamages()
{
  for (const SNetChange& change : m_NetChanges)
    m_Arguments.set((change.m_bFire ? ITEM_FIRE_ARGUMENT : ITEM_WEAR_ARGUMENT) + 10 * change.m_iItem, float(change.m_dValue));
}

// Applies the queued wear and fire but passes over breaks, which setNetAnimation handles. The
// queue is kept, and must be, because that method still reads it.
int CAirframe::checkNetDamages()
{
  int applied = 0;
  for (const SNetChange& change : m_NetChanges)
  {
    CItem& item = *m_Items[std::size_t(change.m_iItem)];
    if (change.m_bFire)
    {
      item.getDamageModel().setFire(change.m_dValue);
    }
    else if (change.m_dValue < DESTROYED_WEAR)
      item.getDamageModel().setLife(1.0 - change.m_dValue);
    else
      continue;
    ++applied;
    writeItemArguments(change.m_iItem);
  }
  refreshLosses();
  refreshAircraft();
  return applied;
}

// Comes last of the net steps, as it empties the queue. A broken item is not removed here: its
// life goes to 0 and it is made breakable, so that getPartNumberForDisconnect can offer it.
void CAirframe::setNetAnimation()
{
  for (const SNetChange& change : m_NetChanges)
    if (!change.m_bFire && change.m_dValue >= DESTROYED_WEAR)
    {
      // The owner broke it off: the image follows whatever its own data says.
      m_Items[std::size_t(change.m_iItem)]->getDamageModel().setLife(0.0);
      m_Breakable[std::size_t(change.m_iItem)] = true;
    }
  m_NetChanges.clear();
  refreshAircraft();
}
} // namespace TVK
