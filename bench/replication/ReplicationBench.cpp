// The owner's four writers for 5,000 bodies on a send step, each with 8 changing arguments and
// 4 changing commands, sent to a client that discards them, against a memcpy of the same
// fields; and the coded channel-21 snapshot of 64 arguments against zlib deflate level 1.
#include "interfaces/common/CfgReader.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacketDepot.h"
#include "objects/GameObjectTypes.h"
#include "objects/PhysicsBody.h"
#include "recording/Encoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace SimulationSystem;

namespace
{
constexpr int BODIES = 5000;
constexpr int ARGUMENTS = 8;
constexpr int COMMANDS = 4;
// A step that is a send step of every period (10, 25, 5, 50, 2) and of the state periods.
constexpr std::int32_t SEND_STEP = 51;

// Takes the place of the network: it sums the payload sizes and returns true, so the controller
// sees each packet as taken. Header sizes are not in the sum, so bytes_per_body is payload alone.
class CDiscardingSender : public INetPacketSender
{
public:
  bool queuePacket(const SNetPacketHeader&, const std::uint8_t* payload, std::size_t size, std::uint16_t, int) override
  {
    benchmark::DoNotOptimize(payload);
    m_uBytes += size;
    return true;
  }
  bool queueDelete(std::uint32_t) override { return true; }
  std::uint64_t m_uBytes = 0;
};

class CBenchBody : public CPhysicsBody
{
public:
  explicit CBenchBody(std::int32_t gid) : CPhysicsBody(gid, 0, nullptr, GOT_PLANE) {}

  bool initBody(CFGREADER& config) { return init(&config, nullptr); }
  // This step's values: every argument and command moved on.
  void change(int round, bool info)
  {
    // These go straight into the write state that writeAll and copyFields read afterwards, so
    // change has to run before either. The position moves by one unit a round in x and z; the
    // velocities are the same in each round.
    SWorldState& state = *m_WriteState;
    state.m_Position = {1000.0 + round, 50.0, 20000.0 - round};
    state.m_Velocity = {30.0f, 0.5f, -2.0f};
    state.m_AngularVelocity = {0.01f, 0.3f, 0.0f};
    // Emptied first because the loop below appends: otherwise each round would add eight more
    // arguments to the last ones.
    state.m_Animation.clear();
    for (int k = 0; k < ARGUMENTS; ++k)
    {
      SAnimationVal argument;
      argument.m_iId = 10 + k;
      // Moves by 0.07 a round and wraps below 1, so two rounds in a row never give the same value:
      // argument 2 has (7 + 26) % 100 = 33, which is 0.33, in round 1 and 0.40 in round 2.
      argument.setValue(float((round * 7 + k * 13) % 100) / 100.0f);
      argument.m_uFlags = k < 4 ? 0x0010 : 0x0012;
      state.m_Animation.push_back(argument);
    }
    for (int k = 0; k < COMMANDS; ++k)
      setCommandI(500 + k, std::uint32_t(round * 3 + k), k == 0 ? 0x0002 : 0x0010);
    // Set back each round rather than counted up, so that no round falls on a quiet step. 51 is
    // one past 50, which 10, 25, 5, 50 and 2 all divide, so it leaves remainder 1 for each period.
    m_UpdateCount = SEND_STEP;
    if (info)
      requestNetUpdate();
  }
  void writeAll()
  {
    writePositionPacket(*m_WriteState);
    writeAnimationPacket(m_WriteState->m_Animation);
    writeInfoPacket();
    writeCommandPacket(m_Commands);
  }
  // The same fields as bytes: the motion, the arguments and the commands.
  std::size_t copyFields(std::uint8_t* out) const
  {
    const SWorldState& state = *m_WriteState;
    // The write offset and, at the end, the returned byte count. The caller must provide the room,
    // as nothing here knows the size of out; memcpyReference allows 1,024 bytes a body.
    std::size_t at = 0;
    auto put = [&](const void* p, std::size_t n) {
      std::memcpy(out + at, p, n);
      at += n;
    };
    put(&state.m_Position, sizeof(state.m_Position));
    put(&state.m_Velocity, sizeof(state.m_Velocity));
    put(&state.m_AngularVelocity, sizeof(state.m_AngularVelocity));
    put(&state.m_Orientation, sizeof(state.m_Orientation));
    put(state.m_Animation.data(), std::size_t(state.m_Animation.size()) * sizeof(SAnimationVal));
    put(m_Commands.values().data(), std::size_t(m_Commands.size()) * sizeof(SAnimationVal));
    return at;
  }
};

struct SBodies
{
  explicit SBodies(int count = BODIES)
  {
    CGNetPacketDepot::sm_p->init(nullptr, &m_Controller);
    m_Config.LoadFromText("class_name = \"CBenchBody\"\n", "LuaScripts/WorldObjects/BenchBody.txt");
    for (int i = 0; i < count; ++i)
    {
      // The ids differ from bit 10 upwards and keep the low ten bits zero: i = 0 gives 5 << 10 =
      // 5120, i = 1 gives 6144.
      m_Bodies.push_back(std::make_unique<CBenchBody>(((i + 5) << 10) | 0));
      m_Bodies.back()->initBody(m_Config);
    }
  }
  ~SBodies()
  {
    // The bodies are destroyed while the depot still has the controller, and the controller is
    // withdrawn before it dies itself, so the shared depot is not left with a pointer to it.
    m_Bodies.clear();
    CGNetPacketDepot::sm_p->forget(&m_Controller);
  }
  // Declared ahead of the controller, which takes its address: members are built in this order and
  // destroyed in reverse, so the sender outlives the controller.
  CDiscardingSender m_Sender;
  CNetObjectController m_Controller{&m_Sender};
  CFGREADER m_Config;
  std::vector<std::unique_ptr<CBenchBody>> m_Bodies;
};

// bodies is the total over all iterations. The flags divide it by the measured time and invert the
// result, which gives seconds per body: 5,000 bodies in 1 ms come to 2e-7, that is 200 ns.
void perBody(benchmark::State& state, double bodies)
{
  state.SetItemsProcessed(std::int64_t(bodies));
  state.counters["ns_per_body"] =
    benchmark::Counter(bodies, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: 1 when every body also sends its info packet (a changed name, flag or centre of
// mass); the number of bodies (100 stay in the cache).
void writers(benchmark::State& state)
{
  SBodies bodies(int(state.range(1)));
  const bool info = state.range(0) != 0;
  int round = 0;
  for (auto _ : state)
  {
    // The clock stands still while the new values are set, so the row times the four writers and
    // not change.
    state.PauseTiming();
    ++round;
    for (auto& body : bodies.m_Bodies)
      body->change(round, info);
    state.ResumeTiming();
    for (auto& body : bodies.m_Bodies)
      body->writeAll();
  }
  const double items = double(state.iterations()) * double(bodies.m_Bodies.size());
  perBody(state, items);
  state.counters["bytes_per_body"] = double(bodies.m_Sender.m_uBytes) / items;
}
BENCHMARK(writers)->Args({0, BODIES})->Args({1, BODIES})->Args({0, 100})->Unit(benchmark::kMicrosecond);

void memcpyReference(benchmark::State& state)
{
  SBodies bodies;
  std::vector<std::uint8_t> buffer(BODIES * 1024);
  int round = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    ++round;
    for (auto& body : bodies.m_Bodies)
      body->change(round, false);
    state.ResumeTiming();
    std::size_t at = 0;
    for (auto& body : bodies.m_Bodies)
      at += body->copyFields(buffer.data() + at);
    // With the buffer's address given away and memory declared as touched, the optimizer has to
    // keep copies that nobody reads.
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  perBody(state, double(state.iterations()) * BODIES);
}
BENCHMARK(memcpyReference)->Unit(benchmark::kMicrosecond);

// A channel-21 snapshot of 64 arguments: ascending ids, values that repeat, two flag values,
// counters 255 and one settle counter.
struct SSnapshot
{
  SSnapshot()
  {
    for (int i = 0; i < 64; ++i)
    {
      m_Ids[i] = std::uint16_t(100 + i * 3);
      // Runs of eight share a value, broken by 65535 at each index divisible by five: 8 and 9 give
      // 4096, 10 gives 65535, 11 gives 4096 again.
      m_Values[i] = std::uint16_t(i % 5 == 0 ? 65535 : (i / 8) * 4096);
      m_Flags[i] = i % 3 == 0 ? 0x12 : 0x02;
      m_Counters[i] = i == 7 ? 3 : 255;
    }
  }
  std::uint16_t m_Ids[64];
  std::uint16_t m_Values[64];
  std::uint8_t m_Flags[64];
  std::uint8_t m_Counters[64];
};

template <class Coder, class T>
std::size_t encodeInto(Coder& coder, const T* values)
{
  // Coders are reused between blocks, so each block begins with open. Four bytes are added per
  // block, 16 for the four blocks of a snapshot.
  coder.open();
  coder.encode(values, 64);
  benchmark::DoNotOptimize(coder.getData());
  return std::size_t(coder.getDataSize()) + 4;
}

void snapshotCoders(benchmark::State& state)
{
  SSnapshot snapshot;
  CEncoderFELICS<unsigned short, unsigned long> ids;
  CEncoderRLE<unsigned short> values;
  CEncoderFELICS<unsigned char, unsigned long> bytes;
  std::size_t size = 0;
  for (auto _ : state)
    size = encodeInto(ids, snapshot.m_Ids) + encodeInto(values, snapshot.m_Values) +
           encodeInto(bytes, snapshot.m_Flags) + encodeInto(bytes, snapshot.m_Counters);
  state.counters["bytes"] = double(size);
  state.counters["raw_bytes"] = double(sizeof(SSnapshot));
}
BENCHMARK(snapshotCoders);

void snapshotZlib(benchmark::State& state)
{
  SSnapshot snapshot;
  std::vector<Bytef> out(compressBound(sizeof(SSnapshot)));
  std::size_t size = 0;
  for (auto _ : state)
  {
    // The zeroed allocator fields make zlib use its own default allocation, and must be set before
    // deflateInit. Set-up and release are inside the loop and count as part of the cost.
    z_stream stream{};
    deflateInit(&stream, 1);
    stream.next_in = reinterpret_cast<Bytef*>(&snapshot);
    stream.avail_in = sizeof(SSnapshot);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    // One call finishes the stream because the output has the size compressBound gives for this
    // input. total_out has to be read before deflateEnd.
    deflate(&stream, Z_FINISH);
    size = stream.total_out;
    deflateEnd(&stream);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(size);
  state.counters["raw_bytes"] = double(sizeof(SSnapshot));
}
BENCHMARK(snapshotZlib);
} // namespace
