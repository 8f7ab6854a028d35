#pragma once
// Light debris objects that need no collision: a tumbling piece on a ballistic path with drag
// that lives about two seconds, and a piece that slides, settles onto the ground, drives one
// animation argument and lives a configured time.
#include "objects/PhysicsBody.h"

#include <cstdint>

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CTrash : public CPhysicsBody
{
public:
  static constexpr float MASS = 0.1f;
  static constexpr float DRAG = 0.084780015f;
  static constexpr float GRAVITY = 9.8f;
  static constexpr float SPIN_KEPT = 0.9999f;
  static constexpr float MAX_SPIN = 4.0f;
  // Seconds of life, counted in steps.
  static constexpr float LIFE = 2.0f;

  CTrash(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CTrash() override;

  // The body's init, then a random orientation and spin.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override {}
  void getWorldState(SWorldState& state) override;
  // The velocity plus uniform noise of ±spread on each axis.
  void setInitialVelocity(const Vec3f& velocity, float spread);

  const Vec3d& getPosition() const { return m_Position; }
  const Vec3f& getTrashVelocity() const { return m_Velocity; }
  const Vec3f& getSpin() const { return m_Spin; }
  const Quatf& getOrientation() const { return m_Orientation; }

private:
  float draw();

  Vec3d m_Position{};
  Quatf m_Orientation{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3f m_Velocity{};
  Vec3f m_Spin{};
};

class CTrashAnimated : public CPhysicsBody
{
public:
  // Pieces settle this high over the ground and rest below this speed once this old.
  static constexpr float GROUND_OFFSET = 0.5f;
  static constexpr float REST_SPEED = 0.1f;
  static constexpr float FREE_AGE = 0.1f;
  static constexpr float AIR_FRICTION = 0.2f;
  static constexpr float GROUND_FRICTION = 0.4f;

  CTrashAnimated(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CTrashAnimated() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override {}
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void setVelocity(const Vec3f& velocity) { m_Velocity = velocity; }

  const Vec3f& getPosition() const { return m_Position; }
  const Vec3f& getTrashVelocity() const { return m_Velocity; }
  float getLifeTime() const { return m_fLife; }
  bool isResting() const { return m_bResting; }
  std::uint32_t getRangeIndex() const { return m_uIndex; }
  float getAnimationValue() const;

private:
  double groundHeight(float x, float z) const;
  void settle(const Vec3f& previous, float& friction);

  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
  float m_fLiveTime = 10.0f;
  float m_fAnimationTime = 1.0f;
  std::int32_t m_iAnimation = 63760;
  std::int32_t m_iRanges = 1;
  std::uint32_t m_uIndex = 0;
  float m_fMin = 0.01f;
  float m_fMax = 0.99f;
  float m_fOffset = 0.0f;
  Vec3f m_Position{};
  Vec3f m_Velocity{};
  float m_fLife = 0.0f;
  bool m_bResting = false;
};
} // namespace SimulationSystem
