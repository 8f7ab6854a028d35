#pragma once
// A seated player's aircraft whose technical-chat items are read off the world's out-queue, one
// pass at a time: each pass waits for the gate, then runs one step of the aircraft.
#include "tests/aircraft/systems/PilotControlsWorld.h"

#include "aircraft/technochat/TechnoChat.h"
#include "crew/bot/Bot.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace PlaneTest
{
struct STechnoChatItem
{
  std::int32_t m_iCode = 0;
  float m_fValue = 0.0f;
  std::int32_t m_iSize = 0;
  float m_fExtra = 0.0f;
  bool m_bData = false;
};

class TechnoChatTest : public PilotControlsTest
{
protected:
  static constexpr float STEP = 0.02f;

  // The items on the world's out-queue, in order; other records are dropped.
  std::vector<STechnoChatItem> takeItems()
  {
    SStructMessageList all;
    m_World.PeekOutMessages(all);
    std::vector<STechnoChatItem> items;
    for (SStructMessage& message : all)
    {
      if (message.m_iType == 59 && message.m_iParam1 >= 8 && message.m_iParam1 <= 664)
      {
        STechnoChatItem item;
        item.m_iCode = message.m_iParam1;
        item.m_fValue = std::bit_cast<float>(message.m_iParam2);
        item.m_iSize = message.m_iSize;
        item.m_bData = message.m_pData != nullptr;
        if (message.m_iSize == 4 && message.m_pData)
          std::memcpy(&item.m_fExtra, message.m_pData, 4);
        items.push_back(item);
      }
      message.freeData();
    }
    return items;
  }
  // One step once the gate is open again: the items of that pass.
  std::vector<STechnoChatItem> pass(CPlane* plane)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(CTechnoChat::PASS_PERIOD_MS + 5));
    return step(plane);
  }
  // One step whatever the gate says.
  std::vector<STechnoChatItem> step(CPlane* plane)
  {
    closeStep();
    plane->simulate(STEP);
    return takeItems();
  }
  // Past the first 2 s of flight-model time, whose passes clear the on/off flags of the switches.
  void warmUp(CPlane* plane)
  {
    while (plane->getFlightModelTime() < 2.0)
      step(plane);
  }
  // The items with codes first..last.
  static std::vector<STechnoChatItem> codes(const std::vector<STechnoChatItem>& items, int first, int last)
  {
    std::vector<STechnoChatItem> out;
    for (const STechnoChatItem& item : items)
      if (item.m_iCode >= first && item.m_iCode <= last)
        out.push_back(item);
    return out;
  }
  static std::vector<std::pair<int, float>> pairs(const std::vector<STechnoChatItem>& items)
  {
    std::vector<std::pair<int, float>> out;
    for (const STechnoChatItem& item : items)
      out.emplace_back(item.m_iCode, item.m_fValue);
    return out;
  }

  // The bundled fighter flown as the type (registered by registerFighterTypes), parked cold, its
  // pilot a player at the controls; on the classic fuel system alone when asked.
  CPlane* seatedOfType(int type, bool classicFuel = false)
  {
    std::ifstream in(m_Source / PLANES / "fighter_a.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string bundled = "plane_class = \"fighter_a\"";
    const std::size_t at = text.find(bundled);
    if (at == std::string::npos)
      return nullptr;
    text.replace(at, bundled.size(), "plane_class = \"t" + std::to_string(type) + "\"");
    return seatedMade(plane(classicFuel ? withoutPipeline(text) : text));
  }
  // The bundled fighter with more configuration lines, in cruise at 1000 m.
  CPlane* airborneWith(const std::string& lines)
  {
    std::ifstream in(m_Source / PLANES / "fighter_a.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CPlane* made = seatedMade(plane(text + lines));
    if (made)
    {
      made->setStartMode(0);
      made->setPosition(0.0, 1000.0, 0.0);
    }
    return made;
  }
  // The bundled aircraft with its flight model, parked cold, its pilot a player at the controls.
  CPlane* seated(const char* file) { return seatedMade(make(file)); }
  // The same in cruise at 1000 m.
  CPlane* airborne(const char* file)
  {
    CPlane* made = seatedMade(make(file));
    if (made)
    {
      made->setStartMode(0);
      made->setPosition(0.0, 1000.0, 0.0);
    }
    return made;
  }

private:
  CPlane* seatedMade(CPlane* made)
  {
    ICrewMember* pilot = made ? made->getCrewMember() : nullptr;
    if (!pilot)
      return nullptr;
    pilot->takePlayerInput();
    // As a player's spawn seats him.
    auto* bot = dynamic_cast<CBot*>(pilot->getCrewBody());
    if (!bot)
      return nullptr;
    bot->setHumanControlled(true);
    if (!made->initTVK())
      return nullptr;
    made->setStartMode(2);
    made->setMissionAngles(0.0f, 0.0f, 0.0f);
    made->setPosition(0.0, 0.0, 0.0);
    return made;
  }
};
} // namespace PlaneTest
