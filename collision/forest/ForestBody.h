#pragma once
// Every tree of the map as one static world object. It reads the trees of one square block of the
// forest database at a time into a cache of blocks, and around any point the world asks about it
// places a few instances of one tree shape on the nearest standing trees. Trees that the database
// tracks can be pushed, bend, spring back and break; their bend lives in the database as one
// packed word per tree, and broken trees replicate on the static channel.
#include "base/QuickVector.h"
#include "objects/StaticBody.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Collision
{
class CConvex;
class CConvexInstance;
class CForestConvexInstance;
} // namespace Collision

namespace MissionManagerSpace
{
class CDBForest;
class CRoadDatabase;
class DBLandscape;
struct SDBTreeRotations;
struct SForestSeed;
} // namespace MissionManagerSpace

namespace SimulationSystem
{
// One tree of a block: offsets in the block, height and crown size in 1/32 m; slot −1 never moves,
// else the tree's index in the block's rotation words.
struct SForestTree
{
  std::int16_t m_iX = 0;
  std::int16_t m_iZ = 0;
  std::int16_t m_iHeight = 0;
  std::int16_t m_iCrown = 0;
  std::int16_t m_iSlot = -1;
};

// A square of a block (metres from the block's corner); a leaf holds its trees, an inner node
// (leaf count 0) its children.
struct SForestQuadNode
{
  static constexpr int MAX_LEAF = 5;
  float m_fMinX = 0, m_fMinZ = 0, m_fMaxX = 0, m_fMaxZ = 0;
  std::int16_t m_Trees[MAX_LEAF] = {};
  std::uint8_t m_LeafCount = 0;
  std::int16_t m_Children[4] = {};
  std::uint8_t m_ChildCount = 0;
};
using CForestQuadTree = CQuickVector<SForestQuadNode, 16>;
using CForestLeafList = CQuickVector<std::int16_t, 64>;

// Quadtree of the trees over the block square [0, size)²; a node follows its children, so the
// root is last. Trees that share one position closer than FOREST_MIN_SQUARE stay in one leaf.
constexpr float FOREST_MIN_SQUARE = 1.0f / 32.0f;
void buildForestQuadTree(const SForestTree* trees, int count, float size, CForestQuadTree& nodes);
// Appends the leaves whose square meets the box (block metres).
void queryForestQuadTree(const CForestQuadTree& nodes, float minX, float minZ, float maxX, float maxZ,
                         CForestLeafList& leaves);

// 0 for trees up to 12 m high and those whose crown is at most half their height; 1 the strongest.
float forestTreeStrength(std::int16_t height, std::int16_t crown);

// Rows of the bend pose Ry(−θ) · Rz(φ) · Ry(−θ)ᵀ; points transform as rows.
Math::Matrix<3, float> forestBendMatrix(float direction, float tilt);

class CForestBody : public CStaticBody
{
public:
  static constexpr int BLOCK_COUNT = 256;
  static constexpr int MAX_TREES = 1024;
  static constexpr int INSTANCES = 4;
  static constexpr float GATHER_REACH = 20.0f;
  // Bodies this far above the ground and more meet no trees; rays are marched in steps of it.
  static constexpr double TREE_CEILING = 25.0;
  static constexpr std::int32_t FLAG_FOREST = 4;
  static constexpr float WIDE_CROWN = 3.15f;
  static constexpr float SPIN_DAMPING = 0.95f;
  static constexpr float MAX_SPIN = 2.0f;
  static constexpr float BREAK_TILT = 0.61086524f;  // 35°
  static constexpr float FALLEN_TILT = 1.3962635f;  // 80°
  static constexpr std::int32_t TREE_LIFETIME = 300;
  static constexpr std::int16_t MAX_DEBRIS = 8;
  static constexpr std::int32_t SOUND_REARM = 26;
  static constexpr float TEAR_SPEED_SQUARED = 225.0f;
  static constexpr std::int32_t BATCH_KIND = 112;
  static constexpr std::uint16_t BLOCK_CHANGE = 0x4000;
  static constexpr std::uint16_t SLOT_BITS = 0x3FFF;
  static constexpr float DIRECTION_CODES = 162.8155f; // 1023 codes per turn
  static constexpr double SHOWN_FALLEN_AGE = 3.0;

  struct SBinding
  {
    std::int16_t m_iBlockX = 0;
    std::int16_t m_iBlockZ = 0;
    std::int16_t m_iSlot = -1;
  };

  struct SBlock
  {
    std::int32_t m_iX = -1;
    std::int32_t m_iZ = -1;
    std::int32_t m_iColumn = 0;
    std::int32_t m_iRow = 0;
    float m_fSize = 0.0f;
    std::vector<SForestTree> m_Trees;
    SBinding m_Bindings[INSTANCES];
    std::int16_t m_iFirstRotatable = 0;
    std::int16_t m_iBindingCount = 0;
    std::array<std::unique_ptr<Collision::CForestConvexInstance>, INSTANCES> m_Instances;
    CForestQuadTree m_QuadTree;
  };

  struct STreeKey
  {
    std::int16_t m_iBlockX = 0;
    std::int16_t m_iBlockZ = 0;
    std::int16_t m_iSlot = 0;
    auto operator<=>(const STreeKey&) const = default;
  };

  struct SMovingTree
  {
    float m_fStrength = 0.0f;
    float m_fInertia = 0.0f;
    Vec3f m_Spin{};
    Vec3f m_SmoothedSpin{};
    bool m_bBroken = false;
    float m_fFallDirection = 0.0f;
    Vec3d m_Base{};
    Vec3f m_Torque{};
    std::int16_t m_iContacts = 0;
    std::int32_t m_iLifetime = TREE_LIFETIME;
  };

  struct SBrokenTree
  {
    std::int16_t m_iCode = 0;
    float m_fTime = 0.0f;
  };

  CForestBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CForestBody() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void simulate(float step) override;
  void preProcessNetworkData(float step) override;
  // Places the instances on the trees nearest the point.
  void syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference) override;
  std::uint16_t collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity) override;
  // Pushes trees and tears through tree tops; always true.
  bool handleContact(const SBodyContact& contact, int count) override;
  bool collidesAsReplica() const override { return true; }
  std::uint16_t intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results, std::int16_t capacity,
                             std::int8_t side) override;
  std::int16_t intersectSphere(const Vec3d&, float, SBodyContact*, std::int16_t) override { return 0; }
  using CPhysicsBody::getContactCoefficients;
  void getContactCoefficients(const Collision::CConvexInstance* part, const SBodyContact& contact,
                              float* out) const override;
  const energyLossRecord* getArmorFor(const SDamageHit& hit) override;
  // The broken trees on the static channel.
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;

  // The cached block holding (x, z), built when missing; null for a negative block index.
  SBlock* findBlock(double x, double z);
  SBlock* findBlockAt(int blockX, int blockZ);
  // The strength of a block's rotatable tree (0.1 without the block).
  float getTreeStrength(const STreeKey& key);

  const CQuickVector<Collision::CConvexInstance*, 16>& getGathered() const { return m_Gathered; }
  const std::map<STreeKey, SMovingTree>& getMovingTrees() const { return m_MovingTrees; }
  const std::map<STreeKey, SBrokenTree>& getBrokenTrees() const { return m_BrokenTrees; }
  float getGradientPower() const { return m_fGradientPower; }
  float getEnergyLossHeight() const { return m_fEnergyLossHeight; }
  std::int16_t getDebrisCount() const { return m_iDebris; }

private:
  void buildBlock(SBlock& block, int blockX, int blockZ);
  void addSeededTrees(SBlock& block, const std::vector<MissionManagerSpace::SForestSeed>& seeds);
  void addCachedTrees(SBlock& block, const std::vector<MissionManagerSpace::SForestSeed>* seeds);
  void placeTree(SBlock& block, const SForestTree& tree, int instance, const Math::Matrix<3, float>& bend);
  // The instance's block and index, or null.
  SBlock* blockOf(const Collision::CConvexInstance* part, int& index) const;
  // 0 the foot of the instance's tree, 0.5 its middle, 1 its top.
  double heightFraction(const Collision::CConvexInstance& part, const Vec3d& point) const;
  void pushTree(const SBinding& binding, const SBodyContact& contact);
  void tearTreeTops(const SBodyContact& contact);
  SMovingTree& movingTree(const STreeKey& key);
  void stepTrees(float step);
  void stepTree(const STreeKey& key, SMovingTree& tree, float step);
  void breakTree(const STreeKey& key, SMovingTree& tree, float direction, bool announce);
  void spawnBatch(const std::string& script, const Vec3d& at, const Vec3f& direction);
  MissionManagerSpace::SDBTreeRotations* rotationsOf(const STreeKey& key, bool create) const;
  double groundAt(double x, double z) const;
  void releaseInstances();

  MissionManagerSpace::CDBForest* m_pForest = nullptr;
  const MissionManagerSpace::CRoadDatabase* m_pRoads = nullptr;
  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  const Collision::CConvex* m_pTreeNode = nullptr;
  float m_fModelLow = 0.0f;
  float m_fModelHigh = 0.0f;
  std::vector<SBlock> m_Blocks;
  // Record indices, most recently used first.
  std::vector<std::int16_t> m_Order;
  // Instance → block × INSTANCES + index.
  std::map<const Collision::CConvexInstance*, int> m_InstanceSlots;
  CQuickVector<Collision::CConvexInstance*, 16> m_Gathered;
  std::map<STreeKey, SMovingTree> m_MovingTrees;
  std::map<STreeKey, SBrokenTree> m_BrokenTrees;
  std::map<const CPhysicsBody*, std::int32_t> m_RecentContacts;
  std::int16_t m_iDebris = 0;
  energyLossRecord m_Armour;
  float m_fGradientPower = 0.1f;
  float m_fEnergyLossHeight = 3.0f;
  std::string m_sBatchTrash;
  std::string m_sSoundBatchTrash;
  std::string m_sSoundBatchBreak;
};
} // namespace SimulationSystem
