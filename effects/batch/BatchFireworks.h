#pragma once
// Signal rockets and similar pyrotechnics: a boost along the launch vector until it has given its
// speed, then a ballistic fall, a flickering light and a fading smoke.
#include "effects/batch/BatchClasses.h"
#include "objects/BatchObject.h"

#include <cstdint>

namespace SimulationSystem
{
struct SBatchFireworksRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = BATCH_FIREWORKS_SIZE;

  // The boost's direction, and the speed it gives.
  float m_Launch[3];
  float m_Velocity[3];
  std::uint8_t m_Unused104[8];
  std::uint8_t m_uHoldOrientation;
  std::uint8_t m_Unused113[7];
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SBatchFireworksRecord, m_Launch) == 80 && offsetof(SBatchFireworksRecord, m_Velocity) == 92 &&
              offsetof(SBatchFireworksRecord, m_uHoldOrientation) == 112);
#pragma GCC diagnostic pop
static_assert(sizeof(SBatchFireworksRecord) == SBatchFireworksRecord::SIZE);

class CBatchRocketFireworks : public TBatchClass<CBatchRocketFireworks, 39, SBatchFireworksRecord::SIZE, 8192>
{
public:
  static constexpr std::int16_t LIGHT_ARG = 101;
  static constexpr float GRAVITY = 9.8f;
  // The smoke fades out over this share of the life.
  static constexpr float SMOKE_SHARE = 0.9f;

  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CBatchRocketFireworks"; }
  bool initFromConfig(CFGREADER* config) override;
  bool initObject(SBatchObject* record) override;
  bool stepObject(float dt, SBatchObject* record) override;
  void updateObjects(float dt) override;

  // Sets the launch vector; the velocity becomes the start velocity when given, else the unit
  // launch vector.
  void launch(SBatchFireworksRecord* record, const float launch[3], const float* velocity) const;

  std::int16_t getSmokeArg() const { return m_iSmokeArg; }
  float getAccel() const { return m_fAccel; }
  float getLifetime() const { return m_fLifetime; }
  bool getHoldOrientation() const { return m_bHoldOrientation; }

private:
  bool stepFirework(float dt, SBatchFireworksRecord& record);

  std::int16_t m_iSmokeArg = 50210;
  float m_fAccel = 150.0f;
  float m_fMass = 0.1f;
  float m_fRadius = 0.2f;
  float m_fLifetime = 2.0f;
  float m_fHorizFriction = 1.0f;
  bool m_bHoldOrientation = false;
};

// The orientation (quaternion x, y, z, w) whose forward axis is w: the side axis horizontal and
// square to it, (0, 0, 1) when w has no horizontal part.
void fireworksOrientation(const float w[3], float out[4]);
} // namespace SimulationSystem
