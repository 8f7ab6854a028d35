/*
 * Shares parsed AI configuration between pilots. Each lookup first compares the pooled CPlaneAI
 * reader with the one held; a different one drops the type configurations and the logged faults
 * and reads the parameters again. Type configurations are then checked against their own two
 * files.
 */
#include "ai/aircraft/pilot/PlaneAIConfigStore.h"

#include "interfaces/common/CfgPool.h"
#include "interfaces/core/Error.h"

namespace AI
{
CPlaneAIConfigStore& CPlaneAIConfigStore::inst()
{
  static CPlaneAIConfigStore store;
  return store;
}

CFGHandle CPlaneAIConfigStore::pooled(const std::string& name)
{
  CFGHandle handle = CCFGPool::inst()->getConfig(SPlaneTypeAIConfig::filePath(name));
  // A file that does not open is not pooled: it stands as no file.
  return handle && handle->IsLoaded() ? handle : CFGHandle();
}

bool CPlaneAIConfigStore::sameFile(const CFGHandle& held, const CFGHandle& now)
{
  return held.get() == now.get();
}

void CPlaneAIConfigStore::refresh()
{
  CFGHandle now = pooled("CPlaneAI");
  // A missing file gives a null handle, which equals the initial one; without the flag the first
  // load and its report would be skipped.
  if (m_bParamsRead && sameFile(m_Params, now))
    return;
  m_Params = now;
  m_bParamsRead = true;
  m_Reported.clear();
  m_Types.clear();
  m_ParamValues.load(now.get(), [this](const std::string& text) { fault(text); });
}

const SPlaneAIParams& CPlaneAIConfigStore::params()
{
  refresh();
  return m_ParamValues;
}

std::shared_ptr<const SPlaneTypeAIConfig> CPlaneAIConfigStore::typeConfig(const std::string& className, int skill)
{
  refresh();
  CFGHandle common = pooled("CAeroplane");
  CFGHandle type = pooled(className);
  SEntry& entry = m_Types[{className, skill}];
  // Two null handles also match, so a missing file does not cause a rebuild on each call.
  if (entry.m_pConfig && sameFile(entry.m_Common, common) && sameFile(entry.m_Type, type))
    return entry.m_pConfig;
  auto config = std::make_shared<SPlaneTypeAIConfig>();
  config->load(className, skill, [this](const std::string& text) { fault(text); });
  // Pilots holding the replaced configuration keep it alive through their own pointer.
  entry = {config, common, type};
  return config;
}

void CPlaneAIConfigStore::fault(const std::string& text)
{
  // A log line where the desktop game showed a modal box: a server never blocks on it.
  if (m_Reported.insert(text).second)
    CGlobalError::ms_pErr->message("AI::CPlaneAI", "%s", text.c_str());
}
} // namespace AI
