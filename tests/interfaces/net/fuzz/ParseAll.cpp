/*
 * Feeds one input to the hub protocol's decoders in three ways: as a framed stream whose bodies go
 * to parseBody, as a UDP datagram for parseDatagram, and as a bare packet header. The passes read
 * the same bytes independently, so one input can score in more than one of them. Their successes
 * add up to the count that netParseAll returns.
 */
#include "fuzz/ParseAll.h"

#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetProtocol.h"

#include <vector>

namespace
{
int parseBody(const std::uint8_t* body, std::size_t size)
{
  // The body must hold at least this type byte: with size 0, size - 1 would wrap to a huge length.
  ENetMessage type = ENetMessage(body[0]);
  CNetReader in(body + 1, size - 1);
  bool ok = false;
  switch (type)
  {
  case NETMSG_CHALLENGE:
  {
    SNetChallenge msg;
    ok = decodeChallenge(in, msg);
    break;
  }
  case NETMSG_JOIN:
  {
    SNetJoin msg;
    ok = decodeJoin(in, msg);
    break;
  }
  case NETMSG_WELCOME:
  {
    SNetWelcome msg;
    ok = decodeWelcome(in, msg);
    break;
  }
  case NETMSG_PACKET:
  {
    // Either direction: with and without the target field.
    SNetPacketFrame msg;
    // The first attempt moves in forward, so the second needs a copy taken at the start of the
    // body.
    CNetReader again = in;
    ok = decodePacketBody(in, msg, true) || decodePacketBody(again, msg, false);
    if (ok)
    {
      CNetPacket packet(msg.m_Header, msg.m_pPayload, msg.m_uSize);
      std::uint8_t sink[8];
      // The sizes cycle from 1 to 7 (7 % 7 + 1 is 1 again), so a take fits the 8-byte sink, until
      // take returns false.
      for (int n = 1; packet.take(n, sink); n = n % 7 + 1)
        ;
    }
    break;
  }
  case NETMSG_PING_TABLE:
  {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> table;
    ok = decodePingTable(in, table);
    break;
  }
  case NETMSG_CMD_REGISTER:
  case NETMSG_CMD_REQUEST:
  case NETMSG_CMD_QUERY:
  case NETMSG_CMD_ANSWER:
  case NETMSG_CMD_RESULT:
  {
    SNetCmdFrame msg;
    ok = decodeCmd(in, type, msg);
    break;
  }
  default:
    // The length is tested before the read, so u32 also runs on bodies with fewer than four bytes
    // left.
    ok = in.remaining() <= 4;
    in.u32();
    break;
  }
  return ok ? 1 : 0;
}

int parseDatagram(const std::uint8_t* data, std::size_t size)
{
  CNetReader in(data, size);
  SNetUdpHeader header;
  if (!decodeUdpHeader(in, header))
    return 0;
  // The header itself counts, so a datagram without records yields 1.
  int good = 1;
  while (in.remaining() >= 2)
  {
    std::size_t length = in.u16();
    const std::uint8_t* record = in.skip(length);
    if (!record)
      break;
    CNetReader recordIn(record, length);
    SNetPacketFrame frame;
    // A record that fails adds nothing, but the walk goes on: skip has already moved past it.
    good += decodePacketBody(recordIn, frame, true) ? 1 : 0;
  }
  return good;
}
} // namespace

int netParseAll(const std::uint8_t* data, std::size_t size)
{
  int good = 0;
  // The stream arrives in two pieces, as TCP may split it anywhere.
  CNetFrameBuffer frames;
  std::size_t half = size / 2;
  frames.push(data, half);
  for (int piece = 0; piece < 2; ++piece)
  {
    const std::uint8_t* body = nullptr;
    std::size_t length = 0;
    // Draining after each push means a frame cut by the split comes out in the second round.
    while (frames.next(body, length))
      good += parseBody(body, length);
    if (piece == 0)
      frames.push(data + half, size - half);
  }
  good += parseDatagram(data, size);
  if (size >= SNetPacketHeader::SIZE)
  {
    SNetPacketHeader header;
    std::copy(data, data + SNetPacketHeader::SIZE, header.m_Bytes);
    // The gid must recombine from its parts: sequence 3 and index 5 give 3 * 1024 + 5 = 3077.
    good += header.getSlot() < 1024 && header.getGid() == ((header.getSequence() << 10) | header.getIndex());
  }
  return good;
}
