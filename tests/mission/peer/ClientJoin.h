#pragma once
// A mission-client process joining a loopback server: its user record, the connection, then the
// server's mission loaded.
#include "tests/interfaces/net/PeerProcess.h"

#include <string>

// Joins as user `id` named `name` (the server's default mission when `mission` is empty); the
// client's net index, or -1 when a step goes unanswered.
inline int joinLoopbackServer(CPeerProcess& client, const std::string& id, const std::string& name, int port,
                              const std::string& mission = "")
{
  // Generous: a sanitizer build beside other test programs loads a mission in tens of seconds, and
  // a join that succeeds returns as soon as it does.
  client.send("user " + id + " " + name);
  client.expect("user", 30000);
  client.send("connect 127.0.0.1:" + std::to_string(port) + (mission.empty() ? "" : " " + mission));
  const std::string connected = client.expect("connected ", 60000);
  if (connected.empty() || client.expect("mission", 60000).empty())
    return -1;
  return std::stoi(connected.substr(10));
}
