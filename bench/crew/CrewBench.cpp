// The step of 1,000 crew bots, seated in 1,000 seats and free on the ground, beside the plain body
// update of 1,000 bodies of the same world (the body benchmark's case at this count); and 1,000
// seated characters with their heads, whose step runs the full physiology and the character's own.
// The animator's step with two channels blending, and a dressed character's argument output beside
// appending the same entries to a plain vector. 1,000 figures descending under their canopies (the
// two-mass step and the canopy object's step) beside a plain two-point-mass integration of the same
// state.
#include "cameras/BotHead.h"
#include "crew/character/CharacterAnimator.h"
#include "crew/bot/Bot.h"
#include "crew/character/BotCharacter.h"
#include "effects/scenery/Parachute.h"
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/common/CfgPool.h"
#include "objects/Controlled.h"
#include "objects/Creator.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "simulation/SimulationThread.h"
#include "tests/support/LoadedWorld.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace SimulationSystem;
namespace fs = std::filesystem;

constexpr int COUNT = 1000;

class CBenchBody : public CPhysicsBody
{
public:
  CBenchBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_TRASH) {}
};

class CBenchSeat : public CControlled
{
public:
  CBenchSeat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CControlled(gid, typeId, world, GOT_TANK) {}
};

struct SCrewWorld
{
  fs::path root = fs::temp_directory_path() / ("kalvex_crew_bench_" + std::to_string(::getpid()));
  TestSupport::TLoadedWorld<CSimulationThread> world{nullptr, false, true};
  // The loaded mission's.
  CGameObjectFactory* factory = nullptr;
  std::vector<CPhysicsBody*> seated, free, plain, characters;

  SCrewWorld()
  {
    fs::create_directories(root / "LuaScripts/WorldObjects/Ballistics");
    // Every character loads the shipped flare store.
    for (const char* name : {"Flare.txt", "Flare_red.txt", "Flare_green.txt"})
      fs::copy_file(fs::path(KALVEX_DATA_DIR) / "LuaScripts/WorldObjects/Ballistics" / name,
                    root / "LuaScripts/WorldObjects/Ballistics" / name);
    fs::current_path(root);
    std::ofstream("LuaScripts/WorldObjects/Bot.txt") << "class_name = CBot\n";
    std::ofstream("LuaScripts/WorldObjects/Seat.txt") << "class_name = CBenchSeat\nmp_site = 1\n[attach 0]\n[end]\n";
    std::ofstream("LuaScripts/WorldObjects/Body.txt") << "class_name = CBenchBody\n";
    std::ofstream("LuaScripts/WorldObjects/Head.txt") << "class_name = CBotHead\n";
    std::ofstream("LuaScripts/WorldObjects/Seated.txt")
      << "framescount = 100\nfps = 25\nargalias = 1 1\nargalias = 2 1\n[animation idle]\nrange = 0 50\n"
         "nextanimation = idle\n[end]\n";
    std::ofstream("LuaScripts/WorldObjects/Character.txt")
      << "class_name = CBotCharacter\nanimator = LuaScripts/WorldObjects/Seated.txt, GOT_TANK\n[attach 0]\n[end]\n";
    // Two automatic channels and one the controller drives; blends that last the whole run.
    std::ofstream("LuaScripts/WorldObjects/Blending.txt")
      << "keyframes = Animations/Blending.kfr\nframescount = 300\nfps = 25\nargalias = 1 1\nargalias = 2 1\n"
         "argalias = 3 0\n[animation idle]\nrange = 0 50\nnextanimation = idle\n[end]\n"
         "[animation walk]\nrange = 50 100\ntransistion = 100000\nnextanimation = walk\n[end]\n"
         "[animation wave]\nrange = 100 150\ntransistion = 100000\n[end]\n";
    std::ofstream("LuaScripts/WorldObjects/Dressed.txt")
      << "class_name = CBotCharacter\nanimator = LuaScripts/WorldObjects/Blending.txt, GOT_TANK\n[attach 0]\n[end]\n"
         "FaceArg = 30\nFacePhase = 0.5\nArmorArg = 31\nGunVisArg = 32\ncloth = 0, scarf, 50, 0.5\n"
         "cloth = 1, helmet, 51, 0.25\ncloth = 2, jacket, 52, 0.75\nreplicatedarg = 60, 0.75\n"
         "replicatedarg = 61, 0.25\n";
    std::ofstream("LuaScripts/WorldObjects/Canopy.txt") << "class_name = CParachute\n";
    std::ofstream("LuaScripts/WorldObjects/Parachutist.txt")
      << "class_name = CBotCharacter\n[attach 0]\n[end]\n[parachute]\n"
         "VisibleParachute = LuaScripts/WorldObjects/Canopy.txt\n[end]\n";
    TVK::CAtmosphere::createInstance();
    CCFGPool::inst()->free();
    world.loadEmptyMission();
    factory = world.getFactory();
    factory->registerCreator("CBot", new CNetCreator<CBot>);
    factory->registerCreator("CBenchSeat", new CNetCreator<CBenchSeat>);
    factory->registerCreator("CBenchBody", new CNetCreator<CBenchBody>);
    factory->registerCreator("CBotHead", new CNetCreator<CBotHead>);
    factory->registerCreator("CBotCharacter", new CNetCreator<CBotCharacter>);
    factory->registerCreator("CParachute", new CNetCreator<CParachute>);
    for (int i = 0; i < COUNT; ++i)
    {
      auto* seat = dynamic_cast<CControlled*>(world.createObject("LuaScripts/WorldObjects/Seat.txt", 0, nullptr));
      auto* bot = dynamic_cast<CBot*>(world.createObject("LuaScripts/WorldObjects/Bot.txt", 0, nullptr));
      seat->attachChild(bot, 0);
      seated.push_back(bot);
      auto* walker = dynamic_cast<CBot*>(world.createObject("LuaScripts/WorldObjects/Bot.txt", 0, nullptr));
      walker->setPosition(double(i), 1.0, 0.0);
      free.push_back(walker);
      plain.push_back(dynamic_cast<CPhysicsBody*>(world.createObject("LuaScripts/WorldObjects/Body.txt", 0, nullptr)));
      auto* cockpit = dynamic_cast<CControlled*>(world.createObject("LuaScripts/WorldObjects/Seat.txt", 0, nullptr));
      cockpit->setPosition(double(i), 500.0, 100.0);
      auto* character =
        dynamic_cast<CBotCharacter*>(world.createObject("LuaScripts/WorldObjects/Character.txt", 0, nullptr));
      character->attachChild(dynamic_cast<CPhysicsBody*>(world.createObject("LuaScripts/WorldObjects/Head.txt", 0, nullptr)), 0);
      cockpit->attachChild(character, 0);
      characters.push_back(character);
    }
  }
  ~SCrewWorld()
  {
    world.unloadMission();
    CCFGPool::inst()->free();
    fs::remove_all(root);
  }
};

void stepAll(benchmark::State& state, std::vector<CPhysicsBody*> SCrewWorld::*which)
{
  SCrewWorld crew;
  const std::vector<CPhysicsBody*>& bodies = crew.*which;
  for (auto _ : state)
  {
    for (CPhysicsBody* body : bodies)
      body->update(WORLD_STEP_LENGTH);
    for (CPhysicsBody* body : bodies)
      body->rotateWorldStates();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}

void BM_SeatedBotStep(benchmark::State& state) { stepAll(state, &SCrewWorld::seated); }
void BM_FreeBotStep(benchmark::State& state) { stepAll(state, &SCrewWorld::free); }
// The reference: the landed body update of the same count, in the same world.
void BM_BodyUpdate(benchmark::State& state) { stepAll(state, &SCrewWorld::plain); }

// The character's step with its full physiology (it has a head) and its animator.
void BM_SeatedCharacterStep(benchmark::State& state) { stepAll(state, &SCrewWorld::characters); }

// One animator step with both automatic channels blending, per character.
void BM_AnimatorBlendingUpdate(benchmark::State& state)
{
  SCrewWorld crew;
  std::vector<std::unique_ptr<CCharacterAnimator>> animators;
  for (int i = 0; i < COUNT; ++i)
  {
    animators.push_back(std::make_unique<CCharacterAnimator>("LuaScripts/WorldObjects/Blending.txt"));
    animators.back()->update(0.02f * float(i % 50));
    animators.back()->play(1, "walk", 1.0f);
    animators.back()->play(2, "wave", 1.0f);
  }
  for (auto _ : state)
  {
    for (auto& animator : animators)
      animator->update(0.02f);
    benchmark::ClobberMemory();
  }
  if (animators.front()->getOutput().size() != 6)
    state.SkipWithError("the channels are not blending");
  state.SetItemsProcessed(state.iterations() * COUNT);
}

// A seated character with an animator blending on two channels, clothes, scarf, face, armour
// and replicated arguments: its argument output.
struct SDressed
{
  SCrewWorld crew;
  CBotCharacter* character = nullptr;
  SDressed()
  {
    auto* cockpit = dynamic_cast<CControlled*>(crew.world.createObject("LuaScripts/WorldObjects/Seat.txt", 0, nullptr));
    character = dynamic_cast<CBotCharacter*>(crew.world.createObject("LuaScripts/WorldObjects/Dressed.txt", 0, nullptr));
    cockpit->attachChild(character, 0);
    character->playAnimation("walk", 1, 1.0f);
    character->playAnimation("wave", 2, 1.0f);
    for (int i = 0; i < 10; ++i)
      cockpit->update(WORLD_STEP_LENGTH), character->update(WORLD_STEP_LENGTH);
  }
};

void BM_DressedCharacterArguments(benchmark::State& state)
{
  SDressed dressed;
  CQuickVector<SAnimationVal> probe;
  dressed.character->getAnimationState(probe);
  for (auto _ : state)
  {
    CQuickVector<SAnimationVal> list;
    dressed.character->getAnimationState(list);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = double(probe.size());
}

// The reference: the same entries appended one by one to a plain vector.
void BM_PlainVectorArguments(benchmark::State& state)
{
  SDressed dressed;
  CQuickVector<SAnimationVal> probe;
  dressed.character->getAnimationState(probe);
  const std::vector<SAnimationVal> entries(probe.begin(), probe.end());
  for (auto _ : state)
  {
    std::vector<SAnimationVal> list;
    for (const SAnimationVal& entry : entries)
      list.push_back(entry);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = double(entries.size());
}

// 1,000 figures bailed out of seats at 20 km and hanging under their open canopies.
struct SDescent
{
  SCrewWorld crew;
  std::vector<CBotCharacter*> figures;
  std::vector<CPhysicsBody*> canopies;
  SDescent()
  {
    for (int i = 0; i < COUNT; ++i)
    {
      auto* seat = dynamic_cast<CControlled*>(crew.world.createObject("LuaScripts/WorldObjects/Seat.txt", 0, nullptr));
      seat->setPosition(double(i) * 30.0, 20000.0, 300.0);
      auto* figure =
        dynamic_cast<CBotCharacter*>(crew.world.createObject("LuaScripts/WorldObjects/Parachutist.txt", 0, nullptr));
      seat->attachChild(figure, 0);
      seat->update(WORLD_STEP_LENGTH);
      seat->rotateWorldStates();
      seat->propagateWorldMatrix(nullptr);
      // Told to leave before its first step, it leaves at that step.
      figure->startLeave(true);
      figures.push_back(figure);
    }
    // Free fall, the opening and a second under the canopy.
    for (int step = 0; step < 220; ++step)
      for (CBotCharacter* figure : figures)
      {
        figure->update(WORLD_STEP_LENGTH);
        figure->rotateWorldStates();
        figure->propagateWorldMatrix(nullptr);
      }
    for (CBotCharacter* figure : figures)
      canopies.push_back(dynamic_cast<CPhysicsBody*>(figure->findCanopy(*figure)));
  }
  bool descending() const
  {
    for (std::size_t i = 0; i < figures.size(); ++i)
      if (figures[i]->getState() != CBot::BS_PARACHUTE || !canopies[i])
        return false;
    return true;
  }
};

// Per figure: the descent step of the two masses with the wind at the figure, and the canopy
// object's step hanging over it.
void BM_ParachuteDescentStep(benchmark::State& state)
{
  SDescent descent;
  if (!descent.descending())
  {
    state.SkipWithError("not every figure hangs under its canopy");
    return;
  }
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < descent.figures.size(); ++i)
    {
      descent.figures[i]->updateParachuteDescent(WORLD_STEP_LENGTH);
      descent.canopies[i]->update(WORLD_STEP_LENGTH);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}

// The whole step of each hanging figure (its bot step, physiology, descent and world state) and of
// its canopy.
void BM_ParachuteFigureStep(benchmark::State& state)
{
  SDescent descent;
  if (!descent.descending())
  {
    state.SkipWithError("not every figure hangs under its canopy");
    return;
  }
  for (auto _ : state)
  {
    for (std::size_t i = 0; i < descent.figures.size(); ++i)
    {
      descent.figures[i]->update(WORLD_STEP_LENGTH);
      descent.canopies[i]->update(WORLD_STEP_LENGTH);
    }
    for (std::size_t i = 0; i < descent.figures.size(); ++i)
    {
      descent.figures[i]->rotateWorldStates();
      descent.canopies[i]->rotateWorldStates();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}

// The reference: the same two point masses on a rope with the canopy's drag, integrated over plain
// arrays of the figures' state (no wind, no canopy object).
void BM_PlainTwoMassStep(benchmark::State& state)
{
  SDescent descent;
  struct SPair
  {
    double xb[3], xc[3];
    float vb[3], vc[3], r;
  };
  std::vector<SPair> pairs;
  for (CBotCharacter* figure : descent.figures)
  {
    SPair p{};
    for (int k = 0; k < 3; ++k)
    {
      p.xb[k] = figure->getOwnPosition()[k];
      p.xc[k] = figure->getCanopyPosition()[k];
      p.vb[k] = figure->getOwnVelocity()[k];
      p.vc[k] = figure->getCanopyVelocity()[k];
    }
    p.r = figure->getCanopyRadius();
    pairs.push_back(p);
  }
  constexpr float dt = 0.02f, g = 9.80665f, mb = 70.0f, mc = 5.0f, rope = 6.0f;
  for (auto _ : state)
  {
    for (SPair& p : pairs)
    {
      double d[3], u = 0.0;
      for (int k = 0; k < 3; ++k)
        d[k] = p.xc[k] - (p.xb[k] + (k == 1 ? 0.5 : 0.0)), u += d[k] * d[k];
      u = std::sqrt(u);
      float n[3];
      for (int k = 0; k < 3; ++k)
        n[k] = u > 0.0 ? float(d[k] / u) : 0.0f;
      const float speed = std::sqrt(p.vc[0] * p.vc[0] + p.vc[1] * p.vc[1] + p.vc[2] * p.vc[2]);
      float drag[3], along = 0.0f;
      for (int k = 0; k < 3; ++k)
        drag[k] = -2.2619469f * p.r * p.r * speed * p.vc[k], along += drag[k] * n[k];
      const float pull = u > rope ? along : 0.0f;
      for (int k = 0; k < 3; ++k)
      {
        p.vc[k] += (drag[k] - (k == 1 ? mc * g : 0.0f)) / mb * dt;
        p.xc[k] += double(p.vc[k] * dt);
        p.vb[k] += (n[k] * pull - (k == 1 ? mb * g : 0.0f)) / mb * dt;
        p.xb[k] += double(p.vb[k] * dt);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}

BENCHMARK(BM_AnimatorBlendingUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DressedCharacterArguments);
BENCHMARK(BM_PlainVectorArguments);
BENCHMARK(BM_SeatedBotStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeatedCharacterStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeBotStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodyUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParachuteDescentStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParachuteFigureStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTwoMassStep)->Unit(benchmark::kMicrosecond);
} // namespace
