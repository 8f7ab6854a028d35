// The set-up an aircraft can only do once it has lived a few updates in the world: its images
// trimmed and the head shake taken (1), the mission told of it (15), the engine trails of an AI
// aircraft (25), a WWI banner (150), the mission's options again (151), and on every update up to
// then the objects queued to be attached.
#include "aircraft/object/Plane.h"

#include "crew/bot/Bot.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "mission/GameMission.h"
#include "mission/MissionHost.h"
#include "objects/ObjectWorld.h"
#include "turrets/Turret.h"

#include <cstdio>
#include <vector>

namespace SimulationSystem
{
namespace
{
// Runs one-off work keyed on the aircraft's update counter, in a fixed order within each update.
// Images and head shake come first, then engine trails, banner and mission options, then the
// attachment queue and last the craft report. The banner path depends only on content type, info
// flags and two settings, and the object itself is made by the world. Paths from the queue must
// resolve inside the data before an object is created from them. An item that can't be made is
// skipped, and the remaining steps go on without it.
constexpr std::int32_t UPDATE_TRIM = 1;
constexpr std::int32_t UPDATE_REPORT = 15;
constexpr std::int32_t UPDATE_ENGINES = 25;
constexpr std::int32_t UPDATE_BANNER = 150;
// The camera type whose view does not shake.
constexpr std::int32_t STILL_CAMERA = 16;
constexpr std::int32_t INFO_PLAYER = 0x01;
constexpr std::int32_t INFO_LEADER = 0x02;
constexpr std::int8_t DEFAULT_BANNER = -2;
constexpr int WWI_CONTENT = 2;
// The mission's craft report message.
constexpr std::int32_t CRAFT_REPORT_MESSAGE = 3;
constexpr const char* DEFAULT_BANNER_PATH = "LuaScripts/WorldObjects/Flags/Banner5.txt";
constexpr const char* ADVANCED_BANNER_FORMAT = "LuaScripts/WorldObjects/Flags/advBanner%d.txt";
constexpr const char* BANNER_FORMAT = "LuaScripts/WorldObjects/Flags/Banner%d.txt";
constexpr const char* IDENTITY_FORMAT = "00000000-0000-0000-0000-%x00000000000";
constexpr const char* STARTUP_METHOD = "SimulationSystem::CPlane::runStartupSteps";

// The text formatted into the bounded buffer; empty, reported, when it does not fit.
template <class... A>
std::string boundedText(const char* format, A... values)
{
  char text[CPlane::STARTUP_TEXT];
  const int length = std::snprintf(text, sizeof(text), format, values...);
  // snprintf returns the length the whole text would need, so a result equal to the buffer size
  // already means that the last character gave way to the terminator. A negative result is a
  // formatting error.
  if (length < 0 || std::size_t(length) >= sizeof(text))
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_OUT_OF_RANGE, 1, 1, __LINE__, STARTUP_METHOD,
                                  "The text does not fit in %i characters: \"%s\"", int(sizeof(text)) - 1, format);
    return {};
  }
  return text;
}

// A configuration path of the mission's that resolves inside the data tree.
bool isDataPath(const std::string& path)
{
  if (path.size() >= CPlane::STARTUP_TEXT)
    return false;
  // The containment test runs on the resolved name, not on the configured text. A name that
  // resolves to nothing is refused before it.
  const std::string found = PACKMAN->resolveName(path);
  return !found.empty() && CPackageManager::liesBeneath(".", found);
}
} // namespace

void CPlane::setHeadShake(double level)
{
  if (level < 0.0 || level > 1.0)
  {
    TVK::CDebugInfo::errorMessage(TVK::RESULT_ASSERTE, 1, 1, __LINE__, "SimulationSystem::CPlane::setHeadShake",
                                  "ASSERTE!");
    level = level < 0.0 ? 0.0 : 1.0;
  }
  m_dHeadShake = level;
}

// An empty result means that no banner is due, and createBanner stops on it. With WWI content, the
// player flag and number 3, the path ends in Banner3.txt, or advBanner3.txt when advanced is set.
// Number -2 gives the default banner only with the leader flag; 0 gives none.
std::string CPlane::bannerPath(int contentType, std::int32_t infoFlags, std::int8_t number, bool advanced)
{
  if (contentType != WWI_CONTENT)
    return {};
  if ((infoFlags & INFO_LEADER) && number == DEFAULT_BANNER)
    return DEFAULT_BANNER_PATH;
  if (number >= 1 && (infoFlags & INFO_PLAYER))
    return boundedText(advanced ? ADVANCED_BANNER_FORMAT : BANNER_FORMAT, int(number));
  return {};
}

void CPlane::runStartupSteps()
{
  const std::int32_t n = getUpdateCount();
  if (n > STARTUP_LAST_UPDATE)
    return;
  if (n == UPDATE_TRIM)
  {
    trimVisualImages();
    // A world that is no mission host, or a host that gives no setting, leaves the head shake as
    // it was.
    const auto* host = dynamic_cast<const IMissionHost*>(getWorld());
    float level = 0.0f;
    if (host && host->getHeadShakeSetting(level))
      setHeadShake(host->getViewCameraKind() == STILL_CAMERA ? 0.0 : double(level));
  }
  if (n == UPDATE_ENGINES && !m_bPlayerAboard)
    checkEnginesExist();
  if (n == UPDATE_BANNER)
    createBanner();
  if (n == STARTUP_LAST_UPDATE)
  {
    // Each pair keeps the options' value at index 0 and the mission manager's at index 1. They are
    // handed over here because initTVK started the flight model with both levels at zero.
    setOptionsDamageable(float(m_dDamageable[0]));
    setMissionManagerDamageable(float(m_dDamageable[1]));
    setOptionsVulnerable(float(m_dVulnerable[0]));
    setMissionManagerVulnerable(float(m_dVulnerable[1]));
  }
  // The queue is emptied before the report, so on update 15 the objects attached in this same call
  // precede the message.
  createPendingAttachments();
  if (n == UPDATE_REPORT)
    sendStartupCraftReport();
}

void CPlane::createBanner()
{
  const std::string path =
    bannerPath(m_contentType, getInfoFlags(), std::int8_t(m_BannerSettings[0]), m_BannerSettings[1] != 0);
  if (path.empty() || !getWorld())
    return;
  const SObjectAttr defaults;
  CGameObject* made = getWorld()->createObject(path.c_str(), 0, &defaults);
  if (!made)
    return;
  auto* body = dynamic_cast<CPhysicsBody*>(made);
  if (body && m_iBannerAttachId >= 0 && attachChild(body, m_iBannerAttachId))
    return;
  // Reached when the banner is no physics body, has no attachment id or was refused by
  // attachChild. It gets the same state flag that simulate sets on an aircraft due for removal.
  made->setStateFlag(1);
}

void CPlane::createPendingAttachments()
{
  while (!m_PendingAttachments.empty())
  {
    const auto first = m_PendingAttachments.begin();
    // Site and path are copied out because erasing the entry invalidates the iterator. Erasing
    // before the checks also lets the loop advance when a path is refused or creation fails.
    const std::int32_t site = first->first;
    const std::string path = first->second;
    m_PendingAttachments.erase(first);
    if (!isDataPath(path))
    {
      TVK::CDebugInfo::errorMessage(TVK::RESULT_FAULT_24, 1, 1, __LINE__, STARTUP_METHOD,
                                    "The object to attach at %i is not in the data: \"%.*s\"", site,
                                    int(STARTUP_TEXT - 1), path.c_str());
      continue;
    }
    // A null object passes through both casts as null, so a failed creation attaches nothing.
    CGameObject* made = getWorld() ? getWorld()->createObject(path.c_str(), 0, &getAttr()) : nullptr;
    if (auto* turret = dynamic_cast<CTurret*>(made))
      turret->setLimitAmmo(!m_Options.m_bUnlimAmmo);
    if (auto* body = dynamic_cast<CPhysicsBody*>(made))
      attachChild(body, site);
    rebuildPlaceTable();
  }
}

void CPlane::sendStartupCraftReport()
{
  if (!m_bPlayerAboard)
  {
    const std::string& name = getMissionObjectName();
    // The byte is read as unsigned so that values above 127 don't turn negative. An empty name
    // counts as 0, and a value outside 1 to 30 ends the whole method, report included.
    const int c = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    if (c < 1 || c > 30)
      return;
    auto* pilot = dynamic_cast<CBot*>(getPilotBot());
    // The byte is written in lowercase hex: 10 makes the last group a00000000000.
    const std::string identity = boundedText(IDENTITY_FORMAT, c);
    if (pilot && !identity.empty())
      pilot->setIdentityText(identity.c_str());
  }
  const auto* host = dynamic_cast<const IMissionHost*>(getWorld());
  CGameMission* mission = host ? host->getMission() : nullptr;
  if (!mission)
    return;
  const Vec3d at = getWorldPosition();
  const double position[3] = {at.x, at.y, at.z};
  std::vector<std::uint8_t> report;
  mission->writeCraftReport(getId(), report, position);
  if (report.empty())
    return;
  SStructMessage message;
  message.m_iType = CRAFT_REPORT_MESSAGE;
  // The message points into report's buffer, so report must stay alive and unchanged until the
  // send returns.
  message.m_pData = report.data();
  message.m_iSize = std::int32_t(report.size());
  mission->sendMissionMessage(mission->ownerIndex(), message);
}
} // namespace SimulationSystem
