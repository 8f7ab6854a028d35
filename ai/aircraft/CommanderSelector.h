#pragma once
// The command menu of a vehicle commander: opened and closed for the commander's crew member,
// its state posted to the simulation's out-queue.
// PLACEHOLDER: the least of the selector; the selection probe (a CSelector world object), the
// command requests and their radio phrases wait for the aircraft AI issue.
#include <cstdint>

class CFGREADER;

namespace SimulationSystem
{
class CBot;
class CPhysicsBody;

class CCommanderSelector
{
public:
  // Out-queue message of the selection state.
  static constexpr std::int32_t MOUT_SELECTION = 66;
  enum ESelectionState : std::int32_t
  {
    SELECTION_OPENED = 0,
    SELECTION_RESULT = 1,
    SELECTION_CLOSED = 2,
  };

  virtual ~CCommanderSelector() = default;

  bool readConfig(CFGREADER* config) { return true; }
  // A null body closes an open menu; the commander is the body when it is a crew bot.
  void setBot(CPhysicsBody* body);
  CBot* getBot() const { return m_pBot; }
  // False when the menu is already in that state or there is no commander.
  bool setActive(bool open);
  bool isOpen() const { return m_Open != 0; }
  // The highlighted command of the open menu; nothing is highlighted without the menu's view.
  bool takeHighlightedCommand() { return false; }
  // The menu's step: the probe follows the commander's vehicle and reports its selection.
  void updateSelection() {}

private:
  void postState(ESelectionState state);

  CBot* m_pBot = nullptr;
  std::uint8_t m_Open = 0;
};
} // namespace SimulationSystem
