#pragma once
// All landscape blocks of one kind (buildings, bridges, ground objects, airfield blocks) as one
// static world body. Blocks never become objects: per model 48 collision slots are positioned on
// demand at the blocks near a query and reused least recently used first; a sphere tree per model,
// built on a thread of its own, narrows the parts a query tests.
#include "base/QuickVector.h"
#include "collision/blocks/BlockDamageOwner.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Collision
{
class CAnimatedObject;
class CConvex;
class CConvexInstance;
} // namespace Collision

namespace MissionManagerSpace
{
class CDBStatics;
class MissionObject;
} // namespace MissionManagerSpace

namespace SimulationSystem
{
struct SPackedHit;

class CBlocksArray : public CBlockDamageOwner
{
public:
  // The mission library's kinds.
  static constexpr std::int32_t KIND_BLOCKS = 1;
  static constexpr std::int32_t KIND_BRIDGE = 5;
  static constexpr std::int32_t KIND_GROUND = 7;
  static constexpr std::int32_t KIND_AIRFIELD = 9;
  static constexpr int SLOTS = 48;
  static constexpr int MERGES_PER_PASS = 20;
  static constexpr double GATHER_MARGIN = 50.0;
  static constexpr double GATHER_TOLERANCE = 0.1;
  // No query sphere fits in it, not even a point at the last centre within the tolerance.
  static constexpr float NO_GATHERING = -1.0f;
  // Bodies and segments this far above the ground skip the blocks.
  static constexpr double SKIP_HEIGHT = 200.0;
  static constexpr int RAY_HITS = 2;
  // Part id word: the id in the low 16 bits (0xFFFF none), this bit for a destructible part.
  static constexpr std::uint32_t PART_DESTRUCTIBLE = 0x10000;
  static constexpr std::uint32_t PART_NONE = 0xFFFF;
  // Contact flag of a ray hit on a weak part.
  static constexpr std::int32_t FLAG_WEAK = 8;
  static constexpr std::int32_t COLLISION_CLASS = 4;
  static constexpr int VISIBILITY_CHANNEL = 3;
  // Emitters spawned and not yet paid back; one is paid back every EMITTER_PAYBACK steps.
  static constexpr std::int16_t EMITTER_BUDGET = 16;
  static constexpr std::int32_t EMITTER_PAYBACK = 500;
  // A part whose centre is this close to an explosion's exposed point takes the explosion.
  static constexpr double EXPLOSION_PART_REACH = 0.5;

  struct STreeNode
  {
    float m_Centre[3];
    float m_fRadius;
    std::int16_t m_iPart; // leaf: index in the object's parts; −1 inner
    std::int16_t m_iLeft;
    std::int16_t m_iRight;
  };
  struct SSphere
  {
    float x, y, z, r;
  };
  struct SModelRecord;
  struct SSlot
  {
    std::int32_t m_iObject = -1;
    Collision::CAnimatedObject* m_pObject = nullptr;
    Vec3f m_LocalCentre{};
    float m_fRadius = 0.0f;
    Vec3d m_WorldCentre{};
    SModelRecord* m_pModel = nullptr;
    CQuickVector<SSphere, 16> m_Spheres;
    // The object stamp the spheres belong to.
    std::int32_t m_iStamp = -1;
  };
  struct SModelRecord
  {
    SSlot m_Slots[SLOTS];
    // Slot indices, most recently used first.
    std::uint8_t m_Order[SLOTS];
    // Id word of each part, in part order.
    std::vector<std::uint32_t> m_PartIds;
    // The builder's until the flag is set, the simulation thread's afterwards.
    CQuickVector<STreeNode, 16> m_Nodes;
    std::atomic<std::uint8_t> m_TreeReady{0};
  };

  class CTreeBuilder
  {
  public:
    struct SJob
    {
      SModelRecord* m_pModel = nullptr;
      CQuickVector<std::int16_t, 16> m_List;
    };

    // Starts the thread.
    CTreeBuilder();
    ~CTreeBuilder();
    CTreeBuilder(const CTreeBuilder&) = delete;
    CTreeBuilder& operator=(const CTreeBuilder&) = delete;

    void addJob(SModelRecord* model);
    // Joins the thread; a second call does nothing.
    void stop();
    int getActiveCount();
    // At most MERGES_PER_PASS merges; true while the job has more to do.
    static bool mergeStep(SJob& job);

  private:
    void run();

    std::recursive_mutex m_Mutex;
    // An idle builder sleeps here until a job or the stop comes.
    std::condition_variable_any m_Wake;
    // The first m_iActive are pending, the rest kept for reuse.
    std::vector<std::unique_ptr<SJob>> m_Jobs;
    std::int32_t m_iActive = 0;
    std::atomic<std::uint8_t> m_bStop{0};
    std::thread m_Thread;
  };

  CBlocksArray(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CBlocksArray() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  // A replica hands the levels it received early to the mission library once that is attached.
  void simulateNetImage(float) override { catchUpLibrary(); }
  void getWorldState(SWorldState& state) override;
  void processNetPosition(SWorldState& state) override { getWorldState(state); }
  // The gathering.
  void syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference) override;
  std::uint16_t collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity) override;
  std::uint16_t intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results, std::int16_t capacity,
                             std::int8_t side) override;
  std::int16_t intersectSphere(const Vec3d& centre, float radius, SBodyContact* results,
                               std::int16_t capacity) override;
  // A weak part's hit (flag 8 of its ray hit, "#" second in its name) takes the armour named "#".
  const energyLossRecord* getArmorFor(const SDamageHit& hit) override;
  using CPhysicsBody::getContactCoefficients;
  void getContactCoefficients(const Collision::CConvexInstance* part, const SBodyContact& contact,
                              float* out) const override;

  // Damage sources: each finds the block and part it struck among the gathered slots.
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  bool handleContact(const SBodyContact& contact, int count) override;

  // The block damage rules on one mission object.
  void damagePart(std::int32_t object, std::int32_t part, float amount, std::int32_t attacker, bool accumulate,
                  const Collision::CConvexInstance* hitPart);
  void propagateDestruction(std::int32_t object, std::int32_t part, float amount, std::int32_t attacker,
                            const Collision::CConvexInstance* hitPart);
  void spawnPartEmitter(const Collision::CConvexInstance* hitPart, std::int32_t object, std::int32_t part);
  void applyDueDamage();
  // The description of a mission object's model, read on first need from the object's script.
  const SBlockDamageDesc* damageDescOf(std::int32_t object) const;
  MissionManagerSpace::MDamageableStatic* damageableOf(std::int32_t object) const;
  // The mission object a packed hit struck, −1 for none; its part id goes to part.
  std::int32_t findHitPart(const SPackedHit& hit, std::int32_t& part);
  // The block of the hit's part and that part's id; the block's country becomes the array's.
  std::int32_t takeHitBlock(const SBodyContact& hit, std::int16_t& part);
  void markObjectRemoved(std::int32_t object);
  // Channel 27: the removed ids, then per object its parts' level bytes.
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;

  void gatherSlots(const Vec3d& centre, float radius);
  SSlot* acquireSlot(std::int32_t resource, std::int32_t object);
  void forgetSlot(std::int32_t object);
  SModelRecord* findModel(std::int32_t resource);
  static void refreshSlotSpheres(SSlot& slot);
  const CQuickVector<Collision::CConvexInstance*, 16>& queryTree(const SSlot& slot, const Vec3d& centre, float radius);
  // The parts whose tree nodes the segment touches; every part whose own sphere it touches is among them.
  const CQuickVector<Collision::CConvexInstance*, 16>& querySegment(const SSlot& slot, const Vec3d& start,
                                                                    const Vec3d& end);

  // Merge rule of two spheres.
  static SSphere mergeSpheres(const SSphere& left, const SSphere& right);
  // Id word of a part name: the block part id in the low 16 bits (0xFFFF for none), bit 16 for "~".
  static std::uint32_t partIdWord(const std::string& name);
  // The shared prototype with which collision files of a kind load.
  static const Collision::CConvex& prototypeForKind(std::int32_t kind);
  // The collision file of a model file: the name up to its last "." with ".col".
  static std::string collisionFileOf(const std::string& model);

  std::int32_t getKind() const { return m_iKind; }
  const CStaticEmitterList& getEmitters() const { return m_Emitters; }
  std::int16_t getEmitterBudget() const { return m_iEmitterBudget; }
  // Pending damage: object id → part id → record.
  const std::map<std::int32_t, CPendingParts>& getPendingDamage() const { return m_Pending; }
  const std::set<std::int32_t>& getRemoved() const { return m_Removed; }
  // The replicated copy: object id → part id → level byte.
  using CLevelCopy = std::map<std::int32_t, std::map<std::int16_t, std::uint8_t>>;
  const CLevelCopy& getLevelCopy() const { return m_Levels; }
  const CQuickVector<SSlot*, 16>& getGathered() const { return m_Gathered; }
  std::int32_t getLastTestedClass() const { return m_iLastClass; }
  CTreeBuilder& getBuilder() { return *m_pBuilder; }

protected:
  bool eventsAllowed() const override { return !isNetworkReplica(); }
  bool eventAttacker(const SBlockTarget& target, std::int32_t part, std::int32_t& attacker) override;
  void storeLevelByte(const SBlockTarget& target, std::int32_t part, std::uint8_t level) override;
  bool isBrokenBridge(const SBlockTarget& target) const override;
  void afterApply(const SBlockTarget& target, std::int32_t part, float before, float after) override;
  void onScheduled(const SBlockTarget& target) override { forgetSlot(target.m_iObject); }
  bool spendEmitter() override;

private:
  SBlockTarget target(std::int32_t object);
  float partDurability(const SBlockTarget& target, bool weak) const;
  SModelRecord* createModel(std::int32_t resource);
  SSlot& acquireSlot(SModelRecord& model, const MissionManagerSpace::MissionObject& object);
  void positionSlot(SSlot& slot, const MissionManagerSpace::MissionObject& object);
  template <class Near>
  void walkTree(const SSlot& slot, Near near);
  float pendingDamage(std::int32_t object, std::int32_t part) const;
  void receiveLevel(std::int32_t object, std::int16_t part, std::uint8_t level);
  // False while the world has no mission library to hold the level.
  bool storeStaticLevel(std::int32_t object, std::int16_t part, float level);
  // The whole level copy into the mission library once it is there.
  void catchUpLibrary();
  MissionManagerSpace::CDBStatics* database() const;
  void settleOnGround(MissionManagerSpace::CDBStatics& statics);
  void gatherCell(const std::vector<MissionManagerSpace::MissionObject*>& cell, const Vec3d& centre, double reach);
  // The first part, in gathered order, that the short segment through the point along d hits.
  Collision::CConvexInstance* firstPartOnSegment(const Vec3d& point, const Vec3d& d, SSlot** slot);
  int collideParts(CPhysicsBody& body, const Vec3d& centre, float reach, SBodyContact* results, int capacity,
                   bool& tested);
  void releaseModels();
  void assertQueryThread();

  std::unique_ptr<CTreeBuilder> m_pBuilder;
  std::int32_t m_iKind = KIND_BLOCKS;
  CStaticEmitterList m_Emitters;
  std::int16_t m_iEmitterBudget = 0;
  std::map<std::int32_t, CPendingParts> m_Pending;
  // By the mission object's resource id.
  mutable std::unordered_map<std::int32_t, SBlockDamageDesc> m_Descs;
  std::unordered_map<std::int32_t, std::unique_ptr<SModelRecord>> m_Models;
  std::set<std::int32_t> m_Removed;
  CLevelCopy m_Levels;
  // Levels received before the mission library was attached: it has yet to read the copy.
  bool m_bLibraryBehind = false;
  bool m_bSettled = false;
  Vec3d m_GatherCentre{};
  float m_fGatherRadius = NO_GATHERING;
  CQuickVector<SSlot*, 16> m_Gathered;
  CQuickVector<Collision::CConvexInstance*, 16> m_PartList;
  std::int32_t m_iLastClass = 0;
  std::thread::id m_QueryThread;
};
} // namespace SimulationSystem
