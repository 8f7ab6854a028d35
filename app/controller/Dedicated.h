#pragma once
// The controller of an open server: a thread with an inbox (1024 bytes, posted by the window)
// and an out-queue (read by the window every 500 ms). The game types derive from it.
#include "base/Thread.h"
#include "base/ThreadBuffer.h"
#include "interfaces/common/AsyncMessageQueue.h"

#include <cstdint>
#include <string>

class CFGREADER;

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

  std::string m_sWorkingFolder;
  std::string m_sModeName = "unknown mode";
  CFGREADER* m_pSDSReader = nullptr;
};
