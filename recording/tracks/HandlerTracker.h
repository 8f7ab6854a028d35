#pragma once
// The tracker of one batch handler: the pooled light objects it owns (projectiles, explosions,
// debris), their creation, removal, position, orientation and state fields.
#include "effects/batch/BatchReplay.h"
#include "interfaces/common/AsyncMessageQueue.h"
#include "recording/tracks/ObjectTracker.h"

#include <string>
#include <unordered_map>

namespace SimulationSystem
{
class CBatchHandler;

struct SHandlerInit : STrackerInit
{
  std::uint32_t m_uImageAttrs = 0;
  std::uint32_t m_uKind = 0;
  float m_fVisualRadius = 1.0f;
  std::string m_sVisualImage;
  std::string m_sSoundScript;

  void write(CMemStream& stream) const override;
  bool read(CTrackReader& stream) override;
};

struct SHandlerKnownObject
{
  std::int32_t m_iSlot = 0;
  std::int32_t m_iGid = 0;
  std::uint8_t m_uNew = 0;
};

using SHandlerPlaybackItem = SBatchReplayState;

class CHandlerTracker : public CObjectTracker, public CAsyncMessageQueue, public IBatchReplaySource
{
public:
  enum : std::uint8_t
  {
    HANDLER_REMOVED = 0x01,
    HANDLER_ADDED = 0x02,
    HANDLER_ITEMS = 0x04,
  };
  enum : std::uint8_t
  {
    ITEM_POSITION = 0x01,
    ITEM_DELTA = 0x02,
    ITEM_ORIENTATION = 0x04,
    ITEM_STATE = 0x08,
    ITEM_WORDS = 0x10,
    ITEM_BYTES = 0x20,
  };
  static constexpr double DELTA_UNITS = 1024.0;
  // The playback items a handler holds at most: what one tick's item count can name.
  static constexpr int MAX_ITEMS = 65535;

  CHandlerTracker(CRecorder* recorder, std::int32_t index) : CObjectTracker(recorder, index) {}

  std::int32_t writeState(CMemStream& stream) override;
  bool readState(CTrackReader& stream) override;
  void captureInit() override;
  bool init(CTrackReader* stream) override;
  void release() override;
  STrackerInit* getInitRecord() override { return &m_Init; }
  std::uint32_t getTypeId() const override { return 0; }

  virtual void writeItem(CMemStream& stream, int index);
  virtual bool readItem(CTrackReader& stream, int index);
  virtual void onItemRemoved(int index) {}

  // Four signed bytes of a quaternion (x, y, z, w) at 1/127, x in the low byte.
  static std::uint32_t packOrientation(const float q[4]);
  int findItem(std::int32_t slot) const override;
  const SHandlerPlaybackItem* getItem(int index) const override;
  int getItemCount() const { return m_Items.size(); }
  void forgetHandler(CBatchHandler* handler);
  const SHandlerInit& getInit() const { return m_Init; }
  // The writer's list of the handler's objects, in the handler's order.
  const CQuickVector<SHandlerKnownObject>& getKnown() const { return m_Known; }
  // The handler being recorded; null before init or when it has gone.
  CBatchHandler* getHandler() const { return m_pHandler; }

private:
  CBatchHandler* lookUpHandler() const;
  bool readRemoved(CTrackReader& stream);
  bool readAdded(CTrackReader& stream);
  void writeRemoved(CMemStream& stream, std::int32_t removed);
  void writeAdded(CMemStream& stream);
  const SHandlerKnownObject* knownAt(int index) const;

  SHandlerInit m_Init;
  CQuickVector<SHandlerKnownObject> m_Known;
  CQuickVector<SHandlerPlaybackItem> m_Items;
  // Scratch of readRemoved: the removals asked for each slot.
  std::unordered_map<std::int32_t, std::int32_t> m_Removals;
  CBatchHandler* m_pHandler = nullptr;
};
} // namespace SimulationSystem
