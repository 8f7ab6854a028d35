#pragma once
// The map-icon record that the host sends to every peer on channel 14, and what the classes
// above the mission give it: craft their call signs and values, spotters their target's state.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
#pragma pack(push, 1)
struct SMapIcon
{
  // Icon flags at offset 53.
  static constexpr std::uint8_t FLAG_SEAT = 1;
  static constexpr std::uint8_t FLAG_PLAYER = 2;
  static constexpr std::uint8_t FLAG_SPOTTING = 4;
  static constexpr std::size_t NAME_SIZE = 20;
  static constexpr std::uint8_t MAX_STATIONS = 16;

  std::int32_t m_iObjectId;
  std::int32_t m_iParentId;
  std::int32_t m_iGroupId;
  std::uint32_t m_uTypeId;
  float m_Position[3];
  float m_fHeading;
  char m_sName[NAME_SIZE];
  std::uint8_t m_uObjectType;
  std::uint8_t m_uFlags;
  std::uint8_t m_uDetailType;
  // Crew stations of a controlled object, or a spotter's value byte.
  std::uint8_t m_uStations;
  std::int16_t m_iCountry;
  std::uint8_t m_Pad0[2];
  std::int32_t m_iInfoFlags;
  std::uint8_t m_uLocalFlags;
  std::uint8_t m_Pad1[3];
  // A balloon's value, a flag's radius, a spotted target's command 30000.
  float m_fValue;
  std::int32_t m_iTargetId;
  // Call sign × 256 + call number, or a spotter's value word.
  std::uint16_t m_uCallSign;
  // An aircraft's third call-sign byte, a static vehicle's value byte.
  std::uint16_t m_uExtra;
};
#pragma pack(pop)
static_assert(sizeof(SMapIcon) == 80 && offsetof(SMapIcon, m_iGroupId) == 8 && offsetof(SMapIcon, m_Position) == 16 &&
                offsetof(SMapIcon, m_fHeading) == 28 && offsetof(SMapIcon, m_sName) == 32 &&
                offsetof(SMapIcon, m_uObjectType) == 52 && offsetof(SMapIcon, m_uStations) == 55 &&
                offsetof(SMapIcon, m_iCountry) == 56 && offsetof(SMapIcon, m_iInfoFlags) == 60 &&
                offsetof(SMapIcon, m_uLocalFlags) == 64 && offsetof(SMapIcon, m_fValue) == 68 &&
                offsetof(SMapIcon, m_iTargetId) == 72 && offsetof(SMapIcon, m_uCallSign) == 76 &&
                offsetof(SMapIcon, m_uExtra) == 78,
              "map icons go to the peers byte for byte");

// A craft class above the mission: the call sign word (aircraft from their mission plane,
// physics platforms), the extra byte (an aircraft's third call-sign byte, a static vehicle's
// value byte) and the value (a balloon's) that its icon carries.
class IMapIconSource
{
public:
  virtual std::uint16_t getIconCallSign() const = 0;
  virtual std::uint8_t getIconExtraByte() const = 0;
  virtual float getIconValue() const = 0;

protected:
  ~IMapIconSource() = default;
};

// A spotter: whether it is spotting, and the value byte and word its icon carries.
class ISpotterIcon
{
public:
  virtual bool isSpotting() const = 0;
  virtual std::uint8_t getSpotterValueByte() const = 0;
  virtual std::uint16_t getSpotterValueWord() const = 0;

protected:
  ~ISpotterIcon() = default;
};
} // namespace SimulationSystem
