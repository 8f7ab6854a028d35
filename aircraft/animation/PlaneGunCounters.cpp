// Which cockpit ammunition counter shows which gun: the cylindrical counters, the cocking and
// ready lamps and the digit drums, by aircraft type and fitted weapon modes.
#include "aircraft/object/Plane.h"

#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AmmunitionBelt.h"
#include "interfaces/flightmodel/Gun.h"

#include <algorithm>
#include <initializer_list>

namespace SimulationSystem
{
namespace
{
// Maps gun slots to cockpit indicators for one gun per call, since indicator numbers often differ
// from slot numbers. gunCounters reads the weapon-mode mask once and passes it to each step:
// cylinders and cocking lamps first, then ready lamps and digit drums for the listed types, then
// the extras. Several slots can lead to the same indicator, so the order in which the caller
// visits the slots matters. Types that no branch names get nothing from these steps.
constexpr std::int32_t COCKPIT_CYLINDRICAL = 470;
constexpr std::int32_t COCKPIT_COCKING = 473;
constexpr std::int32_t COCKPIT_READY = 476;
constexpr std::int32_t COCKPIT_DIGITS = 477;
constexpr std::int32_t COCKPIT_HUNDREDS = 478;
constexpr int LOW_AMMUNITION = 100;
// A bit number to shift by, unlike the BIT_ constants, which are ready masks. Shifting by 6 tests
// the same bit as BIT_40.
constexpr int WEAPON_MODE_6 = 6;
constexpr std::uint32_t BIT_02 = 0x02;
constexpr std::uint32_t BIT_10 = 0x10;
constexpr std::uint32_t BIT_20 = 0x20;
constexpr std::uint32_t BIT_40 = 0x40;

bool isOneOf(int value, std::initializer_list<int> values)
{
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Types 55's and 68's counters and lamps share their guns' layout.
bool type55Gun(int g, bool mode6)
{
  // The chosen pair always halves to indicators 0 and 1: guns 0 and 3 with the mode, guns 1 and 2
  // without it. Callers must test this before dividing, since guns 0 and 1 both halve to 0.
  return mode6 ? (g == 0 || g == 3) : (g == 1 || g == 2);
}

int type68Slot(int g)
{
  // Guns 2 to 5 map to 0 to 3, and every other gun falls back to 0.
  return g >= 2 && g <= 5 ? g - 2 : 0;
}

// LEAST (waits for the cockpit instruments' power readings, as the ready lamps): the gun switch
// counts as on.
bool isGunSwitchOn()
{
  return true;
}
} // namespace

void CPlane::gunCounters(int g)
{
  const std::uint32_t mask = std::uint32_t(m_Options.m_iWeaponMods);
  cylindricalCounters(g, mask);
  cockingLamps(g, mask);
  // A type that gains a branch in readyLamps or digitCounters must also be listed here, or that
  // branch is never reached.
  if (isOneOf(m_planeType, {6, 23, 34, 35, 53, 66, 9, 14, 24, 37, 56, 68, 11}))
  {
    readyLamps(g, mask);
    digitCounters(g, mask);
  }
  gunCounterExtras(g, mask);
}

void CPlane::cylindricalCounters(int g, std::uint32_t mask)
{
  const int type = m_planeType;
  // The first argument is the gun that is read and the second the counter it drives; the last is
  // the size passed on for that counter.
  const auto counter = [this, g](int slot, int size) { cylindricalAmmoCounterAnimation(g, slot, size); };
  if (isOneOf(type, {2, 6, 18, 23, 34, 35, 53, 66}))
  {
    if (g <= 1)
      counter(g, 500);
    else if (g == 2)
      counter(2, 200);
  }
  else if (type == 4)
  {
    // With this bit both cylinders are simply set to 1.0, with no gun consulted.
    if (mask & BIT_20)
    {
      setCockpitArg(COCKPIT_CYLINDRICAL, 0, 1.0f);
      setCockpitArg(COCKPIT_CYLINDRICAL, 1, 1.0f);
    }
    else if (g <= 1)
      counter(g, 0);
  }
  else if (type == 9 || type == 29 || type == 24)
  {
    if (g <= 1)
      counter(g, 1000);
    else if (g <= 3)
      counter(g, 500);
    else if (type == 24 && (mask & BIT_20) && (g == 5 || g == 7))
      counter(g == 5 ? 0 : 1, 500);
  }
  else if (type == 11)
  {
    if (g <= 3)
      counter(g, g <= 1 ? 475 : 100);
  }
  else if (type == 25)
  {
    if (g == 4 || g == 5)
      counter(g - 4, (mask & BIT_40) ? 100 : 500);
  }
  else if (type == 37)
  {
    // With the bit each gun keeps its own number. Otherwise guns 0 and 1 have no cylinder and the
    // rest move down by two, so gun 4 drives counter 2, with size 100 if bit 0x02 is set and 500
    // if not.
    if (mask & BIT_20)
      counter(g, 500);
    else if (g >= 2)
      counter(g - 2, (mask & BIT_02) && g > 3 ? 100 : 500);
  }
  else if (type == 55)
  {
    if (type55Gun(g, (mask >> WEAPON_MODE_6) & 1u))
      counter(g / 2, 100);
  }
  else if (type == 56)
  {
    if (g == 2)
      counter(2, 500);
  }
  else if (type == 61)
  {
    if (g == 1)
      counter(1, 30);
  }
  else if (type == 68)
    counter(type68Slot(g), 500);
}

void CPlane::cockingLamps(int g, std::uint32_t mask)
{
  const int type = m_planeType;
  if (isOneOf(type, {2, 4, 6, 9, 18, 23, 29, 34, 35, 53, 66}))
  {
    // Types 6 and 23 stop at gun 2; the other types in this list go up to gun 3.
    const int limit = type == 6 || type == 23 ? 3 : 4;
    if (g < limit)
      gunCockingLampAnimation(g, g);
  }
  else if (type == 24)
  {
    if (g < 4)
      gunCockingLampAnimation(g, g);
    else if ((mask & BIT_20) && (g == 5 || g == 7))
      gunCockingLampAnimation(g, g == 5 ? 0 : 1);
  }
  else if (type == 25)
  {
    // The lamp keeps the gun's own number here, 4 or 5, whereas the cylinder for the same gun is g
    // - 4.
    if (g == 4 || g == 5)
      gunCockingLampAnimation(g, g);
  }
  else if (type == 37)
  {
    if (mask & BIT_20)
      gunCockingLampAnimation(g, g);
    else if (g >= 2)
      gunCockingLampAnimation(g, g - 2);
  }
  else if (type == 55)
  {
    if (type55Gun(g, (mask >> WEAPON_MODE_6) & 1u))
      gunCockingLampAnimation(g, g / 2);
  }
  else if (type == 56)
  {
    if (g == 2)
      gunCockingLampAnimation(2, 2);
  }
  else if (type == 68)
    gunCockingLampAnimation(g, type68Slot(g));
}

void CPlane::readyLamps(int g, std::uint32_t mask)
{
  const int type = m_planeType;
  if (isOneOf(type, {6, 23, 34, 35, 53, 66}))
  {
    if (g == 3 || g == 4)
      gunReadyLampAnimation(g, g - 3);
  }
  else if (type == 9)
  {
    if (g == 4 || g == 5)
      gunReadyLampAnimation(g, g - 4);
  }
  else if (type == 14)
  {
    if (g <= 3)
      gunReadyLampAnimation(g, g);
  }
  else if (type == 24)
  {
    // Bit 0x10 is tested first and wins if both are set. It gives guns 4 and 5 lamps 0 and 1. Bit
    // 0x20 alone gives guns 0, 1, 4 and 6 lamps 0 to 3, and with neither bit no lamp is driven.
    if (mask & BIT_10)
    {
      if (g == 4 || g == 5)
        gunReadyLampAnimation(g, g - 4);
    }
    else if (mask & BIT_20)
    {
      if (g <= 1)
        gunReadyLampAnimation(g, g);
      else if (g == 4 || g == 6)
        gunReadyLampAnimation(g, g == 4 ? 2 : 3);
    }
  }
  else if (type == 37)
  {
    if (!(mask & BIT_20) && g <= 1)
      gunReadyLampAnimation(g, g);
  }
  else if (type == 56)
  {
    // Gun 2 is left out because it has a cocking lamp and a cylinder instead.
    if (g != 2)
      gunReadyLampAnimation(g, g);
  }
  else if (type == 68)
    gunReadyLampAnimation(g, g < 6 ? g : g - 6);
}

void CPlane::digitCounters(int g, std::uint32_t mask)
{
  const int type = m_planeType;
  const bool pair23 = g == 2 || g == 3;
  // Each case selects exactly two neighbouring guns, 4 and 5 or 2 and 3, which the code below
  // relies on to find the pair.
  const bool drums = ((type == 9 || type == 24) && (g == 4 || g == 5)) || (type == 11 && pair23 && (mask & BIT_10)) ||
                     (type == 14 && pair23);
  if (drums)
  {
    // Only this gun's drums are advanced, yet both guns' positions are written. The second gun's
    // turn therefore writes the pair again with its own fresh values.
    gunBulletsDigitsCountersSimulate(g);
    // The lower slot of the pair, whichever of the two guns is being handled. Its first two drums
    // go to 477 slots 0 and 1, its partner's to slots 2 and 3, and the third drums go to 478.
    const int s = type == 11 || type == 14 ? 2 : 4;
    const double* first = m_Guns[s].m_DrumPositions;
    const double* second = m_Guns[s + 1].m_DrumPositions;
    setCockpitArg(COCKPIT_DIGITS, 0, float(first[0]));
    setCockpitArg(COCKPIT_DIGITS, 1, float(first[1]));
    setCockpitArg(COCKPIT_DIGITS, 2, float(second[0]));
    setCockpitArg(COCKPIT_DIGITS, 3, float(second[1]));
    setCockpitArg(COCKPIT_HUNDREDS, 0, float(first[2]));
    setCockpitArg(COCKPIT_HUNDREDS, 1, float(second[2]));
    if (type == 11 || type == 14)
    {
      const TVK::CGun& gun = *m_Guns[g].m_pGun;
      const int rounds = gun.m_pAmmunitionBelt ? std::max(0, gun.m_pAmmunitionBelt->m_iRoundsLeft) : 0;
      // 99 rounds count as low and 100 do not; a gun without a belt has 0 and so is low.
      m_LowAmmunition[g] = rounds < LOW_AMMUNITION;
    }
  }
  if (type == 11 && pair23 && m_pAeroplane && m_pAeroplane->getPointerToCockpitInstruments())
    setCockpitArg(COCKPIT_READY, g, isGunSwitchOn() && m_LowAmmunition[g] ? 1.0f : 0.0f);
}

// Written again at every fitted gun's turn, with the same values.
void CPlane::gunCounterExtras(int g, std::uint32_t mask)
{
  const int type = m_planeType;
  // Type 4 is not in the list that leads to readyLamps, so its ready lamps are driven from here.
  if (type == 4 && (mask & BIT_20))
    gunReadyLampAnimation(g, g);
  if ((type == 15 || type == 25) && m_pAeroplane)
  {
    // Copies flight-model arguments 9136 to 9139 to cocking lamps 0 to 3, with no gun involved.
    for (int k = 0; k < 4; ++k)
      setCockpitArg(COCKPIT_COCKING, k, m_pAeroplane->getDrawArgument(9136 + k));
    setCockpitArg(COCKPIT_READY, 0, m_pAeroplane->getDrawArgument(9140));
    setCockpitArg(COCKPIT_READY, 1, m_pAeroplane->getDrawArgument(9141));
    if (type == 15)
      for (int k = 0; k < 4; ++k)
        setCockpitArg(COCKPIT_DIGITS, k, m_pAeroplane->getDrawArgument(k < 2 ? 9034 + k : 9132 + k));
  }
  if (type == 29 && m_pAeroplane)
    for (int k = 0; k < 4; ++k)
      setCockpitArg(COCKPIT_READY, k, m_pAeroplane->getDrawArgument(9091 + 100 * k));
}
} // namespace SimulationSystem
