/*
 * Keeps collision shapes in place for the mission objects near a query, without a body for each. A
 * query's point and radius reach gatherSlots, which reuses the last gathering or walks the
 * surrounding database cells; each object in reach gets a slot of its model, positioned with its
 * damage state, and then its world spheres. Models load on first use, and their leaf nodes go to
 * the builder thread, which must be stopped before the records are freed. The gathering state has
 * no lock and belongs to one thread.
 */
#include "collision/blocksarray/BlocksArray.h"

#include "collision/AnimatedObject.h"
#include "collision/AnimationLibrary.h"
#include "collision/Convex.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/BlockDamage.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "objects/ObjectWorld.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <shared_mutex>

namespace SimulationSystem
{
using MissionManagerSpace::CDBStatics;
using MissionManagerSpace::MissionManager;
using MissionManagerSpace::MissionObject;

namespace
{
// Rotation by the object's yaw about the vertical, then its position.
Math::Matrix4d placementOf(const MissionObject& object)
{
  // The translation sits in the fourth row, so points multiply from the left: a yaw of 90 degrees
  // turns local +x to world +z.
  const double a = object.getOrientation()[1];
  const double c = std::cos(a), s = std::sin(a);
  Math::Matrix4d m = Math::Matrix4d::identity();
  m.m[0][0] = c;
  m.m[0][2] = s;
  m.m[2][0] = -s;
  m.m[2][2] = c;
  const double* p = object.getPosition();
  m.m[3][0] = p[0];
  m.m[3][1] = p[1];
  m.m[3][2] = p[2];
  return m;
}

Vec3d placePoint(const Vec3f& local, const Math::Matrix4d& m)
{
  return Math::transformPoint(Vec3d{local.x, local.y, local.z}, m);
}
} // namespace

CBlocksArray::CBlocksArray(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world)
  : CBlockDamageOwner(gid, typeId, world, GOT_STATICARRAY), m_pBuilder(std::make_unique<CTreeBuilder>())
{
  m_ContactMask = COLLISION_CLASS;
  m_ControlState = 0;
}

CBlocksArray::~CBlocksArray()
{
  // Stopped before the records go, since its jobs point into them. After deinit this is a second
  // call and does nothing.
  m_pBuilder->stop();
  releaseModels();
}

bool CBlocksArray::init(CFGREADER* config, const SObjectAttr* attr)
{
  if (!CStaticBody::init(config, attr))
    return false;
  readDamageParameters(config, true);
  // Without a config the array keeps KIND_BLOCKS and has no emitters, yet counts as initialised.
  if (!config)
    return true;
  const std::string kind = config->GetVarString("object", "");
  // A name that matches none of the three falls back to KIND_BLOCKS.
  m_iKind = kind == "OT_BRIDGE"     ? KIND_BRIDGE
            : kind == "OT_AIRFIELD" ? KIND_AIRFIELD
            : kind == "OT_GROUND"   ? KIND_GROUND
                                    : KIND_BLOCKS;
  readEmitters(*config, m_Emitters);
  return true;
}

bool CBlocksArray::deinit()
{
  // The builder may still be writing a tree of a record about to go.
  m_pBuilder->stop();
  const bool done = CStaticBody::deinit();
  releaseModels();
  return done;
}

void CBlocksArray::releaseModels()
{
  // The gathered pointers lead into the records' slots, so they go first, and the radius is voided
  // so that the next query gathers anew.
  m_Gathered.clear();
  m_fGatherRadius = NO_GATHERING;
  for (auto& [resource, model] : m_Models)
    if (model)
      for (SSlot& slot : model->m_Slots)
        Collision::CAnimationLibrary::instance().releaseObject(slot.m_pObject);
  m_Models.clear();
  m_Models.rehash(8);
}

void CBlocksArray::getWorldState(SWorldState& state)
{
  CStaticBody::getWorldState(state);
  // The slots' shapes are placed directly in world coordinates, so the body's own frame has to
  // stay at the origin without rotation.
  state.m_Position = {};
  state.m_Orientation = Quatf(0.0f, 0.0f, 0.0f, 1.0f);
}

const Collision::CConvex& CBlocksArray::prototypeForKind(std::int32_t kind)
{
  // Function statics, so every array shares the two prototypes and they outlive the shapes made
  // from them during play.
  static const Collision::CBlockConvex block;
  static const Collision::CConvex plain;
  return kind == KIND_BLOCKS || kind == KIND_BRIDGE || kind == KIND_AIRFIELD ? block : plain;
}

std::string CBlocksArray::collisionFileOf(const std::string& model)
{
  // "house.edm" gives "house.col", and a name without a dot just gets the ending added.
  const std::size_t dot = model.rfind('.');
  return (dot == std::string::npos ? model : model.substr(0, dot)) + ".col";
}

std::uint32_t CBlocksArray::partIdWord(const std::string& name)
{
  // A destructible part with id 12 gives 0x1000C, one without an id 0x1FFFF, and a plain part
  // without an id 0xFFFF.
  const SBlockPartName parsed = parseBlockPartName(name);
  const std::uint32_t word = parsed.m_iId < 0 ? PART_NONE : std::uint32_t(parsed.m_iId) & PART_NONE;
  return parsed.m_bDestructible ? word | PART_DESTRUCTIBLE : word;
}

// Null means the model has no collision shape, and callers skip the object. createModel enters a
// success in the map itself; only a failure is entered here.
CBlocksArray::SModelRecord* CBlocksArray::findModel(std::int32_t resource)
{
  auto found = m_Models.find(resource);
  if (found != m_Models.end())
    return found->second.get();
  // A model that cannot be made is not tried again at every gathering.
  SModelRecord* model = createModel(resource);
  if (!model)
    m_Models.emplace(resource, nullptr);
  return model;
}

// All or nothing: if one of the slots gets no shape, those already made are released and no record
// remains.
CBlocksArray::SModelRecord* CBlocksArray::createModel(std::int32_t resource)
{
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionManagerSpace::SModelDesc* desc = manager ? manager->getModelByIndex(resource) : nullptr;
  if (!desc)
    return nullptr;
  const std::string path = collisionFileOf(desc->m_sFile);
  auto model = std::make_unique<SModelRecord>();
  Collision::CAnimationLibrary& library = Collision::CAnimationLibrary::instance();
  for (int k = 0; k < SLOTS; ++k)
  {
    SSlot& slot = model->m_Slots[k];
    model->m_Order[k] = std::uint8_t(k);
    // The back pointer stays good because the record lives on the heap: growth of the map moves
    // only the owning pointer.
    slot.m_pModel = model.get();
    slot.m_pObject = library.createAnimatedObject(m_pWorld->getOutliner(), path, prototypeForKind(m_iKind));
    if (!slot.m_pObject)
    {
      for (int j = 0; j < k; ++j)
        library.releaseObject(model->m_Slots[j].m_pObject);
      return nullptr;
    }
    // −1 says that the shape stands for no mission object yet; objectOfPart reads it back.
    slot.m_pObject->setOwnerData(std::uint64_t(std::int64_t(-1)));
    slot.m_fRadius = slot.m_pObject->getBoundingRadius();
    slot.m_LocalCentre = slot.m_pObject->getBoundingCenter();
  }
  const Collision::CAnimatedObject& first = *model->m_Slots[0].m_pObject;
  for (int i = 0; i < first.getInstanceCount(); ++i)
  {
    const Collision::CConvexInstance& part = *first.getInstance(i);
    const Vec3f& centre = part.getObjectCentre();
    model->m_PartIds.push_back(partIdWord(part.getNode()->getName()));
    // One leaf per part, in part order and in the model's own space, so that node i is part i at
    // the start. The slots share these nodes and differ only in their world spheres.
    model->m_Nodes.push_back({{centre.x, centre.y, centre.z}, part.getNode()->getRadius(), std::int16_t(i), -1, -1});
  }
  SModelRecord* record = model.get();
  m_Models.emplace(resource, std::move(model));
  // Comes last, when the leaves are complete: from here on the nodes are the builder's until
  // m_TreeReady is set.
  m_pBuilder->addJob(record);
  return record;
}

CBlocksArray::SSlot* CBlocksArray::acquireSlot(std::int32_t resource, std::int32_t object)
{
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  const MissionObject* found = manager ? manager->getObjectByID(object) : nullptr;
  SModelRecord* model = found ? findModel(resource) : nullptr;
  return model ? &acquireSlot(*model, *found) : nullptr;
}

// Finds the object's slot or takes the least recently used one, and moves it to the front of the
// order. Only a slot that changes its object is positioned again, so a change to the object's
// damage shows only after forgetSlot.
CBlocksArray::SSlot& CBlocksArray::acquireSlot(SModelRecord& model, const MissionObject& object)
{
  const std::int32_t id = object.getId();
  int p = 0;
  // Stops at the last entry even without a match; that entry is the slot to reuse.
  while (p < SLOTS - 1 && model.m_Slots[model.m_Order[p]].m_iObject != id)
    ++p;
  const std::uint8_t index = model.m_Order[p];
  // With the order 5, 2, 9 and the object in slot 9, p is 2: 5 and 2 move one place back and 9
  // goes in front.
  std::memmove(model.m_Order + 1, model.m_Order, std::size_t(p));
  model.m_Order[0] = index;
  SSlot& slot = model.m_Slots[index];
  if (slot.m_iObject != id)
    positionSlot(slot, object);
  return slot;
}

void CBlocksArray::positionSlot(SSlot& slot, const MissionObject& object)
{
  const Math::Matrix4d placement = placementOf(object);
  Collision::CAnimatedObject& shape = *slot.m_pObject;
  if (const auto* damageable = dynamic_cast<const MissionManagerSpace::MDamageableStatic*>(&object))
  {
    // gatherSlots already holds this lock when it gets here through gatherCell, so the lock must
    // allow the same thread to take it again.
    auto lock = m_pWorld->getMissionManager()->getObjectsCacheLocked();
    for (int i = 0; i < shape.getInstanceCount(); ++i)
    {
      const std::uint32_t word = slot.m_pModel->m_PartIds[std::size_t(i)];
      if (!(word & PART_DESTRUCTIBLE))
        continue;
      const std::int32_t part = std::int32_t(word & PART_NONE);
      const float level = part == std::int32_t(PART_NONE) ? 0.0f : damageable->getDamageLevel(part);
      // Damage still waiting counts already: a level of 0.5 with 0.25 pending reaches a threshold
      // of 0.75. Both outcomes are written, because the slot may carry the channel values of the
      // object it held before.
      const bool destroyed = level + pendingDamage(object.getId(), part) >= m_fThreshold;
      shape.getInstance(i)->setAnimationArgument(VISIBILITY_CHANNEL, destroyed ? 1.0f : 0.0f);
    }
  }
  // The order matters: the visibility arguments go in first, then the transforms are worked out
  // and placed in the world, and then caches of the old placement are dropped.
  shape.updateLocalTransforms();
  shape.applyAnimation(placement);
  shape.resetInstanceCaches();
  shape.setFlags(std::uint32_t(m_UpdateCount));
  // Repositioned twice in one step the stamp would not change: the spheres are stale either way.
  slot.m_iStamp = -1;
  slot.m_WorldCentre = placePoint(slot.m_LocalCentre, placement);
  slot.m_iObject = object.getId();
  shape.setOwnerData(std::uint64_t(std::int64_t(object.getId())));
}

// Makes the next acquireSlot position the object anew, with its present damage. The gathered slots
// are checked first, because the second loop wipes the ids that this check compares.
void CBlocksArray::forgetSlot(std::int32_t object)
{
  for (SSlot* slot : m_Gathered)
    if (slot->m_iObject == object)
      m_fGatherRadius = NO_GATHERING;
  for (auto& [resource, model] : m_Models)
    if (model)
      for (SSlot& slot : model->m_Slots)
        if (slot.m_iObject == object)
          slot.m_iObject = -1;
}

void CBlocksArray::markObjectRemoved(std::int32_t object)
{
  // gatherCell leaves out the ids in this set.
  m_Removed.insert(object);
  markPlacementDirty();
}

CDBStatics* CBlocksArray::database() const
{
  MissionManager* manager = m_pWorld ? m_pWorld->getMissionManager() : nullptr;
  if (!manager)
    return nullptr;
  switch (m_iKind)
  {
  case KIND_AIRFIELD:
    return manager->getDBAirfields();
  case KIND_BLOCKS:
    return manager->getDBBlocks();
  case KIND_GROUND:
    return manager->getDBGround();
  default:
    return manager->getDBBridges();
  }
}

void CBlocksArray::settleOnGround(CDBStatics& statics)
{
  const MissionManagerSpace::DBLandscape* landscape = m_pWorld->getMissionManager()->getDBLandscape();
  if (!landscape)
    return;
  // Same lock order as in gatherSlots. The cells are locked exclusively here because positions are
  // written; x and z stay, so each object remains in its cell.
  auto objects = m_pWorld->getMissionManager()->getObjectsCacheLocked();
  std::lock_guard lock(statics.getMX());
  for (int cx = 0; cx < statics.getCellsX(); ++cx)
    for (int cz = 0; cz < statics.getCellsZ(); ++cz)
      for (MissionObject* object : *statics.getCell(cx, cz))
      {
        const double* p = object->getPosition();
        object->setPosition(p[0], landscape->getHeight(p[0], p[2], nullptr, HEIGHT_QUERY_FLAGS), p[2]);
      }
}

void CBlocksArray::gatherSlots(const Vec3d& centre, float radius)
{
  assertQueryThread();
  // The old gathering serves if the new query sphere lies inside it. After a query of radius 100
  // it reaches 150; a query of radius 120 whose centre is 30 away fits, since 150 − 30 + 0.1 is at
  // least 120.
  if (double(m_fGatherRadius) - Math::length(centre - m_GatherCentre) + GATHER_TOLERANCE >= double(radius))
  {
    // A tree may have become ready since the last query, so the spheres are brought up even when
    // the slots stay.
    for (SSlot* slot : m_Gathered)
      refreshSlotSpheres(*slot);
    return;
  }
  m_GatherCentre = centre;
  m_fGatherRadius = float(radius + GATHER_MARGIN);
  m_Gathered.clear();
  CDBStatics* statics = database();
  if (!statics)
    return;
  if (!m_bSettled)
  {
    // Done once, before the first objects are gathered, so that slots take the settled heights.
    m_bSettled = true;
    if (m_iKind != KIND_GROUND)
      settleOnGround(*statics);
  }
  // The cell order fixes the order of m_Gathered, and with it which part wins where the first
  // match is taken, as in applyExplosion.
  static const int OFFSETS[9][2] = {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 0}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};
  int cx = 0, cz = 0;
  statics->getCellXZ(centre.x, centre.z, cx, cz);
  // The objects lock before the cells, as the mission library takes them.
  auto objects = m_pWorld->getMissionManager()->getObjectsCacheLocked();
  std::shared_lock lock(statics->getMX());
  for (const auto& offset : OFFSETS)
    if (const std::vector<MissionObject*>* cell = statics->getCell(cx + offset[0], cz + offset[1]))
      gatherCell(*cell, centre, double(m_fGatherRadius));
}

void CBlocksArray::gatherCell(const std::vector<MissionObject*>& cell, const Vec3d& centre, double reach)
{
  // From the last object to the first; this too is part of the gathered order. An empty cell ends
  // the loop at once.
  for (std::size_t i = cell.size(); i-- > 0;)
  {
    const MissionObject& object = *cell[i];
    if (m_Removed.count(object.getId()))
      continue;
    SModelRecord* model = findModel(object.getResourceID());
    if (!model)
      continue;
    const SSlot& first = model->m_Slots[0];
    // Tested with the first slot's local sphere, which all slots of the model share, so that an
    // object out of reach never pushes another out of its slot.
    const Vec3d middle = placePoint(first.m_LocalCentre, placementOf(object));
    if (!(reach + first.m_fRadius > Math::length(middle - centre)))
      continue;
    SSlot& slot = acquireSlot(*model, object);
    if (slot.m_iObject < 0)
      continue;
    m_Gathered.push_back(&slot);
    refreshSlotSpheres(slot);
  }
}

void CBlocksArray::syncCollisionShapes(const Vec3d* point, float radius, const Vec3f*)
{
  // Without a point the last gathering stays as it is.
  if (point)
    gatherSlots(*point, radius);
}

void CBlocksArray::assertQueryThread()
{
  // The gathering state is not locked: queries run on the simulation thread alone.
  if (m_QueryThread == std::thread::id())
    m_QueryThread = std::this_thread::get_id();
  assert(m_QueryThread == std::this_thread::get_id());
}
} // namespace SimulationSystem
