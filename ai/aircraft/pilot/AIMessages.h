#pragma once
// The ids of the object messages that monitors, pilots, tasks, spotters and airfields exchange.
// Each id is named on its own: the families have gaps (no 0xfaac000a-000f, no 0xfaac001a-001f),
// so no code may test them as ranges.
#include <cstdint>

namespace AI
{
constexpr std::int32_t aiMessageId(std::uint32_t id) { return std::int32_t(id); }

// Monitor and leader orders to a pilot and its tasks.
constexpr std::int32_t AIM_LEADER_NO_RELEASE = aiMessageId(0xfaac0000u);
constexpr std::int32_t AIM_ATTACK_TARGET = aiMessageId(0xfaac0001u);
constexpr std::int32_t AIM_DROP_TARGET = aiMessageId(0xfaac0002u);
constexpr std::int32_t AIM_COVER_OBJECT = aiMessageId(0xfaac0003u);
constexpr std::int32_t AIM_END_AREA_ATTACK = aiMessageId(0xfaac0004u);
constexpr std::int32_t AIM_RELEASE_ONE = aiMessageId(0xfaac0005u);
constexpr std::int32_t AIM_REJOIN = aiMessageId(0xfaac0006u);
constexpr std::int32_t AIM_COVER_ME = aiMessageId(0xfaac0007u);
constexpr std::int32_t AIM_FOLLOW_ME = aiMessageId(0xfaac0008u);
constexpr std::int32_t AIM_HOLD_POSITION = aiMessageId(0xfaac0009u);
constexpr std::int32_t AIM_PATROL = aiMessageId(0xfaac0010u);
constexpr std::int32_t AIM_RETURN_TO_BASE = aiMessageId(0xfaac0011u);
constexpr std::int32_t AIM_SET_FORMATION = aiMessageId(0xfaac0012u);
constexpr std::int32_t AIM_THREAT_ALERT = aiMessageId(0xfaac0013u);
constexpr std::int32_t AIM_BOMB_DOORS = aiMessageId(0xfaac0014u);
constexpr std::int32_t AIM_RELEASE_ALL = aiMessageId(0xfaac0015u);
constexpr std::int32_t AIM_RELEASE_SALVO_2 = aiMessageId(0xfaac0016u);
constexpr std::int32_t AIM_FREE_HUNT = aiMessageId(0xfaac0017u);
constexpr std::int32_t AIM_RELEASE_SALVO_4 = aiMessageId(0xfaac0018u);
constexpr std::int32_t AIM_STAY_WITH_LEADER = aiMessageId(0xfaac0019u);
constexpr std::int32_t AIM_SPIRAL_CLIMB = aiMessageId(0xfaac0020u);

// Notices between pilots, monitors, spotters and the tower exchange.
constexpr std::int32_t PN_ENGAGEABLE_CHANGED = aiMessageId(0xdeed0001u);
constexpr std::int32_t PN_LEADER_LOST = aiMessageId(0xdeed0002u);
constexpr std::int32_t PN_LEADER_LEAVES = aiMessageId(0xdeed0003u);
constexpr std::int32_t PN_CONTROL_TAKEN = aiMessageId(0xdeed0004u);
constexpr std::int32_t PN_WINGMAN_ALERT = aiMessageId(0xdeed0005u);
constexpr std::int32_t PN_RETURNING_TO_BASE = aiMessageId(0xdeed0006u);
constexpr std::int32_t PN_START_DEPARTURE = aiMessageId(0xdeed0007u);
constexpr std::int32_t PN_WINGMAN_READY = aiMessageId(0xdeed0008u);
constexpr std::int32_t PN_LAND = aiMessageId(0xdeed0009u);
constexpr std::int32_t PN_ROUTE_ENTERED = aiMessageId(0xdeed000au);
constexpr std::int32_t PN_SPOTTER_TAKE = aiMessageId(0xdeed000bu);
constexpr std::int32_t PN_SPOTTER_ARRIVED = aiMessageId(0xdeed000cu);
constexpr std::int32_t PN_SPOTTER_RELEASED = aiMessageId(0xdeed000du);
constexpr std::int32_t PN_SPOTTER_LEAVE = aiMessageId(0xdeed000eu);
constexpr std::int32_t PN_SPOTTER_TAKE_IF_FREE = aiMessageId(0xdeed000fu);
constexpr std::int32_t PN_TARGET_DESTROYED = aiMessageId(0xdeed0010u);

// Flight orders of a leader and of spotters.
constexpr std::int32_t FO_ATTACK = aiMessageId(0xceff0001u);
constexpr std::int32_t FO_COVER = aiMessageId(0xceff0002u);
constexpr std::int32_t FO_REJOIN = aiMessageId(0xceff0003u);
constexpr std::int32_t FO_FOLLOW_ME = aiMessageId(0xceff0004u);
constexpr std::int32_t FO_COVER_ME = aiMessageId(0xceff0005u);
constexpr std::int32_t FO_HOLD_POSITION = aiMessageId(0xceff0006u);
constexpr std::int32_t FO_PATROL = aiMessageId(0xceff0007u);
constexpr std::int32_t FO_RETURN_TO_BASE = aiMessageId(0xceff0008u);
constexpr std::int32_t FO_FREE_HUNT = aiMessageId(0xceff0009u);
constexpr std::int32_t FO_MAP_EDGE_RETURN = aiMessageId(0xceff000au);
constexpr std::int32_t FO_MAP_EDGE_END = aiMessageId(0xceff000bu);
constexpr std::int32_t FO_SPOTTER_COVER = aiMessageId(0xceff000cu);
constexpr std::int32_t FO_SPOTTER_ATTACK = aiMessageId(0xceff000du);
constexpr std::int32_t FO_STAY_WITH_LEADER = aiMessageId(0xceff000eu);

// Engageable change to a pilot; a take-off run's announcement.
constexpr std::int32_t AM_ENGAGEABLE = aiMessageId(0xadda0001u);
constexpr std::int32_t AM_TAKEOFF_RUN = aiMessageId(0xadda0002u);

// Gunner reports to the aircraft monitor.
constexpr std::int32_t GR_TARGET_DESTROYED = aiMessageId(0xeaac0000u);
constexpr std::int32_t GR_FIRING = aiMessageId(0xeaac0001u);
constexpr std::int32_t GR_TARGET_FAR = aiMessageId(0xeaac0002u);
constexpr std::int32_t GR_WOUNDED = aiMessageId(0xeaac0003u);
constexpr std::int32_t GR_DAMAGE = aiMessageId(0xeaac0004u);
constexpr std::int32_t GR_IN_FIRE = aiMessageId(0xeaac0005u);
constexpr std::int32_t GR_ENGINE_FIRE = aiMessageId(0xeaac0006u);
constexpr std::int32_t GR_UNDER_ATTACK = aiMessageId(0xeaac0007u);
// Out of ammunition from the first and last gunner position; rearmed, likewise.
constexpr std::int32_t GR_OUT_OF_AMMO_FIRST = aiMessageId(0xeaac0008u);
constexpr std::int32_t GR_OUT_OF_AMMO_LAST = aiMessageId(0xeaac000fu);
constexpr std::int32_t GR_REARMED_FIRST = aiMessageId(0xeaac0010u);
constexpr std::int32_t GR_REARMED_LAST = aiMessageId(0xeaac0017u);
constexpr std::int32_t GR_TARGET_SPOTTED = aiMessageId(0xeaac0018u);

// Requests to an airfield and its answers.
constexpr std::int32_t AF_TAXI = 4096;
constexpr std::int32_t AF_TAKEOFF = 4097;
constexpr std::int32_t AF_AIRBORNE = 4098;
constexpr std::int32_t AF_WAY_HOME = 4099;
constexpr std::int32_t AF_APPROACH = 4100;
constexpr std::int32_t AF_LANDING = 4101;
constexpr std::int32_t AF_ROUTE = 4102;
constexpr std::int32_t AF_LANDED = 4103;
} // namespace AI
