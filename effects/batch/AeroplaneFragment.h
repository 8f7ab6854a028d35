#pragma once
// A part that broke off an aircraft flies on its own flight-model aeroplane, in fine sub-steps
// while young or near the ground, throws a puff of splinters where a big piece breaks off, lets
// the smoke and fire it inherited die away, raises dust once where it strikes the ground, keeps
// its broken airscrews dangerous, and leaves after a life that grows with its size.
#include "effects/batch/FragmentExterior.h"
#include "objects/ObjectAttr.h"
#include "objects/PhysicsBody.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace TVK
{
class CAeroplane;
class CDynamicBody;
class CEarth_Terrain;
class CVector3D;
class IAtmosphere;
struct SDebris;
} // namespace TVK

namespace SimulationSystem
{
// What an aircraft hands the fragment of one of its parts.
struct SFragmentInitData
{
  // Replaces the first byte of the creation flags.
  static constexpr std::uint8_t CREATION_KIND = 7;

  IObjectWorld* m_pWorld = nullptr;
  // The aircraft's "Fragment" value.
  std::string m_sConfigPath;
  SObjectAttr m_Attr;
  // Only while one part is being made into a fragment.
  const TVK::SDebris* m_pDebris = nullptr;
  TVK::CAeroplane* m_pAeroplane = nullptr;
  std::int32_t m_iOwner = 0;
  std::string m_sSkin;
  int m_iPlaneType = 0;
  int m_iEngines = 0;
  // The aircraft's effects as they stood when the part broke off, and its exterior code; taken by
  // the fragment (cleared here).
  SFragmentEffects m_Effects;
  std::unique_ptr<IFragmentExterior> m_pExterior;
};

// What one flight-model item gathers from contacts between two steps, and the partner part it
// clings to after a slow touch.
struct SFragmentItemContact
{
  double m_Force[3] = {};
  double m_Moment[3] = {};
  bool m_bForce = false;
  bool m_bMoment = false;
  const Collision::CConvexInstance* m_pPartner = nullptr;
  double m_LocalPoint[3] = {};
  double m_WorldPoint[3] = {};
  double m_PartnerPoint[3] = {};
  double m_PartnerWorldPoint[3] = {};
  double m_Drift[3] = {};
  double m_dDrift = 0.0;

  void clearSticking();
};

class CAeroplaneFragment : public CPhysicsBody
{
public:
  CAeroplaneFragment(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CAeroplaneFragment() override;

  // Takes the init data's aeroplane and exterior (cleared there) and sets it up from the debris.
  // False without an aeroplane or when the debris does not fit it; the aeroplane is then deleted.
  bool initFragment(SFragmentInitData& data);
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void getWorldState(SWorldState& state) override;
  // A contact on one of its parts: the partner's stored response or its own, airscrew strikes
  // either way, gathered on the part's item for the next step.
  bool handleContact(const SBodyContact& contact, int count) override;

  // Impulses (N s, world axes) on an item until the next step; the force at a world point also
  // turns the item about its position. Items 0..199; others are refused (21).
  TVK::RESULT addExternalForce(int item, const double point[3], const double impulse[3]);
  TVK::RESULT addExternalMoment(int item, const double impulse[3]);

  void setOwnerValue(std::int32_t owner) { m_iOwner = owner; }
  std::int32_t getOwnerValue() const { return m_iOwner; }
  const TVK::CAeroplane* getFragmentAeroplane() const { return m_pAeroplane.get(); }
  int getPlaneType() const { return m_iPlaneType; }
  double getLifeTime() const { return m_dLife; }
  // 20 s, and up to 40 s more for a piece of 5 m or more.
  double getLifeLimit() const;
  float getInternalStep() const { return m_fInternalStep; }
  int getLastSubSteps() const { return m_iSubSteps; }
  const SFragmentEffects& getEffects() const { return m_Effects; }
  const SFragmentItemContact& getItemContact(int item) const { return m_Contacts[std::size_t(item)]; }
  double getForceWeight() const { return m_dForceWeight; }
  double getDebrisTimer() const { return m_dDebrisTimer; }
  bool isBurning() const { return m_bBurning; }
  bool isDustSpawned() const { return m_bDust; }
  bool isReconnected() const { return m_bReconnected; }

  // The fades: an intensity running down to 0 over the shut-off time, its value shown by the
  // aircraft's smoke curve (smoke form) or effect curve. 5 with nothing to fade.
  TVK::RESULT decreaseEngineFX(int engine, double shutOff, double dt, bool flying, double switchTAS, double& tas,
                               double& wind, double& intensity, double& output, bool smoke);
  TVK::RESULT decreaseFX(double shutOff, double dt, bool flying, double switchTAS, double& tas, double& intensity,
                         double& output);

  static constexpr int MAX_ITEMS = 200;
  static constexpr float FINE_STEP = 0.004f;
  static constexpr double FINE_TIME = 1.0;
  static constexpr double NEAR_GROUND = 1.0;
  static constexpr double BASE_LIFE = 20.0;
  static constexpr double SIZE_LIFE = 40.0;
  static constexpr double LIFE_PER_METRE = 0.2;
  // Pieces larger and heavier than these throw splinters as they break off.
  static constexpr double PUFF_DISTANCE = 2.0;
  static constexpr double PUFF_MASS = 20.0;
  static constexpr const char* SPLINTERS = "LuaScripts/WorldObjects/Trash/BatchTrashPlane.txt";
  // Fade times: smoke, fire, and the rest (shorter while burning).
  static constexpr double SMOKE_FADE = 10.0;
  static constexpr double FIRE_FADE = 20.0;
  static constexpr double BURNING_FADE = 3.0;
  static constexpr double FLYING_TIME = 3.0;
  static constexpr float DUST_DURATION = 0.5f;
  // Splinters from contacts at most this often.
  static constexpr double DEBRIS_INTERVAL = 0.1;

private:
  void followAeroplane();
  void spawnSplinters(const TVK::SDebris& debris);
  void spawnSplinters(const double point[3], const TVK::CVector3D& velocity);
  float chooseInternalStep(float step) const;
  void runSubSteps(float step);
  void fadeEffects();
  void raiseDust();
  void collisionSimulate();
  void animationInit() const;
  const char* modelName() const;
  std::int32_t calcTrueAirSpeedAndWindComponent(const TVK::CVector3D& offset, double& tas, double& wind) const;
  std::int32_t calcEngineTrueAirSpeedAndWindComponent(int engine, double& tas, double& wind) const;
  // The contact's parts (FragmentContact.cpp).
  bool processContact(SBodyContact& contact);
  void strikeWithAirscrews(SBodyContact& contact, double speed, TVK::CVector3D& velocity);
  TVK::RESULT collisionByAirscrew(const Collision::CConvexInstance* part, const TVK::CAirscrew* airscrew);
  TVK::RESULT damageAirscrew(int k, double speed, double coefficient);
  void respond(SBodyContact& contact, int item, double speed, TVK::CVector3D& force, TVK::CVector3D& moment);
  void stick(const SBodyContact& contact, int item, double speed, double normal, TVK::CVector3D& force,
             TVK::CVector3D& moment);

  std::unique_ptr<TVK::CAeroplane> m_pAeroplane;
  TVK::CDynamicBody* m_pDynamicBody = nullptr;
  const TVK::IAtmosphere* m_pAtmosphere = nullptr;
  std::unique_ptr<TVK::CEarth_Terrain> m_pTerrain;
  std::unique_ptr<IFragmentExterior> m_pExterior;
  mutable SFragmentEffects m_Effects;
  std::array<SFragmentItemContact, MAX_ITEMS> m_Contacts{};
  double m_dForceWeight = 0.0;
  double m_dMomentWeight = 0.0;
  std::int32_t m_iOwner = 0;
  int m_iPlaneType = 0;
  double m_dLife = 0.0;
  double m_dDebrisTimer = 0.0;
  float m_fInternalStep = 0.02f;
  int m_iSubSteps = 0;
  mutable bool m_bAnimationInit = false;
  bool m_bReconnected = false;
  mutable bool m_bBurning = false;
  bool m_bDust = false;
};
} // namespace SimulationSystem
