/*
 * Carries chat lines, chat log lines and radio phrases between the players of a mission. A chat or
 * log line arrives as a packet, gets the sender's real name and side in fromSender, and goes to
 * the application's out queue or into the log file. A radio packet holds just a template name,
 * ids, a vector and variables; the receiver composes the text and phrase ids itself in
 * generateRadio, and receiveRadio decides whether the local listener hears them. update drives
 * everything timed from one clock, m_fElapsed: deferred radio, the phrase queue and the log flush.
 * Log lines are dropped until openChatLog has opened a file.
 */
#include "mission/GameChat.h"

#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/core/Error.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/registry/CommonRecord.h"
#include "interfaces/sound/SoundManager.h"
#include "mission/Airfield.h"
#include "mission/GameMission.h"
#include "mission/MapIcon.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/PhraseChunkTable.h"
#include "objects/CountryCoalition.h"
#include "objects/GameObjectFactory.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "turrets/Turret.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t OUT_CHAT_TEXT = 34;
constexpr char CREATE_PACKET[] = "GccPack";
// Counts the terminating zero and is itself excluded by readRadioPayload, so the longest name that
// arrives has 126 characters: 126 + 1 = 127, which is below 128.
constexpr std::uint32_t MAX_TEMPLATE_NAME = 128;
// The length of the variables travels in a single byte, so 255 is the most it can state.
constexpr std::size_t MAX_VARIABLES = 255;

// A text of a log line stays on one line.
std::string oneLine(const std::string& text)
{
  // Control bytes are dropped, not replaced: "a\nb" becomes "ab". The cast to unsigned matters
  // where char is signed, since UTF-8 bytes from 0x80 up would otherwise compare as negative and
  // be lost.
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
      out += c;
  return out;
}

// Appends the value's bytes in the machine's own order, which is little-endian only on a
// little-endian processor. The argument's type sets the width in the packet, so callers must pass
// exactly the type that the reader takes.
template <class T>
void putLe(std::vector<std::uint8_t>& out, T value)
{
  const std::size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}
} // namespace

CGameChat::CGameChat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CNetSimulated(gid, typeId, world, GOT_GAMECHAT)
  , m_pHost(dynamic_cast<IMissionHost*>(world))
{
  // A world that is null or no mission host leaves m_pHost null. The methods below therefore test
  // it before they ask for the mission.
  setObjName("CGameChat");
  CCommonRecord<int> debugRadio("sound\\debug_radio", 0);
  m_bRadioDebug = debugRadio.get() != 0;
  SoundEngine::ISoundManager* sounds = world ? world->getSoundManager() : nullptr;
  CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr;
  m_Queue.setPlayer(mission);
  if (sounds)
    m_Queue.setCapacity(sounds->getPhraseQueueCapacity());
  m_Composer = std::make_unique<CPhraseChunkTable>(sounds, mission, this);
}

const char* CGameChat::getLocaleName() const
{
  return m_pHost ? m_pHost->getLocaleName() : "";
}

CGameChat::~CGameChat()
{
  // Closing also writes out lines still buffered, so a flush that was pending is not lost.
  if (m_pChatLog)
    std::fclose(m_pChatLog);
}

void CGameChat::initNetChannels()
{
  initNetChannel(CH_TEXT, this, &CGameChat::onTextPacket, NETMODE_MESSAGE, false);
  initNetChannel(CH_RADIO, this, &CGameChat::onRadioPacket, NETMODE_MESSAGE, false);
  initNetChannel(CH_LOG, this, &CGameChat::onLogPacket, NETMODE_MESSAGE, false);
  // Unlike the three message channels, this one is a state channel and is not opened to peers
  // below.
  initNetChannel(CH_CREATE, this, &CGameChat::onCreatePacket, NETMODE_STATE, true);
  // Every player talks on the host's chat; a radio phrase is checked against its speaker.
  openToPeers(CH_TEXT);
  openToPeers(CH_RADIO);
  openToPeers(CH_LOG);
}

void CGameChat::update(double dt)
{
  CNetSimulated::update(dt);
  processDeferredRadio();
  // Sent from the first update and not from the constructor; m_bCreateSent keeps it to one
  // attempt.
  if (!m_bCreateSent)
    sendCreate();
  // With the radio off the queue is purged before it is updated, so the purged phrases get no turn
  // in this step.
  if (!m_bRadioOn)
    m_Queue.purgeOthers();
  m_Queue.update(float(dt));
  // The clock advances after processDeferredRadio, so a record that falls due within this step
  // leaves in the next update, while flushChatLog already sees the new time.
  m_fElapsed += float(dt);
  flushChatLog();
}

void CGameChat::flushChatLog()
{
  // A crash loses at most the lines of the last CHAT_LOG_FLUSH_SECONDS.
  if (m_pChatLog && m_fChatLogDue >= 0.0f && m_fElapsed >= m_fChatLogDue)
  {
    std::fflush(m_pChatLog);
    m_fChatLogDue = -1.0f;
  }
}

void CGameChat::sendCreate()
{
  if (!sendPayload(CH_CREATE, CREATE_PACKET, int(sizeof(CREATE_PACKET) - 1), -1))
    CGlobalError::ms_pErr->message("SimulationSystem::CGameChat::sendCreate", "Can`t send packet creator!");
  // Set even when the send failed, so the error is reported once and not in every update.
  m_bCreateSent = true;
}

bool CGameChat::sendPayload(int channel, const void* data, int size, std::int16_t recipient)
{
  const SChannel& record = getChannel(channel);
  if (!record.m_pPacket)
    return false;
  record.m_pPacket->open();
  record.m_pPacket->insert(size, data);
  record.m_pPacket->close();
  // A negative recipient means everybody; otherwise it is the net index of one player.
  return send(record, recipient < 0 ? NET_TARGET_ALL : std::uint16_t(recipient), MissionRecords::DELIVERY_MS);
}

bool CGameChat::sendText(const std::string& text, std::int16_t recipient)
{
  return sendPayload(CH_TEXT, text.data(), int(text.size()), recipient);
}

bool CGameChat::logLine(const std::string& text)
{
  // The low ten bits of the net index are 0 on the host, which owns the log and writes the line
  // directly. Any other player sends it to index 0, where onLogPacket writes it. On the host the
  // result is true even when no log is open.
  if ((CGNetIndex::sm_p->get() & 0x3FF) == 0)
  {
    formatLogLine(text);
    return true;
  }
  return sendPayload(CH_LOG, text.data(), int(text.size()), 0);
}

// Builds a line such as "Name" COALITION 1 TO ALL with the time before it and the text after it.
// It takes the time as an argument and touches no member, so the result depends on its input
// alone.
std::string CGameChat::makeLogLine(const SUVarValues& record, const std::tm& local)
{
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions: tm_mon 0 prints as 01.
  std::snprintf(stamp, sizeof(stamp), "%02d/%02d/%02d %02d:%02d:%02d [", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = stamp;
  line += "\"" + oneLine(record.getText("playerName")) + "\"";
  if (record.has("playerSide"))
    line += " COALITION " + oneLine(record.getText("playerSide"));
  line += " TO ";
  // Recipients 0 means everybody; any other number is printed as the coalition addressed.
  line += record.getInt("recipients") != 0 ? "COALITION " + oneLine(record.getText("recipients")) : "ALL";
  line += "]: " + oneLine(record.getText("chatString")) + "\n";
  return line;
}

void CGameChat::formatLogLine(const std::string& text)
{
  if (!m_pChatLog)
    return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string line = makeLogLine(SUVarValues(text), local);
  std::fwrite(line.data(), 1, line.size(), m_pChatLog);
  // The first line after a flush sets the deadline and later ones leave it alone. Pushing it back
  // with each line would let a busy chat delay the flush without end.
  if (m_fChatLogDue < 0.0f)
    m_fChatLogDue = m_fElapsed + CHAT_LOG_FLUSH_SECONDS;
}

// Puts the part number before the extension: "chat.txt" with part 2 gives "chat.2.txt". A base
// without a dot gets it at the end, "chat.2".
std::string CGameChat::makePartPath(const std::string& base, std::int32_t part)
{
  const std::string suffix = "." + std::to_string(part);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos)
    return base + suffix;
  return base.substr(0, dot) + suffix + base.substr(dot);
}

void CGameChat::openChatLog(const char* path)
{
  // The queue received its player in the constructor; it is set again here so that it follows the
  // mission the host has now.
  m_Queue.setPlayer(m_pHost ? m_pHost->getMission() : nullptr);
  // A null path keeps the earlier base, so calling again without a path continues the log in its
  // next part.
  if (path)
    m_sChatLogBase = path;
  // The part number rises only when a file was really open, so a failed open retries the same
  // name. The deadline belongs to the closed file, whose buffer fclose has written, and is cleared
  // with it.
  if (m_pChatLog)
  {
    std::fclose(m_pChatLog);
    m_pChatLog = nullptr;
    m_fChatLogDue = -1.0f;
    ++m_iChatLogPart;
  }
  if (m_sChatLogBase.empty())
    return;
  const std::string name = makePartPath(m_sChatLogBase, m_iChatLogPart);
  // Mode "w" empties an existing file of that name; "e" is the glibc flag that closes the file in
  // programs started by this process.
  m_pChatLog = std::fopen(name.c_str(), "we");
  // Reported once, so a server whose log folder is gone does not flood its own log.
  if (!m_pChatLog && !m_bChatLogFailed)
  {
    m_bChatLogFailed = true;
    CGlobalError::ms_pErr->message("SimulationSystem::CGameChat::openChatLog", "Can`t open chat log %s", name.c_str());
  }
}

std::string CGameChat::fromSender(const CNetPacket& packet, std::string text) const
{
  // Every peer names a client's line after the hub-stamped sender: a line from the host (its
  // notices) keeps its own.
  const int sender = packet.sender();
  // Index 0 is the host, whose text is passed on unchanged.
  if (!m_pHost || sender == 0)
    return text;
  CGameMission* mission = m_pHost->getMission();
  const SPlayerRecord* player = mission ? mission->findPlayer(sender) : nullptr;
  // An empty text tells the callers to drop the line: a sender without a player record cannot be
  // named.
  if (!player)
    return std::string();
  SUVarValues record(text);
  // The name and side in the packet are overwritten with those of the player record. strnlen stops
  // at the end of the field, since a name that fills it may have no terminating zero.
  record.set("playerName", std::string(player->m_sName, strnlen(player->m_sName, sizeof(player->m_sName))));
  record.set("playerSide", int(player->m_iCoalition));
  return record.getString();
}

// False means there was no usable packet. True with an empty text means the packet was read but
// its sender is unknown; the handlers then drop the line and still report the packet as handled.
bool CGameChat::receiveLine(CNetPacket* packet, std::string& text) const
{
  if (!m_pWorld || !packet || packet->size() == 0)
    return false;
  text = fromSender(*packet, std::string(reinterpret_cast<const char*>(packet->data()), std::size_t(packet->size())));
  return true;
}

bool CGameChat::onTextPacket(CNetPacket* packet)
{
  std::string text;
  if (!receiveLine(packet, text))
    return false;
  if (!text.empty())
    if (CAsyncMessageQueue* queue = m_pWorld->getOutQueue())
      queue->PostOutMessage(OUT_CHAT_TEXT, text.data(), std::int32_t(text.size()));
  return true;
}

bool CGameChat::onLogPacket(CNetPacket* packet)
{
  std::string text;
  if (!receiveLine(packet, text))
    return false;
  if (!text.empty())
    formatLogLine(text);
  return true;
}

bool CGameChat::onCreatePacket(CNetPacket* packet)
{
  // The content is not compared with CREATE_PACKET; having any bytes is enough.
  return m_pWorld && packet && packet->size() != 0;
}

// Layout: speaker and recipient as four bytes each, the vector as doubles, one length byte with
// the variables, then a four-byte name length with the name. readRadioPayload takes the fields in
// this same order, so the two must change together. A missing vector is sent as zeros, and the
// receiver cannot tell the two apart.
std::vector<std::uint8_t> CGameChat::makeRadioPayload(const char* name, std::int32_t speaker, std::int32_t recipient,
                                                      const TRadioVector* vector, const SUVarValues* variables)
{
  std::vector<std::uint8_t> out;
  putLe(out, speaker);
  putLe(out, recipient);
  const TRadioVector zero{};
  for (double value : vector ? *vector : zero)
    putLe(out, value);
  std::string text = variables ? variables->getString(0) : std::string();
  if (text.size() > MAX_VARIABLES)
    text.resize(MAX_VARIABLES);
  out.push_back(std::uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  const std::string templateName = name ? name : "";
  // The length includes the terminating zero, which is sent too: "abc" gives 4 and four bytes.
  putLe(out, std::int32_t(templateName.size() + 1));
  out.insert(out.end(), templateName.c_str(), templateName.c_str() + templateName.size() + 1);
  return out;
}

bool CGameChat::readRadioPayload(CNetPacket& packet, SRadioPacket& out)
{
  std::uint8_t length = 0;
  if (!packet.take(4, &out.m_iSpeaker) || !packet.take(4, &out.m_iRecipient) ||
      !packet.take(int(sizeof(out.m_Vector)), out.m_Vector.data()) || !packet.take(1, &length))
    return false;
  out.m_sVariables.assign(length, '\0');
  if (length > 0 && !packet.take(length, out.m_sVariables.data()))
    return false;
  std::uint32_t nameLength = 0;
  if (!packet.take(4, &nameLength))
    return false;
  out.m_sTemplate.clear();
  // A name too long for the buffer is left unread and the template stays empty, yet the result is
  // true with the other fields filled.
  if (nameLength >= MAX_TEMPLATE_NAME)
    return true;
  char name[MAX_TEMPLATE_NAME] = {};
  if (!packet.take(int(nameLength), name))
    return false;
  out.m_sTemplate.assign(name, strnlen(name, sizeof(name)));
  return true;
}

// recipient is the object addressed in the phrase, while recipientIndex is the net index of the
// player who gets the packet; a negative index sends it to everybody.
bool CGameChat::sendRadio(const char* name, std::int32_t speaker, std::int32_t recipient, const TRadioVector* vector,
                          const SUVarValues* variables, std::int16_t recipientIndex)
{
  const SChannel& record = getChannel(CH_RADIO);
  if (!record.m_pPacket)
    return false;
  const std::vector<std::uint8_t> payload = makeRadioPayload(name, speaker, recipient, vector, variables);
  record.m_pPacket->open();
  record.m_pPacket->add(int(payload.size()), payload.data());
  record.m_pPacket->close();
  return send(record, recipientIndex < 0 ? NET_TARGET_ALL : std::uint16_t(recipientIndex), MissionRecords::DELIVERY_MS);
}

bool CGameChat::onRadioPacket(CNetPacket* packet)
{
  if (!m_pWorld || !packet || packet->size() == 0)
    return false;
  SRadioPacket radio;
  readRadioPayload(*packet, radio);
  // A peer speaks only through its own bodies: else one that owns nothing could make the tower talk.
  if (!senderActsFor(m_pWorld, packet->sender(), radio.m_iSpeaker))
    return false;
  std::unique_ptr<SUVarValues> variables;
  if (!radio.m_sVariables.empty())
    variables = std::make_unique<SUVarValues>(radio.m_sVariables.c_str());
  // 128 bytes hold 64 phrase ids of 16 bits, the same capacity as the array in receiveRadio.
  std::uint8_t samples[128];
  std::int32_t bytes = 0, priority = 0;
  std::string text;
  generateRadio(radio.m_sTemplate.c_str(), radio.m_iSpeaker, radio.m_iRecipient, &radio.m_Vector, variables.get(),
                samples, bytes, priority, text);
  if (bytes != 0 && !text.empty())
    receiveRadio(samples, bytes, text, radio.m_iSpeaker, priority, radio.m_sTemplate.c_str());
  return true;
}

// Distance as a share of the radio range, where 1 is the limit. The factor is 1/150000, so from
// altitude 2000 up the range is 150000. Below that the share grows linearly up to double at
// altitude 0: a distance of 75000 gives 0.5 at 2000, 0.75 at 1000 and about 1 at 0.
float CGameChat::radioRangeFraction(double distance, double altitude)
{
  float fraction = float(distance) * 6.6666666e-6f;
  if (altitude < 2000.0)
    fraction *= float((2000.0 - altitude) * 0.0005 + 1.0);
  return fraction;
}

void CGameChat::queueDeferredRadio(SDeferredRadio radio, float delay)
{
  // The due time is on the m_fElapsed clock; with delay 0 the record leaves at the next pass of
  // processDeferredRadio.
  radio.m_fDue = m_fElapsed + delay;
  m_Deferred.push_back(std::move(radio));
}

void CGameChat::processDeferredRadio()
{
  // Sending may queue more; only records already due leave, in list order.
  for (std::size_t i = 0; i < m_Deferred.size();)
  {
    if (m_Deferred[i].m_fDue > m_fElapsed)
    {
      ++i;
      continue;
    }
    // Moved out and erased before sending, because a record queued during the call may reallocate
    // the list and leave a reference into it dangling. The index stays put, as the next record has
    // slid into this place.
    SDeferredRadio radio = std::move(m_Deferred[i]);
    m_Deferred.erase(m_Deferred.begin() + std::ptrdiff_t(i));
    if (m_pHost)
      m_pHost->sendRadioMessage(radio.m_sTemplate.c_str(), radio.m_iSpeaker, radio.m_iRecipient,
                                radio.m_bHasVector ? &radio.m_Vector : nullptr, radio.m_iRoom, radio.m_iKey,
                                radio.m_bHasVariables ? &radio.m_Variables : nullptr, false);
  }
}
} // namespace SimulationSystem

namespace SimulationSystem
{
void CGameChat::getReceptionParams(const SRadioSpeakerInfo& speaker, float& range, std::int32_t& seed,
                                   float& floatSeed)
{
  // Without a mission the three outputs keep the caller's values; with a mission but no listener
  // they are all 0.
  if (!m_pHost || !m_pHost->getMission())
    return;
  range = 0.0f;
  seed = 0;
  floatSeed = 0.0f;
  const CPhysicsBody* listener = nullptr;
  for (const CPhysicsBody* body : m_pHost->getBodies())
    if (body && (body->getLocalFlags() & 2))
    {
      listener = body;
      break;
    }
  if (!listener)
    return;
  const Vec3d position = listener->getWorldPosition();
  const double dx = position.x - speaker.m_vPos[0];
  const double dy = position.y - speaker.m_vPos[1];
  const double dz = position.z - speaker.m_vPos[2];
  range = radioRangeFraction(std::sqrt(dx * dx + dy * dy + dz * dz), position.y);
  // Both seeds depend on the speaker's place alone, so a speaker that stands still keeps them.
  // With x = 30000 and z = 39000 the sum is 69000, giving 3 here and about 2.56 below. The integer
  // one changes in steps of 23000, the other continuously.
  seed = std::int32_t((speaker.m_vPos[0] + speaker.m_vPos[2]) / 23000.0);
  floatSeed = float((speaker.m_vPos[0] + speaker.m_vPos[2]) / 27000.0);
}
} // namespace SimulationSystem

namespace SimulationSystem
{
// Describes a speaker or recipient from its physics body, or from its map icon when the world has
// no such body. Callers take an m_iID below 0 as not found.
SRadioSpeakerInfo CGameChat::getSpeakerInfo(std::int32_t id) const
{
  SRadioSpeakerInfo info;
  const CPhysicsBody* body = m_pWorld ? dynamic_cast<const CPhysicsBody*>(m_pWorld->getObject(id)) : nullptr;
  if (!body)
    return iconSpeakerInfo(id);
  info.m_iID = id;
  info.m_iObjectID = id;
  info.m_iCountry = body->getAttr().m_CountryID;
  info.m_bAltVoice = body->getAttr().m_CustomData & 1;
  const std::int32_t type = body->getObjectType();
  const auto* source = dynamic_cast<const IMapIconSource*>(body);
  const auto* airfield = dynamic_cast<const CAirfield*>(body);
  if (source && (type == GOT_PLANE || type == GOT_PHYS_PLATFORM))
    setCallSign(info, source->getIconCallSign());
  else if (airfield)
    setCallSign(info, std::uint16_t(airfield->getCallSign() * 256 + airfield->getCallNumber()));
  else if (const auto* turret = dynamic_cast<const CTurret*>(body))
    info.m_uCallNumber = turretNumber(*turret);
  // PLACEHOLDER: a spotter's own call-sign index replaces the call sign here once the spotter keeps
  // one (nothing sets it yet); until then it speaks with the call sign of its class.
  const Vec3d axis = body->getWorldMatrix().getRow3(0);
  info.m_fHeading = _3DMath::Get2DAngle(float(axis.z), float(axis.x));
  const Vec3d position = body->getWorldPosition();
  info.m_vPos[0] = position.x;
  info.m_vPos[1] = position.y;
  info.m_vPos[2] = position.z;
  setName(info, body->getMissionObjectName().c_str());
  info.m_iInfoFlags = body->getInfoFlags();
  info.m_iLocalFlags = body->getLocalFlags();
  // Needs m_iCountry, which is filled in above.
  info.m_iCoalition = coalitionOf(info.m_iCountry);
  return info;
}

// A turret is numbered by the site where it is attached to its carrier, cut to eight bits; without
// a carrier or a link the number is 0.
std::uint8_t CGameChat::turretNumber(const CTurret& turret)
{
  CPhysicsBody* carrier = turret.getParentBody();
  const SAttachInfo* link = carrier ? carrier->findChildLink(&turret) : nullptr;
  return link ? std::uint8_t(link->m_iAttachSiteID) : 0;
}

// The high byte is the call sign and the low byte the number: 773, which is 3 * 256 + 5, gives 3
// and 5. getSpeakerInfo packs an airfield's pair the same way.
void CGameChat::setCallSign(SRadioSpeakerInfo& info, std::uint16_t word)
{
  info.m_uCallsign = std::uint8_t(word >> 8);
  info.m_uCallNumber = std::uint8_t(word & 0xFF);
}

void CGameChat::setName(SRadioSpeakerInfo& info, const char* name)
{
  // The hash is taken from the whole name, while the copy below is cut to the size of m_szName.
  info.m_uNameHash = CGameObjectFactory::getTypeId(name);
  std::snprintf(info.m_szName, sizeof(info.m_szName), "%s", name);
}

SRadioSpeakerInfo CGameChat::iconSpeakerInfo(std::int32_t id) const
{
  SRadioSpeakerInfo info;
  const CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr;
  if (!mission)
    return info;
  // The first icon with the id wins.
  for (const SMapIcon& icon : mission->getMapIcons())
  {
    if (icon.m_iObjectId != id)
      continue;
    info.m_iID = id;
    info.m_iCountry = icon.m_iCountry;
    setCallSign(info, icon.m_uCallSign);
    for (int i = 0; i < 3; ++i)
      info.m_vPos[i] = double(icon.m_Position[i]);
    info.m_fHeading = icon.m_fHeading;
    // The icon's name may fill its field without a terminating zero; the extra byte of this zeroed
    // buffer supplies one.
    char name[SMapIcon::NAME_SIZE + 1] = {};
    std::memcpy(name, icon.m_sName, SMapIcon::NAME_SIZE);
    setName(info, name);
    info.m_iInfoFlags = icon.m_iInfoFlags;
    info.m_iLocalFlags = icon.m_uLocalFlags;
    info.m_iCoalition = coalitionOf(info.m_iCountry);
    break;
  }
  return info;
}

const MissionManagerSpace::Mission* CGameChat::loadedMission() const
{
  const CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr;
  const MissionManagerSpace::MissionManager* manager = mission ? mission->getMissionManager() : nullptr;
  return manager ? manager->getMission() : nullptr;
}

std::int32_t CGameChat::coalitionOf(std::int32_t country) const
{
  const CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr;
  return countryCoalition(mission ? mission->getMissionManager() : nullptr, country);
}

void CGameChat::setLocalCountry(std::int32_t country)
{
  // Without a loaded mission the listener keeps the coalition it had.
  if (loadedMission())
    m_iListenerCoalition = coalitionOf(country);
}

void CGameChat::generateRadio(const char* name, std::int32_t speaker, std::int32_t recipient,
                              const TRadioVector* vector, const SUVarValues* variables,
                              std::uint8_t (&samples)[128], std::int32_t& byteCount, std::int32_t& priority,
                              std::string& text)
{
  // The outputs are cleared first, so an early return leaves zero bytes and no text, which
  // onRadioPacket takes as nothing to play. priority is not reset here and must be set by the
  // caller.
  samples[0] = 0;
  byteCount = 0;
  text.clear();
  const SRadioSpeakerInfo speakerInfo = getSpeakerInfo(speaker);
  if (speakerInfo.m_iID < 0 || !m_Composer || !name)
    return;
  // A recipient that is no physics body is known by its map icon, or not at all.
  const SRadioSpeakerInfo recipientInfo = getSpeakerInfo(recipient);
  // A negative recipient means that nobody in particular is addressed and passes; an id that names
  // nothing stops the phrase.
  if (recipient >= 0 && recipientInfo.m_iID < 0)
    return;
  // Both calls take the same arguments, so that the phrase ids and the written text describe the
  // same message.
  m_Composer->generateText(samples, sizeof(samples), byteCount, priority, name, speakerInfo, recipientInfo, vector,
                           variables);
  m_Composer->generateText(text, name, speakerInfo, recipientInfo, vector, variables);
}

// The listener is the first body with bit 2 of its local flags set; null when the host has none.
const CPhysicsBody* CGameChat::findListener() const
{
  if (!m_pHost)
    return nullptr;
  for (const CPhysicsBody* body : m_pHost->getBodies())
    if (body && (body->getLocalFlags() & 2))
      return body;
  return nullptr;
}

bool CGameChat::viewAllowsRadio() const
{
  const std::int32_t kind = m_pHost ? m_pHost->getViewCameraKind() : 0;
  // Without a host kind is 0, so this branch can use m_pHost without another test.
  if (kind == 2)
    return m_pHost->getCameraModeWord() != 0;
  return kind == 1 || kind == 12 || kind == 14 || kind == 16;
}

// Filters a composed phrase for the local listener and queues it if it can be heard.
void CGameChat::receiveRadio(const std::uint8_t* samples, std::int32_t byteCount, const std::string& text,
                             std::int32_t speaker, std::int32_t priority, const char* name)
{
  CGameMission* mission = m_pHost ? m_pHost->getMission() : nullptr;
  if (!mission)
    return;
  const SRadioSpeakerInfo info = getSpeakerInfo(speaker);
  if (info.m_iID < 0)
    return;
  const std::int32_t coalition = info.m_iCoalition;
  const CPhysicsBody* listener = findListener();
  CPhysicsBody* body = dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(speaker));
  std::int32_t kind = 3;
  // Kind 1 is the listener speaking, 2 a body whose root is the listener, such as a part of its
  // craft, and 3 anyone else, including a speaker known only by its map icon.
  if (body && listener)
    kind = body == listener ? 1 : (body->getRootBody() == listener ? 2 : 3);
  // Kind 2 is heard whatever the coalition or camera. The others need the listener's coalition, a
  // listener and a view that allows radio.
  if (!((coalition == m_iListenerCoalition && listener && viewAllowsRadio()) || kind == 2))
    return;
  // Range counts only for outside speakers, and the altitude is the listener's: from 75000 away a
  // phrase is heard at altitude 2000, where the share is 0.5.
  if (kind == 3 && listener)
  {
    const Vec3d at = listener->getWorldPosition();
    const double dx = at.x - info.m_vPos[0], dy = at.y - info.m_vPos[1], dz = at.z - info.m_vPos[2];
    if (radioRangeFraction(std::sqrt(dx * dx + dy * dy + dz * dz), at.y) >= 1.0f)
      return;
  }
  std::uint16_t ids[64];
  // Cut to the 128 bytes of ids. The queue is given this length in bytes, not the number of ids.
  const std::size_t bytes = std::min<std::size_t>(std::size_t(byteCount), sizeof(ids));
  std::memcpy(ids, samples, bytes);
  m_Queue.addPhrase(kind, ids, std::uint16_t(bytes), text.c_str(), info, std::int8_t(priority), name);
}
} // namespace SimulationSystem
