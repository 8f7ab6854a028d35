/*
 * Routes simulation events to an optional text writer and a binary writer, and manages the part
 * files they produce. Waypoint events are kept apart as one text track per personage and are
 * merged into the reports that come back for finished parts. m_Waiting lists the binary parts that
 * are cut but not yet announced, in the order in which the binary writer holds them, so the counts
 * that writer returns are enough to tell which entries to announce or forget. An empty report
 * marks a part as unreported, which spares its file when old binary logs are deleted.
 */
#include "recording/MissionLogs.h"

#include "interfaces/registry/CommonRecord.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "interfaces/common/UVarValues.h"
#include "recording/MissionLogHost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace SimulationSystem;

namespace
{
constexpr const char* kMissionTextLog = "system\\mission_text_log";
constexpr const char* kKeepBinaryLog = "system\\keep_binary_log";
constexpr const char* kBinLogFolder = "system\\bin_log_folder";
constexpr const char* kTextLogFolder = "system\\text_log_folder";
constexpr const char* kTrackHeader = "x,y,z,type,time";

int intSetting(const char* path)
{
  return CCommonRecord<int>(path, 0).get();
}

std::string textSetting(const char* path)
{
  return CCommonRecord<std::string>(path, std::string()).get();
}

// A failure, such as an existing folder, is left to the file open that follows.
void createFolder(const std::string& folder)
{
  std::error_code ignored;
  // Makes one folder level; a missing parent is a failure too. The error_code overload keeps it
  // from throwing.
  std::filesystem::create_directory(folder, ignored);
}

bool hasMlgExtension(const std::filesystem::path& path)
{
  std::string extension = path.extension().string();
  // Lower-casing lets "A.MLG" match as well. The unsigned char parameter matters because
  // std::tolower is undefined for negative char values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".mlg";
}
} // namespace

CMissionLogs::CMissionLogs(std::unique_ptr<IMissionLogHost> host) : m_pHost(std::move(host))
{
  // The text writer exists only when the setting is on at construction, so its pointer is tested
  // before each use; the binary writer always exists.
  if (intSetting(kMissionTextLog) != 0)
    m_pTextLogger = std::make_unique<CMTextLogger>(m_pHost.get());
  m_pBinLogger = std::make_unique<CMBinLogger>(m_pHost.get());
  // Nothing is spared here: no part of this run exists yet.
  removeOldBinaryLogs();
}

CMissionLogs::~CMissionLogs()
{
  // A folder writable again at the end still takes the parts that waited for it.
  retryHeldParts();
  m_pTextLogger.reset();
  // The online-services thread may still be reading parts it has not reported on.
  removeOldBinaryLogs(getUnreportedParts());
  m_pBinLogger.reset();
}

std::int32_t CMissionLogs::logModeOf(std::int32_t missionType)
{
  switch (missionType)
  {
  case 0:
  case 3:
  case 701:
  case 702:
  case 703:
  case 801:
  case 802:
  case 803:
  case 903:
    return MLM_STANDARD;
  case 1:
  case 2:
  case 4:
    return MLM_REDUCED;
  default:
    return MLM_FULL;
  }
}

void CMissionLogs::logEvent(const SMissionEvent& event)
{
  // Waypoints return early and so reach neither writer.
  if (event.m_iAType == MLE_WAYPOINT)
  {
    addWaypoint(event);
    return;
  }
  if (m_pTextLogger)
    m_pTextLogger->logEvent(event);
  m_pBinLogger->logEvent(event);
}

void CMissionLogs::addWaypoint(const SMissionEvent& event)
{
  // Tracks grow while at least one existing writer is in a mode other than reduced.
  bool gathering = m_pBinLogger->getMode() != MLM_REDUCED || (m_pTextLogger && m_pTextLogger->getMode() != MLM_REDUCED);
  const SWaypointBody& waypoint = event.m_Waypoint;
  // The id may fill its array without a NUL, so the length is bounded by the array size.
  std::string personage(waypoint.m_sPersonageId, strnlen(waypoint.m_sPersonageId, sizeof waypoint.m_sPersonageId));
  if (!gathering || personage.empty())
    return;
  SMissionStamp stamp;
  m_pHost->getMissionStamp(stamp);
  // A tick counts as 0.02 s and the fraction is cut off: tick 1525 is 30.5 s and is stored as 30.
  std::int32_t seconds = std::int32_t(float(stamp.m_iTick) * 0.02f);
  char entry[160];
  // One point follows the columns of kTrackHeader, with the type column fixed at 0, for example
  // "|1200,300,-4500,0,30".
  int length = std::snprintf(entry, sizeof entry, "|%.0f,%.0f,%.0f,0,%d", waypoint.m_Position[0],
                             waypoint.m_Position[1], waypoint.m_Position[2], seconds);
  // The lookup creates an empty track for a new personage, which then gets the header once.
  std::string& track = m_Tracks[personage];
  if (track.empty())
    track = kTrackHeader;
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative value on
  // error. The clamp to 0..159 keeps append inside the characters really written.
  track.append(entry, std::size_t(std::clamp(length, 0, int(sizeof entry) - 1)));
}

void CMissionLogs::newMission(std::int32_t missionType)
{
  // Must be read before m_Parts is cleared, as the file names are known only there.
  std::vector<std::string> unreported = getUnreportedParts();
  m_Parts.clear();
  m_Tracks.clear();
  // Parts still waiting for their folder keep their names and are written when it can be.
  std::int32_t mode = logModeOf(missionType);
  for (CMLogger* logger : {static_cast<CMLogger*>(m_pTextLogger.get()), static_cast<CMLogger*>(m_pBinLogger.get())})
    if (logger)
    {
      logger->clearQueues();
      logger->setMode(mode);
    }
  // The finished mission's parts still waiting for their report go at the next start.
  removeOldBinaryLogs(unreported);
}

void CMissionLogs::newPart(std::int32_t index, const char* name, bool final)
{
  // A part without a name is ignored before anything is cut.
  if (!name || !*name)
    return;
  if (m_pTextLogger)
  {
    std::string folder = textSetting(kTextLogFolder);
    createFolder(folder);
    // Folder and name are simply joined, so the folder setting has to end in its own separator.
    m_pTextLogger->setPath(folder + name + ".txt");
    cutPart(*m_pTextLogger, m_bTextFailureReported);
  }
  // A known index stops here, after its text part was cut; the binary writer is not touched and
  // keeps its queued events for a later part.
  if (m_Parts.count(index))
    return;
  std::string folder = textSetting(kBinLogFolder);
  std::string path = folder + name + ".mlg";
  m_Parts[index].m_sFileName = path;
  createFolder(folder);
  m_pBinLogger->setPath(path);
  // Queued before the cut, so that the new part already has its entry when the written parts are
  // counted. The mask keeps the type out of the final bit: a final part of type 3 gives
  // 0x01000003.
  m_Waiting.push_back({index, path,
                       std::int32_t((std::uint32_t(final ? 1 : 0) << 24) |
                                    (std::uint32_t(m_pHost->getMissionType()) & 0xFFFFFFu))});
  // The extra one is the part about to be cut. What is neither dropped nor still held afterwards
  // was written: with two parts held before, one dropped and two held after, 3 - 1 - 2 = 0 were
  // written.
  const std::size_t held = m_pBinLogger->getHeldCount() + 1;
  const std::size_t dropped = cutPart(*m_pBinLogger, m_bBinFailureReported);
  announceWritten(held - dropped - m_pBinLogger->getHeldCount(), dropped);
}

// Does nothing for a writer that holds no parts. The folder is created again first, since its
// absence may be what blocked the writing. A retry gives up no part, hence the 0 passed as
// dropped.
void CMissionLogs::retryHeldParts()
{
  if (m_pTextLogger && m_pTextLogger->getHeldCount() != 0)
  {
    createFolder(textSetting(kTextLogFolder));
    m_pTextLogger->writeHeldParts();
    checkWritten(*m_pTextLogger, m_bTextFailureReported);
  }
  if (m_pBinLogger->getHeldCount() != 0)
  {
    createFolder(textSetting(kBinLogFolder));
    const std::size_t written = m_pBinLogger->writeHeldParts();
    checkWritten(*m_pBinLogger, m_bBinFailureReported);
    announceWritten(written, 0);
  }
}

std::size_t CMissionLogs::cutPart(CMLogger& logger, bool& reported)
{
  // Each part given up gets its own error line, whatever the failure flag says; that flag limits
  // only the message of checkWritten.
  const std::vector<CMLogger::SDroppedPart> dropped = logger.cutPart();
  for (const CMLogger::SDroppedPart& part : dropped)
    postText(OUT_ERROR, "Mission log part " + part.m_sPath + " is dropped with its " +
                          std::to_string(part.m_uEvents) +
                          " events: its folder could not be written and the parts waiting for it hold " +
                          std::to_string(CMLogger::HELD_EVENT_BUDGET) + " events at most");
  checkWritten(logger, reported);
  return dropped.size();
}

void CMissionLogs::announceWritten(std::size_t written, std::size_t dropped)
{
  // The writer writes its oldest parts first and gives up the oldest of those still held.
  written = std::min(written, m_Waiting.size());
  for (std::size_t i = 0; i < written; ++i)
    announcePart(m_Waiting[i]);
  // Removes the announced entries and, right behind them, those given up, which get no message 13.
  // The bound keeps the erase inside the list.
  m_Waiting.erase(m_Waiting.begin(), m_Waiting.begin() + std::ptrdiff_t(std::min(written + dropped, m_Waiting.size())));
}

void CMissionLogs::announcePart(const SWaitingPart& part)
{
  postText(OUT_LOG_PART, part.m_sPath, part.m_iIndex, part.m_iKind);
}

void CMissionLogs::postText(std::int32_t type, const std::string& text, std::int32_t param1, std::int32_t param2)
{
  SStructMessage message;
  message.m_iType = type;
  // The size counts the closing NUL, so "abc" is sent as 4 bytes.
  message.m_iSize = std::int32_t(text.size() + 1);
  // The buffer passes to the receiver of the message, which frees it; it must not be deleted here.
  message.m_pData = new std::uint8_t[text.size() + 1];
  std::memcpy(message.m_pData, text.c_str(), text.size() + 1);
  message.m_iParam1 = param1;
  message.m_iParam2 = param2;
  m_pHost->postOutMessage(message);
}

void CMissionLogs::checkWritten(const CMLogger& logger, bool& reported)
{
  // A successful write rearms the flag, so a later failure is reported again. Each writer has its
  // own flag.
  if (logger.getWriteError().empty())
  {
    reported = false;
    return;
  }
  if (!reported)
    postText(OUT_ERROR, "Mission log part " + logger.getPath() + " cannot be written (" +
                          logger.getWriteError() + "): the parts wait in memory until it can");
  reported = true;
}

void CMissionLogs::storePartReport(std::int32_t index, const std::string& text)
{
  std::string report = text;
  // Tracks are merged before storing, so the kept report includes the waypoints gathered up to
  // now.
  addWaypoints(report);
  if (index == -1)
  {
    // Fills gaps only, whereas a report for a given index replaces an earlier one. An unknown
    // index is ignored.
    for (auto& [partIndex, part] : m_Parts)
      if (part.m_sReport.empty())
        part.m_sReport = report;
    return;
  }
  auto part = m_Parts.find(index);
  if (part != m_Parts.end())
    part->second.m_sReport = report;
}

std::string CMissionLogs::getPartReport(std::int32_t index) const
{
  auto part = m_Parts.find(index);
  return part == m_Parts.end() ? std::string() : part->second.m_sReport;
}

std::string CMissionLogs::getPartFileName(std::int32_t index) const
{
  auto part = m_Parts.find(index);
  return part == m_Parts.end() ? std::string() : part->second.m_sFileName;
}

void CMissionLogs::forgetObject(std::int32_t id)
{
  if (m_pTextLogger)
    m_pTextLogger->forgetObject(id);
  m_pBinLogger->forgetObject(id);
}

void CMissionLogs::addWaypoints(std::string& text) const
{
  SUVarValues record(text);
  // Text without "players" is left exactly as it came, not rebuilt from the parsed record.
  if (!record.has("players"))
    return;
  SUVarValuesTable players(record.getText("players"));
  for (SUVarValues& row : players.rows())
  {
    auto track = m_Tracks.find(row.getText("personageId"));
    if (track != m_Tracks.end())
      row.set("wayPoints", track->second);
  }
  // The rows were changed in a separate table, so it has to be put back into the record before the
  // record is turned into text.
  record.set("players", players.getString());
  text = record.getString();
}

std::vector<std::string> CMissionLogs::getUnreportedParts() const
{
  std::vector<std::string> paths;
  for (const auto& [index, part] : m_Parts)
    if (part.m_sReport.empty())
      paths.push_back(part.m_sFileName);
  return paths;
}

void CMissionLogs::removeOldBinaryLogs(const std::vector<std::string>& spared)
{
  if (intSetting(kKeepBinaryLog) != 0)
    return;
  std::string folder = textSetting(kBinLogFolder);
  createFolder(folder);
  std::error_code error;
  // With the error_code a folder that cannot be read ends the cleanup quietly instead of throwing.
  std::filesystem::directory_iterator entries("./" + folder, error);
  if (error)
    return;
  for (const std::filesystem::directory_entry& entry : entries)
  {
    if (entry.is_directory(error) || !hasMlgExtension(entry.path()))
      continue;
    // Compares the files themselves, not the spelling of their paths, so the "./" added above does
    // not hide a match. A spared path whose file does not exist matches nothing.
    bool kept = std::any_of(spared.begin(), spared.end(), [&](const std::string& path) {
      std::error_code ignored;
      return std::filesystem::equivalent(entry.path(), path, ignored);
    });
    if (!kept)
      std::filesystem::remove(entry.path(), error);
  }
}
