#pragma once
// What a controlled body needs of the crew bot that sits in it. The crew library's CBot answers
// it; the object core sits below the crew and reaches the bot only through this interface.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SimulationSystem
{
class CControlled;
class CController;

// A control of the bot's input buffer: a button (down now, down the step before) or the whole
// 16-byte value last sent for it, which each control reads its own way: an axis as a double in
// its first 8 bytes, a stick output as four floats (force, stiffness, shake amplitude, frequency).
struct SCrewControl
{
  static constexpr std::size_t RECORD_SIZE = 16;

  std::int8_t m_Down = 0;
  std::int8_t m_WasDown = 0;
  std::array<std::byte, RECORD_SIZE> m_Record{};

  double getAxis() const { return getField<double>(0); }
  // The index-th value of type T in the record.
  template <class T>
  T getField(std::size_t index) const
  {
    static_assert(RECORD_SIZE % sizeof(T) == 0);
    T value{};
    if (index < RECORD_SIZE / sizeof(T))
      std::memcpy(&value, m_Record.data() + index * sizeof(T), sizeof(T));
    return value;
  }
};

class ICrewMember
{
public:
  // Info flag of an active crew member, local flag of the member that holds the control focus.
  static constexpr std::int32_t INFO_ACTIVE_CREW = 0x8;
  static constexpr std::int32_t LOCAL_CONTROL_FOCUS = 0x4;

  // The bot as a body (its position, flags, steps and controller switch).
  virtual CControlled* getCrewBody() = 0;
  // 0..1.
  virtual float getHealth() const = 0;
  // 0..1; 1 is unconscious.
  virtual double getLossOfConsciousness() const = 0;
  // Not below 0.
  virtual void reduceHealth(float amount) = 0;
  virtual bool isHumanControlled() const = 0;
  // Whether one of the bot's controllers of kind 0 accepts the object kind.
  virtual bool hasControllerFor(std::int32_t objectKind) const = 0;
  // Kind 1 keeps the value's first 16 bytes (at most size) as the control's record, any other
  // kind takes its first byte as a button's state.
  virtual void controlInput(std::int32_t kind, std::int32_t control, const void* value, std::size_t size) = 0;
  // Whether the member takes the control output of that id.
  virtual bool controlQuery(std::int32_t kind, std::int32_t id, CControlled* body) = 0;
  // Whether the bot is out of its place (through a hatch), where some controls are kept from it.
  virtual bool isOutside() const = 0;
  // Null when the bot has no such control.
  virtual const SCrewControl* getControlValue(std::int32_t control) const = 0;
  virtual bool hasHead() const = 0;
  // "Acceleration_safe", at least 385.
  virtual float getSafeAcceleration() const = 0;
  // The controller that answers for the member's controls now; none while knocked out.
  virtual CController* getAnsweringController() const = 0;
  // A controller leaving the world takes itself off the bot's list.
  virtual void detachController(CController* controller) = 0;
  // A player takes the member over (a crew object made at a craft's station): its player
  // controller becomes current and is no longer suspended.
  virtual void takePlayerInput() = 0;

protected:
  ~ICrewMember() = default;
};
} // namespace SimulationSystem
