#pragma once
// The hit decals (bullet holes and dents) of a controlled body: the 4 newest in a ring, a budget
// between repairs, and a shared set that every change replaces (copy on write), so a holder of
// an older set keeps a consistent snapshot. Peers receive the set in a compact form.
#include "base/SmartPtr.h"

#include <cstdint>

class CFGREADER;
class CNetPacket;

namespace SimulationSystem
{
class CPhysicsBody;

struct decalSet
{
  static constexpr int ENTRIES = 4;
  static constexpr std::uint16_t EMPTY_ID = 0xFFFF;

  struct SEntry
  {
    std::uint16_t m_Id = EMPTY_ID;
    std::uint8_t m_Material = 0;
    float m_fSize = 0.0f;
    float m_Position[3] = {};
    float m_Reversed[3] = {};
    float m_Optional[3] = {};
    float m_Stretch[3] = {};
  };

  std::uint8_t m_uChanges = 0;
  std::uint8_t m_uClears = 0;
  SEntry m_Entries[ENTRIES];
};

struct SDecalSetDeleter
{
  static constexpr int kMutex = SMART_MUTEX_OBJECT;
  static void destroy(decalSet* set) { delete set; }
};
using CDecalSetHandle = SSmartPtr<decalSet, SDecalSetDeleter>;

void initDecalSet(decalSet& set);
void copyDecalSet(decalSet& to, const decalSet& from);
// The compact form: counters, entry count, then per entry id, size byte, material and the
// quantised vectors.
void writeDecalSet(const decalSet& set, CNetPacket* packet);
// False when the packet ran out; a count above 4 is read whole and the surplus dropped.
bool readDecalSet(decalSet& set, CNetPacket* packet);

class CDecalsContainer
{
public:
  CDecalsContainer() = default;
  virtual ~CDecalsContainer() = default;
  CDecalsContainer(const CDecalsContainer&) = delete;
  CDecalsContainer& operator=(const CDecalsContainer&) = delete;

  // Called by the owner's own init; not virtual, so the owner's init(config, attr) hides no
  // overload of it.
  bool init(CFGREADER* config, CPhysicsBody* owner);
  virtual bool deinit();

  // Body coordinates; the second vector is stored negated, the third as the stretch.
  void addDecal(const float position[3], const float second[3], const float third[3], const float* fourth,
                std::uint16_t id, float size, std::uint8_t material);
  void addDecalWorld(const double position[3], const float second[3], const float third[3], const float* fourth,
                     std::uint16_t id, float size, std::uint8_t material);
  void clearDecals();
  // Whether the set changed since the last acknowledgement; acknowledge takes its counters.
  bool acknowledgeChange(bool acknowledge);
  void debugDrawDecals();
  // Takes a received set when its counters differ from the body's own.
  void receiveDecalSet(const decalSet& received);

  bool hasDecals() const;
  CDecalSetHandle getDecalSet() const { return m_Set; }
  std::int32_t getDecalCount() const { return m_iCount; }
  std::int32_t getRingIndex() const { return m_iRing; }
  std::int32_t getMaxDecals() const { return m_iMaxDecals; }
  bool isEnabled() const { return m_bEnabled != 0; }

private:
  CPhysicsBody* m_pOwner = nullptr;
  std::uint8_t m_uAckChanges = 0;
  std::uint8_t m_uAckClears = 0;
  std::int32_t m_iRing = 0;
  std::int32_t m_iCount = 0;
  std::int32_t m_iMaxDecals = 512;
  float m_fSmallSize = 0.065f;
  float m_fMedSize = 0.105f;
  CDecalSetHandle m_Set;
  std::uint8_t m_bEnabled = 0;
};
} // namespace SimulationSystem
