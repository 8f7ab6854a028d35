#pragma once
// The damage side of an aeroplane: its items and which of them are still on the airframe, the
// hits they take and the share their systems (engines, tanks, radiators, control links, gear) take,
// fires that start from the items' data, spread and burn out, cockpit damage, break-up, the draw
// arguments that show all of it and the network image's intake of a replicated damage state.
//
// Damage draw arguments: item i (i < DAMAGE_ARGUMENT_ITEMS) shows its wear (1 − life; 1 once it
// broke off) on ITEM_WEAR_ARGUMENT + 10 i and its fire on ITEM_FIRE_ARGUMENT + 10 i.
#include "interfaces/flightmodel/AeroplaneData.h"
#include "interfaces/flightmodel/Debris.h"
#include "interfaces/flightmodel/DrawArguments.h"
#include "interfaces/flightmodel/HitRecords.h"
#include "interfaces/flightmodel/Item.h"

#include <memory>
#include <vector>

namespace TVK
{
class CControlSystem;
class CDynamicBody;
class CLandingGear;
class CPowerPlant;

class CAirframe
{
public:
  static constexpr int MAX_ITEMS = 200;
  // Damage that takes an item of data life 1 from whole to destroyed.
  static constexpr double ITEM_STRENGTH = 500.0;
  // Damage that destroys a system the item carries.
  static constexpr double SYSTEM_STRENGTH = 400.0;
  // kg a second one hole in a tank lets out.
  static constexpr double TANK_HOLE_LEAK = 0.5;
  // Life a second a full fire takes of its item and of an engine on it.
  static constexpr double FIRE_ITEM_RATE = 0.02;
  static constexpr double FIRE_ENGINE_RATE = 0.25;
  static constexpr int COCKPIT_ZONES = 8;
  // Energy of a hit that wrecks a cockpit zone.
  static constexpr double COCKPIT_FULL_DAMAGE = 100.0;
  // Zero-lift drag of the whole airframe's wear, and of each stump a lost item leaves.
  static constexpr double WEAR_DRAG = 0.02;
  static constexpr double STUMP_DRAG = 0.004;
  static constexpr int ITEM_WEAR_ARGUMENT = 11100;
  static constexpr int ITEM_FIRE_ARGUMENT = 11101;
  static constexpr int DAMAGE_ARGUMENT_ITEMS = 90;
  // A replicated wear at least this high destroys the part.
  static constexpr double DESTROYED_WEAR = 0.999;
  // What checkNetAnimation answers.
  static constexpr int NET_NOTHING_NEW = 0;
  static constexpr int NET_NEEDS_FRAGMENTS = 1;
  static constexpr int NET_OTHER_CHANGE = 2;

  CAirframe(const SAeroplaneData& data, const CDynamicBody& body, CPowerPlant& power, CControlSystem& controls,
            CLandingGear* gear, CDrawArguments& arguments);
  ~CAirframe();
  CAirframe(const CAirframe&) = delete;
  CAirframe& operator=(const CAirframe&) = delete;

  int getNumItems() const { return int(m_Items.size()); }
  CItem* const* getPointersToItems() const { return m_Pointers.data(); }
  // One flag per item: still on the airframe.
  const bool* getExistsItems() const { return m_pExists.get(); }
  bool isItemExists(int item) const { return validItem(item) && m_pExists[std::size_t(item)]; }
  CItem* getPointerToBaseItem() const { return m_Pointers.empty() ? nullptr : m_Pointers[std::size_t(m_iBaseItem)]; }
  // Null with a report naming the method for an index out of range.
  CItem* getItem(int item, const char* method) const;
  bool validItem(int item) const { return item >= 0 && item < getNumItems(); }

  // 0..1: vulnerable scales what hits take, damageable the chance of fire.
  void setVulnerable(double value);
  double getVulnerable() const { return m_dVulnerable; }
  void setDamageable(double value);
  double getDamageable() const { return m_dDamageable; }
  // 1 minor, 2 major (and the engines burn), 3 destroyed; anything else is refused.
  RESULT setDamageLevel(int level);

  // The hit's item and part must be in range; the item must still be on the airframe.
  RESULT directHit(const SUnitPart& part, const SDirectHitToArmored& hit);
  RESULT explosionHit(const SUnitPart& part, const SExplosionHitToArmored& hit);
  // What an item's own hit operations call: the item's life falls, its systems take their share
  // and a fire may start.
  void damageItem(CItem& item, int part, double damage, bool canIgnite);

  // Cockpit zones 0 .. COCKPIT_ZONES − 1, 0 whole .. 1 wrecked.
  RESULT addCockpitDamage(int zone, double energy);
  double getCockpitDamage(int zone) const;
  bool isNeedToRepairCockpit() const;
  // A zone wrecked (its damage at 1).
  bool isCockpitWrecked() const;
  void repairCockpit(double share);
  // The repair's cockpit zones: the damage zones and, last, the windscreen, whose oil film the
  // aircraft keeps; one zone at a time.
  int getNumCockpitDamageZones() const { return COCKPIT_ZONES + 1; }
  bool isNeedToRepairCockpit(int zone) const { return getCockpitDamage(zone) > 0.0; }
  void repairCockpit(int zone, double share);

  // The aircraft's life: 1 less the mass-weighted wear of its items (a lost item worn out), 0 once
  // destroyed; its fire: the strongest item fire.
  const CDamageModel& getDamageModel() const { return m_Aircraft; }
  void setFire(double fire);
  bool isDestroyed() const { return m_bDestroyed; }
  // The explosion report: set once the aircraft blew up.
  void setExplosion() { m_bExplosion = m_bDestroyed = true; refreshAircraft(); }
  bool isExplosion() const { return m_bExplosion; }

  // Fires: spread, burn out, take life of their items and the engines on them.
  void simulate(double dt);

  // Break-up: the lowest item that is destroyed, breakable and still hangs on a present parent;
  // 0 for none.
  int getPartNumberForDisconnect() const;
  // Takes item n and its children off the airframe into debris. RESULT_OUT_OF_RANGE, reported,
  // for n outside 1 .. count − 1 or an item already gone.
  RESULT disconnectPart(int n, SDebris& debris, std::shared_ptr<const SAeroplaneData> data);
  // True once after an item came back on the airframe.
  bool takeReConnectedParts();
  RESULT reConnectItem(CItem& item);
  // A fragment keeps only the debris' items; the debris' current item becomes its base.
  void keepOnly(const SDebris& debris);
  bool isNeedToRepairStructuralFrame() const;
  void repairStructuralFrame(double share);

  // What the lost items change: their mass share, their lift share and its moment arm sum (own
  // axes, share × position), and the drag of wear and stumps.
  double getLostMassShare() const { return m_dLostMass; }
  double getLostLiftShare() const { return m_dLostLift; }
  const CVector3D& getLostLiftArm() const { return m_LostLiftArm; }
  // Per axis, the lost items' share of the type's inertia: their point-mass inertia about the
  // centre of mass over that of all items.
  const CVector3D& getLostInertiaShare() const { return m_LostInertia; }
  static void addPointMassInertia(CVector3D& inertia, double mass, const CVector3D& at);
  double getDamageDrag() const { return m_dDrag; }
  // The sum of the items' external loads about the centre of mass, own axes; then cleared.
  bool takeExternalLoads(CVector3D& force_ocs, CVector3D& moment_ocs);
  void noteExternalLoad() { m_bExternalLoads = true; }

  // The network image's intake (see the header comment for the arguments).
  void setAllItemsInSystem(bool inSystem);
  int checkNetItemsConfiguration();
  int checkNetAnimation(int id, double value);
  void rememberNetDamages();
  int checkNetDamages();
  void setNetAnimation();

  // Rewrites the damage arguments of an item.
  void writeItemArguments(int item);

private:
  struct SNetChange
  {
    int m_iItem;
    bool m_bFire;
    double m_dValue;
  };

  void damageSystems(int item, int part, double damage);
  void ignite(CItem& item);
  void burn(CItem& item, double dt);
  void refreshAircraft();
  void refreshLosses();
  void destroySystems(int item);

  const SAeroplaneData& m_Data;
  const CDynamicBody& m_Body;
  CPowerPlant& m_Power;
  CControlSystem& m_Controls;
  CLandingGear* m_pGear;
  CDrawArguments& m_Arguments;
  std::vector<std::unique_ptr<CItem>> m_Items;
  std::vector<CItem*> m_Pointers;
  std::unique_ptr<bool[]> m_pExists;
  // Items that break off when destroyed.
  std::vector<bool> m_Breakable;
  int m_iBaseItem = 0;
  CDamageModel m_Aircraft;
  double m_dVulnerable = 1.0;
  double m_dDamageable = 1.0;
  bool m_bDestroyed = false;
  bool m_bExplosion = false;
  bool m_bExternalLoads = false;
  bool m_bReConnected = false;
  double m_Cockpit[COCKPIT_ZONES] = {};
  double m_dLostMass = 0.0, m_dLostLift = 0.0, m_dDrag = 0.0;
  CVector3D m_LostLiftArm;
  CVector3D m_LostInertia;
  std::vector<SNetChange> m_NetChanges;
};
} // namespace TVK
