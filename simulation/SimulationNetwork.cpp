// The network server of a mission and the local client through which this server's own
// simulation joins it: commands 8, 9, 14, 16, 13 and 12, the mission check of a client of
// another server, kicks and bans, system chat lines and the network rows of the inbox.
#include "simulation/SimulationThread.h"

#include "interfaces/common/CRC.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/core/Error.h"
#include "interfaces/net/Client.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacketDepot.h"
#include "interfaces/net/ServerThread.h"
#include "interfaces/registry/CommonRecord.h"
#include "mission/GameMission.h"
#include "objects/GameObjectFactory.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SimulationSystem
{
namespace
{
constexpr const char* CONNECT_PLACE = "SimulationSystem::CSimulationThread::processConnectClientState";
constexpr const char* CLIENT_NAME = "QAV Client";
constexpr int DEFAULT_PORT = 28000;
// initClient registers its replies under these ids and checkServerMission asks a server by the
// same CRC id, so both ends of a connection must agree on them.
constexpr int USER_COMMAND_MISSION_NAME = 8;
constexpr int USER_COMMAND_MISSION_CRC = 10;

// Inbox ids.
enum
{
  SIM_KICK = 4,
  SIM_BAN_PROFILE = 5,
  SIM_BAN_USER = 6,
  SIM_UNBAN_ALL = 7,
  SIM_CLIENT_RECV_LIMIT = 26,
  SIM_CLIENT_SEND_LIMIT = 27,
  SIM_SERVER_RECV_LIMIT = 28,
  SIM_SERVER_SEND_LIMIT = 29,
};

// Out-queue ids.
enum
{
  SOUT_BAN_PROFILE = 29,
  SOUT_BAN_USER = 30,
  SOUT_UNBAN_ALL = 31,
  SOUT_SYSTEM_CHAT = 34,
  SOUT_CONNECT_CHECK = 48,
};

// A text field of a block, never read past its end.
std::string fieldText(const char* field, std::size_t size)
{
  return std::string(field, strnlen(field, size));
}

std::int32_t readLe(const std::uint8_t* data, std::size_t bytes)
{
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    value |= std::uint32_t(data[i]) << (8 * i);
  // Two bytes are sign-extended, so FF FF gives -1; other widths are not. The shift allows at most
  // 4 bytes.
  return bytes == 2 ? std::int16_t(value) : std::int32_t(value);
}

// Lowest byte first: 0x1234 in 2 bytes is stored as 34 12. Bits above the given width are dropped.
void writeLe(std::uint8_t* data, std::uint32_t value, std::size_t bytes)
{
  for (std::size_t i = 0; i < bytes; ++i)
    data[i] = std::uint8_t(value >> (8 * i));
}

std::string playerName(const SPlayerRecord& player)
{
  return fieldText(player.m_sName, sizeof(player.m_sName));
}
} // namespace

std::string CSimulationThread::makeConnectAddress(const char* serverAddress)
{
  // Null and empty both give localhost:28000; any other address is returned unchanged, with no
  // port added.
  if (!serverAddress || !*serverAddress)
    return "localhost:" + std::to_string(DEFAULT_PORT);
  return serverAddress;
}

const char* CSimulationThread::missionCommandName(int id, bool isProtected)
{
  if (id == USER_COMMAND_MISSION_NAME)
    return isProtected ? "Protected Mission name" : "Mission name";
  if (id == USER_COMMAND_MISSION_CRC)
    return isProtected ? "Protected Mission CRC" : "Mission CRC";
  // An unknown id gives an empty string, not null. The results are literals, so nobody has to free
  // them.
  return "";
}

SNetInfo CSimulationThread::describeServer(const char* serverName, const char* listenAddress, int port)
{
  // Without a listen address the server name is not used: "localhost" takes its place and the
  // address stays empty.
  if (!listenAddress || !*listenAddress)
    return SNetInfo("localhost", "", port);
  return SNetInfo(serverName ? serverName : "", listenAddress, port);
}

void CSimulationThread::startServer()
{
  SServerBlock block;
  // Copying the raw parameter bytes into a local block avoids any alignment demand on m_Params.
  std::memcpy(&block, m_Params, sizeof(block));
  m_Password = fieldText(block.m_sPassword, sizeof(block.m_sPassword));
  m_ServerName = fieldText(block.m_sServerName, sizeof(block.m_sServerName));
  std::string listen = fieldText(block.m_sListenAddress, sizeof(block.m_sListenAddress));
  // A hub left running here would keep its port and thread for the life of the process.
  if (m_Server)
  {
    m_Server->stop();
    delete m_Server;
  }
  m_Server = new CServerThread(describeServer(m_ServerName.c_str(), listen.c_str(), block.m_iTcpPort),
                               m_Password.c_str());
  if (!listen.empty())
    m_Server->setLocalIP(listen.c_str());
  m_Server->setUdpPort(m_iUdpPort);
  // Only the host makes the mission object: a client's packets of its types are refused.
  for (const char* path : {GAME_MISSION_PATH, DOGFIGHT_MISSION_PATH})
    m_Server->addHostOnlyType(CGameObjectFactory::getTypeId(path));
  // noteSingletonType tells the hub of a type only when it is first seen, so types learned earlier
  // have to be handed to each new hub here.
  for (std::uint32_t typeId : m_SingletonTypes)
    m_Server->addHostOnlyType(typeId);
  m_Server->setObjectLimits(NET_CLIENT_OBJECT_LIMITS);
  // Address, UDP port, refused types and object limits are all set before this call, so they
  // already hold when the first client comes in.
  bool started = m_Server->start(block.m_iTcpPort, std::uint16_t(block.m_iMaxClients));
  // After a failed start the server object stays in m_Server and its error text is kept;
  // stopServer or the next startServer deletes the object.
  m_sServerStartError = started ? std::string() : m_Server->getStartError();
  clearSizeAndResult();
  finishCommand(started ? 1 : 0);
}

void CSimulationThread::initClient()
{
  SNetInfo info(CLIENT_NAME, "", DEFAULT_PORT);
  // With a hub in this process the client takes over its address and port; otherwise the defaults
  // above stay.
  if (m_Server)
  {
    info.m_sAddress = m_Server->getNetInfo().m_sAddress;
    info.m_iPort = m_Server->getNetInfo().m_iPort;
  }
  // A second init would otherwise leave the first client connected and its handlers live.
  if (m_Client)
    releaseClient();
  m_Client = new CClient(info);
  // A configured 0 or -5 becomes 1, so overReplicaCap lets every client index hold at least one
  // object.
  m_iMaxClientObjects = std::max(1, CCommonRecord<int>("network\\max_client_objects", DEFAULT_MAX_CLIENT_OBJECTS).get());
  m_Client->initConnectionLostFunc(new TCFunctor0<CSimulationThread, bool>(this, &CSimulationThread::onConnectionLost));
  m_Client->initDisconnectionFunc(new TCFunctor0<CSimulationThread, bool>(this, &CSimulationThread::onDisconnection));
  m_Client->initRemoteDisconnectionFunc(new TCFunctor0<CSimulationThread, bool>(this, &CSimulationThread::onQuitClient));

  auto* missing = new TCFunctor1<CSimulationThread, bool, CNetPacket*>(this, &CSimulationThread::onNetObjectMissing);
  auto* deleted = new TCFunctor1<CSimulationThread, bool, unsigned>(this, &CSimulationThread::onNetObjectDeleted);
  // The depot gets raw pointers to both functors below; this list holds them until releaseClient
  // has cleared the depot.
  m_NetDelegates.push_back(TCSmart<IFunctor>(missing));
  m_NetDelegates.push_back(TCSmart<IFunctor>(deleted));

  // m_Password comes from startServer or an earlier connect, so it has to be set before this point
  // to protect the two replies.
  bool isProtected = !m_Password.empty();
  const char* password = isProtected ? m_Password.c_str() : nullptr;
  // releaseClient leaves the reply objects alone. The client that used this one has been deleted
  // by now, so it can be replaced.
  delete m_MissionNameReply;
  m_MissionNameReply = new TCFunctor0<CSimulationThread, SNetBuffer*>(this, &CSimulationThread::replyMissionName);
  m_Client->initUserCommand(missionCommandName(USER_COMMAND_MISSION_NAME, isProtected), USER_COMMAND_MISSION_NAME,
                            m_MissionNameReply, nullptr, password);
  delete m_MissionCrcReply;
  m_MissionCrcReply = new TCFunctor0<CSimulationThread, SNetBuffer*>(this, &CSimulationThread::replyMissionCrc);
  m_Client->initUserCommand(missionCommandName(USER_COMMAND_MISSION_CRC, isProtected), USER_COMMAND_MISSION_CRC,
                            m_MissionCrcReply, nullptr, password);

  CNetPacketDepot* depot = CGNetPacketDepot::sm_p;
  // The argument type picks what is installed: the handler for unknown objects, the delete handler
  // with its object controller, then the timer. releaseClient takes all three out again.
  depot->init(missing);
  depot->init(deleted, m_Client->getObjController());
  depot->init(m_Client->getTimer());
  clearSizeAndResult();
  finishCommand(1);
}

void CSimulationThread::processConnectClientState()
{
  // Without a client the request could never end; the controller would wait for ever.
  if (!m_Client)
  {
    clearSizeAndResult();
    finishCommand(0);
    return;
  }
  std::memcpy(&m_ConnectRecord, m_Params, sizeof(m_ConnectRecord));
  std::string local = fieldText(m_ConnectRecord.m_sLocalAddress, sizeof(m_ConnectRecord.m_sLocalAddress));
  if (!local.empty())
    m_Client->setLocalIP(local.c_str());
  std::string address = makeConnectAddress(
    fieldText(m_ConnectRecord.m_sServerAddress, sizeof(m_ConnectRecord.m_sServerAddress)).c_str());
  std::string password = fieldText(m_ConnectRecord.m_sPassword, sizeof(m_ConnectRecord.m_sPassword));
  // The hub proves the password at the join; its own in-process client needs none.
  if (!m_Client->connect(address.c_str(), password.empty() ? nullptr : password.c_str()))
  {
    clearSizeAndResult();
    finishCommand(0);
    return;
  }
  waitForNetIndex();
  // Stored only after the connect succeeded and before the mission check, which sends it along
  // with its request.
  m_Password = password;
  // The check is skipped when sm_bSrvInit is set. Activation comes after it, so a client with a
  // differing mission file ends with result 0 and is not activated.
  if (!CNet::sm_bSrvInit.load() && !checkServerMission())
  {
    clearSizeAndResult();
    finishCommand(0);
    return;
  }
  m_Client->activate();
  clearSizeAndResult();
  finishCommand(1);
}

void CSimulationThread::waitForNetIndex()
{
  // Index -1 means none has been assigned yet. Receiving inside the loop keeps packets moving
  // while this thread waits; the loop ends on an index or after the last round, and the caller is
  // not told which.
  for (int round = 0; round < NET_INDEX_WAIT_ROUNDS && CGNetIndex::sm_p->get() == -1; ++round)
  {
    if (m_Client)
      m_Client->recv(1.0f);
    Sleep(NET_INDEX_WAIT_MS);
  }
}

bool CSimulationThread::checkServerMission()
{
  const SNetUserCommand* answer =
    m_Client->requestUserData(USER_COMMAND_MISSION_CRC, m_Password.empty() ? nullptr : m_Password.c_str());
  if (!answer || !answer->m_uAnswered)
  {
    reportConnectFailure(0, "Invalid pswword.");
    return false;
  }
  // The CRC must be exactly four bytes; this test comes before readLe takes them from the answer.
  if (answer->m_uLength != 4)
  {
    reportConnectFailure(1, "Invalid receaved data.");
    return false;
  }
  std::uint32_t received = std::uint32_t(readLe(answer->m_Data, 4));
  std::string path = fieldText(m_MissionRecord.m_sMissionPath, sizeof(m_MissionRecord.m_sMissionPath));
  if (CCRC::CalcFileCRC(path.c_str()) == received)
    return true;
  char text[512];
  // The CRC is printed as signed, so 0xFFFFFFFF appears as -1. A long path is cut to fit the
  // buffer.
  std::snprintf(text, sizeof(text), "Invalid receaved miccion CRC [%i],mission mame \"%s\".", std::int32_t(received),
                path.c_str());
  reportConnectFailure(2, text);
  return false;
}

void CSimulationThread::reportConnectFailure(std::int32_t kind, const char* text)
{
  // The text may hold a file path, so it goes through "%s" and a percent sign in it is not read as
  // a format. The kind posted next is 0 for no answer, 1 for a wrong length and 2 for a differing
  // CRC.
  CGlobalError::ms_pErr->message(CONNECT_PLACE, "%s", text);
  PostOutMessage(SOUT_CONNECT_CHECK, text, std::int32_t(std::strlen(text) + 1), kind, 0);
}

void CSimulationThread::disconnectClient()
{
  // The client object is kept; uninitClient is what frees it. The command succeeds even without a
  // client.
  if (m_Client)
    m_Client->disconnect();
  clearSizeAndResult();
  finishCommand(1);
}

void CSimulationThread::uninitClient()
{
  bool existed = m_Client != nullptr;
  releaseClient();
  clearSizeAndResult();
  // With nothing to release the command goes straight back to idle and finishCommand is not
  // called.
  if (existed)
    finishCommand(1);
  else
    m_Command.store(SCMD_IDLE, std::memory_order_release);
}

void CSimulationThread::releaseClient()
{
  if (!m_Client)
    return;
  CNetPacketDepot* depot = CGNetPacketDepot::sm_p;
  // The casts choose the overload, since a bare nullptr would fit more than one. The depot and the
  // callbacks are cleared before the delete because they refer to the client's timer, its
  // controller and this object's handlers.
  depot->init(static_cast<CNetTimer*>(nullptr));
  depot->init(static_cast<TIFunctor1<bool, CNetPacket*>*>(nullptr));
  depot->init(nullptr, nullptr);
  m_Client->getObjController()->init(nullptr);
  m_Client->initConnectionLostFunc(nullptr);
  m_Client->initDisconnectionFunc(nullptr);
  m_Client->initRemoteDisconnectionFunc(nullptr);
  delete m_Client;
  m_Client = nullptr;
  // The depot no longer reaches the handlers.
  m_NetDelegates.clear();
}

bool CSimulationThread::hasNetReceivers() const
{
  if (m_NetMode == SNM_SINGLE)
    return false;
  // A server whose hub has no active remote gives false. A server without a hub object gives true,
  // and so does a client.
  return m_NetMode != SNM_SERVER || !m_Server || m_Server->getActiveRemoteCount() > 0;
}

void CSimulationThread::stopServer()
{
  bool existed = m_Server != nullptr;
  if (m_Server)
  {
    m_Server->stop();
    delete m_Server;
    m_Server = nullptr;
  }
  clearSizeAndResult();
  finishCommand(existed ? 1 : 0);
}

void CSimulationThread::releaseNetwork()
{
  // The client goes first, while the hub it may be joined to still exists. Unlike stopServer, this
  // finishes no command.
  releaseClient();
  if (m_Server)
  {
    m_Server->stop();
    delete m_Server;
    m_Server = nullptr;
  }
}

void CSimulationThread::resumeNetPing()
{
  // Both changes happen inside the pause, and the saved value has to go back to endPause.
  int saved = beginPause();
  if (m_Server)
    m_Server->postMessage(SRVMSG_RESUME_PING, 0, nullptr);
  if (m_Client)
    m_Client->setNetPingValid(true);
  endPause(saved);
}

bool CSimulationThread::receiveClient(float dt)
{
  return m_Client && m_Client->recv(dt);
}

bool CSimulationThread::isMissionInPlay() const
{
  // Only these two exact states count. The lobby is included, but the states from
  // GMS_STARTED_ASSIGNS up to GMS_STARTED are not, so kicks and bans arriving then are ignored.
  return m_Mission && (m_Mission->getState() == GMS_LOBBY || m_Mission->getState() == GMS_STARTED);
}

std::uint8_t* CSimulationThread::findPlayerRecord(int netIndex)
{
  SPlayerRecord* player = m_Mission ? m_Mission->findPlayer(netIndex) : nullptr;
  // The bytes are the record findPlayer returned and not a copy, so writing through the pointer
  // changes that record. Null means no mission or no such player.
  return reinterpret_cast<std::uint8_t*>(player);
}

void CSimulationThread::kickClient(std::int16_t index)
{
  // Index 0 is the host itself.
  if (index == 0)
    return;
  if (const SPlayerRecord* player = m_Mission ? m_Mission->findPlayer(index) : nullptr)
  {
    char text[1024];
    std::snprintf(text, sizeof(text), "sysPilotKicked;%s", playerName(*player).c_str());
    postSystemChat(text, "system");
  }
  // The kick is sent even when no player record was found; only the chat line depends on one.
  if (m_Server)
  {
    std::uint8_t payload[2];
    writeLe(payload, std::uint16_t(index), 2);
    m_Server->postMessage(SRVMSG_KICK, sizeof(payload), payload);
  }
}

void CSimulationThread::banClient(std::int32_t clientId, bool userBan)
{
  // The server's own record (net index 0) is never banned, as it is never kicked.
  const int index = int(std::uint32_t(clientId) & NET_INDEX_MASK);
  SPlayerRecord* player = m_Mission && index != 0 ? m_Mission->findPlayer(index) : nullptr;
  if (!player)
    return;
  const char* id = userBan ? player->m_sUserId : player->m_sPersonageId;
  static_assert(sizeof(player->m_sUserId) == sizeof(player->m_sPersonageId));
  // The whole fixed-size field is posted, whatever the length of the id in it. The assertion above
  // lets one size serve both kinds of ban.
  PostOutMessage(userBan ? SOUT_BAN_USER : SOUT_BAN_PROFILE, id, std::int32_t(sizeof(player->m_sUserId)));
  player->m_iBan = 0;
  player->m_iBanSecond = 0;
  char text[1024];
  std::snprintf(text, sizeof(text), "sysPilotBanned;%s", playerName(*player).c_str());
  postSystemChat(text, "system");
  // Kicking comes last, after the id and name have been used. It posts its own chat line, so a ban
  // produces sysPilotBanned and then sysPilotKicked.
  kickClient(std::int16_t(std::uint32_t(player->m_iClientId) & NET_INDEX_MASK));
}

void CSimulationThread::postSystemChat(const char* text, const char* type)
{
  if (!text || !*text)
    return;
  SUVarValues line;
  line.set("playerName", "#");
  line.set("chatString", text);
  line.set("playerSide", 0);
  line.set("recipients", 0);
  line.set("room", 0);
  line.set("target", -1);
  line.set("type", type ? type : "");
  std::string form = line.getString();
  sendChatLine(form);
  // The same form goes to the players and to the out queue. Its length leaves out the NUL, unlike
  // the text in reportConnectFailure.
  PostOutMessage(SOUT_SYSTEM_CHAT, form.data(), std::int32_t(form.size()));
}

bool CSimulationThread::handleNetworkMessage(const SThreadBufferMessage& message)
{
  const std::uint8_t* data = message.m_pBegin;
  std::size_t size = message.size();
  // Kicks, bans and the unban need a running mission; the traffic limits below apply at any time.
  // A known message returns true even when it is ignored, so true does not mean it had an effect.
  bool inPlay = m_Command.load(std::memory_order_acquire) == SCMD_RUNNING && isMissionInPlay();
  switch (message.m_iType)
  {
  // For example, 0x1403 gives net index 3. A message of 2 or 3 bytes is read as a 2-byte value.
  case SIM_KICK:
    // The controller sends the 4-byte CID; its low 10 bits are the net index.
    if (inPlay && size >= 2)
      kickClient(std::int16_t(std::uint32_t(readLe(data, size >= 4 ? 4 : 2)) & NET_INDEX_MASK));
    return true;
  case SIM_BAN_PROFILE:
  case SIM_BAN_USER:
    if (inPlay && size >= 4)
      banClient(readLe(data, 4), message.m_iType == SIM_BAN_USER);
    return true;
  case SIM_UNBAN_ALL:
    if (inPlay)
      PostOutMessage(SOUT_UNBAN_ALL, nullptr, 0);
    return true;
  // Client limits are set directly on the client, while those of the server travel to it as
  // messages through postServerLimit.
  case SIM_CLIENT_RECV_LIMIT:
    if (m_Client && size >= 4)
      m_Client->setMaxRecvTraffic(readLe(data, 4));
    return true;
  case SIM_CLIENT_SEND_LIMIT:
    if (m_Client && size >= 4)
      m_Client->setMaxSendTraffic(readLe(data, 4));
    return true;
  case SIM_SERVER_RECV_LIMIT:
    postServerLimit(SRVMSG_RECV_LIMIT, message);
    return true;
  case SIM_SERVER_SEND_LIMIT:
    postServerLimit(SRVMSG_SEND_LIMIT, message);
    return true;
  default:
    return false;
  }
}

void CSimulationThread::postServerLimit(std::int32_t serverMessage, const SThreadBufferMessage& message)
{
  if (!m_Server || message.size() < 4)
    return;
  // Every client: index -1.
  std::uint8_t payload[6];
  // The index fills bytes 0 and 1, the limit bytes 2 to 5: a limit of 1000 is sent as FF FF E8 03
  // 00 00.
  writeLe(payload, 0xFFFF, 2);
  writeLe(payload + 2, std::uint32_t(readLe(message.m_pBegin, 4)), 4);
  m_Server->postMessage(serverMessage, sizeof(payload), payload);
}
} // namespace SimulationSystem
