#pragma once
// A body that stands still on the ground (statics, airfields, flags, triggers): instead of the
// position stream it replicates one placement block, sent after a change, and reports an
// unmovable mass. Its damage component names the damaged part of a composite static.
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"

#include <cstdint>
#include <string>

namespace SimulationSystem
{
// The replicated placement: world matrix (row 3 the position) and orientation quaternion.
struct SStaticPlacement
{
  double m_Matrix[16];
  float m_Quaternion[4];
};
static_assert(sizeof(SStaticPlacement) == 144, "the placement is replicated byte for byte");

class CStaticBody : public CPhysicsBody, public CDamage
{
public:
  static constexpr int CH_PLACEMENT = 27;
  // Placement block and the enabled byte.
  static constexpr int PLACEMENT_PACKET_SIZE = int(sizeof(SStaticPlacement)) + 1;
  // What the physics sees of a body that never moves.
  static constexpr float IMMOVABLE_MASS = 1e15f;
  // Landscape query flags of the ground height under a static.
  static constexpr unsigned HEIGHT_QUERY_FLAGS = 6;

  CStaticBody(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world, std::int32_t objectType = GOT_STATIC);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  // The world's step; the damage component's runs inside simulate.
  using CPhysicsBody::update;
  void setEnabled(bool enabled) override;
  void initNetChannels() override;
  // Heading from the orientation, height from the landscape; the given y is not used. Sends
  // nothing by itself.
  bool setPosition(double x, double y, double z) override;
  void simulate(float step) override;
  void getWorldState(SWorldState& state) override;
  // A replica's state is its placement.
  void processNetPosition(SWorldState& state) override { getWorldState(state); }
  void receiveNetArguments(CCommandMap&) override {}
  void writePositionPacket(SWorldState&) override {}
  // The shapes move once, at the first sync.
  void syncCollisionShapes(const Vec3d* point, float radius, const Vec3f* reference) override;
  // The second angle is the heading about the vertical axis.
  void setOrientation(float a, float b, float c, float d) override;
  // Contacts of an immovable body are not recorded.
  void recordCollisionWith(const SBodyContact&, float) override {}
  CDamage* getDamage() override { return this; }

  virtual void markPlacementDirty() { m_PlacementDirty = 1; }
  virtual void writePlacement(CNetPacket* packet);
  virtual void readPlacement(CNetPacket* packet);
  // "object_name" of the damageable static's configuration with "[id,part]"; the body's own
  // name when the id is no damageable static.
  virtual std::string getSubObjectName(std::int32_t missionObject, std::int16_t part);
  virtual void logEvent(std::int32_t attacker, std::int32_t target, const double position[3],
                        std::int32_t subObject, std::int16_t part);
  virtual void sendHitEvent(std::int32_t attacker, std::int32_t target, float damage, const double position[3],
                            std::int32_t subObject, std::int16_t part);
  using CDamage::sendHitEvent;

  void sendPlacement();
  const SStaticPlacement& getPlacement() const { return m_Placement; }
  bool isPlacementDirty() const { return m_PlacementDirty != 0; }
  float getHeading() const { return m_Orientation[1]; }
  // The placing mission object's angles; the second is the heading.
  float getOrientationAngle(int index) const { return m_Orientation[index]; }

protected:
  // Writes the placement at that point, turned by the heading.
  void placeAt(double x, double y, double z);

private:
  bool onPlacementPacket(CNetPacket* packet);

  std::uint8_t m_PlacementDirty = 1;
  float m_Orientation[4] = {};
  SStaticPlacement m_Placement;
};

// Rotation quaternion (x, y, z, w) of a row-major 4×4 rotation matrix.
void quaternionFromMatrix(const float m[16], float out[4]);
} // namespace SimulationSystem
