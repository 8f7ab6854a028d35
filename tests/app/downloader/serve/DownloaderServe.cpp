// Runs the file service in a folder until standard input ends:
//   downloader_serve <port, 0 for any free one> <data folder>
// Prints "port=<n>" once it listens. The input line "hold" takes every free descriptor, as
// the rest of a busy server could ("held"); "release" gives them back ("released").
#include "app/downloader/FileServer.h"

#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<int> holdDescriptors(rlimit& saved)
{
  std::vector<int> held{::dup(0)};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(held.back() + 64);
  ::setrlimit(RLIMIT_NOFILE, &tight);
  // Again after a while: a descriptor some thread held for a moment comes free.
  for (int round = 0; round < 3; ++round, usleep(100000))
    for (int handle; (handle = ::dup(0)) != -1;)
      held.push_back(handle);
  std::printf("held\n");
  return held;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: downloader_serve <port> <data folder>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  IgnoreBrokenPipes();
  nr_FileServer server(argv[2]);
  if (!server.start(std::atoi(argv[1])))
    return 1;
  std::printf("port=%d\n", server.getPort());
  std::string line;
  std::vector<int> held;
  rlimit saved{};
  while (std::getline(std::cin, line))
  {
    if (line == "hold" && held.empty())
      held = holdDescriptors(saved);
    else if (line == "release")
    {
      for (int handle : held)
        ::close(handle);
      held.clear();
      ::setrlimit(RLIMIT_NOFILE, &saved);
      std::printf("released\n");
    }
  }
  server.stop();
  return 0;
}
