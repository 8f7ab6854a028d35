#pragma once
// Server description (SDS) files: the record the settings dialog edits, reading it
// with the dialog's defaults and writing it line by line as the format lays
// the file out.
//
// Text values are written in double quotes; a double quote inside a text is written doubled ("")
// as the configuration reader reads it (interfaces/common/CfgReader.h), and a line break inside a
// text is written as a blank, since a value cannot span lines.
#include "app/settings/NetworkDefaults.h"
#include "app/settings/StockMission.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class CFGREADER;

// The 27 difficulty switches of the SDS, in the order of the difficulty dialog.
enum ESdsSwitch : int
{
  SDS_OBJECT_ICONS,
  SDS_NAVIGATION_ICONS,
  SDS_AIMING_HELP,
  SDS_COURSE_WEAPONS_AIMING_HELP,
  SDS_PADLOCK,
  SDS_SIMPLE_DEVICES,
  SDS_ALLOW_SPECTATOR,
  SDS_EASY_FLIGHT,
  SDS_AUTO_COORDINATION,
  SDS_AUTO_THROTTLE,
  SDS_AUTO_PILOT,
  SDS_AUTO_THROTTLE_LIMIT,
  SDS_AUTO_MIX,
  SDS_AUTO_RADIATOR,
  SDS_NO_MOMENT,
  SDS_NO_WIND,
  SDS_NO_MISFIRE,
  SDS_NO_BREAK,
  SDS_INVULNERABILITY,
  SDS_SIMPLE_PHYSIOLOGY,
  SDS_UNLIMIT_FUEL,
  SDS_UNLIMIT_AMMO,
  SDS_ENGINE_NO_STOP,
  SDS_HOT_ENGINE,
  SDS_ALTER_VISIBILITY,
  SDS_TECH_CHAT_MESSAGES,
  SDS_TECH_CHAT_ADVICES,
  SDS_SWITCH_COUNT
};

struct SSdsSwitchInfo
{
  const char* m_pKey;
  int m_iControl;
  const char* m_pCaption;
  bool m_bDefault; // when the key is missing
  bool m_bNormal;  // written with preset "normal"
  bool m_bExpert;  // written with preset "expert"
};

// The switch table.
const SSdsSwitchInfo& sdsSwitchInfo(int index);

// The preset names "custom", "normal", "expert" (index = preset value); null outside 0..2.
const char* sdsPresetName(int index);

// Values of the network fields when the SDS lacks them: the window's network defaults.
using SSdsNetworkDefaults = SNetworkDefaults;

// One server description as the settings dialog holds it. The initial values are those the
// dialog uses for a key that is missing (the "dialog default" column).
struct SSdsDescription
{
  std::string m_sLogin;
  std::string m_sPassword;
  bool m_bRanked = false;
  int m_iPreset = 0; // 0 custom, 1 normal, 2 expert
  bool m_bDogfight = true;
  int m_iBanTimeout = 900;
  int m_iLobbyTimer = 60;
  int m_iCoopQuorum = 0;
  bool m_bAllowMouseJoy = true;
  std::string m_sServerName;
  bool m_bTacviewRecord = true;
  std::string m_sServerDesc;
  std::string m_sSrsCommServer;
  std::string m_sProtection;
  int m_iMaxClients = 85;
  int m_iMaxClientPing = -1;
  bool m_bExternalIP = true;
  std::string m_sServerIP;
  int m_iDownloadLimit = 50000;
  int m_iUploadLimit = 50000;
  int m_iDownloaderPort = 28100;
  int m_iTCPPort = 28000;
  int m_iUDPPort = 28000;
  bool m_bRconStart = false;
  std::string m_sRconIP = "127.0.0.1";
  int m_iRconPort = 8991;
  std::string m_sRconLogin;
  std::string m_sRconPassword;
  int m_iShutdownLoads = -1;
  bool m_bRandomRotation = true;
  std::vector<std::string> m_Rotation;
  bool m_bKillNotification = true;
  bool m_bFriendlyFireReturn = true;
  bool m_bFinishMissionIfLanded = false;
  bool m_bLockPayloads = false;
  bool m_bLockSkins = false;
  bool m_bLockFuelLoads = false;
  bool m_bLockWeaponModes = false;
  bool m_bLockPlayerTankAIaimAtObj = false;
  bool m_bLockInjectors = false;
  int m_iPenaltyTimeout = 10;
  int m_iRespawnTimeout = 10;
  int m_iCoalitionChangeTimeout = 10;
  int m_iFinishMissionTimeout = 15;
  int m_iMissionEndTimeout = 60;
  int m_iIdleKickTimeout = 300;
  int m_iTdmPointsPerRound = 500;
  int m_iTdmRoundTime = -1;
  bool m_bCoalitionsBalancer = true;
  bool m_bAllowMarshals = true;
  bool m_bUseMarshalsRestriction = true;
  std::string m_sAllowedMarshals;
  std::array<bool, SDS_SWITCH_COUNT> m_Switches{};

  SSdsDescription();
  bool operator==(const SSdsDescription& other) const = default;
};

// Reads an SDS as the settings dialog does: every key with the dialog's default. Remote-console
// fields: the SDS key, else startup.cfg. Rotation: only when the file has a "[rotation]" block
// (else random stays false and the list empty); while ranked is set and stock is given, only
// stock missions are kept.
void loadSdsDescription(const CFGREADER& reader, SSdsDescription& sds, const SSdsNetworkDefaults& defaults,
                        const TStockMissionMap* stock = nullptr);
// The 27 difficulty switches, each with its default when the key is missing.
void readSdsSwitches(const CFGREADER& reader, std::array<bool, SDS_SWITCH_COUNT>& switches);
// Opens path with the configuration reader first; false when it holds no variable.
bool loadSdsFile(const std::string& path, SSdsDescription& sds, const SSdsNetworkDefaults& defaults,
                 const TStockMissionMap* stock = nullptr);

// The settings dialog's save step for a preset other than custom: the
// switches take the preset's column, penalty and coalition-change timeouts 10 or 30, finish
// mission if landed 0 or 1. Nothing for preset 0.
void applySavePreset(SSdsDescription& sds);

// writeLongString: more than 125 characters are written as pieces of 125 characters, one
// "key = \"piece\"" line each, then the remainder; 1 to 125 characters are one line; an empty text
// writes nothing.
void writeLongString(std::FILE* file, const char* key, const std::string& text);
// The whole file text exactly as writeSdsFile writes it.
std::string formatSdsText(const SSdsDescription& sds);
// Writes the file (created with permission 0600, replaced when it exists); false when it cannot
// be written.
bool writeSdsFile(const std::string& path, const SSdsDescription& sds);
