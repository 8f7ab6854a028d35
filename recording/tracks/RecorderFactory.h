#pragma once
// A recorder factory owns one track file at a time, written (recording the world) or read
// (playing it back), and the recorders that make or consume each tick's chunks. The file is a
// uint32 header size H, H bytes of header, then the tick records: per recorder a marker byte 0
// and its chunk. Integers are little-endian.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

template <class T>
class CCommonRecord;

namespace SimulationSystem
{
class CRecorder;
class ITrackWorld;

// The header every track starts with (the whole header of a camera track).
struct STrackHeader
{
  std::uint32_t m_uVersion = 0;
  std::uint32_t m_uTickCount = 0;
  std::uint8_t m_uRecorderCount = 0;
  std::uint8_t m_Zero[3] = {};
  std::uint32_t m_uDataOffset = 0;
};
static_assert(sizeof(STrackHeader) == 16);

// The world track's header.
struct SSimTrackHeader
{
  static constexpr std::size_t NAME_SIZE = 128;
  STrackHeader m_Common;
  std::uint8_t m_uFlag = 0;
  char m_sMissionName[NAME_SIZE] = {};
  std::uint8_t m_Zero[3] = {};
  // hour << 16 | minute << 8 | low 8 bits of the whole seconds.
  std::uint32_t m_uMissionTime = 0;
  // hour << 16 | minute << 8 | second.
  std::uint32_t m_uLocalTime = 0;
  std::uint8_t m_uMissionDay = 0;
  std::uint8_t m_uMissionMonth = 0;
  std::uint8_t m_uLocalDay = 0;
  std::uint8_t m_uLocalMonth = 0;
  std::uint16_t m_uMissionYear = 0;
  std::uint16_t m_uLocalYear = 0;
};
static_assert(sizeof(SSimTrackHeader) == 164 && offsetof(SSimTrackHeader, m_sMissionName) == 17 &&
              offsetof(SSimTrackHeader, m_uMissionTime) == 148 && offsetof(SSimTrackHeader, m_uMissionYear) == 160);

class CRecorderFactory
{
public:
  explicit CRecorderFactory(ITrackWorld* world) : m_pWorld(world) {}
  virtual ~CRecorderFactory();

  CRecorderFactory(const CRecorderFactory&) = delete;
  CRecorderFactory& operator=(const CRecorderFactory&) = delete;

  virtual std::int32_t getHeaderSize() const = 0;
  virtual std::int32_t getVersion() const = 0;
  virtual void createRecorders() = 0;
  virtual void deleteRecorders();
  virtual void fillHeader(STrackHeader& header);
  virtual void writeHeader(const void* header, std::int32_t size);
  // One tick: recording appends one tick record, playback consumes one. False on a closed
  // factory, at the end of the playback, or when the track is malformed (the playback ends).
  virtual bool tick();
  virtual STrackHeader& getHeader() = 0;

  // Closes any open file, then opens path; whether a file is open afterwards.
  bool open(const char* path, bool forReading);
  void close();
  // Playback back to tick 0.
  void rewind();
  void onObjectRemoved(std::int32_t id);
  void addRecorder(CRecorder* recorder);
  // n, or 0 without a file of that direction; a short read marks the playback broken.
  std::int32_t readBytes(void* buffer, std::int32_t n);
  std::int32_t writeBytes(const void* data, std::int32_t n);
  std::int32_t tell() const;
  // Bytes of the read file after its position; 0 when not reading.
  std::int64_t getBytesLeft() const;
  void seek(std::int32_t offset);

  std::int32_t getTick() const { return m_iTick; }
  std::int32_t getRecordedTicks() const { return m_iRecordedTicks; }
  std::int64_t getWrittenSize() const;
  bool isOpen() const { return m_pWrite || m_pRead; }
  bool isWriting() const { return m_pWrite != nullptr; }
  bool isReading() const { return m_pRead != nullptr; }
  const std::string& getPath() const { return m_sPath; }
  ITrackWorld* getWorld() const { return m_pWorld; }
  const std::vector<CRecorder*>& getRecorders() const { return m_Recorders; }
  // The header's recorder count as the file stores it (signed 8 bits).
  std::int32_t getStoredRecorderCount() { return std::int8_t(getHeader().m_uRecorderCount); }

protected:
  // Checks of a subclass on a header read from a file.
  virtual bool acceptHeader() { return true; }

  ITrackWorld* m_pWorld;
  std::FILE* m_pWrite = nullptr;
  std::FILE* m_pRead = nullptr;
  std::int32_t m_iTick = 0;
  std::int32_t m_iRecordedTicks = 0;
  std::int32_t m_iHeaderSize = 0;
  std::int64_t m_iReadSize = 0;
  std::string m_sPath;
  std::vector<CRecorder*> m_Recorders;
  bool m_bBroken = false;

private:
  bool openForReading(const char* path);
  bool openForWriting(const char* path);
  bool tickRecorders();
};

// The world track: the physics, mission and handler recorders.
class CRecorderFactorySim : public CRecorderFactory
{
public:
  static constexpr std::int32_t VERSION = 12;

  using CRecorderFactory::CRecorderFactory;

  std::int32_t getHeaderSize() const override { return std::int32_t(sizeof(SSimTrackHeader)); }
  std::int32_t getVersion() const override { return VERSION; }
  void createRecorders() override;
  void fillHeader(STrackHeader& header) override;
  STrackHeader& getHeader() override { return m_Header.m_Common; }
  const SSimTrackHeader& getSimHeader() const { return m_Header; }

  bool recordsHandlers() const { return m_uRecordHandlers != 0; }
  bool recordsEveryBody() const { return m_uRecordEveryBody != 0; }

protected:
  bool acceptHeader() override;

private:
  void copyMissionFiles(const std::string& folder, const std::string& missionPath);

  std::uint8_t m_uRecordHandlers = 1;
  std::uint8_t m_uRecordEveryBody = 1;
  std::uint8_t m_uHeaderFlag = 1;
  SSimTrackHeader m_Header;
};

// The world track with its ACMI flight-data export: when the startup setting
// track_record\TacviewRecord and the server's TacviewRecord switch allow it, an ACMI text file
// beside the track receives the bodies' lines, in frames every 10 ticks or forced by a line
// that must not wait.
class CRecorderFactorySimTac : public CRecorderFactorySim
{
public:
  static constexpr const char* SETTING = "track_record\\TacviewRecord";
  static constexpr std::int32_t FRAME_TICKS = 10;

  explicit CRecorderFactorySimTac(ITrackWorld* world);
  ~CRecorderFactorySimTac() override;

  void createRecorders() override;
  void deleteRecorders() override;
  void writeHeader(const void* header, std::int32_t size) override;
  bool tick() override;
  // The open ACMI file after the frame line of this tick, or null: without force only on a tick
  // with a due frame.
  std::FILE* getFrameFile(bool force);
  bool hasAcmiFile() const { return m_pAcmi != nullptr; }

private:
  void openAcmi();
  void writeAcmiHeader();

  std::unique_ptr<CCommonRecord<int>> m_pSetting;
  std::FILE* m_pAcmi = nullptr;
  std::int32_t m_iLastFrameTick = -1;
  bool m_bFrameDue = false;
};

// The camera track, one tick ahead of the world track in playback.
class CRecorderFactoryCameras : public CRecorderFactory
{
public:
  using CRecorderFactory::CRecorderFactory;

  std::int32_t getHeaderSize() const override { return std::int32_t(sizeof(STrackHeader)); }
  std::int32_t getVersion() const override { return 0; }
  void createRecorders() override;
  bool tick() override;
  STrackHeader& getHeader() override { return m_Header; }

private:
  STrackHeader m_Header;
};

// The companion folder of a world track: its path up to the last '.'.
std::string trackFolderOf(const std::string& trackPath);
// "%s%s%i.trk": the base, "0" below 10, the recording count.
std::string trackFileName(const std::string& base, int count);
// The size limit of a recording in megabytes: a limit below 1 or above min(2000, 0.3 × free)
// becomes that bound.
std::int32_t trackSizeLimit(std::int32_t limit, std::int64_t freeMegabytes);
} // namespace SimulationSystem
