// The body update of 5,000 bodies (4,000 free owners, 500 attached, 500 replicas), each with the
// unit box, 4 commands and 8 animation arguments per step, beside the landed kinematics pass
// (snapshot rotation, matrix build, propagation) on the same bodies; 5,000 solid unit boxes
// resting on the flat ground of the example mission, four corner contacts each; and the update
// of 5,000 idle damage components (full health, nobody hitting them); and 1,000 controllable bodies
// with 20 cockpit arguments each, their needles moved every step.
#include "collision/AnimationLibrary.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Controlled.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"
#include "tests/mission/MissionWorld.h"
#include "tests/objects/physics/SolidBox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;

// Bodies are laid out by index in this order: 0 to 3999 free, 4000 to 4499 attached, 4500 to 4999
// replicas. The set-up loop tells the kinds apart by these bounds alone, and the other passes over
// 5,000 objects take their count from the same sum.
constexpr int FREE = 4000;
constexpr int ATTACHED = 500;
constexpr int REPLICAS = 500;
constexpr int ARGUMENTS = 8;

class CBenchBody : public CPhysicsBody
{
public:
  explicit CBenchBody(std::int32_t gid) : CPhysicsBody(gid, 1u, nullptr, GOT_TRASH) {}
};

struct SWorld
{
  CFGREADER config;
  std::vector<std::unique_ptr<CBenchBody>> bodies;
  // Raw pointers into bodies, valid while that vector keeps its objects. Holds the 4,500 bodies
  // without a parent; the attached ones are left out because propagation reaches them through
  // their parents.
  std::vector<CBenchBody*> roots;

  SWorld()
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    // The attach section numbered 1 is the point that attachChild names below.
    config.LoadFromText("collisionbody = collision/box.col\n[attach 1]\nposition = 0 1 0\n[end]\n", "Box.txt");
    for (int i = 0; i < FREE + ATTACHED + REPLICAS; ++i)
    {
      // The shift leaves the low ten bits of the id zero, so body 0 gets 5 << 10 = 5120 and the
      // next one 6144.
      auto body = std::make_unique<CBenchBody>(std::int32_t(i + 5) << 10);
      if (i >= FREE + ATTACHED)
        body->setNetworkReplica();
      body->init(&config, nullptr);
      for (int c = 0; c < 4; ++c)
        body->setCommand(100 + c, float(c), 0);
      SWorldState& state = *body->getWriteState();
      state.m_Position = {double(i), 10.0, -double(i)};
      // Body 4000 goes onto body 0 and body 4499 onto body 499, one child each. The parents have
      // lower indices, so they are already in the vector. The raw pointer has to be taken before
      // the move below, which leaves body null.
      if (i >= FREE && i < FREE + ATTACHED)
        bodies[std::size_t(i - FREE)]->attachChild(body.get(), 1);
      else
        roots.push_back(body.get());
      bodies.push_back(std::move(body));
    }
  }
  ~SWorld()
  {
    // Cleared by hand because members are otherwise destroyed only after the destructor's body,
    // which would be after the library is emptied.
    bodies.clear();
    Collision::CAnimationLibrary::instance().clear();
  }

  void step()
  {
    for (auto& body : bodies)
    {
      // Replicas get no arguments of their own but are still updated, so they count in the
      // per-body time.
      if (!body->isNetworkReplica())
        for (int a = 0; a < ARGUMENTS; ++a)
          body->addOwnArgument(a, 0.1f * float(a), 0);
      body->update(0.02);
    }
  }

  void kinematics()
  {
    // Two loops, since a parent comes before its child in the vector: propagating body 0 at once
    // would use the local matrix body 4000 had from the pass before.
    for (auto& body : bodies)
    {
      body->rotateWorldStates();
      Math::Matrix<4, double> local;
      body->buildWorldMatrix(*body->getWriteState(), local);
      body->setLocalMatrix(local);
    }
    for (CBenchBody* root : roots)
      root->propagateWorldMatrix(nullptr);
  }
};

// Per-body times of each pass; p50 and p99 over the passes as counters.
template <class F>
void timePasses(benchmark::State& state, F&& pass, int count = FREE + ATTACHED + REPLICAS)
{
  // One entry per pass, already divided by the number of bodies. The percentiles therefore compare
  // whole passes, and a single slow body shows up only as its share of the mean.
  std::vector<double> perBody;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    perBody.push_back(spent.count() / count);
  }
  std::sort(perBody.begin(), perBody.end());
  // Both reads need at least one pass. With 10 passes this takes index 5, the upper of the two
  // middle values.
  state.counters["p50_ns_per_body"] = perBody[perBody.size() / 2];
  // Up to 100 passes this is the slowest one: 10 * 99 / 100 gives index 9. With 200 passes it is
  // index 198, the second slowest.
  state.counters["p99_ns_per_body"] = perBody[std::min(perBody.size() - 1, perBody.size() * 99 / 100)];
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_BodyUpdate(benchmark::State& state)
{
  SWorld world;
  timePasses(state, [&] { world.step(); });
}
BENCHMARK(BM_BodyUpdate)->Unit(benchmark::kMillisecond);

void BM_KinematicsReference(benchmark::State& state)
{
  SWorld world;
  timePasses(state, [&] { world.kinematics(); });
}
BENCHMARK(BM_KinematicsReference)->Unit(benchmark::kMillisecond);

// Boxes a little in the ground, in rows 3 m apart, settled before the timing.
struct SSolidGround
{
  static constexpr int ROW = 100;
  CMissionWorld world;
  CFGREADER config;
  std::vector<std::unique_ptr<PhysicsTest::CSolidBox>> boxes;

  SSolidGround()
  {
    std::filesystem::current_path(KALVEX_DATA_DIR);
    CGameObjectFactory::setClassTable(&registerMissionClasses);
    // The early return leaves boxes empty, which is how the benchmark recognises a failed load.
    // The object still counts as constructed, so the destructor runs in that case too.
    if (loadServerMission(world) != 1)
      return;
    // Frozen boxes would skip their contacts.
    config.LoadFromText("collisionbody = collision/box.col\nmass = 1000\nEnableFreeze = false\n", "SolidBox.txt");
    MissionManagerSpace::DBLandscape* land = world.getMissionManager()->getDBLandscape();
    for (int i = 0; i < FREE + ATTACHED + REPLICAS; ++i)
    {
      auto box = std::make_unique<PhysicsTest::CSolidBox>(std::int32_t(i + 5) << 10, &world);
      box->init(&config, nullptr);
      // The integer division starts a new row after every 100 boxes: box 250 stands at x = 5150, z
      // = 2006. The 5,000 boxes fill 50 rows.
      const double x = 5000.0 + 3.0 * (i % ROW), z = 2000.0 + 3.0 * (i / ROW);
      Math::Matrix<4, double> at = Math::Matrix<4, double>::identity();
      // Half a unit box is 0.5 m, so a centre 0.49 m above the terrain puts the lower face 1 cm
      // into it and gives contacts from the start.
      at.setRow3(3, {x, land->getHeight(x, z) + 0.49, z});
      box->setTransform(at);
      boxes.push_back(std::move(box));
    }
    for (int i = 0; i < 100; ++i)
      step();
  }
  ~SSolidGround()
  {
    // Every box is deinitialised before the first is destroyed, and all are gone before the
    // mission closes, because each was given a pointer to this world.
    for (auto& box : boxes)
      box->deinit();
    boxes.clear();
    closeServerMission(world);
    CGameObjectFactory::setClassTable(nullptr);
    Collision::CAnimationLibrary::instance().clear();
  }

  void step()
  {
    for (auto& box : boxes)
      box->step();
  }
  // Counts the contact lists as the last step left them, so it is read after the timing. 20,000
  // contacts on 5,000 boxes give 4; without boxes the result is 0 instead of a division by zero.
  double contactsPerBox() const
  {
    std::size_t contacts = 0;
    for (const auto& box : boxes)
      contacts += box->getContactList().size();
    return boxes.empty() ? 0.0 : double(contacts) / double(boxes.size());
  }
};

void BM_SolidBoxesOnTheGround(benchmark::State& state)
{
  SSolidGround ground;
  if (ground.boxes.empty())
  {
    state.SkipWithError("the example mission did not load");
    return;
  }
  timePasses(state, [&] { ground.step(); });
  state.counters["contacts_per_box"] = ground.contactsPerBox();
}
BENCHMARK(BM_SolidBoxesOnTheGround)->Unit(benchmark::kMillisecond);

// Body and damage component in one object, so the component's owner is the object itself. Only
// tick() is timed: it advances the step counter and calls the component's update by its qualified
// name, which keeps the cost of the body's own update out of the figure.
class CDamagedBenchBody : public CPhysicsBody, public CDamage
{
public:
  explicit CDamagedBenchBody(std::int32_t gid) : CPhysicsBody(gid, 1u, nullptr, GOT_STATIC) {}
  CDamage* getDamage() override { return this; }
  // The owner's step as far as the component sees it.
  void tick()
  {
    ++m_UpdateCount;
    CDamage::update();
  }
};

void BM_IdleDamageUpdate(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  CFGREADER config;
  config.LoadFromText("collisionbody = collision/box.col\n", "Box.txt");
  std::vector<std::unique_ptr<CDamagedBenchBody>> bodies;
  for (int i = 0; i < FREE + ATTACHED + REPLICAS; ++i)
  {
    bodies.push_back(std::make_unique<CDamagedBenchBody>(std::int32_t(i + 5) << 10));
    bodies.back()->init(&config, nullptr);
    // The body is initialised first, then handed to its component as the owner.
    bodies.back()->initFromConfig(&config, bodies.back().get());
  }
  timePasses(state, [&] {
    for (auto& body : bodies)
      body->tick();
  });
  for (auto& body : bodies)
    body->CDamage::deinit();
  bodies.clear();
  Collision::CAnimationLibrary::instance().clear();
}
BENCHMARK(BM_IdleDamageUpdate)->Unit(benchmark::kMillisecond);

constexpr int CONTROLLED = 1000;
constexpr int COCKPIT_ARGS = 20;

void BM_ControlledUpdate(benchmark::State& state)
{
  std::filesystem::current_path(KALVEX_DATA_DIR);
  // Half byte-sized (ids below 1000), half 16-bit; every fourth smoothed.
  std::string text = "collisionbody = collision/box.col\nCockpitLightArg = 900, 0.6, 0.5, 0.6\nOpenCockpitArg = 901\n";
  for (int i = 0; i < COCKPIT_ARGS; ++i)
  {
    // Odd i gives the 16-bit ids. For i = 3 the line reads -2, 1003, 1, 503, 0, none, 0, med_freq;
    // for i = 4 it reads -2, 4, 0, 504, 0, smooth_clamp, 0.2, med_freq. The smoothed ones are thus
    // five of the twenty, all with byte-sized ids.
    const int id = i % 2 ? 1000 + i : i;
    text += "CockpitArg = -2, " + std::to_string(id) + ", " + std::to_string(i % 2) + ", " + std::to_string(500 + i) +
            ", 0, " + (i % 4 == 0 ? "smooth_clamp, 0.2" : "none, 0") + ", med_freq\n";
  }
  CFGREADER config;
  config.LoadFromText(text, "Controlled.txt");
  std::vector<std::unique_ptr<CControlled>> bodies;
  for (int i = 0; i < CONTROLLED; ++i)
  {
    bodies.push_back(std::make_unique<CControlled>(std::int32_t(i + 5) << 10, 1u, nullptr, GOT_TANK));
    bodies.back()->init(&config, nullptr);
  }
  float needle = 0.0f;
  timePasses(
    state,
    [&] {
      // Climbs by 0.01 a pass and falls back to 0 once above 0.99, so each pass writes a value
      // different from the one before.
      needle = needle > 0.99f ? 0.0f : needle + 0.01f;
      for (auto& body : bodies)
      {
        // The id and the second number must be formed as in the config text above, or the calls
        // would address other arguments than the configured ones.
        for (int i = 0; i < COCKPIT_ARGS; ++i)
          body->setCockpitArg(i % 2 ? 1000 + i : i, i % 2, needle);
        body->update(0.02);
      }
    },
    CONTROLLED);
  // Taken from the first body alone, as all are built from the same config, and read before the
  // bodies are cleared.
  state.counters["arguments_per_body"] = double(bodies.front()->getWriteState()->m_Animation.size());
  for (auto& body : bodies)
    body->deinit();
  bodies.clear();
  Collision::CAnimationLibrary::instance().clear();
}
BENCHMARK(BM_ControlledUpdate)->Unit(benchmark::kMillisecond);
} // namespace
