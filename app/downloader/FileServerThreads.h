/*
 * Declares two CThread subclasses whose update calls into a file server they do not own; attach
 * has to run before the first update, since the pointers start as null and update dereferences
 * them.
 */
#pragma once
// The two threads of the file service: one takes connections, one serves them.
#include "base/Thread.h"

class nr_FileServer;
class nr_ServerSocket;

class nr_AcceptThread : public CThread
{
public:
  nr_AcceptThread() : CThread("DownloadAccept") {}
  ~nr_AcceptThread() override;
  void attach(nr_FileServer* server, nr_ServerSocket* socket);

protected:
  bool update() override;

private:
  nr_FileServer* m_pServer = nullptr;
  nr_ServerSocket* m_pSocket = nullptr;
};

class nr_WorkerThread : public CThread
{
public:
  nr_WorkerThread() : CThread("DownloadWorker") {}
  ~nr_WorkerThread() override;
  void attach(nr_FileServer* server);

protected:
  bool update() override;

private:
  nr_FileServer* m_pServer = nullptr;
};
