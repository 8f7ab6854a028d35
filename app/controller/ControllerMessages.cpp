/*
 * Routes messages between the controller's inbox, the simulation, the inet service and the
 * out-queue. processMessage takes operator commands inward, while processSimMessage and
 * processInetMessage act on what the two services send back, and their result tells whether the
 * type was known. Players noted from the simulation's list go to m_PlayerEvents, which later words
 * the join and other system notices for the log.
 */
#include "app/controller/QAVDedicated.h"

#include "app/controller/ControllerText.h"
#include "online/InetServiceThread.h"
#include "simulation/SimulationThread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

using SimulationSystem::CSimulationThread;

using namespace ControllerText;

namespace
{
} // namespace

// False when there is no simulation or it did not take the message; processMessage logs a command
// only on true.
bool CQAVDedicated::postToSimulation(std::int32_t id, const void* payload, std::uint32_t length)
{
  return m_pSimulation && m_pSimulation->postMessage(id, length, payload);
}

bool CQAVDedicated::postToInet(std::int32_t id, const std::string& text, bool withNul)
{
  if (!m_pInetService)
    return false;
  // With withNul the length also covers the zero that c_str() puts after the text.
  const std::uint16_t length = std::uint16_t(text.size() + (withNul ? 1 : 0));
  return m_pInetService->postMessage(id, length, text.c_str());
}

void CQAVDedicated::processMessage(std::int32_t id, const std::uint8_t* payload, std::uint32_t length)
{
  // Commands that arrive before login, or without a simulation, are dropped and not kept for
  // later.
  if (!m_pSimulation || !m_bLoggedIn)
    return;
  // Rows with a CID pass its 4 bytes on; the others post no payload.
  struct SInboxRow
  {
    std::int32_t m_iInbox;
    std::int32_t m_iSim;
    bool m_bCid;
    const char* m_sLog;
  };
  static const SInboxRow ROWS[] = {{CTRL_SKIP_MISSION, 3, false, "... Mission skipped"},
                                   {CTRL_KICK, 4, true, "... CID #%i kicked"},
                                   {CTRL_BAN, 5, true, "... CID #%i profile banned"},
                                   {CTRL_BAN_USER, 6, true, "... CID #%i user banned"},
                                   {CTRL_UNBAN_ALL, 7, false, "... all users unbanned"},
                                   {CTRL_SEND_STAT_NOW, 41, false, "... request for log send issued"},
                                   {CTRL_CUT_CHAT_LOG, 42, false, "... chat log reopened"}};
  // A matching row ends the call even when its post fails or its CID is short, so the switch below
  // sees only ids without a row.
  for (const SInboxRow& row : ROWS)
    if (row.m_iInbox == id)
    {
      if (!row.m_bCid)
      {
        if (postToSimulation(row.m_iSim, nullptr, 0))
          log(row.m_sLog);
      }
      else if (length >= 4 && postToSimulation(row.m_iSim, payload, 4))
      {
        // Noted only once the simulation has taken the kick, so a refused post leaves no trace in
        // m_PlayerEvents.
        if (id == CTRL_KICK)
          m_PlayerEvents.noteConsoleKick(readI32(payload));
        logf(row.m_sLog, readI32(payload));
      }
      return;
    }
  switch (id)
  {
  case CTRL_SERVER_INPUT:
  {
    const std::string text = payloadText(payload, length);
    if (postToSimulation(40, text.c_str(), std::uint16_t(text.size() + 1)))
      log("... serverinput command");
    break;
  }
  case CTRL_CHAT:
    handleChatRecord(payload, length);
    break;
  default:
    break;
  }
}

void CQAVDedicated::handleChatRecord(const std::uint8_t* payload, std::uint32_t length)
{
  SUVarValues line;
  line.set("playerName", "#");
  line.set("playerSide", 0);
  line.set("recipients", 0);
  // Two layouts are accepted. The first starts with "iis" and its zero, has room at 4 and target
  // at 8, and its text starts at 16, so 17 bytes is the least that holds any text.
  if (length >= 17 && std::memcmp(payload, "iis", 4) == 0)
  {
    const std::int32_t room = readI32(payload + 4);
    const std::int32_t target = readI32(payload + 8);
    line.set("chatString", payloadText(payload + 16, length - 16));
    // Only room 1 puts the target in "recipients"; for other rooms it stays 0 and the target
    // travels in its own field.
    if (room == 1)
      line.set("recipients", target);
    line.set("room", room);
    line.set("target", target);
    logf("... chat log string sending %d %d", room, target);
  }
  else if (length >= 54 && readI32(payload + 4) == 3 && readI32(payload + 8) == 37)
  {
    const std::string uuid = payloadText(payload + 12, 37);
    line.set("chatString", payloadText(payload + 53, length - 53));
    line.set("room", 3);
    line.set("uuid", uuid);
    logf("... chat log string sending %d %s", 3, uuid.c_str());
  }
  else
    return;
  if (m_pSimulation)
    m_pSimulation->injectChatMessage(line);
}

void CQAVDedicated::onMissionEnd()
{
  // Message types 11 and 14 both lead here; outside SS_RUNNING there is no mission to stop, so the
  // call does nothing.
  if (m_iServerState != SS_RUNNING)
    return;
  stopMission();
  setServerState(SS_ROTATION);
  // A count below 1 turns this off. With a count of 3, the mission end that finds 3 or more
  // registrations asks for the shutdown, and -1 keeps later ends from asking again.
  if (m_iShutdownCount >= 1 && m_iRegistrations >= m_iShutdownCount)
  {
    m_iShutdownCount = -1;
    PostOutMessage(SRV_SHUTDOWN, nullptr, 0);
  }
}

void CQAVDedicated::storeRelaySlot(const SStructMessage& record)
{
  if (record.m_iParam1 <= 0 || record.m_iParam2 > 15 || !record.m_pData || record.m_iSize < 16)
    return;
  const std::int32_t declared = readI32(record.m_pData);
  const std::int32_t slot = readI32(record.m_pData + 4);
  if (slot < 0 || slot >= SRelaySlots::COUNT)
    return;
  // The copy is bounded by the declared length, the slot's size and the bytes present: 100
  // declared in an 80-byte record gives at most 64. A negative declared length copies nothing and
  // leaves a negative m_Length, which readRelaySlot does not answer.
  const std::int32_t n = std::min({declared, std::int32_t(SRelaySlots::SIZE), record.m_iSize - 16});
  if (n > 0)
    std::memcpy(m_Relay.m_Data[slot], record.m_pData + 16, std::size_t(n));
  m_Relay.m_Length[slot] = n;
}

void CQAVDedicated::readRelaySlot(const SStructMessage& record)
{
  const std::int32_t slot = record.m_iParam2;
  if (slot < 0 || slot >= SRelaySlots::COUNT || m_Relay.m_Length[slot] < 0)
    return;
  const std::int32_t n = m_Relay.m_Length[slot];
  // The reply has the same 16-byte header as a stored record: length, slot, then the asker's
  // m_iParam1 handed back, and four zero bytes. An empty slot of length 0 is answered with the
  // header alone.
  std::vector<std::uint8_t> reply(16 + std::size_t(n), 0);
  std::memcpy(reply.data(), &n, 4);
  std::memcpy(reply.data() + 4, &slot, 4);
  std::memcpy(reply.data() + 8, &record.m_iParam1, 4);
  std::memcpy(reply.data() + 16, m_Relay.m_Data[slot], std::size_t(n));
  postToSimulation(53, reply.data(), std::uint32_t(reply.size()));
}

bool CQAVDedicated::processSimMessage(const SStructMessage& record)
{
  // A negative size is raised to 0 first, as the cast would turn it into a huge length.
  const std::string text = payloadText(record.m_pData, std::size_t(std::max(record.m_iSize, 0)));
  switch (record.m_iType)
  {
  case 11:
    onMissionEnd();
    return true;
  case 14:
    log("!!! ERROR: Local host connection problem. Disconnected...");
    onMissionEnd();
    return true;
  case 13:
    uploadMissionLogPart(record);
    return true;
  case 27:
    notifyMasterServer();
    return true;
  case 29:
  {
    SUVarValues ban;
    ban.set("personageId", text);
    postToInet(56, ban.getString());
    return true;
  }
  case 30:
  {
    SUVarValues ban;
    ban.set("userId", text);
    postToInet(59, ban.getString());
    return true;
  }
  case 31:
    if (m_pInetService)
      m_pInetService->postMessage(60, 0, nullptr);
    return true;
  case 32:
    postToInet(53, text, true);
    return true;
  case 35:
    // Without data the two parameters still go out, with a null payload and size 0.
    if (record.m_iSize > 0 && record.m_pData)
      PostOutMessage(SRV_TIMING, record.m_pData, record.m_iSize, record.m_iParam1, record.m_iParam2);
    else
      PostOutMessage(SRV_TIMING, nullptr, 0, record.m_iParam1, record.m_iParam2);
    return true;
  case 69:
    storeRelaySlot(record);
    return true;
  case 70:
    readRelaySlot(record);
    return true;
  case 72:
    logf("!!! ERROR:\n%s", text.c_str());
    return true;
  // 26: bytes a peer sent the mission (message 10), for a game's screens; a server has none, and a
  // line for each would let any peer fill the log.
  case 34:
    logPlayerNotice(text);
    return true;
  // These types need no action here but count as known, so they return true, unlike the default.
  case 0: case 1: case 2: case 3: case 4: case 8: case 18: case 21: case 25: case 26: case 28: case 33:
  case 44: case 49: case 50: case 51: case 54: case 57: case 60: case 64: case 68: case 71:
    return true;
  default:
    return false;
  }
}

bool CQAVDedicated::processInetMessage(const InetService::SInetResult& result)
{
  const std::string text = result.m_iLength > 0 ? payloadText(result.m_vData.data(), result.m_vData.size()) : "";
  const int type = result.m_iRequest;
  // Requests 10 and 11 are answered to the simulation for both results, before the switch can
  // treat them as plain success or failure. An empty answer becomes "STATUS=2", and the length
  // sent leaves out the closing zero.
  if ((result.m_iResult == 0 || result.m_iResult == 1) && (type == 10 || type == 11))
  {
    const std::string answer = text.empty() ? "STATUS=2" : text;
    postToSimulation(25, answer.c_str(), std::uint16_t(answer.size()));
    return true;
  }
  switch (result.m_iResult)
  {
  case InetService::MIS_REQUEST_SUCCESS:
    switch (type)
    {
    case 1: case 51: case 46: case 47: case 48: case 50: case 55: case 58: case 59:
      return true;
    case 45:
      log("Server succesfully registered on master server");
      return true;
    case 52:
    {
      const SUVarValues values(text);
      if (!values.has("personageId"))
        return true;
      const std::string personage = values.getText("personageId");
      // A reply without "state" refuses nobody; only a state that is present and not 1 does.
      if (values.has("state") && values.getInt("state") != 1)
        m_pSimulation->addRefusedPersonage(personage.c_str());
      if (values.has("streak"))
      {
        std::uint8_t record[64] = {};
        // The id, its zero and a 4-byte float must fit in 64 bytes, so the id is cut at 59. The
        // float follows the zero directly, so its place depends on the id: a 36-character id puts
        // it at byte 37.
        const std::size_t idLength = std::min<std::size_t>(personage.size(), 64 - 1 - 4);
        std::memcpy(record, personage.data(), idLength);
        const float streak = values.getFloat("streak");
        std::memcpy(record + idLength + 1, &streak, 4);
        postToSimulation(10, record, 64);
      }
      return true;
    }
    default:
      return false;
    }
  case InetService::MIS_REQUEST_FAILED:
    // A failed ban check is only logged; the personage is not added to the refused ones here.
    if (type == 52)
      log("Unable to check client profile ban");
    else
      logf("!!! ERROR INET thread: %s", InetService::CInetServiceThread::describeInetResult(type, 1).c_str());
    return true;
  case InetService::MIS_LOGIN_EXPIRED:
    // The flag lets the log line and the SRV_CLOSE request go out once, however many expired
    // results follow.
    if (!m_bAccountConflictShown)
    {
      log("!!! ERROR: Current user account used more than one time");
      PostOutMessage(SRV_CLOSE, nullptr, 0);
      m_bAccountConflictShown = true;
    }
    return true;
  default:
    return false;
  }
}

void CQAVDedicated::notePlayers(const std::vector<SimulationSystem::SPlayerRecord>& players)
{
  // strnlen bounds the read, since a name that fills its array has no closing zero.
  for (const SimulationSystem::SPlayerRecord& player : players)
    m_PlayerEvents.notePlayer(std::string(player.m_sName, strnlen(player.m_sName, sizeof(player.m_sName))),
                              player.m_iClientId);
}

void CQAVDedicated::logPlayerNotice(const std::string& chatRecord)
{
  const SUVarValues line(chatRecord);
  if (line.getText("type") != "system")
    return;
  const std::string notice = line.getText("chatString");
  // A player who just joined is not in the last list yet.
  if (notice.rfind("sysPilotConnected;", 0) == 0 && m_pSimulation)
  {
    std::vector<SimulationSystem::SPlayerRecord> players;
    m_pSimulation->copyMissionState(nullptr, &players);
    notePlayers(players);
  }
  if (const std::string text = m_PlayerEvents.lineFor(notice); !text.empty())
    log(text);
}

void CQAVDedicated::postPlayerList()
{
  // The clock decides from this pass's time whether a list is due; otherwise nothing is posted.
  if (!m_PlayerListClock.take(m_uPassMs))
    return;
  std::vector<SimulationSystem::SPlayerRecord> players;
  m_pSimulation->copyMissionState(nullptr, &players);
  notePlayers(players);
  // The size is in bytes and the last argument is the number of records. An empty list is still
  // posted, so the reader learns that the last player has left.
  PostOutMessage(SRV_PLAYERS, players.empty() ? nullptr : players.data(),
                 std::int32_t(players.size() * sizeof(SimulationSystem::SPlayerRecord)), std::int32_t(players.size()));
  const std::string mission = m_ServerBlock.m_sMissionFile;
  PostOutMessage(SRV_MISSION, mission.c_str(), std::int32_t(mission.size() + 1));
}
