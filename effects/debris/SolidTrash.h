#pragma once
// Rigid debris with real ground and body contacts: a piece that spins, shows one of a few
// picture variants, runs one timed animation and goes some seconds after it first lands; it may
// be cloned once to every peer, which then simulate it themselves. A piece made of named parts
// splits into one piece per part. A process-wide count of live pieces caps how many exist.
#include "objects/PartDebris.h"
#include "objects/SolidBody.h"

#include <cstdint>
#include <map>
#include <vector>

namespace SimulationSystem
{
class CSolidTrash : public CSolidBody
{
public:
  static constexpr std::int32_t GROUP = 13;
  static constexpr std::int32_t MASK = 32;
  // Every bit but the wires' one.
  static constexpr std::int32_t COLLIDE_GROUP = -65;
  static constexpr std::int32_t LIVE_LIMIT = IPartDebris::LIVE_LIMIT;
  static constexpr int CH_CLONE = 26;
  // Position, velocity, orientation and the argument count; then four bytes per argument.
  static constexpr int CLONE_HEAD = 3 * 8 + 3 * 2 + 4 * 2 + 1;
  static constexpr int CLONE_ARGUMENT = 4;
  static constexpr std::int32_t UPDATES_PER_SECOND = 50;
  // Removal after the terrain is touched, whatever the delay: 8 s.
  static constexpr std::int32_t GROUND_REMOVAL = 400;
  static constexpr float MAX_DELAY = 120.0f;
  // The kind of a rope's constraint contact.
  static constexpr std::int32_t LINK_CONTACT = 6;

  CSolidTrash(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CSolidTrash() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  void initNetChannels() override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void preProcessNetworkData(float) override {}
  void processNetPosition(SWorldState&) override {}
  void receiveNetArguments(CCommandMap&) override {}
  bool handleContact(const SBodyContact& contact, int count) override;
  // The pair's forces went in with its last contact (applyPairForces): only the record is kept.
  void recordCollisionWith(const SBodyContact& contact, float totalWeight) override
  {
    CPhysicsBody::recordCollisionWith(contact, totalWeight);
  }
  using CSolidBody::setOrientation;
  void setOrientation(float a, float b, float c, float) override { setOrientation(a, b, c); }
  // The piece meets the terrain as the sphere of its shape.
  void collectGroundContacts(float dt) override;
  void generateContacts(float dt, std::vector<SSolidContact>& contacts) override;

  // Whether another piece may be made: fewer than LIVE_LIMIT live.
  static bool canSpawn();
  static std::int32_t getLiveCount();
  // Replaces the piece's own arguments and applies them to its collision shapes.
  void setArguments(const CQuickVector<SAnimationVal>& list);
  const CQuickVector<SAnimationVal>& getArguments() const { return m_Args; }
  // The clone packet of the piece's present state.
  void writeClonePacket(CNetPacket& packet) const;
  bool onClonePacket(CNetPacket* packet);

  float getImagePhase() const { return m_fImagePhase; }
  std::int32_t getImagesCount() const { return m_iImagesCount; }
  float getAnimPhase() const { return m_fAnimPhase; }
  float getAnimDuration() const { return m_fAnimDuration; }
  float getDestroyDelay() const { return m_fDestroyDelay; }
  std::int32_t getRemovalUpdate() const { return m_iRemoveAt; }
  bool isCloneReceived() const { return m_bCloneReceived; }

protected:
  // The terrain under the piece: removal 400 updates on.
  virtual void onGroundContact();
  // Each contact of a pair is resolved as if it were the only one; pushed in full, several would
  // each stop the same motion and throw the piece back harder than it came. Once the pair's last
  // contact is in, each acts with its share of the whole, as the ground contacts do.
  void applyPairForces();
  float random01();
  // The node of a flexible rope gives its count back.
  static void releaseCount();
  static void takeCount();

  std::int32_t m_iImageArg = 0;
  std::int32_t m_iImagesCount = 3;
  float m_fImagePhase = 0.5f;
  std::int32_t m_iAnimArg = 0;
  float m_fAnimDuration = 1.0f;
  float m_fAnimPhase = 0.0f;
  float m_fDestroyDelay = 8.0f;
  std::int32_t m_iRemoveAt = 0;
  std::int32_t m_iCreatorId = -1;
  bool m_bNetworkClone = false;
  bool m_bCloneReceived = false;
  bool m_bCounted = false;
  CQuickVector<SAnimationVal> m_Args;
  // The resolved contacts of the pair being answered, and how many of its contacts came so far.
  std::vector<SSolidContact> m_PairContacts;
  int m_iPairSeen = 0;
};

class CSolidDebris : public CSolidTrash, public IPartDebris
{
public:
  static constexpr float TORQUE_LIMIT = 40.0f;
  static constexpr float SPIN_LIMIT = 18.849556f; // 6π rad/s

  CSolidDebris(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void setOrientation(float a, float b, float c, float d) override;
  using CSolidTrash::setOrientation;
  // Splits the piece: its own first argument of the part goes to 0, and one new piece per further
  // argument, while the budget allows, shows every part but that one. Once.
  void spawnParts(std::int32_t part) override;

  const std::map<std::int32_t, std::vector<std::int32_t>>& getPartMap() const { return m_Parts; }
  bool arePartsSpawned() const { return m_bPartsSpawned; }

private:
  std::map<std::int32_t, std::vector<std::int32_t>> m_Parts;
  float m_Angles[4] = {};
  bool m_bPartsSpawned = false;
};
} // namespace SimulationSystem
