// What the dogfight mission does for a player's machine: the spawn screen's lists and requests
// (the simulation's inbox 17 to 24), the craft of an accepted spawn, and the mission-library
// mirrors of crafts that the network brings.
#include "mission/DFMission.h"

#include "effects/areas/AreaRecord.h"
#include "effects/areas/InfluenceArea.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/math/3DMath.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionManager.h"
#include "mission/Airfield.h"
#include "mission/CraftSetup.h"
#include "mission/Flag.h"
#include "mission/ReportedCraft.h"
#include "mission/GameChat.h"
#include "mission/SpawnRequestManager.h"
#include "objects/Damage.h"
#include "objects/GameObjectTypes.h"
#include "objects/ObjectAttr.h"
#include "objects/ObjectWorld.h"
#include "objects/PhysicsBody.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <vector>

namespace SimulationSystem
{
using namespace MissionManagerSpace;

namespace
{
constexpr std::uint16_t DF_CLIENT_SERVICES_COMMAND_FLAGS = 2;
constexpr std::int32_t INFO_PLAYER_CRAFT = 0x01;
constexpr std::int8_t PLAYER_IN_CRAFT = 3;
// The local player's gunners aim at this level whatever the record says.
constexpr std::uint8_t LOCAL_GUNNER_AI_LEVEL = 4;

// The AI level is the record's low byte.
std::uint8_t aiLevelOf(const SAirfieldSpawnRecord& record)
{
  // For example 0x0203 gives level 3.
  return std::uint8_t(record.m_iValueA & 0xFF);
}

std::string textOf(const char* field, std::size_t size)
{
  // strnlen stops at the field's end, so a field filled to its last byte yields all its characters
  // without reading past it.
  return std::string(field, strnlen(field, size));
}

// A spawn record's text field, which a client cannot be trusted to have terminated.
template <std::size_t N>
std::string textOf(const char (&field)[N])
{
  return textOf(field, N);
}

// The packed snapshot of an airfield appended to a buffer.
void appendSnapshot(const CAirfield& airfield, std::vector<std::uint8_t>& out)
{
  // Records are appended back to back with no separator. packAirfieldSnapshot hands over a new
  // array and reports its length in size, so it is copied and then freed here with delete[].
  SAirfieldSnapshot snapshot;
  std::int32_t size = 0;
  std::uint8_t* packed = packAirfieldSnapshot(airfield.fillSnapshot(snapshot), size);
  out.insert(out.end(), packed, packed + size);
  delete[] packed;
}
} // namespace

// ---- inbox requests ---------------------------------------------------------------------

void CDFMission::requestSpawn(std::int32_t airfieldId, std::int32_t revision, std::int32_t entry, std::int32_t kind)
{
  // A player already flying cannot ask for another craft. One without a player record yet may ask,
  // so the missing record is no reason to stop.
  const SPlayerRecord* own = findPlayer(getLocalNetIndex());
  if ((own && own->m_iState == PLAYER_IN_CRAFT) || !m_pSpawnRequestManager)
    return;
  m_pSpawnRequestManager->sendSpawnRequest(airfieldId, revision, entry, getLocalNetIndex(), kind);
}

void CDFMission::requestDefaultSpawn()
{
  if (m_pSpawnRequestManager)
    m_pSpawnRequestManager->sendDefaultSpawnRequest(getLocalNetIndex());
}

void CDFMission::refuseSpawnRequest()
{
  if (m_pSpawnRequestManager)
    m_pSpawnRequestManager->refuseUnsent();
}

std::int32_t CDFMission::getSpawnRequestStatus(std::int32_t& serial, double& value) const
{
  // On -1 the two output parameters are left as the caller had them, so they may be read only
  // after another status.
  if (!m_pSpawnRequestManager)
  {
    // A fault of this program, not of the player: logged, never a box that stops the thread.
    logError("!!! ERROR: getSpawnRequestStatus:  ! m_pSpawnRequestManager\n");
    return -1;
  }
  serial = m_pSpawnRequestManager->getSerial();
  value = m_pSpawnRequestManager->getLastValue();
  return m_pSpawnRequestManager->getLastStatus();
}

// The kind selects just the message type; the content is the same for both. Disabled airfields are
// left out, and the count travels beside the bytes. Without a host the message still goes out,
// empty and with count 0, so the screen gets its answer.
void CDFMission::postAirfieldList(std::int32_t kind)
{
  std::vector<std::uint8_t> packed;
  std::int32_t count = 0;
  if (m_pHost)
    for (CPhysicsBody* body : m_pHost->getBodies())
      if (auto* field = body && body->getObjectType() == GOT_AIRFIELD && body->isEnabled()
                          ? dynamic_cast<CAirfield*>(body) : nullptr)
      {
        appendSnapshot(*field, packed);
        ++count;
      }
  postStructMessage(kind == 0 ? DFOUT_AIRFIELDS : DFOUT_AIRFIELDS_AGAIN, packed.data(), std::int32_t(packed.size()),
                    count);
}

void CDFMission::postAirfieldInfo(std::int32_t airfieldId)
{
  CGameObject* object = findObject(airfieldId);
  auto* field = object && object->getObjectType() == GOT_AIRFIELD ? dynamic_cast<CAirfield*>(object) : nullptr;
  std::vector<std::uint8_t> packed;
  // An unknown id, an object of another type and a disabled airfield all leave the buffer empty,
  // and the message then carries count 0 instead of 1.
  if (field && field->isEnabled())
    appendSnapshot(*field, packed);
  postStructMessage(DFOUT_AIRFIELD, packed.data(), std::int32_t(packed.size()), packed.empty() ? 0 : 1);
}

void CDFMission::postInfluenceAreas()
{
  std::vector<std::uint8_t> packed;
  std::int32_t count = 0;
  if (m_pHost)
    for (CPhysicsBody* body : m_pHost->getBodies())
      if (const auto* area = dynamic_cast<const CInfluenceArea*>(body))
      {
        SInfluenceAreaRecord record;
        area->fillAreaRecord(record);
        const std::vector<std::uint8_t> bytes = packAreaRecord(record);
        packed.insert(packed.end(), bytes.begin(), bytes.end());
        ++count;
      }
  postStructMessage(DFOUT_INFLUENCE_AREAS, packed.data(), std::int32_t(packed.size()), count);
}

void CDFMission::postFlags()
{
  std::vector<std::uint8_t> packed;
  std::int32_t count = 0;
  if (m_pHost)
    for (CPhysicsBody* body : m_pHost->getBodies())
      if (auto* flag = body && body->getObjectType() == GOT_FLAG ? dynamic_cast<CFlag*>(body) : nullptr)
      {
        // Flag snapshots have a fixed size, so the payload is exactly count *
        // sizeof(SFlagSnapshot) bytes.
        std::uint8_t snapshot[sizeof(SFlagSnapshot)];
        flag->packSnapshot(snapshot);
        packed.insert(packed.end(), snapshot, snapshot + sizeof(snapshot));
        ++count;
      }
  postStructMessage(DFOUT_FLAGS, packed.data(), std::int32_t(packed.size()), count);
}

// ---- the accepted spawn on the player's machine -----------------------------------------

void CDFMission::receiveSpawnReply(const SStructMessage& message)
{
  // The request manager sees the reply before its size is checked, so even a short reply updates
  // its state. Going on takes both its consent and a payload that holds a whole record; a null
  // payload counts as 0 bytes.
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  if (!m_pSpawnRequestManager || !m_pSpawnRequestManager->onReply(message) ||
      size < std::int32_t(sizeof(SAirfieldSpawnRecord)))
    return;
  SAirfieldSpawnRecord record;
  std::memcpy(&record, message.m_pData, sizeof(record));
  // Stays null for any other spawn kind and when creation fails; in both cases nothing is reported
  // to the host.
  CPhysicsBody* craft = nullptr;
  if (record.m_iSpawnKind == CAirfield::SPAWN_VEHICLES)
    craft = createSpawnedVehicle(record);
  else if (record.m_iSpawnKind == CAirfield::SPAWN_AIRCRAFT)
    craft = createSpawnedPlane(record);
  if (!craft)
    return;
  const std::string name = textOf(record.m_sTextL);
  craft->setMissionObjectName(name.empty() ? "noname" : name.c_str());
  // The heading comes from the x and z parts of the direction; its vertical part is ignored, so
  // the craft starts level.
  const float heading = _3DMath::Get2DAngle(float(record.m_Direction[0]), float(record.m_Direction[2]));
  craft->setOrientation(0.0f, heading, 0.0f);
  // An aircraft takes the same angles a second time through its mission interface; vehicles have
  // only the body's orientation.
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(craft))
    aircraft->setMissionAngles(0.0f, heading, 0.0f);
  craft->setPosition(record.m_Position[0], record.m_Position[1], record.m_Position[2]);
  // The owner gets the whole record back, with the country taken from the craft as it was made.
  // The payload points at the local record, so it is valid only until this method returns.
  SStructMessage report;
  report.m_iType = DFM_SPAWNED;
  report.m_iParam1 = craft->getAttr().m_CountryID;
  report.m_iParam2 = record.m_iAirfield;
  report.m_pData = reinterpret_cast<std::uint8_t*>(&record);
  report.m_iSize = sizeof(record);
  sendMissionMessage(ownerIndex(), report);
  // Comes last because registerCraft copies the craft's name, skin and position into its mirrors.
  registerCraft(*craft);
}

// The part shared by planes and vehicles. The variant reaches the new object through its custom
// data. Null comes back without a script path, without a host, or if the created object is no
// physics body; a craft returned from here therefore proves that m_pHost is set.
CPhysicsBody* CDFMission::createSpawnedCraft(const SAirfieldSpawnRecord& record, std::uint8_t variant)
{
  const std::string path = textOf(record.m_sScript);
  if (path.empty() || !m_pHost)
    return nullptr;
  SObjectAttr attr;
  attr.m_CountryID = std::int16_t(record.m_iCountry);
  attr.m_BelongsToID = -1;
  attr.m_CustomData = variant;
  auto* craft = dynamic_cast<CPhysicsBody*>(m_pHost->createObject(path.c_str(), 0, &attr));
  if (!craft)
    return nullptr;
  // The report value is a percentage in the record: 50 becomes 0.5. The threshold is a plain
  // switch, 1 for any nonzero value.
  if (CDamage* damage = craft->getDamage())
  {
    damage->setDamageThreshold(record.m_fOne != 0.0f ? 1 : 0);
    damage->setDamageReport(record.m_fFifty * 0.01f);
  }
  return craft;
}

// Makes the new craft the local player's. It uses m_pHost without a test, so call it only with a
// craft from createSpawnedCraft, as both callers do.
void CDFMission::takeLocalCraft(CPhysicsBody& craft, const SAirfieldSpawnRecord& record, SCraftSetup& setup,
                                bool aircraft)
{
  if (CGameChat* chat = m_pHost->getChatObject())
    chat->setLocalCoalition(coalitionOf(record.m_iCountry));
  if (aircraft)
    applyPlaneSetup(&craft, setup);
  const std::string model = modelNameOf(&craft);
  const std::string skin = textOf(record.m_sSkin);
  // A vehicle passes no model name. The temporary strings live until the call returns, so their
  // pointers are good only inside it.
  postCraftMessages(setup, craft.getName(), aircraft ? model.c_str() : nullptr, skin.c_str(), record.m_iCountry,
                    textOf(record.m_sTextM).c_str(), textOf(record.m_sTextN).c_str());
}

CPhysicsBody* CDFMission::createSpawnedPlane(const SAirfieldSpawnRecord& record)
{
  const bool local = record.m_uFilled != 0;
  const std::string path = textOf(record.m_sScript);
  // Set only for the local player's spawn, and then used below as the sign of one. The host and
  // path tests match those in createSpawnedCraft.
  SCraftSetup* setup = local && m_pHost && !path.empty() ? &m_pHost->getCraftSetup(path.c_str()) : nullptr;
  // The variant is the top byte of the sixth content word: 0x03000000 gives 3. Other peers' craft
  // get 0.
  CPhysicsBody* craft =
    createSpawnedCraft(record, setup ? std::uint8_t(std::uint32_t(setup->m_Content[5]) >> 24) : std::uint8_t(0));
  if (!craft)
    return nullptr;
  craft->setCommand(CMD_SPOTTER, float(record.m_iValueK), DF_CLIENT_SERVICES_COMMAND_FLAGS);
  applySpawnedPlaneRecord(*craft, record, local);
  craft->setSkin(textOf(record.m_sSkin).c_str());
  applyTurretCrews(*craft, record.m_uFlagD != 0, record.m_uFlagC, local ? LOCAL_GUNNER_AI_LEVEL : aiLevelOf(record));
  setSpawnedTacticalCode(*craft, record);
  if (setup)
  {
    // The local player flies it.
    takeLocalCraft(*craft, record, *setup, true);
    // Added to the flags already there, so none are lost. The quorum count looks for this bit
    // among the ones it requires.
    craft->setInfoFlags(craft->getInfoFlags() | INFO_PLAYER_CRAFT);
  }
  // Guns and ammunition are initialised at the end, when the payload variant, the ammunition rule
  // and the local player's own setup are already on the craft.
  finishSpawnedPlane(*craft);
  return craft;
}

void CDFMission::finishSpawnedPlane(CPhysicsBody& craft)
{
  if (auto* aircraft = dynamic_cast<IMissionAircraft*>(&craft))
    aircraft->initGunsAndAmmunition();
}

// Puts the record's start mode, rules, payload and fuel on the aircraft; a body without the
// aircraft interface is left as it is. seatPilot stands left of the && so that it runs for other
// peers' craft too; only taking over the country depends on local.
void CDFMission::applySpawnedPlaneRecord(CPhysicsBody& craft, const SAirfieldSpawnRecord& record, bool local)
{
  auto* aircraft = dynamic_cast<IMissionAircraft*>(&craft);
  if (!aircraft)
    return;
  // Another peer's craft stays with the AI.
  if (seatPilot(craft, aiLevelOf(record), local) && local)
    setLocalCountry(record.m_iCountry);
  aircraft->initTVK();
  aircraft->setStartMode(record.m_iStartMode);
  aircraft->setSpecialFlag(record.m_uFlagB != 0);
  // One flag drives both settings, so the craft is either vulnerable and damageable (1.0) or
  // neither (0.0).
  const float vulnerable = record.m_uFlagC != 0 ? 1.0f : 0.0f;
  aircraft->setMissionManagerVulnerable(vulnerable);
  aircraft->setMissionManagerDamageable(vulnerable);
  // The sense is reversed: a zero flag means unlimited ammunition.
  aircraft->setUnlimAmmo(record.m_uFlagD == 0);
  aircraft->setPayloadVariant(record.m_iValueF);
  aircraft->setFuelCapacity(record.m_fValueH);
}

CPhysicsBody* CDFMission::createSpawnedVehicle(const SAirfieldSpawnRecord& record)
{
  const bool local = record.m_uFilled != 0;
  CPhysicsBody* craft = createSpawnedCraft(record, 0);
  if (!craft)
    return nullptr;
  // Vehicles take their damage mode straight from the flag that planes turn into the two
  // vulnerability values.
  if (CDamage* damage = craft->getDamage())
    damage->setDamageMode(record.m_uFlagC);
  applySpawnedVehicleRecord(*craft, record, local);
  craft->setSkin(textOf(record.m_sSkin).c_str());
  // The host is set, since the craft exists. The false skips the plane setup and the model name in
  // takeLocalCraft.
  if (local)
    takeLocalCraft(*craft, record, m_pHost->getCraftSetup(textOf(record.m_sScript).c_str()), false);
  return craft;
}

// ---- mission-library mirrors ------------------------------------------------------------

void CDFMission::onRemoteObjectCreated(CGameObject* object)
{
  registerRemoteCraft(object);
}

void CDFMission::registerRemoteCraft(CGameObject* object)
{
  // Mirrors are made only on the owner, in net mode 1 and with a mission manager present. A null
  // object fails the cast and is ignored.
  auto* body = dynamic_cast<CPhysicsBody*>(object);
  if (body && isOwner() && netMode() == 1 && getMissionManager())
    registerCraft(*body);
}

// Gives a craft its two mission-library objects, a plane or vehicle and a translator entity, and
// ties them to the body. Bodies of other types get none, and without a mission nothing is added.
void CDFMission::registerCraft(CPhysicsBody& body)
{
  MissionManager* manager = getMissionManager();
  Mission* mission = manager ? manager->getMission() : nullptr;
  std::unique_ptr<MissionObject> craft;
  if (body.getObjectType() == GOT_PLANE)
    craft = std::make_unique<MPlane>();
  else if (body.getObjectType() == GOT_PHYS_PLATFORM)
    craft = std::make_unique<MVehicle>();
  if (!craft || !mission)
    return;
  auto entity = std::make_unique<MCU_TR_Entity>();
  const Vec3d at = body.getWorldPosition();
  const std::string script = body.getConfig() ? body.getConfig()->GetFileName() : "";
  // Both objects receive the same data before they are added; the cast gives the two list elements
  // one common type.
  for (MissionObject* made : {craft.get(), static_cast<MissionObject*>(entity.get())})
  {
    made->setName(body.getMissionObjectName());
    made->setScript(script);
    made->setModelFilename(body.getSkin());
    made->setOrientation(1.0f, 0.0f, 0.0f);
    made->setPosition(at[0], at[1], at[2]);
  }
  // Kept because the next line moves ownership into the manager, while the link to the entity can
  // be set only once the entity has an id.
  MissionObject* mirror = craft.get();
  const int craftId = manager->addObject(std::move(craft), mission, true);
  if (craftId == 0)
    return;
  // The links need this order: the entity stores the craft's id, so the craft is added first, and
  // the craft then stores the entity's id. An id of 0 means the add failed and ends the work.
  entity->setMissionObjectID(craftId);
  const int entityId = manager->addObject(std::move(entity), mission, true);
  if (entityId == 0)
    return;
  mirror->setLinkedTranslatorId(entityId);
  // Lets the body be found from its entity id.
  addEntityObject(entityId, &body);
}
} // namespace SimulationSystem
