/*
 * Ties the controller thread's life to its settings reader and feeds inbox messages to
 * processMessage.
 */
#include "app/controller/Dedicated.h"

#include "interfaces/common/CfgReader.h"
#include "platform/Process.h"

CDedicated::CDedicated()
  : CThread("Controller"), CThreadBuffer(INBOX_SIZE), m_sWorkingFolder(GetCurrentFolder())
{
}

CDedicated::~CDedicated()
{
  // The thread may still be using the reader, so it stops before the reader is deleted.
  stopRun();
  delete m_pSDSReader;
  if (!m_sWorkingFolder.empty())
    SetCurrentFolder(m_sWorkingFolder);
}

bool CDedicated::init(const CFGREADER* reader)
{
  delete m_pSDSReader;
  // A private copy of the reader, so the caller's may go away.
  m_pSDSReader = new CFGREADER(reader ? reader->GetFileName() : "");
  return startRun();
}

void CDedicated::uninit()
{
  stopRun();
  delete m_pSDSReader;
  m_pSDSReader = nullptr;
}

bool CDedicated::update()
{
  while (const SThreadBufferMessage* message = getMessage())
    processMessage(message->m_iType, message->m_pBegin, std::uint32_t(message->size()));
  return true;
}
