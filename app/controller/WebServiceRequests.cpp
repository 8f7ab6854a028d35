/*
 * Carries the server's dealings with the web services: login, package and mission checksum checks,
 * status reports and log part uploads. Requests leave through postToInet and answers are fetched
 * with peekResults. loginToWebService and checkMissionCRC block their caller while they poll for
 * an answer, and put successful results of unrelated requests into m_vDeferred for the next
 * update. The login fills m_Account, which checkPackList and uploadMissionLogPart read.
 */
#include "app/controller/QAVDedicated.h"

#include "app/controller/ControllerText.h"
#include "interfaces/common/CRC.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/MD5.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/registry/CommonRecord.h"
#include "online/InetServiceThread.h"
#include "platform/WinTime.h"
#include "simulation/SimulationThread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

using SimulationSystem::CSimulationThread;

using namespace ControllerText;

namespace
{
// Together with WAIT_PASS_MS this limits a wait to 40 x 500 ms = 20 s; a login can last longer,
// because handleLoginResult adds passes.
constexpr int LOGIN_PASSES = 40;
constexpr int WAIT_PASS_MS = 500;
} // namespace

std::string CQAVDedicated::loginPassword(const std::string& password)
{
  if (password.empty())
    return password;
  // A colon and 32 characters make 33, taken as a ready digest that must not be hashed again; a
  // colon and 31 characters are hashed like any other password.
  if (password.size() == 33 && password[0] == ':')
    return password.substr(1);
  return CMD5::hex(password);
}

// Handles one result taken by the login wait. The counter holds the wait's remaining passes. A
// failure is logged and leaves m_bLoggedIn unchanged, so the wait goes on until its passes run
// out.
void CQAVDedicated::handleLoginResult(const InetService::SInetResult& result, int& counter)
{
  if (result.m_iResult == InetService::MIS_REQUEST_FAILED)
  {
    logf("!!! ERROR INET thread: %s",
         InetService::CInetServiceThread::describeInetResult(result.m_iRequest, 1).c_str());
    return;
  }
  if (result.m_iResult == InetService::MIS_LOGIN_EXPIRED)
  {
    log("!!! ERROR: MIS_LOGIN_EXPIRED");
    return;
  }
  if (result.m_iResult != InetService::MIS_REQUEST_SUCCESS)
  {
    logf("Unhandled message ID upon login: %i", result.m_iResult);
    return;
  }
  const SUVarValues values(payloadText(result.m_vData.data(), result.m_vData.size()));
  if (result.m_iRequest == 1)
  {
    if (!values.has("list") || !values.has("userId"))
    {
      log("!!! ERROR: !values.hasvalue('list') || !values.hasvalue('userId')");
      return;
    }
    // Stored before the check, because checkPackList reads the package list from m_Account.
    m_Account.m_ServerList = SUVarValuesTable(values.getText("list"));
    m_Account.m_PackList = SUVarValuesTable(values.getText("packList"));
    m_Account.m_sUserId = values.getText("userId");
    if (!checkPackList())
    {
      log("!!! ERROR: Pack files check failed");
      return;
    }
    m_pInetService->postMessage(1, 0, nullptr);
    log("... Login success");
    // Ten more passes, 5 s, for the answer that completes the login: success in the first pass
    // moves the counter from 39 to 49.
    counter += 10;
  }
  else if (result.m_iRequest == 4)
  {
    if (!values.has("personageCount"))
      log("!!! ERROR: Can't found personages");
    else if (!values.getText("currentPersonageId").empty())
    {
      m_Account.m_sPersonageId = values.getText("currentPersonageId");
      m_Account.m_sPersonageNick = values.getText("currentPersonageNick");
    }
    // This answer completes the login with or without a current personage; without one the
    // personage fields keep what they held.
    m_bLoggedIn = true;
  }
  else
    m_vDeferred.push_back(result);
}

// Posts the login and polls until m_bLoggedIn is set, the passes run out or a stop is requested.
// Without an inet service nothing is sent and the current flag is returned.
bool CQAVDedicated::loginToWebService()
{
  const std::string login = m_pSDSReader->GetVarString("login");
  logf("\tLogin with UserName '%s'", login.c_str());
  if (!m_pInetService)
    return m_bLoggedIn;
  SUVarValues record;
  record.set("login", login);
  record.set("password", loginPassword(m_pSDSReader->GetVarString("password")));
  record.set("loginSave", 1);
  record.set("passwordSave", 1);
  record.set("binaryType", "Kalvex.exe");
  record.set("modes", m_iMods);
  postToInet(0, record.getString());
  for (int counter = LOGIN_PASSES; counter > 0 && !isStopRequested();)
  {
    --counter;
    if (m_bLoggedIn)
      break;
    std::vector<InetService::SInetResult> results;
    m_pInetService->peekResults(&results);
    for (const InetService::SInetResult& result : results)
      handleLoginResult(result, counter);
    if (m_bLoggedIn)
      break;
    Sleep(WAIT_PASS_MS);
  }
  if (!m_bLoggedIn)
    log("... Login failed");
  return m_bLoggedIn;
}

// The web service's list and the loaded packages must match in both directions: a listed package
// has to be present with the same size and checksum, and a present one has to be listed. Two empty
// lists match. With mods set the comparison is skipped and counts as passed.
bool CQAVDedicated::checkPackList()
{
  if (m_iMods != 0)
    return true;
  CPackageManager* packages = CPackageManager::inst();
  auto aliasOf = [](const CPackage* package) { return lower(std::string(package->getAlias()).substr(0, 127)); };
  for (const SUVarValues& row : m_Account.m_PackList.rows())
  {
    const std::string name = lower(row.getText("name").substr(0, 127));
    bool found = false;
    for (std::size_t i = 0; i < packages->getPackageCount() && !found; ++i)
    {
      const CPackage* package = packages->getPackage(i);
      const std::string alias = aliasOf(package);
      if (alias != name || package->getSize() != row.getInt("size"))
        continue;
      // An alias containing "rip" selects the full-file checksum, others the fast one, so the
      // listed value must come from the same method. The size test above spares this work for
      // packages that cannot match.
      const std::uint32_t crc = alias.find("rip") != std::string::npos ? CCRC::CalcFileCRC(package->getAlias())
                                                                       : CCRC::CalcFileFastCRC(package->getAlias());
      char crcText[16];
      std::snprintf(crcText, sizeof(crcText), "%08x", crc);
      found = crcText == lower(row.getText("crc"));
    }
    if (!found)
      return false;
  }
  for (std::size_t i = 0; i < packages->getPackageCount(); ++i)
  {
    const std::string alias = aliasOf(packages->getPackage(i));
    const auto& rows = m_Account.m_PackList.rows();
    if (std::none_of(rows.begin(), rows.end(),
                     [&](const SUVarValues& row) { return lower(row.getText("name").substr(0, 127)) == alias; }))
      return false;
  }
  return true;
}

// Blocks for up to 20 s and returns true only when the service answers with a crcOk of 1. No
// service, a failed post, a stop or a timeout gives false.
bool CQAVDedicated::checkMissionCRC(const std::string& path)
{
  if (!m_pInetService)
  {
    log("!!! ERROR: INET thread is not ready.");
    return false;
  }
  char crcText[16];
  std::snprintf(crcText, sizeof(crcText), "%08x", CCRC::CalcFileCRC(path.c_str()));
  SUVarValues request;
  request.set("mission", path);
  request.set("crc", std::string(crcText));
  if (!postToInet(7, request.getString()))
    return false;
  for (int pass = 0; pass < LOGIN_PASSES && !isStopRequested(); ++pass)
  {
    std::vector<InetService::SInetResult> results;
    m_pInetService->peekResults(&results);
    // -1 means no answer yet, 0 refused, 1 accepted. Once it is set, the rest of the batch is
    // deferred too.
    int answer = -1;
    for (const InetService::SInetResult& result : results)
    {
      // The question is posted as 7, but its answer carries request number 6. Until an answer is
      // found, an expired login is taken here whichever request reports it.
      if (answer != -1 || (result.m_iRequest != 6 && result.m_iResult != InetService::MIS_LOGIN_EXPIRED))
        // Other requests' results, whatever their status, are handled once the wait is over:
        // a log part's report must reach the simulation even when its upload failed.
        m_vDeferred.push_back(result);
      else if (result.m_iResult == InetService::MIS_REQUEST_FAILED)
        logf("!!! ERROR INET thread: %s",
             InetService::CInetServiceThread::describeInetResult(result.m_iRequest, 1).c_str());
      else if (result.m_iResult == InetService::MIS_LOGIN_EXPIRED)
        log("!!! ERROR: MIS_LOGIN_EXPIRED");
      else if (result.m_iResult == InetService::MIS_REQUEST_SUCCESS)
        answer = SUVarValues(payloadText(result.m_vData.data(), result.m_vData.size())).getInt("crcOk") == 1;
    }
    if (answer != -1)
      return answer == 1;
    Sleep(WAIT_PASS_MS);
  }
  return false;
}

std::string CQAVDedicated::normalizeMissionPath(const std::string& path)
{
  std::string text = lower(path.substr(0, 2047));
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

void CQAVDedicated::notifyMasterServer()
{
  if (!m_pSimulation || m_pSimulation->getNetMode() != 1)
    return;
  SUVarValues status;
  fillServerStatus(status);
  postToInet(45, status.getString());
}

void CQAVDedicated::fillServerStatus(SUVarValues& record)
{
  SimulationSystem::SServerStatus status;
  m_pSimulation->getServerStatus(status);
  std::string missionName = normalizeMissionPath(status.m_sMission);
  // Keeps what follows the last separator: "Missions\Dog\A.mission" is normalized to
  // "missions/dog/a.mission" and ends as "a.mission".
  for (char separator : {'\\', '/'})
  {
    const std::size_t cut = missionName.rfind(separator);
    if (cut != std::string::npos)
      missionName = missionName.substr(cut + 1);
  }
  const std::string password = m_GameSettings.getText("password");
  record.set("serverName", status.m_sServerName);
  record.set("ip", status.m_sAddress);
  record.set("missionName", missionName);
  record.set("hmap", status.m_sHeightMap);
  record.set("missionType", status.m_iMissionType);
  record.set("spectator", 1);
  record.set("protected", password.empty() ? 0 : 1);
  record.set("password", password);
  record.set("port", status.m_iPort);
  record.set("serverState", status.m_iState);
  record.set("postMissionTime", m_iRotationDelay / 1000);
  record.set("downloaderPort", m_iDownloaderPort);
  record.set("fullMissionName", normalizeMissionPath(m_LoadBlock.m_sMissionPath));
  record.set("missionFlags", std::string(m_Difficulty.toText()));
  record.set("preset", int(m_Difficulty.m_Preset));
  record.set("missionCrc", CCRC::CalcFileCRC(m_LoadBlock.m_sMissionPath));
  record.set("currTotalClients", status.m_iClients);
  record.set("ranked", m_GameSettings.getInt("ranked", 0) != 0 ? 1 : 0);
  record.set("isDogfight", m_GameSettings.getText("isDogfight"));
  record.set("allowMouseJoy", m_GameSettings.getText("allowMouseJoy"));
}

void CQAVDedicated::uploadMissionLogPart(const SStructMessage& record)
{
  if (!m_pInetService)
    return;
  SUVarValues part;
  part.set("personageId", m_Account.m_sPersonageId);
  part.set("fileName", payloadText(record.m_pData, std::size_t(std::max(record.m_iSize, 0))));
  part.set("logPartId", record.m_iParam1);
  // The top byte holds the value: 0x01000000 gives 1. The unsigned cast stops the shift from
  // spreading the sign bit, so 0xFF000000 gives 255 and not -1.
  part.set("finalChunk", int(std::uint32_t(record.m_iParam2) >> 24));
  part.set("keepLog", CCommonRecord<int>("system\\keep_binary_log", 0).get());
  part.set("gameMode", 3);
  postToInet(18, part.getString());
}
