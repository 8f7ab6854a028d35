/*
 * Puts a vehicle's crew out as bots when its health falls into a configured range. The
 * configuration fills the bot list, which must happen before the updates begin. Each update
 * compares health with the threshold; once the escape starts, a random target count is drawn and
 * bots appear beside the owner one at a time, with random pauses counted in updates. The spawned
 * and target counts carry this progress, and making them equal ends it.
 */
#include "vehicles/CrewEscape.h"

#include "crew/bot/Bot.h"
#include "crew/fieldbots/BFGlobalTask.h"
#include "crew/fieldbots/BotFieldController.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "objects/Controlled.h"
#include "objects/Damage.h"
#include "objects/ObjectWorld.h"
#include "platform/CrtRandom.h"

#include <algorithm>
#include <cmath>

namespace SimulationSystem
{
namespace
{
constexpr float RUN_NEAR = 0.25f;
constexpr float RUN_SPREAD = 2.2888882e-05f;
constexpr int RAND_SPAN = 32768;
constexpr int RAND_MAX15 = 32767;

void flagCrewBots(CPhysicsBody* body)
{
  // The search goes through nested children but does not descend below a bot.
  for (const auto& [child, info] : body->getChildren())
  {
    if (child->getObjectType() == GOT_BOT)
      child->setStateFlag(1);
    else
      flagCrewBots(child);
  }
}
} // namespace

void CCrewEscape::init(CFGREADER* config, CControlled* owner)
{
  m_pOwner = owner;
  m_pDamage = owner ? owner->getDamage() : nullptr;
  CFGREADER* section = config ? config->GetBlock("crewescape") : nullptr;
  if (!section)
    section = config;
  m_iCount = 0;
  if (!section)
    return;
  const SCFGList keys("bot;escapepos:3");
  for (int i = 0; i < section->GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = section->GetVar(i);
    const char id = section->GetVarID(i, keys);
    if (id == 0 && m_iCount < MAX_BOTS)
    {
      m_BotPaths[m_iCount] = std::string(variable->text(0)).substr(0, MAX_BOT_PATH);
      m_BotCountries[m_iCount] = std::int16_t(variable->valueCount() > 1 ? variable->getInt(1) : -1);
      ++m_iCount;
    }
    else if (id == 1)
      for (int k = 0; k < 3; ++k)
        m_EscapePos[k] = variable->getFloat(k);
  }
  m_bUseCountry = section->GetVarBoolean("UseCountry", false);
  m_iEscapeVisArg = section->GetVarInt("EscapeVisArg", 1000);
  m_fEscapeHealth = section->GetVarFloat("EscapeHealth", -1.0f);
  const float atLeast = section->GetVarFloat("EscapeAtLeast", 1.0f);
  // A non-finite or huge value would not survive the conversion.
  const float bounded = std::isfinite(atLeast) ? std::clamp(atLeast, -1.0f, float(MAX_BOTS)) : 1.0f;
  // The minimum cannot exceed the bots listed: 5 with three bots becomes 3.
  m_iEscapeAtLeast = std::int8_t(std::min(int(bounded), int(m_iCount)));
  m_fDistanceToRun = section->GetVarFloat("DistanceToRun", 30.0f);
}

void CCrewEscape::setDefaultCountry(std::int16_t country)
{
  for (std::int16_t& entry : m_BotCountries)
    if (entry == -1)
      entry = country;
}

bool CCrewEscape::triggered(float health) const
{
  // A zero threshold means escape on death; a negative one never triggers.
  if (m_fEscapeHealth == 0.0f)
    return health <= 0.0f;
  return m_fEscapeHealth > 0.0f && health > 0.0f && health < m_fEscapeHealth;
}

void CCrewEscape::update()
{
  if (!m_pDamage)
    return;
  const float health = m_pDamage->getHealth();
  if (!m_bEscaped)
  {
    // With a positive threshold, a kill before the escape starts leaves nobody to get out.
    if (m_fEscapeHealth > 0.0f && health <= 0.0f)
    {
      stop();
      return;
    }
    if (!triggered(health))
      return;
    // The first triggering update only arms; a later one that still triggers starts the escape.
    if (!m_bArmed)
    {
      m_bArmed = true;
      return;
    }
    start();
  }
  else
  {
    if (m_iCount == 0)
      return;
    // Damage can cut the escape short: with a threshold of 0.4, the remaining bots are lost at
    // 0.2.
    if (m_fEscapeHealth > 0.0f && health <= m_fEscapeHealth * 0.5f)
    {
      stop();
      return;
    }
  }
  spawnStep();
}

void CCrewEscape::endEscape()
{
  stop();
  m_bEscaped = true;
}

void CCrewEscape::stop()
{
  m_iSpawned = m_iTarget;
  m_iCount = 0;
}

void CCrewEscape::start()
{
  if (m_bUseCountry)
  {
    // Compacts in place; kept never passes i, so no unread entry is overwritten.
    int kept = 0;
    for (int i = 0; i < m_iCount; ++i)
      if (m_BotCountries[i] == m_pOwner->getAttr().m_CountryID)
      {
        m_BotPaths[kept] = m_BotPaths[i];
        m_BotCountries[kept++] = m_BotCountries[i];
      }
    m_iCount = std::int8_t(kept);
  }
  m_iSpawned = 0;
  m_iDelay = 0;
  // With 4 bots and a minimum of 2, span is 3 and draws from 0 to 32767 give 2 to 4. The country
  // filter may leave fewer bots than the minimum, hence the clamp.
  const int span = m_iCount - m_iEscapeAtLeast + 1;
  const std::int8_t target = std::int8_t(m_iEscapeAtLeast + (rand() * span) / RAND_SPAN);
  m_iTarget = std::int8_t(std::clamp(int(target), 0, int(m_iCount)));
  if (!m_pOwner->isNetworkReplica())
    releaseCrewBots();
  m_bEscaped = true;
}

void CCrewEscape::releaseCrewBots()
{
  flagCrewBots(m_pOwner);
}

void CCrewEscape::spawnStep()
{
  if (m_iDelay > 0)
    --m_iDelay;
  if (m_iSpawned >= m_iTarget || m_iDelay != 0)
    return;
  // A replica shows the crew leaving through its argument; the owner's bots replicate to it.
  if (!m_pOwner->isNetworkReplica())
    spawnBot(m_iSpawned);
  // Counted even if no bot was created, so a failed exit is skipped, not retried.
  ++m_iSpawned;
  m_iDelay = (rand() * MAX_SPAWN_DELAY) / RAND_MAX15;
}

void CCrewEscape::spawnBot(int k)
{
  IObjectWorld* world = m_pOwner->getWorld();
  if (!world || m_BotPaths[k].empty())
    return;
  const float side = m_EscapePos[0] > 0.0f ? 1.0f : -1.0f;
  const float radius = m_pOwner->getShapeRadius(0);
  // Bots leave in pairs, one on each side. With x 2, radius 4 and four bots, the first pair stands
  // at x 2 and the second at x 0.
  const float local[3] = {m_EscapePos[0] - (2.0f / float(m_iCount)) * radius * side * float(k / 2), m_EscapePos[1],
                          k % 2 ? -m_EscapePos[2] : m_EscapePos[2]};
  const auto& m = m_pOwner->getWorldMatrix().m;
  double w[3];
  for (int c = 0; c < 3; ++c)
    w[c] = local[0] * m[0][c] + local[1] * m[1][c] + local[2] * m[2][c] + m[3][c];
  MissionManagerSpace::MissionManager* manager = world->getMissionManager();
  MissionManagerSpace::DBLandscape* land = manager ? manager->getDBLandscape() : nullptr;
  // The exit must lie near ground level; the negated test also rejects a NaN height.
  if (!land || !(std::fabs(land->getHeight(w[0], w[2], nullptr, 0) - w[1]) < EXIT_HEIGHT_TOLERANCE))
    return;
  SObjectAttr attr;
  attr.m_CountryID = m_BotCountries[k];
  auto* bot = dynamic_cast<CBot*>(world->createObject(m_BotPaths[k].c_str(), 0, &attr));
  if (!bot)
    return;
  bot->activateController(1);
  bot->setPosition(w[0], w[1], w[2]);
  const double t[3] = {m[3][0], m[3][1], m[3][2]};
  bot->setOrientation(0.0f, float(_3DMath::Get2DAngle(w[2] - t[2], w[0] - t[0])), 0.0f);
  auto* field = dynamic_cast<CBotFieldController*>(bot->getCurrentController());
  if (!field || !field->getGlobalTask())
    return;
  // The factor runs from 0.25 to about 1, so a distance of 30 gives -7.5 to -30.
  const float distance = -(RUN_NEAR + float(rand()) * RUN_SPREAD) * m_fDistanceToRun;
  field->getGlobalTask()->followJob(m_pOwner->getId(), distance, true);
}

int CCrewEscape::rand() const
{
  IObjectWorld* world = m_pOwner->getWorld();
  // Without a world every draw is 0, which selects the minimum count and no delay.
  return world ? world->getCrtRandom().next() : 0;
}
} // namespace SimulationSystem
