#pragma once
// The ground of the whole map as one world object: the landscape height field, the ground-mesh
// shapes placed on demand in the cells near a query, contacts and rays against both, and the
// line-of-sight service whose worker thread answers sight-line questions in the background.
#include "base/QuickVector.h"
#include "objects/StaticBody.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace Collision
{
class CAnimatedObject;
class CAnimatedObjectTemplate;
class CConvex;
class CConvexInstance;
} // namespace Collision

namespace MissionManagerSpace
{
class CDBForest;
class DBLandscape;
class MissionManager;
class SDBGroundMeshDesc;
} // namespace MissionManagerSpace

namespace SimulationSystem
{
// The landscape height at (x, z) with its unit normal; with factor above 0 the craters sink it by
// their distortion times the factor and tilt the normal with their slope (fully from factor 1).
double getDistortedGroundHeight(const MissionManagerSpace::DBLandscape& landscape, float factor, double x, double z,
                                Vec3f* normal, unsigned mode);

// A static body of kind 26; its damage side names the ground's hit material.
class CTerrainArray : public CStaticBody
{
public:
  static constexpr std::uint32_t RECYCLE_STEPS = 250;
  static constexpr double GATHER_MARGIN = 50.0;
  static constexpr double COVER_ALLOWANCE = 0.1;
  static constexpr std::uint64_t WARMUP_KEY = ~std::uint64_t(0);
  static constexpr int MAX_GROUND_IMAGES = 4;
  static constexpr double GROUND_IMAGE_SPACING = 5.0;
  static constexpr unsigned BODY_QUERY = 768;
  static constexpr unsigned RAY_QUERY = 6;
  // Contacts count from this far above the ground.
  static constexpr float CONTACT_ALLOWANCE = 0.05f;
  static constexpr std::int32_t DISTORTION_COMMAND = 20001;
  // Hit materials of shots that strike the ground.
  static constexpr int MATERIAL_WATER = 1;
  static constexpr int MATERIAL_ROUGH = 2;
  static constexpr int MATERIAL_SOFT = 4;

  struct SSphereTreeNode
  {
    // A leaf: right −1 and left the complement of its convex's index.
    std::int16_t m_Left = 0;
    std::int16_t m_Right = -1;
    Vec3f m_Centre{};
    float m_fRadius = 0.0f;
  };
  // The root last.
  using SSphereTree = std::vector<SSphereTreeNode>;

  struct SBlockSphere
  {
    Vec3f m_Centre{}; // from the block position
    float m_fRadius = 0.0f; // 0: nothing collidable below
  };

  struct SMeshBlock
  {
    Collision::CAnimatedObject* m_pModel = nullptr;
    const SSphereTree* m_pTree = nullptr;
    std::uint32_t m_LastUse = 0;
    CQuickVector<SBlockSphere, 16> m_Spheres;
    Vec3d m_Position{};
    bool m_bActive = false;

    void updateSpheres();
  };

  struct SGroundMeshEntry
  {
    const MissionManagerSpace::SDBGroundMeshDesc* m_pDesc = nullptr;
    // Key ix | iz << 32.
    std::map<std::uint64_t, std::unique_ptr<SMeshBlock>> m_Blocks;
  };

  // The region gathered last for one kind of query.
  struct SCoverage
  {
    Vec3d m_Centre{};
    float m_fRadius = 0.0f;
  };

  // Line of sight. The key is the (lower id, higher id, test flags) tuple itself.
  using SRequestKey = std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>;
  static constexpr std::uint8_t LOS_TERRAIN = 1;
  static constexpr std::uint8_t LOS_FOREST = 2;
  static constexpr std::uint8_t LOS_CLEAR = 0;
  static constexpr std::uint8_t LOS_BLOCKED = 1;
  static constexpr std::uint8_t LOS_UNDECIDED = 255;
  static constexpr double FOREST_DEPTH = 50.0;
  static constexpr double FOREST_HEIGHT = 15.0;
  static constexpr int COARSE_CELLS = 8;

  struct SOcclusionRequest
  {
    Vec3d m_EndA{};
    Vec3d m_EndB{};
    Vec3d m_HitPoint{};
    std::int32_t m_iRequests = 0;
    std::int32_t m_iAnswered = 0;
    std::int32_t m_iLowerId = 0;
    std::int32_t m_iHigherId = 0;
    std::int32_t m_iAgeA = 0;
    std::int32_t m_iAgeB = 0;
    std::int32_t m_iAnswerAgeA = 0;
    std::int32_t m_iAnswerAgeB = 0;
    std::uint8_t m_Blocked = LOS_UNDECIDED;
    std::uint8_t m_Blocker = 0; // 1 the terrain, 2 the forest
    std::uint8_t m_Flags = 0;

    // False (and undecided) when a body is younger than its recorded age; records the ages.
    bool checkAges(const CPhysicsBody* lower, const CPhysicsBody* higher);
  };

  struct SOcclusionContext
  {
    std::map<SRequestKey, SOcclusionRequest> m_Requests;
    std::recursive_mutex m_TableMutex;
    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    bool m_bStop = false; // under m_WakeMutex
    bool m_bWork = false; // under m_WakeMutex: a request came since the last pass began
    CTerrainArray* m_pOwner = nullptr;
    std::thread m_Worker;
  };

  CTerrainArray(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CTerrainArray() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  // The sphere preparation: the active convexes within radius of the point.
  void syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference) override;
  std::uint16_t collideWithBody(CPhysicsBody* other, SBodyContact* results, std::uint16_t capacity) override;
  std::uint16_t intersectRay(const Vec3d& start, const Vec3d& end, SBodyContact* results, std::int16_t capacity,
                             std::int8_t side) override;

  void prepareSegment(const Vec3d& a, const Vec3d& b);
  SMeshBlock* acquireMeshBlock(std::uint64_t key, SGroundMeshEntry& entry);
  const SSphereTree& getSphereTree(const Collision::CAnimatedObject& model);
  static SSphereTree buildSphereTree(const Collision::CAnimatedObject& model);
  int getHitMaterial(const Vec3d& point) const;
  std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]) override;
  void addGroundImage(const char* name, const Vec3d& point);

  // Line of sight: 0 clear, 1 blocked, 255 undecided; the hit point only for a blocked answer.
  std::uint8_t queryVisibility(const CPhysicsBody* first, const CPhysicsBody* second, const Vec3d& firstPosition,
                               const Vec3d& secondPosition, Vec3d* hitPoint, std::uint8_t flags);
  bool peekVisibility(const CPhysicsBody* first, const CPhysicsBody* second, SOcclusionRequest& copy,
                      std::uint8_t flags);
  // A ray of one requester's own against the height field, answered by the same worker: the
  // request replaces the requester's earlier one; the poll is false while the answer is out,
  // then hands it over once (hit, and the hit point when hit). A requester without a request
  // polls a miss at once.
  static constexpr std::uint8_t LOS_RAY = 0x80;
  void requestRay(const CPhysicsBody* requester, const Vec3d& start, const Vec3d& end);
  bool pollRay(const CPhysicsBody* requester, bool& hit, Vec3d& point);
  static void occlusionWorkerLoop(SOcclusionContext* context);
  bool rayHitsTerrain(const Vec3d& a, const Vec3d& b, Vec3d* hit) const;
  bool rayHitsForest(const Vec3d& a, const Vec3d& b, Vec3d* hit) const;
  double getForestTop(double x, double z) const;
  // One worker pass over the pending requests; the count of requests it took.
  int runOcclusionPass();

  const CQuickVector<Collision::CConvexInstance*, 16>& getActiveConvexes() const { return m_ActiveConvexes; }
  const CQuickVector<SMeshBlock*, 16>& getActiveBlocks() const { return m_ActiveBlocks; }
  std::vector<SGroundMeshEntry>& getMeshEntries() { return m_Entries; }
  const std::vector<std::int32_t>& getGroundImages() const { return m_GroundImages; }
  std::size_t getRequestCount();
  const MissionManagerSpace::DBLandscape* getLandscape() const { return m_pLandscape; }

private:
  void placeBlock(SMeshBlock& block, std::uint64_t key, const SGroundMeshEntry& entry);
  // Gathers the cells within reach of the coverage into the active-block list.
  void gatherBlocks(CQuickVector<SMeshBlock*, 16>& list, const Vec3d& centre, double reach);
  void assertQueryThread();
  static SRequestKey requestKey(const CPhysicsBody*& first, const CPhysicsBody*& second, std::uint8_t flags);
  std::uint16_t meshContacts(CPhysicsBody& body, const Vec3d& centre, SBodyContact* results, int capacity);
  std::uint16_t vertexContacts(CPhysicsBody& body, const Vec3d& centre, SBodyContact* results, int capacity);
  std::uint16_t collideOne(CPhysicsBody& body, SBodyContact* results, int capacity);
  void releaseBlocks();
  void stopWorker();
  // The highest height-field sample of each block of COARSE_CELLS × COARSE_CELLS cells.
  void buildCoarseTops();

  MissionManagerSpace::MissionManager* m_pManager = nullptr;
  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  const MissionManagerSpace::CDBForest* m_pForest = nullptr;
  std::vector<SGroundMeshEntry> m_Entries;
  std::map<const Collision::CAnimatedObjectTemplate*, SSphereTree> m_SphereTrees;
  CQuickVector<SMeshBlock*, 16> m_ActiveBlocks;
  // Segments keep their own list, so a sphere rebuild never leaves them pointing at unlisted blocks.
  CQuickVector<SMeshBlock*, 16> m_SegmentBlocks;
  CQuickVector<Collision::CConvexInstance*, 16> m_ActiveConvexes;
  SCoverage m_SphereCoverage;
  SCoverage m_SegmentCoverage;
  std::vector<std::int32_t> m_GroundImages;
  std::thread::id m_QueryThread;
  std::vector<float> m_CoarseTops;
  int m_iCoarseWidth = 0;
  int m_iCoarseHeight = 0;
  SOcclusionContext m_Occlusion;
};
} // namespace SimulationSystem
