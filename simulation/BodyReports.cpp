// What body steps report to the mission and the players. Bodies step on the workers, while the
// mission object and its sends belong to this thread: the reports wait in a locked queue until
// the frame hands them on after the bodies' step.
#include "effects/batch/BatchFactory.h"
#include "effects/batch/BatchHandler.h"
#include "simulation/BatchLock.h"
#include "mission/GameMission.h"
#include "objects/GameObjectFactory.h"
#include "objects/PhysicsBody.h"
#include "simulation/SimulationThread.h"

namespace SimulationSystem
{
namespace
{
// The kind decides which fields of a report the queueing method fills and which ones
// deliverBodyReports reads, so both sides change together.
enum : std::int32_t
{
  REPORT_MISSION_MESSAGE = 0,
  REPORT_SYSTEM_CHAT = 1,
  REPORT_SCRIPT_EVENT = 2,
  REPORT_LOCAL_CRAFT_STATUS = 3,
};
} // namespace

std::string CSimulationThread::getTypePath(std::uint32_t typeId) const
{
  return m_Factory ? m_Factory->getScriptPath(typeId) : std::string();
}

CFGREADER* CSimulationThread::getObjectConfig(const char* path)
{
  return m_Factory && path ? m_Factory->getConfig(path) : nullptr;
}

// The bytes are copied, so the caller may reuse its buffer at once. Null data or a size of 0 or
// less queues a message with no data.
void CSimulationThread::queueMissionMessage(std::int32_t type, const void* data, std::int32_t size,
                                            std::int32_t param1)
{
  SBodyReport report;
  report.m_iKind = REPORT_MISSION_MESSAGE;
  report.m_iType = type;
  report.m_iParam1 = param1;
  if (data && size > 0)
    report.m_Data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  // The report is complete before the lock is taken, so the copying does not hold up other
  // threads.
  std::lock_guard lock(m_BodyReportLock);
  m_BodyReports.push_back(std::move(report));
}

void CSimulationThread::queueSystemChat(const char* text, const char* type)
{
  SBodyReport report;
  report.m_iKind = REPORT_SYSTEM_CHAT;
  report.m_sText = text ? text : "";
  report.m_sChatType = type ? type : "";
  std::lock_guard lock(m_BodyReportLock);
  m_BodyReports.push_back(std::move(report));
}

// The body is kept by id, not by pointer, because it may be gone before delivery; -1 stands for no
// body.
void CSimulationThread::queueScriptEvent(std::int32_t sender, CPhysicsBody* body, const SScriptEvent& event)
{
  SBodyReport report;
  report.m_iKind = REPORT_SCRIPT_EVENT;
  report.m_iSender = sender;
  report.m_iBody = body ? body->getId() : -1;
  report.m_Event = event;
  std::lock_guard lock(m_BodyReportLock);
  m_BodyReports.push_back(std::move(report));
}

void CSimulationThread::queueLocalCraftStatus()
{
  SBodyReport report;
  report.m_iKind = REPORT_LOCAL_CRAFT_STATUS;
  std::lock_guard lock(m_BodyReportLock);
  m_BodyReports.push_back(std::move(report));
}

// Swaps the queue out under the lock and handles the reports after releasing it, so handlers can
// queue more without meeting a held lock. Such new reports wait for the next call. The delivered
// list must be empty before the swap, or old reports would return to the queue; the clear at the
// end sees to that.
void CSimulationThread::deliverBodyReports()
{
  {
    std::lock_guard lock(m_BodyReportLock);
    m_DeliveredReports.swap(m_BodyReports);
  }
  for (SBodyReport& report : m_DeliveredReports)
  {
    // Chat is handled before the mission check because it needs no mission; the other kinds are
    // dropped without one.
    if (report.m_iKind == REPORT_SYSTEM_CHAT)
    {
      postSystemChat(report.m_sText.c_str(), report.m_sChatType.c_str());
      continue;
    }
    if (!m_Mission)
      continue;
    if (report.m_iKind == REPORT_LOCAL_CRAFT_STATUS)
    {
      m_Mission->sendLocalCraftStatus();
      continue;
    }
    if (report.m_iKind == REPORT_SCRIPT_EVENT)
    {
      // An id that no longer leads to a physics body drops the event.
      auto* body = dynamic_cast<CPhysicsBody*>(getObject(report.m_iBody));
      if (body)
        m_Mission->transferScriptMessage(report.m_iSender, body, report.m_Event.m_iCode, report.m_Event);
      continue;
    }
    SStructMessage message;
    message.m_iType = report.m_iType;
    message.m_iParam1 = report.m_iParam1;
    message.m_iSize = std::int32_t(report.m_Data.size());
    // The message points into the report's own buffer, which lasts until the list is cleared
    // below, so a receiver has to copy what it keeps.
    message.m_pData = report.m_Data.empty() ? nullptr : report.m_Data.data();
    m_Mission->receiveBodyReport(message);
  }
  m_DeliveredReports.clear();
}

// Empties the waiting queue; reports already swapped out for delivery are not touched.
void CSimulationThread::dropBodyReports()
{
  std::lock_guard lock(m_BodyReportLock);
  m_BodyReports.clear();
}

float CSimulationThread::getDaylightFactor() const
{
  return m_Mission ? m_Mission->getDaylightFactor() : 1.0f;
}

// The lock is made on first use, so it does not depend on the order of static initialisation.
// Being recursive, it lets a thread that already holds it spawn or allocate again.
std::recursive_mutex& batchLock()
{
  static std::recursive_mutex lock;
  return lock;
}

// The expected size is the record size the caller is going to fill; 0 accepts any class.
SBatchObject* CSimulationThread::spawnBatchObject(const char* path, std::int32_t expectedSize)
{
  std::lock_guard lock(batchLock());
  return m_BatchFactory && path ? m_BatchFactory->spawnObject(path, expectedSize) : nullptr;
}

SBatchObject* CSimulationThread::allocateBatchObject(CBatchHandler* handler)
{
  std::lock_guard lock(batchLock());
  return handler ? handler->allocateObject() : nullptr;
}
} // namespace SimulationSystem
