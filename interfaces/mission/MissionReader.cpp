/*
 * Turns the text of a mission file into a Mission and a landscape description and stops at the
 * first fault. readText refuses a text with an open block, loads the rest into a CFGREADER and
 * passes it to read, which runs one CMissionReadPass. The pass reads the options and landscape,
 * then the optional blocks, the objects and the script nodes, and resolves the ids between them at
 * the end. All steps share one error string: empty means good, and the loops test it before they
 * go on. A failed read can leave the mission and landscape half filled, so the caller must throw
 * them away.
 */
#include "interfaces/mission/MissionReader.h"

#include "interfaces/common/CfgReader.h"
#include "interfaces/common/TextHelpers.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/Mission.h"
#include "interfaces/mission/MissionBlock.h"
#include "interfaces/mission/MissionCraft.h"
#include "interfaces/mission/MissionMessages.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <strings.h>
#include <utility>
#include <vector>

namespace MissionManagerSpace
{
namespace
{
constexpr double kMaxMapSize = 1e6;
// Caps the height field's point count, whatever the shape of the map.
constexpr double kMaxGridPoints = 4.2e6;
constexpr double kMissionReaderFar = 1e7;

// Rows arrive as doubles, so ids, flags and indexes are tested here before they are cast to int.
// Both bounds are included, and a max below min lets nothing pass.
bool isWhole(double value, double min, double max)
{
  return value == std::floor(value) && value >= min && value <= max;
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year by the 400 rule and
// gives 29 days for February; 1900 gives 28.
int daysInMonth(int year, int month)
{
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}
} // namespace

// Makes an empty object of a kind, or null for a kind without a class here. Script nodes are not
// covered; readNode gets them from createMCU.
std::unique_ptr<MissionObject> createMissionObject(int kind)
{
  switch (kind)
  {
  case MOT_STATIC:
  case MOT_BLOCK:
  case MOT_CRATER:
    // Three kinds share one class, so the kind is passed on for getType to tell them apart.
    return std::make_unique<MDamageableStatic>(kind);
  case MOT_VEHICLE: return std::make_unique<MVehicle>();
  case MOT_PLANE: return std::make_unique<MPlane>();
  case MOT_TRAIN: return std::make_unique<MTrain>();
  case MOT_AIRFIELD: return std::make_unique<MAirfield>();
  case MOT_EFFECT: return std::make_unique<MEffect>();
  case MOT_AEROSTAT: return std::make_unique<MAerostat>();
  case MOT_SHIP: return std::make_unique<MShip>();
  case MOT_FLAG: return std::make_unique<MFlag>();
  default: return nullptr;
  }
}

// One read of a file into a mission (a friend of Mission).
class CMissionReadPass
{
public:
  // Keeps references, so all four arguments must outlive the pass. The error must come in empty,
  // because ok() takes any text in it for a fault.
  CMissionReadPass(const CFGREADER& file, Mission& mission, SLandscapeDesc& landscape, std::string& error)
    : m_File(file), m_Mission(mission), m_Landscape(landscape), m_sError(error)
  {
  }

  bool run();

private:
  // Keeps the first fault; later ones are often mere results of it.
  void fail(unsigned line, const std::string& reason)
  {
    if (m_sError.empty())
      m_sError = missionFault(m_File, line, reason);
  }
  bool ok() const { return m_sError.empty(); }
  // The line of a key in the block of an id, or the block's line.
  unsigned lineOf(int id, const char* key) const
  {
    // Throws for an id that takeId has not entered, so it is for ids read from this file.
    const CFGREADER* block = m_Blocks.at(id);
    const CFGVARIABLE* var = block->GetVarN(key, 1);
    return var ? var->uSrcLine : block->GetLine();
  }
  bool takeId(const CFGREADER& block, int& id);
  void readOptions(CMissionBlock& block);
  void readWeather(CMissionBlock& block);
  void readLandscape(CMissionBlock& block);
  void readSurface(CMissionBlock& block);
  void readGroundMesh(CMissionBlock& block);
  void readModels(CMissionBlock& block);
  void readForest(CMissionBlock& block);
  void readDescription(CMissionBlock& block);
  void readRoad(CMissionBlock& block);
  void readRail(CMissionBlock& block);
  void readObject(const CFGREADER& block);
  void readNode(const CFGREADER& block);
  void link();
  void linkNode(MCUObject& node);
  // Null both for an id that does not exist and for an object that is not a script node, as the
  // cast fails in either case.
  MCUObject* node(int id) const { return dynamic_cast<MCUObject*>(m_Mission.getPointerById(id)); }

  const CFGREADER& m_File;
  Mission& m_Mission;
  SLandscapeDesc& m_Landscape;
  std::string& m_sError;
  // Objects and nodes share this one id space. The pointers lead into m_File and give link() the
  // lines for its messages.
  std::map<int, const CFGREADER*> m_Blocks;
  // Rail ids are counted apart, so a rail may bear the number of an object.
  std::set<int> m_RailIds;
};

bool CMissionReadPass::run()
{
  CMissionBlock top(m_File, m_sError);
  auto options = top.blocks("Options");
  auto landscape = top.blocks("Landscape");
  auto objects = top.blocks("Object");
  auto nodes = top.blocks("MCU");
  auto models = top.blocks("Models");
  auto forest = top.blocks("Forest");
  auto roads = top.blocks("Road");
  auto rails = top.blocks("Rail");
  if (!top.finish())
    return false;
  if (options.size() != 1)
    fail(options.empty() ? 1 : options[1]->GetLine(), options.empty() ? "missing [Options]" : "[Options] given twice");
  else if (landscape.size() != 1)
    fail(landscape.empty() ? 1 : landscape[1]->GetLine(),
         landscape.empty() ? "missing [Landscape]" : "[Landscape] given twice");
  if (!ok())
    return false;
  CMissionBlock optionBlock(*options[0], m_sError);
  readOptions(optionBlock);
  optionBlock.finish();
  CMissionBlock landBlock(*landscape[0], m_sError);
  readLandscape(landBlock);
  landBlock.finish();
  // Models and forest may appear once at most, while roads and rails may repeat.
  if (models.size() > 1 || forest.size() > 1)
    fail((models.size() > 1 ? models : forest)[1]->GetLine(), "block given twice");
  // The order counts where blocks build on each other; each entry pairs a list of blocks with the
  // method that reads one of them.
  const struct
  {
    std::vector<const CFGREADER*>& blocks;
    void (CMissionReadPass::*read)(CMissionBlock&);
  } optional[] = {{models, &CMissionReadPass::readModels},
                  {forest, &CMissionReadPass::readForest},
                  {roads, &CMissionReadPass::readRoad},
                  {rails, &CMissionReadPass::readRail}};
  for (const auto& part : optional)
    for (std::size_t i = 0; i < part.blocks.size() && ok(); ++i)
    {
      CMissionBlock block(*part.blocks[i], m_sError);
      (this->*part.read)(block);
      block.finish();
    }
  // Objects come before nodes, and neither step follows an id yet.
  for (std::size_t i = 0; i < objects.size() && ok(); ++i)
    readObject(*objects[i]);
  for (std::size_t i = 0; i < nodes.size() && ok(); ++i)
    readNode(*nodes[i]);
  // Runs once everything is in the mission, so a node may name an id that stands further down in
  // the file.
  if (ok())
    link();
  return ok();
}

void CMissionReadPass::readOptions(CMissionBlock& block)
{
  MissionDesc& desc = m_Mission.m_Desc;
  block.readText("Name", desc.m_sName);
  block.readText("Description", desc.m_sDescription);
  block.readInt("Type", desc.m_iType, 0, 4, true);
  std::vector<int> date, time;
  // One range serves all three numbers, so 2100 is the last year; the tests below narrow year,
  // month and day apart.
  block.readInts("Date", date, 0, 2100);
  block.readInts("Time", time, 0, 59);
  // The count is tested first, so a short list is not indexed.
  if (block.ok() && (date.size() != 3 || date[0] < 1900 || date[1] < 1 || date[1] > 12 || date[2] < 1 || date[2] > 31))
    block.failKey("Date", "\"Date\" needs a year, month and day");
  // Runs once the month is known to be 1 to 12, as daysInMonth needs. Day 30 of month 2 passes the
  // test above and fails here.
  if (block.ok() && date[2] > daysInMonth(date[0], date[1]))
    block.failKey("Date", "day " + std::to_string(date[2]) + " is not in month " + std::to_string(date[1]));
  // readInts already holds all three to 0 to 59, so just the hour needs a tighter limit.
  if (block.ok() && (time.size() != 3 || time[0] > 23))
    block.failKey("Time", "\"Time\" needs an hour, minute and second");
  // Leaves before the copies, which rely on exactly three numbers in each list.
  if (!block.ok())
    return;
  std::copy(date.begin(), date.end(), desc.m_Date);
  std::copy(time.begin(), time.end(), desc.m_Time);
  block.readText("Season", m_Mission.m_sSeason);
  if (m_Mission.m_sSeason != "wi" && m_Mission.m_sSeason != "sp" && m_Mission.m_sSeason != "su" &&
      m_Mission.m_sSeason != "au")
    block.failKey("Season", "unknown season \"" + m_Mission.m_sSeason + "\"");
  block.readText("HeightMap", m_Mission.m_sHeightMap);
  block.readInt("AqmId", m_Mission.m_iAqmId, 0, 0x7FFFFFFF);
  // Limited to 31 bits, so the cast to unsigned keeps the value. The random state is set from it,
  // so the same file gives the same start.
  int seed = 0;
  block.readInt("Seed", seed, 0, 0x7FFFFFFF);
  m_Mission.m_uSeed = std::uint32_t(seed);
  m_Mission.m_Random.set(m_Mission.m_uSeed);
  for (const SMissionRow& row : block.readRows("Country", 2))
  {
    if (!isWhole(row[0], 1, 9999) || !isWhole(row[1], 0, 4))
      return block.fail(row.m_uLine, "country or coalition out of range");
    // A country listed twice is refused, not overwritten, even when both rows give the same
    // coalition.
    for (const SMissionCountry& listed : m_Mission.m_Countries)
      if (listed.m_iCountry == int(row[0]))
        return block.fail(row.m_uLine, "country " + std::to_string(int(row[0])) + " listed twice");
    m_Mission.m_Countries.push_back(SMissionCountry{int(row[0]), int(row[1])});
  }
  readWeather(block);
}

void CMissionReadPass::readWeather(CMissionBlock& block)
{
  SAtmosphereProperties& weather = m_Mission.m_Atmosphere;
  block.readInt("WeatherKind", weather.m_iWeatherKind, 0, 1);
  block.readFloat("Rain", weather.m_fRain, 0, 1);
  block.readFloat("Temperature", weather.m_fTemperature, -60, 60);
  block.readFloat("Pressure", weather.m_fPressure, 600, 900);
  block.readFloat("Turbulence", weather.m_fTurbulence, 0, 10);
  block.readFloat("CloudLevel", weather.m_fCloudLevel, 0, 20000);
  for (const SMissionRow& row : block.readRows("Wind", 3))
  {
    // One bad layer ends the read. Good layers keep the order of the file.
    if (row[0] < 0 || row[0] > 20000 || std::fabs(row[1]) > 360 || row[2] < 0 || row[2] > 100)
      return block.fail(row.m_uLine, "wind layer out of range");
    weather.m_Wind.push_back(SAtmosphereProperties::SWindLayer{row[0], row[1], row[2]});
  }
}

void CMissionReadPass::readLandscape(CMissionBlock& block)
{
  SLandscapeDesc& land = m_Landscape;
  double size[2] = {land.m_dSizeX, land.m_dSizeZ};
  block.readDoubles("Size", size, 2, true);
  block.readDouble("PixelSize", land.m_dPixelSize, 1, 1000);
  // The grid test below divides by the pixel size, so it must not run after a fault in these keys.
  if (!block.ok())
    return;
  if (size[0] < 100 || size[1] < 100 || size[0] > kMaxMapSize || size[1] > kMaxMapSize)
    return block.failKey("Size", "map size out of range");
  land.m_dSizeX = size[0];
  land.m_dSizeZ = size[1];
  // Limits size and pixel size together. A map of 100000 by 100000 with pixel size 50 gives 2002 *
  // 2002, about 4.0 million points, and passes; with 40 it gives 2502 * 2502, about 6.3 million,
  // and fails.
  if ((size[0] / land.m_dPixelSize + 2) * (size[1] / land.m_dPixelSize + 2) > kMaxGridPoints)
    return block.failKey("PixelSize", "height field too fine for the map size");
  block.readDouble("BaseHeight", land.m_dBaseHeight, -11000, 9000);
  double slope[2] = {};
  block.readDoubles("Slope", slope, 2);
  if (std::fabs(slope[0]) > 1 || std::fabs(slope[1]) > 1)
    block.failKey("Slope", "slope out of range");
  land.m_dSlopeX = slope[0];
  land.m_dSlopeZ = slope[1];
  for (const SMissionRow& row : block.readRows("Hill", 4))
  {
    // The third number must be above 0, while the fourth may be negative down to -10000.
    if (row[2] <= 0 || std::fabs(row[3]) > 10000 || std::fabs(row[0]) > kMissionReaderFar || std::fabs(row[1]) > kMissionReaderFar)
      return block.fail(row.m_uLine, "hill out of range");
    land.m_Hills.push_back(SLandscapeDesc::SHill{row[0], row[1], row[2], row[3]});
  }
  for (const SMissionRow& row : block.readRows("Channel", 7))
  {
    if (row[4] < 0 || row[5] < 0 || row[6] < 0 || row[6] > 10000)
      return block.fail(row.m_uLine, "channel out of range");
    land.m_Channels.push_back(SLandscapeDesc::SChannel{row[0], row[1], row[2], row[3], row[4], row[5], row[6]});
  }
  const struct
  {
    const char* key;
    std::vector<SLandscapeDesc::SRect>* out;
  } rects[] = {{"Water", &land.m_Water}, {"Deck", &land.m_Decks}};
  // Water and decks share one row layout: a low corner, a high corner and a fifth value within
  // 10000 either way. Equal corners pass; swapped ones do not.
  for (const auto& kind : rects)
    for (const SMissionRow& row : block.readRows(kind.key, 5))
    {
      if (row[0] > row[2] || row[1] > row[3] || std::fabs(row[4]) > 10000)
        return block.fail(row.m_uLine, std::string(kind.key) + " rectangle out of range");
      kind.out->push_back(SLandscapeDesc::SRect{row[0], row[1], row[2], row[3], row[4]});
    }
  // The limits are optional, and m_bHasLimits tells whether the file gave them. Unlike the
  // rectangles above, they must have a real extent, so equal edges are refused.
  if (block.block().HasVar("Limits"))
  {
    block.readDoubles("Limits", land.m_Limits, 4);
    land.m_bHasLimits = true;
    if (land.m_Limits[0] >= land.m_Limits[2] || land.m_Limits[1] >= land.m_Limits[3])
      block.failKey("Limits", "empty map limits");
  }
  double corners[8] = {};
  block.readDoubles("Corners", corners, 8);
  // Checked as doubles, then stored as floats.
  for (int i = 0; i < 8; ++i)
  {
    if (std::fabs(corners[i]) > 180)
      return block.failKey("Corners", "corner out of range");
    land.m_Corners[i] = float(corners[i]);
  }
  // Goes on with further keys of the same block.
  readSurface(block);
  for (const CFGREADER* mesh : block.blocks("GroundMesh"))
  {
    CMissionBlock meshBlock(*mesh, block);
    readGroundMesh(meshBlock);
    meshBlock.finish();
  }
}

void CMissionReadPass::readSurface(CMissionBlock& block)
{
  SLandscapeDesc& land = m_Landscape;
  block.readBool("Sea", land.m_Sea.m_bBelowZeroIsSea);
  block.readBool("RiversIce", land.m_bRiversIce);
  block.readFloat("BaseRoughness", land.m_fBaseRoughness, 0, 1);
  block.readDouble("StaticsCellSize", land.m_dStaticsCellSize, 10, 10000);
  for (const SMissionRow& row : block.readRows("Roughness", 5))
  {
    if (row[0] > row[2] || row[1] > row[3] || row[4] < 0 || row[4] > 1)
      return block.fail(row.m_uLine, "roughness region out of range");
    land.m_Roughness.push_back(SLandscapeDesc::SRect{row[0], row[1], row[2], row[3], row[4]});
  }
}

void CMissionReadPass::readGroundMesh(CMissionBlock& block)
{
  SDBGroundMeshDesc mesh;
  block.readText("Model", mesh.m_sModel, true);
  block.readFloat("BlockSize", mesh.m_fBlockSize, 1, 10000);
  block.readBool("Rotate", mesh.m_bRotate);
  block.readBool("FollowTerrain", mesh.m_bFollowTerrain);
  for (const SMissionRow& row : block.readRows("Area", 4))
  {
    if (row[0] > row[2] || row[1] > row[3])
      return block.fail(row.m_uLine, "ground-mesh area out of range");
    mesh.m_Areas.push_back(SDBGroundMeshDesc::SArea{row[0], row[1], row[2], row[3]});
  }
  // Reached when all areas are good, so a mesh with a bad area is not added.
  m_Landscape.m_GroundMeshes.push_back(std::move(mesh));
}

void CMissionReadPass::readModels(CMissionBlock& block)
{
  std::vector<SModelDesc>& models = m_Mission.m_Models;
  for (const CFGVARIABLE* var : block.readAll("Model"))
  {
    char* end = nullptr;
    // The written number must equal the count of models read so far, which makes it the index into
    // the list. After two models only 2 is accepted. Text without digits leaves end at the start,
    // and trailing characters leave *end nonzero; both are refused.
    long resource = std::strtol(var->text(0), &end, 10);
    int kind = var->getInt(2);
    if (var->valueCount() != 3 || *end != 0 || end == var->text(0) || resource != long(models.size()))
      return block.fail(var->uSrcLine, "models are numbered 0, 1, 2 ... in order");
    // The same four kinds for which MissionManager keeps a static database.
    if (kind != MOT_STATIC && kind != MOT_BLOCK && kind != MOT_CRATER && kind != MOT_AIRFIELD)
      return block.fail(var->uSrcLine, "model kind out of range");
    models.push_back(SModelDesc{var->text(1), kind});
  }
}

void CMissionReadPass::readForest(CMissionBlock& block)
{
  SForestDesc& forest = m_Landscape.m_Forest;
  // Must be read before the descriptions, as readDescription checks seed positions against it.
  block.readFloat("BlockSize", forest.m_fBlockSize, 10, 1000);
  block.readFloat("PixelSize", forest.m_fPixelSize, 1, 1000);
  block.readFloat("RoadsCutMul", forest.m_fRoadsCutMul, 0, 10);
  for (const CFGREADER* description : block.blocks("Description"))
  {
    CMissionBlock descriptionBlock(*description, block);
    readDescription(descriptionBlock);
    descriptionBlock.finish();
  }
  for (const SMissionRow& row : block.readRows("Area", 8))
  {
    // An area names its description by index, so the descriptions have to be read first. With
    // three of them 0 to 2 pass; with none the upper bound is -1 and any area is refused.
    if (row[0] > row[2] || row[1] > row[3] || row[4] < 0 || row[4] > 1 ||
        !isWhole(row[5], 0, double(forest.m_Descriptions.size()) - 1) || !isWhole(row[6], 0, 1) ||
        !isWhole(row[7], 0, 0x7FFFFFFF))
      return block.fail(row.m_uLine, "forest area out of range");
    forest.m_Areas.push_back(SForestDesc::SArea{row[0], row[1], row[2], row[3], float(row[4]), int(row[5]),
                                                row[6] != 0, std::uint32_t(row[7])});
  }
}

void CMissionReadPass::readDescription(CMissionBlock& block)
{
  SForestDescription description;
  float size = m_Landscape.m_Forest.m_fBlockSize;
  for (const SMissionRow& row : block.readRows("Seed", 5))
  {
    // Positions run from 0 up to but not including the block size: with size 100, 99.9 passes and
    // 100 is refused.
    if (row[0] < 0 || row[0] >= size || row[1] < 0 || row[1] >= size || row[2] <= 0 || row[2] > 100 ||
        row[3] <= 0 || row[3] > 50 || !isWhole(row[4], 0, 1023))
      return block.fail(row.m_uLine, "forest seed out of range");
    description.m_Seeds.push_back(SForestSeed{float(row[0]), float(row[1]), float(row[2]), float(row[3]), int(row[4])});
  }
  // A second loop, because a seed may name a type that stands after it in the list. With three
  // seeds type 2 passes and type 3 fails.
  for (const SForestSeed& seed : description.m_Seeds)
    if (seed.m_iType >= int(description.m_Seeds.size()))
      return block.failKey("Seed", "forest seed type names no seed");
  m_Landscape.m_Forest.m_Descriptions.push_back(std::move(description));
}

void CMissionReadPass::readRoad(CMissionBlock& block)
{
  CRoadDatabase::SRoad road;
  block.readFloat("Width", road.m_fWidth, 0.5f, 100);
  for (const SMissionRow& row : block.readRows("Point", 2))
    road.m_Points.emplace_back(row[0], row[1]);
  // Applies when the rows themselves were good, so a fault in a point is not hidden behind the
  // missing count.
  if (block.ok() && road.m_Points.size() < 2)
    return block.failBlock("a road needs two points");
  m_Landscape.m_Roads.push_back(std::move(road));
}

void CMissionReadPass::readRail(CMissionBlock& block)
{
  SRailDesc rail;
  block.readInt("Id", rail.m_iId, 0, 0x7FFFFFFF, true);
  for (const SMissionRow& row : block.readRows("Point", 2))
    rail.m_Points.push_back(SPathPoint{row[0], row[1]});
  if (block.ok() && rail.m_Points.size() < 2)
    return block.failBlock("a rail needs two points");
  // The insert both tests and records the id; second is false when it was taken already. Rail id 0
  // is allowed, unlike the ids of objects.
  if (block.ok() && !m_RailIds.insert(rail.m_iId).second)
    return block.failKey("Id", "duplicate rail id " + std::to_string(rail.m_iId));
  m_Landscape.m_Rails.push_back(std::move(rail));
}

bool CMissionReadPass::takeId(const CFGREADER& block, int& id)
{
  const char* param = block.GetParam();
  char* end = nullptr;
  long value = std::strtol(param, &end, 10);
  // Refuses a parameter without digits, with trailing characters such as "12x", or outside 1 to
  // 0x7FFFFFFF. 0 has to stay free, as links use it for none.
  if (end == param || *end != 0 || value <= 0 || value > 0x7FFFFFFF)
  {
    fail(block.GetLine(), std::string("bad id \"") + param + "\"");
    return false;
  }
  id = int(value);
  // Enters the block and finds a repeated id in one step, also between an object and a node.
  if (!m_Blocks.emplace(id, &block).second)
  {
    fail(block.GetLine(), "duplicate id " + std::to_string(id));
    return false;
  }
  return true;
}

void CMissionReadPass::readObject(const CFGREADER& source)
{
  int id = 0;
  if (!takeId(source, id))
    return;
  CMissionBlock block(source, m_sError);
  int kind = 0;
  block.readInt("Kind", kind, 0, 255, true);
  // Craters are refused in a file although createMissionObject can make them; they come from
  // createObjectFast at run time.
  std::unique_ptr<MissionObject> object = block.ok() && kind != MOT_CRATER ? createMissionObject(kind) : nullptr;
  if (!object)
    return block.failKey("Kind", "unknown kind " + std::to_string(kind));
  object->setId(id);
  object->read(block);
  // The object joins the mission when its whole block was good and is destroyed otherwise. False
  // keeps the id given by the file.
  if (block.finish())
    m_Mission.addObject(std::move(object), false);
}

void CMissionReadPass::readNode(const CFGREADER& source)
{
  int id = 0;
  if (!takeId(source, id))
    return;
  CMissionBlock block(source, m_sError);
  std::string type;
  block.readText("Type", type, true);
  // A type that could not be read skips the lookup and ends in the same branch as an unknown one.
  std::unique_ptr<MCUObject> node(block.ok() ? createMCU(type) : nullptr);
  if (!node)
    return block.failKey("Type", "unknown node type \"" + type + "\"");
  node->setId(id);
  node->read(block);
  // As with objects, a node with a fault in its block is dropped here.
  if (block.finish())
    m_Mission.addObject(std::move(node), false);
}

void CMissionReadPass::link()
{
  for (const auto& [id, object] : m_Mission.m_Objects)
  {
    // After a fault the loop still runs to its end, but the ok() tests keep the remaining checks
    // from running.
    if (auto* node = dynamic_cast<MCUObject*>(object.get()); node && ok())
      linkNode(*node);
    int resource = object->getResourceID();
    // Objects without a model have -1 and pass. With three models, resource 3 is the first to
    // fail.
    if (resource >= int(m_Mission.m_Models.size()) && ok())
      fail(lineOf(id, "Resource"), "resource " + std::to_string(resource) + " names no model");
    const double* at = object->getPosition();
    // Applies to objects with a model, which MissionManager puts in the static databases. Elements
    // 0 and 2 are held to the map size, edges included; element 1 is not tested.
    if (resource >= 0 && ok() &&
        (at[0] < 0 || at[2] < 0 || at[0] > m_Landscape.m_dSizeX || at[2] > m_Landscape.m_dSizeZ))
      fail(lineOf(id, "Position"), "a map static lies outside the map");
  }
}

void CMissionReadPass::linkNode(MCUObject& mcu)
{
  int id = mcu.getId();
  // Targets must be script nodes, while the object list below may name anything in the mission.
  for (int target : mcu.getTargets())
    if (!node(target))
      return fail(lineOf(id, "Targets"), "target " + std::to_string(target) + " is not a node");
  for (int object : mcu.getObjects())
    if (!m_Mission.getPointerById(object))
      return fail(lineOf(id, "Objects"), "object " + std::to_string(object) + " does not exist");
  if (auto* translator = dynamic_cast<MCUTranslatorObject*>(&mcu))
    for (const auto& link : translator->getEvents())
    {
      // A complex trigger's event numbers are not held to the message list; those of other
      // translators must have a name in it. The target must be a node in both cases.
      bool trigger = mcu.getType() == MOT_COMPLEX_TRIGGER;
      if (!node(link.m_iTarget) || (!trigger && !getMSPMessageName(link.m_iEvent)))
        return fail(lineOf(id, "OnEvent"), "event link to " + std::to_string(link.m_iTarget) + " is not valid");
    }
  if (auto* entity = dynamic_cast<MCU_TR_Entity*>(&mcu))
  {
    MissionObject* object = m_Mission.getPointerById(entity->getMissionObjectID());
    // An entity has to stand for a real object, so another script node is refused too.
    if (!object || dynamic_cast<MCUObject*>(object))
      return fail(lineOf(id, "Object"), "entity without a mission object");
    // An object has room for one translator id, with 0 for none. When two entities name the same
    // object, the second one linked fails here.
    if (object->getLinkedTranslatorId() != 0)
      return fail(lineOf(id, "Object"), "object " + std::to_string(object->getId()) + " has two entities");
    // Links both ways: the entity gets the object's pointer, the object gets the entity's id.
    entity->setMissionObjectPointer(object);
    object->setLinkedTranslatorId(id);
  }
  if (mcu.getType() == MOT_SPAWNER)
    for (int object : mcu.getObjects())
      if (m_Mission.getPointerById(object)->getType() != MOT_ENTITY)
        return fail(lineOf(id, "Objects"), "a spawner spawns entities only");
  // The command must name the airfield's entity, not the airfield object itself.
  if (auto* land = dynamic_cast<MCU_CMD_Land*>(&mcu); land && !dynamic_cast<MCU_TR_Entity*>(node(land->getAirfield())))
    return fail(lineOf(id, "Airfield"), "land command without an airfield entity");
  // Target 0 means no target and is accepted.
  if (auto* command = dynamic_cast<MCU_CMD_Command*>(&mcu);
      command && command->getTarget() != 0 && !m_Mission.getPointerById(command->getTarget()))
    return fail(lineOf(id, "Target"), "command target does not exist");
  if (auto* subtitle = dynamic_cast<MCU_TR_Subtitle*>(&mcu))
    m_Mission.m_Texts.setText(subtitle->getTextId(), subtitle->getText());
}
bool CMissionReader::read(const CFGREADER& file, Mission& mission, SLandscapeDesc& landscape, std::string& error)
{
  // Text left from an earlier read would make the pass fail at once.
  error.clear();
  return CMissionReadPass(file, mission, landscape, error).run();
}

namespace
{
// The innermost block a text leaves open, as (line, name), with the blocks read as the
// configuration reader reads them; line 0 when every block is closed.
std::pair<unsigned, std::string> openBlockAtEnd(const std::string& text)
{
  // Works as a stack: a block's opening line pushes it and "[End]" pops the innermost.
  std::vector<std::pair<unsigned, std::string>> open;
  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  unsigned lineNumber = 0;
  std::string line;
  while (nextLine(text, pos, line))
  {
    // Counted before blank lines are skipped, so the number matches the line in the file.
    ++lineNumber;
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[')
      continue;
    const std::size_t close = line.find(']');
    // For "[Object 5]" close is 9, so the 8 characters "Object 5" remain. Without a ']' the rest
    // of the line is taken.
    const std::string inside = trimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    // "End" matches in any case. The name is cut at its first blank, so "Object 5" is kept as
    // "Object". An end without an open block is ignored.
    if (::strcasecmp(inside.c_str(), "end") != 0)
      open.emplace_back(lineNumber, inside.substr(0, inside.find_first_of(" \t")));
    else if (!open.empty())
      open.pop_back();
  }
  return open.empty() ? std::pair<unsigned, std::string>{0, {}} : open.back();
}
} // namespace

bool CMissionReader::readText(const std::string& text, const std::string& fileName, Mission& mission,
                              SLandscapeDesc& landscape, std::string& error)
{
  // Loaded before the open-block test, because missionFault takes the reader to build its message.
  CFGREADER file;
  file.LoadFromText(text, fileName.c_str());
  // A file cut short must not load as the blocks it still holds.
  if (const auto [line, name] = openBlockAtEnd(text); line != 0)
  {
    error = missionFault(file, line, "unexpected end of file in block \"" + name + "\"");
    return false;
  }
  return read(file, mission, landscape, error);
}
} // namespace MissionManagerSpace
