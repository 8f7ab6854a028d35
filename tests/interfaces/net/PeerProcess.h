#pragma once
// Runs the external test client as a child process and talks to it line by line.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class CPeerProcess
{
public:
  CPeerProcess() = default;
  ~CPeerProcess();
  CPeerProcess(const CPeerProcess&) = delete;
  CPeerProcess& operator=(const CPeerProcess&) = delete;

  bool start(const std::string& path);
  void send(const std::string& line);
  // Waits for a line starting with prefix (earlier lines are kept); empty on timeout.
  std::string expect(const std::string& prefix, int timeoutMs = 15000);
  // True when a line starting with prefix arrived (without waiting).
  bool seen(const std::string& prefix) const;
  void kill();
  pid_t pid() const { return m_iPid; }

private:
  void readAvailable(int timeoutMs);

  pid_t m_iPid = -1;
  int m_iIn = -1;
  int m_iOut = -1;
  std::string m_sPending;
  std::vector<std::string> m_Lines;
  std::vector<bool> m_Taken;
};
