/*
 * Accepts the window's calls in place of a real controller, posts notices and keeps an idle thread
 * running.
 */
#include "app/controller/PlaceholderDedicated.h"

#include "interfaces/common/CfgReader.h"
#include "platform/WinTime.h"

CPlaceholderDedicated::CPlaceholderDedicated(int mode) : m_iMode(mode)
{
  m_sModeName = mode == 1 ? "DeathMatch" : "Cooperative";
}

bool CPlaceholderDedicated::init(const CFGREADER* reader)
{
  ++m_iInitCount;
  // A null reader is allowed and leaves the path empty.
  m_sSDSPath = reader ? reader->GetFileName() : "";
  std::string line = "NOTICE: " + m_sModeName + " server for " + m_sSDSPath +
                     ": the server controller is not built yet, no mission is served.\n";
  PostOutMessage(0, line.c_str(), std::int32_t(line.size() + 1));
  return CDedicated::init(reader);
}

void CPlaceholderDedicated::uninit()
{
  // The thread ends first, so the banner follows anything its last pass posted.
  CDedicated::uninit();
  static const char BANNER[] = "=====\tServer uninit\t=====\n\n";
  PostOutMessage(0, BANNER, std::int32_t(sizeof(BANNER)));
}

bool CPlaceholderDedicated::update()
{
  CDedicated::update();
  // Without the pause the loop would spin on an empty inbox.
  Sleep(10);
  return true;
}

CPlaceholderDedicated* createDedicatedController(int mode)
{
  if (mode != 0 && mode != 1)
    return nullptr;
  return new CPlaceholderDedicated(mode);
}
