#pragma once
// The body of the two-process replication test, the same class on both sides. Its owner circles
// at 30 m/s and, once asked, sets argument 11, command 500 and the health command; its replica
// measures how far it is from where the owner is, and when the values arrived, in owner steps.
#include "objects/CommandMonitor.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "objects/StaticBody.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace ReplicationTest
{
using namespace SimulationSystem;

class CCircleBody : public CPhysicsBody
{
public:
  static constexpr double RADIUS = 100.0;
  static constexpr double SPEED = 30.0;
  static constexpr std::int32_t ARGUMENT = 11;
  static constexpr std::int32_t COMMAND = 500;
  static constexpr std::int32_t HEALTH = 15000;
  static constexpr std::uint32_t HALF_HEALTH = 0x800000;
  // The replica's error is taken over these active steps.
  static constexpr int MEASURE_FROM = 50;
  static constexpr int MEASURE_TO = 150;

  CCircleBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPhysicsBody(gid, typeId, world, GOT_PLANE)
  {
  }

  static Vec3d circle(double t)
  {
    const double w = SPEED / RADIUS;
    return {1000.0 + RADIUS * std::cos(w * t), 50.0, 2000.0 + RADIUS * std::sin(w * t)};
  }

  void getWorldState(SWorldState& state) override
  {
    const double t = m_UpdateCount * WORLD_STEP_LENGTH;
    const double w = SPEED / RADIUS;
    state.m_Position = circle(t);
    state.m_Velocity = {float(-SPEED * std::sin(w * t)), 0.0f, float(SPEED * std::cos(w * t))};
    state.m_AngularVelocity = {0.0f, float(-w), 0.0f};
  }

  void simulate(float step) override
  {
    CPhysicsBody::simulate(step);
    m_iSteps = m_UpdateCount;
    // Set just before a send step of both rates, so the wait is the network's.
    if (m_bSetValues && m_iSetTick < 0 && m_UpdateCount % 10 == 0)
    {
      m_iSetTick = m_UpdateCount;
      setCommandI(COMMAND, 42, 0x0010);
      setCommandI(HEALTH, HALF_HEALTH, 0x0002);
    }
    if (m_iSetTick >= 0)
      addOwnArgument(ARGUMENT, 0.75f, 0x0010);
  }

  void simulateNetImage(float step) override
  {
    if (!isNetworkActive())
      return;
    ++m_iActiveSteps;
    const double ownerTime = (m_UpdateCount + getIntake().m_fTickOffset) * WORLD_STEP_LENGTH + getNetDelay();
    if (m_iActiveSteps >= MEASURE_FROM && m_iActiveSteps <= MEASURE_TO)
    {
      const Vec3d d = m_WriteState->m_Position - circle(ownerTime);
      m_fMaxError = std::max(m_fMaxError.load(), std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    const int ownerTick = getEstimatedOwnerTick(false);
    const int argument = m_ReceivedArgs.find(ARGUMENT);
    if (m_iArgumentTick < 0 && argument >= 0 && std::abs(m_ReceivedArgs.valueAt(argument).getValue() - 0.75f) < 0.001f)
      m_iArgumentTick = ownerTick;
    std::int32_t value = 0;
    if (m_iCommandTick < 0 && getCommandRaw(COMMAND, value) && value == 42)
      m_iCommandTick = ownerTick;
    if (getCommandRaw(HEALTH, value))
      m_uHealth = std::uint32_t(value);
  }

  std::atomic<bool> m_bSetValues{false};
  std::atomic<int> m_iSetTick{-1};
  std::atomic<int> m_iSteps{0}; // the owner's step count
  std::atomic<int> m_iActiveSteps{0};
  std::atomic<double> m_fMaxError{0.0};
  std::atomic<int> m_iArgumentTick{-1};
  std::atomic<int> m_iCommandTick{-1};
  std::atomic<std::uint32_t> m_uHealth{0};
};

// The circling body with a damage component: each hit on the owner costs 0.4 of its health; the
// replica notes the owner step at which it first read a health below full.
class CDamagedCircle : public CCircleBody, public CDamage
{
public:
  static constexpr float HIT_DAMAGE = 0.4f;

  using CCircleBody::CCircleBody;
  CDamage* getDamage() override { return this; }
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    if (!CCircleBody::init(config, attr))
      return false;
    return initFromConfig(config, this);
  }
  bool deinit() override
  {
    CDamage::deinit();
    return CCircleBody::deinit();
  }
  float evaluateHealth() override { return m_fHealth; }
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override
  {
    const SHitResult result = CDamage::processHit(attacker, path, part, point, normal, velocity, key);
    m_fHealth -= HIT_DAMAGE;
    for (int i = 0; point && i < 3; ++i)
      m_HitPoint[i] = point[i];
    ++m_iHits;
    m_iHitTick = m_UpdateCount;
    return result;
  }
  void simulate(float step) override
  {
    CCircleBody::simulate(step);
    CDamage::update();
  }
  void simulateNetImage(float step) override
  {
    CCircleBody::simulateNetImage(step);
    std::int32_t value = 0;
    if (m_iLowHealthTick < 0 && isNetworkActive() && getCommandRaw(DCMD_HEALTH, value) &&
        (std::uint32_t(value) & 0xFFFFFF) < 0xFFFFFF)
    {
      m_uLowHealth = std::uint32_t(value);
      m_iLowHealthTick = getEstimatedOwnerTick(false);
    }
  }

  float m_fHealth = 1.0f;
  // The world point of the last hit; read once m_iHitTick is set.
  double m_HitPoint[3] = {};
  std::atomic<int> m_iHits{0};
  std::atomic<int> m_iHitTick{-1};
  std::atomic<int> m_iLowHealthTick{-1};
  std::atomic<std::uint32_t> m_uLowHealth{0};
};

// A static body that counts the placements it takes.
class CCountedStatic : public CStaticBody
{
public:
  CCountedStatic(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CStaticBody(gid, typeId, world) {}
  void readPlacement(CNetPacket* packet) override
  {
    CStaticBody::readPlacement(packet);
    ++m_iPlacements;
  }
  std::atomic<int> m_iPlacements{0};
};

// A command monitor that keeps the object messages its body receives.
class CMessageLog : public CCommandMonitor
{
public:
  CMessageLog() : CCommandMonitor(12, nullptr, GOT_NONE) {}
  void onObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Messages.push_back({sender, message.m_iCode});
  }
  std::vector<std::pair<int, int>> messages()
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Messages;
  }

private:
  std::mutex m_Lock;
  std::vector<std::pair<int, int>> m_Messages;
};
} // namespace ReplicationTest
