#pragma once
// The datagrams the hub gathered for many clients, sent with few system calls: each client's
// records are packed into datagrams of at most NET_UDP_MAX bytes, several datagrams leave in one
// message through UDP segmentation offload where the kernel has it, and the messages of many
// clients leave in one sendmmsg. Records are gathered from where they lie, never copied.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A piece of a byte arena: offset and size.
struct SNetSpan
{
  std::uint32_t m_uOffset = 0;
  std::uint32_t m_uSize = 0;
};

class CNetDatagramBatch
{
public:
  CNetDatagramBatch();

  // Off: one datagram per message (also taken when the kernel or the path refuses offload).
  void setSegmentOffload(bool on) { m_bOffload = on; }
  bool getSegmentOffload() const { return m_bOffload; }

  // Queues records (spans of arena, in order) for one client; every datagram starts with header.
  // to, header and arena stay untouched until send().
  void add(int fd, const sockaddr_in& to, const std::uint8_t* header, std::size_t headerSize,
           const std::uint8_t* arena, const std::vector<SNetSpan>& spans, const std::vector<std::uint32_t>& records);
  // Sends what is queued.
  void send(int fd);

  std::uint64_t getDatagramsSent() const { return m_uSent; }
  std::uint64_t getDatagramsLost() const { return m_uLost; }

private:
  struct SSegment
  {
    std::size_t m_uFirst = 0; // index into the record list
    std::size_t m_uCount = 0;
    std::size_t m_uBytes = 0;
  };

  std::size_t planMessage(std::size_t first, const std::vector<SNetSpan>& spans,
                          const std::vector<std::uint32_t>& records, std::size_t headerSize);

  bool m_bOffload = true;
  std::vector<mmsghdr> m_Messages;
  std::vector<iovec> m_Parts;
  std::vector<std::uint8_t> m_Controls; // one control block per message
  std::vector<std::uint32_t> m_SegmentsOf; // datagrams each message carries
  std::size_t m_uMessages = 0;
  std::size_t m_uParts = 0;
  std::vector<SSegment> m_Plan;
  std::uint64_t m_uSent = 0;
  std::uint64_t m_uLost = 0;
};
