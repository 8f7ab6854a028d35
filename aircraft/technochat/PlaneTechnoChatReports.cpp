// The airframe, equipment and damage reports of the technical chat: gear, flaps, brakes,
// trimmers, cockpit instruments and selectors, lights, canopy, cargo, maintenance, fuel and
// oxygen systems and the guns.
#include "aircraft/object/Plane.h"

#include "base/InList.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/InjectionSystem.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/OxygenSystem.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/PistonEngine.h"

#include <cmath>
#include <initializer_list>

namespace SimulationSystem
{
namespace
{
constexpr const char* TECHNO_CHAT_REPORTS_METHOD = "SimulationSystem::CPlane::technochat";
// The flight model's linkage channels of the trimmers (three from here), flaps, stabiliser and air brakes.
constexpr int LINKAGE_TRIMMERS = 3;
constexpr int LINKAGE_FLAPS = 6;
constexpr int LINKAGE_STABILIZER = 7;
constexpr int LINKAGE_AIR_BRAKES = 8;

// The caller passes its own line, so the message points at the check that failed and not at this
// helper.
void reportsAssert(int line)
{
  TVK::CDebugInfo::errorMessage(2, 1, 1, line, TECHNO_CHAT_REPORTS_METHOD, "ASSERTE!");
}

// A reported double: sent when it differs from the stored one, which takes it.
void postState(const CTechnoChat& chat, std::int32_t code, double& state, double now)
{
  // An exact comparison is enough because the callers pass fixed steps such as 0.25 and 0.75, not
  // a continuously moving position.
  if (state == now)
    return;
  state = now;
  chat.post(code, float(now));
}

// A plain int: sent whenever it differs from the stored one (no unset value).
void postDifferent(const CTechnoChat& chat, std::int32_t code, std::int32_t& state, std::int32_t now)
{
  if (state == now)
    return;
  state = now;
  chat.post(code, float(now));
}

// The flap detent within 0.02 of p, or −1.
int detentOf(double p, std::initializer_list<double> detents)
{
  // The result is the index in list order, and that index is what gets reported. With {0.0, 0.5,
  // 1.0}, a p of 0.49 gives 1 and a p of 0.45 gives -1.
  int k = 0;
  for (double d : detents)
  {
    if (std::abs(p - d) <= 0.02)
      return k;
    ++k;
  }
  return -1;
}

// What to post for one selector position. The caller acts on the sign of the code: above zero is
// posted, zero stays silent and below zero raises the assert.
struct SSelectorItem
{
  std::int16_t m_iCode;
  std::int16_t m_iValue;
};
// A dash: nothing; a missing entry: reported.
constexpr SSelectorItem NONE = {0, 0};
constexpr SSelectorItem BAD = {-1, 0};

// Each row is indexed by the selector position a, so the order of its entries matters. For type
// 10, position 3 gives {500, 1}, and position 9 lies past the nine entries and gives BAD. A type
// found in no row also gives BAD.
SSelectorItem selectorA(int type, int a)
{
  // Only the upper end is checked here; the caller must keep negative positions out.
  const auto pick = [a](std::initializer_list<SSelectorItem> row)
  { return a < int(row.size()) ? row.begin()[a] : BAD; };
  // Only position 0 has an item for these types. The other positions are silent instead of
  // counting as missing, which is why the row is not written with pick.
  if (isIn(type, {1, 2, 6, 8, 9, 11, 14, 16, 18, 23, 29, 33, 34, 35, 66}))
    return a == 0 ? SSelectorItem{497, 1} : NONE;
  if (isIn(type, {5, 22, 31, 32}))
    return a == 0 ? SSelectorItem{497, 0} : NONE;
  if (isIn(type, {12, 53, 56, 100}))
    return NONE;
  if (isIn(type, {3, 13, 17, 20, 27}))
    return pick({{497, 1}, {497, 2}, {497, 4}});
  if (isIn(type, {7, 21, 30, 59}))
    return pick({{497, 1}, {497, 2}, {497, 4}, {497, 0}});
  if (isIn(type, {54, 65}))
    return pick({{497, 1}, {499, 0}});
  if (type == 4)
    return pick({{498, 0}, {497, 0}, {499, 1}, {499, 2}, {499, 0}});
  // The two types share the row except for position 7, which sends 0 for type 10 and 16 for type
  // 26.
  if (type == 10 || type == 26)
    return pick({{498, 0}, {498, 1}, {498, 2}, {500, 1}, {500, 2}, {500, 4}, {500, 8},
                 {500, std::int16_t(type == 10 ? 0 : 16)}, {500, 0}});
  if (type == 15 || type == 25)
    return pick({{498, 0}, {498, 2}, {498, 10}, {499, 1}, {499, 2}, {499, 0}});
  if (type == 19 || type == 80)
    return pick({{499, 1}, {499, 2}, {499, 0}, {500, 0}, {500, 8}, {500, 4}, {500, 2}, {500, 1}});
  if (type == 24)
    return pick({{498, 0}, {499, 2}, {499, 4}});
  if (type == 37)
    return pick({{502, 1}, {502, 2}, {502, 3}});
  if (type == 51)
    return pick({{497, 1}, {497, 2}, {499, 0}, {498, 0}, {498, 2}});
  if (type == 52 || type == 62)
    return pick({{497, 1}, {498, 0}, {499, 0}});
  if (type == 57)
    return pick({{501, 1}, {501, 2}, {501, 0}});
  if (isIn(type, {58, 63, 71}))
    return pick({{497, 1}, {497, 0}});
  if (type == 68)
    return pick({{498, 1}, {501, 3}, {501, 4}, {497, 0}});
  return BAD;
}

// Item 503's value for selector B, 0 for a type without it, −1 for a value without an entry.
int selectorB(int type, int b)
{
  // As in selectorA, b must not be negative. For type 37, position 1 gives 12 and position 2 gives
  // -1.
  const auto pick = [b](std::initializer_list<int> row) { return b < int(row.size()) ? row.begin()[b] : -1; };
  if (isIn(type, {1, 3, 5, 7, 13, 16, 17, 20, 21, 27, 35, 63, 66}))
    return pick({1, 2, 4});
  if (type == 37 || type == 71)
    return pick({2, 12});
  if (isIn(type, {52, 54, 57, 62, 65}))
    return pick({1, 2, 3, 12});
  if (type == 55 || type == 56)
    return pick({6, 12});
  return 0;
}
} // namespace

// One pass over the report groups. Each group compares the aeroplane with the values kept in
// m_TechnoChat.m_Reports and posts the differences, so the stored values must survive from pass to
// pass. The groups use m_pAeroplane without testing it, so it has to be set before this call.
void CPlane::technochatReports()
{
  technochatAirframe();
  technochatInstruments();
  technochatMaintenance();
  technochatSystems();
}

// The landing gear part stands alone. Everything after it needs the control system, and without
// one the method ends there.
void CPlane::technochatAirframe()
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  const int type = m_planeType;
  if (const TVK::CLandingGear* gear = m_pAeroplane->getPointerToLandingGear())
  {
    if (gear->isRetractionGear())
    {
      // The command chooses the pair of values and the position tells moving from settled.
      // Commanded down, 0.6 gives 0.75 and exactly 1.0 gives 1.0; commanded up, 0.6 gives 0.25 and
      // exactly 0.0 gives 0.0.
      const double position = gear->getGearPosition();
      if (gear->getGearDnCommand())
        postState(chat, 470, state.m_dGear, position != 1.0 ? 0.75 : 1.0);
      else
        postState(chat, 470, state.m_dGear, position != 0.0 ? 0.25 : 0.0);
    }
    // Internal states: 1 is the default, 2 controlled, 3 lock commanded but not yet engaged, 4
    // locked. A controllable wheel never takes state 3, because its lock command is not consulted.
    std::uint8_t wheel = 1;
    if (gear->isTailWheelControllable())
      wheel = gear->isTailWheelControlled() ? 2 : gear->isTailWheelLocked() ? 4 : 1;
    else if (gear->isTailWheelLockable() && gear->getTailWheelLockCommand())
      wheel = gear->isTailWheelLocked() ? 4 : 3;
    // The computed state is at least 1, so a stored 0 means that no pass has run yet, and the
    // first state is recorded without a report.
    if (state.m_uTailWheel != 0 && wheel != state.m_uTailWheel)
      chat.post(471, wheel == 1 ? 0.0f : wheel == 2 ? 0.25f : wheel == 3 ? 0.75f : 1.0f);
    state.m_uTailWheel = wheel;
    if (isIn(type, {12, 16, 30, 31, 52, 54, 57, 62, 64, 65}))
      chat.postFlag(472, state.m_bParkingBrake, gear->getParkingBrakesCommand());
  }
  TVK::CControlSystem* controls = m_pAeroplane->getPointerToControlSystem();
  if (!controls)
    return;
  if (controls->isFlaps())
    technochatFlaps(*controls);
  if (controls->isAirBrakes())
    technochatAirBrakes(*controls);
  const std::uint8_t mode = controls->getMode();
  // Modes 0 and 1 are stored but not posted, so the sequence 2, 0, 2 posts 2 twice. A mode above 3
  // is stored as well, which keeps the assert to one per change.
  if (mode != state.m_uControlMode)
  {
    if (mode == 2 || mode == 3)
      chat.post(480, float(mode));
    else if (mode > 3)
      reportsAssert(__LINE__);
    state.m_uControlMode = mode;
  }
  // Only a link at the end of its life cuts a channel.
  const bool linksCut = controls->getLife() < 1.0;
  for (int channel = 0; channel < STechnoChatReports::TRIMMERS; ++channel)
  {
    // Each channel has a pair of codes, the position at 481 + 2 * channel and the damage right
    // after it. Channel 2 uses 485 and 486, just below the stabiliser's 487 and 488.
    if (!TVK::CControlSystem::isTrimmer(channel))
      continue;
    // A cut channel reports its damage in place of its position. The factor 100.1 guards the
    // truncation to whole percent: 0.29 * 100 comes out just under 29 in a double and would give
    // 28, while 0.29 * 100.1 gives 29. A full 1.0 still gives 100.
    if (linksCut && controls->getControlLinkageChannelDamageStatus(LINKAGE_TRIMMERS + channel))
      chat.postOnce(482 + 2 * channel, state.m_TrimmersDamaged[channel], true);
    else
      postDifferent(chat, 481 + 2 * channel, state.m_Trimmers[channel],
                    int(controls->getTrimmerNormalizedPosition(channel) * 100.1));
  }
  // The listed types without an adjustable stabiliser send their stabiliser trim under the same
  // code 487 and through the same stored value, but have no damage report.
  if (controls->isStabilizerAdjustable())
  {
    if (linksCut && controls->getControlLinkageChannelDamageStatus(LINKAGE_STABILIZER))
      chat.postOnce(488, state.m_bStabilizerDamaged, true);
    else
      postDifferent(chat, 487, state.m_iStabilizer, int(controls->getAdjustableStabilizerControl() * 100.1));
  }
  else if (isIn(type, {9, 24, 37, 56, 68}))
    postDifferent(chat, 487, state.m_iStabilizer, int(controls->getStabilizerTrim() * 100.1));
}

// Damage to the linkage replaces the position report: once the channel is cut, the method returns
// before the position is looked at.
void CPlane::technochatAirBrakes(const TVK::CControlSystem& controls)
{
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  if (controls.getLife() < 1.0 && controls.getControlLinkageChannelDamageStatus(LINKAGE_AIR_BRAKES))
  {
    m_TechnoChat.postOnce(479, state.m_bAirBrakesDamaged, true);
    return;
  }
  const double q = controls.getAirBrakesPosition();
  const bool command = controls.getAirBrakesCommand();
  // The same four steps as for the gear. With the command on, a q of 0.4 gives 0.75; with it off,
  // 0.25. Only an exact 1.0 or 0.0 counts as the end of travel.
  const double now = command ? (q != 1.0 ? 0.75 : 1.0) : (q != 0.0 ? 0.25 : 0.0);
  // Moving values only while the brakes really follow their command.
  const bool moving = now == 0.75 || now == 0.25;
  // A moving value that is held back is not stored either, so it can still be posted on a later
  // pass when the movement becomes correct.
  if (!moving || controls.isAirBrakesCorrectMovement())
    postState(m_TechnoChat, 478, state.m_dAirBrakes, now);
}

// Called from technochatSystems only when the control system's life is below 1. Each item goes
// through postOnce with its own flag.
void CPlane::technochatControlDamage(const TVK::CControlSystem& controls)
{
  const CTechnoChat& chat = m_TechnoChat;
  // Slot 0 belongs to item 561, so the flags up to item 570 take ten slots.
  std::uint8_t* flags = m_TechnoChat.m_Reports.m_ControlDamage;
  // Code and flag are separate arguments because item 564 has no slot of its own and uses that of
  // 562.
  const auto once = [&](std::int32_t code, std::int32_t flag, bool on) { chat.postOnce(code, flags[flag - 561], on); };
  once(561, 561, controls.getControlLinkageChannelDamageStatus(0));
  // These types report the two surfaces of group 0 separately, as 562 and 563. The other types
  // report only the first one, as 564.
  if (isIn(m_planeType, {7, 15, 21, 25, 57, 59}))
  {
    once(562, 562, controls.getControlSurfaceDamageStatus(0, 0));
    once(563, 563, controls.getControlSurfaceDamageStatus(0, 1));
  }
  else
    once(564, 562, controls.getControlSurfaceDamageStatus(0, 0));
  once(565, 565, controls.getControlLinkageChannelDamageStatus(1));
  once(566, 566, controls.getControlSurfaceDamageStatus(1, 0) || controls.getControlSurfaceDamageStatus(1, 1));
  // Either surface of group 1 triggers the one shared report.
  once(567, 567, controls.getControlLinkageChannelDamageStatus(2));
  once(568, 568, controls.getControlSurfaceDamageStatus(2, 0));
  once(569, 569, controls.getControlSurfaceDamageStatus(2, 1));
  once(570, 570, controls.getControlLinkageChannelDamageStatus(LINKAGE_FLAPS));
}

// Makes two separate reports: the motion under 473, then the position under 474 to 477. The type
// decides the position's code and unit, so m_iFlapPosition may hold a percentage or an angle in
// hundredths.
void CPlane::technochatFlaps(const TVK::CControlSystem& controls)
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  const int type = m_planeType;
  const double p = controls.getFlapsPosition();
  const int command = controls.getFlapsCommand();
  if (type == 12)
  {
    // Its flaps report where the lever is set.
    const std::int32_t motion = controls.getFlapsLeverPosition() > 0.5 ? 3 : 2;
    if (state.m_iFlapMotion != motion)
      state.m_iFlapMotion = motion, chat.post(473, float(motion));
  }
  else if (command == 1 && p < 0.999)
  {
    // The stored motion falls back to 0 without a post once the flaps arrive or the command ends,
    // so the next movement in the same direction is reported again. The margins of 0.001 keep a
    // position just short of its end from counting as motion.
    if (state.m_iFlapMotion != 1)
      state.m_iFlapMotion = 1, chat.post(473, 1.0f);
  }
  else if (command == -1 && p > 0.001)
  {
    if (state.m_iFlapMotion != -1)
      state.m_iFlapMotion = -1, chat.post(473, 0.0f);
  }
  else
    state.m_iFlapMotion = 0;
  // Type 17 sends its flap angle in hundredths, so 12.5 becomes 1250.
  if (type == 17)
    chat.postChange(474, state.m_iFlapPosition, int(controls.getFlapsAngle() * 100.0));
  else if (isIn(type, {1, 2, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 21, 23, 25, 26, 29, 30, 31, 33, 34, 35, 52,
                       53, 55, 57, 58, 62, 63, 64, 66, 71, 75, 81}))
  {
    // Apart from types 12, 29 and 57, the position is followed only while a flap command is
    // active. Type 11 scales its angle by 100, the others their share of full travel.
    if (command != 0 || type == 12 || type == 29 || type == 57)
      chat.postChange(475, state.m_iFlapPosition, int((type == 11 ? controls.getFlapsAngle() : p) * 100.0));
  }
  else
  {
    // The types that get this far report the number of the detent reached, not a percentage.
    int k = -1;
    std::int32_t code = 476;
    if (type == 54 || type == 65)
      k = detentOf(p, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0});
    else if (isIn(type, {4, 9, 19, 24, 37, 56, 68, 80}))
    {
      // Only the middle detent differs between these types. For type 4, a p of 0.63 lies within
      // 0.02 of 0.625 and gives detent 1.
      const double d = type == 4 ? 0.625 : (type == 19 || type == 80) ? 0.5 : 0.224;
      k = detentOf(p, {0.0, d, 1.0});
      code = 477;
    }
    else
      return;
    // Between detents nothing is posted or stored, so m_iFlapPosition keeps the value from the
    // last detent.
    if (k < 0)
      return;
    const std::int32_t now = int(p * 100.0);
    // The first detent seen is only recorded, since there is no earlier position it could have
    // changed from.
    if (state.m_iFlapPosition != CTechnoChat::UNSET && now != state.m_iFlapPosition)
      chat.post(code, float(k));
    state.m_iFlapPosition = now;
  }
}

// Without cockpit instruments only the fuse is reported. The early return also skips the lights,
// canopy, smoke and cargo further down.
void CPlane::technochatInstruments()
{
  const CTechnoChat& chat = m_TechnoChat;
  STechnoChatReports& state = m_TechnoChat.m_Reports;
  const int type = m_planeType;
  // The bomb fuse, while its switch is live.
  if (m_pAeroplane->getPointerToInstruments()->m_dFuseSwitch != 0.0 && type != 12)
    chat.postFlag(490, state.m_bBombFuse, m_pAeroplane->getBombExplosionFusePosition() < 0.5);
  TVK::CCockpitInstruments* instruments = m_pAeroplane->getPointerToCockpitInstruments();
  if (!instruments)
    return;
  const std::int8_t setting = instruments->getAltimeterSetting();
  // A stored -1 means not read yet, so the first setting is taken over silently. The radio channel
  // below works the same way.
  if (state.m_iAltimeterSetting != -1 && setting != state.m_iAltimeterSetting)
    chat.post(491, float(setting));
  state.m_iAltimeterSetting = setting;
  // Cut down to whole tens before the comparison, so 1237 becomes 1230 and small movements inside
  // one step send nothing.
  postDifferent(chat, 492, state.m_iContactAltitude, int(instruments->getContactAltitude() * 0.1) * 10);
  const TVK::CRadioReceiver* radio = instruments->getPointerToRadioReceiver();
  // The volume is followed only while the receiver is on, but the channel below is tracked either
  // way.
  if (m_pAeroplane->getCockpitControls().isRadioReceiverOn())
    chat.postChange(493, state.m_iRadioVolume, int(radio->getRadioReceiverVolumeControl() * 100.1));
  const std::int8_t channel = radio->getChannel();
  if (state.m_iRadioChannel != -1 && channel != state.m_iRadioChannel)
    chat.post(494, float(channel));
  state.m_iRadioChannel = channel;
  // A negative position is ignored and leaves the stored one as it was.
  if (const int a = instruments->getSelectorA(); a >= 0)
  {
    if (state.m_iSelectorA != CTechnoChat::UNSET && a != state.m_iSelectorA)
    {
      const SSelectorItem item = selectorA(type, a);
      if (item.m_iCode < 0)
        reportsAssert(__LINE__);
      else if (item.m_iCode > 0)
        chat.post(item.m_iCode, float(item.m_iValue));
    }
    // Stored even after an assert or a silent entry, so a position is judged once per change and
    // not on every pass.
    state.m_iSelectorA = a;
  }
  if (const int b = instruments->getSelectorB(); b >= 0)
  {
    if (state.m_iSelectorB != CTechnoChat::UNSET && b != state.m_iSelectorB)
    {
      // An unlisted type gives 0 here and stays silent, unlike in selectorA. Only a position past
      // the end of its row raises the assert.
      const int value = selectorB(type, b);
      if (value < 0)
        reportsAssert(__LINE__);
      else if (value > 0)
        chat.post(503, float(value));
    }
    state.m_iSelectorB = b;
  }
  // Indices into the aeroplane's m_CockpitValues. The place in this list sets the code: value 8
  // goes out as 511, 10 as 512, 12 as 513 and 13 as 514.
  constexpr int COCKPIT_VALUES[4] = {8, 10, 12, 13};
  for (int k = 0; k < 4; ++k)
    chat.postFlag(511 + k, state.m_CockpitValues[k], m_pAeroplane->m_CockpitValues[COCKPIT_VALUES[k]] > 0.5);
  // Lights: the types' lamps and the items they share.
  struct SLamp
  {
    int m_iLamp;
    std::int32_t m_iCode;
  };
  // The stored state is indexed by code, not by lamp: type 31 sends its lamp 3 as 515 and so uses
  // slot 0. A new code must be at least 515 and fit in m_Lights.
  const auto lamps = [&](std::initializer_list<SLamp> list)
  {
    for (const SLamp& lamp : list)
      chat.postFlag(lamp.m_iCode, state.m_Lights[lamp.m_iCode - 515], m_pAeroplane->getFormationLights(lamp.m_iLamp) > 0.5);
  };
  if (isIn(type, {28, 36, 63}))
    lamps({{0, 515}, {1, 516}});
  else if (type == 67)
    lamps({{0, 518}, {1, 519}});
  else if (type == 30)
    lamps({{0, 517}});
  else if (type == 31 || type == 62)
    lamps({{0, 518}, {1, 519}, {2, 520}, {3, 515}});
  else if (isIn(type, {52, 54, 57, 58, 71}))
    lamps({{0, 518}, {1, 519}, {2, 520}});
  else if (type == 65)
    lamps({{0, 518}, {1, 519}, {2, 520}, {3, 521}});
  // This follows the command to open, not the canopy's actual position.
  chat.postFlag(522, state.m_bCanopy, m_pAeroplane->getOpenCanopyCommand());
  // Once per jam: the flag clears without a report when the canopy is free again.
  if (m_pAeroplane->getCockpitUnopenability())
    chat.postOnce(523, state.m_bCanopyJammed, true);
  else
    state.m_bCanopyJammed = 0;
  // The release button's toggle (the smoke generator).
  chat.postFlag(524, state.m_bReleaseToggle, m_Release.m_bSmokeOn);
  if (m_Cargo.m_iState != CARGO_NONE)
  {
    const std::int32_t cargo = m_Cargo.m_iState;
    // Stays at -1 when there is nothing to post, as with cargo that is still loaded. Unloading
    // gives 1 to 100: a timer at 30 of 120 gives 1 + int(24.75) = 25, and a duration of zero gives
    // 1 without dividing.
    double progress = -1.0;
    if (cargo == CARGO_FAILED)
      progress = 0.0;
    else if (cargo == CARGO_UNLOADING)
      progress = 1 + int(99.0 * (m_Cargo.m_dDuration > 0.0 ? m_Cargo.m_dTimer / m_Cargo.m_dDuration : 0.0));
    else if (cargo == CARGO_UNLOADED)
      progress = 101.0;
    else if (cargo != CARGO_LOADED)
      reportsAssert(__LINE__);
    // A failure, sent as 0, is posted only when the state changes. Unloading and unloaded have
    // values above 0 and are posted on every pass.
    if (progress >= 0.0 && (cargo != state.m_iCargo || progress > 0.0))
      chat.post(525, float(progress));
    state.m_iCargo = cargo;
  }
}
} // namespace SimulationSystem
