#pragma once

#include "script/runtime/ExeInst.h"

namespace SimulationSystem
{
class CExpDataContext;

// Out-queue message type that carries a script text to the server log.
constexpr std::int32_t SCRIPT_TEXT_MESSAGE = 72;

// The execution instance of a scripted world object or device; forwards its error texts to
// the game when the owner is a game object.
class CGameObjectExeInst : public CExeInst
{
public:
  explicit CGameObjectExeInst(CCodeModule* module = nullptr, CExpDataContext* owner = nullptr)
    : CExeInst(module)
    , m_Owner(owner)
  {
  }

  void outputText(const std::string& text) override;

  CExpDataContext* owner() const { return m_Owner; }
  void setOwner(CExpDataContext* owner) { m_Owner = owner; }

private:
  CExpDataContext* m_Owner;
};
} // namespace SimulationSystem
