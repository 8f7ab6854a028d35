/*
 * Forwards each update to the attached file server, as one accept pass or one worker pass.
 */
#include "app/downloader/FileServerThreads.h"

#include "app/downloader/FileServer.h"

nr_AcceptThread::~nr_AcceptThread()
{
  // Stopping must happen here, because once this destructor ends the update override no longer
  // exists.
  stopRun();
}

void nr_AcceptThread::attach(nr_FileServer* server, nr_ServerSocket* socket)
{
  m_pServer = server;
  m_pSocket = socket;
}

bool nr_AcceptThread::update()
{
  m_pServer->acceptPass(*m_pSocket);
  return true;
}

nr_WorkerThread::~nr_WorkerThread()
{
  stopRun();
}

void nr_WorkerThread::attach(nr_FileServer* server)
{
  m_pServer = server;
}

bool nr_WorkerThread::update()
{
  m_pServer->workerPass();
  return true;
}
