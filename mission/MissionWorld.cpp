// The mission's world setup: service objects, one world object per mission entity, the craft
// slots of the player crafts, and the operations that turn one mission object into a world object.
#include "mission/GameMission.h"

#include "collision/blocks/StaticBlock.h"
#include "effects/areas/AIPoi.h"
#include "effects/areas/InfluenceArea.h"
#include "effects/debris/StaticEmitter.h"
#include "effects/scenery/Aerostat.h"
#include "effects/scenery/AnimationOperator.h"
#include "collision/blocksarray/BlocksArray.h"
#include "mission/Airfield.h"
#include "mission/ComplexTrigger.h"
#include "mission/Flag.h"
#include "mission/MissionCameraOperator.h"
#include "mission/ReportedCraft.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/MissionHost.h"
#include "objects/Damage.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

namespace SimulationSystem
{
using namespace MissionManagerSpace;

namespace
{
constexpr const char* MOUSE_CAMERA_PATH = "LuaScripts/WorldObjects/MouseControlCameraOperator.txt";
// Made in this order; the first three are the block arrays that leave out the mission's own statics.
constexpr const char* SERVICE_PATHS[] = {
  "LuaScripts/WorldObjects/BlocksArray.txt",      "LuaScripts/WorldObjects/BridgesArray.txt",
  "LuaScripts/WorldObjects/AirfieldsArray.txt",   "LuaScripts/WorldObjects/GroundsArray.txt",
  "LuaScripts/WorldObjects/StaticExplosions.txt", "LuaScripts/WorldObjects/Terrain.txt",
  "LuaScripts/WorldObjects/BFManager.txt",        "LuaScripts/WorldObjects/Forest.txt",
  "LuaScripts/WorldObjects/TankCommandsPool.txt",
};
// Counts the leading entries of SERVICE_PATHS that setupWorld keeps as block arrays; a change to
// the order of the paths must respect it.
constexpr std::size_t BLOCK_ARRAYS = 3;
constexpr const char* CAMERA_OPERATOR_PATH = "LuaScripts/WorldObjects/CameraOperator.txt";
constexpr const char* ANIMATION_OPERATOR_PATH = "LuaScripts/WorldObjects/AnimationOperator.txt";
constexpr const char* COMPLEX_TRIGGER_PATH = "LuaScripts/WorldObjects/ComplexTrigger.txt";
constexpr const char* INFLUENCE_AREA_PATH = "LuaScripts/WorldObjects/InfluenceArea.txt";
constexpr const char* AI_POI_PATH = "LuaScripts/WorldObjects/AIPoi.txt";
constexpr const char* NO_NAME = "noname";
constexpr float CRATER_YAW_STEP = 0.00019175345f; // 2π / 32767

// A negative country means that the object's own country is used.
std::int16_t countryOf(const MissionObject& object, int country)
{
  return std::int16_t(country < 0 ? object.getCountry() : country);
}
} // namespace

// Builds the attributes on the stack and passes their address to the host. Returns null without a
// host, and callers must also expect null from the host itself.
CGameObject* CGameMission::createWorldObject(const char* path, std::int16_t country)
{
  if (!m_pHost)
    return nullptr;
  SObjectAttr attr;
  attr.m_CountryID = country;
  return m_pHost->createObject(path, 0, &attr);
}

CGameObject* CGameMission::createMouseControlCameraOperator()
{
  return createWorldObject(MOUSE_CAMERA_PATH);
}

// Builds the world in a fixed order: service objects, then a pass that collects what spawners will
// make, then a pass that creates the objects. The block arrays must exist before the last pass,
// which marks statics as removed in them.
void CGameMission::setupWorld(bool networkGame)
{
  if (!m_pMissionManager)
    return;
  auto cache = m_pMissionManager->getObjectsCacheLocked();
  MFastObjectIterator objects;
  // Slots and both entity maps start empty, because addCraftSlot and addEntityObject add to
  // whatever is there.
  m_iSlotCount = 0;
  m_EntityObjects.clear();
  m_ObjectEntities.clear();
  createMouseControlCameraOperator();
  // The block arrays leave out each static the mission makes as its own object.
  CBlocksArray* blockArrays[BLOCK_ARRAYS] = {};
  for (std::size_t i = 0; i < std::size(SERVICE_PATHS); ++i)
  {
    CGameObject* made = createWorldObject(SERVICE_PATHS[i]);
    // A failed creation, or an object of another class, leaves null here; the marking loop below
    // tests for it.
    if (i < BLOCK_ARRAYS)
      blockArrays[i] = dynamic_cast<CBlocksArray*>(made);
  }

  // A spawner may stand after its entities in the mission, so their ids are collected in a pass of
  // their own before any entity is created.
  std::set<std::int32_t> spawnedLater;
  cache->setupObjectIterator(objects, MOT_ALL);
  while (MissionObject* object = objects.next())
    if (object->getType() == MOT_SPAWNER)
      for (int id : static_cast<MCUObject*>(object)->getObjects())
        spawnedLater.insert(id);

  cache->setupObjectIterator(objects, MOT_ALL);
  while (MissionObject* object = objects.next())
  {
    const int id = object->getId();
    auto* node = dynamic_cast<MCUObject*>(object);
    switch (object->getType())
    {
    case MOT_ENTITY:
    {
      // Two ids are in play. The entity's id is the key of the entity maps and of the spawner set;
      // the id of the mission object behind it is the one the block arrays know.
      MissionObject* source = static_cast<MCU_TR_Entity*>(object)->getMissionObjectPointer();
      if (!source || spawnedLater.count(id))
        break;
      bool placed = false;
      CGameObject* made = createEntityObject(*source, id, networkGame, placed);
      // Null does not have to mean failure: a player's craft has become a slot instead and gets no
      // world object now.
      if (!made)
        break;
      if (auto* body = dynamic_cast<CPhysicsBody*>(made))
        body->setMissionObjectName(source->getName().empty() ? NO_NAME : source->getName().c_str());
      // Statics, blocks and airfields were already placed by createDamageableStatic and must not
      // be placed again.
      if (!placed)
        placeAs(made, *source);
      // The block arrays would otherwise also hold this static, and it would stand in the world
      // twice.
      if (dynamic_cast<CStaticBlock*>(made))
        for (CBlocksArray* array : blockArrays)
          if (array)
            array->markObjectRemoved(source->getId());
      // The enabled state is applied after name and place are set, so the object is complete when
      // it is switched.
      made->setEnabled(node->getEnabled());
      addEntityObject(id, made);
      break;
    }
    case MOT_CAMERA_OPERATOR:
    case MOT_ANIMATION_OPERATOR:
      // Both operators share creation, placement and registration. The casts below pick the
      // settings that fit the class actually made, so a failed cast simply leaves those settings
      // out.
      if (CGameObject* made = createWorldObject(object->getType() == MOT_CAMERA_OPERATOR ? CAMERA_OPERATOR_PATH
                                                                                             : ANIMATION_OPERATOR_PATH))
      {
        placeAs(made, *object);
        if (auto* camera = dynamic_cast<IMissionCameraOperator*>(made))
        {
          const auto& source = static_cast<const MCU_TR_CameraOperator&>(*object);
          const float* angles = source.getOrientation();
          camera->setOrientationAngles(angles[0], angles[1], angles[2]);
          camera->setFov(float(source.getFov()));
          for (int coalition : source.getCoalitions().list())
            camera->addCoalition(coalition);
        }
        if (auto* animation = dynamic_cast<CAnimationOperator*>(made))
        {
          const auto& source = static_cast<const MCU_TR_AnimationOperator&>(*object);
          const float* angles = source.getOrientation();
          animation->setOrientationAngles(angles[0], angles[1], angles[2]);
          animation->setModel(source.getConfig());
          animation->setSoundConfig(source.getSoundConfig(), source.getConfigIsFile());
        }
        addEntityObject(id, made);
      }
      break;
    case MOT_COMPLEX_TRIGGER:
    case MOT_INFLUENCE_AREA:
    case MOT_AI_POI:
    {
      // The trigger reads its own block; an area and a point take theirs here.
      const char* path = object->getType() == MOT_COMPLEX_TRIGGER   ? COMPLEX_TRIGGER_PATH
                         : object->getType() == MOT_INFLUENCE_AREA ? INFLUENCE_AREA_PATH
                                                                   : AI_POI_PATH;
      // A trigger is created with country 0; an area or a point gets the country of its mission
      // object.
      const std::int16_t country = object->getType() == MOT_COMPLEX_TRIGGER ? 0 : std::int16_t(object->getCountry());
      CGameObject* made = createWorldObject(path, country);
      if (!made)
        break;
      // The trigger is given an id to load from, while area and point are handed the mission
      // object itself. This happens before placement and enabling.
      if (auto* trigger = dynamic_cast<CComplexTrigger*>(made))
        trigger->loadFromMission(id);
      auto* area = dynamic_cast<CInfluenceArea*>(made);
      if (area)
        area->takeMissionObject(static_cast<const MCU_TR_InfluenceArea&>(*object));
      if (auto* point = dynamic_cast<CAIPoi*>(made))
        point->takeMissionObject(static_cast<const MCU_TR_AI_Poi&>(*object));
      if (auto* block = dynamic_cast<CStaticBlock*>(made))
        block->linkDamageableStatic(id);
      if (auto* body = dynamic_cast<CPhysicsBody*>(made))
        body->setMissionObjectName(object->getName().empty() ? NO_NAME : object->getName().c_str());
      placeAs(made, *object);
      // An area logs its state at each setEnabled; an enabled one has nothing to report yet.
      if (!area || !node->getEnabled())
        made->setEnabled(node->getEnabled());
      addEntityObject(id, made);
      break;
    }
    default:
      break;
    }
  }
}

// Makes the world object for the mission object behind an entity. The result is null for a
// player's craft, an unhandled type or a failed creation. Placed is set for statics, blocks and
// airfields and is otherwise left as the caller initialised it.
CGameObject* CGameMission::createEntityObject(MissionObject& source, std::int32_t entityId, bool networkGame,
                                              bool& placed)
{
  switch (source.getType())
  {
  case MOT_STATIC:
  case MOT_BLOCK:
  case MOT_AIRFIELD:
  {
    // The block places itself; the airfield's link and craft list come with its class.
    CGameObject* made = createDamageableStatic(dynamic_cast<MDamageableStatic*>(&source));
    placed = made != nullptr;
    return made;
  }
  case MOT_VEHICLE:
  case MOT_PLANE:
  {
    const auto& craft = static_cast<const MCraft&>(source);
    // A craft with AI level 0 is a player's craft in both modes. In a network game the coop start
    // flag is enough as well: a craft with that flag and AI level 2 is a slot there, but an AI
    // craft in a local game.
    const bool slot = networkGame ? craft.getCoopStart() || craft.getAILevel() == 0 : craft.getAILevel() == 0;
    if (slot)
    {
      // In a network game the slot starts empty with -1. In a local game it belongs at once to
      // player 0, the first record in m_Players.
      addCraftSlot(networkGame ? -1 : 0, source, entityId);
      return nullptr;
    }
    // Call sign, beacon channel and spotter of a static vehicle come with its class.
    if (source.getType() == MOT_VEHICLE)
      return createVehicle(static_cast<MVehicle*>(&source), -1, -1);
    return createPlane(static_cast<MPlane*>(&source), 255, -1);
  }
  case MOT_TRAIN:
    return createTrain(static_cast<MTrain*>(&source), -1);
  case MOT_EFFECT:
  {
    // A mission's effect waits stopped for its start command and stays after a run.
    CGameObject* made = createWorldObject(source.getScript().c_str());
    if (auto* emitter = dynamic_cast<CStaticEmitter*>(made))
    {
      emitter->setDestroyAtEnd(false);
      emitter->setRunning(false);
    }
    return made;
  }
  case MOT_AEROSTAT:
    return createAerostat(static_cast<MAerostat*>(&source));
  case MOT_SHIP:
    return createShip(static_cast<MShip*>(&source), -1);
  case MOT_FLAG:
  {
    CGameObject* made = createWorldObject(source.getScript().c_str(), std::int16_t(source.getCountry()));
    if (auto* flag = dynamic_cast<CFlag*>(made))
      flag->initFromMissionFlag(source.getId());
    return made;
  }
  default:
    return nullptr;
  }
}

// Takes the next free slot for a player's craft. The slot keeps both the id of the mission object
// and the id of its entity. Beyond MAX_SLOTS the craft is logged and left out, and the slots
// already taken stay as they are.
void CGameMission::addCraftSlot(std::int16_t player, const MissionObject& craft, std::int32_t entityId)
{
  if (m_iSlotCount >= MAX_SLOTS)
  {
    char text[384];
    std::snprintf(text, sizeof(text),
                  "!!! ERROR: The mission has more than %i player crafts; '%s' (object %i) gets no craft slot\n",
                  MAX_SLOTS, craft.getName().c_str(), craft.getId());
    logError(text);
    return;
  }
  SMissionSlot& slot = m_Slots[m_iSlotCount++];
  // The entry is reset first, because setupWorld rewinds the count without clearing the array.
  slot = SMissionSlot{};
  slot.m_iOccupant = player;
  slot.m_iObjectId = craft.getId();
  slot.m_iEntityId = entityId;
  // State 1 counts as playing in refreshVoteEligibility, so it has to be set before the call
  // below.
  if (player == 0 && !m_Players.empty())
    m_Players[0].m_iState = 1;
  if (player == 0 || craft.getType() == MOT_PLANE)
    refreshVoteEligibility();
}

// The two maps mirror each other: findEntityObject reads one and findObjectEntity the other, so an
// entry must be changed in both.
void CGameMission::addEntityObject(std::int32_t entityId, CGameObject* object)
{
  m_EntityObjects[entityId] = object;
  m_ObjectEntities[object] = entityId;
}

// Copies orientation and position from the mission to a physics body; an object of another kind is
// left where it is.
void CGameMission::placeAs(CGameObject* object, const MissionObject& source)
{
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  if (!body)
    return;
  const float* angles = source.getOrientation();
  body->setOrientation(angles[0], angles[1], angles[2]);
  // An aircraft places its flight model from the mission's angles.
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(object))
    aircraft->setMissionAngles(angles[0], angles[1], angles[2]);
  const double* position = source.getPosition();
  body->setPosition(position[0], position[1], position[2]);
}

// The percentage becomes a fraction, so 25 is set as 0.25. A null object, one that is not a
// physics body or one without damage is passed over, which lets callers hand in a failed creation.
void CGameMission::setDamageReporting(CGameObject* object, bool threshold, int reportPercent)
{
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  if (CDamage* damage = body ? body->getDamage() : nullptr)
  {
    damage->setDamageThreshold(threshold ? 1 : 0);
    damage->setDamageReport(float(reportPercent) * 0.01f);
  }
}

void CGameMission::markNoIcon(CGameObject* object, const std::string& name) const
{
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  // The name must begin with NOICON in capitals: NOICON_1 matches, while a shorter name such as
  // NOI does not. The flag is added to those already set.
  if (body && name.compare(0, 6, "NOICON") == 0)
    body->setInfoFlags(body->getInfoFlags() | BIF_NO_ICON);
}

// Creates the block, sets its damage reporting, places it and links it to its mission object. The
// result is null if the script does not make a static block.
CGameObject* CGameMission::createDamageableStatic(MDamageableStatic* source)
{
  if (!source)
    return nullptr;
  CGameObject* made = createWorldObject(source->getScript().c_str(), std::int16_t(source->getCountry()));
  auto* block = dynamic_cast<CStaticBlock*>(made);
  if (!block)
    return nullptr;
  setDamageReporting(block, source->getDamageThreshold(), source->getDamageReport());
  placeAs(block, *source);
  auto* airfield = dynamic_cast<CAirfield*>(block);
  auto* missionAirfield = dynamic_cast<MAirfield*>(source);
  // An airfield is linked through its own call and also takes its craft list and call sign. Both
  // the world object and the mission object must be airfields for that; otherwise the plain link
  // for damageable statics is used.
  if (airfield && missionAirfield)
  {
    airfield->linkMissionObject(source->getId());
    airfield->loadCraftList(source->getId());
    airfield->setCallSign(std::uint16_t(missionAirfield->getCallSign()), std::uint16_t(missionAirfield->getCallNum()));
  }
  else
    block->linkDamageableStatic(source->getId());
  block->setName(source->getName().c_str());
  return block;
}

// Returns false just when there is no mission manager. An id that is not a damageable static gives
// true, but nothing is set or recorded.
bool CGameMission::setStaticDamageLevel(std::int32_t missionObject, std::int16_t part, float level)
{
  if (!m_pMissionManager)
    return false;
  auto* object = dynamic_cast<MDamageableStatic*>(m_pMissionManager->getObjectByID(missionObject));
  if (!object)
    return true;
  // Other threads read the levels under the simulation's lock of the library's objects.
  if (m_pHost)
    m_pHost->lockMissionObjects();
  else
    m_pMissionManager->lockObjects();
  object->setDamageLevel(part, level);
  // The same test on m_pHost chooses the unlock as chose the lock, so the two stay paired.
  if (m_pHost)
    m_pHost->unlockMissionObjects();
  else
    m_pMissionManager->unlockObjects();
  // Keyed by object and part, so a later level for the same part replaces the earlier one.
  m_StaticDamage[{missionObject, part}] = level;
  return true;
}

// The balloon settings apply when the script makes an aerostat. Damage reporting and the icon flag
// are then set on whatever was made, and both calls tolerate null.
CGameObject* CGameMission::createAerostat(MAerostat* balloon)
{
  if (!balloon)
    return nullptr;
  CGameObject* made = createWorldObject(balloon->getScript().c_str(), std::int16_t(balloon->getCountry()));
  if (auto* aerostat = dynamic_cast<CAerostat*>(made))
  {
    aerostat->setDamageMode(balloon->getVulnerable() ? 1 : 0);
    aerostat->setEngageable(balloon->getEngageable());
    aerostat->setLimitAmmo(balloon->getLimitAmmo());
    aerostat->setDeleteAfterDeath(balloon->getDeleteAfterDeath());
    aerostat->setObservationRadius(balloon->getObservationRadius());
  }
  // Its bot's AI level comes with the bot's class.
  setDamageReporting(made, balloon->getDamageThreshold(), balloon->getDamageReport());
  markNoIcon(made, balloon->getName());
  return made;
}

CGameObject* CGameMission::createShip(MShip* ship, int country)
{
  if (!ship)
    return nullptr;
  // A country of -1, which createEntityObject passes, selects the ship's own country.
  CGameObject* made = createWorldObject(ship->getScript().c_str(), countryOf(*ship, country));
  if (!made)
    return nullptr;
  // The ship's AI and crews and its tactical code come with their classes.
  setDamageReporting(made, ship->getDamageThreshold(), ship->getDamageReport());
  markNoIcon(made, ship->getName());
  return made;
}

// Returns the head alone, so the caller names, places and registers just that. The carriages share
// its country, and their pointers are not kept.
CGameObject* CGameMission::createTrain(MTrain* train, int country)
{
  if (!train)
    return nullptr;
  const std::int16_t side = countryOf(*train, country);
  CGameObject* head = createWorldObject(train->getScript().c_str(), side);
  if (!head)
    return nullptr;
  setDamageReporting(head, train->getDamageThreshold(), train->getDamageReport());
  // Locomotive carriages leave at once and wagons couple behind the head when their classes
  // land; until then each carriage is made as its configuration says.
  for (const std::string& carriage : train->getCarriages())
    createWorldObject(carriage.c_str(), side);
  markNoIcon(head, train->getName());
  return head;
}

// Puts a static object on the ground below or above the given point, tilted to the slope. The y
// coordinate serves the height test alone: with limit 10 over ground at 100, a y of 108 is
// accepted and 112 gives null. The object then stands at ground height plus heightOffset.
MissionObject* CGameMission::placeObjectOnGround(int kind, const char* script, double x, double y, double z,
                                                 float heightOffset, float yaw, float limit)
{
  DBLandscape* landscape = m_pMissionManager ? m_pMissionManager->getDBLandscape() : nullptr;
  if (!landscape || !m_pWorld)
    return nullptr;
  float normal[4] = {};
  const double ground = landscape->getHeight(x, z, normal, 6);
  if (y - ground >= double(limit))
    return nullptr;
  // The first angle comes from the z and y parts of the ground normal, the third from its x part;
  // yaw is passed through unchanged.
  const float first = -_3DMath::Get2DAngle(normal[2], normal[1]);
  // The arc cosine gives the size of the tilt without its sign, so the sign is restored below. For
  // a normal with x 0.6 the root is 0.8 and the angle about 0.64, which becomes -0.64; for x -0.6
  // it stays 0.64. Level ground gives 0.
  float third = std::acos(std::sqrt(1.0f - normal[0] * normal[0]));
  if (normal[0] > 0.0f)
    third = -third;
  return m_pWorld->createStaticObject(kind, script, x, ground + double(heightOffset), z, first, yaw, third);
}

// Scales a random number of 0 to 32767 to a full turn in radians.
float CGameMission::randomCraterYaw() const
{
  return float(crtRandom()) * CRATER_YAW_STEP;
}

CGameObject* CGameMission::findEntityObject(std::int32_t entityId) const
{
  auto it = m_EntityObjects.find(entityId);
  return it == m_EntityObjects.end() ? nullptr : it->second;
}

// Returns 0 for an object that is not registered, which transferScriptMessage takes as a reason to
// drop the message.
std::int32_t CGameMission::findObjectEntity(const CGameObject* object) const
{
  auto it = m_ObjectEntities.find(object);
  return it == m_ObjectEntities.end() ? 0 : it->second;
}

// Accepts two sorts of id. It is tried as an entity id first, then as a mission object whose
// linked translator is the entity. The result is the id of the world object, or -1 if neither way
// leads to one, as for a craft that is still just a slot.
std::int32_t CGameMission::resolveGlobalId(std::int32_t id) const
{
  CGameObject* object = findEntityObject(id);
  if (!object && m_pMissionManager)
    if (MissionObject* source = m_pMissionManager->getObjectByID(id))
      object = findEntityObject(source->getLinkedTranslatorId());
  return object ? object->getId() : -1;
}
} // namespace SimulationSystem
