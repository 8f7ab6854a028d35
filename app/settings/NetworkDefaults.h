#pragma once
// Defaults of the network fields of the settings dialog, read from startup.cfg at start.
#include <string>

struct SNetworkDefaults
{
  std::string m_sClientIP;
  int m_iDownloadLimit = 50000;
  int m_iUploadLimit = 50000;
  int m_iDownloaderPort = 28100;
  int m_iTCPPort = 28000;
  int m_iUDPPort = 28000;
};

// Reads network\downloader_port, network\udp_port, network\tcp_port and network\client_ip,
// then clamps.
SNetworkDefaults readNetworkDefaults();
// A port outside 1025..65535 becomes its default; a limit of 0 or less becomes 50000.
void clampNetworkDefaults(SNetworkDefaults& defaults);
