#pragma once
// An explosion that is a world object of its own rather than a batch record: it replicates its
// place, direction and delay once on channel 8, waits out its delay, then animates, sounds and
// starts its blast wave in the atmosphere, and leaves after its live time (replicas a second
// later).
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <memory>

#include "interfaces/flightmodel/Result.h"

namespace MissionManagerSpace
{
class DBLandscape;
}

namespace TVK
{
class CRSEArtilleryExplosionManager;
class CRSEExplosion;
class CVector3D;
struct SRSEExplosionParameters;
} // namespace TVK

namespace SimulationSystem
{
class CExplosion : public CPhysicsBody
{
public:
  static constexpr int CH_EXPLOSION = 8;
  static constexpr int PACKET_SIZE = 28;
  static constexpr std::int32_t FLASH_COMMAND = 5397;
  static constexpr std::int32_t POWER_COMMAND = 5398;
  static constexpr float FLASH_VALUE = 0.75f;
  // The model's age until the owner places the explosion.
  static constexpr double UNBORN_AGE = -100.0;
  // Replicas stay this much longer than the owner.
  static constexpr double REPLICA_GRACE = 1.0;

  CExplosion(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CExplosion() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void initSound() override;
  void prepareSoundArguments(float step) override;
  void simulateNetImage(float step) override;
  void processNetPosition(SWorldState& state) override;
  void receiveNetArguments(CCommandMap& arguments) override;

  bool onExplosionPacket(CNetPacket* packet);
  // The model's parameters, where the owner places the explosion; null without a model.
  TVK::SRSEExplosionParameters* getParameters();
  float getRadius() const { return m_fRadius; }
  float getAnimationValue() const;
  std::int32_t getAnimation() const { return m_iAnimation; }
  std::int32_t getVariantCount() const { return m_iVariants; }
  std::uint32_t getVariant() const { return m_uVariant; }
  float getExplosionPower() const { return m_fExplosionPower; }
  bool isReceived() const { return m_bReceived; }
  bool isBlastWaveStarted() const { return m_bBlastWaveStarted; }

  // The artillery turrets' barrage manager, held by the turret: made with the seed and then given
  // the turret's dispersions along and across the line of fire.
  static void createArtilleryManager(TVK::CRSEArtilleryExplosionManager*& holder, std::uint32_t seed, float alongX,
                                     float acrossZ);
  static void destroyArtilleryManager(TVK::CRSEArtilleryExplosionManager*& holder);
  // The burst point of a shell from `from` at `to`; reported and 16 without a manager.
  static TVK::RESULT getArtilleryExplosionPos(TVK::CRSEArtilleryExplosionManager* holder, const TVK::CVector3D& from,
                                              const TVK::CVector3D& to,
                                              const MissionManagerSpace::DBLandscape* landscape, TVK::CVector3D& out);

private:
  void sendExplosionPacket();
  void fillState(SWorldState& state) const;
  void setRoll(const float direction[3]);

  std::unique_ptr<TVK::CRSEExplosion> m_pModel;
  bool m_bReceived = false;
  bool m_bStateTaken = false;
  bool m_bSendPending = false;
  bool m_bBlastWaveStarted = false;
  float m_fRadius = 0.0f;
  float m_fExplosionPower = 0.0f;
  std::int32_t m_iAnimation = 63700;
  std::int32_t m_iVariants = 1;
  std::uint32_t m_uVariant = 0;
  float m_fStart = 0.01f;
  float m_fEnd = 0.99f;
  float m_fStep = 0.0f;
  // Rows: the explosion's axes.
  float m_Roll[3][4] = {};
};
} // namespace SimulationSystem
