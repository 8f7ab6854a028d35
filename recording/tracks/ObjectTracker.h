#pragma once
// The recording state of one world object inside a recorder: what to write for it each tick and
// how to apply that during playback. Every tracker shares the channel mechanism: lists of small
// integers sampled at a fixed period and carried as differences against the previous sample,
// coded by the FELICS coders.
#include "base/QuickVector.h"
#include "recording/tracks/TrackBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SimulationSystem
{
class CGameObject;
class CRecorder;
class CRecorderFactory;
class ITrackWorld;

struct STrackChannel
{
  std::int8_t m_iKey = 0;
  CQuickVector<std::int32_t> m_Values;
  // 1, 2 or 4 low bytes of each difference are coded.
  std::uint8_t m_uWidth = 4;
  // Due on ticks t with (t - 1) mod period = 0.
  std::uint8_t m_uPeriod = 1;
};

// The creation record of a tracker.
struct STrackerInit
{
  virtual ~STrackerInit() = default;
  virtual void write(CMemStream& stream) const = 0;
  // False when the bytes do not hold a whole record within its fields.
  virtual bool read(CTrackReader& stream) = 0;
};

class CObjectTracker
{
public:
  static constexpr std::int32_t MAX_CODED = 65535;

  CObjectTracker(CRecorder* recorder, std::int32_t id) : m_iId(id), m_pRecorder(recorder) {}
  virtual ~CObjectTracker() = default;

  CObjectTracker(const CObjectTracker&) = delete;
  CObjectTracker& operator=(const CObjectTracker&) = delete;

  // Appends the per-tick state block to the stream; 0 when nothing in it changed, else the
  // stream's size.
  virtual std::int32_t writeState(CMemStream& stream) { return 0; }
  virtual void sampleChannel(std::int8_t key, CQuickVector<std::int32_t>& values) {}
  // False when the block is malformed.
  virtual bool readState(CTrackReader& stream) { return true; }
  virtual void applyChannel(std::int8_t key, const CQuickVector<std::int32_t>& values) {}
  virtual void captureInit() {}
  virtual void addChannels() {}
  // Without a stream the creation record is taken from the live object, with one it is read
  // from it; false when the record is malformed.
  virtual bool init(CTrackReader* stream);
  // Called right before the recorder deletes the tracker.
  virtual void release() {}
  virtual STrackerInit* getInitRecord() = 0;
  virtual std::uint32_t getTypeId() const;
  virtual std::string getTypeName(std::uint32_t typeId) const;
  virtual void beginRead() {}
  virtual void beginWrite() {}
  // A hint that writeUpdate follows soon, in stages a few objects apart, each reading only what
  // the stage before brought near: the tracker, then what it points at, then what that points at.
  enum EPrefetch
  {
    PREFETCH_TRACKER,
    PREFETCH_OBJECT,
    PREFETCH_DATA,
    PREFETCH_STAGES
  };
  virtual void prefetch(EPrefetch stage) const;
  // The object left the world.
  virtual void forgetObject() { m_pObject = nullptr; }

  // False when the key is declared already.
  bool addChannel(std::int8_t key, std::uint8_t width, std::uint8_t period);
  // Appends one update; 0 when there is nothing to record this tick.
  std::int32_t writeUpdate(CMemStream& stream);
  // Consumes one update; false when it is malformed.
  bool readUpdate(CTrackReader& stream);

  std::int32_t getId() const { return m_iId; }
  const std::string& getTypeNameText() const { return m_sTypeName; }
  CGameObject* getObject() const { return m_pObject; }
  CRecorder* getRecorder() const { return m_pRecorder; }
  // The recorded id the recorder maps to this tracker's object, -1 when none.
  std::int32_t getRecordedId() const;
  const STrackChannel* findChannel(std::int8_t key) const;

protected:
  CRecorderFactory* getFactory() const;
  ITrackWorld* getWorld() const;
  std::int32_t getTick() const;

  std::int32_t m_iId;
  std::string m_sTypeName;
  CGameObject* m_pObject = nullptr;
  CRecorder* m_pRecorder;

private:
  // A channel's last two samples: a tick that is not due for it leaves both as they are.
  struct SChannelSlot
  {
    STrackChannel m_Sample[2];
    std::uint8_t m_uCurrent = 0;

    STrackChannel& current() { return m_Sample[m_uCurrent]; }
    const STrackChannel& previous() const { return m_Sample[m_uCurrent ^ 1]; }
  };
  SChannelSlot* findSlot(std::int8_t key);
  static bool isDue(const STrackChannel& channel, std::int32_t tick);
  // The channel's record into record (room for the record of its values); its size, -1 when
  // its code is too long.
  static std::int32_t encodeChannel(const STrackChannel& current, const STrackChannel& previous, std::uint8_t* record);
  static bool decodeChannel(const std::uint8_t* data, std::int32_t size, const STrackChannel& previous,
                            STrackChannel& current);

  // By key, the order their records are written in.
  std::vector<SChannelSlot> m_Channels;
};
} // namespace SimulationSystem
