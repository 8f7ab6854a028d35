#pragma once
// A flag or pennant hanging on another body: its flutter follows the air flowing past it, owner
// and replicas alike; channel 3 tells the replicas where it hangs and its colour. It hides for
// good once the part it hangs on is gone.
#include "objects/PhysicsBody.h"

#include <cstdint>

class CNetPacket;

namespace SimulationSystem
{
class CBanner : public CPhysicsBody
{
public:
  static constexpr int CH_ATTACHMENT = 3;
  // Parent id, site id and colour.
  static constexpr int ATTACHMENT_PACKET_SIZE = 9;
  static constexpr std::uint16_t FLUTTER_FLAGS = 128;

  CBanner(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world);

  bool init(CFGREADER* config, const SObjectAttr* attr) override;
  void initNetChannels() override;
  void setParent(CPhysicsBody* parent) override;
  void clearParent(CPhysicsBody* parent) override;
  void simulate(float step) override;
  void getAnimationState(CQuickVector<SAnimationVal>& list) const override;
  void preProcessNetworkData(float step) override;
  void processNetPosition(SWorldState&) override {}
  void receiveNetArguments(CCommandMap& arguments) override;

  void updateFlutter(float dt);
  bool onStatePacket(CNetPacket* packet);

  const float* getFlowDirection() const { return m_Flow; }
  float getPhase() const { return m_fPhase; }
  float getWave() const { return m_fWave; }
  float getColorVal() const { return m_fColorVal; }
  bool isHidden() const { return m_bHidden; }
  bool isSendPending() const { return m_bSendPending; }

private:
  void fillArguments(SAnimationVal (&values)[5]) const;
  void checkSite();
  void sendAttachment();

  std::int32_t m_Args[5] = {};
  float m_fColorVal = 0.0f;
  float m_Flow[3] = {};
  float m_fPhase = 0.0f;
  float m_fWave = 0.0f;
  bool m_bSendPending = true;
  bool m_bHidden = false;
};
} // namespace SimulationSystem
