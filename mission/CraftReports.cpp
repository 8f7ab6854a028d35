// Craft and turret reports: what a craft tells the owner when its player leaves it (messages 3
// and 47), and the player-craft event (10) that the owner logs of it.
#include "mission/GameMission.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"
#include "mission/ReportedCraft.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "recording/MissionEvent.h"
#include "turrets/Turret.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace SimulationSystem
{
using namespace MissionRecords;

namespace
{
// The fixed part of a report; its texts follow without terminators.
struct SCraftReport
{
  std::int32_t m_iCraft = 0;
  std::int32_t m_iBot = 0;
  // Stays -1 for a craft or for a turret without a parent body.
  std::int32_t m_iParent = -1;
  std::uint16_t m_uBullets = 0;
  std::uint16_t m_uBombs = 0;
  std::uint16_t m_uShells = 0;
  std::uint16_t m_uRockets = 0;
  std::uint8_t m_bPlayer = 0;
  std::uint8_t m_bCrew = 0;
  char m_sIds[37] = {};
  // The reserved bytes are sent as zeros and hold the later fields at their offsets: 59 + 128 puts
  // the name at 187.
  std::uint8_t m_Reserved1[128] = {};
  char m_sName[128] = {};
  std::uint8_t m_iFormation = 0;
  std::int32_t m_iAirfield = 0;
  double m_Position[3] = {};
  std::int16_t m_iInAir = 1;
  // One length byte for each text, in the order in which the texts follow the fixed part.
  std::uint8_t m_TextLengths[4] = {};
  std::uint8_t m_Reserved2[2] = {};
  std::int32_t m_iWeaponMods = 0;
  std::int16_t m_iPayload = 0;
  std::uint8_t m_Reserved3[2] = {};
  float m_fFuel = 0.0f;
  std::uint8_t m_Reserved4[4] = {};
};
// appendReport sends this struct as raw bytes and logReport copies them straight back, so sender
// and receiver must agree on every offset. A field added, resized or moved changes the message
// format.
static_assert(sizeof(SCraftReport) == CGameMission::CRAFT_REPORT_SIZE && offsetof(SCraftReport, m_uBullets) == 12 &&
              offsetof(SCraftReport, m_bPlayer) == 20 && offsetof(SCraftReport, m_sIds) == 22 &&
              offsetof(SCraftReport, m_sName) == 187 && offsetof(SCraftReport, m_iFormation) == 315 &&
              offsetof(SCraftReport, m_iAirfield) == 316 && offsetof(SCraftReport, m_Position) == 320 &&
              offsetof(SCraftReport, m_iInAir) == 344 && offsetof(SCraftReport, m_TextLengths) == 346 &&
              offsetof(SCraftReport, m_iWeaponMods) == 352 && offsetof(SCraftReport, m_iPayload) == 356 &&
              offsetof(SCraftReport, m_fFuel) == 360);

constexpr std::size_t TEXT_LIMIT = 127;

// A turret's crew and rounds, through the report interface or from the turret itself.
bool readTurret(CPhysicsBody* body, SCraftReading& reading, std::int32_t& rounds)
{
  // A null body fails both casts and gives false, so callers may pass the result of a failed
  // lookup and use the body only after true.
  if (const auto* reports = dynamic_cast<const ITurretReports*>(body))
  {
    reports->readCraft(reading);
    rounds = reports->countRemainingRounds();
    return true;
  }
  auto* turret = dynamic_cast<CTurret*>(body);
  if (!turret)
    return false;
  if (ICrewMember* crew = turret->getCrewMember())
  {
    reading.m_iBotId = crew->getCrewBody()->getId();
    // Another machine's gunner is human-controlled there: its turret's info flags say so.
    reading.m_bBotIsPlayer = turret->isNetworkReplica() ? (turret->getInfoFlags() & CTurret::INFO_GUNNER_HUMAN) != 0
                                                        : crew->isHumanControlled();
  }
  rounds = turret->countRemainingRounds();
  return true;
}
constexpr std::size_t SKIN_LIMIT = 256;
// Compared with squared lengths, so the range is 1000 world units.
constexpr double AIRFIELD_RANGE2 = 1000000.0;

// Keeps a count within the 16-bit field instead of letting it wrap: -1 becomes 0 and 70000 becomes
// 65535.
std::uint16_t clampCount(std::int32_t count)
{
  return std::uint16_t(std::clamp(count, 0, 0xFFFF));
}

// The report's texts: object name, country, login and, for a craft, skin.
struct SReportTexts
{
  std::string m_Texts[4];
  // Three suits a turret; writeCraftReport raises it to four to include the skin.
  int m_iCount = 3;
};

// Texts are cut first because their lengths belong to the fixed part, which is copied before them.
// A name of 200 bytes is sent as 127, a skin of 300 also as 127, and a skin of 256 whole. The
// report is added after whatever the buffer already holds.
void appendReport(SCraftReport& report, SReportTexts& texts, std::vector<std::uint8_t>& buffer)
{
  for (int i = 0; i < texts.m_iCount; ++i)
  {
    std::string& text = texts.m_Texts[i];
    // A skin of up to 256 bytes stays whole (256 is written as 0); everything longer is cut.
    if (i < 3 || text.size() > SKIN_LIMIT)
      text.resize(std::min(text.size(), TEXT_LIMIT));
    report.m_TextLengths[i] = std::uint8_t(text.size() & 0xFF);
  }
  const auto* fixed = reinterpret_cast<const std::uint8_t*>(&report);
  buffer.insert(buffer.end(), fixed, fixed + sizeof(report));
  for (int i = 0; i < texts.m_iCount; ++i)
    buffer.insert(buffer.end(), texts.m_Texts[i].begin(), texts.m_Texts[i].end());
}

// A missing config and an empty name both give "noname", so this text is never empty.
std::string objectName(CPhysicsBody* body)
{
  const char* name = body->getConfig() ? body->getConfig()->GetVarString("object_name", "") : "";
  return *name ? name : "noname";
}

std::string userIdOf(const SPlayerRecord& player)
{
  // The length is bounded by the field, so an id that fills it without a terminator is still read
  // correctly.
  return std::string(player.m_sUserId, strnlen(player.m_sUserId, sizeof(player.m_sUserId)));
}

// A player's ids text and name into the report; the login text.
std::string takeIdentity(SCraftReport& report, const SPlayerRecord& player)
{
  copyField(report.m_sIds, sizeof(report.m_sIds), player.m_sPersonageId, false);
  copyField(report.m_sName, sizeof(report.m_sName), player.m_sName, false);
  return userIdOf(player);
}

// Copies a report text into a field when it fits with its terminator; else the field stays empty.
void copyText(char* field, std::size_t size, const std::string& text)
{
  // No terminator is written, so the field must already be zero-filled; the strict comparison
  // leaves room for one zero byte.
  if (text.size() < size)
    std::memcpy(field, text.data(), text.size());
}
} // namespace

// Tries the object as a turret first, then as a craft, where the seated bot takes precedence over
// the craft's own bot id. pilotOf takes 0 to mean that no bot was seen.
std::int32_t CGameMission::seatedBotOf(std::int32_t craftId) const
{
  auto* body = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(craftId)) : nullptr;
  SCraftReading reading;
  std::int32_t rounds = 0;
  if (readTurret(body, reading, rounds))
    return reading.m_iBotId;
  if (const auto* craft = dynamic_cast<const ICraftReports*>(body))
    craft->readCraft(reading);
  return reading.m_iSeatedBotId ? reading.m_iSeatedBotId : reading.m_iBotId;
}

std::int32_t CGameMission::pilotOf(std::int32_t craftId, std::int32_t claimed, std::int32_t sender) const
{
  // Before this machine has seen the crew (a report right after the spawn) the peer may name its
  // own bot, never another's.
  const std::int32_t seen = seatedBotOf(craftId);
  if (seen != 0)
    return seen;
  // For sender 3, a claimed bot 5123 is accepted since its low ten bits are 3, while 5124 gives 0.
  return (claimed & 0x3FF) == (sender & 0x3FF) ? claimed : 0;
}

// The body is read only when a mission is loaded; otherwise the text is a fixed word.
std::string CGameMission::countryText(const CPhysicsBody* body) const
{
  return m_pMissionManager && m_pMissionManager->getMission() ? std::to_string(body->getAttr().m_CountryID)
                                                              : "nocountry";
}

// Adds nothing to the buffer if the id is not a reporting craft or there is no host. The position
// comes from the caller and is not read from the body.
void CGameMission::writeCraftReport(std::int32_t craftId, std::vector<std::uint8_t>& buffer, const double position[3])
{
  auto* body = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(craftId)) : nullptr;
  const auto* craft = dynamic_cast<const ICraftReports*>(body);
  if (!craft || !m_pHost)
    return;
  SCraftReading reading;
  craft->readCraft(reading);
  SCraftReport report;
  report.m_iCraft = craftId;
  report.m_iBot = reading.m_iBotId;
  report.m_bCrew = reading.m_iBotId != 0;
  // The player flag needs a bot on board, so a report never has a player without a crew.
  report.m_bPlayer = report.m_bCrew && reading.m_bBotIsPlayer;
  std::memcpy(report.m_Position, position, sizeof(report.m_Position));
  if (dynamic_cast<const IAircraftReports*>(body))
  {
    if (report.m_bPlayer)
    {
      // Rounds of turrets attached directly to the aircraft are added to its own. The ammunition
      // counts stay 0 when no player flies it.
      std::int32_t bullets = reading.m_iBullets;
      for (const auto& [child, site] : body->getChildren())
        if (const auto* turret = dynamic_cast<const ITurretReports*>(child))
          bullets += turret->countRemainingRounds();
      report.m_uBullets = clampCount(bullets);
      report.m_uBombs = clampCount(reading.m_iBombs);
      report.m_uRockets = clampCount(reading.m_iRockets);
    }
    // Shifted by one so that 0 can mean no place in a group: place 0 is sent as 1, and -1 as 0.
    report.m_iFormation = std::uint8_t(reading.m_iGroupPlace < 0 ? 0 : reading.m_iGroupPlace + 1);
    // Starting from the range limit makes one loop both filter and pick the nearest. An airfield
    // at exactly 1000 units is not taken, and with none in range the id stays 0.
    double nearest = AIRFIELD_RANGE2;
    const Vec3d at{position[0], position[1], position[2]};
    for (CPhysicsBody* airfield : m_pHost->getBodies())
      if (airfield->getGameObjectType() == GOT_AIRFIELD)
        if (const double distance = Math::lengthSquared(airfield->getWorldPosition() - at); distance < nearest)
        {
          nearest = distance;
          report.m_iAirfield = airfield->getId();
        }
    report.m_iInAir = reading.m_bStartInAir ? 1 : 0;
    report.m_fFuel = reading.m_fFuel;
    report.m_iPayload = reading.m_iPayload;
    report.m_iWeaponMods = reading.m_iWeaponMods;
  }
  else if (dynamic_cast<const IPlatformReports*>(body))
    report.m_iPayload = reading.m_iPayload;
  SReportTexts texts;
  texts.m_iCount = 4;
  texts.m_Texts[0] = objectName(body);
  texts.m_Texts[1] = countryText(body);
  // The player is looked up by the owner index in the craft id. Without a player flag or a record,
  // the bot's name fills both the ids field and the login.
  const SPlayerRecord* player = report.m_bPlayer ? findPlayer(craftId & 0x3FF) : nullptr;
  if (player)
    texts.m_Texts[2] = takeIdentity(report, *player);
  else
  {
    copyField(report.m_sIds, sizeof(report.m_sIds), reading.m_sBotName.c_str(), false);
    texts.m_Texts[2] = reading.m_sBotName;
  }
  texts.m_Texts[3] = body->getSkin();
  appendReport(report, texts, buffer);
}

// The owner's identity is filled in whenever a player record exists, even if a bot mans the
// turret; logReport then drops such a report because its player flag is 0.
void CGameMission::writeTurretReport(std::int32_t turretId, std::vector<std::uint8_t>& buffer)
{
  auto* body = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(turretId)) : nullptr;
  SCraftReading reading;
  std::int32_t rounds = 0;
  if (!readTurret(body, reading, rounds))
    return;
  SCraftReport report;
  report.m_iCraft = turretId;
  report.m_iParent = body->getParentBody() ? body->getParentBody()->getId() : -1;
  report.m_uBullets = clampCount(rounds);
  report.m_iBot = reading.m_iBotId;
  report.m_bPlayer = reading.m_iBotId != 0 && reading.m_bBotIsPlayer;
  const Vec3d position = body->getWorldPosition();
  for (int i = 0; i < 3; ++i)
    report.m_Position[i] = position[i];
  SReportTexts texts;
  texts.m_Texts[0] = objectName(body);
  texts.m_Texts[1] = countryText(body);
  texts.m_Texts[2] = "nologin";
  if (const SPlayerRecord* player = findPlayer(turretId & 0x3FF))
    texts.m_Texts[2] = takeIdentity(report, *player);
  appendReport(report, texts, buffer);
}

void CGameMission::logCraftReport(std::int32_t sender, const std::uint8_t* data, std::int32_t size)
{
  logReport(sender, data, size, false);
}

void CGameMission::logTurretReport(std::int32_t sender, const std::uint8_t* data, std::int32_t size)
{
  logReport(sender, data, size, true);
}

// Builds one event from a received report. Size, ownership and text bounds are checked before any
// event is filled, and each failed check drops the whole report without logging.
void CGameMission::logReport(std::int32_t sender, const std::uint8_t* data, std::int32_t size, bool turret)
{
  SCraftReport report;
  // The cast keeps the comparison signed, so a negative size is refused too instead of turning
  // into a huge unsigned value.
  if (!data || size < std::int32_t(sizeof(report)))
    return;
  // Copied rather than cast, because the incoming bytes need not be aligned for the doubles and
  // integers inside.
  std::memcpy(&report, data, sizeof(report));
  // A turret's report counts only for a player's turret.
  if (turret && !report.m_bPlayer)
    return;
  // A peer reports only its own crafts.
  const bool local = sender == ownIndex();
  if (!local && (report.m_iCraft & 0x3FF) != sender)
    return;
  // Texts in order, each within the payload; a skin length of 0 with 256 bytes left is 256.
  std::string texts[4];
  std::size_t at = sizeof(report);
  const std::size_t total = std::size_t(size);
  for (int i = 0; i < (turret ? 3 : 4); ++i)
  {
    std::size_t length = report.m_TextLengths[i];
    // The subtraction cannot wrap, since at never passes total. The skin is the last text, so
    // exactly 256 bytes left over can only be a full-size skin; with nothing left, length 0 means
    // an empty one.
    if (i == 3 && length == 0 && total - at == SKIN_LIMIT)
      length = SKIN_LIMIT;
    if (at + length > total)
      return;
    texts[i].assign(reinterpret_cast<const char*>(data) + at, length);
    at += length;
  }
  SMissionEvent event;
  event.m_iAType = MLE_PLAYER_CRAFT;
  SPlayerCraftBody& craft = event.m_Craft;
  craft.m_iPlane = report.m_iCraft;
  // A peer's claim goes through pilotOf, which prefers the bot seen on this machine; a local
  // report is taken as it is.
  craft.m_iPilot = local ? report.m_iBot : pilotOf(report.m_iCraft, report.m_iBot, sender);
  craft.m_iParent = report.m_iParent;
  craft.m_iBullets = report.m_uBullets;
  craft.m_iBombs = report.m_uBombs;
  craft.m_iShells = report.m_uShells;
  craft.m_iRockets = report.m_uRockets;
  // A turret report carries no skin, and for it these event fields keep their defaults.
  if (!turret)
  {
    craft.m_iPayload = report.m_iPayload;
    craft.m_iWeaponMods = report.m_iWeaponMods;
    craft.m_fFuel = report.m_fFuel;
    copyText(craft.m_sSkin, sizeof(craft.m_sSkin), texts[3]);
    craft.m_iPlayer = report.m_bPlayer;
    craft.m_iTrackStart = report.m_bCrew;
  }
  // A peer's identity is its player record, whatever its report says.
  const SPlayerRecord* player = local ? nullptr : findPlayer(sender);
  // Without a player record there is no identity to log for a peer, so the partly filled event is
  // discarded.
  if (!local && !player)
    return;
  if (player)
  {
    // Replaces the login sent in the report, so the copy into the event further down must come
    // after this.
    texts[2] = userIdOf(*player);
    copyField(craft.m_sIds, sizeof(player->m_sPersonageId), player->m_sPersonageId, false);
    copyField(craft.m_sName, sizeof(player->m_sName), player->m_sName, false);
  }
  else
  {
    // For a local report the ids and name are those the writer put in, which may be a bot's.
    copyField(craft.m_sIds, sizeof(report.m_sIds), report.m_sIds, false);
    copyField(craft.m_sName, sizeof(report.m_sName), report.m_sName, false);
  }
  // A login, type or country too long for its event field is left out rather than cut, and the
  // event is still logged.
  copyText(craft.m_sLogin, sizeof(craft.m_sLogin), texts[2]);
  copyText(craft.m_sType, sizeof(craft.m_sType), texts[0]);
  copyText(craft.m_sCountry, sizeof(craft.m_sCountry), texts[1]);
  craft.m_iFormation = report.m_iFormation;
  craft.m_iAirfield = report.m_iAirfield;
  craft.m_iInAir = report.m_iInAir;
  std::memcpy(craft.m_Position, report.m_Position, sizeof(craft.m_Position));
  logEvent(event);
}
} // namespace SimulationSystem
