#pragma once
// What a body that hangs under a parachute keeps of it: the canopy's parameters from the body's
// "parachute" block, the canopy's own point mass, the slings and radius as they pay out and open,
// and where the slings meet the body. The visible canopy object only follows; the body applies
// the forces.
#include "objects/WorldState.h"

#include <cstdint>
#include <string>
#include <typeinfo>

class CFGREADER;

namespace SimulationSystem
{
class CPhysicsBody;

// The visible canopy as its hanging body sees it.
class IParachuteCanopy
{
public:
  enum ECanopyState
  {
    CS_NEW = 0,
    CS_OPEN = 1,
    CS_CLOSING = 2,
    CS_DAMAGED = 3,
    CS_DAMAGED_CLOSING = 4,
  };
  virtual ~IParachuteCanopy() = default;
  virtual void setOwner(std::int32_t id) = 0;
  virtual std::int32_t getCanopyState() const = 0;
  virtual bool isCanopyDamaged() const = 0;
};

class CParachuteHook
{
public:
  // ½ × sea-level air density × π × the drag coefficient of a round canopy.
  static constexpr double CANOPY_DRAG = 2.261946953292435;
  // The slings must be this share of their full length before the canopy fills.
  static constexpr float SLINGS_FILL_SHARE = 0.9f;

  virtual ~CParachuteHook() = default;
  // The world point where the slings meet the body.
  virtual Vec3d getHookPoint() const { return {}; }

  // Reads the "parachute" block; without one nothing changes.
  void readConfig(CFGREADER* config);
  // Pays the slings out and, once they are nearly out, fills the canopy; a torn canopy keeps only
  // its smallest radius.
  void growCanopy(float dt, bool damaged);
  // The canopy's drag for its velocity through the air.
  Vec3d canopyDrag(const Vec3d& air) const;
  // Makes the visible canopy of `VisibleParachute` at the body's position for it; null without one
  // or when the configuration makes something else, which is removed again.
  IParachuteCanopy* createCanopy(CPhysicsBody& body);
  // The canopy object made for the body, while it is in the world.
  IParachuteCanopy* findCanopy(const CPhysicsBody& body) const;
  bool hasCanopyObject() const { return m_iCanopyId >= 0; }
  // The world removes the canopy object made for the body, which forgets it.
  void removeCanopy(CPhysicsBody& body);

  // The canopy's mass, kg.
  void setParachuteMass(float mass) { m_fLoad = mass; }
  float getParachuteMass() const { return m_fLoad; }
  bool isParachuteConfigured() const { return m_bConfigured; }

  const std::string& getVisibleParachute() const { return m_sVisibleParachute; }
  float getMaxRad() const { return m_fMaxRad; }
  float getMinRad() const { return m_fMinRad; }
  float getMaxSlings() const { return m_fMaxSlings; }
  float getSlingsDuration() const { return m_fSlingsDuration; }
  float getPDuration() const { return m_fPDuration; }
  float getMaxOpeningTension() const { return m_fMaxOpeningTension; }
  const Vec3f& getSlingsAttach() const { return m_SlingsAttach; }
  float getSlings() const { return m_fSlings; }
  float getCanopyRadius() const { return m_fRadius; }
  const Vec3d& getCanopyPosition() const { return m_CanopyPosition; }
  const Vec3f& getCanopyVelocity() const { return m_CanopyVelocity; }

protected:
  // The slings' point on the body through its world matrix.
  Vec3d hookPointOf(const CPhysicsBody& body) const;
  // The canopy at the body as it opens: one sling out, the smallest radius.
  void startCanopy(const Vec3d& position, const Vec3f& velocity);

  Vec3d m_CanopyPosition{};
  Vec3f m_CanopyVelocity{};
  float m_fSlings = 0.0f;
  float m_fRadius = 0.0f;
  float m_fLoad = 0.0f;

private:
  std::string m_sVisibleParachute;
  float m_fMaxRad = 2.9f;
  float m_fMinRad = 0.5f;
  float m_fMaxSlings = 6.0f;
  float m_fSlingsDuration = 1.0f;
  float m_fPDuration = 0.3f;
  float m_fMaxOpeningTension = 10.0f;
  Vec3f m_SlingsAttach{0.0f, 0.5f, 0.0f};
  bool m_bConfigured = false;
  std::int32_t m_iCanopyId = -1;
  // The canopy's cast, kept while the world answers the same object for its id.
  mutable const void* m_pCanopyObject = nullptr;
  mutable const std::type_info* m_pCanopyType = nullptr;
  mutable IParachuteCanopy* m_pCanopy = nullptr;
};
} // namespace SimulationSystem
