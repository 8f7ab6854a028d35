#pragma once
// The tracker of one physics body: a per-tick body state block (attachment, position,
// orientation, auxiliary vector, flags, names, decals) and four channels (animation arguments and
// the two classes of sound commands).
#include "objects/HitDecals.h"
#include "recording/tracks/ObjectTracker.h"

#include <array>
#include <map>
#include <memory>

namespace SimulationSystem
{
class CPhysicsBody;

struct SPhysicsImage
{
  std::int32_t m_iId = 0;
  char m_sFileName[80] = {};
  std::uint8_t m_uSecondary = 0;
  std::uint8_t m_uUnused = 0;
  std::uint8_t m_uState = 0xFF;
  std::uint8_t m_uEffect = 0;
  std::uint8_t m_uConfigured = 0;
};

struct SPhysicsInit : STrackerInit
{
  std::uint32_t m_uTypeId = 0;
  std::uint32_t m_uCollisionAnim = 0;
  std::uint32_t m_uKeyframeGroup = 0;
  std::uint32_t m_uCloseSphere = 0;
  char m_sObjectName[32] = {};
  char m_sMissionObjectName[32] = {};
  char m_sSkin[64] = {};
  char m_sGameObjectType[32] = {};
  char m_sSoundFile[64] = {};
  std::string m_sConfigFile;
  std::uint16_t m_uImageAttrs = 0;
  std::uint16_t m_uCountry = 0;
  std::uint16_t m_uCockpitArg = 0xFFFF;
  std::uint8_t m_uStatic = 0;
  std::map<std::int32_t, SPhysicsImage> m_Images;

  void write(CMemStream& stream) const override;
  bool read(CTrackReader& stream) override;
};

// A 20-byte entry of the animation and command lists.
struct STrackArgument
{
  std::int32_t m_iId = 0;
  float m_fValue = 0.0f;
  float m_fPrevValue = 0.0f;
  std::uint16_t m_uFlags = 0;
  std::uint16_t m_uSpare = 0;
  std::int32_t m_iSpare = 0;
};

// The command list of a command sample: n, then n (id, flag word), then n values × 20.
void readCommandSample(const CQuickVector<std::int32_t>& values, CQuickVector<STrackArgument>& list);

class CPhysicsTracker : public CObjectTracker
{
public:
  enum : std::uint16_t
  {
    BODY_POSITION = 0x0001,
    BODY_ORIENTATION = 0x0002,
    BODY_PARENT = 0x0004,
    BODY_AUX = 0x0008,
    BODY_DELTA = 0x0010,
    BODY_FLAGS = 0x0020,
    BODY_OUT = 0x0040,
    BODY_NAMES = 0x0080,
    BODY_DECALS = 0x0100,
  };
  static constexpr double DELTA_UNITS = 4096.0;
  static constexpr std::int32_t ABSOLUTE_PERIOD = 50;
  static constexpr std::uint8_t DECAL_KIND = 4;
  static constexpr int DECAL_ENTRIES = 4;
  static constexpr int DECAL_ENTRY_SIZE = 56;
  using CDecalSet = std::array<std::uint8_t, 4 + DECAL_ENTRIES * DECAL_ENTRY_SIZE>;

  CPhysicsTracker(CRecorder* recorder, std::int32_t id) : CObjectTracker(recorder, id) {}

  std::int32_t writeState(CMemStream& stream) override;
  void sampleChannel(std::int8_t key, CQuickVector<std::int32_t>& values) override;
  bool readState(CTrackReader& stream) override;
  void applyChannel(std::int8_t key, const CQuickVector<std::int32_t>& values) override;
  void captureInit() override;
  void addChannels() override;
  bool init(CTrackReader* stream) override;
  STrackerInit* getInitRecord() override { return &m_Init; }
  void forgetObject() override;

  // Two words of a quaternion (x, y, z, w) at 1/32767.
  static void packOrientation(const float q[4], std::uint32_t out[2]);

  // Playback state.
  const CQuickVector<STrackArgument>& getAnimation() const { return m_Animation; }
  const CQuickVector<STrackArgument>& getCommandsA() const { return m_CommandsA; }
  const CQuickVector<STrackArgument>& getCommandsB() const { return m_CommandsB; }
  const double* getPosition() const { return m_Position; }
  const float* getOrientation() const { return m_Orientation; }
  const float* getAuxiliary() const { return m_Auxiliary; }
  float getShapeRadius() const { return m_fShapeRadius; }
  std::int32_t getParentId() const { return m_iParentId; }
  std::uint8_t getAttachSite() const { return m_uAttachSite; }
  std::int32_t getInfoFlags() const { return m_iInfoFlags; }
  std::int32_t getLocalFlags() const { return m_iLocalFlags; }
  bool isOutOfAction() const { return m_uOutOfAction != 0; }
  const std::shared_ptr<CDecalSet>& getDecals() const { return m_Decals; }
  const SPhysicsInit& getInit() const { return m_Init; }
  CPhysicsBody* getBody() const { return m_pBody; }
  void prefetch(EPrefetch stage) const override;

private:
  std::uint16_t positionBits(const double position[3], std::int16_t delta[3]) const;
  bool namesDiffer() const;
  void sampleCommands(bool dispatched, CQuickVector<std::int32_t>& values) const;
  bool readDecals(CTrackReader& stream);
  // The body's decal set when its header bytes differ from the copy's (held in set), else null.
  const decalSet* changedDecals(CDecalSetHandle& set) const;
  // The decal block of the entries that differ from the copy, which then takes them.
  void writeDecals(CMemStream& stream, const decalSet& set);
  // Header bytes 0 and every entry empty (id -1).
  static std::shared_ptr<CDecalSet> emptyDecals();
  std::uint8_t headerFlag() const;

  SPhysicsInit m_Init;
  CQuickVector<STrackArgument> m_Animation;
  CQuickVector<STrackArgument> m_CommandsA;
  CQuickVector<STrackArgument> m_CommandsB;
  float m_fShapeRadius = 0.0f;
  std::int32_t m_iParentId = -1;
  std::uint8_t m_uAttachSite = 0;
  double m_Position[3] = {};
  float m_Orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float m_Auxiliary[3] = {};
  std::uint32_t m_Packed[2] = {};
  std::int32_t m_iInfoFlags = 0;
  std::int32_t m_iLocalFlags = 0;
  std::uint8_t m_uOutOfAction = 0;
  std::shared_ptr<CDecalSet> m_Decals;
  CPhysicsBody* m_pBody = nullptr;
};
} // namespace SimulationSystem
