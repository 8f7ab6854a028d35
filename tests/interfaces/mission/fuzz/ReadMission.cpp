#include "fuzz/ReadMission.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionReader.h"
#include "interfaces/mission/MissionScenarioProcessor.h"

#include <string>

using namespace MissionManagerSpace;

bool readMissionBytes(const std::uint8_t* data, std::size_t size)
{
  CFGREADER file;
  file.LoadFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.mission");
  Mission mission;
  SLandscapeDesc desc;
  std::string error;
  if (!CMissionReader::read(file, mission, desc, error))
    return false;
  DBLandscape landscape(desc);
  float plane[4];
  landscape.getHeight(desc.m_dSizeX * 0.5, desc.m_dSizeZ * 0.5, plane, 0xFFFFFFFFu);
  MissionScenarioProcessor processor(mission);
  processor.startProcess();
  SWorldMessage begin[2];
  begin[0].m_iMessageId = MSPM_TR_MISSIONBEGIN;
  begin[1].m_iMessageId = MSPM_TR_SERVERINPUT;
  begin[1].setText("end");
  processor.update(0.02f, begin, 2);
  for (int i = 0; i < 3; ++i)
    processor.update(0.02f, nullptr, 0);
  return true;
}
