#pragma once
// Process-wide entry of received object packets: to the object that holds the GID, or to the
// missing-object handler, which creates the object and lets it parse the packet.
#include "base/Functor.h"

#include <cstdint>

class CNetPacket;
class CNetObjectController;
class CNetTimer;

class CNetPacketDepot
{
public:
  // Each init replaces one handler; none is owned. Pass a typed null to clear, e.g.
  // init(static_cast<CNetTimer*>(nullptr)).
  void init(TIFunctor1<bool, CNetPacket*>* missing) { m_pMissing = missing; }
  // The deleted-object handler goes to the controller, which the depot also dispatches to.
  void init(TIFunctor1<bool, unsigned>* deleted, CNetObjectController* controller);
  void init(CNetTimer* timer) { m_pTimer = timer; }

  CNetObjectController* getController() const { return m_pController; }
  CNetTimer* getTimer() const { return m_pTimer; }

  // Hands a received packet to its object or to the missing-object handler.
  bool dispatch(CNetPacket* packet);
  bool dispatchDeleted(std::uint32_t gid);
  // A controller going away must not stay reachable.
  void forget(CNetObjectController* controller);

  std::uint64_t getMissingCalls() const { return m_uMissingCalls; }
  std::uint64_t getUnhandled() const { return m_uUnhandled; }
  // Packets dropped because their sender may not act for the object they are about.
  void countForeign() { ++m_uForeign; }
  std::uint64_t getForeignDropped() const { return m_uForeign; }

private:
  TIFunctor1<bool, CNetPacket*>* m_pMissing = nullptr;
  TIFunctor1<bool, unsigned>* m_pDeleted = nullptr;
  CNetObjectController* m_pController = nullptr;
  CNetTimer* m_pTimer = nullptr;
  std::uint64_t m_uMissingCalls = 0;
  std::uint64_t m_uUnhandled = 0;
  std::uint64_t m_uForeign = 0;
};

// The process-wide instance (never null).
struct CGNetPacketDepot
{
  static CNetPacketDepot* sm_p;
};
