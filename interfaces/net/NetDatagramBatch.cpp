#include "interfaces/net/NetDatagramBatch.h"

#include "interfaces/net/NetProtocol.h"

#include <netinet/udp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{
constexpr std::size_t MAX_MESSAGES = 256;
constexpr std::size_t MAX_PARTS_PER_MESSAGE = 1024; // the kernel's limit of pieces per message
constexpr std::size_t MAX_PARTS = 16 * MAX_PARTS_PER_MESSAGE;
constexpr std::size_t MAX_SEGMENTS = 64;         // datagrams per offloaded message
constexpr std::size_t MAX_OFFLOAD_BYTES = 65000; // one offloaded message is one IP packet before the split
constexpr std::size_t CONTROL_SIZE = CMSG_SPACE(sizeof(std::uint16_t));

// Fill between records: zero-length records, which readers skip.
const std::uint8_t g_Padding[NET_UDP_MAX] = {};
} // namespace

CNetDatagramBatch::CNetDatagramBatch()
  : m_Messages(MAX_MESSAGES), m_Parts(MAX_PARTS), m_Controls(MAX_MESSAGES * CONTROL_SIZE), m_SegmentsOf(MAX_MESSAGES)
{
}

std::size_t CNetDatagramBatch::planMessage(std::size_t first, const std::vector<SNetSpan>& spans,
                                           const std::vector<std::uint32_t>& records, std::size_t headerSize)
{
  m_Plan.clear();
  std::size_t next = first;
  std::size_t parts = 0;
  std::size_t widest = 0;
  while (next < records.size())
  {
    SSegment segment{next, 0, headerSize};
    std::size_t segmentParts = 2; // header and fill
    std::uint32_t lastEnd = ~0u;  // a record that starts here joins the piece before it
    while (next < records.size())
    {
      const SNetSpan& span = spans[records[next]];
      if (segment.m_uCount && segment.m_uBytes + span.m_uSize > NET_UDP_MAX)
        break;
      bool newPart = span.m_uOffset != lastEnd;
      if (newPart && parts + segmentParts + 1 > MAX_PARTS_PER_MESSAGE)
        break;
      segment.m_uBytes += span.m_uSize;
      ++segment.m_uCount;
      segmentParts += newPart;
      lastEnd = span.m_uOffset + span.m_uSize;
      ++next;
    }
    std::size_t wider = std::max(widest, segment.m_uBytes);
    // Every datagram of an offloaded message but the last is filled to the widest one.
    if (!m_Plan.empty() && (!m_bOffload || m_Plan.size() == MAX_SEGMENTS ||
                            wider * (m_Plan.size() + 1) > MAX_OFFLOAD_BYTES || segment.m_uCount == 0))
      return segment.m_uFirst;
    m_Plan.push_back(segment);
    widest = wider;
    parts += segmentParts;
  }
  return next;
}

void CNetDatagramBatch::add(int fd, const sockaddr_in& to, const std::uint8_t* header, std::size_t headerSize,
                            const std::uint8_t* arena, const std::vector<SNetSpan>& spans,
                            const std::vector<std::uint32_t>& records)
{
  std::size_t first = 0;
  while (first < records.size())
  {
    if (m_uMessages == MAX_MESSAGES || m_uParts + MAX_PARTS_PER_MESSAGE > MAX_PARTS)
      send(fd);
    std::size_t end = planMessage(first, spans, records, headerSize);
    std::size_t width = 0;
    for (const SSegment& segment : m_Plan)
      width = std::max(width, segment.m_uBytes);
    iovec* parts = &m_Parts[m_uParts];
    std::size_t used = 0;
    for (std::size_t s = 0; s < m_Plan.size(); ++s)
    {
      const SSegment& segment = m_Plan[s];
      parts[used++] = {const_cast<std::uint8_t*>(header), headerSize};
      std::size_t firstRecord = used;
      for (std::size_t r = segment.m_uFirst; r < segment.m_uFirst + segment.m_uCount; ++r)
      {
        // Records that lie one after the other in the arena (one sender's) go as one piece:
        // the kernel copies a few long pieces much faster than many short ones.
        const SNetSpan& span = spans[records[r]];
        const std::uint8_t* at = arena + span.m_uOffset;
        iovec& last = parts[used - 1];
        if (used > firstRecord && static_cast<const std::uint8_t*>(last.iov_base) + last.iov_len == at)
          last.iov_len += span.m_uSize;
        else
          parts[used++] = {const_cast<std::uint8_t*>(at), span.m_uSize};
      }
      if (s + 1 < m_Plan.size() && segment.m_uBytes < width)
        parts[used++] = {const_cast<std::uint8_t*>(g_Padding), width - segment.m_uBytes};
    }
    mmsghdr& message = m_Messages[m_uMessages];
    message = {};
    message.msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
    message.msg_hdr.msg_namelen = sizeof(to);
    message.msg_hdr.msg_iov = parts;
    message.msg_hdr.msg_iovlen = used;
    if (m_Plan.size() > 1)
    {
      std::uint8_t* control = &m_Controls[m_uMessages * CONTROL_SIZE];
      std::memset(control, 0, CONTROL_SIZE);
      message.msg_hdr.msg_control = control;
      message.msg_hdr.msg_controllen = CONTROL_SIZE;
      cmsghdr* entry = CMSG_FIRSTHDR(&message.msg_hdr);
      entry->cmsg_level = SOL_UDP;
      entry->cmsg_type = UDP_SEGMENT;
      entry->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
      std::uint16_t segmentSize = std::uint16_t(width);
      std::memcpy(CMSG_DATA(entry), &segmentSize, sizeof(segmentSize));
    }
    m_SegmentsOf[m_uMessages++] = std::uint32_t(m_Plan.size());
    m_uParts += used;
    first = end;
  }
}

void CNetDatagramBatch::send(int fd)
{
  std::size_t done = 0;
  while (done < m_uMessages)
  {
    int sent = sendmmsg(fd, &m_Messages[done], unsigned(m_uMessages - done), MSG_NOSIGNAL);
    if (sent > 0)
    {
      for (int i = 0; i < sent; ++i)
        m_uSent += m_SegmentsOf[done++];
      continue;
    }
    if (sent < 0 && errno == EINTR)
      continue;
    // The first message was refused: a full buffer loses it (loss-tolerant traffic); a path
    // without segmentation offload turns it off for good.
    if (m_SegmentsOf[done] > 1 && (errno == EIO || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOPROTOOPT))
      m_bOffload = false;
    m_uLost += m_SegmentsOf[done++];
  }
  m_uMessages = 0;
  m_uParts = 0;
}
