#pragma once
// The mission event log: events are filtered, the objects they name announced (AType 12), and
// queued; a flush writes the version line and one line per queued event into the writer's
// file. The text and the binary writer share the queue logic and differ in writeLine.
#include "recording/MissionEvent.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace SimulationSystem
{
class IMissionLogHost;

// Log modes.
enum
{
  MLM_STANDARD = 0,
  MLM_FULL = 1,
  MLM_REDUCED = 2,
};

// One value of a log line, in the order of its format's conversions.
struct SLogValue
{
  enum
  {
    LVK_INT,
    LVK_FLOAT,
    LVK_TEXT,
  };
  int m_iKind = LVK_INT;
  std::int32_t m_iValue = 0;
  double m_dValue = 0.0;
  std::string_view m_Text;
};

class CMLogger
{
public:
  static constexpr std::int32_t LOG_VERSION = 17;
  static constexpr std::size_t QUEUE_RESERVE = 2048;
  static constexpr std::size_t MAX_LOGGED_TEXT = 127;
  // Events (2080 bytes each) a writer holds in parts it could not write; past it the oldest go.
  static constexpr std::size_t HELD_EVENT_BUDGET = 8192;

  // A part given up to the budget.
  struct SDroppedPart
  {
    std::string m_sPath;
    std::size_t m_uEvents;
  };

  explicit CMLogger(IMissionLogHost* host);
  virtual ~CMLogger();

  CMLogger(const CMLogger&) = delete;
  CMLogger& operator=(const CMLogger&) = delete;

  // Cuts the queue into the part of the current path (see cutPart).
  virtual void flush();
  // The next event naming id announces it afresh.
  virtual void forgetObject(std::int32_t id);
  virtual void setPath(const std::string& path) { m_sPath = path; }
  // Empties the queue, the announced objects and the relevant ids.
  virtual void clearQueues();
  // One line of the values of a format; the base writes nothing.
  virtual void writeLine(std::int32_t tick, std::int32_t aType, const char* format, const SLogValue* values,
                         std::size_t count)
  {
  }

  // Writes the parts held before, then the queue as the part of the current path (the version
  // line and one line per event) and empties the queue. A part whose file cannot be opened is
  // held with its events, and the parts after it, until a later cut or writeHeldParts can write
  // them in order; the parts given up to the budget, oldest first.
  std::vector<SDroppedPart> cutPart();
  // Writes the held parts in order up to the first whose file cannot be opened; how many.
  std::size_t writeHeldParts();
  std::size_t getHeldCount() const { return m_Held.size(); }

  // Filters, announces what the event names and queues it.
  void logEvent(const SMissionEvent& event);
  // Announces an object (parents first) unless it is announced with the same country and keys.
  void registerObject(std::int32_t id, std::int32_t partKey, std::int16_t subKey);
  // An announcement of another country or keys is dropped (false); a vanished object stays
  // announced (true).
  bool isAnnounced(std::int32_t id, std::int32_t partKey, std::int16_t subKey);

  void setMode(std::int32_t mode) { m_iMode = mode; }
  std::int32_t getMode() const { return m_iMode; }
  const std::string& getPath() const { return m_sPath; }
  std::size_t getQueuedCount() const { return m_Queue.size(); }
  // Why the writer's last flush could not open its file (the queue then stays); empty when it did.
  const std::string& getWriteError() const { return m_sWriteError; }

protected:
  // Opens a part's file for writing, close-on-exec; sets m_bContinuing for a file to continue.
  virtual std::FILE* openPart(const std::string& path);
  // A part's file was written whole.
  virtual void partWritten(const std::string& path) {}

  // Open only while a part is written.
  std::FILE* m_pFile = nullptr;
  std::string m_sWriteError;
  // Set by a writer that continues a file begun by an earlier flush: no second version line.
  bool m_bContinuing = false;

private:
  struct SHeldPart
  {
    std::string m_sPath;
    std::vector<SMissionEvent> m_Events;
  };

  // The version line and the events into the part's file; false when it cannot be opened.
  bool writePart(const std::string& path, const std::vector<SMissionEvent>& events);
  std::vector<SDroppedPart> dropOverBudget();

  struct SAnnounced
  {
    std::int32_t m_iCountry;
    std::int32_t m_iPartKey;
    std::int16_t m_iSubKey;
  };

  bool acceptEvent(const SMissionEvent& event);
  void queueEvent(const SMissionEvent& event);
  // Announces both sides of a hit, damage or kill.
  bool announcePair(std::int32_t attacker, std::int32_t target, std::int32_t partKey, std::int16_t subKey);
  bool isRelevant(std::int32_t id);
  bool isNeutral(std::int32_t id) const;
  bool isTerrain(std::int32_t id) const;
  void addRelevant(std::int32_t id) { ++m_RelevantIds[id]; }
  void writeEvent(const SMissionEvent& event);

  IMissionLogHost* m_pHost;
  std::int32_t m_iMode = MLM_STANDARD;
  std::vector<SMissionEvent> m_Queue;
  // One announcement per id at most: a new one replaces a stale one.
  std::unordered_map<std::int32_t, SAnnounced> m_Announced;
  // Id and how often it was added.
  std::unordered_map<std::int32_t, std::int32_t> m_RelevantIds;
  std::string m_sPath = "mission.log";
  // The joined id and point lists of the line being written.
  std::string m_sJoined;
  // Parts not written yet, oldest first.
  std::deque<SHeldPart> m_Held;
};

// Writes "T:%i AType:%i " and the values in the format's text, lines ended by CR LF as the
// statistics tools read them.
class CMTextLogger : public CMLogger
{
public:
  using CMLogger::CMLogger;

  void clearQueues() override;
  void writeLine(std::int32_t tick, std::int32_t aType, const char* format, const SLogValue* values,
                 std::size_t count) override;

protected:
  // A part written before (a repeated part index) is continued, not replaced.
  std::FILE* openPart(const std::string& path) override;
  void partWritten(const std::string& path) override;

private:
  std::vector<std::string> m_WrittenPaths;
  std::string m_sLine;
};

// Writes int32 T, uint8 AType, uint16 body length, the values without labels and 0x0A.
class CMBinLogger : public CMLogger
{
public:
  using CMLogger::CMLogger;

  void writeLine(std::int32_t tick, std::int32_t aType, const char* format, const SLogValue* values,
                 std::size_t count) override;

private:
  std::string m_sLine;
};
} // namespace SimulationSystem
