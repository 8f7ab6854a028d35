#pragma once
// Facade of the mission event log owned by the simulation thread: it creates the writers as the
// settings say, sets the log mode at each mission start, turns waypoint events into per-player
// tracks, cuts the log into part files and keeps the report that comes back for each part.
#include "recording/MLogger.h"
#include "recording/MissionLogHost.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMissionLogs
{
public:
  // Out-queue message of a new binary part: the path with its NUL, the part index, and
  // (final << 24) | (mission type & 0xFFFFFF).
  static constexpr std::int32_t OUT_LOG_PART = 13;
  // Out-queue message of an error for the server log: the text with its NUL.
  static constexpr std::int32_t OUT_ERROR = 72;

  // The facade keeps its view of the world for its whole life.
  explicit CMissionLogs(std::unique_ptr<SimulationSystem::IMissionLogHost> host);
  ~CMissionLogs();

  CMissionLogs(const CMissionLogs&) = delete;
  CMissionLogs& operator=(const CMissionLogs&) = delete;

  // Waypoints (AType 17) become tracks; every other event goes to the writers.
  void logEvent(const SimulationSystem::SMissionEvent& event);
  // Empties the previous mission's queues, parts and tracks, sets the log mode of the type and
  // removes old binary logs, sparing the parts whose report has not arrived.
  void newMission(std::int32_t missionType);
  // Flushes the writers into the part files; a repeated index continues its text part and
  // writes no binary part. A part that cannot be written is reported (out-queue 72) and waits
  // with its own events, and the parts after it, until its folder can be written; past the
  // writer's budget the oldest waiting part is given up with a line that names it.
  void newPart(std::int32_t index, const char* name, bool final);
  // Writes the waiting parts, in order, whose folder can be written now.
  void retryHeldParts();
  // Index -1 fills every part still without a report.
  void storePartReport(std::int32_t index, const std::string& text);
  // Empty when the part is unknown or has no report yet.
  std::string getPartReport(std::int32_t index) const;
  // The binary part's path; empty for an index that is not listed.
  std::string getPartFileName(std::int32_t index) const;
  void forgetObject(std::int32_t id);
  // Sets "wayPoints" of every "players" row whose "personageId" has a track.
  void addWaypoints(std::string& text) const;
  // Deletes the ".mlg" files of the binary log folder unless system\keep_binary_log is set.
  void removeOldBinaryLogs(const std::vector<std::string>& spared = {});

  // Mode 0 for types 0, 3, 701-703, 801-803 and 903; 2 for 1, 2 and 4; 1 otherwise.
  static std::int32_t logModeOf(std::int32_t missionType);

  SimulationSystem::CMTextLogger* getTextLogger() const { return m_pTextLogger.get(); }
  SimulationSystem::CMBinLogger* getBinLogger() const { return m_pBinLogger.get(); }
  const std::map<std::string, std::string>& getWaypointTracks() const { return m_Tracks; }

private:
  struct SPart
  {
    std::string m_sReport;
    std::string m_sFileName;
  };

  // A binary part not announced yet: the binary writer holds it until its folder can be written.
  struct SWaitingPart
  {
    std::int32_t m_iIndex;
    std::string m_sPath;
    // The second parameter of its message 13, as it was when the part was cut.
    std::int32_t m_iKind;
  };

  void addWaypoint(const SimulationSystem::SMissionEvent& event);
  std::vector<std::string> getUnreportedParts() const;
  // Cuts the writer's part and reports the parts it gave up; how many it gave up.
  std::size_t cutPart(SimulationSystem::CMLogger& logger, bool& reported);
  // Announces (message 13) the oldest waiting parts that were written and forgets those given up.
  void announceWritten(std::size_t written, std::size_t dropped);
  void announcePart(const SWaitingPart& part);
  // An out-queue message of the text with its NUL.
  void postText(std::int32_t type, const std::string& text, std::int32_t param1 = 0, std::int32_t param2 = 0);
  // A write failure is reported once until the writer writes again.
  void checkWritten(const SimulationSystem::CMLogger& logger, bool& reported);

  std::unique_ptr<SimulationSystem::IMissionLogHost> m_pHost;
  std::unique_ptr<SimulationSystem::CMTextLogger> m_pTextLogger;
  std::unique_ptr<SimulationSystem::CMBinLogger> m_pBinLogger;
  std::map<std::int32_t, SPart> m_Parts;
  // Personage id to track text.
  std::map<std::string, std::string> m_Tracks;
  std::vector<SWaitingPart> m_Waiting;
  bool m_bTextFailureReported = false;
  bool m_bBinFailureReported = false;
};
