#pragma once
// The world's store of the orders that vehicle commanders give to tank units.
// PLACEHOLDER: the least of the pool for the commander's input controller; group resolution,
// slot merging, delivery, replication and the player views wait for the ground vehicles issue.
#include "objects/StaticBody.h"

#include <map>

namespace SimulationSystem
{
// A request of the pool's wire format (12 bytes).
struct STankCommandRequest
{
  std::int32_t m_iCommander = -1;
  std::int32_t m_iUnit = -1;
  std::int16_t m_iCmdID = 0;
  std::int8_t m_iCmdGroup = 0;
  std::int8_t m_iCmdSubGroup = 0;
};
static_assert(sizeof(STankCommandRequest) == 12);

struct STankCommand
{
  std::int16_t m_iCmdID = 0;
  std::int8_t m_ParamValues[4] = {};
  std::uint8_t m_ParamNames[4] = {};
  std::uint8_t m_ParamCount = 0;
  std::uint8_t m_Sequence = 0;
  std::uint8_t m_GroupFlag = 0;
  std::uint8_t m_Reserved[3] = {};
  std::int32_t m_iTargetGID = -1;
  float m_Position[3] = {};
};
static_assert(sizeof(STankCommand) == 32);

class CTankCommandsPool : public CStaticBody
{
public:
  CTankCommandsPool(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;

  bool addCommand(const STankCommandRequest* request, const STankCommand* command);
  bool removeCommand(const STankCommandRequest* request);
  // Every order of the commander, to every unit.
  // The commander's orders whose target is not the given one (-1: all of them) go.
  void removeCommanderOrders(std::int32_t commander, std::int32_t target);
  void clearCommanderOrders(std::int32_t commander);
  // A changed id forgets what was posted for the one before.
  void setPlayerCommander(std::int32_t commander);
  std::int32_t getPlayerCommander() const { return m_iPlayerCommander; }
  std::size_t countOrders(std::int32_t commander) const;

private:
  struct SOrder
  {
    std::int32_t m_iCommander;
    STankCommand m_Command;
  };
  // Unit id -> order key -> order.
  std::map<std::int32_t, std::map<std::int32_t, SOrder>> m_Units;
  std::int32_t m_iPlayerCommander = -1;
};

// The pool of the world, or null.
CTankCommandsPool* findTankCommandsPool(IObjectWorld* world);
} // namespace SimulationSystem
