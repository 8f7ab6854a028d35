/*
 * Tracks gun gas as a level that counts down with time, and publishes its presence as a bit of the
 * platform's compartment command. Shots raise the level through addGunGas, update drains or clears
 * it, and getPoisoningLevel reads the published bit, so fresh gas shows after the next update.
 * Ventilation is worked out anew at each call from the engine and fan bits and the seat hatches.
 */
#include "vehicles/PlatformPoisoningProvider.h"

#include "interfaces/common/CfgReader.h"
#include "objects/ObjectWorld.h"
#include "vehicles/PhysPlatform.h"

#include <algorithm>
#include <cstdio>

namespace SimulationSystem
{
namespace
{
// Three floats, then the engine and fan switches.
constexpr int GUN_GAS_VALUES = 5;

void reportGunGas(CPhysPlatform& platform, const char* what)
{
  char text[256];
  std::snprintf(text, sizeof(text), "%s: GunGasPoisoning %s", platform.getConfigFileName(), what);
  if (IObjectWorld* world = platform.getWorld())
    world->reportObjectError(text);
}

std::uint32_t compartmentOf(const CPhysPlatform& platform)
{
  // Starting from 0 means no bits are set if the read leaves the value alone.
  std::int32_t value = 0;
  platform.getCommandRaw(CPlatformPoisoningProvider::COMPARTMENT_COMMAND, value);
  return std::uint32_t(value);
}
} // namespace

void CPlatformPoisoningProvider::setLinkedObject(CPhysicsBody* owner, CFGREADER* config)
{
  COxygenProvider::setLinkedObject(owner, config);
  m_pPlatform = dynamic_cast<CPhysPlatform*>(owner);
  if (m_pPlatform && config)
    readGunGas(config);
}

void CPlatformPoisoningProvider::readGunGas(CFGREADER* config)
{
  const CFGVARIABLE* line = config->GetVar("GunGasPoisoning", 1);
  if (!line)
    return;
  if (line->valueCount() < GUN_GAS_VALUES)
  {
    reportGunGas(*m_pPlatform, "needs five values at least; the defaults stay");
    return;
  }
  m_fGasRate = line->getFloat(0);
  m_fGasFactor = line->getFloat(1);
  m_fVentilatedGasRate = line->getFloat(2);
  m_bEngineVentilation = line->getInt(3) != 0;
  m_bFanVentilation = line->getInt(4) != 0;
  const int seats = line->valueCount() - GUN_GAS_VALUES;
  // Limited before the narrowing cast, so a long line cannot wrap the count: 7 values give 2
  // seats, 12 give 5.
  m_SeatCount = std::uint8_t(std::min(seats, MAX_SEATS));
  for (int i = 0; i < m_SeatCount; ++i)
    m_SeatIds[i] = line->getInt(GUN_GAS_VALUES + i);
  if (seats > MAX_SEATS)
    reportGunGas(*m_pPlatform, "has more than five seat ids; the first five are kept");
}

// Site 0 is the platform's own canopy; other sites are looked up among the attached children. Any
// opening above 0 counts. The caller must have checked m_pPlatform.
bool CPlatformPoisoningProvider::seatHatchOpen(std::int32_t site) const
{
  if (site == 0)
    return m_pPlatform->getCanopyState() != 0.0f;
  for (const auto& [child, link] : m_pPlatform->getChildren())
    if (link.m_iAttachSiteID == site)
      if (const auto* seat = dynamic_cast<const CControlled*>(child); seat && seat->getCanopyState() != 0.0f)
        return true;
  return false;
}

float CPlatformPoisoningProvider::getVentilation()
{
  if (!m_pPlatform)
    return 0.0f;
  const std::uint32_t compartment = compartmentOf(*m_pPlatform);
  // A running engine or fan counts only if the configuration lets it ventilate, and outranks an
  // open hatch.
  if ((m_bEngineVentilation && (compartment & ENGINE_BIT)) || (m_bFanVentilation && (compartment & FAN_BIT)))
    return FULL_VENTILATION;
  for (int i = 0; i < m_SeatCount; ++i)
    if (seatHatchOpen(m_SeatIds[i]))
      return HATCH_VENTILATION;
  return CLOSED_VENTILATION;
}

float CPlatformPoisoningProvider::getPoisoningLevel()
{
  if (m_pPlatform && (compartmentOf(*m_pPlatform) & GAS_BIT))
    return 1.0f;
  return -getVentilation();
}

int CPlatformPoisoningProvider::addGunGas(void*, float amount)
{
  if (getVentilation() <= CLOSED_VENTILATION)
    m_fGasLevel = std::max(m_fGasLevel, amount * m_fGasFactor);
  return 0;
}

void CPlatformPoisoningProvider::update(float dt)
{
  if (!m_pPlatform)
    return;
  std::uint32_t compartment = compartmentOf(*m_pPlatform);
  if (getVentilation() > CLOSED_VENTILATION)
    m_fGasLevel = 0.0f;
  else if (m_fGasLevel > 0.0f)
    m_fGasLevel = std::max(m_fGasLevel - dt, 0.0f);
  if (m_fGasLevel > 0.0f)
    compartment |= GAS_BIT;
  else
    compartment &= ~GAS_BIT;
  // The whole word is written back, so the engine and fan bits read above are carried along
  // unchanged.
  m_pPlatform->setCommandI(COMPARTMENT_COMMAND, compartment, COMMAND_FLAGS);
}
} // namespace SimulationSystem
