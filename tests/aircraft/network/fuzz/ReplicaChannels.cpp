/*
 * Builds a small world holding network images of one family, then turns raw bytes into packets for
 * them. The constructor moves into the scratch data folder, loads plane types and the class table,
 * opens an empty mission and collects the ids of the objects that are network objects. Each read()
 * looks one up by id, hands it a packet on one channel and steps the world once, so state left by
 * one input carries over to the next. The destructor undoes the setup.
 */
#include "fuzz/ReplicaChannels.h"

#include "RegisteredClasses.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/net/NetObject.h"
#include "interfaces/net/NetPacket.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"

#include <OpenThreads/ScopedLock>

using namespace SimulationSystem;

namespace
{
constexpr float CHANNEL_STEP = 0.02f;

std::vector<const char*> familyConfigs(CReplicaChannels::EFamily family)
{
  switch (family)
  {
  case CReplicaChannels::FAMILY_AIRCRAFT:
    return {"LuaScripts/WorldObjects/Planes/fighter_a.txt", "LuaScripts/WorldObjects/Planes/bomber_a.txt",
            "LuaScripts/WorldObjects/Planes/twin_a.txt"};
  case CReplicaChannels::FAMILY_CREW:
    return {"LuaScripts/WorldObjects/Bots/pilot.txt", "LuaScripts/WorldObjects/Bots/gunner.txt",
            "LuaScripts/WorldObjects/Parachutes/Canopy.txt"};
  case CReplicaChannels::FAMILY_TURRET:
    return {"LuaScripts/WorldObjects/Turrets/bomber_a_dorsal.txt", "LuaScripts/WorldObjects/Turrets/emplacement_a.txt"};
  }
  return {};
}
} // namespace

// If the mission does not load, the image list stays empty and read() returns false for whatever
// it is given.
CReplicaChannels::CReplicaChannels(EFamily family) : m_Old(std::filesystem::current_path())
{
  std::filesystem::current_path(m_Data.data());
  TVK::CAeroplane::loadPlaneTypes(TVK::CAeroplane::PLANE_TYPES_FILE);
  CGameObjectFactory::setClassTable(&registerObjectClasses);
  if (!m_World.loadEmptyMission(SNM_SINGLE, 0))
    return;
  CGameObjectFactory* factory = m_World.getFactory();
  std::int32_t sequence = 7;
  for (const char* path : familyConfigs(family))
  {
    CFGREADER* config = nullptr;
    // The owner sits in the low ten bits: sequence 7 gives (7 << 10) | 5 = 7173, the next object
    // 8197.
    CGameObject* object =
      factory->create(CGameObjectFactory::getTypeId(path), (sequence++ << 10) | OWNER, &config);
    if (!object)
      continue;
    bool added;
    {
      OpenThreads::ScopedLock<OpenThreads::Mutex> lock(m_World.getWorldMutex());
      added = m_World.addObject(object, true);
    }
    if (!added)
      continue;
    SObjectAttr attr;
    object->init(config, &attr);
    if (dynamic_cast<CNetObject*>(object))
      m_Images.push_back(object->getId());
  }
  m_World.simulateFrame(CHANNEL_STEP);
}

CReplicaChannels::~CReplicaChannels()
{
  m_World.unloadMission();
  CGameObjectFactory::setClassTable(nullptr);
  TVK::CAeroplane::clearPlaneTypes();
  // Members are destroyed after this body, so the process has left the scratch folder before
  // m_Data goes.
  std::filesystem::current_path(m_Old);
}

bool CReplicaChannels::read(const std::uint8_t* data, std::size_t size)
{
  if (size < 2 || m_Images.empty())
    return false;
  // With three images, a first byte of 0x84 picks 4 % 3 = image 1, and its top bit makes the
  // sender 6.
  auto* image = dynamic_cast<CNetObject*>(m_World.getObject(m_Images[(data[0] & 0x7F) % m_Images.size()]));
  if (!image || image->getChannelCount() == 0)
    return false;
  const int slot = data[1] % image->getChannelCount();
  SNetPacketHeader header = SNetPacketHeader::make(image->getGid(), image->getObjType(), slot, image->getChannelMode(slot));
  header.setSerial(std::uint16_t((data[0] & 0x80) ? OWNER + 1 : OWNER));
  CNetPacket packet(header, data + 2, size - 2);
  const bool taken = image->receive(&packet);
  m_World.simulateFrame(CHANNEL_STEP);
  return taken;
}
