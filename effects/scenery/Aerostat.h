#pragma once
// A barrage or observation balloon: a gas envelope on a cord whose lower end is fixed at an anchor
// on the ground. The balloon flight model moves it; this object adds the lift of the remaining
// gas, the cord and its winch, contact forces, burning and bursting, the fall and the collapsed
// envelope on the ground. The anchor point goes to the replicas once on channel 1.
#include "interfaces/flightmodel/StaticObject.h"
#include "objects/Controlled.h"
#include "objects/DamageObject.h"
#include "objects/Engageable.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CNetPacket;

namespace TVK
{
class CAerostat;
class CEarth_Terrain;
} // namespace TVK

namespace SimulationSystem
{
class CAerostat : public CControlled, public CDamageCommObj, public IEngageable
{
public:
  static constexpr std::int32_t CH_ANCHOR = 1;
  static constexpr std::int32_t ANCHOR_PACKET_SIZE = 24;
  static constexpr std::int32_t HIT_MATERIAL = 10;
  static constexpr std::uint16_t IA_BALLOON = 16;
  // Lift of a cubic metre of gas at full health, N.
  static constexpr double LIFT_PER_VOLUME = 11.29;
  static constexpr float MAX_START_CORD = 1500.0f;
  static constexpr float CORD_WITHOUT_TERRAIN = 100.0f;
  static constexpr float DEATH_TIME = 45.0f;
  // Contacts below this force do no harm; above it each 700000 N takes all the health.
  static constexpr double HARMLESS_CONTACT = 150000.0;
  static constexpr double CONTACT_PER_HEALTH = 700000.0;
  static constexpr double REPAIR_LIFT = 6.5;
  static constexpr float ANCHOR_SEARCH_RADIUS = 20.0f;
  static constexpr int INFO_FLAG_PERIOD = 58;
  static constexpr const char* HOOK_NODE = "baloon_hook";
  static constexpr const char* BURST_DEBRIS = "LuaScripts\\WorldObjects\\Trash\\ExplosionBalloon.txt";

  CAerostat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CAerostat() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  void receiveNetArguments(CCommandMap& arguments) override;
  bool handleContact(const SBodyContact& contact, int count) override;
  Vec3d getWorldPosition() const override;
  CDamage* getDamage() override { return this; }

  std::int32_t getHitMaterial(const Collision::CConvex* part, const double point[3]) override;
  SHitResult processHit(std::int32_t attacker, const char* path, const Collision::CConvex* part,
                        const double point[3], const float normal[3], const float velocity[3],
                        std::int32_t key) override;
  void applyExplosion(const SExplosionInfo* explosion, const double point[3], std::int32_t attacker,
                      const Collision::CConvexInstance* convex, const double bodyPoint[3],
                      const float normal[3]) override;
  void applyDamage(float amount) override { reduceHealth(amount); }
  // Positive amounts take health, negative ones repair (a burst or fallen balloon flies again).
  void reduceHealth(float amount);

  // The winch's target, never below "CordMinLength".
  void setCordLength(float length);
  void setEngageable(bool engageable) { m_bEngageable = engageable; }
  bool isEngageable() const override { return m_bEngageable; }
  void setDeleteAfterDeath(bool remove) { m_bDeleteAfterDeath = remove; }
  void setLimitAmmo(bool limit) { m_bLimitAmmo = limit; }
  void setObservationRadius(float radius) { m_fObservationRadius = radius; }
  float getObservationRadius() const { return m_fObservationRadius; }
  float getHeightAboveSurface() const;

  bool onAnchorPacket(CNetPacket* packet);

  const TVK::CAerostat* getModel() const { return m_pModel.get(); }
  const TVK::CVector3D& getAnchor() const { return m_Anchor; }
  bool isAnchorReceived() const { return m_bAnchorReceived; }
  float getCordLength() const { return m_fCordLength; }
  float getTargetLength() const { return m_fTargetLength; }
  float getCordSpeed() const { return m_fCordSpeed; }
  float getMinLength() const { return m_fMinLength; }
  float getVolume() const { return m_fVolume; }
  float getShownHealth() const { return m_fShownHealth; }
  bool isExploded() const { return m_bExploded; }
  bool isFallen() const { return m_bFallen; }
  bool isInWater() const { return m_bInWater; }
  bool isLimitAmmo() const { return m_bLimitAmmo; }
  bool isDeletedAfterDeath() const { return m_bDeleteAfterDeath; }
  float getTipFraction() const { return m_fTip; }
  float getTipDuration() const { return m_fTipDuration; }
  float getFireLeft() const { return m_fFireLeft; }
  float getDeathTimer() const { return m_fDeathTimer; }
  float getSinkLeft() const { return m_fSinkLeft; }
  int getBurstCount() const { return m_iBursts; }
  bool isCordVisible() const { return m_bCordVisible; }
  std::int32_t getAnchorVehicle() const { return m_iAnchorVehicle; }
  // The cord force of the last step, world axes.
  const TVK::CVector3D& getCordForce() const { return m_CordForce; }

  // One winch step: L moves toward T by at most the cord speed × dt, slowed within 5 m of T.
  static float winch(float length, float target, float cordSpeed, float dt);

private:
  void readKeys(CFGREADER* config);
  bool createModel(const char* objectName);
  void burn(float dt);
  void settle(float dt);
  void applyForces(float dt);
  void takeContact(const SBodyContact& contact);
  void addPairImpulses();
  void fly(float dt);
  void touchDown(TVK::CVector3D bottom);
  void searchAnchor();
  void tieRope(CPhysicsBody* vehicle);
  void sendAnchor();
  void explode();
  void setShapeArgument(float value);
  bool computeCordAngles();
  float fireValue() const;
  float deflation() const;

  std::unique_ptr<TVK::CAerostat> m_pModel;
  std::unique_ptr<TVK::CEarth_Terrain> m_pTerrain;
  bool m_bEngageable = true;
  bool m_bLimitAmmo = true;
  bool m_bDeleteAfterDeath = false;
  bool m_bSearchAnchor = false;
  bool m_bAnchorReceived = false;
  bool m_bAnchorToSend = false;
  bool m_bCordVisible = false;
  bool m_bExploded = false;
  bool m_bFallen = false;
  bool m_bInWater = false;
  TVK::CVector3D m_Anchor;
  float m_fCordLength = 0.0f;
  float m_fTargetLength = 0.0f;
  float m_fCordSpeedKey = 10.0f;
  float m_fCordSpeed = 10.0f;
  float m_fMinLength = 50.0f;
  float m_fDeathTimer = DEATH_TIME;
  TVK::CVector3D m_GeometryCenter;
  TVK::CVector3D m_ForceCenter;
  TVK::CVector3D m_BottomPoint;
  float m_fVolume = 0.0f;
  float m_fSphereRadius = 30.0f;
  float m_fDropHeight = 10.0f;
  TVK::CVector3D m_ContactForce;
  TVK::CVector3D m_ContactMoment;
  // The impulses of the pair whose contacts are coming in, and their points about the centre
  // of mass: the pair pushes once, shared out by weight, when its last contact is in.
  std::vector<std::pair<TVK::CVector3D, TVK::CVector3D>> m_PairImpulses;
  int m_iPairSeen = 0;
  TVK::CVector3D m_CordForce;
  double m_CordAngles[2] = {0.5, 0.5};
  std::string m_sRope;
  std::string m_sExplosion;
  float m_fBurnRate = 0.2f;
  float m_fShownHealth = 1.0f;
  float m_fDeadLife = 0.7f;
  float m_fTip = 0.0f;
  float m_fTipDuration = 0.0f;
  float m_fVerticalSpeed = 0.0f;
  float m_fFireTotal = 30.0f;
  float m_fFireLeft = 30.0f;
  // Orientation frozen at touchdown; its offset holds the sinking.
  TVK::COrientation m_Pose;
  TVK::CVector3D m_PoseOffset;
  TVK::CVector3D m_GroundPoint;
  TVK::CVector3D m_TipAxis;
  float m_fSinkLeft = 0.0f;
  float m_fSinkSpeed = 0.0f;
  int m_iFlagCounter = 0;
  int m_iBursts = 0;
  float m_fObservationRadius = 0.0f;
  std::int32_t m_iAnchorVehicle = -1;
};
} // namespace SimulationSystem
