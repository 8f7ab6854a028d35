#pragma once
// The visible parachute canopy: a light object without physics of its own that hangs over the body
// whose slings hold it (its owner), opens, tears, collapses onto the ground after the landing and
// leaves with its owner. Channel 4 tells the replicas whose canopy it is and whether it is torn.
#include "objects/Damage.h"
#include "objects/ParachuteHook.h"
#include "objects/PhysicsBody.h"

#include <memory>
#include <typeinfo>

class CNetPacket;

namespace SimulationSystem
{
class CCharacterAnimator;
class CWindForce;

class CParachute : public CPhysicsBody, public CDamage, public IParachuteCanopy
{
public:
  static constexpr std::int32_t CH_CANOPY = 4;
  static constexpr std::int32_t CANOPY_PACKET_SIZE = 35;
  static constexpr std::int32_t HIT_MATERIAL = 10;
  static constexpr float HIT_DAMAGE = 0.125f;
  // The trailing point stays within this distance of the attachment point.
  static constexpr double MAX_TRAIL = 6.0;
  // An owner slower than this has landed.
  static constexpr float LANDED_SPEED = 1.0f;
  static constexpr std::uint16_t IA_CANOPY = 0x200;

  CParachute(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CParachute() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void preProcessNetworkData(float step) override;
  void processNetPosition(SWorldState& state) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  void recordCollisionWith(const SBodyContact& contact, float totalWeight) override;
  CDamage* getDamage() override { return this; }

  std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]) override;
  float evaluateHealth() override { return m_fIntegrity; }
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;

  void setOwner(std::int32_t id) override;
  std::int32_t getCanopyState() const override { return m_iState; }
  bool isCanopyDamaged() const override { return m_Damaged != 0; }

  std::int32_t getOwnerId() const { return m_iOwnerId; }
  float getIntegrity() const { return m_fIntegrity; }
  float getMaxCloseTime() const { return m_fMaxCloseTime; }
  float getStringsLength() const { return m_fStringsLength; }
  float getRadius() const { return m_fRadius; }
  std::int32_t getOrientationAxe() const { return m_iOrientationAxe; }
  const Vec3d& getPosition() const { return m_Position; }
  const Vec3d& getTrailingPoint() const { return m_Trail; }
  const Math::Matrix<3, float>& getAxes() const { return m_Axes; }
  const Vec3f& getCanopyVelocity() const { return m_Velocity; }
  bool isSettled() const { return m_bSettled; }
  CCharacterAnimator* getAnimator() const { return m_pAnimator.get(); }

  // The channel-4 record.
  void writeCanopyPacket(CNetPacket& packet) const;
  bool readCanopyPacket(CNetPacket& packet);

private:
  // The owner as the state step sees it: the body, its hook and wind parts.
  struct SOwner
  {
    CPhysicsBody* m_pBody = nullptr;
    const CParachuteHook* m_pHook = nullptr;
    const CWindForce* m_pWind = nullptr;
  };
  void stateStep(const SOwner& owner, float dt);
  void follow(const SOwner& owner, const Vec3f& velocity, float dt);
  void collapse(float dt);
  void play(const char* name);
  bool onCanopyPacket(CNetPacket* packet);
  SOwner findOwner() const;

  std::int32_t m_iOwnerId = -1;
  // The owner's casts, kept while the world answers the same object for its id.
  mutable const CGameObject* m_pOwnerObject = nullptr;
  mutable const std::type_info* m_pOwnerType = nullptr;
  mutable SOwner m_Owner;
  std::unique_ptr<CCharacterAnimator> m_pAnimator;
  float m_fLastStep = 0.0f;
  std::int32_t m_iState = CS_NEW;
  std::uint8_t m_Damaged = 0;
  float m_fIntegrity = 1.0f;
  bool m_bClosePlayed = false;
  bool m_bSettled = false;
  float m_fCollapseAngle = 0.0f;
  float m_fTurnedAngle = 0.0f;
  float m_fCollapseSpeed = 0.0f;
  float m_fMaxCloseTime = 5.0f;
  float m_fStringsLength = 8.4f;
  float m_fRadius = 3.4f;
  std::int32_t m_iOrientationAxe = 0;
  unsigned m_uLandscapeMode = 5;
  Math::Matrix<3, float> m_Axes = Math::Matrix<3, float>::identity();
  Vec3d m_Position{};
  Vec3d m_Trail{};
  Vec3f m_Velocity{};
};
} // namespace SimulationSystem
