// The damageable control linkage of "CONTROL_SYSTEM_DM" blocks, the force-feedback update period
// and the terrain shake's load and speed factors.
#include "aircraft/object/Plane.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/Constants.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/registry/CommonRecord.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace SimulationSystem
{
namespace
{
// Name of the config blocks that are read; initControlSystemLinksDM asks for it by number, as the
// config may hold several.
constexpr const char* LINKS_BLOCK = "CONTROL_SYSTEM_DM";
constexpr const char* LINKS_METHOD = "SimulationSystem::CPlane::initControlSystemLinksDM";
// A "Link" line gives group, line ID, convex name and three numbers, in that order; further values
// are ignored.
constexpr int LINK_VALUES = 6;
// Factors for the three numbers of a "Link" line, by position: 50, 20, 5 are stored as 0.05, 0.2,
// 0.05.
constexpr double LINK_SCALES[3] = {0.001, 0.01, 0.01};
constexpr double FFB_MIN_FREQUENCY = 0.5;
constexpr double FFB_MAX_FREQUENCY = 10.0;
constexpr double FFB_DEFAULT_FREQUENCY = 10.0;
// Process-wide: written once, on the simulation thread.
double s_dFFBPeriod = 0.0;

// The head of the messages about one surface's lines: file, block, surface name and identifier.
#define LINK_HEAD "File name:\n\"%s\"\n\nBlock: [%s]\nControlSurface: [%s=%i]\n\n"

// Compares without regard to case and returns the index that the link later stores as its surface,
// or -1 where no name matches.
int controlSurfaceIndex(const char* name)
{
  for (int i = 0; i < TVK::CONTROL_SURFACES_COUNT; ++i)
    if (strcasecmp(name, TVK::CControlSystem::sControlSurfaceNames[i]) == 0)
      return i;
  return -1;
}
} // namespace

// Checks the aeroplane and its control system once for the whole read, because
// readControlSurfaceLinks dereferences both without a check of its own.
void CPlane::initControlSystemLinksDM()
{
  if (!m_pAeroplane)
  {
    reportNoAeroplane(__LINE__, LINKS_METHOD);
    return;
  }
  if (!m_pAeroplane->getPointerToControlSystem())
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, LINKS_METHOD,
                                  "The pointer to the ControlSystem is NULL!\n\nAirplane model name: \"%s\"",
                                  lookupModelName());
    return;
  }
  // Without a config the count is 0 and the loop does not run, so config is not dereferenced while
  // null.
  CFGREADER* config = getConfig();
  const int blocks = config ? config->GetBlockCount(LINKS_BLOCK) : 0;
  // Blocks of one name are counted from 1 here, while the inner blocks and their lines below are
  // counted from 0.
  for (int n = 1; n <= blocks; ++n)
    readControlLinksBlock(config->GetBlock(LINKS_BLOCK, n));
}

// Each inner block is named after a control surface; one with an unknown name is reported and
// passed over, and the rest are still read.
void CPlane::readControlLinksBlock(CFGREADER* block)
{
  if (!block)
  {
    TVK::CDebugInfo::errorMessage(16, 1, 1, __LINE__, LINKS_METHOD,
                                  "File name:\n\"%s\"\n\nThe pointer to the Block [%s] is NULL!", fileName(), LINKS_BLOCK);
    return;
  }
  // A variable directly in the block is out of place, as links belong to the inner blocks. It is
  // reported, but reading goes on.
  if (block->GetAllVars() > 0)
    TVK::CDebugInfo::errorMessage(1, 1, 1, __LINE__, LINKS_METHOD,
                                  "File name:\n\"%s\"\n\nBlock [%s]:\n\nUnknown variable found!", fileName(), LINKS_BLOCK);
  for (int i = 0; i < block->GetAllBlocks(); ++i)
  {
    CFGREADER* inner = block->GetBlock(i);
    // A null inner block and an unknown name both end as -1, so one branch handles both; the
    // message then needs its own null test for the name.
    const int surface = inner ? controlSurfaceIndex(inner->GetName()) : -1;
    if (surface < 0)
    {
      TVK::CDebugInfo::errorMessage(
        1, 1, 1, __LINE__, LINKS_METHOD, "File name:\n\"%s\"\n\nBlock [%s]:\n\nUnknown internal block found!\nBlock name: \"%s\"",
        fileName(), LINKS_BLOCK, inner ? inner->GetName() : "N/A");
      continue;
    }
    readControlSurfaceLinks(inner, surface);
  }
}

// One surface's "Link" lines; a faulty line is reported and skipped.
void CPlane::readControlSurfaceLinks(CFGREADER* block, int surface)
{
  const char* name = TVK::CControlSystem::sControlSurfaceNames[surface];
  // atoi gives 0 for text that does not begin with a number, so such a parameter counts as ID 0; a
  // negative ID drops the whole surface block.
  const int id = std::atoi(block->GetParam());
  if (id < 0)
  {
    TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, LINKS_METHOD,
                                  "File name:\n\"%s\"\n\nBlock: [%s]\nControlSurface = \"%s\"\n\nID < 0! (ID = %i)", fileName(),
                                  LINKS_BLOCK, name, id);
    return;
  }
  TVK::CControlSystem& controls = *m_pAeroplane->getPointerToControlSystem();
  for (int v = 0; v < block->GetAllVars(); ++v)
  {
    const CFGVARIABLE* line = block->GetVar(v);
    // The message counts lines from 1, the loop from 0.
    const int number = v + 1;
    // The null test must come first, since the other two conditions read the line.
    if (!line || strcasecmp(line->name(), "Link") != 0 || line->valueCount() < LINK_VALUES)
    {
      TVK::CDebugInfo::errorMessage(1, 1, 1, __LINE__, LINKS_METHOD,
                                    LINK_HEAD "Unknown or uncomlete variable found!\nString #%i", fileName(),
                                    LINKS_BLOCK, name, id, number);
      continue;
    }
    const int group = line->getInt(0);
    const int lineId = line->getInt(1);
    const char* convex = line->text(2);
    SPlanePartValue part;
    // Turns the convex name into the item and part indices that the link stores; a name the
    // aircraft lacks ends this line only.
    if (!getPlanePart(convex, part))
    {
      TVK::CDebugInfo::errorMessage(25, 1, 1, __LINE__, LINKS_METHOD, LINK_HEAD "Convex \"%s\" does not exist!",
                                    fileName(), LINKS_BLOCK, name, id, convex);
      continue;
    }
    if (group < 0)
    {
      TVK::CDebugInfo::errorMessage(25, 1, 1, __LINE__, LINKS_METHOD, LINK_HEAD "GroupID < 0! (GroupID = %i)", fileName(),
                                    LINKS_BLOCK, name, id, group);
      continue;
    }
    if (lineId < 0)
    {
      TVK::CDebugInfo::errorMessage(25, 1, 1, __LINE__, LINKS_METHOD, LINK_HEAD "LineID < 0! (LineID = %i)", fileName(),
                                    LINKS_BLOCK, name, id, lineId);
      continue;
    }
    TVK::CControlSystem::SControlLinkSpecification link;
    link.m_sConvexName = convex;
    link.m_iItem = part.m_iItemIdx;
    link.m_iPart = part.m_iPartIdx;
    link.m_iControlSurface = surface;
    link.m_iControlSurfaceID = id;
    link.m_iGroupID = group;
    link.m_iLineID = lineId;
    // Values 3 to 5 follow the group, the line ID and the convex name, hence the offset of 3.
    for (int k = 0; k < 3; ++k)
      link.m_Values[k] = line->getDouble(3 + k) * LINK_SCALES[k];
    // A refused link is reported with the numbers as they stand in the config, before scaling, so
    // that the line can be found there.
    if (controls.addDamageableLink(link) != TVK::RESULT_OK)
      TVK::CDebugInfo::errorMessage(
        20, 1, 1, __LINE__, LINKS_METHOD,
        LINK_HEAD "Damageable Link was not added to the Control System!\n\nString #%i:\nLink = %i, %i, \"%s\", %.1f, %.1f, %.1f",
        fileName(), LINKS_BLOCK, name, id, number, group, lineId, convex, line->getDouble(3), line->getDouble(4),
        line->getDouble(5));
  }
}

// Turns the configured frequency into a period once; a later call finds the period positive and
// leaves it alone. A value out of range is limited and reported, so 0.2 becomes 0.5 and gives a
// period of 2.0, while 25 becomes 10 and gives 0.1.
bool CPlane::initFFB_updateRealTimePeriod()
{
  if (s_dFFBPeriod > 0.0)
    return true;
  CCommonRecord<double> setting("force_feedback\\update_freq", FFB_DEFAULT_FREQUENCY);
  double frequency = setting.get();
  // Written as a negated range test so that NaN, for which both comparisons are false, is caught
  // too.
  if (!(frequency >= FFB_MIN_FREQUENCY && frequency <= FFB_MAX_FREQUENCY))
  {
    // std::clamp would hand NaN back unchanged, so NaN takes the upper limit explicitly.
    const double limited = std::isnan(frequency) ? FFB_MAX_FREQUENCY
                                                 : std::clamp(frequency, FFB_MIN_FREQUENCY, FFB_MAX_FREQUENCY);
    TVK::CDebugInfo::errorMessage(
      21, 1, 1, __LINE__, "SimulationSystem::CPlane::initFFB_updateRealTimePeriod",
      "Error inside CPlane::initFFB_updateRealTimePeriod():\n\nThe FFB updates frequency in \"startup.cfg\" file is out of "
      "range: [%.1f ... %.1f]!\nFrequency = %f and will be limited to %.1f!",
      FFB_MIN_FREQUENCY, FFB_MAX_FREQUENCY, frequency, limited);
    frequency = limited;
  }
  const double period = 1.0 / frequency;
  if (!(period > 0.0))
    TVK::CDebugInfo::errorMessage(20, 1, 1, __LINE__, "SimulationSystem::CPlane::setFFB_updateRealTimePeriod",
                                  "Error inside CPlane::setFFB_updateRealTimePeriod(realTimePeriod):\n\nReal-time period "
                                  "should be > 0! realTimePeriod = %f",
                                  period);
  s_dFFBPeriod = period;
  return true;
}

// Reads 0.0 until initFFB_updateRealTimePeriod has run, so a caller that divides by it must run
// that first.
double CPlane::getFFB_updateRealTimePeriod()
{
  return s_dFFBPeriod;
}

// The load is the force in units of the aircraft's weight, reduced below fullLoadSpeed. With a
// force of twice the weight, a loadLimit of 4 and half of fullLoadSpeed it is 2 * 0.5 = 1.0.
// loadLimit must not be negative, or std::clamp gets its bounds reversed.
bool CPlane::calcGLoadFactorAndSpeedFactor(double force, double speed, double fullLoadSpeed, double fullFactorSpeed,
                                           double loadLimit, double& load, double& speedFactor) const
{
  // Both results are cleared first, so they are defined even when the method returns false.
  load = 0.0;
  speedFactor = 0.0;
  // A missing aeroplane counts as zero mass and fails the same test, which also keeps zero out of
  // the division below.
  const double mass = m_pAeroplane ? m_pAeroplane->getMass() : 0.0;
  if (!(mass > 0.0))
  {
    TVK::CDebugInfo::errorMessage(2, 1, 1, __LINE__, "SimulationSystem::CPlane::calcGLoadFactorAndSpeedFactor",
                                  "ASSERTE!");
    return false;
  }
  load = std::clamp(force / (mass * TVK::g_SeaLevelGravitation), -loadLimit, loadLimit);
  // The limit of -1 to 1 belongs to this speed scaling; with fullLoadSpeed at zero or below, the
  // load keeps the wider loadLimit range.
  if (fullLoadSpeed > 0.0)
    load = std::clamp(load * std::min(speed / fullLoadSpeed, 1.0), -1.0, 1.0);
  // Without a positive fullFactorSpeed the factor stays 0.
  if (fullFactorSpeed > 0.0)
    speedFactor = std::clamp(speed / fullFactorSpeed, -1.0, 1.0);
  return true;
}
} // namespace SimulationSystem
