#pragma once
// The turret's part of the crew-state record that the owning machine sends to the others: each of
// the first four guns' damage and the fill of its ammunition sets, the turret's health and the
// gunner's own rounds. The record comes from a peer: it is parsed whole, within its bytes and
// bounds, before anything of it is applied.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
class CTurret;
class IObjectWorld;

// The mission, above the turrets, reports a turret's status to its owner once a received record
// changed it; it installs the sender.
using TurretReportSender = void (*)(IObjectWorld* world, std::int32_t turretId);
void setTurretReportSender(TurretReportSender sender);

struct STurretCrewState
{
  static constexpr int MAX_GUNS = 4;
  static constexpr int MAX_SETS = 8;
  static constexpr int GUNNER_SLOTS = 4;
  // 254 is intact or full; health 250 is whole.
  static constexpr float BYTE_SCALE = 254.0f;
  static constexpr float HEALTH_SCALE = 250.0f;

  struct SGun
  {
    std::uint8_t m_Damage = 0;
    std::uint8_t m_SetCount = 0;
    std::uint8_t m_Fills[MAX_SETS] = {};
  };

  SGun m_Guns[MAX_GUNS];
  int m_iGunCount = 0;
  std::uint8_t m_Health = 0;
  // Slot 0 in the top byte.
  std::uint32_t m_uGunnerAmmo = 0;
};

// Bytes taken in order from a buffer; a take past its end fails and leaves the value as it was.
class CRecordReader
{
public:
  CRecordReader(const std::uint8_t* data, std::size_t size) : m_pData(data), m_uRemaining(data ? size : 0) {}

  bool take(std::uint8_t& value);
  // Little-endian.
  bool takeWord(std::uint32_t& value);
  bool skip(std::size_t count);
  std::size_t remaining() const { return m_uRemaining; }

private:
  const std::uint8_t* m_pData;
  std::size_t m_uRemaining;
};

namespace TurretCrewState
{
// The fill byte of a set with spent of beltLength rounds used; 0 for a negative spent count.
std::uint8_t encodeFill(std::int32_t spent, std::int32_t beltLength);
// A gunner slot's byte: 254 full, 0 empty or without capacity.
std::uint8_t encodeGunnerSlot(std::int32_t rounds, std::int32_t capacity);
std::int32_t decodeGunnerSlot(std::uint8_t value, std::int32_t capacity);
// The rounds a fill byte stands for.
std::int32_t decodeFill(std::uint8_t fill, std::int32_t beltLength);
// The sets of a gun the record carries.
int recordedSets(std::int32_t setCount);
// The turret's part from reader: one item per gun of the first MAX_GUNS of turret, each gun's set
// count within recordedSets of its own; false when cut short or out of bounds.
bool parse(CRecordReader& reader, CTurret& turret, STurretCrewState& out);
} // namespace TurretCrewState
} // namespace SimulationSystem
