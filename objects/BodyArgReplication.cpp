// Replication of a body's animation arguments and commands: changed values at a rate per value
// on channels 19 and 22, snapshots of the values marked as states on channels 21 (coded) and 23
// at an adaptive rate, and the replica's merge of both streams.
#include "interfaces/core/Printf.h"
#include "objects/ArgumentWord.h"
#include "objects/ObjectWorld.h"
#include "objects/PacketFields.h"
#include "objects/PhysicsBody.h"
#include "recording/Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
constexpr std::uint16_t REPLICATED = 0x3E;
constexpr float ARG_THRESHOLD = 0.005f;
// A new argument record starts this far above the entry's value, 0.3 becoming 1000.3, so the first
// comparison exceeds the threshold and the value goes out.
constexpr float NEW_RECORD_OFFSET = 1000.0f;
constexpr std::int32_t SETTLE_STEPS = 100;
// Counters run from 0 to 127, so an advanced counter can't equal the default of 255, which the
// reader applies unconditionally.
constexpr std::uint8_t COUNTER_WRAP = 128;
constexpr int ARG_PACKET_BYTES = 64;
constexpr int COMMAND_PACKET_BYTES = 96;
constexpr int MAX_ARG_WORDS = 16;
constexpr int MAX_RECEIVED_WORDS = 8191;
constexpr std::uint32_t SECTION_CAPACITY = 4096;
constexpr std::int32_t MAX_COMMAND_STATE_PERIOD = 32;
constexpr std::int32_t COMMAND_DECAY_STEPS = 4;

// Writers and the channel-21 reader run on the simulation thread: one set per thread, shared by
// every body it steps.
struct SReplicationScratch
{
  // An index stays right when m_SmoothedArgs is resized later in the same pass, where a pointer
  // could dangle.
  CQuickVectorMap<std::int32_t, std::int32_t, 3, 16, nullptr> m_Snapshot; // id → record index
  CQuickVector<std::uint16_t> m_CommandWords;
  std::vector<std::uint16_t> m_Ids = std::vector<std::uint16_t>(SECTION_CAPACITY);
  std::vector<std::uint16_t> m_Values = std::vector<std::uint16_t>(SECTION_CAPACITY);
  std::vector<std::uint8_t> m_Flags = std::vector<std::uint8_t>(SECTION_CAPACITY);
  std::vector<std::uint8_t> m_Counters = std::vector<std::uint8_t>(SECTION_CAPACITY);
  std::vector<std::uint8_t> m_Raw;
  CEncoderFELICS<unsigned short, unsigned long> m_IdCoder;
  CEncoderRLE<unsigned short> m_ValueCoder;
  CEncoderFELICS<unsigned char, unsigned long> m_ByteCoder;
};

SReplicationScratch& scratch()
{
  static thread_local SReplicationScratch buffers;
  return buffers;
}

std::int32_t argumentPeriod(std::uint16_t flags, const std::int32_t (&periods)[4])
{
  // The match is on the whole masked value, so flags with two rate bits, such as 0x0C, take the
  // default of 2 steps, as do flags with none. For commands 0x10 gives 10 steps, 0x08 gives 25,
  // and 0x04 and 0x20 both give 50.
  switch (flags & ANIM_RATE_MASK)
  {
  case 0x04: return periods[2];
  case 0x08: return periods[1];
  case 0x10: return periods[0];
  case 0x20: return periods[3];
  default: return 2;
  }
}

// Commands' periods in the order of the arguments' table.
constexpr std::int32_t COMMAND_PERIODS[4] = {10, 25, 50, 50};

bool isSendStep(std::int32_t updateCount, std::int32_t period)
{
  // Counting from 1 makes the first step a send step: period 10 sends at 1, 11 and 21. The test
  // for a positive period comes first and keeps the modulo from dividing by zero.
  return period > 0 && (updateCount - 1) % period == 0;
}

// Whether this step is a send step of a value's rate class, worked out once per class a body
// uses rather than once per value.
class CRateSteps
{
public:
  CRateSteps(std::int32_t updateCount, const std::int32_t (&periods)[4])
    : m_iUpdateCount(updateCount), m_Periods(periods)
  {
  }
  bool isDue(std::uint16_t flags)
  {
    // The rate bits shifted down by two index the table, 0x04 at 1 and 0x20 at 8; -1 means not
    // worked out yet. The answers hold for one update count, so an instance must not be kept for
    // the next step.
    std::int8_t& due = m_Due[(flags & ANIM_RATE_MASK) >> 2];
    if (due < 0)
      due = isSendStep(m_iUpdateCount, argumentPeriod(flags, m_Periods)) ? 1 : 0;
    return due != 0;
  }

private:
  std::int32_t m_iUpdateCount;
  const std::int32_t (&m_Periods)[4];
  std::int8_t m_Due[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

float limitUnit(float value)
{
  return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Reads the id from the upper 16 bits, the value from the low 14 and the smoothing from bits 15
// and 14, bit 15 winning. A low half of 0xA000 holds 8192, thus about 0.50003 with linear
// smoothing. The rate bits are not in the word.
SAnimationVal unpackArgument(std::uint32_t word)
{
  SAnimationVal value;
  value.m_iId = std::int32_t(word >> 16);
  value.setValue(float(word & 0x3FFF) * (1.0f / 16383.0f));
  value.m_uFlags = (word & 0x8000) ? ANIM_SMOOTH_LINEAR : (word & 0x4000) ? ANIM_SMOOTH_CYCLIC : 0;
  return value;
}

// Entries gathered in a buffer on the writer's stack, each a copy of a size known when compiling
// (a buffer of small entries read back in wider chunks stalls on store forwarding), and sent from
// there: the channel's packet takes only the serial. A batch that reached LIMIT bytes goes out
// and a new one starts.
template <int LIMIT>
class TPacketBatch
{
public:
  // The largest entry; a packet holds at most LIMIT − 1 + MAX_ENTRY bytes.
  static constexpr int MAX_ENTRY = 8;

  TPacketBatch(CPhysicsBody& body, const CNetSimulated::SChannel& channel) : m_Body(body), m_Channel(channel) {}
  template <int SIZE>
  void add(const void* bytes)
  {
    static_assert(SIZE <= MAX_ENTRY);
    std::memcpy(m_pAt, bytes, SIZE);
    m_pAt += SIZE;
    if (m_pAt - m_Bytes >= LIMIT)
      sendBatch();
  }
  // Must be called after the last add: there is no destructor to send the rest, while the writer's
  // records already count those entries as sent.
  void finish()
  {
    if (m_pAt != m_Bytes)
      sendBatch();
  }

private:
  void sendBatch()
  {
    m_Body.sendPayload(m_Channel, m_Bytes, std::size_t(m_pAt - m_Bytes), NET_TARGET_ALL, CNetSimulated::DELIVERY_MS);
    m_pAt = m_Bytes;
  }

  CPhysicsBody& m_Body;
  const CNetSimulated::SChannel& m_Channel;
  std::uint8_t* m_pAt = m_Bytes;
  std::uint8_t m_Bytes[LIMIT - 1 + MAX_ENTRY];
};

// Writes a section as a 32-bit byte count and then the coded data, the form takeSection reads. The
// size is known only after encoding, and the data is taken before the coder is closed.
template <class T, class Coder>
void addSection(CNetPacket* packet, Coder& coder, const T* values, std::uint32_t count)
{
  coder.open();
  coder.encode(values, count);
  const std::uint32_t bytes = std::uint32_t(coder.getDataSize());
  addField(packet, bytes);
  packet->add(int(bytes), coder.getData());
  coder.close();
}

// The decoded count of one section; false when the byte count runs past the packet.
template <class T, class Coder>
bool takeSection(CNetPacket* packet, Coder& coder, T* values, std::uint32_t& count, std::uint32_t& bytes,
                 std::vector<std::uint8_t>& raw)
{
  count = 0;
  // The count comes from the network, so it is checked against what is left before the buffer is
  // grown to it.
  if (!takeField(packet, bytes) || bytes > std::uint32_t(packet->remaining()))
    return false;
  raw.resize(bytes);
  packet->take(int(bytes), raw.data());
  if (bytes == 0)
    return true;
  coder.open(raw.data(), std::int32_t(bytes));
  count = coder.decode(values, SECTION_CAPACITY);
  coder.close();
  return true;
}
} // namespace

// Walks the list with one record per replicated entry, matched by position. Rated values that
// moved go into the batch on their send step; states are gathered by record index and coded after
// the loop, if any of them calls for a snapshot.
void CPhysicsBody::writeAnimationPacket(const CQuickVector<SAnimationVal>& list)
{
  SReplicationScratch& s = scratch();
  s.m_Snapshot.clear();
  const SChannel& channel = getChannel(CH_ARGUMENTS);
  bool snapshot = false;
  if (channel.m_pPacket)
  {
    TPacketBatch<ARG_PACKET_BYTES> batch(*this, channel);
    const bool stateStep = isSendStep(m_UpdateCount, m_ArgStatePeriod);
    CRateSteps rates(m_UpdateCount, m_ArgPeriods);
    int i = 0;
    for (const SAnimationVal& entry : list)
    {
      if (!(entry.m_uFlags & REPLICATED))
        continue;
      // Records are matched by order, so a different id cuts the table here and later entries get
      // new records too. If ids 5, 7, 9 become 5, 9, record 1 is remade for 9 and the old third
      // one goes.
      if (i >= m_SmoothedArgs.size() || m_SmoothedArgs[i].m_Val.m_iId != entry.m_iId)
      {
        m_SmoothedArgs.resize(i + 1);
        SSmoothedArg& fresh = m_SmoothedArgs[i];
        fresh.m_Val = SAnimationVal{};
        fresh.m_Val.m_iId = entry.m_iId;
        fresh.m_Val.m_uFlags = entry.m_uFlags;
        fresh.m_Val.setValue(entry.getValue() + NEW_RECORD_OFFSET);
        fresh.m_Val.m_iExtra = CPhysicsBody::m_uDefaultStateCnt;
        fresh.m_iSendStep = -1;
      }
      SSmoothedArg& record = m_SmoothedArgs[i++];
      const bool rated = entry.m_uFlags & ANIM_RATE_MASK;
      if (rated && rates.isDue(entry.m_uFlags))
      {
        const float v = limitUnit(entry.getValue());
        // Compared with the last value sent, not with the last step's, so slow drift adds up until
        // it passes the threshold: after 0.500, 0.504 is held back and 0.506 goes.
        if (std::abs(v - record.m_Val.getValue()) > ARG_THRESHOLD)
        {
          record.m_Val.m_uPrevValue = record.m_Val.m_uValue;
          record.m_Val.setValue(v);
          record.m_iSendStep = m_UpdateCount;
          const std::uint32_t word = packArgumentWord(entry.m_iId, v, entry.m_uFlags);
          batch.add<sizeof(word)>(&word);
        }
      }
      if (!(entry.m_uFlags & ANIM_SNAPSHOT) || !stateStep)
        continue;
      if (rated)
      {
        // Still for long enough: once more in a snapshot, under a new counter.
        if (record.m_iSendStep >= 0 && m_UpdateCount - record.m_iSendStep > SETTLE_STEPS)
        {
          // A value sent at step 200 gets here at the first state step from 301 on. The -1 keeps
          // it from being repeated until it is sent anew. The snapshot carries the record's value,
          // the one last sent.
          record.m_iSendStep = -1;
          // The first advance gives (255 + 1) % 128 = 0, then 1, up to 127 and 0 again. A changed
          // counter is what makes the reader apply the entry.
          record.m_Val.m_iExtra = (record.m_Val.m_iExtra + 1) % COUNTER_WRAP;
          s.m_Snapshot.insert(entry.m_iId, i - 1);
          snapshot = true;
        }
        continue;
      }
      const float v = limitUnit(entry.getValue());
      // Inserted before the change test, so when one unrated state moves, the snapshot carries all
      // of them. Their counter is not advanced here.
      s.m_Snapshot.insert(entry.m_iId, i - 1);
      if (std::abs(v - record.m_Val.getValue()) > ARG_THRESHOLD)
      {
        record.m_Val.m_uPrevValue = record.m_Val.m_uValue;
        record.m_Val.setValue(v);
        snapshot = true;
      }
    }
    batch.finish();
  }
  const SChannel& states = getChannel(CH_ARGUMENT_STATES);
  if (snapshot && states.m_pPacket)
  {
    const std::uint32_t n = std::uint32_t(s.m_Snapshot.size());
    for (std::uint32_t k = 0; k < n; ++k)
    {
      const SSmoothedArg& record = m_SmoothedArgs[s.m_Snapshot.valueAt(int(k))];
      s.m_Ids[k] = std::uint16_t(record.m_Val.m_iId);
      s.m_Values[k] = std::uint16_t(limitUnit(record.m_Val.getValue()) * 65535.0f);
      s.m_Flags[k] = std::uint8_t(record.m_Val.m_uFlags);
      s.m_Counters[k] = std::uint8_t(record.m_Val.m_iExtra);
    }
    CNetPacket* packet = states.m_pPacket;
    packet->open();
    // The reader takes the sections in this order, ids, values, flags, counters, and nothing in
    // the packet names them.
    addSection(packet, s.m_IdCoder, s.m_Ids.data(), n);
    addSection(packet, s.m_ValueCoder, s.m_Values.data(), n);
    addSection(packet, s.m_ByteCoder, s.m_Flags.data(), n);
    addSection(packet, s.m_ByteCoder, s.m_Counters.data(), n);
    packet->close();
    send(states, NET_TARGET_ALL, DELIVERY_MS);
    // Each snapshot doubles the wait for the next up to the limit: from 10 with a limit of 50 it
    // goes 20, 40, 50.
    m_ArgStatePeriod = std::min(2 * m_ArgStatePeriod, m_ArgPeriods[2]);
    m_ArgStateStamp = m_UpdateCount;
  }
  if (m_UpdateCount - m_ArgStateStamp > SETTLE_STEPS)
    m_ArgStatePeriod = m_ArgPeriods[1];
}

// Only queues the words; receiveNetArguments applies them later, together with those of the state
// packets and in order of arrival.
bool CPhysicsBody::onAnimationPacket(CNetPacket* packet)
{
  const int n = packet ? packet->size() / 4 : 0;
  if (n > MAX_ARG_WORDS)
    return true;
  for (int k = 0; k < n; ++k)
  {
    std::uint32_t word = 0;
    takeField(packet, word);
    m_ReceivedArgWords.push_back(word);
  }
  return true;
}

bool CPhysicsBody::onAnimationStatesPacket(CNetPacket* packet)
{
  if (!packet)
    return true;
  SReplicationScratch& s = scratch();
  std::uint32_t counts[4] = {}, bytes[4] = {};
  // Each call reads on from where the last one stopped, so a section that fails ends the reading,
  // and the packet is dropped before anything is queued.
  if (!takeSection(packet, s.m_IdCoder, s.m_Ids.data(), counts[0], bytes[0], s.m_Raw) ||
      !takeSection(packet, s.m_ValueCoder, s.m_Values.data(), counts[1], bytes[1], s.m_Raw) ||
      !takeSection(packet, s.m_ByteCoder, s.m_Flags.data(), counts[2], bytes[2], s.m_Raw) ||
      !takeSection(packet, s.m_ByteCoder, s.m_Counters.data(), counts[3], bytes[3], s.m_Raw))
    return true;
  if (counts[0] != counts[1] || counts[0] != counts[2])
  {
    CPrintf::print("Error!!! Can not parse received anim states: %i\n", int(counts[0]));
    return true;
  }
  for (std::uint32_t i = 0; i < counts[0]; ++i)
  {
    // An entry without a counter is applied as counter 255 is: always.
    const std::uint8_t counter = i < counts[3] ? s.m_Counters[i] : CPhysicsBody::m_uDefaultStateCnt;
    if (counter != CPhysicsBody::m_uDefaultStateCnt)
    {
      // The last counter is kept per id, and an entry bearing the same one again is skipped as
      // already applied. An unknown id starts at 255, which no counter in this branch equals, so
      // its first entry is applied.
      int index = m_StateCounters.find(s.m_Ids[i]);
      if (index < 0)
        index = m_StateCounters.insert(s.m_Ids[i], m_uDefaultStateCnt);
      std::uint8_t& stored = m_StateCounters.valueAt(index);
      const bool seen = stored == counter;
      stored = counter;
      if (seen)
        continue;
    }
    SAnimationVal value;
    value.m_iId = s.m_Ids[i];
    value.setValue(limitUnit(float(s.m_Values[i]) / 65535.0f));
    value.m_uFlags = s.m_Flags[i];
    m_ReceivedArgWords.push_back(packArgument(value));
  }
  CPrintf::print("Received anim states: %i (%i bytes)\n", int(counts[0]),
                 int(bytes[0] + bytes[1] + bytes[2] + bytes[3]));
  return true;
}

void CPhysicsBody::receiveNetArguments(CCommandMap& arguments)
{
  const int n = m_ReceivedArgWords.size();
  // An empty queue or one beyond 8191 words is not applied at all, yet it is cleared below either
  // way.
  if (n >= 1 && n <= MAX_RECEIVED_WORDS)
    for (std::uint32_t word : m_ReceivedArgWords)
    {
      const SAnimationVal value = unpackArgument(word);
      if (arguments.size() >= MAX_REPLICA_TABLE && arguments.find(value.m_iId) < 0)
      {
        refuseTableGrowth(getMyIndex(), "arguments");
        continue;
      }
      SAnimationVal& entry = arguments.findOrInsert(value.m_iId);
      entry.m_iId = value.m_iId;
      entry.m_uValue = value.m_uValue;
      entry.m_uFlags = value.m_uFlags;
    }
  m_ReceivedArgWords.clear();
  // What the body set itself this step wins over what arrived.
  for (const SAnimationVal& own : m_OwnArgs)
    arguments.findOrInsert(own.m_iId) = own;
}

// Keeps records by position as writeAnimationPacket does. Plain commands go as pairs on their send
// step when their bits differ from those last sent; state commands are collected on state steps
// and sent together, if one of them changed.
void CPhysicsBody::writeCommandPacket(const CCommandMap& commands)
{
  SReplicationScratch& s = scratch();
  s.m_CommandWords.clear();
  s.m_CommandWords.push_back(0);
  const bool underReplica = m_Parent && m_Parent->isNetworkReplica();
  const SChannel& channel = getChannel(CH_COMMANDS);
  bool snapshot = false;
  if (channel.m_pPacket)
  {
    TPacketBatch<COMMAND_PACKET_BYTES> batch(*this, channel);
    const bool stateStep = m_UpdateCount - m_CmdStateStamp >= m_CmdStatePeriod;
    CRateSteps rates(m_UpdateCount, COMMAND_PERIODS);
    int j = 0;
    for (int k = 0; k < commands.size(); ++k)
    {
      const SAnimationVal& entry = commands.valueAt(k);
      if (!(entry.m_uFlags & REPLICATED) || ((entry.m_uFlags & ANIM_PARENT_REPLICA) && !underReplica))
        continue;
      const std::int32_t id = commands.keyAt(k);
      bool changed = j >= m_SentCommands.size() || m_SentCommands[j].m_iId != id;
      if (changed)
      {
        m_SentCommands.resize(j + 1);
        m_SentCommands[j] = SAnimationVal{};
        m_SentCommands[j].m_iId = id;
      }
      SAnimationVal& record = m_SentCommands[j++];
      changed = changed || record.m_uValue != entry.m_uValue;
      if (entry.m_uFlags & ANIM_SNAPSHOT)
      {
        // A state command goes only in snapshots.
        if (!stateStep)
          continue;
        s.m_CommandWords.push_back(std::uint16_t(id));
        s.m_CommandWords.push_back(std::uint16_t(entry.m_uValue));
        s.m_CommandWords.push_back(std::uint16_t(entry.m_uValue >> 16));
        if (changed)
        {
          record.m_uPrevValue = record.m_uValue;
          record.m_uValue = entry.m_uValue;
          snapshot = true;
        }
        continue;
      }
      // A change between send steps stays different from the record and goes out at the next one
      // with the value it then has.
      if (!changed || !rates.isDue(entry.m_uFlags))
        continue;
      record.m_uPrevValue = record.m_uValue;
      record.m_uValue = entry.m_uValue;
      // Id and value as one word: two stores read back as one would stall the copy.
      const std::uint64_t pair = std::uint64_t(std::uint16_t(id)) | std::uint64_t(entry.m_uValue) << 16;
      // Copies the low six bytes, which on a little-endian machine are the 16-bit id and then the
      // 32-bit value, as applyCommandPairs reads them.
      batch.add<6>(&pair);
    }
    batch.finish();
  }
  const SChannel& states = getChannel(CH_COMMAND_STATES);
  if (snapshot && states.m_pPacket)
  {
    // The count includes itself: two commands make 7 words, and the reader gets (7 - 1) / 3 = 2
    // pairs.
    s.m_CommandWords[0] = std::uint16_t(s.m_CommandWords.size());
    CNetPacket* packet = states.m_pPacket;
    packet->open();
    packet->add(s.m_CommandWords.size() * int(sizeof(std::uint16_t)), s.m_CommandWords.data());
    packet->close();
    send(states, NET_TARGET_ALL, DELIVERY_MS);
    m_CmdStateStamp = m_UpdateCount;
    // From 1 the period doubles towards 32 while states keep changing.
    m_CmdStatePeriod = std::min(2 * m_CmdStatePeriod, MAX_COMMAND_STATE_PERIOD);
  }
  // Every fourth update takes one step off, so a quiet body comes from 32 back to 1 in 124
  // updates.
  if (m_UpdateCount % COMMAND_DECAY_STEPS == 0)
    m_CmdStatePeriod = std::max(m_CmdStatePeriod - 1, 1);
}

namespace
{
// False when a new id found the table at its ceiling: it was left out.
bool applyCommandPairs(CPhysicsBody::CCommandMap& commands, CNetPacket* packet, int pairs, std::uint32_t& cockpitWrites)
{
  bool whole = true;
  for (int k = 0; k < pairs; ++k)
  {
    std::uint16_t id = 0;
    std::uint32_t value = 0;
    if (!takeField(packet, id) || !takeField(packet, value))
      return whole;
    // Unsigned subtraction turns an id below the base into a huge number, so one comparison checks
    // both ends of the range.
    if (std::uint32_t(id - CPhysicsBody::COCKPIT_COMMAND_BASE) < std::uint32_t(CPhysicsBody::COCKPIT_ARG_LIMIT))
      ++cockpitWrites;
    const int index = commands.find(id);
    if (index >= 0)
    {
      SAnimationVal& entry = commands.valueAt(index);
      entry.m_uPrevValue = entry.m_uValue;
      entry.m_uValue = value;
      continue;
    }
    // Each insert shifts the sorted table: a peer naming every id would stall each step.
    if (commands.size() >= CPhysicsBody::MAX_REPLICA_TABLE)
    {
      // The loop goes on, since later pairs may name ids the table already holds.
      whole = false;
      continue;
    }
    SAnimationVal entry;
    entry.m_iId = id;
    entry.m_uValue = value;
    commands.insert(id, entry);
  }
  return whole;
}
} // namespace

void CPhysicsBody::refuseTableGrowth(std::int32_t sender, const char* table)
{
  if (!m_pWorld)
    return;
  char kind[32], text[160];
  std::snprintf(kind, sizeof(kind), "%s full", table);
  std::snprintf(text, sizeof(text), "Network object #%x holds %d %s: the new ones its owner names are refused",
                unsigned(getId()), int(MAX_REPLICA_TABLE), table);
  m_pWorld->reportPeerFault(sender, kind, text);
}

bool CPhysicsBody::onCommandPacket(CNetPacket* packet)
{
  // Each pair takes 6 bytes and a remainder is ignored: 20 bytes give 3 pairs. Unlike arguments,
  // commands are written to m_Commands right here.
  if (packet && !applyCommandPairs(m_Commands, packet, packet->size() / 6, m_uCockpitCommandWrites))
    refuseTableGrowth(packet->sender(), "commands");
  return true;
}

bool CPhysicsBody::onCommandStatesPacket(CNetPacket* packet)
{
  std::uint16_t words = 0;
  if (!packet || !takeField(packet, words))
    return true;
  // Counts of 0 and 1 both give no pairs, because integer division cuts -1 / 3 to 0.
  const int pairs = (int(words) - 1) / 3;
  // A count beyond what the packet holds drops the packet.
  if (pairs * 6 > packet->remaining())
    return true;
  CPrintf::print("Received commands states: %i\n", pairs);
  if (!applyCommandPairs(m_Commands, packet, pairs, m_uCockpitCommandWrites))
    refuseTableGrowth(packet->sender(), "commands");
  return true;
}
} // namespace SimulationSystem
