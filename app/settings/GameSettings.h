#pragma once
// The game settings record SServerSettings (a key-value record built from the SDS
// by CQAVDedicated::readGameSettings; its text form goes to the web services as "serverData"),
// with the keys the game types add.
#include "interfaces/common/UVarValues.h"

#include <string>

class CFGREADER;

struct SServerSettings : public SUVarValues
{
};

// What readGameSettings takes from the controller rather than from the file.
struct SGameSettingsInput
{
  bool m_bRandomRotation = false;  // the rotation's random flag
  SUVarValuesTable m_Rotation;     // one row per rotation entry ("missionName")
  int m_iMaxClients = 16;          // the controller's client limit, already clamped
  bool m_bExternalIp = false;      // the controller's external-address flag
};

// The controller's client limit: SDS "maxClients", default 16, below 4
// gives 4, above 85 gives 85.
int readControllerMaxClients(const CFGREADER& reader);
int clampMaxClients(int value);

// The base keys in their order.
void readBaseGameSettings(const CFGREADER& reader, const SGameSettingsInput& input, SServerSettings& settings);
// The keys the cooperative and the dogfight controller add or replace after the base keys.
void addCooperativeGameSettings(const CFGREADER& reader, SServerSettings& settings);
void addDogfightGameSettings(const CFGREADER& reader, SServerSettings& settings);
// Base keys, then the game type's keys (dogfight when true).
void readGameSettings(const CFGREADER& reader, const SGameSettingsInput& input, bool dogfight,
                      SServerSettings& settings);
