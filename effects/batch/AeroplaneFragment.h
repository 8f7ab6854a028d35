#pragma once
// LEAST (waits for the explosion world object, batch debris, static emitter, aircraft fragments
// and debris pieces issue): a part that broke off an aircraft flies on its own flight-model
// aeroplane, falls, and leaves the world once it reaches the ground.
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

  void setOwnerValue(std::int32_t owner) { m_iOwner = owner; }
  std::int32_t getOwnerValue() const { return m_iOwner; }
  const TVK::CAeroplane* getFragmentAeroplane() const { return m_pAeroplane.get(); }
  int getPlaneType() const { return m_iPlaneType; }

private:
  void followAeroplane();
  bool onGround() const;

  std::unique_ptr<TVK::CAeroplane> m_pAeroplane;
  std::int32_t m_iOwner = 0;
  int m_iPlaneType = 0;
};
} // namespace SimulationSystem
