#pragma once
// The replay handler of a recorded batch handler: its objects take their places from the recorded
// states and end when the recording drops them.
#include "effects/batch/BatchClasses.h"
#include "effects/batch/BatchReplay.h"

#include <string>

namespace SimulationSystem
{
struct STrackHandlerRecord : SBatchObject
{
  static constexpr std::int32_t SIZE = 88;

  // The pool slot the object had when it was recorded.
  std::int32_t m_iRecordedSlot;
  // Where its state was found last, -1 before the first look.
  std::int32_t m_iStateIndex;
};
static_assert(sizeof(STrackHandlerRecord) == STrackHandlerRecord::SIZE);

class CTrackHandler : public TBatchClass<CTrackHandler, 0, STrackHandlerRecord::SIZE, 8192>
{
public:
  using TBatchClass::TBatchClass;
  const char* getClassName() const override { return "CTrackHandler"; }
  bool stepObject(float dt, SBatchObject* record) override;
  bool initObject(SBatchObject* record) override;

  // Null unlinks: the objects then end at their next step.
  void setSource(const IBatchReplaySource* source) { m_pSource = source; }
  const IBatchReplaySource* getSource() const { return m_pSource; }
  // What the recorded handler looked like: its kind, image attributes and visual.
  void applyRecordedLook(std::int32_t kind, std::uint16_t imageAttributes, const std::string& visualImage);

private:
  const SBatchReplayState* findState(STrackHandlerRecord& record) const;

  const IBatchReplaySource* m_pSource = nullptr;
};
} // namespace SimulationSystem
