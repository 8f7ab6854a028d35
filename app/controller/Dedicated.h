#pragma once
// The controller of an open server: a thread with an inbox (1024 bytes, posted by the window)
// and an out-queue (read by the window every 500 ms). The game types derive from it.
#include "base/Thread.h"
#include "base/ThreadBuffer.h"
#include "interfaces/common/AsyncMessageQueue.h"

#include <cstdint>
#include <string>

class CFGREADER;

// Inbox ids of the controller that the window posts.
enum EControllerInbox : std::int32_t
{
  CTRL_SKIP_MISSION = 1,
  CTRL_KICK = 2,
  CTRL_BAN = 3,
  CTRL_BAN_USER = 4,
  CTRL_UNBAN_ALL = 5,
  CTRL_SERVER_INPUT = 6,
  CTRL_SEND_STAT_NOW = 7,
  CTRL_CUT_CHAT_LOG = 8,
  CTRL_CHAT = 9,
};

// Out-queue record types of the controller that the window handles.
enum EControllerOut : std::int32_t
{
  SRV_LOG = 0,
  SRV_PLAYERS = 1,
  SRV_STATE = 2,
  SRV_MISSION = 3,
  SRV_TIMING = 4,
  SRV_CLOSE = 5,
  SRV_SHUTDOWN = 6,
  SRV_CANNOT_SERVE = 7, // the reason, as logged
};

class CDedicated : public CThread, public CThreadBuffer, public CAsyncMessageQueue
{
public:
  static constexpr std::uint16_t INBOX_SIZE = 1024;

  CDedicated();
  // Stops the thread and changes back to the folder current at construction.
  ~CDedicated() override;

  // One inbox message; the base does nothing.
  virtual void processMessage(std::int32_t id, const std::uint8_t* payload, std::uint32_t length) {}
  // Opens the controller's own reader on the file of the window's reader and starts the thread.
  virtual bool init(const CFGREADER* reader);
  // Stops the thread and drops the reader.
  virtual void uninit();

  const std::string& getModeName() const { return m_sModeName; }
  // The controller's own reader of the open SDS; null before init and after uninit.
  const CFGREADER* getSDSReader() const { return m_pSDSReader; }

protected:
  // Passes every inbox message to processMessage.
  bool update() override;
  // Ends the loop's wait for a post.
  void onStopRequested() override { wake(); }

  std::string m_sWorkingFolder;
  std::string m_sModeName = "unknown mode";
  CFGREADER* m_pSDSReader = nullptr;
};
