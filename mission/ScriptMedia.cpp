// What the mission script shows the players: media that every craft slot holder plays before
// the script goes on, subtitles, and the enabled state of the icons and objectives (channel 13).
#include "mission/GameMission.h"

#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/ObjectsCache.h"
#include "interfaces/net/NetPacket.h"
#include "mission/MissionHost.h"
#include "mission/MissionRecords.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace SimulationSystem
{
using namespace MissionManagerSpace;
using namespace MissionRecords;

namespace
{
// The GMM_ numbers go into messages built by makeMessage and sent to players, the MOUT_ numbers
// into postStructMessage.
constexpr std::int32_t GMM_MEDIA_START = 17;
constexpr std::int32_t GMM_MEDIA_END = 18;
constexpr std::int32_t GMM_MEDIA_STOP_ALL = 19;
constexpr std::int32_t GMM_MEDIA_DONE = 20;
constexpr std::int32_t MOUT_SUBTITLE = 0;
constexpr std::int32_t MOUT_MEDIA_START = 1;
constexpr std::int32_t MOUT_MEDIA_STOP_ALL = 3;
constexpr std::int32_t MOUT_OBJECT_STATES = 64;
// Message 17: 32 bytes of the script message from offset 21, then the media file text.
constexpr std::size_t MEDIA_FIELDS = 32;
constexpr std::size_t MEDIA_TEXT = 128;
// More records than any mission holds icons and objectives: a larger count is no state list.
constexpr std::uint32_t MAX_OBJECT_STATES = 1 << 16;

// Encodes by code point range, where shifts bind tighter than the bitwise or. U+20AC falls in the
// three-byte branch and gives E2 82 AC.
std::string toUtf8(const std::wstring& text)
{
  std::string out;
  for (wchar_t wide : text)
  {
    std::uint32_t c = std::uint32_t(wide);
    // Surrogates and values past 0x10FFFF have no UTF-8 form, so U+FFFD stands in for them and the
    // output stays valid.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      c = 0xFFFD;
    if (c < 0x80)
      out += char(c);
    else if (c < 0x800)
      out += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    else if (c < 0x10000)
      out += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    else
      out += {char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
  }
  return out;
}

// A zero flag means either that the holder answered or that the slot was empty at the start, so a
// wait begun with no occupied slot counts as answered at once.
bool allAnswered(const SMediaWait& wait)
{
  return std::all_of(std::begin(wait.m_Waiting), std::end(wait.m_Waiting), [](std::uint8_t flag) { return flag == 0; });
}
} // namespace

// Sends the media to the players and opens a wait keyed by the entity id. receiveMediaDone clears
// the wait's flags, and checkMediaWait ends it when none is left.
void CGameMission::startMedia(const SWorldMessage& message)
{
  const std::uint16_t kind = message.get<std::uint16_t>(21);
  std::uint8_t data[MEDIA_FIELDS + MEDIA_TEXT] = {};
  std::memcpy(data, message.m_Data, MEDIA_FIELDS);
  // The buffer starts zeroed, so a shorter name is followed by zeros. A name of 128 bytes or more
  // is cut and leaves no terminator, which is why postMediaStart reads it with a bound.
  std::memcpy(data + MEDIA_FIELDS, m_sMediaFile.data(), std::min(m_sMediaFile.size(), MEDIA_TEXT));
  SMessageHolder start{makeMessage(GMM_MEDIA_START, message.m_iEntityId, kind, data, sizeof(data))};
  sendToPlayers(start.m_Message);
  SMediaWait& wait = m_MediaWaits[message.m_iEntityId];
  // Starting the same entity again discards the answers still recorded from its previous run.
  wait = SMediaWait{};
  wait.m_iKind = kind;
  // Occupancy is sampled once here: a player who takes a slot later is not waited for.
  for (int i = 0; i < m_iSlotCount; ++i)
    wait.m_Waiting[i] = m_Slots[i].m_iOccupant >= 0 ? 1 : 0;
  if (m_pHost)
    m_pHost->lockTimeScale(false);
  // The name serves one start only; left in place, it would go out with the next media too.
  m_sMediaFile.clear();
}

void CGameMission::stopAllMedia()
{
  for (std::size_t i = 0; i < m_MediaWaits.size(); ++i)
  {
    SMessageHolder stop{makeMessage(GMM_MEDIA_STOP_ALL, 0, 0, nullptr, 0)};
    sendToPlayers(stop.m_Message);
    if (m_iSlotCount == 0)
      postStructMessage(MOUT_MEDIA_STOP_ALL, nullptr, 0);
  }
  // The waits are dropped without endMediaWait, so no stop event reaches the script from here.
  m_MediaWaits.clear();
}

// Gives the script the stop event for this media. Both callers send GMM_MEDIA_END first.
void CGameMission::endMediaWait(std::int32_t mediaId, std::int32_t kind)
{
  SWorldMessage stop;
  stop.m_iEntityId = mediaId;
  stop.m_iMessageId = MSPM_EVENT_MEDIA_STOP;
  stop.m_uFromWorld = 1;
  stop.m_iArg1 = mediaId;
  stop.m_iArg2 = kind;
  transferScriptMessage(-1, nullptr, MSPM_EVENT_MEDIA_STOP, &stop);
}

void CGameMission::checkMediaWait()
{
  // Without slots no flag is ever set and allAnswered would hold at once, so that case is left to
  // receiveMediaDone.
  if (!isOwner() || m_iSlotCount == 0)
    return;
  // The counterpart of the lockTimeScale(false) in startMedia: it needs the last wait gone, so one
  // of several finished media does not trigger it.
  if (m_MediaWaits.empty())
  {
    if (m_pHost)
      m_pHost->lockTimeScale(true);
    return;
  }
  // The iterator advances by hand, because erase already returns the next element; a step in the
  // loop header would skip one.
  for (auto it = m_MediaWaits.begin(); it != m_MediaWaits.end();)
  {
    if (!allAnswered(it->second))
    {
      ++it;
      continue;
    }
    SMessageHolder ended{makeMessage(GMM_MEDIA_END, it->first, it->second.m_iKind, nullptr, 0)};
    sendToSlotHolders(ended.m_Message);
    // Must come before the erase, since the id and kind are read from the element being removed.
    endMediaWait(it->first, it->second.m_iKind);
    it = m_MediaWaits.erase(it);
  }
}

void CGameMission::sendMediaDone(std::int32_t mediaId)
{
  SMessageHolder done{makeMessage(GMM_MEDIA_DONE, mediaId, 0, nullptr, 0)};
  sendMissionMessage(ownIndex(), done.m_Message);
}

void CGameMission::receiveMediaDone(std::int32_t sender, std::int32_t mediaId)
{
  if (!isOwner())
    return;
  auto wait = m_MediaWaits.find(mediaId);
  // An answer for a wait already ended or stopped finds nothing and is ignored.
  if (wait == m_MediaWaits.end())
    return;
  if (m_iSlotCount == 0)
  {
    SMessageHolder ended{makeMessage(GMM_MEDIA_END, mediaId, wait->second.m_iKind, nullptr, 0)};
    sendMissionMessage(ownIndex(), ended.m_Message);
    endMediaWait(mediaId, wait->second.m_iKind);
  }
  // An unknown sender gives a negative index and clears nothing. A repeated answer just writes
  // zero again. Ending the wait is left to checkMediaWait.
  const std::int16_t index = findPlayerIndex(sender);
  for (int i = 0; index >= 0 && i < m_iSlotCount; ++i)
    if (m_Slots[i].m_iOccupant == index)
      wait->second.m_Waiting[i] = 0;
}

void CGameMission::postMediaStart(const SStructMessage& message)
{
  const std::int32_t kind = message.m_iParam2;
  const char* text = reinterpret_cast<const char*>(message.m_pData + MEDIA_FIELDS);
  std::string data(reinterpret_cast<const char*>(message.m_pData), MEDIA_FIELDS);
  // Kinds 0 to 3 and 5 carry the fields plus the terminated name, so "a.avi" gives 32 + 5 + 1 = 38
  // bytes. Kind 6 carries the fields alone, and other kinds post an empty payload.
  if ((kind >= 0 && kind <= 3) || kind == 5)
    data.append(text, strnlen(text, MEDIA_TEXT)).push_back('\0');
  else if (kind != 6)
    data.clear();
  postStructMessage(MOUT_MEDIA_START, data.data(), std::int32_t(data.size()), message.m_iParam1, kind);
}

void CGameMission::postSubtitle(std::int32_t subtitleId)
{
  Mission* mission = m_pMissionManager ? m_pMissionManager->getMission() : nullptr;
  if (!mission)
    return;
  std::string data;
  {
    // Held to the end of the block, while the subtitle and its text are read; the data is copied
    // out before the post.
    auto cache = m_pMissionManager->getObjectsCacheLocked();
    // An unknown id and an object of another type both end as null here, and nothing is posted.
    const auto* subtitle = dynamic_cast<const MCU_TR_Subtitle*>(mission->getPointerById(subtitleId));
    if (!subtitle)
      return;
    const SSubtitleInfo& info = subtitle->getSubtitleInfo();
    // The payload is the raw info struct, then one byte for each coalition from 0 to 4, then the
    // terminated UTF-8 text. Its reader depends on this order and on the struct's layout.
    data.assign(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int coalition = 0; coalition <= 4; ++coalition)
      data.push_back(subtitle->getCoalitions().hasCoalition(coalition) ? 1 : 0);
    data += toUtf8(mission->getLocalizationTable().getLocalizedWString(subtitle->getTextId()));
    data.push_back('\0');
  }
  postStructMessage(MOUT_SUBTITLE, data.data(), std::int32_t(data.size()), subtitleId);
}

void CGameMission::broadcastObjectStates()
{
  if (!isOwner() || !m_pMissionManager)
    return;
  // The list is rebuilt from the current objects on each call, so it is a full state and not a set
  // of changes.
  m_ObjectStates.clear();
  {
    auto cache = m_pMissionManager->getObjectsCacheLocked();
    for (int type : {MOT_ICON, MOT_OBJECTIVE})
    {
      MFastObjectIterator objects;
      cache->setupObjectIterator(objects, type);
      while (const auto* node = dynamic_cast<const MCUObject*>(objects.next()))
      {
        SObjectState state;
        state.m_iObjectId = node->getId();
        state.m_bEnabled = node->getEnabled() ? 1 : 0;
        m_ObjectStates.push_back(state);
      }
    }
  }
  if (m_ObjectStates.empty())
    return;
  const std::uint32_t count = std::uint32_t(m_ObjectStates.size());
  postStructMessage(MOUT_OBJECT_STATES, nullptr, 0, std::int32_t(count));
  sendCodedRecords(CH_OBJECT_STATES, m_ObjectStates.data(), count, sizeof(SObjectState));
}

bool CGameMission::readObjectStates(CNetPacket* packet)
{
  std::vector<std::uint8_t> bytes;
  std::uint32_t count = 0;
  if (!takeCodedRecords(packet, sizeof(SObjectState), MAX_OBJECT_STATES, bytes, count))
    return true;
  if (count != 0)
  {
    m_ObjectStates.resize(count);
    std::memcpy(m_ObjectStates.data(), bytes.data(), bytes.size());
    if (Mission* mission = m_pMissionManager ? m_pMissionManager->getMission() : nullptr)
    {
      auto cache = m_pMissionManager->getObjectsCacheLocked();
      // Records whose id finds no translator object in this mission are skipped.
      for (const SObjectState& state : m_ObjectStates)
        if (auto* translator = dynamic_cast<MCUTranslatorObject*>(mission->getPointerById(state.m_iObjectId)))
          translator->setEnabled(state.m_bEnabled != 0);
    }
  }
  // Posted for an empty list as well, with no count, unlike the owner's post.
  postStructMessage(MOUT_OBJECT_STATES, nullptr, 0);
  return true;
}
} // namespace SimulationSystem
