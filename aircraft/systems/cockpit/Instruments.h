#pragma once
// The instruments of the aircraft's "COCKPIT" block, made in the flight model's cockpit: an
// "INSTRUMENT" with its lamps and its "INDICATOR" blocks. Faults are reported with the block path
// of the block context, whose root the cockpit set-up opened.
#include "interfaces/flightmodel/Result.h"

class CFGREADER;

namespace TVK
{
class CCockpitInstruments;
class CCockpitInstrument;
} // namespace TVK

namespace SimulationSystem
{
struct SCFGBlockInfo;

TVK::RESULT createInstrument(TVK::CCockpitInstruments& instruments, const CFGREADER& block);
// instrument is the record of the enclosing "INSTRUMENT" block.
TVK::RESULT createIndicator(TVK::CCockpitInstrument& target, const CFGREADER& block, SCFGBlockInfo& instrument);
} // namespace SimulationSystem
