#pragma once
// The world's one replicated chat object (type GOT_GAMECHAT): players' text chat, system notices,
// chat-log lines and radio packets, and the server's chat log file written in parts.
#include "interfaces/common/UVarValues.h"
#include "mission/PhraseQueue.h"
#include "objects/NetSimulated.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace MissionManagerSpace
{
class Mission;
}

namespace SimulationSystem
{
class IMissionHost;
class CPhraseChunkTable;
class CPhysicsBody;
class CTurret;

// Four doubles a sender attaches to a radio message: a world point or a relative vector.
using TRadioVector = std::array<double, 4>;

// A radio request held back until its due time.
struct SDeferredRadio
{
  std::string m_sTemplate;
  std::int32_t m_iSpeaker = -1;
  std::int32_t m_iRecipient = -1;
  std::int32_t m_iRoom = 0;
  std::int32_t m_iKey = 0;
  float m_fDue = 0.0f;
  TRadioVector m_Vector{};
  bool m_bHasVector = false;
  SUVarValues m_Variables;
  bool m_bHasVariables = false;
};

// The fields of a radio packet as read back.
struct SRadioPacket
{
  std::int32_t m_iSpeaker = -1;
  std::int32_t m_iRecipient = -1;
  TRadioVector m_Vector{};
  std::string m_sVariables;
  std::string m_sTemplate;
};

class CGameChat : public CNetSimulated
{
public:
  static constexpr int CH_TEXT = 9;
  static constexpr int CH_RADIO = 10;
  static constexpr int CH_LOG = 11;
  static constexpr int CH_CREATE = 12;
  static constexpr float DEFERRED_RADIO_DELAY = 0.2f;
  // Longest time a written chat-log line stays in the file buffer, seconds of simulation.
  static constexpr float CHAT_LOG_FLUSH_SECONDS = 2.0f;

  CGameChat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);
  ~CGameChat() override;

  void update(double dt) override;
  void initNetChannels() override;

  bool sendText(const std::string& text, std::int16_t recipient);
  bool logLine(const std::string& text);
  void formatLogLine(const std::string& text);
  void openChatLog(const char* path);
  bool sendRadio(const char* name, std::int32_t speaker, std::int32_t recipient, const TRadioVector* vector,
                 const SUVarValues* variables, std::int16_t recipientIndex);
  void queueDeferredRadio(SDeferredRadio radio, float delay);
  void setLocalCoalition(std::int32_t coalition) { m_iListenerCoalition = coalition; }
  // Listens to the coalition of a country of the current mission; unchanged without a mission.
  void setLocalCountry(std::int32_t country);
  std::int32_t getLocalCoalition() const { return m_iListenerCoalition; }

  // The chat-log line of a chat record at a local time, with its line end.
  static std::string makeLogLine(const SUVarValues& record, const std::tm& local);
  // The file name of a chat-log part: ".<part>" before the base path's last '.', else appended.
  static std::string makePartPath(const std::string& base, std::int32_t part);
  // The radio packet's payload, and its fields read back (false when it ends early).
  static std::vector<std::uint8_t> makeRadioPayload(const char* name, std::int32_t speaker, std::int32_t recipient,
                                                    const TRadioVector* vector, const SUVarValues* variables);
  static bool readRadioPayload(CNetPacket& packet, SRadioPacket& out);
  // The range fraction of a radio heard at a distance by a listener at altitude y: 1 or more is
  // out of range (150 km at or above 2000 m, 75 km at sea level).
  static float radioRangeFraction(double distance, double altitude);

  std::FILE* getChatLogFile() const { return m_pChatLog; }
  std::int32_t getChatLogPart() const { return m_iChatLogPart; }
  const std::string& getChatLogPath() const { return m_sChatLogBase; }
  std::string getOpenPartPath() const { return m_pChatLog ? makePartPath(m_sChatLogBase, m_iChatLogPart) : ""; }
  const std::vector<SDeferredRadio>& getDeferredRadio() const { return m_Deferred; }
  bool isCreateSent() const { return m_bCreateSent; }
  bool isRadioDebug() const { return m_bRadioDebug; }
  // The world's locale for radio texts ("" without a host).
  const char* getLocaleName() const;
  CPhraseChunkTable* getComposer() const { return m_Composer.get(); }
  CPhraseQueue& getPhraseQueue() { return m_Queue; }
  // Range fraction of a speaker for the local listener body, and the two seeds of its position;
  // all 0 without a listener, untouched without a mission.
  void getReceptionParams(const SRadioSpeakerInfo& speaker, float& range, std::int32_t& seed, float& floatSeed);
  // The position number of a turret on its carrier: the number of its link there; 0 without one.
  static std::uint8_t turretNumber(const CTurret& turret);
  // The radio record of an object id: a physics body of the world, else the mission's map icon of
  // that id, else cleared (id -1).
  SRadioSpeakerInfo getSpeakerInfo(std::int32_t id) const;
  // Composes a phrase in both forms; byteCount 0 when there is nothing to hear.
  void generateRadio(const char* name, std::int32_t speaker, std::int32_t recipient, const TRadioVector* vector,
                     const SUVarValues* variables, std::uint8_t (&samples)[128], std::int32_t& byteCount,
                     std::int32_t& priority, std::string& text);
  // Queues a composed phrase when this peer's listener hears the speaker.
  void receiveRadio(const std::uint8_t* samples, std::int32_t byteCount, const std::string& text,
                    std::int32_t speaker, std::int32_t priority, const char* name);
  // The sound system ended the radio sample that plays.
  void onSampleFinished() { m_Queue.onSampleFinished(); }
  float getElapsed() const { return m_fElapsed; }

  bool m_bRadioOn = true;

private:
  bool onTextPacket(CNetPacket* packet);
  bool onRadioPacket(CNetPacket* packet);
  bool onLogPacket(CNetPacket* packet);
  bool onCreatePacket(CNetPacket* packet);
  bool sendPayload(int channel, const void* data, int size, std::int16_t recipient);
  void sendCreate();
  void processDeferredRadio();
  void flushChatLog();
  // A line from another peer, as this server files it: its name and side from the sender's
  // player record, never from the line.
  std::string fromSender(const CNetPacket& packet, std::string text) const;
  // A received text or chat-log line; false for an empty packet or without a world.
  bool receiveLine(CNetPacket* packet, std::string& text) const;
  const CPhysicsBody* findListener() const;
  // The radio record of an id that only the mission's map icons know; cleared when none does.
  SRadioSpeakerInfo iconSpeakerInfo(std::int32_t id) const;
  static void setCallSign(SRadioSpeakerInfo& info, std::uint16_t word);
  static void setName(SRadioSpeakerInfo& info, const char* name);
  const MissionManagerSpace::Mission* loadedMission() const;
  std::int32_t coalitionOf(std::int32_t country) const;
  // Whether the first view lets this peer hear its own coalition's radio.
  bool viewAllowsRadio() const;

  IMissionHost* m_pHost = nullptr;
  bool m_bCreateSent = false;
  std::FILE* m_pChatLog = nullptr;
  std::int32_t m_iChatLogPart = 0;
  std::string m_sChatLogBase;
  bool m_bChatLogFailed = false;
  // When the buffered lines go to the file (elapsed time); -1 with none buffered.
  float m_fChatLogDue = -1.0f;
  std::vector<SDeferredRadio> m_Deferred;
  std::int32_t m_iListenerCoalition = 0;
  bool m_bRadioDebug = false;
  float m_fElapsed = 0.0f;
  std::unique_ptr<CPhraseChunkTable> m_Composer;
  CPhraseQueue m_Queue;
};
} // namespace SimulationSystem
