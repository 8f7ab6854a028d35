#pragma once
// Debris of the batch pools: tumbling pieces under gravity and quadratic drag that live a fixed
// time, and pieces that fly, land on the ground and play an animation argument over their life.
#include "effects/batch/BatchClasses.h"

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace SimulationSystem
{
class CBatchTrash : public TBatchClass<CBatchTrash, 14, SBatchTrashRecord::SIZE, 8192>
{
public:
  static constexpr float DRAG_FACTOR = -0.9420001f;
  static constexpr float GRAVITY = 9.8f;
  static constexpr float SPIN_KEPT = 0.9999f;
  static constexpr float MAX_SPIN = 4.0f;

  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchTrash"; }
  bool initFromConfig(CFGREADER* config) override;
  bool initObject(SBatchObject* record) override;
  bool stepObject(float dt, SBatchObject* record) override;
  void updateObjects(float dt) override;

  float getMass() const { return m_fMass; }
  float getRadius() const { return m_fRadius; }
  float getLifetime() const { return m_fLifetime; }
  float getHorizontalFriction() const { return m_fHorizFriction; }

private:
  bool step(float dt, SBatchTrashRecord& record);

  float m_fMass = 0.1f;
  float m_fRadius = 0.2f;
  float m_fLifetime = 2.0f;
  float m_fHorizFriction = 1.0f;
};

class CBatchTrashAnimated : public TBatchClass<CBatchTrashAnimated, 14, SBatchTrashAnimatedRecord::SIZE, 1024>
{
public:
  // Pieces land this high over the ground and stop below this speed.
  static constexpr float LANDING_HEIGHT = 0.1f;
  static constexpr float REST_SPEED = 0.1f;
  // Neither drag nor gravity acts on a piece younger than this.
  static constexpr float FREE_AGE = 0.1f;
  static constexpr int LANDSCAPE_MODE = 6;

  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchTrashAnimated"; }
  bool initFromConfig(CFGREADER* config) override;
  bool initObject(SBatchObject* record) override;
  bool stepObject(float dt, SBatchObject* record) override;
  void updateObjects(float dt) override;

  float getLiveTime() const { return m_fLiveTime; }
  std::int32_t getAnimation() const { return m_iAnimation; }
  std::int32_t getVariantCount() const { return m_iVariants; }
  float getStartValue() const { return m_fStartValue; }
  float getEndValue() const { return m_fEndValue; }
  float getVariantStep() const { return m_fVariantStep; }

private:
  bool step(float dt, SBatchTrashAnimatedRecord& record);
  void fly(float dt, SBatchTrashAnimatedRecord& record) const;
  double groundHeight(double x, double z) const;
  const MissionManagerSpace::DBLandscape* landscape() const;

  float m_fLiveTime = 10.0f;
  float m_fAnimationTime = 1.0f;
  std::int32_t m_iAnimation = 63760;
  float m_fDrag = 0.2f;
  float m_fGFactor = 9.8f;
  std::int32_t m_iVariants = 1;
  float m_fStartValue = 0.01f;
  float m_fEndValue = 0.99f;
  float m_fVariantStep = 0.0f;
  // The world's ground, looked up once per step of all records.
  const MissionManagerSpace::DBLandscape* m_pLandscape = nullptr;
};
} // namespace SimulationSystem
