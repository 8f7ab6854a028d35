// The airfield as the control tower of its runway: requests of the aircraft and their replies,
// the radio phrases that go with them, and the runway chart in world coordinates.
#include "interfaces/math/Vector.h"
#include "mission/Airfield.h"
#include "mission/MissionHost.h"
#include "objects/CommandMonitor.h"
#include "objects/ObjectWorld.h"

#include <cstring>
#include <vector>

namespace SimulationSystem
{
namespace
{
// A null m_sRefused does more than leave out a phrase: it also skips the runway checks and lets
// the answer echo parameter 2.
struct STowerReply
{
  std::int32_t m_iType;
  const char* m_sApproved;
  const char* m_sRefused; // null: the request is always approved
};

constexpr STowerReply TOWER_REPLIES[] = {
  {CAirfield::ATM_TAXI, "tf_taxi_approved", "tf_taxi_takeoff_denied"},
  {CAirfield::ATM_TAKEOFF, "tf_takeoff_approved", "tf_taxi_takeoff_denied"},
  {CAirfield::ATM_MISSION, "tf_mission_approved", nullptr},
  {CAirfield::ATM_APPROACH, "tf_appr_confirm", nullptr},
  {CAirfield::ATM_LANDING, "tf_land_approved", "tf_land_denied"},
  {CAirfield::ATM_LANDED, "tf_land_confirm", nullptr},
};

// Returns null for a code outside the table, and the request then goes unanswered.
const STowerReply* findReply(std::int32_t type)
{
  for (const STowerReply& reply : TOWER_REPLIES)
    if (reply.m_iType == type)
      return &reply;
  return nullptr;
}
} // namespace

// Taxiing needs just one of approach and runway to be clear, while landing needs both the runway
// and the landing path. Without a mission host the checks get an empty list of bodies.
bool CAirfield::clearRequest(std::int32_t type, std::int32_t ownId, const Vec3d& position) const
{
  auto* host = dynamic_cast<IMissionHost*>(m_pWorld);
  static const CQuickVector<CPhysicsBody*> none{};
  const auto& bodies = host ? host->getBodies() : none;
  switch (type)
  {
  case ATM_TAXI:
    return m_Runway.isApproachClear(bodies, getId(), ownId) || m_Runway.isRunwayClear(bodies, getId(), ownId);
  case ATM_TAKEOFF: return m_Runway.isTakeoffPathClear(bodies, getId(), ownId, position);
  case ATM_LANDING:
    return m_Runway.isRunwayClear(bodies, getId(), ownId) &&
           m_Runway.isLandingPathClear(bodies, getId(), ownId, position);
  default: return true;
  }
}

void CAirfield::speak(const char* phrase, std::int32_t recipient) const
{
  auto* host = dynamic_cast<IMissionHost*>(m_pWorld);
  // Damage below RADIO_HEALTH silences the radio only; the object message that answers a request
  // is still sent.
  if (host && getHealth() >= RADIO_HEALTH)
    host->sendRadioMessage(phrase, getId(), recipient, nullptr, 0, -1, nullptr, false);
}

void CAirfield::receiveObjectMessage(std::int32_t sender, const SObjectMessage& message)
{
  CStaticBlock::receiveObjectMessage(sender, message);
  // The runway checks compare world positions, so the runway must have the airfield's current
  // placement before a request is judged.
  m_Runway.setPlacement(getPlacementMatrix());
  auto* requester = m_pWorld ? dynamic_cast<CPhysicsBody*>(m_pWorld->getObject(sender)) : nullptr;
  if (message.m_iCode == ATM_CHART)
  {
    sendChart(requester);
    return;
  }
  // The checks and the radio use the root body's id, while the answer goes to the requester
  // itself. A sender that is no physics body counts as -1.
  const std::int32_t ownId = requester ? requester->getRootBody()->getId() : -1;
  if (message.m_iCode == ATM_RETURN)
  {
    speak("tf_rtb_confirm", ownId);
    return;
  }
  const STowerReply* reply = findReply(message.m_iCode);
  if (!reply)
    return;
  const Vec3d position = requester ? requester->getWorldPosition() : Vec3d{0.0, 0.0, 0.0};
  const bool cleared = !reply->m_sRefused || clearRequest(message.m_iCode, ownId, position);
  SObjectMessage answer;
  answer.m_iCode = message.m_iCode;
  answer.m_iParam1 = cleared ? 1 : 0;
  // A clearance always answers 0 for the gated requests; the others echo param 2.
  answer.m_iParam2 = cleared && reply->m_sRefused ? 0 : message.m_iParam2;
  // Replies go to physics bodies only; a sender that names none gets nothing.
  if (requester)
    sendObjectMessage(requester, answer);
  // An approved gated request has parameter 2 at 0 and is therefore spoken. A refusal is spoken
  // only if the request came with 0: a refused landing sent with 7 is answered with 0 and 7,
  // without a phrase.
  if (!reply->m_sRefused)
    speak(reply->m_sApproved, ownId);
  else if (answer.m_iParam2 == 0)
    speak(cleared ? reply->m_sApproved : reply->m_sRefused, ownId);
}

// Sends the chart points turned and moved into the world. A record holds three doubles, 24 bytes,
// followed by the kind; any bytes left up to CHART_RECORD stay zero.
void CAirfield::sendChart(CPhysicsBody* requester)
{
  if (!requester)
    return;
  const auto& chart = m_Runway.getChart();
  std::vector<std::uint8_t> data(chart.size() * CHART_RECORD, 0);
  const Mat4d world = getPlacementMatrix();
  const Vec3d origin = world.getRow3(3);
  for (std::size_t i = 0; i < chart.size(); ++i)
  {
    const auto& p = chart[i];
    // Each local coordinate scales one axis row of the placement: with unrotated axes and origin
    // (100, 0, 50), point (10, 0, 5) becomes (110, 0, 55).
    const Vec3d at = origin + world.getRow3(0) * p.x + world.getRow3(1) * p.y + world.getRow3(2) * p.z;
    const double xyz[3] = {at.x, at.y, at.z};
    std::memcpy(&data[i * CHART_RECORD], xyz, sizeof(xyz));
    std::memcpy(&data[i * CHART_RECORD + sizeof(xyz)], &p.kind, sizeof(p.kind));
  }
  SObjectMessage answer;
  answer.m_iCode = ATM_CHART;
  answer.m_iParam1 = std::int32_t(chart.size());
  answer.m_iSize = std::int32_t(data.size());
  // The data belongs to the local vector and is gone once this method returns. An empty chart is
  // still answered, with a count of 0 and a null pointer.
  answer.m_pData = data.empty() ? nullptr : data.data();
  sendObjectMessage(requester, answer);
}
} // namespace SimulationSystem
