#pragma once
// What the hub lets one client introduce in new network objects.
struct SNetObjectLimits
{
  int m_iMaxLive = 0; // objects a client may hold at once; 0: no budget
  int m_iPerSecond = 0; // introductions a second once the burst is spent
  double m_dBurstSeconds = 0; // seconds of the rate that may go at once (a spawn)
  int m_iKickAfter = 0; // refused packets after which the client is dropped
};

// A game server's: a player's craft with its crew and their parachutes (up to 12 each), turrets
// (12), hung and dropped stores with bomblets (96) and the fragments of a break-up (32), twice
// over; a spawn's worth at once (4 s of the rate), then 16 a second; 256 refused packets end
// the client.
inline constexpr SNetObjectLimits NET_CLIENT_OBJECT_LIMITS{256, 16, 4.0, 256};
