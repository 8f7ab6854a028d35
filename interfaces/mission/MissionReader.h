#pragma once
// Reader of ".mission" files, our own text format over the configuration reader (CFGREADER:
// "key = values" lines, "//" comments, "[name param]" ... "[end]" blocks; see CfgReader.h).
//
// [Options]                      required, once
//   Name = "..."  Description = "..."
//   Type = 0                     0 cooperative, 1 and 2 team games, 4 dogfight (0 to 4)
//   Date = 1942 8 15             year (1900..2100), month, day
//   Time = 12 0 0                hour, minute, second
//   Season = su                  wi, sp, su or au
//   HeightMap = "file.cfg"       a configuration whose "height_map" key names the map
//   AqmId = 0   Seed = 1         AQM id; physics random seed (0 .. 2^31 - 1)
//   Country = 101 1              one line per country: country, coalition (0..4), in order
//   WeatherKind = 0  Rain = 0  Temperature = 15  Pressure = 760  Turbulence = 0  CloudLevel = 2000
//   Wind = 0 90 2                one line per layer: altitude m, direction degrees, speed m/s
// [end]
// [Landscape]                    required, once; metres, x east and z north from (0, 0)
//   Size = 10000 10000           map size in x and z   PixelSize = 50  height-field cell
//   BaseHeight = 20   Slope = 0 0            height at (0, 0) and its gain per metre in x, z
//   Hill = x z radius height                 a cosine hill (negative height: a basin)
//   Channel = x1 z1 x2 z2 halfwidth bank depth   a trough along a segment
//   Water = minx minz maxx maxz level        water surface over lower ground; heights below 0 are sea
//   Deck = minx minz maxx maxz height        a deck such as a bridge
//   Limits = minx minz maxx maxz             optional map limits
//   Corners = lat lon lat lon lat lon lat lon   geographic corners in degrees
//   Sea = true  RiversIce = false            heights below 0 are sea; the rivers are frozen
//   BaseRoughness = 0.2  Roughness = minx minz maxx maxz value   surface roughness regions
//   StaticsCellSize = 500                    cell edge of the statics databases
//   [GroundMesh] Model = "file" BlockSize = 100 Rotate = true FollowTerrain = false
//                Area = minx minz maxx maxz (lines) [end]
// [end]
// [Models]                       optional: Model = resource "file" kind (1, 5, 7 or 9), resources
//                                numbered 0, 1, 2 ... in order
// [end]
// [Forest]                       optional: BlockSize = 250 PixelSize = 50 RoadsCutMul = 1
//   Area = minx minz maxx maxz density description seeded seed   forest areas
//   [Description] Seed = dx dz height crown type (lines, offsets inside a block) [end]
// [end]
// [Road] Width = 6  Point = x z (two or more lines) [end]     optional, repeatable
// [Rail] Id = n  Point = x z (two or more lines) [end]        optional, repeatable: one rail edge,
//                                id 0 .. 2^31 - 1 unique among rails; ends within 1 m join
// [Object id]                    a mission object, id > 0 unique among objects and nodes
//   Kind = 3                     1, 5 static; 2 vehicle; 3 aircraft; 8 train; 9 airfield;
//                                10 effect; 11 balloon; 12 ship; 13 flag
//   Name, Script, Model, Position = x y z, Orientation = a b c (degrees), Country
//   then the kind's own keys (the getters' names without "get": AILevel, CoopStart, ...);
//   statics (1, 5, 9) with "Resource = n" are map statics and go into the statics databases;
//   an airfield nests [Plane] blocks (Set, Stock, Renewable, RenewalTime, StartMode,
//   StartHeight, FirstSequence, Script, Skin, A..Q) and has "Vpp = x y kind" lines.
// [end]
// [MCU id]                       a script node
//   Type = Timer                 Entity, CameraOperator, AnimationOperator, InfluenceArea, AIPoi,
//                                ComplexTrigger, Spawner, Icon, Objective, Subtitle, Timer,
//                                Counter, MissionBegin, MissionEnd, ServerInput, Command, Enable,
//                                Disable, Media, Land, Delete, NextMission
//   Enabled = true   Targets = ids (nodes activated next)   Objects = ids (what it acts on)
//   OnEvent = event target       translators: an event message (a trigger's event code) → node
//   then the node's own keys (Entity: Object = mission object id; Timer: Time = seconds; ...).
// [end]
//
// Every fault refuses the whole file with one line "<file>:<line>: <reason>".
#include <string>

#include <memory>

class CFGREADER;

namespace MissionManagerSpace
{
class Mission;
class MissionObject;
struct SLandscapeDesc;

// A mission object of a kind (1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13), or null.
std::unique_ptr<MissionObject> createMissionObject(int kind);

class CMissionReader
{
public:
  // Fills a fresh mission and landscape description; false with error set on the first fault.
  static bool read(const CFGREADER& file, Mission& mission, SLandscapeDesc& landscape, std::string& error);
  // The same from the file's text; a text that ends inside a block is refused first.
  static bool readText(const std::string& text, const std::string& fileName, Mission& mission,
                       SLandscapeDesc& landscape, std::string& error);
};
} // namespace MissionManagerSpace
