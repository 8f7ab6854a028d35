/*
 * Lays out a tagged record: eight int32 header fields, the first of which tells which member of
 * the union behind them holds the body. Field order, reserved bytes and padding together put each
 * field at a set offset, and the static asserts at the end stop the build when a checked one
 * moves. A new record starts with a zeroed body, the sender fills in the member that fits its
 * type, and the log overwrites the time fields when it queues its copy.
 */
#pragma once
// The mission event record (2080 bytes, little-endian) that the game mission and the damage
// code hand to the mission log; also the payload of game-mission message 15, so events from
// other machines arrive in this layout and every text field is read only within its own size.
#include <cstddef>
#include <cstdint>

namespace SimulationSystem
{
// Event types (AType).
enum
{
  // The values are stored in the record and appear as AType in the log, so existing ones must keep
  // their numbers; a new type goes before MLE_COUNT.
  MLE_MISSION_START = 0,
  MLE_HIT = 1,
  MLE_DAMAGE = 2,
  MLE_KILL = 3,
  MLE_FLIGHT_REPORT = 4,
  MLE_TAKEOFF = 5,
  MLE_LANDING = 6,
  MLE_MISSION_END = 7,
  MLE_OBJECTIVE = 8,
  MLE_AIRFIELD = 9,
  MLE_PLAYER_CRAFT = 10,
  MLE_GROUP = 11,
  MLE_OBJECT = 12,
  MLE_AREA_STATE = 13,
  MLE_AREA_BOUNDARY = 14,
  // writePart writes this line itself at the head of a file, without a queued record.
  MLE_VERSION = 15,
  MLE_BOT_LEAVES = 16,
  MLE_WAYPOINT = 17,
  MLE_BOT_UNSEATED = 18,
  MLE_ROUND_END = 19,
  MLE_PLAYER_JOINED = 20,
  MLE_PLAYER_LEFT = 21,
  MLE_PLATFORM_MOVES = 22,
  MLE_COUNT = 23,
};

// An object as the log announces it (AType 12), 424 bytes.
struct SLoggedObject
{
  std::int32_t m_iId;
  // -1 without a parent.
  std::int32_t m_iParentId;
  // The country number in decimal.
  char m_sCountry[128];
  // registerObject puts "noname" here when the host gives no type.
  char m_sType[128];
  char m_sName[128];
  std::int32_t m_iPartKey;
  // Two bytes of padding follow, taking the offset from 398 to 400, where the doubles are aligned.
  std::int16_t m_iSubKey;
  double m_Position[3];
};
static_assert(sizeof(SLoggedObject) == 424 && offsetof(SLoggedObject, m_sCountry) == 8 &&
              offsetof(SLoggedObject, m_sType) == 136 && offsetof(SLoggedObject, m_sName) == 264 &&
              offsetof(SLoggedObject, m_iPartKey) == 392 && offsetof(SLoggedObject, m_iSubKey) == 396 &&
              offsetof(SLoggedObject, m_Position) == 400);

// Bodies, at offset 32 of the record; the names give the record offsets of their fields.
struct SMissionStartBody
{
  char m_sMissionFile[128];
  std::int16_t m_iGameType;
  std::uint8_t m_bMods;
  // The odd 37 bytes close the gap exactly: record offset 163 + 37 = 200, a multiple of four for
  // the next int32.
  char m_sMissionId[37];
  std::int32_t m_iAqmId;
  std::uint8_t m_Reserved[24];
  char m_sCountries[1024];
  char m_sSettings[128];
  // Three padding bytes follow, from 1381 up to 1384.
  std::uint8_t m_iPreset;
  std::int32_t m_iPoints;
  std::int32_t m_iRounds;
};

struct SHitBody
{
  char m_sAmmo[128];
  std::int32_t m_iAttacker;
  // Holds m_iTarget in place: 160 + 4 + 256 = 420.
  std::uint8_t m_Reserved[256];
  std::int32_t m_iTarget;
  std::int32_t m_iPartKey;
  std::int16_t m_iSubKey;
};

struct SDamageBody
{
  std::int32_t m_iAttacker;
  std::int32_t m_iTarget;
  std::int32_t m_iPartKey;
  std::int16_t m_iSubKey;
  // Starts at 48 because the int16 before it ends at 46; another four padding bytes bring
  // m_Position to 56.
  float m_fDamage;
  double m_Position[3];
};

struct SKillBody
{
  std::int32_t m_iAttacker;
  std::uint8_t m_Reserved1[128];
  std::int32_t m_iTarget;
  // Both reserved blocks count in the layout: the first puts m_iTarget at 164, this one m_iPartKey
  // at 296.
  std::uint8_t m_Reserved2[128];
  std::int32_t m_iPartKey;
  std::int16_t m_iSubKey;
  double m_Position[3];
};

struct SFlightReportBody
{
  std::int32_t m_iPlane;
  std::int32_t m_iPilot;
  std::int32_t m_iBullets;
  std::int32_t m_iBombs;
  std::int32_t m_iShells;
  std::int32_t m_iRockets;
  double m_Position[3];
};

// Take-off, landing, platform moving (5, 6, 22) and a bot leaving the world (16).
struct SObjectPlaceBody
{
  std::int32_t m_iObject;
  // Four padding bytes stand before the doubles, at 36 to 39 of the record.
  double m_Position[3];
};

struct SObjectiveBody
{
  std::int32_t m_iObjective;
  double m_Position[3];
  std::uint8_t m_iType;
  std::int16_t m_iIconType;
  std::int32_t m_iCoalition;
  std::uint8_t m_iResult;
};

struct SAirfieldBody
{
  static constexpr std::uint32_t MAX_IDS = 128;
  std::int32_t m_iAirfield;
  char m_sCountry[128];
  double m_Position[3];
  // The array behind it ends at MAX_IDS whatever this says, so a reader has to stop at 128 at the
  // latest.
  std::uint32_t m_uIdCount;
  std::int32_t m_Ids[MAX_IDS];
};

struct SPlayerCraftBody
{
  std::int32_t m_iPlane;
  std::int32_t m_iPilot;
  // Negative for no parent; acceptEvent then announces only the plane and the pilot.
  std::int32_t m_iParent;
  std::int32_t m_iBullets;
  std::int32_t m_iBombs;
  std::int32_t m_iShells;
  std::int32_t m_iRockets;
  std::int32_t m_iPayload;
  std::int32_t m_iWeaponMods;
  float m_fFuel;
  // The texts from here to m_sSkin lie back to back without padding; the three of 129 bytes give
  // the offsets 72, 201 and 330, and m_sType follows at 459.
  char m_sLogin[129];
  char m_sIds[129];
  char m_sName[129];
  char m_sType[128];
  char m_sCountry[128];
  char m_sSkin[256];
  std::uint8_t m_iFormation;
  std::int32_t m_iAirfield;
  std::int16_t m_iInAir;
  double m_Position[3];
  std::int32_t m_iPlayer;
  std::int32_t m_iTrackStart;
};

struct SGroupBody
{
  static constexpr int MAX_MEMBERS = 30;
  std::int32_t m_iGroup;
  std::int32_t m_Members[MAX_MEMBERS];
  // Follows all 30 slots, used or not: 36 + 30 * 4 = 156.
  std::int32_t m_iLeader;
  std::int8_t m_iCount;
};

#pragma pack(push, 1)
// Influence areas (13, 14), byte-packed; the boundary fills the rest of the record.
struct SAreaBody
{
  // What the 2080-byte record holds after the 20 bytes of this header.
  static constexpr std::int32_t MAX_POINTS = (2080 - 32 - 20) / 8;
  std::int32_t m_iArea;
  // One byte wide, so the packed m_iCountry starts at the unaligned offset 37; natural alignment
  // would move it to 40.
  std::uint8_t m_bEnabled;
  std::int32_t m_iCountry;
  std::int16_t m_iCoalition;
  std::uint8_t m_Counters[5];
  std::int32_t m_iPointCount;
  // From offset 52 the record has 2028 bytes left; at 8 bytes a point that is 253 points with 4
  // bytes unused.
  float m_Points[MAX_POINTS][2];
};
#pragma pack(pop)

struct SWaypointBody
{
  std::int32_t m_iObject;
  double m_Position[3];
  char m_sPersonageId[128];
};

struct SBotUnseatedBody
{
  std::int32_t m_iBot;
  std::int32_t m_iParent;
  double m_Position[3];
};

// Player joined or left (20, 21).
struct SPlayerBody
{
  char m_sUserId[128];
  char m_sNickId[128];
};

struct SMissionEvent
{
  static constexpr std::size_t SIZE = 2080;

  // T and the date fields are stamped when the log queues the record.
  std::int32_t m_iAType = 0;
  std::int32_t m_iTick = 0;
  std::int32_t m_iYear = 0;
  std::int32_t m_iMonth = 0;
  std::int32_t m_iDay = 0;
  std::int32_t m_iHour = 0;
  std::int32_t m_iMinute = 0;
  std::int32_t m_iSecond = 0;
  union
  {
    // Zeroing the widest member clears the body whatever type is used, so text not filled in reads
    // as empty and unset numbers as 0. The eight int32 before it put the body at 32, where doubles
    // are aligned.
    std::uint8_t m_Body[SIZE - 32] = {};
    SMissionStartBody m_Start;
    SHitBody m_Hit;
    SDamageBody m_Damage;
    SKillBody m_Kill;
    SFlightReportBody m_Flight;
    SObjectPlaceBody m_Place;
    SObjectiveBody m_Objective;
    SAirfieldBody m_Airfield;
    SPlayerCraftBody m_Craft;
    SGroupBody m_Group;
    SLoggedObject m_Object;
    SAreaBody m_Area;
    SWaypointBody m_Waypoint;
    SBotUnseatedBody m_BotUnseated;
    SPlayerBody m_Player;
  };
};

// Adds the body's start to a field's offset in its struct, so the checks below can use record
// offsets: m_iTarget of SDamageBody is 32 + 4 = 36.
#define MLE_AT(body, field) (offsetof(SMissionEvent, m_Body) + offsetof(body, field))
static_assert(sizeof(SMissionEvent) == SMissionEvent::SIZE && offsetof(SMissionEvent, m_Body) == 32);
static_assert(MLE_AT(SMissionStartBody, m_iGameType) == 160 && MLE_AT(SMissionStartBody, m_bMods) == 162 &&
              MLE_AT(SMissionStartBody, m_sMissionId) == 163 && MLE_AT(SMissionStartBody, m_iAqmId) == 200 &&
              MLE_AT(SMissionStartBody, m_sCountries) == 228 && MLE_AT(SMissionStartBody, m_sSettings) == 1252 &&
              MLE_AT(SMissionStartBody, m_iPreset) == 1380 && MLE_AT(SMissionStartBody, m_iPoints) == 1384 &&
              MLE_AT(SMissionStartBody, m_iRounds) == 1388);
static_assert(MLE_AT(SHitBody, m_iAttacker) == 160 && MLE_AT(SHitBody, m_iTarget) == 420 &&
              MLE_AT(SHitBody, m_iPartKey) == 424 && MLE_AT(SHitBody, m_iSubKey) == 428);
static_assert(MLE_AT(SDamageBody, m_iTarget) == 36 && MLE_AT(SDamageBody, m_iPartKey) == 40 &&
              MLE_AT(SDamageBody, m_iSubKey) == 44 && MLE_AT(SDamageBody, m_fDamage) == 48 &&
              MLE_AT(SDamageBody, m_Position) == 56);
static_assert(MLE_AT(SKillBody, m_iTarget) == 164 && MLE_AT(SKillBody, m_iPartKey) == 296 &&
              MLE_AT(SKillBody, m_iSubKey) == 300 && MLE_AT(SKillBody, m_Position) == 304);
static_assert(MLE_AT(SFlightReportBody, m_iBullets) == 40 && MLE_AT(SFlightReportBody, m_iRockets) == 52 &&
              MLE_AT(SFlightReportBody, m_Position) == 56);
static_assert(MLE_AT(SObjectPlaceBody, m_Position) == 40);
static_assert(MLE_AT(SObjectiveBody, m_Position) == 40 && MLE_AT(SObjectiveBody, m_iType) == 64 &&
              MLE_AT(SObjectiveBody, m_iIconType) == 66 && MLE_AT(SObjectiveBody, m_iCoalition) == 68 &&
              MLE_AT(SObjectiveBody, m_iResult) == 72);
static_assert(MLE_AT(SAirfieldBody, m_sCountry) == 36 && MLE_AT(SAirfieldBody, m_Position) == 168 &&
              MLE_AT(SAirfieldBody, m_uIdCount) == 192 && MLE_AT(SAirfieldBody, m_Ids) == 196);
static_assert(MLE_AT(SPlayerCraftBody, m_iPayload) == 60 && MLE_AT(SPlayerCraftBody, m_iWeaponMods) == 64 &&
              MLE_AT(SPlayerCraftBody, m_fFuel) == 68 && MLE_AT(SPlayerCraftBody, m_sLogin) == 72 &&
              MLE_AT(SPlayerCraftBody, m_sIds) == 201 && MLE_AT(SPlayerCraftBody, m_sName) == 330 &&
              MLE_AT(SPlayerCraftBody, m_sType) == 459 && MLE_AT(SPlayerCraftBody, m_sCountry) == 587 &&
              MLE_AT(SPlayerCraftBody, m_sSkin) == 715 && MLE_AT(SPlayerCraftBody, m_iFormation) == 971 &&
              MLE_AT(SPlayerCraftBody, m_iAirfield) == 972 && MLE_AT(SPlayerCraftBody, m_iInAir) == 976 &&
              MLE_AT(SPlayerCraftBody, m_Position) == 984 && MLE_AT(SPlayerCraftBody, m_iPlayer) == 1008 &&
              MLE_AT(SPlayerCraftBody, m_iTrackStart) == 1012);
static_assert(MLE_AT(SGroupBody, m_Members) == 36 && MLE_AT(SGroupBody, m_iLeader) == 156 &&
              MLE_AT(SGroupBody, m_iCount) == 160);
// The size check keeps the points inside the record: 20 + 253 * 8 = 2044 of the 2048 body bytes.
static_assert(MLE_AT(SAreaBody, m_bEnabled) == 36 && MLE_AT(SAreaBody, m_iCountry) == 37 &&
              MLE_AT(SAreaBody, m_iCoalition) == 41 && MLE_AT(SAreaBody, m_Counters) == 43 &&
              MLE_AT(SAreaBody, m_iPointCount) == 48 && MLE_AT(SAreaBody, m_Points) == 52 &&
              sizeof(SAreaBody) <= SMissionEvent::SIZE - 32);
static_assert(MLE_AT(SWaypointBody, m_Position) == 40 && MLE_AT(SWaypointBody, m_sPersonageId) == 64);
static_assert(MLE_AT(SBotUnseatedBody, m_iParent) == 36 && MLE_AT(SBotUnseatedBody, m_Position) == 40);
static_assert(MLE_AT(SPlayerBody, m_sNickId) == 160);
#undef MLE_AT
} // namespace SimulationSystem
