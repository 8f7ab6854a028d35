#pragma once
// The client's registry of network objects by GID, and the road their packets leave by.
#include "base/Functor.h"
#include "base/LineThrottle.h"
#include "interfaces/net/NetTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CNetObject;

// Implemented by the client: queues packets and deletions for the hub.
class INetPacketSender
{
public:
  virtual ~INetPacketSender() = default;
  virtual bool queuePacket(const SNetPacketHeader& header, const std::uint8_t* payload, std::size_t size,
                           std::uint16_t target, int deliveryMs) = 0;
  virtual bool queueDelete(std::uint32_t gid) = 0;
};

class CNetObjectController
{
public:
  explicit CNetObjectController(INetPacketSender* sender) : m_pSender(sender) {}
  ~CNetObjectController();

  CNetObjectController(const CNetObjectController&) = delete;
  CNetObjectController& operator=(const CNetObjectController&) = delete;

  // Handler told the GID of an object whose owner deleted it (not owned; null clears).
  void init(TIFunctor1<bool, unsigned>* deleted) { m_pDeleted = deleted; }

  // Registers an object under its GID; false when another object holds that GID.
  bool attach(CNetObject* object);
  void detach(CNetObject* object);
  CNetObject* find(std::uint32_t gid) const;
  std::size_t size() const { return m_Objects.size(); }

  // The owner deleted gid: calls the handler; without one the object is only detached.
  bool onDeleted(std::uint32_t gid);

  INetPacketSender* getSender() const { return m_pSender; }

  // Text of the newest error since the last call (empty when none); reading clears it.
  std::string getError();
  void setError(std::string text) { m_sError = std::move(text); }
  // An error a peer's packet caused: of each sender and kind, at most a line a second.
  void setPeerError(int sender, const char* kind, const std::string& text);

private:
  INetPacketSender* m_pSender;
  TIFunctor1<bool, unsigned>* m_pDeleted = nullptr;
  std::unordered_map<std::uint32_t, CNetObject*> m_Objects;
  std::string m_sError;
  CLineThrottle m_PeerErrors;
};
