#pragma once
// A part that broke off an aircraft flies on its own flight-model aeroplane, in fine sub-steps
// while young or near the ground, throws a puff of splinters where a big piece breaks off, and
// leaves after a life that grows with its size.
// PLACEHOLDER: the inherited exterior record, its effect fades, the dust on impact and the
// contact handler with its airscrew strikes wait for the aircraft's exterior shape animation.
#include "objects/ObjectAttr.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TVK
{
class CAeroplane;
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
};

class CAeroplaneFragment : public CPhysicsBody
{
public:
  CAeroplaneFragment(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CAeroplaneFragment() override;

  // Takes the init data's aeroplane (cleared there) and sets it up from the debris. False without
  // an aeroplane or when the debris does not fit it; the aeroplane is then deleted.
  bool initFragment(SFragmentInitData& data);
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;

  void setOwnerValue(std::int32_t owner) { m_iOwner = owner; }
  std::int32_t getOwnerValue() const { return m_iOwner; }
  const TVK::CAeroplane* getFragmentAeroplane() const { return m_pAeroplane.get(); }
  int getPlaneType() const { return m_iPlaneType; }
  double getLifeTime() const { return m_dLife; }
  // 20 s, and up to 40 s more for a piece of 5 m or more.
  double getLifeLimit() const;
  float getInternalStep() const { return m_fInternalStep; }
  int getLastSubSteps() const { return m_iSubSteps; }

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

private:
  void followAeroplane();
  void spawnSplinters(const TVK::SDebris& debris);
  float chooseInternalStep(float step) const;

  std::unique_ptr<TVK::CAeroplane> m_pAeroplane;
  std::int32_t m_iOwner = 0;
  int m_iPlaneType = 0;
  double m_dLife = 0.0;
  double m_dDebrisTimer = 0.0;
  float m_fInternalStep = 0.02f;
  int m_iSubSteps = 0;
};
} // namespace SimulationSystem
