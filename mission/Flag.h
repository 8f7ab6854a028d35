#pragma once
// A capture flag: a flag on a staff that belongs to a country. Craft of another coalition that
// stay in its zone lower it; at the bottom it passes to the strongest country there, whose craft
// raise it again. Height, owner and direction of movement are replicated with the placement,
// reported to the mission script and drive the flag's animation.
#include "objects/InfoFlags.h"
#include "objects/StaticBody.h"

#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
class IMissionHost;

// The flag's state as the flag list of the host application reads it, byte for byte.
#pragma pack(push, 1)
struct SFlagSnapshot
{
  std::int32_t m_iObjectId = 0;
  std::uint8_t m_uEnabled = 0;
  float m_fRadius = 0.0f;
  float m_fHeight = 0.0f;
  std::int16_t m_iCountry = 0;
  std::uint8_t m_Pad[2] = {};
  std::int32_t m_iCoalition = 0;
  float m_fCaptureRate = 0.0f;
  std::int32_t m_iCapturingCoalition = 0;
  float m_Position[3] = {};
};

// What the flag appends to the static body's placement packet.
struct SFlagPlacement
{
  float m_Orientation[3];
  float m_fRadius;
  float m_fHeight;
  std::int16_t m_iCountry;
  float m_fCaptureRate;
  std::int32_t m_iCapturingCoalition;
  float m_fSmoothing;
};
#pragma pack(pop)
static_assert(sizeof(SFlagSnapshot) == 41 && offsetof(SFlagSnapshot, m_fRadius) == 5 &&
                offsetof(SFlagSnapshot, m_iCountry) == 13 && offsetof(SFlagSnapshot, m_iCoalition) == 17 &&
                offsetof(SFlagSnapshot, m_fCaptureRate) == 21 && offsetof(SFlagSnapshot, m_Position) == 29,
              "the flag snapshot goes to the host application byte for byte");
static_assert(sizeof(SFlagPlacement) == 34, "the flag's placement tail is replicated byte for byte");

class CFlag : public CStaticBody
{
public:
  static constexpr int COALITIONS = 5;
  // Collision category of a flag, which takes part in ground contact.
  static constexpr std::int32_t FLAG_CONTACT_MASK = 9;
  // Seconds of speed factor 1 for the whole staff.
  static constexpr float CAPTURE_SECONDS = 120.0f;
  static constexpr float SMOOTHING = 0.05f;
  // Zone type 2: bodies other than aircraft count when slower than this, m/s.
  static constexpr float GROUND_CAPTURE_SPEED = 0.1f;
  static constexpr float MIN_THRESHOLD = 0.001f;
  static constexpr float MAX_THRESHOLD = 0.999f;
  enum EZoneType : std::int32_t
  {
    FZT_SPHERE = 0,
    FZT_CYLINDER = 1,
    FZT_GROUND = 2,
  };
  // Animation arguments, in the order the animation state lists them.
  enum EFlagArgument
  {
    FA_NATURAL_OSC,
    FA_TEXTURE,
    FA_ROTATION,
    FA_HEIGHT,
    FA_ELEVATION,
    FA_ROLL_OSC,
    FA_COUNT
  };

  CFlag(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  // The static body, then the argument indices and heights of the configuration; enables the flag.
  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  // The settings of the mission's flag object of that id; any other id changes nothing.
  void initFromMissionFlag(std::int32_t missionObjectId);
  void simulate(float step) override;
  // Replicas: wind and animation, without the capture.
  void preProcessNetworkData(float step) override;
  // 59 sets the country, 63 the height, while the flag is enabled.
  void onMissionCommand(std::int32_t code, const SMissionCommand* record) override;
  void setCountry(std::int16_t country);
  void markHeightChanged();
  // Six pairs (argument index, value); moves the shown height towards the height.
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void writePlacement(CNetPacket* packet) override;
  void readPlacement(CNetPacket* packet) override;
  SFlagSnapshot getSnapshot() const;
  void packSnapshot(std::uint8_t (&out)[sizeof(SFlagSnapshot)]) const;

  // The height change per second the craft in the zone make, and the country and coalition that
  // would take the flag (0 and −1 when nobody is present).
  float evaluateCapture(std::int16_t& country, std::int32_t& coalition);
  bool isInZone(const CPhysicsBody& body) const;
  // Hands every flag of the world to the country; the number of flags.
  static int giveAllFlagsTo(IMissionHost& host, std::int16_t country);

  std::int16_t getCountry() const { return getAttr().m_CountryID; }
  std::int32_t getCoalition() const { return coalitionOf(getCountry()); }
  // Moving: the last stored rate is not 0.
  bool isCaptureInProgress() const { return m_fCaptureRate != 0.0f; }
  float getHeight() const { return m_fHeight; }
  float getCaptureRate() const { return m_fCaptureRate; }
  std::int32_t getCapturingCoalition() const { return m_iCapturingCoalition; }
  float getSpeedFactor() const { return m_fSpeedFactor; }
  float getBlockThreshold() const { return m_fBlockThreshold; }
  double getRadius() const { return m_dRadius; }
  std::int32_t getZoneType() const { return m_iZoneType; }
  bool countsPlanes() const { return m_bCountPlanes; }
  bool countsVehicles() const { return m_bCountVehicles; }
  const double* getWind() const { return m_Wind; }
  float getWindHeading() const { return m_fHeading; }
  float getRotationValue() const { return m_fRotation; }
  float getRollValue() const { return m_fRoll; }
  float getElevationValue() const { return m_fElevation; }
  float getNaturalPhase() const { return m_fNaturalPhase; }
  float getPodHeight() const { return m_fPodHeight; }
  float getStaffHeight() const { return m_fStaffHeight; }
  std::int16_t getArgumentIndex(EFlagArgument argument) const { return m_Arguments[argument]; }
  // The foot of the staff: the placement's position.
  Vec3d getFlagPosition() const;

private:
  std::int32_t coalitionOf(std::int32_t country) const;
  bool isAirborneCraft(const CPhysicsBody& body) const;
  // Whether the body is a craft that this flag counts.
  bool countsCraft(const CPhysicsBody& body) const;
  void updateWind();
  void updateAnimation(float step);
  void reportEvent(std::int32_t code, std::int32_t coalition = 0);

  IMissionHost* m_pHost;
  float m_fHeight = 1.0f;
  float m_fReplicatedHeight = 1.0f;
  mutable float m_fSmoothedHeight = -1.0f;
  float m_fSmoothing = SMOOTHING;
  float m_fCaptureRate = 0.0f;
  std::int32_t m_iCapturingCoalition = -1;
  float m_fSpeedFactor = 1.0f;
  float m_fBlockThreshold = 0.5f;
  double m_dRadius = 0.0;
  std::int32_t m_iZoneType = FZT_SPHERE;
  bool m_bCountPlanes = true;
  bool m_bCountVehicles = true;
  float m_fPodHeight = 35.0f;
  float m_fStaffHeight = 100.0f;
  double m_Wind[3] = {};
  float m_fHeading = 0.0f;
  float m_fRelativeWind = 0.0f;
  float m_fRotation = 0.0f;
  float m_fNaturalPhase = 0.0f;
  float m_RollPhases[2] = {};
  float m_fRoll = 0.0f;
  float m_fElevation = 0.0f;
  std::int16_t m_Arguments[FA_COUNT] = {0, 1, 2, 3, 4, 5};
};
} // namespace SimulationSystem
