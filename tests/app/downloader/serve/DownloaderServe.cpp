// Runs the file service in a folder until standard input ends:
//   downloader_serve <port, 0 for any free one> <data folder>
// Prints "port=<n>" once it listens.
#include "app/downloader/FileServer.h"

#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: downloader_serve <port> <data folder>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  IgnoreBrokenPipes();
  if (!SetCurrentFolder(argv[2]))
  {
    std::fprintf(stderr, "cannot enter %s\n", argv[2]);
    return 1;
  }
  nr_FileServer server;
  if (!server.start(std::atoi(argv[1])))
    return 1;
  std::printf("port=%d\n", server.getPort());
  std::string line;
  while (std::getline(std::cin, line))
  {
  }
  server.stop();
  return 0;
}
