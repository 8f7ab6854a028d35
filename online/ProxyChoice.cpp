// Where an action goes: the online route through a list proxy and its fastest candidate, the
// offline route to the local proxy; and the server ping list worked off in the background.
#include "interfaces/common/UVarValues.h"
#include "online/HostProbe.h"
#include "online/InetServiceThread.h"
#include "online/BaseQavProxy.h"

#include <algorithm>

namespace InetService
{

using NetConsoleSpace::CBaseQavProxy;
using NetConsoleSpace::SProxyContext;

// Returns null when the chosen route has no proxy that opens.
CBaseQavProxy* CInetServiceThread::selectProxy(const std::string& action)
{
  if (action == "MASTER/SENDSTAT")
    return chooseOnlineProxy();
  if (action == "MASTER/SENDSTATOFFLINE" || NetConsoleSpace::isCareerAction(action))
    return chooseOfflineProxy();
  return chooseOnlineProxy();
}

// Fills the context from the settings only when it is created. Later calls return the same object,
// so what a proxy stored in it outlives a change of proxy.
SProxyContext* CInetServiceThread::proxyContext(std::unique_ptr<SProxyContext>& context)
{
  if (!context)
  {
    context = std::make_unique<SProxyContext>();
    context->client.m_bHttps = m_Settings.m_bUseHttps;
    context->client.m_sCaFile = m_Settings.m_sCaFile;
    context->client.m_BodyKey = m_Settings.m_BodyKey;
    context->replyKey = m_Settings.m_sReplyKey;
  }
  return context.get();
}

void CInetServiceThread::addConnectFailure()
{
  SInetResult record;
  record.m_iResult = MIS_REQUEST_FAILED;
  record.m_iRequest = 0; // MIST_CONNECT
  addResult(record);
}

// A list proxy that no longer opens is destroyed. An online one deletes its candidates with it, so
// m_pOnlineProxy must be null by then.
bool CInetServiceThread::checkListProxy()
{
  if (!m_pOnlineListProxy)
    return false;
  if (m_pOnlineListProxy->open(tryPing(), tryWebPort(), true))
    return true;
  m_pOnlineListProxy.reset();
  return false;
}

bool CInetServiceThread::checkCurrentProxy()
{
  if (!m_pOnlineProxy)
    return false;
  if (m_pOnlineProxy->open(tryPing(), tryWebPort(), false))
    return true;
  m_pOnlineProxy = nullptr; // its list proxy still owns it
  return false;
}

// Tries the hosts in configured order and keeps the first whose list request does not return -1. A
// list of 0 entries also counts as success and leaves the caller without candidates.
bool CInetServiceThread::openListProxy()
{
  std::vector<std::string> hosts = m_Settings.m_vHosts, ports = m_Settings.m_vPorts;
  if (hosts.empty() && m_iMode == 1)
  {
    hosts.emplace_back(); // offline: the list proxy is the local one
    ports.emplace_back();
  }
  for (std::size_t i = 0; i < hosts.size(); ++i)
  {
    // Every host speaks the configured scheme, whatever its port.
    m_pOnlineListProxy.reset(
      NetConsoleSpace::createProxy(m_iMode, hosts[i], "DefaultProxy", ports[i], m_Settings.m_bUseHttps));
    if (!m_pOnlineListProxy)
      continue;
    // The context has to be set before the open inside checkListProxy, because an online proxy
    // copies its client settings from it at that point.
    m_pOnlineListProxy->setContext(proxyContext(m_pOnlineContext));
    if (!checkListProxy())
      continue;
    if (m_pOnlineListProxy->updateProxyList() != -1)
      return true;
    m_pOnlineListProxy->close();
    m_pOnlineListProxy.reset();
  }
  return false;
}

// Leaves its choice in m_pOnlineProxy, which is null on entry. With m_sServerDebug set, the host
// name alone decides, without measuring; if nothing matches, the choice stays null.
void CInetServiceThread::rankCandidates(const std::vector<CBaseQavProxy*>& candidates)
{
  if (!m_Settings.m_sServerDebug.empty())
  {
    for (CBaseQavProxy* candidate : candidates)
      if (candidate->getHostName() == m_Settings.m_sServerDebug)
        m_pOnlineProxy = candidate;
    return;
  }
  int best = 0;
  for (CBaseQavProxy* candidate : candidates)
  {
    // -1 stands for no measurement. The web port is timed only when ping is off or got no answer.
    int value = tryPing() ? candidate->ping() : -1;
    if (value == -1)
    {
      if (!tryWebPort())
        continue;
      // The shortest of three connects counts, and a failed first one ends the measuring, so a
      // dead host costs one attempt. Times of 30, -1 and 25 give 25.
      for (int measure = 0; measure < 3; ++measure)
      {
        int connect = candidate->checkWebPort();
        if (measure == 0 && connect == -1)
          break;
        if (connect != -1 && (value == -1 || connect < value))
          value = connect;
      }
      if (value == -1)
        continue;
    }
    // Speed is compared before the open and the list request, so a slower candidate is not
    // contacted again. With 40, 25 and 30, all working, the first two are opened and the second
    // stays.
    if (m_pOnlineProxy && value >= best)
      continue; // ties keep the earlier candidate
    if (!candidate->open(tryPing(), tryWebPort(), true) || candidate->updateProxyList() < 1)
      continue;
    m_pOnlineProxy = candidate;
    best = value;
  }
}

// The order of the checks matters: a failing checkCurrentProxy clears m_pOnlineProxy before
// checkListProxy may delete the object it points to.
CBaseQavProxy* CInetServiceThread::chooseOnlineProxy()
{
  if (m_pOnlineProxy && checkCurrentProxy())
    return m_pOnlineProxy;
  if (m_pOnlineListProxy)
    checkListProxy();
  if (!m_pOnlineListProxy && !openListProxy())
  {
    addConnectFailure();
    return nullptr;
  }
  std::vector<CBaseQavProxy*> candidates = m_pOnlineListProxy->getProxyList();
  rankCandidates(candidates);
  m_pOnlineListProxy->close();
  // A candidate opened during ranking reuses its client here; one picked by the debug name was not
  // opened there and gets its client now.
  if (m_pOnlineProxy && m_pOnlineProxy->open(tryPing(), tryWebPort(), false))
    return m_pOnlineProxy;
  m_pOnlineProxy = nullptr;
  addConnectFailure();
  return nullptr;
}

// Once found, the proxy is returned without a new check. Unlike the online route, a failure adds
// no result record.
CBaseQavProxy* CInetServiceThread::chooseOfflineProxy()
{
  if (m_pOfflineProxy)
    return m_pOfflineProxy;
  if (!m_pOfflineListProxy)
  {
    m_pOfflineListProxy.reset(NetConsoleSpace::createProxy(m_iOfflineRouteKind, "", "", "", true));
    if (!m_pOfflineListProxy)
      return nullptr;
    m_pOfflineListProxy->setContext(proxyContext(m_pOfflineContext));
  }
  std::vector<CBaseQavProxy*> candidates = m_pOfflineListProxy->getProxyList();
  for (CBaseQavProxy* candidate : candidates)
  {
    if (m_pOfflineProxy)
      break;
    if (candidate->open(tryPing(), tryWebPort(), true) && candidate->updateProxyList() > 0)
      m_pOfflineProxy = candidate;
  }
  return m_pOfflineProxy;
}

// Adds to the queue without clearing it, so servers still waiting from an earlier request stay in
// it.
void CInetServiceThread::queueServerPings()
{
  SUVarValuesTable rows(workText());
  for (const SUVarValues& row : rows.rows())
    m_ServerPings.emplace(row.getText("serverId"), row.getText("ip")); // a listed serverId keeps its ip
}

// Handles at most `budget` servers per call and reports them in one record; the rest wait for
// later calls.
void CInetServiceThread::pingServerList(int budget)
{
  if (m_ServerPings.empty())
    return;
  SUVarValuesTable table;
  for (; budget > 0 && !m_ServerPings.empty(); --budget)
  {
    auto first = m_ServerPings.begin();
    CHostPinger pinger(resolveHostAddress(first->second));
    pinger.setCount(2);
    pinger.setTimeout(0, 310000);
    float ping = pinger.echoIcmp() > 0 ? float(pinger.averageTime()) : -1.0f;
    SUVarValues& row = table.addRow();
    row.set("serverId", first->first);
    row.set("ip", first->second);
    row.set("ping", ping);
    // Counted before the erase, hence the minus one: the last waiting server reports 0.
    row.set("pingsLeft", std::int64_t(m_ServerPings.size() - 1));
    m_ServerPings.erase(first);
  }
  std::string text = table.getString();
  SInetResult record;
  record.m_iRequest = 2; // MIST_PING_SERVERLIST
  record.m_vData.assign(text.begin(), text.end());
  record.m_iLength = std::int32_t(text.size());
  addResult(record);
}

} // namespace InetService
