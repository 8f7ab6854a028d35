#pragma once
// The shared part of the external test clients: a client whose missing-object and
// deleted-object handlers sit on the packet depot, the command loop over standard input, and the
// "connect", "activate", "request" and "quit" commands. Events are reported on standard output,
// one line each.
#include "base/Functor.h"
#include "interfaces/net/Client.h"

#include <sstream>
#include <string>

class CNetPacket;

// Prints the line on standard output and flushes it.
void say(const std::string& line);

class CPeerBase
{
public:
  virtual ~CPeerBase();

  // Runs the commands read from standard input, polling the client in between, until "quit" or
  // the end of the input; returns the exit code of the process.
  int run();

protected:
  explicit CPeerBase(const char* name);

  // A command other than connect, activate, request and quit; in holds the words after the verb.
  virtual void command(const std::string& verb, std::istringstream& in) = 0;
  // After "activate" has activated the client.
  virtual void onActivated() {}
  virtual bool onMissing(CNetPacket* packet) = 0;
  virtual bool onDeleted(unsigned gid) = 0;
  virtual bool onKicked();

  CClient m_Client;

private:
  bool line(const std::string& text);
  bool onLost();

  TCFunctor1<CPeerBase, bool, CNetPacket*> m_Missing{this, &CPeerBase::onMissing};
  TCFunctor1<CPeerBase, bool, unsigned> m_Deleted{this, &CPeerBase::onDeleted};
};
