/*
 * Exercises the parts that simulation objects have in common: the type-name tables, init from a
 * config and an attribute record, the functions and variables a script can reach, release
 * listeners, shared names, and the creators that build objects by class and gid. The objects get a
 * null world, so a lookup of other objects has to fail. CPlain adds nothing to its base, and
 * CRecordingLink stands at the far end of the listener list to count what it is told.
 */
#include "interfaces/common/CfgReader.h"
#include "objects/Creator.h"
#include "objects/GameObject.h"
#include "objects/GameObjectTypes.h"
#include "objects/Link.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SimulationSystem;

namespace
{
// Keeps the released pointers in call order, so a test can tell both how often a link was told and
// about which object.
class CRecordingLink : public CLink
{
public:
  void onObjectReleased(CGameObject* object) override { m_Released.push_back(object); }
  std::vector<CGameObject*> m_Released;
};

class CPlain : public CGameObject
{
public:
  CPlain(std::int32_t gid, IObjectWorld* world) : CGameObject(gid, world, GOT_GROUP) {}
};

// Each extern symbol of a script has its own cache index.
SExpCell callNoArgs(CGameObject& object, const char* name, std::int32_t index)
{
  SExpCell result;
  // A failed call does not stop the test: the untouched default cell is returned and the name is
  // printed with the failure.
  EXPECT_TRUE(object.callFunction(makeHashedName(name), index, nullptr, 0, &result, nullptr)) << name;
  return result;
}
} // namespace

TEST(GameObjectTypes, NamesMapToTheirValues)
{
  // GOT_ names match in any case but must match whole: GOT_PLANES is not taken for GOT_PLANE.
  // Unknown and empty names give 0.
  const struct
  {
    const char* name;
    std::int32_t type;
  } cases[] = {{"GOT_PLANE", 1}, {"GOT_plane", 1},  {"got_wire", 54},     {"GOT_WIRE", 54},
               {"GOT_GROUP", 25}, {"", 0},          {"det_building", 0}, {"GOT_PLANES", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(gameObjectTypeFromName(c.name), c.type) << c.name;
  EXPECT_EQ(gameObjectTypeFromName(nullptr), 0);
  EXPECT_EQ(detailTypeFromName("DET_BUILDING"), 12);
  EXPECT_EQ(detailTypeFromName("DET_AAA"), 1);
  // DET_ names, unlike GOT_ names, are case-sensitive, so the lower-case spelling falls to 0
  // instead of 12.
  EXPECT_EQ(detailTypeFromName("det_building"), 0);
  EXPECT_EQ(detailTypeFromName(""), 0);
}

TEST(GameObject, InitReadsIdentityKeysAndCopiesTheAttributes)
{
  CPlain object(1025, nullptr);
  EXPECT_EQ(object.getAttr().m_BelongsToID, -1);
  EXPECT_FALSE(object.init(nullptr, nullptr));

  CFGREADER config;
  ASSERT_TRUE(config.LoadFromText("class_name = CPlain\nobject_name = \"Lone tree\"\ndetail_type = DET_BUILDING\n",
                                  "LuaScripts/WorldObjects/Tree.txt"));
  SObjectAttr attr;
  attr.m_CountryID = 101;
  attr.m_BelongsToID = 7;
  attr.m_Flags1 = 3;
  ASSERT_TRUE(object.init(&config, &attr));
  EXPECT_EQ(object.getClassName(), "CPlain");
  EXPECT_STREQ(object.getName(), "Lone tree");
  EXPECT_EQ(object.getDetailType(), DET_BUILDING);
  EXPECT_EQ(object.getAttr().m_CountryID, 101);
  EXPECT_EQ(object.getAttr().m_Flags1, 3);
  // The object keeps the address of the reader, not a copy, so the reader has to stay alive while
  // getConfig() is in use.
  EXPECT_EQ(object.getConfig(), &config);
  EXPECT_STREQ(object.getConfigFileName(), "LuaScripts/WorldObjects/Tree.txt");

  CFGREADER upper;
  ASSERT_TRUE(upper.LoadFromText("detail_type = det_building\n", "LUASCRIPTS/WorldObjects/TREE.TXT"));
  CPlain other(1026, nullptr);
  ASSERT_TRUE(other.init(&upper, nullptr));
  // The type id ignores the case of the config path, so both spellings of Tree.txt give one type.
  EXPECT_EQ(other.getTypeId(), object.getTypeId());
  EXPECT_EQ(other.getDetailType(), DET_NONE);
}

TEST(GameObject, ScriptBasicsAreRegistered)
{
  CPlain object(5121, nullptr);
  EXPECT_EQ(cellToInt(callNoArgs(object, "GetID", 0)), 5121);
  EXPECT_EQ(cellToInt(callNoArgs(object, "GetType", 1)), GOT_GROUP);
  SExpCell attr = callNoArgs(object, "GetAttr", 2);
  auto* record = cellAddress<SObjectAttr>(attr);
  // The script gets the address of the object's own record; the write of 9 below therefore shows
  // up in getAttr() at once.
  ASSERT_EQ(record, &object.getAttr());
  record->m_Flags1 = 9;
  EXPECT_EQ(object.getAttr().m_Flags1, 9);
  // Pins the layout by byte offset: the integer at offset 4 is -1, the value m_BelongsToID has
  // before init.
  EXPECT_EQ(*reinterpret_cast<std::int32_t*>(reinterpret_cast<char*>(record) + 4), -1);
  SExpCell id;
  ASSERT_TRUE(object.getVariable(makeHashedName("Id"), 0, &id));
  // A variable's cell holds the address of the value, whereas GetID above returned the value
  // itself.
  EXPECT_EQ(*cellAddress<std::int32_t>(id), 5121);
  EXPECT_EQ(object.selfType(), gameObjectPointerType().get());
  // No world: the lookup of other objects has nothing to ask.
  SExpCell gid;
  setCellInt(gid, 5121);
  SExpCell result;
  EXPECT_FALSE(object.callFunction(makeHashedName("GetGameObject"), 3, &gid, 1, &result, nullptr));
}

TEST(GameObject, ListenersAreToldOnceWhenReleasedOrRemoved)
{
  CPlain object(1, nullptr);
  CRecordingLink kept;
  CRecordingLink removed;
  // The second argument is added and the first is removed. Adding kept twice stores it once, hence
  // two listeners after three calls.
  object.removeListener(nullptr, &kept);
  object.removeListener(nullptr, &kept);
  object.removeListener(nullptr, &removed);
  EXPECT_EQ(object.getListeners().size(), 2u);
  object.removeListener(&removed, nullptr);
  EXPECT_EQ(removed.m_Released.size(), 1u);
  // Removing a link that is not there still tells it.
  object.removeListener(&removed, nullptr);
  EXPECT_EQ(removed.m_Released.size(), 2u);
  // Tells the links still in the list, then empties it and drops the config. The removed link is
  // not told a third time.
  object.deinit();
  EXPECT_EQ(kept.m_Released, std::vector<CGameObject*>{&object});
  EXPECT_EQ(removed.m_Released.size(), 2u);
  EXPECT_TRUE(object.getListeners().empty());
  EXPECT_EQ(object.getConfig(), nullptr);
}

TEST(GameObject, NamesAreSharedHandles)
{
  CPlain object(1, nullptr);
  object.setName("first");
  CNameHandle kept = object.getNameHandle();
  // A new name replaces the handle and leaves the old text alone, so the handle taken before still
  // reads "first". Null becomes an empty name.
  object.setName(nullptr);
  EXPECT_STREQ(object.getName(), "");
  EXPECT_EQ(kept->text, "first");
  EXPECT_EQ(kept->hash, makeHashedName("first").hash);
}

TEST(Creator, NamesObjectsByClassAndGid)
{
  CSimCreator<CPlain> creator;
  const struct
  {
    std::int32_t gid;
    const char* name;
  } cases[] = {{1025, "X_1025"}, {-3071, "X_-3071"}};
  for (const auto& c : cases)
  {
    CGameObject* object = creator.create("X", nullptr, c.gid, 77);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getName(), c.name);
    EXPECT_EQ(object->getId(), c.gid);
    EXPECT_EQ(object->getConfig(), nullptr);
    // CPlain's constructor has no parameter for the type id 77, and no config was read, so the id
    // stays 0.
    EXPECT_EQ(object->getTypeId(), 0u);
    EXPECT_TRUE(creator.destroy(object));
  }
  EXPECT_FALSE(creator.destroy(nullptr));
  // The base creator knows no class to build and answers null.
  CCreator base;
  EXPECT_EQ(base.create("X", nullptr, 1, 1), nullptr);
}
