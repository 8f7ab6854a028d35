/*
 * Loads a server description into a record, applies preset values to it and writes it back as
 * text. Loading goes from loadSdsFile through loadSdsDescription to readSdsSwitches; saving goes
 * from writeSdsFile to formatSdsText, which builds the whole text in memory first. Both directions
 * take the switch keys from kSwitchTable, while the other keys are spelled out in both and have to
 * be changed in pairs. Saving does not call applySavePreset, so a caller who wants the preset's
 * values in the file must run it beforehand.
 */
#include "app/settings/SdsFile.h"

#include "interfaces/registry/CommonRecord.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/TextHelpers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The rows must stand in the order of ESdsSwitch, because that enum is used as the index. The
// three flags are the value for a missing key, for normal and for expert: padlock is off when
// missing, on under normal and off under expert.
const SSdsSwitchInfo kSwitchTable[SDS_SWITCH_COUNT] = {
    {"objectIcons", 1047, "Object icons", true, true, false},
    {"navigationIcons", 1048, "Navigation icons", true, true, true},
    {"aimingHelp", 1049, "Aiming help", false, false, false},
    {"courseWeaponsAimingHelp", 1675, "Course Weapons Aiming Help", false, false, false},
    {"padlock", 1050, "Padlock", false, true, false},
    {"simpleDevices", 1051, "Simple gauges", true, true, false},
    {"allowSpectator", 1052, "Allow spectator", true, true, false},
    {"easyFlight", 1054, "Easy flight", false, false, false},
    {"autoCoordination", 1055, "Auto rudder", false, false, false},
    {"autoThrottle", 1056, "Auto throttle", false, false, false},
    {"autoPilot", 1057, "Auto pilot", true, true, false},
    {"autoThrottleLimit", 1058, "Auto RPM limit", true, true, false},
    {"autoMix", 1059, "Auto mixture control", true, true, false},
    {"autoRadiator", 1060, "Auto radiator", true, true, false},
    {"noMoment", 1061, "Simplified physics", false, false, false},
    {"noWind", 1062, "No wind", false, false, false},
    {"noMisfire", 1063, "No misfire", false, false, false},
    {"noBreak", 1064, "Safe collisions", false, false, false},
    {"invulnerability", 1065, "Invulnerability", false, false, false},
    {"simplePhysiology", 1070, "Simplified Physiology", false, false, false},
    {"unlimitFuel", 1066, "Unlimited fuel", false, false, false},
    {"unlimitAmmo", 1067, "Unlimited ammo", false, false, false},
    {"engineNoStop", 1068, "No engine overflow", false, false, false},
    {"hotEngine", 1569, "Warmed up engine", true, true, true},
    {"alterVisibility", 1083, "Alternative visibility", false, false, true},
    {"techChatMessages", 1088, "Tech chat messages", true, true, true},
    {"techChatAdvices", 1089, "Tech chat advices", true, false, true},
};

const char* kPresetNames[3] = {"custom", "normal", "expert"};

// A text as written between the quotes of a value.
std::string quoteText(const std::string& text)
{
  // Each quote adds one character, so the reserved size is only a lower bound.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
  {
    // A text such as 6" gun is written as 6"" gun. Each line break character becomes its own
    // blank, so a carriage return with a line feed gives two.
    if (c == '"')
      out += "\"\"";
    else if (c == '\r' || c == '\n')
      out += ' ';
    else
      out += c;
  }
  return out;
}

// Collects the text in a string and touches no file, which lets formatSdsText return exactly what
// writeSdsFile puts on disk.
class CSdsWriter
{
public:
  void raw(const char* text) { m_sText += text; }
  void integer(const char* key, int value)
  {
    m_sText += key;
    m_sText += " = ";
    m_sText += std::to_string(value);
    m_sText += '\n';
  }
  void flag(const char* key, bool value) { integer(key, value ? 1 : 0); }
  void boolean(const char* key, bool value)
  {
    m_sText += key;
    m_sText += " = ";
    m_sText += value ? "true" : "false";
    m_sText += '\n';
  }
  // Writes a line even for an empty value, as a pair of quotes with nothing between them; longText
  // writes none in that case.
  void text(const char* key, const std::string& value, const char* indent = "")
  {
    m_sText += indent;
    m_sText += key;
    m_sText += " = \"";
    m_sText += quoteText(value);
    m_sText += "\"\n";
  }
  // Pieces are cut from the raw value and quoted afterwards, so a doubled quote is never split
  // between two lines, though a line may then hold more than 125 characters between its quotes.
  void longText(const char* key, const std::string& value)
  {
    std::size_t pos = 0;
    // 300 characters give pieces of 125, 125 and 50. With 250 the loop runs once and the last 125
    // are left to the line below, so no empty piece follows. pos never passes the size, which
    // keeps the unsigned difference from wrapping.
    while (value.size() - pos > 125)
    {
      text(key, value.substr(pos, 125));
      pos += 125;
    }
    if (pos < value.size())
      text(key, value.substr(pos));
  }
  const std::string& result() const { return m_sText; }

private:
  std::string m_sText;
};

// Only the number 1 counts as set; 2 or -1 reads as false.
bool is1(const CFGREADER& reader, const char* key, int def)
{
  return reader.GetVarInt(key, def) == 1;
}
} // namespace

// An index outside the table gives row 0, so the returned reference is valid for any argument.
const SSdsSwitchInfo& sdsSwitchInfo(int index)
{
  return kSwitchTable[index >= 0 && index < SDS_SWITCH_COUNT ? index : 0];
}

const char* sdsPresetName(int index)
{
  return index >= 0 && index < 3 ? kPresetNames[index] : nullptr;
}

// The in-class initialiser leaves all switches false, so the default column is copied here to make
// a new record agree with one loaded from a file without switch keys.
SSdsDescription::SSdsDescription()
{
  for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
    m_Switches[std::size_t(i)] = kSwitchTable[i].m_bDefault;
}

// Assigns every field of the record, so nothing from an earlier load remains. The ranked flag has
// to be read before the rotation, whose filter depends on it.
void loadSdsDescription(const CFGREADER& r, SSdsDescription& sds, const SSdsNetworkDefaults& defaults,
                        const TStockMissionMap* stock)
{
  // 1. Credentials.
  sds.m_sLogin = r.GetVarString("login", "");
  sds.m_sPassword = r.GetVarString("password", "");
  // 2. Preset; 3 and above or negative read as custom.
  int preset = r.GetVarInt("preset", 0);
  sds.m_iPreset = (preset < 0 || preset >= 3) ? 0 : preset;
  // 3. Ranked and game type.
  sds.m_bRanked = is1(r, "ranked", 0);
  sds.m_bDogfight = is1(r, "mode", 1);
  // 4. Rules.
  sds.m_iBanTimeout = r.GetVarInt("banTimeout", 900);
  sds.m_iLobbyTimer = r.GetVarInt("lobbyTimer", 60);
  sds.m_iCoopQuorum = r.GetVarInt("coopQuorum", 0);
  sds.m_bAllowMouseJoy = is1(r, "allowMouseJoy", 1);
  sds.m_bKillNotification = is1(r, "killNotification", 1);
  sds.m_bFriendlyFireReturn = is1(r, "friendlyFireReturn", 1);
  sds.m_bFinishMissionIfLanded = is1(r, "finishMissionIfLanded", 0);
  sds.m_bCoalitionsBalancer = r.GetVarBoolean("coalitionsBalancer", true);
  sds.m_bLockPayloads = is1(r, "lockPayloads", 0);
  sds.m_bLockSkins = is1(r, "lockSkins", 0);
  sds.m_bLockFuelLoads = is1(r, "lockFuelLoads", 0);
  sds.m_bLockWeaponModes = is1(r, "lockWeaponModes", 0);
  sds.m_bLockPlayerTankAIaimAtObj = is1(r, "lockPlayerTankAIaimAtObj", 0);
  sds.m_bLockInjectors = is1(r, "lockInjectors", 0);
  sds.m_bAllowMarshals = r.GetVarBoolean("allowMarshals", true);
  sds.m_bUseMarshalsRestriction = r.GetVarBoolean("useMarshalsRestriction", true);
  // Joined because formatSdsText spreads a text of more than 125 characters over several lines
  // with the same key; the server description is treated alike.
  sds.m_sAllowedMarshals = r.GetVarStringJoined("allowedMarshals");
  // 5. Timeouts.
  sds.m_iPenaltyTimeout = r.GetVarInt("penaltyTimeout", 10);
  sds.m_iRespawnTimeout = r.GetVarInt("respawnTimeout", 10);
  sds.m_iCoalitionChangeTimeout = r.GetVarInt("coalitionChangeTimeout", 10);
  sds.m_iFinishMissionTimeout = r.GetVarInt("finishMissionTimeout", 15);
  sds.m_iMissionEndTimeout = r.GetVarInt("missionEndTimeout", 60);
  sds.m_iIdleKickTimeout = r.GetVarInt("idleKickTimeout", 300);
  sds.m_iTdmPointsPerRound = r.GetVarInt("tdmPointsPerRound", 500);
  sds.m_iTdmRoundTime = r.GetVarInt("tdmRoundTime", -1);
  // 7. Server info and connection.
  sds.m_sServerName = r.GetVarString("ServerName", "");
  sds.m_sServerDesc = r.GetVarStringJoined("serverDesc");
  sds.m_sProtection = r.GetVarString("protection", "");
  sds.m_iMaxClients = r.GetVarInt("maxClients", 85);
  // Only negative values are corrected here; the range of 4 to 85 is applied by clampMaxClients in
  // the game settings.
  if (sds.m_iMaxClients < 0)
    sds.m_iMaxClients = 0;
  sds.m_sSrsCommServer = r.GetVarString("srsCommServer", "");
  sds.m_iMaxClientPing = r.GetVarInt("maxClientPing", -1);
  sds.m_bTacviewRecord = r.GetVarBoolean("TacviewRecord", true);
  sds.m_bExternalIP = is1(r, "ExternalIP", 1);
  sds.m_iShutdownLoads = r.GetVarInt("ShutdownLoads", -1);
  // 8. Address, limits and ports.
  sds.m_sServerIP = r.GetVarString("ServerIP", defaults.m_sClientIP.c_str());
  sds.m_iDownloadLimit = r.GetVarInt("DownloadLimit", defaults.m_iDownloadLimit);
  sds.m_iUploadLimit = r.GetVarInt("UploadLimit", defaults.m_iUploadLimit);
  sds.m_iDownloaderPort = r.GetVarInt("DownloaderPort", defaults.m_iDownloaderPort);
  sds.m_iTCPPort = r.GetVarInt("TCPPort", defaults.m_iTCPPort);
  sds.m_iUDPPort = r.GetVarInt("UDPPort", defaults.m_iUDPPort);
  // 9. Rotation.
  sds.m_Rotation.clear();
  // A new record starts with random set to true, so it is cleared here for files without a
  // rotation block. If the block exists but lacks the key, the result is true.
  sds.m_bRandomRotation = false;
  if (const CFGREADER* rotation = r.GetBlock("rotation"))
  {
    sds.m_bRandomRotation = rotation->GetVarBoolean("random", true);
    // The key "file" repeats once for each mission, so the variables are visited by position
    // instead of being looked up by name. This also keeps the order of the missions.
    for (int i = 0; i < rotation->GetAllVars(); ++i)
    {
      if (rotation->GetVarID(i, "file") != 0)
        continue;
      std::string file = rotation->GetVar(i)->text(0);
      // The lookup uses the lower-case name, while the list keeps the spelling from the file.
      // Without a stock map, or when the description is not ranked, every entry is kept.
      if (sds.m_bRanked && stock && stock->find(lowerAscii(file)) == stock->end())
        continue;
      sds.m_Rotation.push_back(file);
    }
  }
  // 10. Difficulty switches.
  readSdsSwitches(r, sds.m_Switches);
  // 11. Remote console: the SDS key, else startup.cfg.
  sds.m_bRconStart = getIntSetting(&r, "RconStart", SettingsKeys::kRconStart, SettingsKeys::kRconStartDefault) == 1;
  sds.m_sRconIP = getStringSetting(&r, "RconIP", SettingsKeys::kRconIp, SettingsKeys::kRconIpDefault);
  sds.m_iRconPort = getIntSetting(&r, "RconPort", SettingsKeys::kRconPort, SettingsKeys::kRconPortDefault);
  sds.m_sRconLogin = getStringSetting(&r, "RconLogin", SettingsKeys::kAccountLogin, SettingsKeys::kAccountLoginDefault);
  sds.m_sRconPassword =
      getStringSetting(&r, "RconPassword", SettingsKeys::kAccountPassword, SettingsKeys::kAccountPasswordDefault);
}

void readSdsSwitches(const CFGREADER& reader, std::array<bool, SDS_SWITCH_COUNT>& switches)
{
  for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
    switches[std::size_t(i)] = reader.GetVarBoolean(kSwitchTable[i].m_pKey, kSwitchTable[i].m_bDefault);
}

bool loadSdsFile(const std::string& path, SSdsDescription& sds, const SSdsNetworkDefaults& defaults,
                 const TStockMissionMap* stock)
{
  CFGREADER reader(path.c_str());
  // Checked before anything is assigned, so a file without variables leaves the caller's record as
  // it was.
  if (reader.GetAllVars() == 0)
    return false;
  loadSdsDescription(reader, sds, defaults, stock);
  return true;
}

// Changes the record in place. For expert, both timeouts become 30 and finishing the mission on
// landing is switched on; for normal they become 10 and it is switched off.
void applySavePreset(SSdsDescription& sds)
{
  if (sds.m_iPreset == 0)
    return;
  // Every preset other than 0 and 1 is handled as expert; loadSdsDescription yields only 0 to 2.
  bool normal = sds.m_iPreset == 1;
  for (int i = 0; i < SDS_SWITCH_COUNT; ++i)
    sds.m_Switches[std::size_t(i)] = normal ? kSwitchTable[i].m_bNormal : kSwitchTable[i].m_bExpert;
  sds.m_iPenaltyTimeout = normal ? 10 : 30;
  sds.m_iCoalitionChangeTimeout = normal ? 10 : 30;
  sds.m_bFinishMissionIfLanded = !normal;
}

// Shares longText with formatSdsText, so both split a text in the same way. The stream stays open
// and belongs to the caller.
void writeLongString(std::FILE* file, const char* key, const std::string& text)
{
  CSdsWriter writer;
  writer.longText(key, text);
  std::fputs(writer.result().c_str(), file);
}

std::string formatSdsText(const SSdsDescription& s)
{
  CSdsWriter w;
  // Takes key and value by the same index, so a switch cannot be written under another one's name.
  auto sw = [&](ESdsSwitch index) { w.boolean(kSwitchTable[index].m_pKey, s.m_Switches[std::size_t(index)]); };

  w.raw("// Generated by Kalvex\n\n");
  w.raw("// credentials\n\n");
  w.text("login", s.m_sLogin);
  w.text("password", s.m_sPassword);

  w.raw("\n// server info\n\n");
  // A custom preset is written as unranked even if the flag is set; the record itself keeps its
  // flag. readBaseGameSettings applies the same rule when the server reads the file.
  w.flag("ranked", s.m_iPreset != 0 && s.m_bRanked);
  w.integer("mode", s.m_bDogfight ? 1 : 0);
  w.integer("banTimeout", s.m_iBanTimeout);
  w.integer("lobbyTimer", s.m_iLobbyTimer);
  w.integer("coopQuorum", s.m_iCoopQuorum);
  w.flag("allowMouseJoy", s.m_bAllowMouseJoy);
  w.text("ServerName", s.m_sServerName);
  w.boolean("TacviewRecord", s.m_bTacviewRecord);
  w.raw("\n");
  // An empty description leaves no line at all, which the loader reads back through its default
  // for a missing key.
  w.longText("serverDesc", s.m_sServerDesc);

  w.raw("\n// SRS comm server IP:Port (\"255.255.255.255:1234\" or URL:Port (\"srs.example.org:1234\"))\n");
  w.text("srsCommServer", s.m_sSrsCommServer);

  w.raw("\n// connection settings\n\n");
  w.text("protection", s.m_sProtection);
  w.integer("maxClients", s.m_iMaxClients);
  w.integer("maxClientPing", s.m_iMaxClientPing);
  w.flag("ExternalIP", s.m_bExternalIP);
  w.text("ServerIP", s.m_sServerIP);
  w.integer("DownloadLimit", s.m_iDownloadLimit);
  w.integer("UploadLimit", s.m_iUploadLimit);
  w.integer("DownloaderPort", s.m_iDownloaderPort);
  w.integer("TCPPort", s.m_iTCPPort);
  w.integer("UDPPort", s.m_iUDPPort);

  w.raw("\n// remote console settings\n\n");
  w.flag("RconStart", s.m_bRconStart);
  w.text("RconIP", s.m_sRconIP);
  w.integer("RconPort", s.m_iRconPort);
  w.text("RconLogin", s.m_sRconLogin);
  w.text("RconPassword", s.m_sRconPassword);

  w.raw("\n// mission rotation data\n\n");
  w.integer("ShutdownLoads", s.m_iShutdownLoads);

  // Only the random flag and the missions belong between these markers, because loadSdsDescription
  // looks for them in the block and for all other keys outside it.
  w.raw("\n[rotation]\n");
  w.boolean("random", s.m_bRandomRotation);
  // Missions are written in list order with repeats kept, and the loader reads them back by
  // position.
  for (const std::string& file : s.m_Rotation)
    w.text("file", file, "   ");
  w.raw("[end]\n");

  w.raw("\n// preset and advanced settings\n\n");
  // On loading, the number does not alter the switches, which come from their own keys below, so
  // both have to be written.
  w.integer("preset", s.m_iPreset);

  w.raw("\n// preset: server related\n\n");
  w.flag("killNotification", s.m_bKillNotification);
  w.flag("friendlyFireReturn", s.m_bFriendlyFireReturn);
  w.flag("finishMissionIfLanded", s.m_bFinishMissionIfLanded);
  w.flag("lockPayloads", s.m_bLockPayloads);
  w.flag("lockSkins", s.m_bLockSkins);
  w.flag("lockFuelLoads", s.m_bLockFuelLoads);
  w.flag("lockWeaponModes", s.m_bLockWeaponModes);
  w.flag("lockPlayerTankAIaimAtObj", s.m_bLockPlayerTankAIaimAtObj);
  w.flag("lockInjectors", s.m_bLockInjectors);
  w.integer("penaltyTimeout", s.m_iPenaltyTimeout);
  w.integer("respawnTimeout", s.m_iRespawnTimeout);
  w.integer("coalitionChangeTimeout", s.m_iCoalitionChangeTimeout);
  w.integer("finishMissionTimeout", s.m_iFinishMissionTimeout);
  w.integer("missionEndTimeout", s.m_iMissionEndTimeout);
  w.integer("idleKickTimeout", s.m_iIdleKickTimeout);
  w.integer("tdmPointsPerRound", s.m_iTdmPointsPerRound);
  w.integer("tdmRoundTime", s.m_iTdmRoundTime);
  w.boolean("coalitionsBalancer", s.m_bCoalitionsBalancer);
  w.boolean("allowMarshals", s.m_bAllowMarshals);
  w.boolean("useMarshalsRestriction", s.m_bUseMarshalsRestriction);
  w.longText("allowedMarshals", s.m_sAllowedMarshals);

  w.raw("\n// preset: mission related\n\n");
  // The order of the lines comes from these calls, not from the table: the chat switches stand
  // before allowSpectator here but last in the table. All 27 switches appear once, and a new one
  // needs a call here besides its enum entry and table row.
  sw(SDS_OBJECT_ICONS);
  sw(SDS_NAVIGATION_ICONS);
  sw(SDS_AIMING_HELP);
  sw(SDS_COURSE_WEAPONS_AIMING_HELP);
  sw(SDS_PADLOCK);
  sw(SDS_SIMPLE_DEVICES);
  sw(SDS_TECH_CHAT_MESSAGES);
  sw(SDS_TECH_CHAT_ADVICES);
  sw(SDS_ALLOW_SPECTATOR);
  w.raw("\n");
  sw(SDS_EASY_FLIGHT);
  sw(SDS_AUTO_COORDINATION);
  sw(SDS_AUTO_THROTTLE);
  sw(SDS_AUTO_PILOT);
  sw(SDS_AUTO_THROTTLE_LIMIT);
  sw(SDS_AUTO_MIX);
  sw(SDS_AUTO_RADIATOR);
  w.raw("\n");
  sw(SDS_NO_MOMENT);
  sw(SDS_NO_WIND);
  sw(SDS_NO_MISFIRE);
  sw(SDS_NO_BREAK);
  sw(SDS_INVULNERABILITY);
  sw(SDS_SIMPLE_PHYSIOLOGY);
  sw(SDS_UNLIMIT_FUEL);
  sw(SDS_UNLIMIT_AMMO);
  sw(SDS_ENGINE_NO_STOP);
  sw(SDS_HOT_ENGINE);
  sw(SDS_ALTER_VISIBILITY);
  return w.result();
}

// Returns true only when every byte was accepted and closing succeeded. An empty path is refused
// before anything is opened.
bool writeSdsFile(const std::string& path, const SSdsDescription& sds)
{
  if (path.empty())
    return false;
  // Works on a copy in which backslashes become slashes, since a backslash does not separate
  // directories on POSIX systems: data\a.sds is opened as data/a.sds.
  std::string diskPath = path;
  for (char& c : diskPath)
    if (c == '\\')
      c = '/';
  // The mode given here counts only when the file is created. O_CLOEXEC keeps the descriptor from
  // passing to a program started through exec.
  int fd = ::open(diskPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  // An existing file keeps its mode through O_CREAT: it holds passwords, so narrow it.
  ::fchmod(fd, 0600);
  std::string text = formatSdsText(sds);
  const char* p = text.data();
  std::size_t left = text.size();
  bool ok = true;
  // One write may accept only part of the data: if 4096 of 5000 bytes are taken, the pointer moves
  // on by 4096 and the next round offers the remaining 904.
  while (left > 0)
  {
    ssize_t n = ::write(fd, p, left);
    if (n < 0)
    {
      // An interrupted call has written nothing, so the same range is offered again.
      if (errno == EINTR)
        continue;
      ok = false;
      break;
    }
    p += n;
    left -= std::size_t(n);
  }
  // Also reached after a failed write, so the descriptor is released in either case. Closing can
  // itself report an error, which then counts as a failed save.
  if (::close(fd) != 0)
    ok = false;
  return ok;
}
