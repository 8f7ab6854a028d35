/*
 * Manages a track file: its header, the recorders that fill or play it, and the tick count. The
 * file holds a 4-byte header size, the header, then for each tick one marker byte and one chunk
 * per recorder, in the order the recorders were added. open() creates the recorders, tick() runs
 * them, and close() deletes them and rewrites the header with the final count. A short read sets
 * m_bBroken, which stops playback until rewind() or another open(). The derived factories choose
 * the recorders and add mission data, a Tacview text file or a different first playback tick.
 */
#include "recording/tracks/RecorderFactory.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/common/PackageManager.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/registry/CommonRecord.h"
#include "mission/GameMission.h"
#include "recording/tracks/AcmiText.h"
#include "recording/tracks/CameraTracker.h"
#include "recording/tracks/Recorder.h"
#include "recording/tracks/TacviewTrackers.h"
#include "recording/tracks/TrackRecorders.h"
#include "recording/tracks/TrackWorld.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

namespace SimulationSystem
{
namespace
{
constexpr std::int32_t COPY_BLOCK = 16384;
constexpr std::int32_t MAX_TRACK_LIMIT = 2000;
constexpr double FREE_SPACE_SHARE = 0.3;

// Copies a file of the package manager to a new file on disk; nothing when either side fails.
void copyPackageFile(const std::string& source, const std::string& destination)
{
  // The source is opened first, so a missing one leaves no empty file at the destination.
  std::unique_ptr<CPackageFile> input(CPackageManager::inst()->open(source));
  if (!input)
    return;
  std::FILE* output = std::fopen(destination.c_str(), "wbe");
  if (!output)
    return;
  std::vector<char> block(COPY_BLOCK);
  for (std::int32_t left = input->size(); left > 0;)
  {
    std::int32_t got = input->read(block.data(), std::min(left, COPY_BLOCK));
    if (got <= 0)
      break;
    std::fwrite(block.data(), 1, std::size_t(got), output);
    left -= got;
  }
  std::fclose(output);
}

std::string afterLastSlash(const std::string& path)
{
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that playback may join to the companion folder: no folder parts, ending within its field.
bool isPlainFileName(const char* name, std::size_t size)
{
  std::size_t length = strnlen(name, size);
  // No zero within the field means the name is unterminated, and it is refused.
  if (length == size)
    return false;
  std::string text(name, length);
  return text.find('/') == std::string::npos && text.find('\\') == std::string::npos &&
         text.find("..") == std::string::npos;
}
} // namespace

// The companion folder has the track's path without its extension: "tracks/flight01.trk" gives
// "tracks/flight01".
std::string trackFolderOf(const std::string& trackPath)
{
  std::size_t dot = trackPath.rfind('.');
  return dot == std::string::npos ? trackPath : trackPath.substr(0, dot);
}

// Pads to at least two digits: 7 gives "07", 12 stays "12" and 123 stays "123".
std::string trackFileName(const std::string& base, int count)
{
  return base + (count < 10 ? "0" : "") + std::to_string(count) + ".trk";
}

// Caps the limit at 30 percent of the free space and at MAX_TRACK_LIMIT. With 1000 MB free the cap
// is 300: a limit of 200 stays, while 500 or 0 becomes 300. With 10000 MB free the share of 3000
// is cut to 2000. A limit below 1 asks for the cap itself.
std::int32_t trackSizeLimit(std::int32_t limit, std::int64_t freeMegabytes)
{
  const std::int64_t share = std::int64_t(FREE_SPACE_SHARE * double(freeMegabytes));
  const std::int32_t most = std::int32_t(std::clamp<std::int64_t>(share, 0, MAX_TRACK_LIMIT));
  return limit < 1 || limit > most ? most : limit;
}

// Frees what is still held but does not update the header; a finished track needs close() for its
// tick count and data offset.
CRecorderFactory::~CRecorderFactory()
{
  for (CRecorder* recorder : m_Recorders)
    delete recorder;
  if (m_pWrite)
    std::fclose(m_pWrite);
  if (m_pRead)
    std::fclose(m_pRead);
}

void CRecorderFactory::deleteRecorders()
{
  // Clearing removes replay objects, whose removal the world reports back to this factory: the
  // list is emptied first, so no report reaches a recorder being deleted.
  std::vector<CRecorder*> recorders;
  recorders.swap(m_Recorders);
  for (CRecorder* recorder : recorders)
  {
    // clear() has to precede the delete, since the recorder's destructor neither releases trackers
    // nor removes their replay objects from the world.
    recorder->clear();
    delete recorder;
  }
}

// Needs the recorders to exist already, because their number goes into the header. The tick count
// is still 0 at this point and close() sets the final one.
void CRecorderFactory::fillHeader(STrackHeader& header)
{
  header.m_uVersion = std::uint32_t(getVersion());
  header.m_uTickCount = std::uint32_t(m_iRecordedTicks);
  header.m_uRecorderCount = std::uint8_t(m_Recorders.size());
}

void CRecorderFactory::writeHeader(const void* header, std::int32_t size)
{
  // Kept so that close() rewrites exactly as many bytes as were written here.
  m_iHeaderSize = size;
  if (!m_pWrite)
    return;
  writeBytes(&size, sizeof(size));
  writeBytes(header, size);
}

bool CRecorderFactory::open(const char* path, bool forReading)
{
  close();
  m_iTick = 0;
  m_iRecordedTicks = 0;
  // A stored header may be shorter than this class's; the fields it lacks then read as zero and
  // not as values of the previous track.
  std::memset(static_cast<void*>(&getHeader()), 0, std::size_t(getHeaderSize()));
  m_sPath = path ? path : "";
  m_bBroken = false;
  bool opened = forReading ? openForReading(m_sPath.c_str()) : openForWriting(m_sPath.c_str());
  if (!opened)
    m_sPath.clear();
  return isOpen();
}

bool CRecorderFactory::openForReading(const char* path)
{
  m_pRead = std::fopen(path, "rbe");
  if (!m_pRead)
    return false;
  std::fseek(m_pRead, 0, SEEK_END);
  // getBytesLeft() measures against this size, which lets readers refuse lengths that run past the
  // end.
  m_iReadSize = std::ftell(m_pRead);
  std::fseek(m_pRead, 0, SEEK_SET);
  std::int32_t size = 0;
  // A negative or oversized header, a short one, another version or more recorders than this
  // class makes: not a track of this kind.
  bool valid = readBytes(&size, sizeof(size)) == sizeof(size) && size >= 0 && size <= getHeaderSize() &&
               readBytes(&getHeader(), size) == size && std::int32_t(getHeader().m_uVersion) == getVersion() &&
               acceptHeader();
  if (valid)
  {
    m_iHeaderSize = size;
    m_iRecordedTicks = std::int32_t(getHeader().m_uTickCount);
    createRecorders();
    // Can be checked only now, when the recorders of this class exist. A track with fewer
    // recorders is accepted, and tickRecorders() then runs just the first ones.
    valid = getStoredRecorderCount() <= std::int32_t(m_Recorders.size());
  }
  if (!valid)
  {
    // Undoes the partial opening: recorders, file handle, header and path.
    close();
    return false;
  }
  for (CRecorder* recorder : m_Recorders)
    recorder->prepareRead();
  return true;
}

bool CRecorderFactory::openForWriting(const char* path)
{
  m_pWrite = std::fopen(path, "wbe");
  if (!m_pWrite)
    return false;
  // The recorders come before fillHeader(), which counts them.
  createRecorders();
  fillHeader(getHeader());
  writeHeader(&getHeader(), getHeaderSize());
  for (CRecorder* recorder : m_Recorders)
    recorder->prepareWrite();
  // Taken after prepareWrite(), so whatever that writes lies ahead of the first tick. The header
  // already on disk lacks this offset until close() rewrites it; rewind() seeks to it.
  getHeader().m_uDataOffset = std::uint32_t(tell());
  return true;
}

void CRecorderFactory::close()
{
  if (!isOpen())
    return;
  // Done while the file is still open. fillHeader() must not run after this, as it would store a
  // recorder count of 0.
  deleteRecorders();
  if (m_pRead)
    std::fclose(m_pRead);
  if (m_pWrite)
  {
    // Skips the 4-byte size word and overwrites the header in place.
    seek(4);
    getHeader().m_uTickCount = std::uint32_t(m_iRecordedTicks);
    writeBytes(&getHeader(), m_iHeaderSize);
    std::fclose(m_pWrite);
  }
  m_pRead = nullptr;
  m_pWrite = nullptr;
  m_iTick = 0;
  m_iRecordedTicks = 0;
  m_bBroken = false;
  std::memset(static_cast<void*>(&getHeader()), 0, std::size_t(getHeaderSize()));
  m_sPath.clear();
}

bool CRecorderFactory::tick()
{
  // Writing goes on without a tick limit, while playback ends at the recorded count or at the
  // first broken tick.
  if (!m_pWorld || (!m_pWrite && (!m_pRead || m_bBroken || m_iTick >= m_iRecordedTicks)))
    return false;
  // Raised before the recorders run, so they see the first tick as 1.
  ++m_iTick;
  if (!tickRecorders())
  {
    m_bBroken = true;
    return false;
  }
  return true;
}

bool CRecorderFactory::tickRecorders()
{
  const std::int32_t count = getStoredRecorderCount();
  for (std::int32_t i = 0; i < count && i < std::int32_t(m_Recorders.size()); ++i)
  {
    CRecorder* recorder = m_Recorders[std::size_t(i)];
    if (!recorder)
      continue;
    if (m_pWrite)
    {
      // Reading consumes this byte but does not check its value; it must be written for each chunk
      // all the same, or the following bytes shift by one.
      std::uint8_t marker = 0;
      writeBytes(&marker, 1);
      recorder->writeTick();
      continue;
    }
    std::uint8_t marker = 0;
    // m_bBroken is tested as well, to catch a short read that the recorder did not report.
    if (readBytes(&marker, 1) != 1 || !recorder->readTick() || m_bBroken)
      return false;
  }
  // Also a track without recorders counts its ticks.
  if (m_pWrite)
    m_iRecordedTicks = m_iTick;
  return true;
}

// Keeps the file and the recorders, drops their replay objects and goes back to the first tick.
// This also lifts m_bBroken, so a track that failed midway can play again from the start.
void CRecorderFactory::rewind()
{
  if (!m_pRead || m_pWrite)
    return;
  for (CRecorder* recorder : m_Recorders)
    recorder->resetPlayback();
  m_iTick = 0;
  m_bBroken = false;
  seek(std::int32_t(getHeader().m_uDataOffset));
}

void CRecorderFactory::onObjectRemoved(std::int32_t id)
{
  if (!isOpen())
    return;
  for (CRecorder* recorder : m_Recorders)
    recorder->onObjectRemoved(id);
}

// The factory owns the recorder from here on. The order of these calls fixes the order of the
// chunks, so writing and reading must add the same kinds in the same order.
void CRecorderFactory::addRecorder(CRecorder* recorder)
{
  m_Recorders.push_back(recorder);
  recorder->onAdded();
}

// Any short read marks the track broken, even when the caller ignores the result. A request for 0
// bytes returns 0 and marks nothing.
std::int32_t CRecorderFactory::readBytes(void* buffer, std::int32_t n)
{
  if (!m_pRead || n < 0)
    return 0;
  std::int32_t got = std::int32_t(std::fread(buffer, 1, std::size_t(n), m_pRead));
  if (got != n)
    m_bBroken = true;
  return got;
}

std::int32_t CRecorderFactory::writeBytes(const void* data, std::int32_t n)
{
  if (!m_pWrite || n <= 0)
    return 0;
  // Only the simulation thread writes a track: the stream's lock is not needed.
  return std::int32_t(fwrite_unlocked(data, 1, std::size_t(n), m_pWrite));
}

std::int32_t CRecorderFactory::tell() const
{
  std::FILE* file = m_pWrite ? m_pWrite : m_pRead;
  return file ? std::int32_t(std::ftell(file)) : 0;
}

void CRecorderFactory::seek(std::int32_t offset)
{
  if (std::FILE* file = m_pWrite ? m_pWrite : m_pRead)
    std::fseek(file, offset, SEEK_SET);
}

std::int64_t CRecorderFactory::getBytesLeft() const
{
  // Clamped at 0, and also 0 when no file is being read.
  return m_pRead ? std::max<std::int64_t>(m_iReadSize - std::ftell(m_pRead), 0) : 0;
}

std::int64_t CRecorderFactory::getWrittenSize() const
{
  return m_pWrite ? std::int64_t(std::ftell(m_pWrite)) : 0;
}

void CRecorderFactorySim::createRecorders()
{
  // Chunks carry no recorder type: position alone matches them, so a new recorder belongs at the
  // end.
  addRecorder(new CPhysicsRecorder(this));
  addRecorder(new CMissionRecorder(this));
  addRecorder(new CHandlerRecorder(this));
}

bool CRecorderFactorySim::acceptHeader()
{
  return isPlainFileName(m_Header.m_sMissionName, sizeof(m_Header.m_sMissionName));
}

void CRecorderFactorySim::fillHeader(STrackHeader& header)
{
  CRecorderFactory::fillHeader(header);
  m_Header.m_uFlag = m_uHeaderFlag;
  CGameMission* mission = m_pWorld ? m_pWorld->getMission() : nullptr;
  // Without a mission the name and both dates keep the zeros that open() set.
  if (!mission)
    return;
  MissionManagerSpace::MissionManager* manager = m_pWorld->getMissionManager();
  const std::string missionPath = manager ? manager->getMissionFile() : std::string();
  const std::string name = afterLastSlash(missionPath);
  if (!missionPath.empty())
    copyMissionFiles(trackFolderOf(m_sPath), missionPath);
  // Cut to 127 characters so that the field keeps its zero.
  strcpy_t(m_Header.m_sMissionName, name.c_str(), sizeof(m_Header.m_sMissionName));
  m_Header.m_sMissionName[sizeof(m_Header.m_sMissionName) - 1] = 0;
  const dmsdate::CdmsDate& date = mission->getDate();
  m_Header.m_uMissionDay = std::uint8_t(date.GetDay());
  m_Header.m_uMissionMonth = std::uint8_t(date.GetMonth());
  m_Header.m_uMissionYear = std::uint16_t(date.GetYear());
  // One byte each for hour, minute and second: 13:45:30 becomes 13 * 65536 + 45 * 256 + 30 =
  // 863518. The mask keeps the seconds out of the minute's byte.
  m_Header.m_uMissionTime = std::uint32_t(mission->getHour()) << 16 | std::uint32_t(mission->getMinute()) << 8 |
                            (std::uint32_t(std::int32_t(mission->getSecond())) & 0xFFu);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  m_Header.m_uLocalDay = std::uint8_t(local.tm_mday);
  // tm_mon counts from 0 and tm_year from 1900.
  m_Header.m_uLocalMonth = std::uint8_t(local.tm_mon + 1);
  m_Header.m_uLocalYear = std::uint16_t(local.tm_year + 1900);
  m_Header.m_uLocalTime = std::uint32_t(local.tm_hour) << 16 | std::uint32_t(local.tm_min) << 8 |
                          std::uint32_t(local.tm_sec);
}

void CRecorderFactorySim::copyMissionFiles(const std::string& folder, const std::string& missionPath)
{
  // Fails harmlessly when the folder exists; the result is not needed.
  mkdir(folder.c_str(), 0755);
  std::size_t dot = missionPath.rfind('.');
  // Matches the files that share the mission's base name: "m/raid.mis" gives "m/raid.*".
  std::string pattern = dot == std::string::npos ? missionPath + ".*" : missionPath.substr(0, dot + 1) + "*";
  // Every file the folder lacks is copied, also into a folder an earlier recording left.
  for (const std::string& source : CPackageManager::inst()->find(pattern.c_str()))
  {
    std::string destination = folder + "/" + afterLastSlash(source);
    if (access(destination.c_str(), F_OK) != 0)
      copyPackageFile(source, destination);
  }
}

CRecorderFactorySimTac::CRecorderFactorySimTac(ITrackWorld* world) : CRecorderFactorySim(world) {}

CRecorderFactorySimTac::~CRecorderFactorySimTac()
{
  if (m_pAcmi)
    std::fclose(m_pAcmi);
}

void CRecorderFactorySimTac::createRecorders()
{
  addRecorder(new CPhysicsRecorderTac(this));
  addRecorder(new CMissionRecorder(this));
  addRecorder(new CHandlerRecorderTac(this));
}

void CRecorderFactorySimTac::deleteRecorders()
{
  // The recorders go first, so the text file is still open to them while they are cleared.
  CRecorderFactorySim::deleteRecorders();
  if (m_pAcmi)
    std::fclose(m_pAcmi);
  m_pAcmi = nullptr;
}

// By this call fillHeader() has run, so the mission date that writeAcmiHeader() reads is set.
// close() rewrites the header through writeBytes(), which does not open the text file again.
void CRecorderFactorySimTac::writeHeader(const void* header, std::int32_t size)
{
  CRecorderFactorySim::writeHeader(header, size);
  openAcmi();
}

void CRecorderFactorySimTac::openAcmi()
{
  // No tick is numbered -1, so the first request of a frame file writes a time line.
  m_iLastFrameTick = -1;
  m_bFrameDue = false;
  if (!m_pSetting)
    m_pSetting = std::make_unique<CCommonRecord<int>>(SETTING, 0);
  if (!m_pWrite || m_pSetting->get() == 0 || !m_pWorld || !m_pWorld->isFlightDataExportAllowed())
    return;
  m_pAcmi = std::fopen(acmiPathOf(m_sPath).c_str(), "we");
  if (m_pAcmi)
    writeAcmiHeader();
}

void CRecorderFactorySimTac::writeAcmiHeader()
{
  // The mission time is unpacked as fillHeader() packed it: 863518 gives 13:45:30.
  const SSimTrackHeader& h = getSimHeader();
  std::fputs("FileType=text/acmi/tacview\nFileVersion=2.1\n", m_pAcmi);
  // The recording's start in UTC, as the "Z" says.
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char opened[80]; // six ints at their widest
  std::snprintf(opened, sizeof(opened), "%i-%.2i-%.2iT%.2i:%.2i:%.2iZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  // A track without a mission date takes its own start as the reference: a year 0 is no date.
  if (h.m_uMissionYear == 0 || h.m_uMissionMonth == 0 || h.m_uMissionDay == 0)
    std::fprintf(m_pAcmi, "0,ReferenceTime=%s\n", opened);
  else
    std::fprintf(m_pAcmi, "0,ReferenceTime=%i-%.2i-%.2iT%.2i:%.2i:%.2iZ\n", int(h.m_uMissionYear),
                 int(h.m_uMissionMonth), int(h.m_uMissionDay), int(h.m_uMissionTime >> 16),
                 int(h.m_uMissionTime >> 8 & 0xFFu), int(h.m_uMissionTime & 0xFFu));
  std::fprintf(m_pAcmi, "0,RecordingTime=%s\n", opened);
  std::fputs("0,DataRecorder=Varnak Oskelen\n0,DataSource=Varnak Oskelen\n", m_pAcmi);
  CGameMission* mission = m_pWorld->getMission();
  const SPlayerRecord* player = mission ? mission->findPlayer(mission->getLocalNetIndex()) : nullptr;
  // The stored name may fill its field without a closing zero, hence the bounded length.
  const std::string name = player ? std::string(player->m_sName, strnlen(player->m_sName, sizeof(player->m_sName))) : "";
  if (!name.empty())
    std::fprintf(m_pAcmi, "0,Author=%s\n", acmiEscape(name).c_str());
}

bool CRecorderFactorySimTac::tick()
{
  // Uses the count before the base class raises it, so frames fall on ticks 1, 1 + FRAME_TICKS and
  // so on.
  m_bFrameDue = m_iTick % FRAME_TICKS == 0;
  return CRecorderFactorySim::tick();
}

// Gives the text file when a frame is due or the caller forces it, else null. The first request in
// a tick writes the time line and later ones share it, so a tick in which nothing asks leaves no
// line. Null also comes back when no text file is open.
std::FILE* CRecorderFactorySimTac::getFrameFile(bool force)
{
  if (!force && !m_bFrameDue)
    return nullptr;
  if (m_iLastFrameTick != m_iTick)
  {
    // Tick 1 is time zero and a tick lasts 0.02 seconds, so tick 51 writes "#1.00".
    if (m_pAcmi)
      std::fprintf(m_pAcmi, "#%.2f\n", double(float(m_iTick - 1) * 0.02f));
    m_iLastFrameTick = m_iTick;
  }
  return m_pAcmi;
}

void CRecorderFactoryCameras::createRecorders()
{
  addRecorder(new CCameraRecorder(this));
}

bool CRecorderFactoryCameras::tick()
{
  if (!CRecorderFactory::tick())
    return false;
  // The first playback step after open() or rewind() reads two ticks, which keeps the cameras one
  // tick ahead of the number of calls. Recording is unaffected.
  if (isReading() && !isWriting() && m_iTick == 1)
    return CRecorderFactory::tick();
  return true;
}
} // namespace SimulationSystem
