#pragma once
// The AI configuration files as the pilots share them: the parameters of CPlaneAI.txt and each
// type configuration per (class, skill), built once from the configuration pool and kept while
// the pool holds the same files. The pool is emptied when a mission loads, so the first pilot of
// a mission rereads; a fault text is logged at most once until then. Simulation thread only.
#include "ai/aircraft/pilot/PlaneAIParams.h"
#include "ai/aircraft/pilot/PlaneTypeAIConfig.h"
#include "interfaces/common/CfgReader.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace AI
{
class CPlaneAIConfigStore
{
public:
  static CPlaneAIConfigStore& inst();

  const SPlaneAIParams& params();
  std::shared_ptr<const SPlaneTypeAIConfig> typeConfig(const std::string& className, int skill);
  // Logged through the error reporter unless logged before since the files changed.
  void fault(const std::string& text);

private:
  struct SEntry
  {
    std::shared_ptr<const SPlaneTypeAIConfig> m_pConfig;
    // Held so that a reader's address stands for the same file.
    CFGHandle m_Common, m_Type;
  };
  // A new CPlaneAI.txt reader means a new mission's pool: everything is read again.
  void refresh();
  static CFGHandle pooled(const std::string& name);
  static bool sameFile(const CFGHandle& held, const CFGHandle& now);

  CFGHandle m_Params;
  bool m_bParamsRead = false;
  SPlaneAIParams m_ParamValues;
  std::map<std::pair<std::string, int>, SEntry> m_Types;
  std::set<std::string> m_Reported;
};
} // namespace AI
