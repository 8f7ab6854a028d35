#pragma once
// A world object that advances each step and may run an object script ("script" key): the
// script's initialisation at init, its "OnUpdate" at every update.
#include "objects/GameObject.h"

namespace SimulationSystem
{
class CGameObjectExeInst;
class IExpressionMan;

class CSimulated : public CGameObject
{
public:
  CSimulated(std::int32_t gid, IObjectWorld* world, std::int32_t objectType);
  ~CSimulated() override;

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  bool deinit() override;
  // Marks an object that mirrors one owned by another peer.
  virtual void setNetworkReplica() { IsNetwork = 1; }
  // One step of dt seconds; the script's "OnUpdate" does not receive it.
  virtual void update(double dt);

  // Runs a function of the object script; false without a script.
  bool runScriptFunction(std::int32_t index, SExpCell* result, SExpCell* args, std::int32_t count);

  bool isNetworkReplica() const { return IsNetwork != 0; }
  CGameObjectExeInst* getScriptInstance() const { return m_pScript; }
  std::int32_t getUpdateHandler() const { return m_iUpdateHandler; }

protected:
  // The world's script manager, or null without a world.
  IExpressionMan* scriptManager() const;

  std::uint8_t IsNetwork = 0;
  CGameObjectExeInst* m_pScript = nullptr;
  std::int32_t m_iUpdateHandler = -1;

private:
  void releaseScript();
};
} // namespace SimulationSystem
