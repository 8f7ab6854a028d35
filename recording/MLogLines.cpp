// The line of each event type: its format and its values in format order.
#include "recording/MLogger.h"

#include <algorithm>
#include <cstring>

namespace SimulationSystem
{
namespace
{
// Collects the values of one line in a fixed array, so building a line allocates nothing here.
// Each add call takes the next slot and marks its kind, and a position takes three slots. The
// order of the calls is the order of the placeholders in the format, and the array must be at
// least as long as the longest format needs.
class CLineValues
{
public:
  void addInt(std::int32_t value)
  {
    SLogValue& v = next(SLogValue::LVK_INT);
    v.m_iValue = value;
  }
  void addFloat(double value)
  {
    SLogValue& v = next(SLogValue::LVK_FLOAT);
    v.m_dValue = value;
  }
  void addPosition(const double (&position)[3])
  {
    for (double value : position)
      addFloat(value);
  }
  // A text field read only within its own size: a field without its NUL is cut there.
  template <std::size_t N>
  void addField(const char (&field)[N])
  {
    addText(std::string_view(field, strnlen(field, N)));
  }
  void addText(std::string_view text)
  {
    SLogValue& v = next(SLogValue::LVK_TEXT);
    v.m_Text = text;
  }
  const SLogValue* data() const { return m_Values; }
  std::size_t size() const { return m_iCount; }

private:
  SLogValue& next(int kind)
  {
    SLogValue& v = m_Values[m_iCount++];
    v.m_iKind = kind;
    return v;
  }
  // The longest line (AType 10) has 24 values.
  SLogValue m_Values[24];
  std::size_t m_iCount = 0;
};

// Adds one formatted entry to a comma-separated list, with a comma only when the list already
// holds something. A format with a single placeholder may leave b at its default, since surplus
// arguments are ignored.
void appendJoined(std::string& out, const char* format, double a, double b = 0.0)
{
  char text[96];
  int length = std::snprintf(text, sizeof text, format, a, b);
  if (!out.empty())
    out += ',';
  // snprintf returns the length the full text would have had, or a negative number on failure. The
  // clamp turns 120 into the 95 characters really stored and a failure into 0.
  out.append(text, std::size_t(std::clamp(length, 0, int(sizeof text) - 1)));
}

// Small integer types widen to std::int32_t on the way in, so a std::uint8_t of 7 is listed as the
// digit 7 and not as a character.
void appendJoined(std::string& out, std::int32_t value)
{
  if (!out.empty())
    out += ',';
  out += std::to_string(value);
}
} // namespace

// Each case picks a format and adds its values in the same order and of matching kind: addInt for
// %i, addFloat for %f, text for %s. One writeLine call at the end then serves all cases. m_sJoined
// is a scratch list shared by all calls on this logger, so two events must not be written through
// it at the same time.
void CMLogger::writeEvent(const SMissionEvent& event)
{
  CLineValues values;
  const char* format = nullptr;
  // The helpers append, so a list left from an earlier event would run on into this one: "5,6"
  // followed by 7 would give "5,6,7".
  m_sJoined.clear();
  switch (event.m_iAType)
  {
  case MLE_MISSION_START:
  {
    const SMissionStartBody& start = event.m_Start;
    format = "GDate:%i.%i.%i GTime:%i:%i:%i MFile:%s MID:%s GType:%i CNTRS:%s SETTS:%s MODS:%i PRESET:%i "
             "AQMID:%i ROUNDS: %i POINTS: %i";
    // Date and time come from the event itself, the other ten values from its start body.
    for (std::int32_t value : {event.m_iYear, event.m_iMonth, event.m_iDay, event.m_iHour, event.m_iMinute,
                               event.m_iSecond})
      values.addInt(value);
    values.addField(start.m_sMissionFile);
    values.addField(start.m_sMissionId);
    values.addInt(start.m_iGameType);
    values.addField(start.m_sCountries);
    values.addField(start.m_sSettings);
    values.addInt(start.m_bMods ? 1 : 0);
    values.addInt(start.m_iPreset);
    values.addInt(start.m_iAqmId);
    values.addInt(start.m_iRounds);
    values.addInt(start.m_iPoints);
    break;
  }
  case MLE_HIT:
    format = "AMMO:%s AID:%i TID:%i";
    values.addField(event.m_Hit.m_sAmmo);
    values.addInt(event.m_Hit.m_iAttacker);
    values.addInt(event.m_Hit.m_iTarget);
    break;
  case MLE_DAMAGE:
    format = "DMG:%f AID:%i TID:%i POS(%f,%f,%f)";
    values.addFloat(event.m_Damage.m_fDamage);
    values.addInt(event.m_Damage.m_iAttacker);
    values.addInt(event.m_Damage.m_iTarget);
    values.addPosition(event.m_Damage.m_Position);
    break;
  case MLE_KILL:
    format = "AID:%i TID:%i POS(%f,%f,%f)";
    values.addInt(event.m_Kill.m_iAttacker);
    values.addInt(event.m_Kill.m_iTarget);
    values.addPosition(event.m_Kill.m_Position);
    break;
  case MLE_FLIGHT_REPORT:
  {
    const SFlightReportBody& flight = event.m_Flight;
    // These nine values have the same order and labels as the start of the player craft line; the
    // position has no POS label in either.
    format = "PLID:%i PID:%i BUL:%i SH:%i BOMB:%i RCT:%i (%f,%f,%f)";
    for (std::int32_t value : {flight.m_iPlane, flight.m_iPilot, flight.m_iBullets, flight.m_iShells,
                               flight.m_iBombs, flight.m_iRockets})
      values.addInt(value);
    values.addPosition(flight.m_Position);
    break;
  }
  case MLE_TAKEOFF:
  case MLE_LANDING:
  case MLE_PLATFORM_MOVES:
    // One format serves three event types, told apart by the type handed to writeLine. The spaces
    // after the commas belong to this format; the kill and damage lines have none.
    format = "PID:%i POS(%f, %f, %f)";
    values.addInt(event.m_Place.m_iObject);
    values.addPosition(event.m_Place.m_Position);
    break;
  case MLE_MISSION_END:
  case MLE_ROUND_END:
    // An empty format still reaches writeLine with no values, so the event gets its line, unlike
    // an unknown type, which returns early.
    format = "";
    break;
  case MLE_OBJECTIVE:
  {
    const SObjectiveBody& objective = event.m_Objective;
    format = "OBJID:%i POS(%f,%f,%f) COAL:%i TYPE:%i RES:%i ICTYPE:%i";
    values.addInt(objective.m_iObjective);
    values.addPosition(objective.m_Position);
    values.addInt(objective.m_iCoalition);
    values.addInt(objective.m_iType);
    values.addInt(objective.m_iResult);
    values.addInt(objective.m_iIconType);
    break;
  }
  case MLE_AIRFIELD:
  {
    const SAirfieldBody& airfield = event.m_Airfield;
    format = "AID:%i COUNTRY:%s POS(%f, %f, %f) IDS(%s)";
    // The count comes with the event and may exceed the array, so it is capped before it is used
    // as a loop limit.
    std::uint32_t count = std::min(airfield.m_uIdCount, SAirfieldBody::MAX_IDS);
    for (std::uint32_t i = 0; i < count; ++i)
      appendJoined(m_sJoined, airfield.m_Ids[i]);
    values.addInt(airfield.m_iAirfield);
    values.addField(airfield.m_sCountry);
    values.addPosition(airfield.m_Position);
    // addText receives a view with the list's present length, so the list must be complete before
    // this call.
    values.addText(m_sJoined);
    break;
  }
  case MLE_PLAYER_CRAFT:
  {
    const SPlayerCraftBody& craft = event.m_Craft;
    format = "PLID:%i PID:%i BUL:%i SH:%i BOMB:%i RCT:%i (%f,%f,%f) IDS:%s LOGIN:%s NAME:%s TYPE:%s "
             "COUNTRY:%s FORM:%i FIELD:%i INAIR:%i PARENT:%i ISPL:%i ISTSTART:%i PAYLOAD:%i FUEL:%f SKIN:%s "
             "WM:%i ";
    for (std::int32_t value :
         {craft.m_iPlane, craft.m_iPilot, craft.m_iBullets, craft.m_iShells, craft.m_iBombs, craft.m_iRockets})
      values.addInt(value);
    values.addPosition(craft.m_Position);
    values.addField(craft.m_sIds);
    values.addField(craft.m_sLogin);
    values.addField(craft.m_sName);
    values.addField(craft.m_sType);
    values.addField(craft.m_sCountry);
    // A braced list in a range-for needs one common type, hence the casts on the two fields
    // declared with another type.
    for (std::int32_t value : {std::int32_t(craft.m_iFormation), craft.m_iAirfield, std::int32_t(craft.m_iInAir),
                               craft.m_iParent, craft.m_iPlayer, craft.m_iTrackStart, craft.m_iPayload})
      values.addInt(value);
    values.addFloat(craft.m_fFuel);
    values.addField(craft.m_sSkin);
    values.addInt(craft.m_iWeaponMods);
    break;
  }
  case MLE_GROUP:
  {
    const SGroupBody& group = event.m_Group;
    format = "GID:%i IDS:%s LID:%i";
    // Capped at the array's size; a count of zero or less skips the loop and leaves the IDS text
    // empty.
    int count = std::min<int>(group.m_iCount, SGroupBody::MAX_MEMBERS);
    for (int i = 0; i < count; ++i)
      appendJoined(m_sJoined, group.m_Members[i]);
    values.addInt(group.m_iGroup);
    values.addText(m_sJoined);
    values.addInt(group.m_iLeader);
    break;
  }
  case MLE_OBJECT:
  {
    const SLoggedObject& object = event.m_Object;
    format = "ID:%i TYPE:%s COUNTRY:%s NAME:%s PID:%i POS(%f,%f,%f)";
    values.addInt(object.m_iId);
    values.addField(object.m_sType);
    values.addField(object.m_sCountry);
    values.addField(object.m_sName);
    values.addInt(object.m_iParentId);
    values.addPosition(object.m_Position);
    break;
  }
  case MLE_AREA_STATE:
  {
    const SAreaBody& area = event.m_Area;
    // COUNTRY is a number here, while the airfield and object lines give it as text.
    format = "AID:%i COUNTRY:%i ENABLED:%i BC(%s)";
    // The whole array is listed, zeros included: counters 2, 0, 5 give "2,0,5".
    for (std::uint8_t counter : area.m_Counters)
      appendJoined(m_sJoined, counter);
    values.addInt(area.m_iArea);
    values.addInt(area.m_iCountry);
    values.addInt(area.m_bEnabled ? 1 : 0);
    values.addText(m_sJoined);
    break;
  }
  case MLE_AREA_BOUNDARY:
  {
    const SAreaBody& area = event.m_Area;
    format = "AID:%i BP(%s)";
    // The count is signed, so it is limited at both ends: -1 becomes 0 and gives an empty list,
    // and a count above MAX_POINTS stops at the last stored point.
    std::int32_t count = std::clamp<std::int32_t>(area.m_iPointCount, 0, SAreaBody::MAX_POINTS);
    // The format supplies the comma inside a point and appendJoined the one between points: (10.5,
    // 20) and (30, 40) become "(10.5,20.0),(30.0,40.0)".
    for (std::int32_t i = 0; i < count; ++i)
      appendJoined(m_sJoined, "(%.1f,%.1f)", area.m_Points[i][0], area.m_Points[i][1]);
    values.addInt(area.m_iArea);
    values.addText(m_sJoined);
    break;
  }
  case MLE_BOT_LEAVES:
    // Reads the same body as a takeoff or landing, but labels the object BOTID and puts no spaces
    // in the position.
    format = "BOTID:%i POS(%f,%f,%f)";
    values.addInt(event.m_Place.m_iObject);
    values.addPosition(event.m_Place.m_Position);
    break;
  case MLE_BOT_UNSEATED:
    format = "BOTID:%i PARENTID:%i POS(%f,%f,%f)";
    values.addInt(event.m_BotUnseated.m_iBot);
    values.addInt(event.m_BotUnseated.m_iParent);
    values.addPosition(event.m_BotUnseated.m_Position);
    break;
  case MLE_PLAYER_JOINED:
  case MLE_PLAYER_LEFT:
    format = "USERID:%s USERNICKID:%s";
    values.addField(event.m_Player.m_sUserId);
    values.addField(event.m_Player.m_sNickId);
    break;
  default:
    // The version line is the flush's own; unknown types write nothing.
    return;
  }
  // The type comes from the event and not from the case, so events that share a format stay
  // distinguishable.
  writeLine(event.m_iTick, event.m_iAType, format, values.data(), values.size());
}
} // namespace SimulationSystem
