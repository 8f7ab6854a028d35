#pragma once
// The base of every object controller. A controller hangs on one crew member, which asks it for
// controls by control id (0 to 348, one numbering for every controller class); the controller
// answers with the value objects of its control slots, filled by registering named controls with
// the world's input buffer (player controllers) or with value objects of its own (AI). It also
// gives default animation arguments for the crew member's figure.
#include "base/QuickVectorMap.h"
#include "objects/AnimationVal.h"
#include "objects/Simulated.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace inputinterface
{
class IControlValue;
class InputBuffer;
struct SControlData;
}

namespace SimulationSystem
{
class CPhysicsBody;
class ICrewMember;
struct SBodyNotification;
struct SObjectMessage;

// One named control of a registration table: its control id (-1: kept in no slot), kind and curve.
struct SControlRegistration
{
  std::int32_t m_iId;
  int m_iKind;
  const char* m_sName;
  const char* m_sCurve;
};

class CController : public CSimulated
{
public:
  // Slots of every controller class of the system: control ids 0 to 348.
  static constexpr int CONTROL_SLOTS = 349;
  static constexpr int MAX_CONTROLLED_TYPES = 8;
  // The default argument that stands for every id without one of its own.
  static constexpr std::int32_t ANY_ARG = -1;

  using CDefaultArgs = CQuickVectorMap<int, SAnimationVal, 3, 16, nullptr>;
  // A name regControl registered, with its slot (an id outside the slots for none).
  struct SRegistration
  {
    std::string m_sName;
    std::int32_t m_iId;
  };

  CController(std::int32_t gid, IObjectWorld* world);
  ~CController() override;

  // Detaches the controller from its crew member first.
  bool deinit() override;
  // The object script, then the control step while active and not suspended.
  void update(double dt) override;

  // Added operations, in table order.
  virtual void controlStep(double dt) {}
  virtual void registerControls() = 0;
  // Derived controllers' init: reads "artificial", "controlledtype" and "defarg", sizes the
  // slots and registers; false (no slots, nothing registered) when the world has no input buffer.
  virtual bool initFromConfig(CFGREADER* config, const SObjectAttr* attr, int slotCount);
  virtual void setControlledBody(ICrewMember* crew) { m_pControlledBody = crew; }
  virtual void clearControlledBody() { m_pControlledBody = nullptr; }
  virtual void setControlActive(bool active);
  virtual void onPlayerActivation(bool active) {}
  // Zeroes a human crew member's controls on suspending and on resuming alike.
  virtual void setSuspended(bool suspended);
  virtual void setActiveType(std::int32_t type) { m_iActiveType = type; }
  virtual void sendControlValue(std::int32_t type, std::int32_t id, const inputinterface::SControlData& value);
  // Null when there is no value object or its value has no source.
  virtual const inputinterface::SControlData* getControlValue(std::int32_t type, std::int32_t id);
  // Null while suspended, for a type not driven, an id outside the slots or an empty slot.
  virtual inputinterface::IControlValue* getControlledObject(std::int32_t type, std::int32_t id);
  virtual float getDefaultArgValue(std::int32_t argId);
  virtual std::uint16_t getDefaultArgFlags(std::int32_t argId);
  virtual void onNotification(const SBodyNotification* notification) {}
  virtual void onObjectMessage(std::int32_t sender, const SObjectMessage& message) {}
  // Through the crew member's body; false without a target or a crew member.
  virtual bool sendObjectMessage(CPhysicsBody* target, const SObjectMessage& message);

  bool isControlledType(std::int32_t type) const;
  // The entry of argId in list, found first at the index cached for the id and else by a search
  // from the start (which updates the cache); null when no entry has the id.
  const SAnimationVal* findCachedArg(std::span<const SAnimationVal> list, std::int32_t argId);

  ICrewMember* getControlledBody() const { return m_pControlledBody; }
  bool isArtificial() const { return m_Artificial != 0; }
  bool isActive() const { return m_Active != 0; }
  bool isSuspended() const { return m_Suspended != 0; }
  // The AI level of the vehicle the controlled bot crews, kept for the AI controllers.
  void setAILevel(std::uint8_t level) { m_AILevel = level; }
  std::uint8_t getAILevel() const { return m_AILevel; }
  std::int32_t getActiveType() const { return m_iActiveType; }
  int getControlledTypeCount() const { return m_ControlledTypeCount; }
  std::int32_t getControlledType(int index) const { return m_ControlledTypes[index]; }
  const CDefaultArgs& getDefaultArgs() const { return m_DefaultArgs; }
  int getSlotCount() const { return int(m_ControlSlots.size()); }
  // The slot table by control id, as the base getControlledObject reads it; readers check
  // isSuspended and isControlledType themselves.
  std::span<inputinterface::IControlValue* const> getSlots() const { return m_ControlSlots; }
  inputinterface::InputBuffer* getInputBuffer() const { return m_pInputBuffer; }
  // What regControl registered, in order.
  const std::vector<SRegistration>& getRegistrations() const { return m_Registrations; }

protected:
  // The slot of id, or null for an id outside the slots.
  inputinterface::IControlValue* slot(std::int32_t id) const;
  // Puts value into the slot of id; false for an id outside the slots.
  bool setSlot(std::int32_t id, inputinterface::IControlValue* value);
  // Registers a named control (kind, optional curve file) with the input buffer and puts its
  // value object into the slot of id (none for an id outside the slots); null (slot left empty,
  // the buffer reported) when refused.
  inputinterface::IControlValue* regControl(std::int32_t id, int kind, const char* name,
                                            const char* curveFile = nullptr);
  // Takes back every registration regControl made, and only those (the buffer counts each name's
  // registrations, so another controller's registration of a name stays), emptying their slots.
  void unregisterControls();
  // Sends the neutral value to every filled slot.
  void zeroControls();

private:
  void readControllerKeys(CFGREADER* config);
  void addControlledType(const char* name);
  void addDefaultArg(const CFGVARIABLE& entry);

  std::map<std::int32_t, std::int32_t> m_ArgCache;
  ICrewMember* m_pControlledBody = nullptr;
  std::int32_t m_ControlledTypes[MAX_CONTROLLED_TYPES] = {};
  std::int8_t m_ControlledTypeCount = 0;
  std::int32_t m_iActiveType = 0;
  CDefaultArgs m_DefaultArgs;
  std::uint8_t m_Artificial = 0;
  std::uint8_t m_Active = 0;
  std::uint8_t m_Suspended = 0;
  std::uint8_t m_AILevel = 0;
  std::vector<inputinterface::IControlValue*> m_ControlSlots;
  inputinterface::InputBuffer* m_pInputBuffer = nullptr;
  std::vector<SRegistration> m_Registrations;
};
} // namespace SimulationSystem
