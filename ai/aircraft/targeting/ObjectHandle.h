#pragma once
// The AI names other objects by (world, id) and resolves them at every use, checking the kind as
// it does so; a vanished object reads as destroyed. The typed resolvers answer the body whose type
// code matches: the aircraft, balloon and ground classes live above the libraries that call these.
#include "objects/WorldState.h"

#include <cstdint>

namespace SimulationSystem
{
class CGameObject;
class CPhysicsBody;
class CSharedGroup;
class CStaticBlock;
class IObjectWorld;

// The body command that holds its shared group's id (-1 none); its command monitor sets it.
constexpr std::int32_t GROUP_COMMAND = 10000;

struct ObjectHandle
{
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

  IObjectWorld* m_pWorld = nullptr;
  std::uint32_t m_uId = NONE;

  CGameObject* resolve() const;
  CPhysicsBody* getPhysicsBody() const;
  CPhysicsBody* getPlane() const;
  CPhysicsBody* getAerostat() const;
  // Vehicles and tanks.
  CPhysicsBody* getVehicle() const;
  // Ships and submarines.
  CPhysicsBody* getShip() const;
  CPhysicsBody* getStaticVehicle() const;
  CStaticBlock* getStaticBlock() const;
  CPhysicsBody* getPhysPlatform() const;
  // Any body of the anti-aircraft detail type, whatever its type code.
  CPhysicsBody* getAAAObject() const;

  // The first kind that matches picks the test; any other kind counts as destroyed.
  bool isTargetDestroyed() const;

  // Zero when the handle names no body.
  Vec3f getPosition() const;
  Vec3f getVelocity() const;
  // Ships: their velocity; other bodies: the forward axis of their orientation (not normalised).
  Vec3f getAxis() const;
  // An aircraft in flight, or any balloon.
  bool isFlying() const;
  // False when the handle names nothing; the kind's Engageable setting where it has one, else true.
  bool isEngageable() const;
};

// Destroyed when null, disabled, not network-active, or at most the kind's health threshold.
bool isPlaneDestroyed(const CPhysicsBody* plane);
bool isAerostatDestroyed(const CPhysicsBody* aerostat);
bool isVehicleDestroyed(const CPhysicsBody* vehicle);
bool isShipDestroyed(const CPhysicsBody* ship);
// 0.49, not 0.5.
bool isStaticBlockDestroyed(const CPhysicsBody* block);
bool isPhysPlatformDestroyed(const CPhysicsBody* platform);

// 10 m/s or more, or 10 m or more above the ground.
bool isPlaneFlying(const CPhysicsBody* plane);
// The shared group in the body's group command; only for the target kinds.
CSharedGroup* getObjectGroup(const CPhysicsBody* body);
CSharedGroup* getGroupOfObject(const CPhysicsBody* body);
// The class of the ground-target scoring: the detail type first (AAA 5, artillery 2), then the kind.
std::int32_t getTargetClass(const CGameObject* object);
} // namespace SimulationSystem
