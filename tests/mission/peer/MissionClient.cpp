// A game client for the mission tests: a simulation in network mode 2 that loads the example
// cooperative mission (or the one named), connects to a server and holds the server's mission
// object as a replica. It runs in the data folder it starts in (the tests' scratch copy of the
// data tree), or in the data folder of the game root its one argument names. Its sound manager holds the tower's phrase "tf_land_approved" and the gunners' order "tp_gun_fireatwill" in tables.
// Commands on standard input, one a line:
//   connect <address:port> [mission | dogfight [mission]]
//                            load the mission (the cooperative example unless named; "dogfight": the
//                            dogfight example, or the mission named after it, under the dogfight
//                            rules), connect and start
//                            ("connected" or "failed"); a dogfight client makes the craft of
//                            its spawns (CPlane, with its flight model) and the ground
//   plane <x> <y> <z> <country>
//                            takes an aircraft of its own at a world point, as the player takes a
//                            craft: it is the listener's body, its country's radio is heard, the
//                            view is the cockpit's ("plane <gid>" or "noplane")
//   land <airfield gid>      the aircraft asks the airfield to land ("sent" or "nosend")
//   landas <body> <airfield> as land, through the body of that gid (another player's replica here)
//   radioas <speaker> <recipient>
//                            the tower's "tf_land_approved" on the chat's radio channel, to all,
//                            naming speaker and recipient by gid ("sent" or "nosend")
//   explode <body>           message 51 to the mission's owner: one explosion with one hit record on
//                            the body of that gid, owned by it
//   sitecreated              message 45 to the mission's owner: the craft site it never asked for
//   coalition <n>            inbox 15: the coalition the player asks for
//   spawn <airfield> <revision> <entry> <kind>
//                            inbox 17: a spawn request of the dogfight mission
//   spawnstatus              inbox 18: "spawnstatus <last status> <serial>" of the spawn requests
//   leave                    inbox 30, as the game's client ends a flight: the craft's status to
//                            the owner, then the player's crew bots go
//   spectator                message 26 to the mission's owner alone: the player is out of its craft
//   airfields                inbox 20: "airfield <id> <coalition> <revision>" for each airfield
//                            the dogfight replica lists, then "airfields <count>"
//   user <id> <name>         the account's user id and nickname (before connect)
//   slot <n>                 message 1 for craft slot n to the mission's owner
//   slots                    "slots <count>" and "<player>:<object>:<entity>" for each craft slot
//   planes                   "planes <flight-model aircraft count>" and " <name>:<class>:<image>:
//                            <flight model>:<pilot>" for each aircraft of the world
//   kickvote <user id>       toggles a kick vote against the player of that user id
//   chat <name> <text>       a chat line to everybody that claims to come from name
//   hit <target> <type> <x> <y> <z> <shooter>
//                            message 12 to the mission's owner: one hit of a projectile (type id)
//                            of the shooter's object id on the target GID at a world point
//   states                   "states <count> <id>:<enabled> ..." as the replica read them (channel 13),
//                            then "node <id>:<enabled>" of each script node they name
//   radar                    "radar <counter> <tracks>" and " <craft>:<sender step>" for each track
//                            of the replica's radar picture (channel 32)
//   icons                    "icons <lists> <n> <type>:<call sign>:<value> ..." of the map icons the
//                            replica read (channel 14); lists counts the type 4 posts so far
//   blocks <gid> <object> <part>
//                            waits up to 20 s for the blocks array replica of gid to hold a level byte
//                            for the part of the mission object: "blocks removed <ids,> level <byte>
//                            library <the client mission's level × 255>", or "noblocks"
//   batch                    "batch <factory 0|1> <objects>" and " <class>:<flags>:<steps>:<hex>" for
//                            each object of the batch factory replica, the hex being the record with
//                            its local fields (step count, pointers, flags) zeroed
//   raw <count> <step> <target> <gid> <type id> <slot> <mode> <hex payload>
//                            count packets with that header straight to the hub, as a hostile client
//                            writes them; the GID's sequence grows by step from one to the next
//                            ("sent <queued>")
//   shown                    "shown <playerName>: <chatString>" for each chat line the client put up
//                            to show since the last call (out-queue 34; other records are dropped),
//                            then "shown end"
//   kickvotes <user id> <n>  toggles a kick vote against that player n times in one go
//   payload <script> <n>     the player's setup of that aircraft script takes payload variant n, as
//                            the setup screen leaves it before a spawn ("payload")
//   airstart <height>        the aircraft this client flies with its flight model starts again in
//                            the air at that height over where it is ("airstart" or "noplane")
//   park                     the same aircraft parked on the ground below ("park" or "noplane")
//   canopy                   the same aircraft's pilot opens its canopy if it is closed ("canopy <how
//                            open × 100>" or "noplane")
//   cockpit                  the player's view is the cockpit's, where the radio is heard, and the
//                            same aircraft's radio receiver is switched on, as its pilot would
//                            ("cockpit" or "noplane")
//   behind <gid> <distance> [<above> [<held speed>]]
//                            the same aircraft starts again in the air the distance behind the body
//                            of that gid (its image here), along its own heading, so that the body
//                            is on its nose line, raised by above metres (default 0); with a held
//                            speed it is held there from step to step, moving along its nose at
//                            that speed (m/s) ("behind", "noplane" or "notarget")
//   backinto <gid> <distance> <speed>
//                            the same aircraft parked on the ground the distance ahead of the body
//                            of that gid (its image here), along its own heading, so that the body
//                            is on its tail line, rolling back towards it at the speed, m/s
//                            ("backinto", "noplane" or "notarget")
//   systems                  what hits did to the own aircraft's systems: "systems <tank hits>
//                            <tank holes> <radiator hits> <radiator holes> <fuel leak × 1e6>" and
//                            " <life × 1000>" of each engine ("noplane" without one)
//   dropon <x> <z> <release> moves that aircraft level so that its first loaded bomb, falling from
//                            where it hangs with the aircraft's velocity, meets the ground at x, z;
//                            with release 1 also releases that bomb's holder ("dropon", "nobomb" or
//                            "noplane")
//   droptanks                "droptanks <litres> <splashes>" (the own aircraft's pipeline fuel, -1
//                            without one; the bodies named "TankSplash") and " <gid>:<attached>:
//                            <replica>:<height>:<vertical speed>:<leak × 1000>:<fuel × 1000>" for
//                            each drop tank of the world
//   ballistics               "ballistics <count>" and " <gid>:<replica>:<height>:<vertical speed>:
//                            <fuse armed>:<path flown>" for each bomb, shell or rocket object of the
//                            world
//   explosions               "explosions <count>" and " <script>:<x>:<y>:<z>:<owner>" for each batch
//                            explosion of the world
//   control <n> <value>      sets flight control n (the flight model's numbering) of that aircraft,
//                            the stick and pedals through its pilot ("control" or "noplane")
//   airdata                  "airdata <update count> <TAS, m/s> <true altitude, m> <roll, degrees>"
//                            of that aircraft between two of its steps, or "noplane"
//   impact                   "impact <valid 0|1> <x> <y> <z> <aircraft x> <aircraft y> <aircraft z>
//                            <update count>": the first rocket's predicted impact point that
//                            aircraft's AI reads, or "noplane"
//   hold <g> <roll>          that aircraft's stick holds the load factor and the bank (degrees);
//                            0 centres and frees it ("hold" or "noplane")
//   pilot                    "pilot <state> <site> <human> <health> <loss of consciousness> <flight
//                            model's pilot out> <load factor> <update count>" of its first seat's
//                            crew figure, or "nopilot"
//   crew                     "crew" and " <net index>:<image 0|1>:<state>:<command 0>:<command 1>:
//                            <animator's keyframes hash>:<animation>:<update count>:<the aircraft's
//                            canopy opening x 100>" for each crew figure seated in an aircraft of
//                            the world; a command is -1 while absent, the animation is the first
//                            automatic channel's current one ("-" when none)
//   vulnerable               once that aircraft has lived 150 updates, sets its options' and its
//                            mission's vulnerability to 1 as its start-up steps do ("vulnerable"
//                            or "noplane")
//   items                    "items <type> <count> <life × 1000 of each item>" of that aircraft's
//                            flight model, or "noplane"
//   health                   "health <health × 1000 as its command 15000 carries it>" of that
//                            aircraft, or "noplane"
//   bellyslide <speed>       that aircraft is put on the ground where it is with its gear up, its
//                            engine running, sliding forward at the speed (m/s) ("bellyslide" or
//                            "noplane")
//   emitters                 "emitters <count>" and " <gid>:<replica 0|1>" for each static emitter
//                            of the world
//   loops                    "loops <count>" and " <gid>:<replica 0|1>:<running 0|1>:<phase x 1000>:
//                            <x, m>:<z, m>" for each looping static emitter of the world
//   sky                      "sky <mission time, ms> <cloud skies> <cloud offset x, mm> <z, mm> <cloud
//                            wind x × 1000> <z × 1000> <socks>" (offset and wind 0 without a cloud sky) and
//                            " <gid>:<replica 0|1>:<heading, mrad>:<elevation × 1000>:<body yaw, mrad>"
//                            for each windsock of the world
//   pin <height> <speed>     that aircraft is held, from step to step, where it is at the height,
//                            level on its heading, moving along its nose at the speed (m/s) ("pin"
//                            or "noplane")
//   aimat <gid> <part> <gun> <distance> <elevation> <speed>
//                            that aircraft is held, from step to step, so that its gun's line meets
//                            the middle of the collision part of the name of the body of that gid
//                            (its image here) the distance away, coming from that body's left side
//                            and the elevation (degrees) above its wings' plane, moving along the
//                            line at the speed ("aimat <how far the line passes the middle, mm>",
//                            "noplane", "notarget", "nopart" or "nogun")
//   breakoff <item>          that aircraft's flight model item loses all its life, so that its part
//                            breaks off at the next step ("breakoff" or "noplane")
//   shoot <part> <count>     that aircraft takes count hits of the 13 mm ball round on its collision
//                            part of the name, 600 m/s from behind, through its hit entry as a
//                            peer's reported hits reach it ("shoot <count>", "nopart" or "noplane")
//   effects                  "effects <2002> <2026> <2004> <2031> <2033>" (command words, -1 when
//                            absent) and " <argument>:<value x 1000>" for the fire argument of each
//                            engine and the fire and leak arguments of each classic fuel tank of that
//                            aircraft's exterior record, or "noplane"
//   pipefx                   "pipefx <2004>" and " <argument>:<value x 1000>" for each pipeline tank
//                            effect of that aircraft's exterior record, or "noplane"
//   owncmds <id> ...         "owncmds" and " <command x 1000, -1 when absent>" for each id, of that
//                            aircraft, or "noplane"
//   fragments                "fragments <count>" and " <gid>:<replica 0|1>:<height, cm>:<life, ms>:
//                            <life limit, ms>:<summed effect intensity x 1000>:<dust raised 0|1>" for
//                            each aircraft fragment of the world
//   blast <x> <y> <z> <delay> [<live time>]
//                            an explosion world object (the balloon's) made here, placed at the
//                            point with that delay (and live time, s), pointing up ("blast <gid>"
//                            or "noblast")
//   blasts                   "blasts <count>" and " <gid>:<replica 0|1>:<received 0|1>:<x, cm>:<y, cm>:
//                            <z, cm>:<delay, ms>:<5397 × 1000>" for each explosion world object of
//                            the world not marked for removal
//   blowup                   that aircraft's flight model reports its explosion, as its stand-in
//                            does only when told ("blowup" or "noplane")
//   handlers                 "handlers <count>" and " <script>" for each handler of the batch
//                            factory: the batch objects made so far by their scripts (debris and
//                            fireballs end within a step)
//   guns                     "gun <slot>:<name>:<carriage>:<synchronizer>:<belts>:<ammunition mass
//                            loaded>" for each present gun slot of that aircraft, "gunreport <level>
//                            <method>: <text, new lines as |>" for each report of a gun operation
//                            so far, then "guns <present> <flight-model mass, g> <carried
//                            ammunition, g>", or "noplane"
//   indicators <n>           "indicator <value>" for each value posted for control indicator n
//                            since the last call (other records of the out-queue are dropped), then
//                            "indicators end"
//   technochat               "technochat <code> <value> [<extra>]" for each technical-chat item
//                            (out-message 59, codes 8..664) posted since the last call, the extra
//                            only when the item carries one (other records stay queued), then
//                            "technochat end"
//   input <name> <value>     sets the named control of the player's input buffer as the player would:
//                            a button down (1) or up (0), an axis at the value ("input" or "nocontrol")
//   setting <path> <n>       the settings store's whole-number record at the path (section\key) holds n,
//                            also when a reader has taken it already ("setting" or "nosetting")
//   stores                   "stores <loaded> <released> <empty> doors <front × 100> <rear × 100> free
//                            <stores in free flight> <falling faster than the aircraft sinks> <launched
//                            by it>" of that aircraft's holders and the world's stores, or "noplane"
//   fieldbots <text>         "fieldbots" and " <gid>:<x, mm>:<z, mm>:<state>" for each crew figure of
//                            another peer standing free (no seat) whose configuration path holds
//                            the text, its state as its character channel published it
//   canopies                 "canopies <count>" and " <gid>:<owner>:<replica 0|1>:<state>:<height of its
//                            trailing point over its owner's image, cm, "none" without one>" for each
//                            parachute canopy of the world
//   balloons                 "balloons <count>" and " <gid>:<replica 0|1>:<x>:<y>:<z>:<anchor taken 0|1>:
//                            <anchor x>:<anchor y>:<anchor z>:<cord drawn 0|1>:<burst argument>:<fire
//                            command>" for each tethered balloon, lengths in cm, values × 1000
//   operators                "operators <count>" and " <gid>:<replica 0|1>:<model, - without one>:<animation
//                            channel 0 plays or blends to, - when none>" for each animation operator
//   cameras                  "cameras <count>" and " <gid>:<replica 0|1>:<x>:<y>:<z>:<field of view>:<rotation
//                            y>:<rotation w>:<coalition 0..4 each 0|1>" for each mission camera operator,
//                            lengths in cm, the view in hundredths of a degree, the rotation × 10000
//   lamps <id> ...           "lamps <count>" and " <gid>:<replica 0|1>:<target>:<argument x 1000 of each
//                            id as received, -1 when absent>" for each searchlight of the world, the
//                            target as its command 0 names it (-1 without one)
//   wires                    "wires <count>" and " <gid>:<replica 0|1>:<end A gid>:<end B gid>:<x>:<y>:<z>"
//                            for each wire of the world, -1 for an end it does not hold, its place in cm
//   tied <gid>               "tied <links that hold the body of that gid>", or "tied none" without it
//   soliddebris              "soliddebris <count>" and " <gid>:<replica 0|1>:<clone taken 0|1>:<x>:<y>:<z>"
//                            for each solid debris piece, lengths in cm
//   netdoors                 "netdoors" and " <net index>:<door 0 argument × 100>:<door 1 argument ×
//                            100>" for each image of another peer's aircraft, -1 for one not received
//   netengines               "netengines" and " <net index>:<command 2002 word, -1 when absent>:<command
//                            2006 rpm>:<command 2007 rpm>" for each image of another peer's aircraft
//   netargs <id> ...         "netargs" and " <net index>:<class>:<argument x 1000 of each id, -1 when
//                            absent>" for each image of another peer's aircraft
//   netcmds <id> ...         "netcmds" and " <net index>:<class>:<command x 1000 of each id, -1 when
//                            absent>" for each image of another peer's aircraft (sound variables are
//                            commands 5001..9999)
//   netstate                 "netstate" and " <net index>:<command 2001 word, -1 when absent>" for each
//                            image of another peer's aircraft
//   networds <id> ...        "networds" and " <net index>:<class>:<word of each integer command asked,
//                            unsigned, - when absent>" for each image of another peer's aircraft
//   sticks                   "sticks <pitch signal × 1000> <roll signal × 1000> <yaw signal × 1000> <pitch
//                            trimmer × 1000> <canopy command 0|1> <player aboard 0|1> <update count>" of
//                            that aircraft's flight-model pilot, or "noplane"
//   controls                 "controls <gear down 0|1> <flap detent commanded> <wheel brakes × 100>
//                            <parking brake 0|1> <landing lights 0|1> <navigation lights 0|1> <guns
//                            with a fire command> <pilot aboard 0|1> <update count>" of that
//                            aircraft's flight model, or "noplane"
//   washes                   "washes <count>" and " <alpha>:<kind word>:<let go>:<engine>:<height, cm>"
//                            for each air wash of the world (the trailed-effect script's records):
//                            the own aircraft's engine whose disc it lies under (0 none) and its
//                            height over the mission's ground
//   engines                  "engines <count>" and " <start mode>:<running>:<rpm>:<throttle lever ×
//                            1000>" for each engine of that aircraft's flight model, or "noplane"
//   fuel                     "fuel <pipeline 0|1> <litres × 1000> <engine 1 fed> <engine 2 fed> <classic
//                            slot 0 part>" of that aircraft: the pipeline's quantity and feeds, else
//                            the classic system's fuel (kg × 1000) and whether the engines run on it;
//                            or "noplane"
//   service                  "service <refuel> <rearm> <repair state> <maintenance word> <refuel
//                            requested> <rearm requested> <fuel needed> <guns needing rearm> <guns in
//                            service> <repair needed> <engine 1 life x 1000>" of that aircraft, or
//                            "noplane"
//   sortie                   as a sortie leaves that aircraft: its tanks at half, a round of gun 0
//                            fired and engine 1 worn to half ("sortie" or "noplane")
//   fuelreports              "fuelreport <level> <text, lines joined by |>" for each kept report of the
//                            fuel system's blocks, then "fuelreports end"
//   crewstate <turret id>    "crewstate <replica 0|1> <rounds left it counts> <gun 0's belt length>
//                            <health byte> <gun damage>/<fill>,<fill>... for each recorded gun" of
//                            that turret in this world, through its crew-state record; or
//                            "crewstate none"
//   look <x> <y> <z>         the focused figure at a gunner station turns its head onto that point
//                            of the station's craft, mm in the craft's axes, and holds it there
//                            ("look 1", "look 0")
//   limitammo <0|1>          the station the focused figure sits in takes limited ammunition (1) or
//                            not, as the mission's option gives it; "limitammo <0|1>" or
//                            "limitammo none"
//   turret <turret id>       "turret <replica> <enabled> <state flag> <countdown> <updates> <line of fire
//                            clear> <health x 1000> <hatch x 100> <canopy x 100> <seat x 100> <sit x
//                            100> <flares> <received flares> <guns firing> <gunner health x 1000>
//                            <gun yaw> <gun pitch, millidegrees in the parent's axes> <5149 x 1000>"
//                            of this world's turret of that id, or "turret none"
//   turretreport <turret id> "turretreport <turret> <parent> <rounds> <crew id> <is player>" of the
//                            turret report this world's mission writes for it, or "turretreport none"
//   destroyorder <turret id> <craft|pilot>
//                            object message 5001 to that turret from the own aircraft or its first
//                            crew figure ("sent" or "nosender")
//   station fire <0|1>       holds (after a reload order) or releases the triggers of the gunner
//                            station on that aircraft ("sent")
//   image <turret id>        "image <rifle 0|1> <5390> <5391> <heat × 1000>" of this world's
//                            image of that turret, "image none" without one
//   statusreports            "statusreports <local gunner's> <all> <station updates>": the turret
//                            status records (out-message 60) posted since the last call, taken off
//                            the out-queue, those flagged as the local gunner's, and the update
//                            count of the own aircraft's station at that moment (-1 without one)
//   station                  "station <turret id> <its projectiles> <tracers among them> <rounds of
//                            its guns> <largest heat × 1000>" of that station, id -1 without one
//   seat <n>                 the player's seat change (-1 leaves the gun position, n takes the n-th
//                            of the craft), then "seat <net index> <seat's object type>" of the
//                            figure holding the focus, or "seat none"
//   craftseat <craft> <seat> inbox 31: the player asks for that seat of another player's craft (craft
//                            -1: the nearest plane offering a free seat) ("sent")
//   freeseats <gid>          "freeseats <gid>" and " <seat>" for each seat that craft offers a player
//                            here, as the seat search reads it
//   gunner                   "gunner <turret id> <its projectiles> <tracers> <rounds> <heat × 1000>
//                            <craft id> <position ready 0|1> <human 0|1> <sit amount × 100>" of the
//                            station the focused figure sits in, or "gunner none"
//   handgun                  "handgun <turret gid> <drawn gun> <its rounds> <hatch x 100> <turret
//                            updates> <visor yaw, rad> <vx> <vy> <vz>" of the focused figure in a
//                            turret, the velocity the turret's, or "handgun none"
//   shots                    "shots <n>" and " <owner>:<replica>:<vx>:<vy>:<vz>:<flight time>" for
//                            each live gun projectile of the world
//   weaponstates             "weaponstate <gun> <capacity> <rounds> <delegated> <size> <name>" for
//                            each message 56 posted since the last call (other records of the
//                            out-queue are dropped), then "weaponstates end"
//   rounds                   "rounds <simulation time, ms>" and " <serial>:<tracer>:<stopped>" for
//                            each gun projectile of this world, own or replayed
//   disconnect               leave the server and close the mission, staying up ("disconnected")
//   quit                     disconnect and end
// Reports on standard output: "mission" once the replica exists, "message <type> <p1> <p2>" for
// each game-mission message it receives (for a hit report also "hits <target> <count>" and
// " <type id>:<sequence>:<shooter>:<part>:<moving>" for each packed hit, moving 1 when it carries an
// impact velocity), "chat <chatString>" for each chat line shown, "reply
// <code> <p1> <p2>" for each object message its aircraft receives, "radio sample <id>" and
// "radio text <text>" as a heard radio phrase plays; for a dogfight spawn reply also "record <size>
// <nonzero bytes past the texts and in the gaps>" or "value <seconds>", and "craft <object name>"
// for a craft it made; "status <step> <health> <0> <0>" for each bot status record the own pilot
// posts on its first step; "emitter <gid> <replica 0|1>" for each static emitter as it is set up and
// "emitter gone <gid> <replica 0|1> <belongs to> <duration, ms> <x, m> <z, m>" as it is deleted.
#include "cameras/CameraSystem.h"
#include "aircraft/object/Plane.h"
#include "cameras/BotHead.h"
#include "collision/AnimatedObject.h"
#include "collision/ConvexInstance.h"
#include "collision/blocks/StaticBlock.h"
#include "collision/blocksarray/BlocksArray.h"
#include "crew/character/CharacterAnimator.h"
#include "crew/character/BotCharacter.h"
#include "collision/terrain/TerrainArray.h"
#include "effects/batch/AeroplaneFragment.h"
#include "effects/batch/BatchFactory.h"
#include "effects/batch/Explosion.h"
#include "effects/scenery/Aerostat.h"
#include "effects/scenery/AnimationOperator.h"
#include "effects/scenery/DummyObject.h"
#include "effects/scenery/Parachute.h"
#include "effects/scenery/Spotlight.h"
#include "effects/scenery/Windsock.h"
#include "effects/debris/Rope.h"
#include "effects/debris/SolidTrash.h"
#include "effects/debris/StaticEmitter.h"
#include "effects/batch/BatchHandler.h"
#include "effects/batch/FreeEffect.h"
#include "effects/ordnance/AttachedStores.h"
#include "effects/ordnance/FlareGun.h"
#include "tests/effects/batch/ProjectileCount.h"
#include "tests/effects/batch/RecordText.h"
#include "interfaces/flightmodel/Aeroplane.h"
#include "interfaces/flightmodel/AECS.h"
#include "interfaces/flightmodel/Bullet.h"
#include "interfaces/flightmodel/BulletParameters.h"
#include "interfaces/flightmodel/CockpitControls.h"
#include "interfaces/flightmodel/CockpitIndicators.h"
#include "interfaces/flightmodel/CockpitInstruments.h"
#include "interfaces/flightmodel/DamageModel.h"
#include "interfaces/flightmodel/DebugInfo.h"
#include "interfaces/flightmodel/Engine.h"
#include "interfaces/flightmodel/EngineLevers.h"
#include "interfaces/flightmodel/FuelSystem.h"
#include "interfaces/flightmodel/Gun.h"
#include "interfaces/flightmodel/DynamicBody.h"
#include "interfaces/flightmodel/Item.h"
#include "interfaces/flightmodel/LandingGear.h"
#include "interfaces/flightmodel/ControlSystem.h"
#include "interfaces/flightmodel/Pilot.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/RSEExplosion.h"
#include "interfaces/input/InputBuffer.h"
#include "interfaces/registry/CommonRecord.h"
#include "interfaces/registry/CommonSettings.h"
#include "interfaces/net/NetIndex.h"
#include "interfaces/common/UVarValues.h"
#include "interfaces/mission/DBLandscape.h"
#include "interfaces/mission/MCU.h"
#include "interfaces/mission/MissionManager.h"
#include "interfaces/mission/MissionObject.h"
#include "interfaces/net/NetObjectController.h"
#include "interfaces/net/NetPacket.h"
#include "interfaces/net/NetPacketDepot.h"
#include "mission/Airfield.h"
#include "mission/DFMission.h"
#include "mission/GameChat.h"
#include "mission/GameMission.h"
#include "mission/CloudSky.h"
#include "mission/Radar.h"
#include "objects/BotController.h"
#include "objects/inputcontrollers/PlaneInputController.h"
#include "objects/turretinput/TurretRadioAIInputController.h"
#include "objects/CommandMonitor.h"
#include "objects/Creator.h"
#include "objects/Damage.h"
#include "objects/GameObjectFactory.h"
#include "objects/ObjectAttr.h"
#include "objects/PackedHit.h"
#include "objects/RotationHelpers.h"
#include "turrets/Turret.h"
#include "CrewStateImage.h"
#include "turrets/TurretRiffle.h"
#include "turrets/TurretAiming.h"
#include "platform/MessageBox.h"
#include "platform/WinTime.h"
#include "simulation/CameraOperator.h"
#include "simulation/ExplosionHits.h"
#include "simulation/SimulationThread.h"
#include "simulation/StaticExplosions.h"
#include "tests/mission/TableSoundManager.h"
#include "tests/mission/peer/ClientConnect.h"
#include "tests/mission/peer/PeerCraft.h"
#include "tests/support/FragmentEffects.h"
#include "tests/support/WorldThreadWork.h"
#include "turrets/Turret.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace SimulationSystem;

namespace
{
// Calls visit for each object of kind T in the factory's list (the world's body list is the
// simulation thread's own), with the world paused.
template <class T, class F>
void forEachObject(CSimulationThread& world, F&& visit)
{
  const int saved = world.beginPause();
  if (CGameObjectFactory* factory = world.getFactory())
    for (CGameObject* object : factory->getObjectList())
      if (auto* typed = dynamic_cast<T*>(object))
        visit(*typed);
  world.endPause(saved);
}

// "<verb> <count>" and the record describe gives each object of kind T; an empty record leaves the
// object out.
template <class T, class F>
std::string listObjects(CSimulationThread& world, const std::string& verb, F&& describe)
{
  std::string list;
  int count = 0;
  forEachObject<T>(world, [&](T& object) {
    const std::string record = describe(object);
    count += record.empty() ? 0 : 1;
    list += record;
  });
  return verb + " " + std::to_string(count) + list;
}

// "<verb>" and " <net index>" with what describe adds for each image of another peer's aircraft.
template <class F>
std::string describeImages(CSimulationThread& world, const std::string& verb, F&& describe)
{
  std::string text = verb;
  forEachObject<CPlane>(world, [&](CPlane& plane) {
    if (plane.isNetworkReplica())
      text += " " + std::to_string(plane.getId() & 0x3FF) + describe(plane);
  });
  return text;
}

// The numbers left on the line.
std::vector<std::int32_t> readIds(std::istringstream& in)
{
  std::vector<std::int32_t> ids;
  for (std::int32_t id = 0; in >> id;)
    ids.push_back(id);
  return ids;
}

// A received draw argument × scale, rounded; -1 for one not received.
long receivedArg(CPhysicsBody& body, std::int32_t id, float scale)
{
  const int found = body.getReceivedArgs().find(id);
  return found >= 0 ? std::lround(body.getReceivedArgs().valueAt(found).getValue() * scale) : -1L;
}

std::string centimetres(double metres)
{
  return std::to_string(std::lround(metres * 100.0));
}

const char* flag(bool set)
{
  return set ? "1" : "0";
}

// Lines come from the command loop and from the simulation thread.
void say(const std::string& line)
{
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  std::cout << line << std::endl;
}

// Bytes of a spawn record that the airfield never writes: the gaps and the text tails.
int strayBytes(const SAirfieldSpawnRecord& record)
{
  int stray = 0;
  auto tail = [&](const char* text, std::size_t size) {
    for (std::size_t i = strnlen(text, size); i < size; ++i)
      stray += text[i] != 0;
  };
  tail(record.m_sScript, sizeof(record.m_sScript));
  tail(record.m_sTextL, sizeof(record.m_sTextL));
  tail(record.m_sSkin, sizeof(record.m_sSkin));
  for (std::uint8_t byte : record.m_Pad0)
    stray += byte != 0;
  for (std::uint8_t byte : record.m_Pad1)
    stray += byte != 0;
  return stray + (record.m_Pad2 != 0) + (record.m_Pad3 != 0);
}

// A dogfight spawn reply: the record's size and stray bytes, or the seconds of a time-out.
void reportSpawnReply(const SStructMessage& message)
{
  const std::int32_t size = message.m_pData ? message.m_iSize : 0;
  if (message.m_iType != CDFMission::DFM_SPAWN_REPLY)
    return;
  if (size >= std::int32_t(sizeof(SAirfieldSpawnRecord)))
  {
    SAirfieldSpawnRecord record;
    std::memcpy(&record, message.m_pData, sizeof(record));
    say("record " + std::to_string(size) + " " + std::to_string(strayBytes(record)));
  }
  else if (size == sizeof(double))
  {
    double value = 0;
    std::memcpy(&value, message.m_pData, sizeof(value));
    char text[64];
    std::snprintf(text, sizeof(text), "value %.2f", value);
    say(text);
  }
}

// The packed hits of a hit report, as they arrived.
void reportHits(const SStructMessage& message)
{
  if (message.m_iType != GMM_HIT_REPORT || !message.m_pData || message.m_iSize < 0)
    return;
  const std::size_t count = std::size_t(message.m_iSize) / sizeof(SPackedHit);
  std::string line = "hits " + std::to_string(message.m_iParam1) + " " + std::to_string(count);
  for (std::size_t i = 0; i < count; ++i)
  {
    SPackedHit hit;
    std::memcpy(&hit, message.m_pData + i * sizeof(SPackedHit), sizeof(hit));
    line += " " + std::to_string(hit.m_TypeId) + ":" + std::to_string(hit.m_Sequence) + ":" +
            std::to_string(hit.m_ShooterId) + ":" + std::to_string(hit.m_iPart) + ":" +
            std::to_string(int(Math::lengthSquared(hit.getOffset()) != 0.0f));
  }
  say(line);
}

// The mission replica (a cooperative or a dogfight one), reporting what it receives.
template <class TMission>
class TClientMission : public TMission
{
public:
  TClientMission(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : TMission(gid, typeId, world) {}

  void attachMissionManager(MissionManagerSpace::MissionManager* manager) override
  {
    if (!this->getMissionManager() && manager)
      say("mission");
    TMission::attachMissionManager(manager);
  }
  void receiveMissionMessage(std::int32_t sender, const SStructMessage& message) override
  {
    say("message " + std::to_string(message.m_iType) + " " + std::to_string(message.m_iParam1) + " " +
        std::to_string(message.m_iParam2));
    reportSpawnReply(message);
    reportHits(message);
    TMission::receiveMissionMessage(sender, message);
  }
  void showPhraseText(const SRadioSpeakerInfo& speaker, const char* text) override
  {
    say(std::string("radio text ") + text);
    TMission::showPhraseText(speaker, text);
  }
  void playPhraseSample(std::uint16_t sample, std::int32_t kind, const SRadioSpeakerInfo& speaker) override
  {
    say("radio sample " + std::to_string(sample));
    TMission::playPhraseSample(sample, kind, speaker);
  }
};

// The client's own aircraft (taken by "plane" or made of a spawn record), reporting the object
// messages it receives.
// A flight control of an aircraft: the stick and pedals through the flight model's pilot while one
// sits, as a player's input goes; the rest straight to the flight model.
// The player's axis takes the value too (pitch and roll the other way round), so that the
// aircraft's controls step hands the pilot the same once the flight model has settled.
void steerAxis(CPlane& plane, const char* name, double value)
{
  inputinterface::InputBuffer* buffer = plane.getWorld() ? plane.getWorld()->getInputBuffer() : nullptr;
  if (inputinterface::IControl* control = buffer ? buffer->findControl(name) : nullptr)
  {
    inputinterface::SControlData data;
    data.m_dValue = value;
    control->getValue()->set(data);
  }
}

void steer(CPlane& plane, int control, double value)
{
  TVK::CPilot* pilot = plane.getPilot();
  if (pilot && control == TVK::CONTROL_ELEVATOR)
  {
    pilot->setPitchSignal(value);
    steerAxis(plane, "RPC_PITCH", -value);
  }
  else if (pilot && control == TVK::CONTROL_AILERON)
  {
    pilot->setRollSignal(value);
    steerAxis(plane, "RPC_ROLL", -value);
  }
  else if (pilot && control == TVK::CONTROL_RUDDER)
  {
    pilot->setYawSignal(value);
    steerAxis(plane, "RPC_YAW", value);
  }
  else
    plane.getAeroplane()->setControl(control, value);
}

class CClientCraft : public CPlane
{
public:
  CClientCraft(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CPlane(gid, typeId, world) {}

  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    if (!isNetworkReplica())
      say("craft");
    return CPlane::init(config, attr);
  }
  // Flies on to a load factor and a bank through the stick: the elevator follows the load's error
  // (and its sum) short of the stall, the ailerons the bank's, damped by the roll rate; the bank
  // deepens as the speed falls below 160 m/s to keep it up in a spiral. Load 0 frees the stick.
  void holdLoad(double load, double roll)
  {
    m_dHoldLoad = load;
    m_dHoldRoll = roll;
  }
  // Held at one place and attitude, moving along the line at a set velocity, from step to step.
  void pin(const TVK::CVector3D& position, const double quaternion[4], const TVK::CVector3D& velocity)
  {
    m_bPinned = true;
    m_PinPosition = position;
    std::copy(quaternion, quaternion + 4, m_PinQuaternion);
    m_PinVelocity = velocity;
  }
  void simulate(float step) override
  {
    if (m_bPinned && getAeroplane())
      holdPin();
    if (m_dHoldLoad > 0.0 && getAeroplane())
    {
      const double load = getAeroplane()->getNormalLoadFactor();
      double alpha = 0.0, beta = 0.0;
      getAeroplane()->calcAnglesOfAttackAndSlipInCoG(alpha, beta, false);
      const double error = m_dHoldLoad - load;
      const double pull = alpha > 14.0 * M_PI / 180.0 ? -0.5 : 0.05 * error;
      m_dElevator = std::clamp(m_dElevator + pull * step, -1.0, 1.0);
      steer(*this, TVK::CONTROL_ELEVATOR, std::clamp(m_dElevator + 0.03 * error, -1.0, 1.0));
      const double bank = std::min(m_dHoldRoll + std::max(160.0 - double(getTAS()), 0.0), 150.0);
      steer(*this, TVK::CONTROL_AILERON,
            std::clamp(0.01 * (bank - getRollDeg()) - 0.005 * getRollRateDeg(), -1.0, 1.0));
    }
    CPlane::simulate(step);
  }
  void receiveObjectMessage(std::int32_t sender, const SObjectMessage& message) override
  {
    say("reply " + std::to_string(message.m_iCode) + " " + std::to_string(message.m_iParam1) + " " +
        std::to_string(message.m_iParam2));
    CPlane::receiveObjectMessage(sender, message);
  }

private:
  void holdPin()
  {
    TVK::CDynamicBody* body = getAeroplane()->getPointerToDynamicBody();
    if (!body)
      return;
    body->setPosition(m_PinPosition);
    body->getOrientation().setQuaternion(m_PinQuaternion);
    body->setSpeedX_bcs(m_PinVelocity.x);
    body->setSpeedY_bcs(m_PinVelocity.y);
    body->setSpeedZ_bcs(m_PinVelocity.z);
    body->calcSpeed_ocsBySpeed_bcs();
    body->setRotationSpeedX_bcs(0.0);
    body->setRotationSpeedY_bcs(0.0);
    body->setRotationSpeedZ_bcs(0.0);
    body->calcRotationSpeed_ocsByRotationSpeed_bcs();
  }

  double m_dHoldLoad = 0.0;
  double m_dHoldRoll = 0.0;
  double m_dElevator = 0.0;
  bool m_bPinned = false;
  TVK::CVector3D m_PinPosition;
  double m_PinQuaternion[4] = {1.0, 0.0, 0.0, 0.0};
  TVK::CVector3D m_PinVelocity;
};

// The crew figure of the client's own aircraft: the bot status records its first step posts are
// reported as "status <step> <health> <second> <third>" and taken off the out-queue; the other
// records go back.
class CClientPilot : public CBotCharacter
{
public:
  CClientPilot(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CBotCharacter(gid, typeId, world) {}

  void simulate(float step) override
  {
    CBotCharacter::simulate(step);
    if (isNetworkReplica() || m_iSteps++ != 0 || !getWorld())
      return;
    CAsyncMessageQueue* queue = getWorld()->getOutQueue();
    SStructMessageList posted;
    queue->PeekOutMessages(posted);
    for (SStructMessage& message : posted)
      if (message.m_iType == SOUT_BOT_STATUS && message.m_iSize == 12)
      {
        float values[3];
        std::memcpy(values, message.m_pData, sizeof(values));
        char text[96];
        std::snprintf(text, sizeof(text), "status %d %.4f %.4f %.4f", m_iSteps, double(values[0]), double(values[1]),
                      double(values[2]));
        say(text);
      }
      else
      {
        queue->PostOutMessage(message);
        message.m_pData = nullptr;
      }
    CAsyncMessageQueue::freeMessages(posted);
  }

private:
  int m_iSteps = 0;
};

// A static emitter that tells of its setting up and its end: a dust blow lives a second, less than a
// question and its answer may take.
class CClientEmitter : public CStaticEmitter
{
public:
  CClientEmitter(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CStaticEmitter(gid, typeId, world) {}

  ~CClientEmitter() override
  {
    const Vec3d at = getWorldPosition();
    say("emitter gone " + std::to_string(getId()) + " " + (isNetworkReplica() ? "1" : "0") + " " +
        std::to_string(getAttr().m_BelongsToID) + " " + std::to_string(std::lround(getDuration() * 1000.0f)) + " " +
        std::to_string(std::lround(at.x)) + " " + std::to_string(std::lround(at.z)));
  }
  bool init(CFGREADER* config, const SObjectAttr* attr) override
  {
    say("emitter " + std::to_string(getId()) + " " + (isNetworkReplica() ? "1" : "0"));
    return CStaticEmitter::init(config, attr);
  }
};

// The chat replica, reporting the chat lines it is sent (its first channel).
class CClientChat : public CGameChat
{
public:
  CClientChat(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CGameChat(gid, typeId, world) {}

  bool parse(CNetPacket* packet) override
  {
    if (packet && packet->header().getSlot() == 0)
      say("chat " + SUVarValues(std::string(reinterpret_cast<const char*>(packet->data()), std::size_t(packet->size())))
                      .getText("chatString"));
    return CGameChat::parse(packet);
  }
};

// A crew figure's head that, once told, looks at one point of the craft its figure's station rides
// on and holds it there from step to step, as the player's view would.
class CClientHead : public CBotHead
{
public:
  CClientHead(std::int32_t gid, std::uint32_t typeId, IObjectWorld* world) : CBotHead(gid, typeId, world) {}

  // The point in the craft's axes, metres.
  void lookAt(const Vec3d& point)
  {
    m_bLooking = true;
    m_LookPoint = point;
  }
  void initNetState(SWorldState& state) override
  {
    CBotHead::initNetState(state);
    CPhysicsBody* figure = getParentBody();
    const CPhysicsBody* station = figure ? figure->getParentBody() : nullptr;
    const CPhysicsBody* craft = station ? station->getParentBody() : nullptr;
    if (!m_bLooking || !craft)
      return;
    // The head's state is read in its attach site's frame on the figure.
    Matrix4d frame = figure->getWorldMatrix();
    if (const SAttachSite* site = figure->getAttachSiteOfChild(this))
      frame = Math::multiply(site->m_ChildMatrix, frame);
    const Matrix4d& c = craft->getWorldMatrix();
    Vec3d target = c.getRow3(3);
    for (int r = 0; r < 3; ++r)
      target = target + c.getRow3(r) * m_LookPoint[r];
    Matrix4d look = frame;
    const Vec3d forward = Math::normalized(target - frame.getRow3(3));
    const Vec3d side = Math::normalized(Math::cross(forward, c.getRow3(1)));
    look.setRow3(0, forward);
    look.setRow3(1, Math::cross(side, forward));
    look.setRow3(2, side);
    state.m_Orientation = matrixToQuaternion(Math::multiply(look, invertMatrix4(frame)));
  }

private:
  bool m_bLooking = false;
  Vec3d m_LookPoint{};
};

void registerClasses(CGameObjectFactory& factory)
{
  factory.registerCreator("CGameMission", new CNetCreator<TClientMission<CGameMission>>);
  factory.registerCreator("CDFMission", new CNetCreator<TClientMission<CDFMission>>);
  factory.registerCreator("CGameChat", new CNetCreator<CClientChat>);
  factory.registerCreator("CAirfield", new CNetCreator<CAirfield>);
  factory.registerCreator("CPlane", new CNetCreator<CClientCraft>);
  factory.registerCreator("CBlocksArray", new CNetCreator<CBlocksArray>);
  // The mission's single blocks, such as the dogfight example's farm house.
  factory.registerCreator("CStaticBlock", new CNetCreator<CStaticBlock>);
  factory.registerCreator("CBatchFactory", new CNetCreator<CBatchFactory>);
  // The red field's signal-flare gun.
  factory.registerCreator("CFlareGun", new CNetCreator<CFlareGun>);
  // The pilots the example's aircraft carry.
  factory.registerCreator("CBotCharacter", new CNetCreator<CClientPilot>);
  factory.registerCreator("CBotHead", new CNetCreator<CClientHead>);
  // A pilot's canopy once he has bailed out.
  factory.registerCreator("CParachute", new CNetCreator<CParachute>);
  factory.registerCreator("CAerostat", new CNetCreator<CAerostat>);
  factory.registerCreator("CBotController", new CSimCreator<CBotController>);
  factory.registerCreator("CBotInputController", new CSimCreator<CBotInputController>);
  factory.registerCreator("CPlaneInputController", new CSimCreator<CPlaneInputController>);
  // The bomber's gunner station and a gunner's turret controls.
  factory.registerCreator("CPlaneTurret", new CNetCreator<CPlaneTurret>);
  factory.registerCreator("CTurretRiffle", new CNetCreator<CTurretRiffle>);
  factory.registerCreator("CTurretInputController", new CSimCreator<CTurretInputController>);
  factory.registerCreator("CTurretRadioAIInputController", new CSimCreator<CTurretRadioAIInputController>);
  // The stores of the aircraft's holders.
  factory.registerCreator("CBallistics", new CNetCreator<CBallistics>);
  factory.registerCreator("CRocket", new CNetCreator<CRocket>);
  factory.registerCreator("CCumulativeRocket", new CNetCreator<CCumulativeRocket>);
  factory.registerCreator("CDropFuelTank", new CNetCreator<CDropFuelTank>);
  // What the drop tank tests count where a tank lands.
  factory.registerCreator("CAttachedObject", new CNetCreator<CAttachedObject>);
  // What an aircraft leaves: the parts that break off it and the dust it raises.
  factory.registerCreator("CAeroplaneFragment", new CNetCreator<CAeroplaneFragment>);
  factory.registerCreator("CStaticEmitter", new CNetCreator<CClientEmitter>);
  // An explosion of its own or of another peer, such as a balloon's burst.
  factory.registerCreator("CExplosion", new CNetCreator<CExplosion>);
  // The pieces a destroyed block part breaks into.
  factory.registerCreator("CSolidDebris", new CNetCreator<CSolidDebris>);
  // A wire an aircraft can cut, and the bodies it may hang between.
  factory.registerCreator("CWireRope", new CNetCreator<CWireRope>);
  factory.registerCreator("CSolidTrash", new CNetCreator<CSolidTrash>);
  // The night mission's searchlights, which aim themselves at the target their owner names.
  factory.registerCreator("CSpotlight", new CNetCreator<CSpotlight>);
  // The missions' animation operators, such as the flag waver.
  factory.registerCreator("CAnimationOperator", new CNetCreator<CAnimationOperator>);
  // The cloud layer the mission makes on every node.
  factory.registerCreator("CCloudSky", new CNetCreator<CCloudSky>);
  // The missions' camera operators, such as the dogfight example's bridge camera.
  factory.registerCreator("CCameraOperator", new CNetCreator<CCameraOperator>);
}

// A dogfight client also takes the example's bot fields.
void registerDogfightClasses(CGameObjectFactory& factory)
{
  registerClasses(factory);
  factory.registerCreator("CBotField", new CNetCreator<CBotField>);
  // The ground the rounds of its craft strike.
  factory.registerCreator("CTerrainArray", new CNetCreator<CTerrainArray>);
  // The airfields' windsocks, animated here from the mission's wind, and the server's ambient bursts.
  factory.registerCreator("CWindsock", new CNetCreator<CWindsock>);
  factory.registerCreator("CStaticExplosions", new CNetCreator<CStaticExplosions>);
  // Bare bodies a test places to count where something happened.
  factory.registerCreator("CDummyObject", new CNetCreator<CDummyObject>);
}

// What the blocks array replica holds of one part; empty while it has no level for it.
std::string describeBlockPart(CSimulationThread& world, std::int32_t gid, std::int32_t object, std::int16_t part)
{
  const int saved = world.beginPause();
  std::string text;
  const auto* array = dynamic_cast<const CBlocksArray*>(world.getObject(gid));
  auto levels = array ? array->getLevelCopy().find(object) : CBlocksArray::CLevelCopy::const_iterator{};
  if (array && levels != array->getLevelCopy().end() && levels->second.count(part))
  {
    text = "blocks removed ";
    for (std::int32_t id : array->getRemoved())
      text += std::to_string(id) + ",";
    MissionManagerSpace::MissionManager* manager = world.getMissionManager();
    auto* damageable = manager ? dynamic_cast<MissionManagerSpace::MDamageableStatic*>(manager->getObjectByID(object))
                               : nullptr;
    text += " level " + std::to_string(levels->second.at(part)) + " library " +
            std::to_string(damageable ? std::lround(damageable->getDamageLevel(part) * 255.0f) : -1L);
  }
  world.endPause(saved);
  return text;
}

// The tower's landing clearance: the field's call sign, then the clearance, samples by country 101;
// the pilot's order to his gunners to fire at will, sample 50.
void fillTowerPhrases(CTableSoundManager& sounds)
{
  sounds.addTemplate("tf_land_approved", "$MYID land_approved", 5, {3});
  const std::pair<const char*, const char*> words[] = {
    {"cs_yellow", "Yellow "}, {"num_2", "two, "}, {"land_approved", "cleared to land"}};
  std::uint16_t sample = 41;
  for (const auto& [word, text] : words)
  {
    sounds.addSample(std::string(word) + "101", sample++);
    sounds.addText(word, text);
  }
  sounds.addTemplate("tp_gun_fireatwill", "gun_fireatwill", 5, {3});
  sounds.addSample("gun_fireatwill101", 50);
  sounds.addText("gun_fireatwill", "Gunners, fire at will");
}

// The player takes an aircraft at a world point: the gid, or -1.
std::int32_t takePlane(CSimulationThread& world, std::istringstream& in)
{
  double x = 0, y = 0, z = 0;
  std::int32_t country = 0;
  in >> x >> y >> z >> country;
  SObjectAttr attr;
  attr.m_CountryID = std::int16_t(country);
  // The world's lists are the simulation thread's while it runs: the new aircraft joins them paused.
  const int saved = world.beginPause();
  auto* plane = dynamic_cast<CPhysicsBody*>(world.createObject(CPeerCraft::PATH, 0, &attr));
  if (!plane)
  {
    world.endPause(saved);
    return -1;
  }
  plane->setPosition(x, y, z);
  plane->setLocalFlags(plane->getLocalFlags() | 2);
  if (CGameChat* chat = world.getChatObject())
    chat->setLocalCountry(country);
  // The view is the cockpit's from now on: the camera system writes it every frame.
  if (CCameraSystem* cameras = world.getCameraSystem())
    cameras->setCameraFromOperator(CCameraSystem::CT_COCKPIT, plane->getId(), -1, false);
  world.getViewState().m_iCameraKind = 1;
  world.endPause(saved);
  return plane->getId();
}

void sendRadioAs(CSimulationThread& world, std::int32_t speaker, std::int32_t recipient)
{
  const int saved = world.beginPause();
  CGameChat* chat = world.getChatObject();
  const bool sent = chat && chat->sendRadio("tf_land_approved", speaker, recipient, nullptr, nullptr, -1);
  world.endPause(saved);
  say(sent ? "sent" : "nosend");
}

void askToLand(CSimulationThread& world, std::int32_t plane, std::int32_t airfield)
{
  const int saved = world.beginPause();
  auto* sender = dynamic_cast<CPhysicsBody*>(world.getObject(plane));
  auto* target = dynamic_cast<CAirfield*>(world.getObject(airfield));
  if (sender && target)
  {
    SObjectMessage message;
    message.m_iCode = CAirfield::ATM_LANDING;
    sender->sendObjectMessage(target, message);
  }
  world.endPause(saved);
  say(sender && target ? "sent" : "nosend");
}

// Inbox 20: the airfield list of the dogfight mission replica, one "airfield <id> <coalition>
// <revision>" line for each packed snapshot of out-queue 37, then "airfields <count>".
void listAirfields(CSimulationThread& world)
{
  world.postMessage(20, 0, nullptr);
  int count = -1;
  for (int waited = 0; waited < 5000 && count < 0; waited += 10)
  {
    SStructMessageList records;
    world.PeekOutMessages(records);
    for (SStructMessage& record : records)
    {
      for (std::int32_t at = 0; record.m_iType == CDFMission::DFOUT_AIRFIELDS &&
                                at + CAirfield::SNAPSHOT_HEAD <= record.m_iSize;)
      {
        std::int32_t head[5];
        std::int32_t entries = 0;
        std::memcpy(head, record.m_pData + at, sizeof(head));
        std::memcpy(&entries, record.m_pData + at + CAirfield::SNAPSHOT_HEAD - 4, sizeof(entries));
        say("airfield " + std::to_string(head[2]) + " " + std::to_string(head[0]) + " " + std::to_string(head[4]));
        at += CAirfield::SNAPSHOT_HEAD + entries * CAirfield::SNAPSHOT_ENTRY;
      }
      if (record.m_iType == CDFMission::DFOUT_AIRFIELDS)
        count = record.m_iParam1;
    }
    CAsyncMessageQueue::freeMessages(records);
    Sleep(10);
  }
  say("airfields " + std::to_string(count));
}

// Inbox 18: the spawn request manager's last status and serial (out-queue message 36).
void reportSpawnStatus(CSimulationThread& world)
{
  constexpr std::int32_t OUT_SPAWN_STATUS = 36;
  world.postMessage(18, 0, nullptr);
  std::string line = "nostatus";
  for (int waited = 0; waited < 5000 && line == "nostatus"; waited += 10)
  {
    SStructMessageList records;
    world.PeekOutMessages(records);
    for (const SStructMessage& record : records)
      if (record.m_iType == OUT_SPAWN_STATUS)
        line = "spawnstatus " + std::to_string(record.m_iParam1) + " " + std::to_string(record.m_iParam2);
    CAsyncMessageQueue::freeMessages(records);
    Sleep(10);
  }
  say(line);
}

// A mission message to the mission's owner.
void sendToOwner(CSimulationThread& world, std::int32_t type, std::int32_t param1, const std::uint8_t* data,
                 std::int32_t size)
{
  const int saved = world.beginPause();
  if (CGameMission* mission = world.getMission())
  {
    SStructMessage message;
    message.m_iType = type;
    message.m_iParam1 = param1;
    message.m_pData = const_cast<std::uint8_t*>(data);
    message.m_iSize = data ? size : 0;
    mission->sendMissionMessage(mission->ownerIndex(), message);
  }
  world.endPause(saved);
}

void sendExplosion(CSimulationThread& world, std::int32_t body)
{
  SExplosionHits explosion;
  explosion.m_Owner = std::uint32_t(body);
  explosion.m_Bodies.push_back({body, {0.0f, 1.0f, 0.0f}, {{{0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0}}});
  const std::vector<std::uint8_t> stream = writeExplosionHits({explosion});
  sendToOwner(world, GMM_EXPLOSION_HITS, 1, stream.data(), std::int32_t(stream.size()));
}

void sendSpectator(CSimulationThread& world)
{
  int saved = world.beginPause();
  if (CGameMission* mission = world.getMission())
  {
    SStructMessage message;
    message.m_iType = GMM_SET_SPECTATOR;
    mission->sendMissionMessage(mission->ownerIndex(), message);
  }
  world.endPause(saved);
}

// "planes <flight-model aircraft count>" and " <name>:<class>:<image>:<model>:<pilot>" for each
// aircraft of the world.
std::string describePlanes(CSimulationThread& world)
{
  // The count is read in the same pause as the list.
  const int saved = world.beginPause();
  std::string text = "planes " + std::to_string(TVK::g_nNumPlanes);
  if (CGameObjectFactory* factory = world.getFactory())
    for (CGameObject* object : factory->getObjectList())
      if (auto* plane = dynamic_cast<CPlane*>(object))
        text += std::string(" ") + plane->getName() + ":" + plane->getClassName() + ":" +
                flag(plane->isNetworkReplica()) + ":" + flag(plane->getAeroplane() != nullptr) + ":" +
                flag(plane->getPilot() != nullptr);
  world.endPause(saved);
  return text;
}

// "netplanes" and " <net index>:<image>:<flight model>:<x>:<y>:<z, mm>:<hidden>:<argument 10 x 100,
// -1 when absent>:<guns set up>:<burst flag>:<first gun flag>:<engine 1 rpm>" for each aircraft.
std::string describeNetPlanes(CSimulationThread& world)
{
  std::string text = "netplanes";
  forEachObject<CPlane>(world, [&](CPlane& plane) {
    const Vec3d at = plane.getWorldPosition();
    const SNetImageState& image = plane.getNetImage();
    text += " " + std::to_string(plane.getId() & 0x3FF) + ":" + flag(plane.isNetworkReplica()) + ":" +
            flag(plane.getAeroplane() != nullptr) + ":" + std::to_string(std::lround(at.x * 1000.0)) + ":" +
            std::to_string(std::lround(at.y * 1000.0)) + ":" + std::to_string(std::lround(at.z * 1000.0)) + ":" +
            flag(image.m_bHidden) + ":" + std::to_string(receivedArg(plane, 10, 100.0f)) + ":" +
            flag(image.m_bGunsInitialised) + ":" + std::to_string(int(image.m_Firing[0])) + ":" +
            std::to_string(int(image.m_Firing[1])) + ":" +
            std::to_string(std::lround(image.m_Engines[0].m_dRPM));
  });
  return text;
}

// "netengines" and " <net index>:<2002 word>:<2006>:<2007>" for each image of another peer's
// aircraft: the engine commands its owner replicated (-1 for the word, 0 for an rpm not received).
std::string describeNetEngines(CSimulationThread& world)
{
  return describeImages(world, "netengines", [](CPlane& plane) {
    std::int32_t word = -1;
    plane.getCommandValue(NET_CMD_ENGINES, &word);
    std::string text = ":" + std::to_string(word);
    for (int k = 0; k < 2; ++k)
    {
      float rpm = 0.0f;
      plane.getCommand(NET_CMD_RPM + k, &rpm);
      text += ":" + std::to_string(std::lround(rpm));
    }
    return text;
  });
}

// "netstate" and " <net index>:<2001 word>" for each image of another peer's aircraft: the state
// word its owner replicated (-1 when not received).
std::string describeNetState(CSimulationThread& world)
{
  return describeImages(world, "netstate", [](CPlane& plane) {
    std::int32_t word = -1;
    plane.getCommandValue(CPlane::CMD_ENGINE_STATE, &word);
    return ":" + std::to_string(word);
  });
}

// "netdoors" and " <net index>:<door 0 argument x 100>:<door 1 argument x 100>" for each image of
// another peer's aircraft, -1 for an argument not received.
std::string describeNetDoors(CSimulationThread& world)
{
  return describeImages(world, "netdoors", [](CPlane& plane) {
    std::string text;
    for (int door = 0; door < 2; ++door)
      text += ":" + std::to_string(receivedArg(plane, NET_ARG_BOMB_DOOR + 100 * door, 100.0f));
    return text;
  });
}

// "netargs <id> ..." and " <net index>:<class>:<value x 1000 of each id asked>" for each image of
// another peer's aircraft: the draw arguments its owner relayed, -1 for one not received.
std::string describeNetArguments(CSimulationThread& world, std::istringstream& in)
{
  const std::vector<std::int32_t> ids = readIds(in);
  return describeImages(world, "netargs", [&](CPlane& plane) {
    std::string text = std::string(":") + plane.getClassName();
    for (std::int32_t id : ids)
      text += ":" + std::to_string(receivedArg(plane, id, 1000.0f));
    return text;
  });
}

// "netcmds <id> ..." and " <net index>:<class>:<value x 1000 of each command asked>" for each image
// of another peer's aircraft: the commands (sound variables among them) it holds, -1 for one absent.
std::string describeNetCommands(CSimulationThread& world, std::istringstream& in)
{
  const std::vector<std::int32_t> ids = readIds(in);
  return describeImages(world, "netcmds", [&](CPlane& plane) {
    std::string text = std::string(":") + plane.getClassName();
    for (std::int32_t id : ids)
    {
      float value = 0.0f;
      text += ":" + std::to_string(plane.getCommand(id, &value) ? std::lround(value * 1000.0f) : -1L);
    }
    return text;
  });
}

// "networds <id> ..." and " <net index>:<class>:<word of each command asked>" for each image of
// another peer's aircraft: integer commands whole, "-" for one absent.
std::string describeNetWords(CSimulationThread& world, std::istringstream& in)
{
  const std::vector<std::int32_t> ids = readIds(in);
  return describeImages(world, "networds", [&](CPlane& plane) {
    std::string text = std::string(":") + plane.getClassName();
    for (std::int32_t id : ids)
    {
      std::int32_t word = 0;
      text += ":" + (plane.getCommandValue(id, &word) ? std::to_string(std::uint32_t(word)) : std::string("-"));
    }
    return text;
  });
}

// "fieldbots" and " <gid>:<x, mm>:<z, mm>:<state>" for each free-standing crew figure of another peer
// whose configuration path holds the text.
std::string describeFieldBots(CSimulationThread& world, const std::string& configPart)
{
  std::string text = "fieldbots";
  forEachObject<CBot>(world, [&](CBot& bot) {
    if (!bot.isNetworkReplica() || bot.getParentBody() || !std::strstr(bot.getConfigFileName(), configPart.c_str()))
      return;
    const Vec3d at = bot.getWorldPosition();
    text += " " + std::to_string(bot.getId()) + ":" + std::to_string(std::lround(at.x * 1000.0)) + ":" +
            std::to_string(std::lround(at.z * 1000.0)) + ":" + std::to_string(bot.getState());
  });
  return text;
}

// "canopies <count>" and " <gid>:<owner>:<replica>:<state>:<trail over owner, cm>" for each canopy.
std::string describeCanopies(CSimulationThread& world)
{
  return listObjects<const CParachute>(world, "canopies", [&](const CParachute& canopy) {
    const auto* owner = dynamic_cast<const CPhysicsBody*>(world.getObject(canopy.getOwnerId()));
    const std::string above = owner ? centimetres(canopy.getTrailingPoint().y - owner->getWorldPosition().y) : "none";
    return " " + std::to_string(canopy.getId()) + ":" + std::to_string(canopy.getOwnerId()) + ":" +
           flag(canopy.isNetworkReplica()) + ":" + std::to_string(canopy.getCanopyState()) + ":" + above;
  });
}

// "balloons <count>" and one record of each tethered balloon (see the command list).
std::string describeBalloons(CSimulationThread& world)
{
  return listObjects<CAerostat>(world, "balloons", [](CAerostat& balloon) {
    const Vec3d at = balloon.getWorldPosition();
    const TVK::CVector3D& anchor = balloon.getAnchor();
    float burst = 0.0f, fire = 0.0f;
    if (balloon.isNetworkReplica())
    {
      const int index = balloon.getReceivedArgs().find(1);
      burst = index >= 0 ? balloon.getReceivedArgs().valueAt(index).getValue() : -1.0f;
    }
    else
      burst = balloon.isExploded() ? 1.0f : 0.0f;
    balloon.getCommand(0, &fire);
    return " " + std::to_string(balloon.getId()) + ":" + flag(balloon.isNetworkReplica()) + ":" + centimetres(at.x) +
           ":" + centimetres(at.y) + ":" + centimetres(at.z) + ":" + flag(balloon.isAnchorReceived()) + ":" +
           centimetres(anchor.x) + ":" + centimetres(anchor.y) + ":" + centimetres(anchor.z) + ":" +
           flag(balloon.isCordVisible()) + ":" + std::to_string(std::lround(burst * 1000.0f)) + ":" +
           std::to_string(std::lround(fire * 1000.0f));
  });
}

// "soliddebris <count>" and one record of each solid debris piece (see the command list).
std::string describeSolidDebris(CSimulationThread& world)
{
  return listObjects<CSolidDebris>(world, "soliddebris", [](CSolidDebris& piece) {
    const Vec3d& at = piece.getCogPosition();
    return " " + std::to_string(piece.getId()) + ":" + flag(piece.isNetworkReplica()) + ":" +
           flag(piece.isCloneReceived()) + ":" + centimetres(at.x) + ":" + centimetres(at.y) + ":" + centimetres(at.z);
  });
}

// "wires <count>" and one record of each wire (see the command list).
std::string describeWires(CSimulationThread& world)
{
  return listObjects<const CWireRope>(world, "wires", [](const CWireRope& wire) {
    const Vec3d at = wire.getWorldPosition();
    return " " + std::to_string(wire.getId()) + ":" + flag(wire.isNetworkReplica()) + ":" +
           std::to_string(wire.getEndId(0)) + ":" + std::to_string(wire.getEndId(1)) + ":" + centimetres(at.x) + ":" +
           centimetres(at.y) + ":" + centimetres(at.z);
  });
}

// "tied <links that hold the body>", or "tied none".
std::string describeTies(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t gid = -1;
  in >> gid;
  const int saved = world.beginPause();
  const CGameObject* body = world.getObject(gid);
  const std::string text = body ? std::to_string(body->getListeners().size()) : "none";
  world.endPause(saved);
  return "tied " + text;
}

// "operators <count>" and one record of each animation operator (see the command list).
std::string describeOperators(CSimulationThread& world)
{
  return listObjects<CAnimationOperator>(world, "operators", [](CAnimationOperator& body) {
    std::string playing;
    if (const CCharacterAnimator* animator = body.getAnimator())
    {
      playing = animator->getChannelAnimationName(0, CCharacterAnimator::SLOT_TARGET);
      if (playing.empty())
        playing = animator->getChannelAnimationName(0, CCharacterAnimator::SLOT_CURRENT);
    }
    return " " + std::to_string(body.getId()) + ":" + flag(body.isNetworkReplica()) + ":" +
           (body.getModel().empty() ? "-" : body.getModel()) + ":" + (playing.empty() ? "-" : playing);
  });
}

// "cameras <count>" and one record of each mission camera operator (see the command list).
std::string describeCameras(CSimulationThread& world)
{
  return listObjects<CCameraOperator>(world, "cameras", [](CCameraOperator& camera) {
    const auto scaled = [](double value, double by) { return std::to_string(std::lround(value * by)); };
    std::string record = " " + std::to_string(camera.getId()) + ":" + flag(camera.isNetworkReplica());
    for (int i = 0; i < 3; ++i)
      record += ":" + centimetres(camera.getPosition()[i]);
    record += ":" + scaled(camera.getFov(), 100.0) + ":" + scaled(camera.getRotation().y, 10000.0) + ":" +
              scaled(camera.getRotation().w, 10000.0) + ":";
    for (int c = 0; c < 5; ++c)
      record += flag(camera.getCoalitions().hasCoalition(c));
    return record;
  });
}

// "lamps <count>" and one record of each searchlight (see the command list).
std::string describeLamps(CSimulationThread& world, std::istringstream& in)
{
  const std::vector<std::int32_t> ids = readIds(in);
  return listObjects<CSpotlight>(world, "lamps", [&](CSpotlight& lamp) {
    std::int32_t target = -1;
    if (!lamp.getCommandRaw(CSpotlight::TARGET_COMMAND, target))
      target = -1;
    std::string record =
      " " + std::to_string(lamp.getId()) + ":" + flag(lamp.isNetworkReplica()) + ":" + std::to_string(target);
    for (std::int32_t id : ids)
      record += ":" + std::to_string(receivedArg(lamp, id, 1000.0f));
    return record;
  });
}

// The guns of the mask fire for one step of every aircraft this peer flies.
void fireGuns(CSimulationThread& world, std::uint32_t mask)
{
  bool firing[CPlane::MAX_GUNS] = {};
  for (int gun = 0; gun < CPlane::MAX_GUNS; ++gun)
    firing[gun] = (mask >> gun) & 1u;
  forEachObject<CPlane>(world, [&](CPlane& plane) {
    if (!plane.isNetworkReplica())
      plane.countShots(firing, 0.02);
  });
}

// "attitude" and " <name>:<pitch, tenths of a degree>:<height above the flight model's terrain,
// mm>:<engine 1 running>" for each aircraft this peer flies with its flight model.
std::string describeAttitudes(CSimulationThread& world)
{
  std::string text = "attitude";
  forEachObject<CPlane>(world, [&](CPlane& plane) {
    if (!plane.getAeroplane() || plane.isNetworkReplica())
      return;
    const TVK::CDynamicBody& body = plane.getAeroplane()->getDynamicBody();
    const TVK::CVector3D nose = body.getOrientation().calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(1.0, 0.0, 0.0));
    const TVK::CVector3D& at = body.getPosition();
    TVK::CEarth_Terrain terrain;
    terrain.init();
    const double ground = at.y - terrain.getGeneralSurfaceHeight(at.x, at.z);
    const TVK::CEngine* engine = plane.getAeroplane()->getPointerToEngine(1);
    text += std::string(" ") + plane.getName() + ":" + std::to_string(std::lround(std::asin(nose.y) * 1800.0 / M_PI)) +
            ":" + std::to_string(std::lround(ground * 1000.0)) + ":" + flag(engine && engine->getState());
  });
  return text;
}

// The aircraft this peer flies with its flight model; null when none. Called in a pause.
CPlane* ownPlane(CSimulationThread& world)
{
  if (CGameObjectFactory* factory = world.getFactory())
    for (CGameObject* object : factory->getObjectList())
      if (auto* plane = dynamic_cast<CPlane*>(object); plane && !plane->isNetworkReplica() && plane->getAeroplane())
        return plane;
  return nullptr;
}

// The gunner station on the own aircraft, or null.
CTurret* ownStation(CSimulationThread& world)
{
  CPlane* plane = ownPlane(world);
  for (const auto& child : plane ? plane->getChildren() : CPhysicsBody::CChildMap())
    if (auto* turret = dynamic_cast<CTurret*>(child.first))
      return turret;
  return nullptr;
}

// "<turret id> <its projectiles> <tracers> <rounds> <heat, thousandths>" of a gunner station: the
// live gun projectiles it fired in this world and its guns' rounds; id -1 without one. Called in a
// pause.
std::string describeStationGuns(CSimulationThread& world, CTurret* turret)
{
  int own = 0;
  int tracers = 0;
  CBatchFactory* batches = world.getBatchFactory();
  for (std::int32_t h = 0; turret && batches && h < batches->getHandlerCount(); ++h)
    if (auto* bullets = dynamic_cast<CBatchBallistics*>(batches->getHandler(h)))
      for (std::int32_t i = 0; i < bullets->getObjectCount(); ++i)
        if (const SBatchProjectileRecord* record = bullets->getRecord(i);
            record && record->m_iShooterRoot == turret->getId() &&
            !record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT))
        {
          ++own;
          tracers += record->isTracer() ? 1 : 0;
        }
  int rounds = 0;
  for (std::size_t g = 0; turret && g < turret->getGunCount(); ++g)
    rounds += turret->getGun(int(g))->getRounds(true, -1);
  const long heat = turret ? std::lround(turret->getPosMaxHeat() * 1000.0f) : 0;
  const std::int32_t id = turret ? turret->getId() : -1;
  return std::to_string(id) + " " + std::to_string(own) + " " + std::to_string(tracers) + " " +
         std::to_string(rounds) + " " + std::to_string(heat);
}

// The turret status records posted since the last call, taken off the out-queue (the others go
// back), with the own station's update count read in the same pause.
std::string takeStatusReports(CSimulationThread& world)
{
  const int saved = world.beginPause();
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  int local = 0, all = 0;
  for (SStructMessage& message : posted)
  {
    if (message.m_iType != CTurret::OUT_STATUS_REPORT || std::size_t(message.m_iSize) != CTurret::STATUS_REPORT_BYTES)
    {
      world.PostOutMessage(message);
      message.m_pData = nullptr;
      continue;
    }
    ++all;
    local += message.m_pData && message.m_pData[0] == 1 ? 1 : 0;
  }
  CAsyncMessageQueue::freeMessages(posted);
  const CTurret* turret = ownStation(world);
  const std::int32_t updates = turret ? turret->getUpdateCount() : -1;
  world.endPause(saved);
  return "statusreports " + std::to_string(local) + " " + std::to_string(all) + " " + std::to_string(updates);
}

// "station fire <0|1>" holds or releases the own station's triggers (a reload order first, so the
// guns are cocked); "station changing" answers "changing <steps> <0|1>": the steps the station
// has run and whether a position change is under way (which drops any trigger); "station" answers
// "station <turret id> <its projectiles> <tracers> <rounds> <heat, thousandths>": the live gun
// projectiles the station fired in this world and its guns' rounds.
std::string station(CSimulationThread& world, std::istringstream& in)
{
  const int saved = world.beginPause();
  CTurret* turret = ownStation(world);
  std::string verb;
  in >> verb;
  if (turret && verb == "fire")
  {
    int on = 0;
    in >> on;
    if (on)
      turret->reloadGuns();
    turret->pullTrigger(on != 0);
    world.endPause(saved);
    return "sent";
  }
  if (verb == "changing")
  {
    const std::string text = turret ? "changing " + std::to_string(turret->getUpdateCount()) + " " +
                                        std::to_string(turret->isPositionChanging() ? 1 : 0)
                                    : "changing -1 0";
    world.endPause(saved);
    return text;
  }
  const std::string text = "station " + describeStationGuns(world, turret);
  world.endPause(saved);
  return text;
}

// "image <turret id>" answers "image <rifle 0|1> <traverse sound 5390> <its level 5391> <largest
// heat × 1000> <first gun's shot interval, ms> <live projectiles it shot> <of them replica shots>
// <rifle's distance from the turret, mm>" of this world's copy of that turret, "image none" without one.
std::string stationImage(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t id = -1;
  in >> id;
  const int saved = world.beginPause();
  std::string text = "image none";
  CGameObjectFactory* factory = world.getFactory();
  for (CGameObject* object : factory ? factory->getObjectList() : std::vector<CGameObject*>{})
    if (auto* turret = dynamic_cast<CTurret*>(object); turret && turret->getId() == id)
    {
      float sound = 0.0f;
      float level = 0.0f;
      turret->getCommand(5390, &sound);
      turret->getCommand(5391, &level);
      text = "image " + std::to_string(turret->getRifle() ? 1 : 0) + " " + std::to_string(sound) + " " +
             std::to_string(level) + " " + std::to_string(std::lround(turret->getPosMaxHeat() * 1000.0f));
      const CTurretsPos* pos = turret->getCurrentPos();
      const CTurretsGun* gun = pos && !pos->getGuns().empty() ? turret->getGun(pos->getGuns()[0]) : nullptr;
      text += " " + std::to_string(gun ? std::lround(gun->getShotInterval() * 1000.0f) : -1L);
      int shots = 0, replayed = 0;
      for (const SBatchProjectileRecord* record : liveProjectiles(world.getBatchFactory()))
        if (record->m_iShooterRoot == id)
        {
          ++shots;
          replayed += record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT) ? 1 : 0;
        }
      text += " " + std::to_string(shots) + " " + std::to_string(replayed);
      double reach = -1.0;
      if (const CPhysicsBody* rifle = turret->getRifle())
      {
        const Matrix4d& t = turret->getWorldMatrix();
        const Matrix4d& r = rifle->getWorldMatrix();
        reach = std::sqrt(std::pow(r.m[3][0] - t.m[3][0], 2) + std::pow(r.m[3][1] - t.m[3][1], 2) +
                          std::pow(r.m[3][2] - t.m[3][2], 2));
      }
      text += " " + std::to_string(std::lround(reach * 1000.0));
    }
  world.endPause(saved);
  return text;
}

// "crewstate <replica 0|1> <rounds left the turret counts> <gun 0's belt length> <crew-state image>"
// of that turret in this world, or "crewstate none".
std::string crewStateOf(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t id = -1;
  in >> id;
  const int saved = world.beginPause();
  std::string text = "crewstate none";
  if (auto* turret = dynamic_cast<CTurret*>(world.getObject(id)))
  {
    const CTurretsGun* gun = turret->getGun(0);
    text = "crewstate " + std::string(turret->isNetworkReplica() ? "1 " : "0 ") +
           std::to_string(turret->countRemainingRounds()) + " " + std::to_string(gun ? gun->getBeltLength() : 0) +
           " " + crewStateImage(*turret);
  }
  world.endPause(saved);
  return text;
}

// The direction of a gun frame's x axis in the parent's axes: yaw about the parent's y from its x
// towards its z, pitch above its x-z plane, thousandths of a degree.
void gunAngles(const Matrix4d& gun, const CPhysicsBody* parent, long& yaw, long& pitch)
{
  yaw = pitch = 0;
  if (!parent)
    return;
  const Matrix4d& p = parent->getWorldMatrix();
  const Vec3d d = Math::normalized(gun.getRow3(0));
  const double x = Math::dot(d, Math::normalized(p.getRow3(0)));
  const double y = Math::dot(d, Math::normalized(p.getRow3(1)));
  const double z = Math::dot(d, Math::normalized(p.getRow3(2)));
  constexpr double MILLIDEGREES = 180000.0 / 3.14159265358979323846;
  yaw = std::lround(std::atan2(z, x) * MILLIDEGREES);
  pitch = std::lround(std::asin(std::clamp(y, -1.0, 1.0)) * MILLIDEGREES);
}

// "turret <id>" answers "turret <replica 0|1> <enabled 0|1> <state flag> <state-flag countdown>
// <update count> <line of fire clear 0|1> <health x 1000> <hatch x 100> <canopy x 100> <seat x 100>
// <sit amount x 100> <flares launched> <received flares launched> <guns firing> <gunner health x
// 1000, -1 without one> <gun yaw> <gun pitch, thousandths of a degree in the parent's axes, the
// rifle's on a replica> <5149 x 1000, -1 when absent>" of this world's turret of that id, or
// "turret none". The owner's line of fire is its own cached answer.
std::string describeTurret(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t id = -1;
  in >> id;
  const int saved = world.beginPause();
  std::string text = "turret none";
  if (auto* turret = dynamic_cast<CTurret*>(world.getObject(id)))
  {
    const CTurretsPos* pos = turret->getCurrentPos();
    int firing = 0;
    for (std::size_t g = 0; g < turret->getGunCount(); ++g)
      firing += turret->getGun(int(g))->isFiring() ? 1 : 0;
    const ICrewMember* gunner = turret->getCrewMember();
    long yaw = 0, pitch = 0;
    if (turret->isNetworkReplica() && turret->getRifle())
      gunAngles(turret->getRifle()->getWorldMatrix(), turret->getParentBody(), yaw, pitch);
    else if (pos)
      gunAngles(pos->getWorldGunMatrix(), turret->getParentBody(), yaw, pitch);
    float sound = 0.0f;
    const bool hasSound = turret->getCommand(5149, &sound);
    const bool clear = turret->isNetworkReplica() ? false : turret->isLineOfFireClear();
    char line[400];
    std::snprintf(line, sizeof(line), "turret %d %d %d %d %d %d %ld %ld %ld %ld %ld %d %d %d %ld %ld %ld %ld",
                  turret->isNetworkReplica() ? 1 : 0, turret->isEnabled() ? 1 : 0, int(turret->getStateFlag()),
                  int(turret->getStateFlagCountdown()), int(turret->getUpdateCount()), clear ? 1 : 0,
                  std::lround(turret->evaluateHealth() * 1000.0f),
                  std::lround(turret->getHatch().m_fValue * 100.0f), std::lround(turret->getCanopyOpening() * 100.0f),
                  pos ? std::lround(pos->m_fSeatValue * 100.0f) : -1L, std::lround(turret->getSitAmount() * 100.0f),
                  int(turret->getFlareCounter()), int(turret->getReceivedFlareLaunches()), firing,
                  gunner ? std::lround(gunner->getHealth() * 1000.0f) : -1L, yaw, pitch,
                  hasSound ? std::lround(sound * 1000.0f) : -1L);
    text = line;
  }
  world.endPause(saved);
  return text;
}

// "turretreport <id>" answers "turretreport <turret> <parent> <rounds> <crew id> <is player 0|1>" of
// the turret report this world's mission writes for that turret (the report it sends on a crew-state
// record), or "turretreport none".
std::string describeTurretReport(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t id = -1;
  in >> id;
  const int saved = world.beginPause();
  std::vector<std::uint8_t> report;
  if (CGameMission* mission = world.getMission())
    mission->writeTurretReport(id, report);
  world.endPause(saved);
  if (report.size() < CGameMission::CRAFT_REPORT_SIZE)
    return "turretreport none";
  std::int32_t fields[3] = {};
  std::uint16_t rounds = 0;
  std::memcpy(fields, report.data(), sizeof(fields));
  std::memcpy(&rounds, report.data() + 12, sizeof(rounds));
  return "turretreport " + std::to_string(fields[0]) + " " + std::to_string(fields[2]) + " " + std::to_string(rounds) +
         " " + std::to_string(fields[1]) + " " + std::to_string(int(report[20]));
}

// "destroyorder <turret> <craft|pilot>": the destroy order (object message 5001) to that turret from
// this peer's own aircraft or from its first crew figure, through the sender's message channel
// ("sent", or "nosender" without one).
std::string sendDestroyOrder(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t id = -1;
  std::string from;
  in >> id >> from;
  const int saved = world.beginPause();
  std::string text = "nosender";
  CPlane* plane = ownPlane(world);
  CPhysicsBody* sender = plane;
  if (from == "pilot")
  {
    ICrewMember* crew = plane ? plane->getCrewMember() : nullptr;
    sender = crew ? crew->getCrewBody() : nullptr;
  }
  auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(id));
  if (sender && target)
  {
    SObjectMessage message;
    message.m_iCode = 5001;
    sender->sendObjectMessage(target, message);
    text = "sent";
  }
  world.endPause(saved);
  return text;
}

// "projectiles <own aircraft id> <its projectiles> <replayed> <replayed of others> <rounds> <mass, g>":
// the live gun projectiles of this world and the own aircraft's rounds.
std::string describeProjectiles(CSimulationThread& world)
{
  const int saved = world.beginPause();
  const CPlane* plane = ownPlane(world);
  const std::int32_t id = plane ? plane->getId() : -1;
  const SProjectileCount count =
    countProjectiles(world.getBatchFactory(), id, plane ? plane->getOriginatorId() : -1);
  int rounds = 0;
  for (int gun = 0; plane && gun < CPlane::MAX_GUNS; ++gun)
    rounds += plane->getGun(gun).m_iRounds;
  const long mass = plane ? std::lround(plane->getAeroplane()->getMass() * 1000.0) : 0;
  world.endPause(saved);
  return "projectiles " + std::to_string(id) + " " + std::to_string(count.m_iOwn) + " " +
         std::to_string(count.m_iReplayed) + " " + std::to_string(count.m_iReplayedOfOthers) + " " +
         std::to_string(rounds) + " " + std::to_string(mass);
}

// Every gun projectile of this world by its serial, with its tracer mark and whether it stopped.
std::string describeRounds(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string line = "rounds " + std::to_string(std::lround(world.getSimTime() * 1000.0));
  CBatchFactory* batches = world.getBatchFactory();
  for (std::int32_t h = 0; batches && h < batches->getHandlerCount(); ++h)
    if (auto* bullets = dynamic_cast<CBatchBallistics*>(batches->getHandler(h)))
      for (std::int32_t i = 0; i < bullets->getObjectCount(); ++i)
        if (const SBatchProjectileRecord* record = bullets->getRecord(i))
          line += " " + std::to_string(record->m_uSerial) + ":" + (record->isTracer() ? "1" : "0") + ":" +
                  (record->hasFlag(SBatchProjectileRecord::PF_STOPPED) ? "1" : "0");
  world.endPause(saved);
  return line;
}

// The own aircraft's gun slots, the reports of its gun operations and its masses.
void describeGuns(CSimulationThread& world)
{
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  if (!plane)
  {
    world.endPause(saved);
    say("noplane");
    return;
  }
  int present = 0;
  double ammunition = 0.0;
  for (int i = 0; i < CPlane::MAX_GUNS; ++i)
  {
    const SPlaneGun& gun = plane->getGun(i);
    if (!gun.m_bPresent)
      continue;
    ++present;
    const bool synchronized = gun.m_pGun && gun.m_pGun->getPointerToSynchronizer();
    say("gun " + std::to_string(i) + ":" + gun.m_sName + ":" + std::to_string(int(gun.m_pCarriage != nullptr)) + ":" +
        std::to_string(int(synchronized)) + ":" + std::to_string(int(gun.m_pBelt != nullptr) + int(gun.m_pUnlimitedBelt != nullptr)) +
        ":" + std::to_string(int(gun.m_bAmmunitionMassLoaded)));
    const std::int32_t index = plane->getAmmunition(plane->getPayloadVariant()).m_Guns[i];
    if (gun.m_bAmmunitionMassLoaded && index >= 0 && index < CPlane::MAX_GUN_AMMUNITIONS)
      ammunition += gun.m_iRounds * plane->getGunAmmunition(index).m_dRoundMass +
                    plane->getGunAmmunition(index).m_dResidualMass;
  }
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    if (report.m_sMethod.find("Gun") != std::string::npos)
    {
      std::string text = report.m_sText;
      std::replace(text.begin(), text.end(), '\n', '|');
      say("gunreport " + std::to_string(report.m_iLevel) + " " + report.m_sMethod + ": " + text);
    }
  const double mass = plane->getAeroplane()->getMass();
  world.endPause(saved);
  say("guns " + std::to_string(present) + " " + std::to_string(std::lround(mass * 1000.0)) + " " +
      std::to_string(std::lround(ammunition * 1000.0)));
}

// The own aircraft starts again in the air behind the body of the gid read, on its own heading.
std::string placeOwnPlaneBehind(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t gid = -1;
  double distance = 0.0, above = 0.0, held = -1.0;
  in >> gid >> distance;
  if (!(in >> above))
    above = 0.0;
  if (!(in >> held))
    held = -1.0;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  const auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(gid));
  if (plane && target)
  {
    const Vec3d at = target->getWorldPosition();
    const CPhysicsBody::Mat4d& own = plane->getWorldMatrix();
    const Vec3d forward{own.m[0][0], 0.0, own.m[0][2]};
    const double level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    plane->setStartMode(0);
    plane->setPosition(at.x - forward.x / level * distance, at.y + above, at.z - forward.z / level * distance);
    // Held, the line to the body stays as placed however the peers' clocks run apart.
    auto* craft = dynamic_cast<CClientCraft*>(plane);
    if (TVK::CDynamicBody* body = craft && held >= 0.0 ? plane->getAeroplane()->getPointerToDynamicBody() : nullptr)
      craft->pin(body->getPosition(), body->getOrientation().getQuaternion(), TVK::CVector3D(held, 0.0, 0.0));
  }
  world.endPause(saved);
  return !plane ? "noplane" : !target ? "notarget" : "behind";
}

// The own aircraft parked ahead of the body of the gid read, on its own heading, rolling back
// into it.
std::string rollOwnPlaneBackInto(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t gid = -1;
  double distance = 0.0, speed = 0.0;
  in >> gid >> distance >> speed;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  const auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(gid));
  if (plane && target)
  {
    const Vec3d at = target->getWorldPosition();
    const CPhysicsBody::Mat4d& own = plane->getWorldMatrix();
    const Vec3d forward{own.m[0][0], 0.0, own.m[0][2]};
    const double level = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    plane->setStartMode(2);
    plane->setPosition(at.x + forward.x / level * distance, 0.0, at.z + forward.z / level * distance);
    plane->getAeroplane()->getPointerToDynamicBody()->setSpeedX_bcs(-speed);
  }
  world.endPause(saved);
  return !plane ? "noplane" : !target ? "notarget" : "backinto";
}

// Moves the own aircraft level so that its first loaded bomb, falling from where it hangs with the
// aircraft's velocity, meets the ground at x, z; with release also releases its holder at once.
std::string dropOwnBombOn(CSimulationThread& world, std::istringstream& in)
{
  double x = 0.0, z = 0.0;
  int release = 0;
  in >> x >> z >> release;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  std::string reply = plane ? "nobomb" : "noplane";
  for (int h = 0; plane && h < CPlane::MAX_BOMB_HOLDERS && plane->getBombHolder(h).exists(); ++h)
  {
    const SBombHolder& holder = plane->getBombHolder(h);
    auto* bomb = dynamic_cast<CBallistics*>(holder.m_pObject);
    if (holder.m_iStatus != BHS_LOADED || !bomb)
      continue;
    const CTerrainArray* terrain = world.getTerrainArray();
    const double ground =
      terrain && terrain->getLandscape() ? terrain->getLandscape()->getHeight(x, z, nullptr, 768) : 0.0;
    const Vec3d from = bomb->getStoreWorldPosition();
    const Vec3f v = plane->getVelocity();
    TVK::CVector3D point(from.x, from.y - ground, from.z);
    TVK::CBullet::AimSimulation(point, TVK::CVector3D(v.x, v.y, v.z), bomb->getBulletParameters(), nullptr,
                                100000.0f);
    const Vec3d at = plane->getWorldPosition();
    plane->setStartMode(0);
    plane->setPosition(at.x + x - point.x, at.y, at.z + z - point.z);
    if (release)
      plane->releaseHolder(h, 0.0f, false);
    reply = "dropon";
    break;
  }
  world.endPause(saved);
  return reply;
}

// "ballistics <count>" and " <gid>:<replica>:<height>:<vertical speed>:<fuse armed>:<path flown>"
// for each full-object projectile of the world.
std::string describeBallistics(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string items;
  int count = 0;
  for (CGameObject* object : world.getFactory()->getObjectList())
    if (auto* store = dynamic_cast<CBallistics*>(object))
    {
      char text[160];
      const TVK::BulletParameters* parameters = store->getBulletParameters();
      std::snprintf(text, sizeof(text), " %d:%d:%.2f:%.2f:%d:%.2f", int(store->getId()), int(store->isNetworkReplica()),
                    store->getWorldPosition()[1], double(store->getVelocity()[1]),
                    int(parameters && parameters->m_bVaneArmed), store->getBullet() ? store->getBullet()->getDistance() : 0.0);
      items += text;
      ++count;
    }
  world.endPause(saved);
  return "ballistics " + std::to_string(count) + items;
}

// "explosions <count>" and " <script>:<x>:<y>:<z>:<owner>" for each batch explosion.
std::string describeExplosions(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string items;
  int count = 0;
  if (CBatchFactory* factory = world.getBatchFactory())
    for (std::int32_t h = 0; h < factory->getHandlerCount(); ++h)
    {
      CBatchHandler* handler = factory->getHandler(h);
      for (std::int32_t i = 0; handler->getKind() == 21 && i < handler->getObjectCount(); ++i)
      {
        const auto* record =
          static_cast<const SBatchExplosionRecord*>(handler->getRecordAddress(i, CBatchHandler::AREA_LIVE));
        char text[400];
        std::snprintf(text, sizeof(text), " %s:%.3f:%.3f:%.3f:%d", handler->getConfigPath().c_str(),
                      record->m_Position[0], record->m_Position[1], record->m_Position[2], int(record->m_iOwner));
        items += text;
        ++count;
      }
    }
  world.endPause(saved);
  return "explosions " + std::to_string(count) + items;
}

// Each air wash of this world (the live records of the trailed-effect script): its alpha, kind
// word, whether it is let go, the own aircraft's engine whose disc it lies under (0 none) and its
// height over the ground there in centimetres.
std::string describeWashes(CSimulationThread& world)
{
  const int saved = world.beginPause();
  CBatchFactory* factory = world.getBatchFactory();
  const CBatchHandler* handler =
    factory ? factory->findHandlerByScript("LuaScripts\\WorldObjects\\Trash\\PlaneTrailedEffect.txt") : nullptr;
  const CPlane* plane = ownPlane(world);
  const MissionManagerSpace::MissionManager* manager = world.getMissionManager();
  const MissionManagerSpace::DBLandscape* landscape = manager ? manager->getDBLandscape() : nullptr;
  const int count = handler ? handler->getObjectCount() : 0;
  std::string text = "washes " + std::to_string(count);
  for (int i = 0; i < count; ++i)
  {
    const auto* record = static_cast<const SBatchFreeEffectRecord*>(handler->getRecordAddress(i, CBatchHandler::AREA_LIVE));
    int under = 0;
    for (int e = 0; plane && e < CPlane::AIR_WASHES && !under; ++e)
    {
      const CEngineAirWash& wash = plane->getEngineAirWash(e);
      if (std::fabs(wash.m_WorldPosition[0] - record->m_Position[0]) < 0.01 &&
          std::fabs(wash.m_WorldPosition[2] - record->m_Position[2]) < 0.01)
        under = e + 1;
    }
    const double ground = landscape ? landscape->getHeight(record->m_Position[0], record->m_Position[2]) : 0.0;
    text += " " + std::to_string(int(record->m_ArgValues[0])) + ":" + std::to_string(std::uint16_t(record->m_ArgIds[0])) +
            ":" + std::to_string(int(record->m_uReleased)) + ":" + std::to_string(under) + ":" +
            std::to_string(std::lround((record->m_Position[1] - ground) * 100.0));
  }
  world.endPause(saved);
  return text;
}

// The own aircraft starts again in the air at the height read, or parks on the ground below: the
// reply, or "noplane".
std::string placeOwnPlane(CSimulationThread& world, const std::string& verb, std::istringstream& in)
{
  double height = 0.0;
  in >> height;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  if (plane)
  {
    const Vec3d at = plane->getWorldPosition();
    const bool park = verb == "park";
    plane->setStartMode(park ? 2 : 0);
    plane->setPosition(at.x, park ? 0.0 : height, at.z);
  }
  world.endPause(saved);
  return plane ? verb : "noplane";
}

std::string setOwnControl(CSimulationThread& world, std::istringstream& in)
{
  int control = -1;
  double value = 0.0;
  in >> control >> value;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  if (plane)
    steer(*plane, control, value);
  world.endPause(saved);
  return plane ? "control" : "noplane";
}

std::string holdOwnLoad(CSimulationThread& world, std::istringstream& in)
{
  double load = 0.0, roll = 0.0;
  in >> load >> roll;
  const int saved = world.beginPause();
  auto* plane = dynamic_cast<CClientCraft*>(ownPlane(world));
  if (plane)
  {
    plane->holdLoad(load, roll);
    if (load <= 0.0)
    {
      steer(*plane, TVK::CONTROL_ELEVATOR, 0.0);
      steer(*plane, TVK::CONTROL_AILERON, 0.0);
    }
  }
  world.endPause(saved);
  return plane ? "hold" : "noplane";
}

// The unit quaternion (w, x, y, z) turning own-axis vectors into the world ones of the own axes
// given (x forward, y up, z right, in world coordinates).
void quaternionOfAxes(const TVK::CVector3D axes[3], double q[4])
{
  // r[i][j]: component i of own axis j.
  const double r[3][3] = {{axes[0].x, axes[1].x, axes[2].x},
                          {axes[0].y, axes[1].y, axes[2].y},
                          {axes[0].z, axes[1].z, axes[2].z}};
  const double trace = r[0][0] + r[1][1] + r[2][2];
  if (trace > 0.0)
  {
    const double k = 2.0 * std::sqrt(1.0 + trace);
    q[0] = 0.25 * k;
    q[1] = (r[2][1] - r[1][2]) / k;
    q[2] = (r[0][2] - r[2][0]) / k;
    q[3] = (r[1][0] - r[0][1]) / k;
    return;
  }
  // The largest diagonal term keeps the division away from 0.
  const int i = r[0][0] >= r[1][1] && r[0][0] >= r[2][2] ? 0 : r[1][1] >= r[2][2] ? 1 : 2;
  const int j = (i + 1) % 3, k3 = (i + 2) % 3;
  const double k = 2.0 * std::sqrt(1.0 + r[i][i] - r[j][j] - r[k3][k3]);
  q[0] = (r[k3][j] - r[j][k3]) / k;
  q[1 + i] = 0.25 * k;
  q[1 + j] = (r[j][i] + r[i][j]) / k;
  q[1 + k3] = (r[k3][i] + r[i][k3]) / k;
}

TVK::CVector3D unitVector(const TVK::CVector3D& v)
{
  const double length = v.length();
  return length > 0.0 ? v * (1.0 / length) : v;
}

// The own aircraft held where it is at the height read, level on its heading, moving along its nose.
std::string pinOwnPlane(CSimulationThread& world, std::istringstream& in)
{
  double height = 0.0, speed = 0.0;
  in >> height >> speed;
  const int saved = world.beginPause();
  auto* plane = dynamic_cast<CClientCraft*>(ownPlane(world));
  TVK::CDynamicBody* body = plane ? plane->getAeroplane()->getPointerToDynamicBody() : nullptr;
  if (body)
  {
    TVK::COrientation level;
    level.setYaw(body->getOrientation().getYaw());
    level.setPitch(0.0);
    level.setRoll(0.0);
    level.updateRotationMatrixByAngles();
    level.updateQuaternionByRotationMatrix();
    const TVK::CVector3D at(body->getPosition().x, height, body->getPosition().z);
    plane->pin(at, level.getQuaternion(), level.getAxisX() * speed);
  }
  world.endPause(saved);
  return body ? "pin" : "noplane";
}

// The middle of the body's collision part of the name, in world coordinates; false without it. The
// part's world vertices of another peer's image are set only when a test needs them, so the
// middle is taken from the part's own vertices through the body's pose.
bool partMiddle(const CPhysicsBody& body, const std::string& name, TVK::CVector3D& middle)
{
  const Collision::CAnimatedObject* shape = body.getActiveCollisionBounds();
  for (int i = 0; shape && i < shape->getInstanceCount(); ++i)
  {
    const Collision::CConvex* part = shape->getInstance(i)->getNode();
    if (!part || part->getName() != name || part->getVertices().empty())
      continue;
    TVK::CVector3D c;
    for (const Math::Vector3f& v : part->getVertices())
      c += TVK::CVector3D(v.x, v.y, v.z);
    c = c * (1.0 / double(part->getVertices().size()));
    const CPhysicsBody::Mat4d& m = body.getWorldMatrix();
    const Vec3d at = body.getWorldPosition();
    middle = TVK::CVector3D(at.x, at.y, at.z) + TVK::CVector3D(m.m[0][0], m.m[0][1], m.m[0][2]) * c.x +
             TVK::CVector3D(m.m[1][0], m.m[1][1], m.m[1][2]) * c.y + TVK::CVector3D(m.m[2][0], m.m[2][1], m.m[2][2]) * c.z;
    return true;
  }
  return false;
}

// The own aircraft held so that its gun's line meets the middle of the target's part, coming from
// the target's left and above; the reply says how far the line passes that middle as placed.
std::string aimOwnPlaneAt(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t gid = -1;
  std::string name;
  int gun = -1;
  double distance = 0.0, elevation = 0.0, speed = 0.0;
  in >> gid >> name >> gun >> distance >> elevation >> speed;
  const int saved = world.beginPause();
  auto* plane = dynamic_cast<CClientCraft*>(ownPlane(world));
  const auto* target = dynamic_cast<CPhysicsBody*>(world.getObject(gid));
  TVK::CVector3D middle;
  const bool part = target && partMiddle(*target, name, middle);
  TVK::CDynamicBody* body = plane ? plane->getAeroplane()->getPointerToDynamicBody() : nullptr;
  const bool armed = body && gun >= 0 && gun < CPlane::MAX_GUNS && plane->getGun(gun).m_pCurrentPosition &&
                     plane->getGun(gun).m_iAttachToPart >= 0 &&
                     plane->getGun(gun).m_iAttachToPart < plane->getAeroplane()->getNumItems();
  long miss = -1;
  if (part && armed)
  {
    // The gun's muzzle and line in the aircraft's own axes, as it stands now.
    const SPlaneGun& g = plane->getGun(gun);
    const TVK::CItem& item = *plane->getAeroplane()->getPointersToItems()[g.m_iAttachToPart];
    const TVK::COrientation& now = body->getOrientation();
    const TVK::CVector3D own[3] = {now.getAxisX(), now.getAxisY(), now.getAxisZ()};
    const TVK::CVector3D muzzleW = item.calcPosition_wcsByPosition_ics(g.m_pCurrentPosition->getPosition()) - body->getPosition();
    const TVK::CVector3D lineW = item.calcVector3D_wcsByVector3D_ics(
      g.m_pCurrentPosition->getOrientation().calcVector3D_bcsByVector3D_ocs(TVK::CVector3D(1.0, 0.0, 0.0)));
    const TVK::CVector3D muzzle(muzzleW.dot(own[0]), muzzleW.dot(own[1]), muzzleW.dot(own[2]));
    const TVK::CVector3D line = unitVector(TVK::CVector3D(lineW.dot(own[0]), lineW.dot(own[1]), lineW.dot(own[2])));
    // The way the rounds go: from the target's left (its own −z) and above.
    const CPhysicsBody::Mat4d& t = target->getWorldMatrix();
    const double e = elevation * M_PI / 180.0;
    const TVK::CVector3D up(t.m[1][0], t.m[1][1], t.m[1][2]), right(t.m[2][0], t.m[2][1], t.m[2][2]);
    const TVK::CVector3D way = unitVector(right * std::cos(e) - up * std::sin(e));
    // The turn that takes the gun's own frame (line, the aircraft's up off it) to the world's
    // (way, the world's up off it).
    const TVK::CVector3D e1 = line, e2 = unitVector(TVK::CVector3D(0, 1, 0) - e1 * e1.y), e3 = e1.cross(e2);
    const TVK::CVector3D f1 = way, f2 = unitVector(TVK::CVector3D(0, 1, 0) - f1 * f1.y), f3 = f1.cross(f2);
    const TVK::CVector3D axes[3] = {f1 * e1.x + f2 * e2.x + f3 * e3.x, f1 * e1.y + f2 * e2.y + f3 * e3.y,
                                    f1 * e1.z + f2 * e2.z + f3 * e3.z};
    double q[4];
    quaternionOfAxes(axes, q);
    TVK::COrientation placed;
    placed.setQuaternion(q);
    const TVK::CVector3D x = placed.getAxisX(), y = placed.getAxisY(), z = placed.getAxisZ();
    const TVK::CVector3D from = middle - way * distance;
    const TVK::CVector3D at = from - (x * muzzle.x + y * muzzle.y + z * muzzle.z);
    plane->pin(at, q, way * speed);
    // As placed: how far the gun's line passes the middle.
    const TVK::CVector3D start = at + x * muzzle.x + y * muzzle.y + z * muzzle.z;
    const TVK::CVector3D along = unitVector(x * line.x + y * line.y + z * line.z);
    const TVK::CVector3D off = middle - start;
    miss = std::lround((off - along * off.dot(along)).length() * 1000.0);
  }
  world.endPause(saved);
  return !plane ? "noplane" : !target ? "notarget" : !part ? "nopart" : !armed ? "nogun" : "aimat " + std::to_string(miss);
}

std::string openOwnCanopy(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string reply = "noplane";
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    TVK::CCockpitControls* cockpit = plane->getAeroplane()->getPointerToCockpitControls();
    if (!cockpit->getOpenCanopyCommand())
      cockpit->switchCanopyCommand();
    reply = "canopy " + std::to_string(int(plane->getCanopyOpening() * 100.0f));
  }
  world.endPause(saved);
  return reply;
}

// The crew figure in the own aircraft's first seat: "pilot <state> <site> <human> <health> <loss of
// consciousness> <the flight model's pilot out 0|1> <load factor> <update count>", or "nopilot".
std::string describeOwnPilot(CSimulationThread& world)
{
  const int saved = world.beginPause();
  char text[200] = "nopilot";
  CPlane* plane = ownPlane(world);
  auto* bot = plane ? dynamic_cast<CBot*>(plane->getCrewMember()) : nullptr;
  if (bot)
  {
    const SAttachSite* site = plane->getAttachSiteOfChild(bot);
    const TVK::CPilot* pilot = plane->getPilot();
    std::snprintf(text, sizeof(text), "pilot %d %d %d %.4f %.4f %d %.3f %d", int(bot->getState()),
                  site ? int(site->m_iId) : -1, int(bot->isHumanControlled()), double(bot->getHealth()),
                  bot->getLossOfConsciousness(), pilot ? int(pilot->isLOC()) : -1,
                  plane->getAeroplane()->getNormalLoadFactor(), int(plane->getUpdateCount()));
  }
  world.endPause(saved);
  return text;
}

// A command's bits as an unsigned word, -1 while the figure has none.
std::int64_t commandWord(const CBotCharacter& bot, std::int32_t id)
{
  std::int32_t raw = 0;
  return bot.getCommandRaw(id, raw) ? std::int64_t(std::uint32_t(raw)) : -1;
}

// The name the first automatic channel plays; "-" without one.
std::string automaticAnimation(const CCharacterAnimator* animator)
{
  std::int32_t channel = 0;
  bool automatic = false;
  for (std::size_t i = 0; animator && animator->getChannelByIndex(i, channel, automatic); ++i)
    if (automatic)
    {
      const std::string name = animator->getChannelAnimationName(channel, CCharacterAnimator::SLOT_CURRENT);
      return name.empty() ? "-" : name;
    }
  return "-";
}

// Each crew figure seated in an aircraft, the owner's or an image: its state, commands 0 and 1
// as they stand, its animator and the animation it plays (see "crew" above).
std::string describeCrew(CSimulationThread& world)
{
  std::string text = "crew";
  forEachObject<CBotCharacter>(world, [&](CBotCharacter& bot) {
    if (!dynamic_cast<CPlane*>(bot.getParentBody()))
      return;
    const CCharacterAnimator* animator = bot.getAnimator();
    text += " " + std::to_string(bot.getId() & 0x3FF) + ":" + flag(bot.isNetworkReplica()) + ":" +
            std::to_string(bot.getState()) + ":" + std::to_string(commandWord(bot, CBotCharacter::CMD_STATE)) + ":" +
            std::to_string(commandWord(bot, CBotCharacter::CMD_ANIMATOR)) + ":" +
            std::to_string(animator ? animator->getKeyframesHash() : 0u) + ":" + automaticAnimation(animator) + ":" +
            std::to_string(bot.getUpdateCount()) + ":" +
            std::to_string(std::lround(bot.getParentBody()->getCanopyOpening() * 100.0f));
  });
  return text;
}

// The values posted for control indicator n since the last call, taken off the out-queue:
// "indicator <value>" each, then "indicators end".
void reportIndicators(CSimulationThread& world, std::istringstream& in)
{
  constexpr std::int32_t OUT_CONTROL_VALUE = 59;
  std::int32_t control = -1;
  in >> control;
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  for (const SStructMessage& message : posted)
    if (message.m_iType == OUT_CONTROL_VALUE && message.m_iParam1 == control)
    {
      float value = 0.0f;
      std::memcpy(&value, &message.m_iParam2, sizeof(value));
      say("indicator " + std::to_string(value));
    }
  CAsyncMessageQueue::freeMessages(posted);
  say("indicators end");
}

// The technical-chat items the own aircraft posted since the last call, in order.
void reportTechnoChat(CSimulationThread& world)
{
  constexpr std::int32_t OUT_CONTROL_VALUE = 59;
  constexpr std::int32_t FIRST_ITEM = 8;
  constexpr std::int32_t LAST_ITEM = 664;
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  for (SStructMessage& message : posted)
  {
    if (message.m_iType != OUT_CONTROL_VALUE || message.m_iParam1 < FIRST_ITEM || message.m_iParam1 > LAST_ITEM)
    {
      world.PostOutMessage(message);
      message.m_pData = nullptr;
      continue;
    }
    float value = 0.0f;
    std::memcpy(&value, &message.m_iParam2, sizeof(value));
    char text[96];
    int length = std::snprintf(text, sizeof(text), "technochat %d %g", int(message.m_iParam1), double(value));
    if (message.m_iSize == 4 && message.m_pData)
    {
      float extra = 0.0f;
      std::memcpy(&extra, message.m_pData, sizeof(extra));
      std::snprintf(text + length, sizeof(text) - std::size_t(length), " %g", double(extra));
    }
    say(text);
  }
  CAsyncMessageQueue::freeMessages(posted);
  say("technochat end");
}

// The crew figure of this peer's own craft that holds the player's control focus; null when none.
// Called in a pause.
CBotCharacter* focusedFigure(CSimulationThread& world)
{
  if (CGameObjectFactory* factory = world.getFactory())
    for (CGameObject* object : factory->getObjectList())
      if (auto* bot = dynamic_cast<CBotCharacter*>(object);
          bot && !bot->isNetworkReplica() && (bot->getLocalFlags() & ICrewMember::LOCAL_CONTROL_FOCUS))
        return bot;
  return nullptr;
}

// The player's seat change, on the world's thread where its body list is read, then "seat <figure's
// net index> <its seat's game-object type>" of the figure that holds the focus, or "seat none".
std::string switchOwnSeat(CSimulationThread& world, CWorkRunnerSound& runner, std::istringstream& in)
{
  std::int32_t index = -1;
  in >> index;
  std::string text = "seat none";
  runOnWorldThread(world, runner, [&] {
    world.switchSeat(index);
    if (const CBotCharacter* figure = focusedFigure(world); figure && figure->getParentBody())
      text = "seat " + std::to_string(figure->getId() & 0x3FF) + " " +
             std::to_string(figure->getParentBody()->getGameObjectType());
  });
  return text;
}

// The limited-ammunition flag of the station the focused figure sits in, as the mission's option
// sets it; "limitammo <0|1>" as set, or "limitammo none" without a station.
std::string limitStationAmmo(CSimulationThread& world, std::istringstream& in)
{
  int limited = 1;
  in >> limited;
  const int saved = world.beginPause();
  std::string text = "limitammo none";
  CBotCharacter* figure = focusedFigure(world);
  if (auto* turret = figure ? dynamic_cast<CTurret*>(figure->getParentBody()) : nullptr)
  {
    turret->setLimitAmmo(limited != 0);
    text = "limitammo " + std::to_string(limited != 0 ? 1 : 0);
  }
  world.endPause(saved);
  return text;
}

// "look <x> <y> <z>": the figure holding this player's focus at a gunner station turns its head onto
// that point of the station's craft (millimetres in the craft's axes) and holds it there; "look 1",
// or "look 0" without such a head.
std::string holdLook(CSimulationThread& world, std::istringstream& in)
{
  Vec3d point{};
  in >> point.x >> point.y >> point.z;
  const int saved = world.beginPause();
  CBotCharacter* figure = focusedFigure(world);
  auto* head = figure && dynamic_cast<CTurret*>(figure->getParentBody())
                 ? dynamic_cast<CClientHead*>(figure->getHeadBody())
                 : nullptr;
  if (head)
    head->lookAt(point * 0.001);
  world.endPause(saved);
  return head ? "look 1" : "look 0";
}

// "gunner <turret id> <its projectiles> <tracers> <rounds> <heat, thousandths> <craft id> <position
// ready 0|1> <human 0|1> <sit amount x 100, 0 up at the gun>" of the gunner station that the figure
// holding this player's focus sits in, its craft that station's parent, or "gunner none".
std::string describeGunner(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "gunner none";
  CBotCharacter* figure = focusedFigure(world);
  if (auto* turret = figure ? dynamic_cast<CTurret*>(figure->getParentBody()) : nullptr)
  {
    const CPhysicsBody* craft = turret->getParentBody();
    text = "gunner " + describeStationGuns(world, turret) + " " + std::to_string(craft ? craft->getId() : -1) + " " +
           (turret->isPositionReady() ? "1" : "0") + " " + (figure->isHumanControlled() ? "1" : "0") + " " +
           std::to_string(std::lround(turret->getSitAmount() * 100.0f));
  }
  world.endPause(saved);
  return text;
}

// "freeseats <gid>" and " <seat>" for each seat that craft offers a player in this world, as the
// seat search reads it.
std::string describeFreeSeats(CSimulationThread& world, std::istringstream& in)
{
  std::int32_t gid = -1;
  in >> gid;
  const int saved = world.beginPause();
  std::string text = "freeseats " + std::to_string(gid);
  std::int16_t seats[CControlled::MAX_SEATS];
  const auto* craft = dynamic_cast<const CControlled*>(world.getObject(gid));
  const int count = craft ? craft->getAvailableSeats(seats, CControlled::MAX_SEATS) : 0;
  for (int i = 0; i < count; ++i)
    text += " " + std::to_string(seats[i]);
  world.endPause(saved);
  return text;
}

// The focused figure's hand gun and the turret it sits in.
std::string describeHandGun(CSimulationThread& world)
{
  const int saved = world.beginPause();
  char text[200] = "handgun none";
  const CBotCharacter* figure = focusedFigure(world);
  const auto* turret = figure ? dynamic_cast<const CTurret*>(figure->getParentBody()) : nullptr;
  if (turret)
  {
    const Vec3f carrier = turret->getWorldVelocity();
    std::snprintf(text, sizeof(text), "handgun %d %d %d %d %d %.6f %.3f %.3f %.3f", int(turret->getId()),
                  int(figure->getCurrentWeaponIndex()), int(figure->getAmmoRounds(figure->getCurrentWeaponIndex())),
                  int(std::lround(turret->getCanopyOpening() * 100.0f)), int(turret->getUpdateCount()),
                  double(turret->getVisorCurrentYaw()), double(carrier.x), double(carrier.y), double(carrier.z));
  }
  world.endPause(saved);
  return text;
}

// "shots <count>" and " <owner>:<replica 0|1>:<vx>:<vy>:<vz>:<flight time>" for each live gun
// projectile of this world.
std::string describeShots(CSimulationThread& world)
{
  const int saved = world.beginPause();
  CBatchFactory* factory = world.getBatchFactory();
  std::string shots;
  int count = 0;
  for (std::int32_t h = 0; factory && h < factory->getHandlerCount(); ++h)
  {
    const auto* bullets = dynamic_cast<const CBatchBallistics*>(factory->getHandler(h));
    for (std::int32_t i = 0; bullets && i < bullets->getObjectCount(); ++i)
      if (const SBatchProjectileRecord* record = bullets->getRecord(i))
      {
        char one[160];
        std::snprintf(one, sizeof(one), " %d:%d:%.3f:%.3f:%.3f:%.4f", int(record->m_iOwner),
                      int(record->hasFlag(SBatchProjectileRecord::PF_REPLICA_SHOT)), double(record->m_Velocity[0]),
                      double(record->m_Velocity[1]), double(record->m_Velocity[2]), double(record->m_fFlightTime));
        shots += one;
        ++count;
      }
  }
  world.endPause(saved);
  return "shots " + std::to_string(count) + shots;
}

// The weapon-state records (message 56) posted since the last call, taken off the out-queue:
// "weaponstate <index> <capacity> <rounds> <delegated> <size> <name>" each, then "weaponstates end".
void reportWeaponStates(CSimulationThread& world)
{
  constexpr std::int32_t OUT_WEAPON_STATE = 56;
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  for (const SStructMessage& message : posted)
    if (message.m_iType == OUT_WEAPON_STATE && message.m_pData && message.m_iSize >= 84)
    {
      const auto* bytes = reinterpret_cast<const char*>(message.m_pData);
      std::int32_t fields[4];
      std::memcpy(fields, bytes + 64, sizeof(fields));
      say("weaponstate " + std::to_string(fields[1]) + " " + std::to_string(fields[2]) + " " +
          std::to_string(fields[3]) + " " + std::to_string(int(bytes[80])) + " " + std::to_string(message.m_iSize) +
          " " + std::string(bytes, strnlen(bytes, 64)));
    }
  CAsyncMessageQueue::freeMessages(posted);
  say("weaponstates end");
}

// The own aircraft's air data as its queries answer them, with the count of the step they follow.
std::string describeAirData(CSimulationThread& world)
{
  const int saved = world.beginPause();
  char text[160] = "noplane";
  if (const CPlane* plane = ownPlane(world))
    std::snprintf(text, sizeof(text), "airdata %d %.5f %.5f %.5f", int(plane->getUpdateCount()),
                  double(plane->getTAS()), double(plane->getTrueAltitude()), double(plane->getRollDeg()));
  world.endPause(saved);
  return text;
}

// "impact <valid 0|1> <x> <y> <z> <aircraft x> <aircraft y> <aircraft z> <update count>": the
// first rocket's predicted impact point as the aircraft's AI reads it, beside where the aircraft is.
std::string describeRocketImpact(CSimulationThread& world)
{
  const int saved = world.beginPause();
  char text[200] = "noplane";
  if (const CPlane* plane = ownPlane(world))
  {
    double point[3] = {}, time = 0.0;
    const bool valid = plane->findActiveOrdnanceRecord(point, time, true);
    const Vec3d at = plane->getWorldPosition();
    std::snprintf(text, sizeof(text), "impact %d %.3f %.3f %.3f %.3f %.3f %.3f %d", valid ? 1 : 0, point[0], point[1],
                  point[2], at.x, at.y, at.z, int(plane->getUpdateCount()));
  }
  world.endPause(saved);
  return text;
}

// The flight model takes the vulnerability only after the aircraft's 150th update: wait for it.
std::string makeVulnerable(CSimulationThread& world)
{
  for (int attempt = 0; attempt < 1000; ++attempt)
  {
    const int saved = world.beginPause();
    CPlane* plane = ownPlane(world);
    const bool ready = plane && plane->getUpdateCount() > 150;
    if (ready)
    {
      plane->setOptionsVulnerable(1.0f);
      plane->setMissionManagerVulnerable(1.0f);
    }
    world.endPause(saved);
    if (!plane)
      return "noplane";
    if (ready)
      return "vulnerable";
    ::usleep(20000);
  }
  return "noplane";
}

// The own aircraft's flight-model items, each by its life.
std::string setInputControl(CSimulationThread& world, std::istringstream& in)
{
  std::string name;
  double value = 0.0;
  in >> name >> value;
  const int saved = world.beginPause();
  inputinterface::InputBuffer* buffer = world.getInputBuffer();
  inputinterface::IControl* control = buffer ? buffer->findControl(name.c_str()) : nullptr;
  if (control)
  {
    inputinterface::SControlData data;
    data.m_dValue = value;
    control->getValue()->set(data);
  }
  world.endPause(saved);
  return control ? "input" : "nocontrol";
}

// The settings store's whole-number record at the path ("input\turrets_dc") takes the value, as
// the player's settings file gives it; a record a reader has bound already changes in place.
std::string setIntSetting(CSimulationThread& world, std::istringstream& in)
{
  std::string path;
  int value = 0;
  in >> path >> value;
  const std::size_t cut = path.rfind('\\');
  if (!in || cut == std::string::npos || cut == 0 || !g_pCommonSettings)
    return "nosetting";
  const int saved = world.beginPause();
  g_pCommonSettings->LoadFromText("[" + path.substr(0, cut) + "]\n" + path.substr(cut + 1) + " = " +
                                  std::to_string(value) + "\n");
  if (auto* bound = dynamic_cast<CCommonRecord<int>*>(g_pCommonSettings->findRecord(path)))
    *bound->m_pValue = value;
  world.endPause(saved);
  return "setting";
}

std::string describeEngines(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    TVK::CAeroplane* model = plane->getAeroplane();
    text = "engines " + std::to_string(model->getEnginesCount());
    for (int engine = 1; engine <= model->getEnginesCount(); ++engine)
    {
      const TVK::CEngine* e = model->getPointerToEngine(engine);
      text += " " + std::to_string(e->getPointerToAECS()->getStartMode()) + ":" + std::to_string(int(e->getState())) +
              ":" + std::to_string(std::lround(e->getRPM())) + ":" +
              std::to_string(std::lround(TVK::CEngineLevers::getControl(*e, TVK::ENGINE_AXIS_THROTTLE) * 1000.0));
    }
  }
  world.endPause(saved);
  return text;
}

std::string describeFuel(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    TVK::CAeroplane* model = plane->getAeroplane();
    const TVK::CPipelineSystem* pipeline = model->getPointerToPipelineFuelSystem();
    const double quantity = pipeline ? pipeline->getQuantity() : model->getPointerToFuelSystem()->getFuel();
    text = "fuel " + std::to_string(int(pipeline != nullptr)) + " " + std::to_string(std::lround(quantity * 1000.0));
    for (int engine = 1; engine <= 2; ++engine)
      text += " " + std::to_string(int(pipeline ? pipeline->isEngineFed(engine) : engine <= model->getEnginesCount()));
    text += " " + std::to_string(plane->getClassicTankSlot(0).m_iPart);
  }
  world.endPause(saved);
  return text;
}

// The service states of the own aircraft and what it still needs.
std::string describeService(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    TVK::CAeroplane* model = plane->getAeroplane();
    const TVK::CPipelineSystem* pipeline = model->getPointerToPipelineFuelSystem();
    const TVK::CFuelSystem* classic = model->getPointerToFuelSystem();
    const bool fuelNeeded = pipeline ? pipeline->getFillingCapacity() > 0.0
                                     : classic && classic->getFuel() < classic->getFuelSystemCapacity();
    int needing = 0, serviced = 0;
    for (int gun = 0; gun < CPlane::MAX_GUNS; ++gun)
    {
      needing += plane->isGunNeedToReArm(gun) == TVK::RESULT_OK ? 1 : 0;
      serviced += plane->getGun(gun).m_iServiceState != -1 ? 1 : 0;
    }
    TVK::CEngine* engine = model->getPointerToEngine(1);
    char line[160];
    std::snprintf(line, sizeof(line), "service %d %d %d %x %d %d %d %d %d %d %ld", plane->getRefuelState(),
                  plane->getRearmState(), plane->getRepairState(), plane->getRequestedMaintenance(),
                  int(plane->isRefuelRequested()), int(plane->isRearmRequested()), int(fuelNeeded), needing, serviced,
                  int(plane->isNeedToRepair()), engine ? std::lround(engine->getDamageModel().getLife() * 1000.0) : -1L);
    text = line;
  }
  world.endPause(saved);
  return text;
}

std::string flySortie(CSimulationThread& world)
{
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  if (plane && plane->getAeroplane())
  {
    plane->setFuelCapacity(0.5f);
    plane->releaseRoundMass(0);
    if (TVK::CEngine* engine = plane->getAeroplane()->getPointerToEngine(1))
      engine->getDamageModel().damage(0.5);
  }
  world.endPause(saved);
  return plane ? "sortie" : "noplane";
}

// "gauge <value × 1000> <draw argument> <litres × 1000>": an indicator of an instrument of the own
// aircraft's cockpit and the quantity of a tank of its pipeline.
std::string describeGauge(CSimulationThread& world, std::istringstream& in)
{
  int instrument = -1, number = -1, tankNumber = -1;
  in >> instrument >> number >> tankNumber;
  const int saved = world.beginPause();
  std::string text = "gauge none";
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    TVK::CAeroplane* model = plane->getAeroplane();
    auto* shown = dynamic_cast<TVK::CCockpitInstrument*>(model->getPointerToCockpitInstruments()->getPointerToElement(instrument));
    const TVK::CCockpitIndicator* indicator = shown ? shown->getPointerToIndicatorByID(number) : nullptr;
    TVK::CPipelineSystem* pipeline = model->getPointerToPipelineFuelSystem();
    const TVK::CTank* tank = pipeline ? pipeline->getPointerToTankByID(tankNumber) : nullptr;
    if (indicator && tank)
      text = "gauge " + std::to_string(std::lround(indicator->getValue() * 1000.0)) + " " +
             std::to_string(indicator->getDrawArgument()) + " " + std::to_string(std::lround(tank->getQuantity() * 1000.0));
  }
  world.endPause(saved);
  return text;
}

// The reports of the fuel system's and the cockpit's set-up.
void reportFuelReports()
{
  for (const TVK::CDebugInfo::SReport& report : TVK::CDebugInfo::getReports())
    if (report.m_sText.find("[FUEL_SYSTEM]") != std::string::npos || report.m_sText.find("[COCKPIT]") != std::string::npos)
    {
      std::string text = report.m_sText;
      std::replace(text.begin(), text.end(), '\n', '|');
      say("fuelreport " + std::to_string(report.m_iLevel) + " " + text);
    }
  say("fuelreports end");
}

std::string describeStores(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    int counts[3] = {};
    for (int h = 0; h < CPlane::MAX_BOMB_HOLDERS && plane->getBombHolder(h).exists(); ++h)
      ++counts[plane->getBombHolder(h).m_iStatus];
    const CBombDoor& doors = plane->getBombDoors();
    int free = 0, falling = 0, launched = 0;
    const Vec3f own = plane->getVelocity();
    for (CGameObject* object : world.getFactory()->getObjectList())
      if (auto* store = dynamic_cast<CAttachedObject*>(object); store && store->isInFreeFlight())
      {
        ++free;
        falling += store->getVelocity()[1] < own[1] ? 1 : 0;
        launched += store->getLauncherId() == plane->getId() ? 1 : 0;
      }
    text = "stores " + std::to_string(counts[BHS_LOADED]) + " " + std::to_string(counts[BHS_RELEASED]) + " " +
           std::to_string(counts[BHS_EMPTY]) + " doors " +
           std::to_string(std::lround(doors.getCount() > 0 ? doors.getDoor(0).m_fPosition * 100.0f : -100.0f)) + " " +
           std::to_string(std::lround(doors.getCount() > 1 ? doors.getDoor(1).m_fPosition * 100.0f : -100.0f)) +
           " free " + std::to_string(free) + " " + std::to_string(falling) + " " + std::to_string(launched);
  }
  world.endPause(saved);
  return text;
}

std::string describeDropTanks(CSimulationThread& world)
{
  const int saved = world.beginPause();
  long litres = -1;
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
    if (const TVK::CPipelineSystem* pipeline = plane->getAeroplane()->getPointerToPipelineFuelSystem())
      litres = std::lround(pipeline->getQuantity());
  int splashes = 0;
  std::string tanks;
  for (CGameObject* object : world.getFactory()->getObjectList())
  {
    if (const char* name = object->getName(); name && std::string(name) == "TankSplash")
      ++splashes;
    if (auto* tank = dynamic_cast<CDropFuelTank*>(object))
      tanks += " " + std::to_string(tank->getId()) + ":" + std::to_string(tank->getParentBody() ? 1 : 0) + ":" +
               std::to_string(tank->isNetworkReplica() ? 1 : 0) + ":" +
               std::to_string(tank->getStoreWorldPosition().y) + ":" + std::to_string(tank->getVelocity()[1]) + ":" +
               std::to_string(std::lround(tank->getLeakLevel() * 1000.0f)) + ":" +
               std::to_string(std::lround(tank->getFuel() * 1000.0f));
  }
  world.endPause(saved);
  return "droptanks " + std::to_string(litres) + " " + std::to_string(splashes) + tanks;
}

std::string describeItems(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (const CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    const TVK::CAeroplane* model = plane->getAeroplane();
    text = "items " + std::to_string(model->getPlaneType()) + " " + std::to_string(model->getNumItems());
    for (int i = 0; i < model->getNumItems(); ++i)
      text += " " + std::to_string(std::lround(model->getPointersToItems()[i]->getLife() * 1000.0));
  }
  world.endPause(saved);
  return text;
}

std::string describeControls(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    TVK::CLandingGear* gear = plane->getAeroplane()->getPointerToLandingGear();
    int firing = 0;
    for (int gun = 0; gun < CPlane::MAX_GUNS; ++gun)
      firing += plane->isGunFireCommand(gun) ? 1 : 0;
    char line[200];
    std::snprintf(line, sizeof line, "controls %d %d %ld %d %d %d %d %d %d", plane->getGearDownCommand() ? 1 : 0,
                  int(plane->getAeroplane()->getControlSystem().getFlapsPositionCommand()),
                  gear ? std::lround(gear->getWheelBrakes() * 100.0) : 0L, gear && gear->getParkingBrakesCommand() ? 1 : 0,
                  plane->getAeroplaneFlagB() ? 1 : 0, plane->getAeroplaneFlagC() ? 1 : 0, firing,
                  plane->getCrewMember() ? 1 : 0, int(plane->getUpdateCount()));
    text = line;
  }
  world.endPause(saved);
  return text;
}

std::string takeCockpitView(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  CPlane* plane = ownPlane(world);
  TVK::CCockpitInstruments* instruments =
    plane && plane->getAeroplane() ? plane->getAeroplane()->getPointerToCockpitInstruments() : nullptr;
  if (instruments && instruments->getPointerToRadioReceiver())
  {
    if (CCameraSystem* cameras = world.getCameraSystem())
      cameras->setCameraFromOperator(CCameraSystem::CT_COCKPIT, plane->getId(), -1, false);
    world.getViewState().m_iCameraKind = 1;
    instruments->getPointerToRadioReceiver()->setOn(true);
    text = "cockpit";
  }
  world.endPause(saved);
  return text;
}

std::string describeSticks(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world); plane && plane->getAeroplane() && plane->getPilot())
  {
    const TVK::CPilot* pilot = plane->getPilot();
    TVK::CAeroplane* model = plane->getAeroplane();
    char line[200];
    std::snprintf(line, sizeof line, "sticks %ld %ld %ld %ld %d %d %d",
                  std::lround(pilot->getPitchSignal() * 1000.0), std::lround(pilot->getRollSignal() * 1000.0),
                  std::lround(pilot->getYawSignal() * 1000.0),
                  std::lround(model->getControlSystem().getTrimmerNormalizedPosition(TVK::CHANNEL_PITCH) * 1000.0),
                  model->getCockpitControls().getOpenCanopyCommand() ? 1 : 0, plane->isPlayerAboard() ? 1 : 0,
                  int(plane->getUpdateCount()));
    text = line;
  }
  world.endPause(saved);
  return text;
}

std::string describeSystems(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world); plane && plane->getAeroplane())
  {
    int counts[4] = {};
    for (int k = 0; k < CPlane::CLASSIC_TANK_SLOTS; ++k)
    {
      counts[0] += plane->getClassicTankSlot(k).m_iHits;
      counts[1] += plane->getClassicTankSlot(k).m_iHoles;
    }
    for (int k = 0; k < CPlane::RADIATOR_SLOTS; ++k)
      for (const SPlaneRadiator* slot : {&plane->getOilRadiator(k), &plane->getWaterRadiator(k)})
      {
        counts[2] += slot->m_iHits;
        counts[3] += slot->m_iHoles;
      }
    TVK::CAeroplane* model = plane->getAeroplane();
    text = "systems";
    for (int count : counts)
      text += " " + std::to_string(count);
    text += " " + std::to_string(std::lround(model->getPointerToFuelSystem()->getFuelLeak() * 1e6));
    for (int engine = 1; engine <= model->getEnginesCount(); ++engine)
      text += " " + std::to_string(std::lround(model->getPointerToEngine(engine)->getDamageModel().getLife() * 1000.0));
  }
  world.endPause(saved);
  return text;
}

std::string describeHealth(CSimulationThread& world)
{
  const int saved = world.beginPause();
  const CPlane* plane = ownPlane(world);
  const std::string text = plane ? "health " + std::to_string(std::lround(getBodyHealth(plane) * 1000.0f)) : "noplane";
  world.endPause(saved);
  return text;
}

std::string bellySlideOwnPlane(CSimulationThread& world, std::istringstream& in)
{
  double speed = 0.0;
  in >> speed;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  TVK::CLandingGear* gear = plane ? plane->getAeroplane()->getPointerToLandingGear() : nullptr;
  if (gear)
  {
    const Vec3d at = plane->getWorldPosition();
    plane->setStartMode(1);
    plane->setPosition(at.x, 0.0, at.z);
    gear->setGearPosition(0.0);
    plane->getAeroplane()->getPointerToDynamicBody()->setSpeedX_bcs(speed);
  }
  world.endPause(saved);
  return gear ? "bellyslide" : "noplane";
}

std::string describeEmitters(CSimulationThread& world)
{
  return listObjects<const CStaticEmitter>(world, "emitters", [](const CStaticEmitter& emitter) {
    if (emitter.getStateFlag())
      return std::string();
    return " " + std::to_string(emitter.getId()) + ":" + flag(emitter.isNetworkReplica());
  });
}

// Each looping static emitter, with where it stands.
std::string describeLoops(CSimulationThread& world)
{
  return listObjects<const CStaticEmitter>(world, "loops", [](const CStaticEmitter& emitter) {
    if (emitter.getStateFlag() || !emitter.isLooping())
      return std::string();
    const Vec3d at = emitter.getWorldPosition();
    return " " + std::to_string(emitter.getId()) + ":" + flag(emitter.isNetworkReplica()) + ":" +
           flag(emitter.isRunning()) + ":" + std::to_string(std::lround(emitter.getPhase() * 1000.0f)) + ":" +
           std::to_string(std::lround(at.x)) + ":" + std::to_string(std::lround(at.z));
  });
}

// What every node works out alone from the mission's wind: the cloud layer's drift at one mission
// time and each windsock's heading and lift.
std::string describeSky(CSimulationThread& world)
{
  const int saved = world.beginPause();
  const CGameMission* mission = world.getMission();
  long offset[2] = {};
  long wind[2] = {};
  std::string socks;
  int skies = 0;
  int count = 0;
  if (CGameObjectFactory* factory = world.getFactory())
    for (CGameObject* object : factory->getObjectList())
    {
      if (const auto* sky = dynamic_cast<const CCloudSky*>(object); sky && ++skies)
        for (int i = 0; i < 2; ++i)
        {
          offset[i] = std::lround(sky->getSkyOffset()[i * 2] * 1000.0);
          wind[i] = std::lround(sky->getWind()[i * 2] * 1000.0f);
        }
      if (const auto* sock = dynamic_cast<const CWindsock*>(object))
      {
        ++count;
        socks += " " + std::to_string(sock->getId()) + ":" + (sock->isNetworkReplica() ? "1" : "0") + ":" +
                 std::to_string(std::lround(sock->getSockHeading() * 1000.0f)) + ":" +
                 std::to_string(std::lround(sock->getElevation() * 1000.0f)) + ":" +
                 std::to_string(std::lround(sock->getHeading() * 1000.0f));
      }
    }
  const long time = mission ? std::lround(double(mission->getMissionTime()) * 1000.0) : -1;
  world.endPause(saved);
  return "sky " + std::to_string(time) + " " + std::to_string(skies) + " " + std::to_string(offset[0]) + " " + std::to_string(offset[1]) + " " +
         std::to_string(wind[0]) + " " + std::to_string(wind[1]) + " " + std::to_string(count) + socks;
}

std::string breakOffOwnItem(CSimulationThread& world, std::istringstream& in)
{
  int item = -1;
  in >> item;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  if (plane && item >= 0 && item < plane->getAeroplane()->getNumItems())
    plane->getAeroplane()->getPointersToItems()[item]->getDamageModel().setLife(0.0);
  world.endPause(saved);
  return plane ? "breakoff" : "noplane";
}

// The own aircraft takes count hits of the 13 mm ball round on its collision part of the name,
// 600 m/s from behind, through its hit entry as a peer's reported hits reach it.
std::string shootOwnPart(CSimulationThread& world, std::istringstream& in)
{
  static constexpr const char* ROUND = "LuaScripts/WorldObjects/Ballistics/Bullet_13mm.txt";
  std::string name;
  int count = 0;
  in >> name >> count;
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  const Collision::CConvexInstance* part = nullptr;
  if (const Collision::CAnimatedObject* shape = plane ? plane->getActiveCollisionBounds() : nullptr)
    for (int i = 0; i < shape->getInstanceCount() && !part; ++i)
      if (shape->getInstance(i)->getNode() && shape->getInstance(i)->getNode()->getName() == name)
        part = shape->getInstance(i);
  int hits = 0;
  if (part)
  {
    const CPhysicsBody::Mat4d& own = plane->getWorldMatrix();
    const Vec3f motion = plane->getWorldVelocity();
    const Math::Matrix4d& at = part->getMatrix();
    const double point[3] = {at.m[3][0], at.m[3][1], at.m[3][2]};
    const float normal[3] = {-float(own.m[0][0]), -float(own.m[0][1]), -float(own.m[0][2])};
    const float velocity[3] = {motion.x + 600.0f * float(own.m[0][0]), motion.y + 600.0f * float(own.m[0][1]),
                               motion.z + 600.0f * float(own.m[0][2])};
    for (; hits < count; ++hits)
      plane->processHit(plane->getId(), ROUND, part->getNode(), point, normal, velocity, -1);
  }
  world.endPause(saved);
  return !plane ? "noplane" : !part ? "nopart" : "shoot " + std::to_string(hits);
}

// "owncmds" and " <value x 1000 of each command asked, -1 when absent>" of the own aircraft.
std::string describeOwnCommands(CSimulationThread& world, std::istringstream& in)
{
  std::vector<std::int32_t> ids;
  for (std::int32_t id = 0; in >> id;)
    ids.push_back(id);
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world))
  {
    text = "owncmds";
    for (std::int32_t id : ids)
    {
      float value = 0.0f;
      text += " " + std::to_string(plane->getCommand(id, &value) ? std::lround(value * 1000.0f) : -1L);
    }
  }
  world.endPause(saved);
  return text;
}

// "effects <2002> <2026> <2004> <2031> <2033>" (the words, -1 when absent) and " <argument>:<value x
// 1000>" for the fire argument of each engine and the fire and leak arguments of each classic fuel
// tank in use, as the own aircraft's exterior record holds them.
std::string describeOwnEffects(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world))
  {
    text = "effects";
    for (std::int32_t id : {2002, 2026, 2004, 2031, 2033})
    {
      std::int32_t word = -1;
      plane->getCommandValue(id, &word);
      text += " " + std::to_string(word);
    }
    const SAeroplaneFragment& shown = plane->getFragmentState();
    const auto add = [&](std::int32_t id, double value) {
      text += " " + std::to_string(id) + ":" + std::to_string(std::lround(value * 1000.0));
    };
    for (int e = 0; e < std::min(plane->getEnginesCount(), SAeroplaneFragment::ENGINES); ++e)
      add(50300 + e, shown.m_Engines[e].m_dFire);
    for (const SAeroplaneFragment::SFuelTankEffect& tank : shown.m_FuelTanks)
      if (tank.m_iFirstArgument >= 0 && tank.m_iSecondArgument >= 0)
      {
        add(tank.m_iSecondArgument, tank.m_dFire);
        add(tank.m_iFirstArgument, tank.m_dLeak);
      }
  }
  world.endPause(saved);
  return text;
}

std::string describePipelineEffects(CSimulationThread& world)
{
  const int saved = world.beginPause();
  std::string text = "noplane";
  if (CPlane* plane = ownPlane(world))
  {
    std::int32_t word = -1;
    plane->getCommandValue(2004, &word);
    text = "pipefx " + std::to_string(word);
    for (const auto& [id, value] : plane->getFragmentState().m_PipelineEffects)
      text += " " + std::to_string(id) + ":" + std::to_string(std::lround(value * 1000.0));
  }
  world.endPause(saved);
  return text;
}

std::string describeFragments(CSimulationThread& world)
{
  return listObjects<const CAeroplaneFragment>(world, "fragments", [](const CAeroplaneFragment& fragment) {
    if (fragment.getStateFlag())
      return std::string();
    return " " + std::to_string(fragment.getId()) + ":" + flag(fragment.isNetworkReplica()) + ":" +
           std::to_string(std::lround(fragment.getWorldPosition().y * 100.0)) + ":" +
           std::to_string(std::lround(fragment.getLifeTime() * 1000.0)) + ":" +
           std::to_string(std::lround(fragment.getLifeLimit() * 1000.0)) + ":" +
           std::to_string(std::lround(TestSupport::summedIntensity(fragment.getEffects()) * 1000.0)) + ":" +
           flag(fragment.isDustSpawned());
  });
}

// An explosion world object of this client, placed before its first step reads its state.
std::string makeBlast(CSimulationThread& world, std::istringstream& in)
{
  double x = 0, y = 0, z = 0, delay = 0, live = -1;
  in >> x >> y >> z >> delay >> live;
  const int saved = world.beginPause();
  const SObjectAttr attr;
  auto* blast = dynamic_cast<CExplosion*>(
    world.createObject("LuaScripts\\WorldObjects\\Balloons\\Explosion.txt", 0, &attr));
  TVK::SRSEExplosionParameters* parameters = blast ? blast->getParameters() : nullptr;
  if (parameters)
  {
    parameters->m_Position = TVK::CVector3D(x, y, z);
    parameters->m_Direction = TVK::CVector3D(0.0, 1.0, 0.0);
    parameters->m_dDelay = delay;
    if (live >= 0.0)
      parameters->m_dLiveTime = live;
  }
  world.endPause(saved);
  return parameters ? "blast " + std::to_string(blast->getId()) : "noblast";
}

std::string describeBlasts(CSimulationThread& world)
{
  return listObjects<CExplosion>(world, "blasts", [](CExplosion& blast) {
    if (blast.getStateFlag() || !blast.getParameters())
      return std::string();
    const TVK::SRSEExplosionParameters& parameters = *blast.getParameters();
    float flash = -1.0f;
    blast.getCommand(CExplosion::FLASH_COMMAND, &flash);
    return " " + std::to_string(blast.getId()) + ":" + flag(blast.isNetworkReplica()) + ":" + flag(blast.isReceived()) +
           ":" + centimetres(parameters.m_Position.x) + ":" + centimetres(parameters.m_Position.y) + ":" +
           centimetres(parameters.m_Position.z) + ":" + std::to_string(std::lround(parameters.m_dDelay * 1000.0)) + ":" +
           std::to_string(std::lround(flash * 1000.0f));
  });
}

std::string blowUpOwnPlane(CSimulationThread& world)
{
  const int saved = world.beginPause();
  CPlane* plane = ownPlane(world);
  if (plane)
    plane->getAeroplane()->explode();
  world.endPause(saved);
  return plane ? "blowup" : "noplane";
}

std::string describeBatchHandlers(CSimulationThread& world)
{
  const int saved = world.beginPause();
  CBatchFactory* factory = world.getBatchFactory();
  std::string text = "handlers " + std::to_string(factory ? factory->getHandlerCount() : 0);
  for (std::int32_t h = 0; factory && h < factory->getHandlerCount(); ++h)
    text += " " + factory->getHandler(h)->getConfigPath();
  world.endPause(saved);
  return text;
}

void toggleKickVote(CSimulationThread& world, const std::string& userId, int times = 1)
{
  int saved = world.beginPause();
  if (CGameMission* mission = world.getMission())
    for (int i = 0; i < times; ++i)
      mission->toggleKickVote(userId.c_str());
  world.endPause(saved);
}

// The craft slots as the replica has them from the host's player-state packet.
std::string describeSlots(CSimulationThread& world)
{
  int saved = world.beginPause();
  std::string text = "slots";
  if (const CGameMission* mission = world.getMission())
  {
    text += " " + std::to_string(mission->getSlotCount());
    for (int i = 0; i < mission->getSlotCount(); ++i)
    {
      const SMissionSlot& slot = mission->getSlots()[i];
      text += " " + std::to_string(slot.m_iOccupant) + ":" + std::to_string(slot.m_iObjectId) + ":" +
              std::to_string(slot.m_iEntityId);
    }
  }
  world.endPause(saved);
  return text;
}

std::string describeObjectStates(CSimulationThread& world)
{
  int saved = world.beginPause();
  std::string text = "states";
  std::string nodes;
  if (const CGameMission* mission = world.getMission())
  {
    text += " " + std::to_string(mission->getObjectStates().size());
    for (const SObjectState& state : mission->getObjectStates())
    {
      text += " " + std::to_string(state.m_iObjectId) + ":" + std::to_string(state.m_bEnabled);
      const auto* node = dynamic_cast<const MissionManagerSpace::MCUObject*>(
        mission->getMissionManager()->getObjectByID(state.m_iObjectId));
      nodes += " node " + std::to_string(state.m_iObjectId) + ":" + (node ? std::to_string(node->getEnabled()) : "-");
    }
  }
  world.endPause(saved);
  return text + nodes;
}

std::string describeRadar(CSimulationThread& world)
{
  int saved = world.beginPause();
  std::string text = "radar";
  std::string tracks;
  if (const CGameMission* mission = world.getMission())
  {
    const CRadar& radar = mission->getRadar();
    text += " " + std::to_string(radar.getCounter()) + " " + std::to_string(radar.getTrackCount());
    for (const auto& [id, track] : radar.getTracks())
      tracks += " " + std::to_string(id) + ":" + std::to_string(track->m_iSenderStep);
  }
  world.endPause(saved);
  return text + tracks;
}

std::string describeBatchObjects(CSimulationThread& world)
{
  int saved = world.beginPause();
  CBatchFactory* factory = world.getBatchFactory();
  std::string objects;
  int count = 0;
  for (std::int32_t h = 0; factory && h < factory->getHandlerCount(); ++h)
  {
    const CBatchHandler* handler = factory->getHandler(h);
    for (std::int32_t i = 0; i < handler->getObjectCount(); ++i, ++count)
    {
      const SBatchObject* record = handler->getRecordAddress(i, CBatchHandler::AREA_LIVE);
      objects += std::string(" ") + handler->getClassName() + ":" + std::to_string(record->m_Flags) + ":" +
                 std::to_string(record->m_iStepCount) + ":" + sharedRecordText(record, handler->getRecordSize());
    }
  }
  world.endPause(saved);
  return "batch " + std::to_string(factory ? 1 : 0) + " " + std::to_string(count) + objects;
}

// The live records of the batch handler of one script: position and velocity of each, as
// "script N x:y:z:vx:vy:vz ...".
std::string describeScriptRecords(CSimulationThread& world, std::istringstream& in)
{
  std::string script;
  in >> script;
  int saved = world.beginPause();
  CBatchFactory* factory = world.getBatchFactory();
  const CBatchHandler* handler = factory ? factory->findHandlerByScript(script.c_str()) : nullptr;
  const std::int32_t count = handler ? handler->getObjectCount() : 0;
  std::string text = "script " + std::to_string(count);
  char item[160];
  for (std::int32_t i = 0; i < count; ++i)
  {
    const auto* record =
      static_cast<const SBatchProjectileRecord*>(handler->getRecordAddress(i, CBatchHandler::AREA_LIVE));
    std::snprintf(item, sizeof item, " %.3f:%.3f:%.3f:%.3f:%.3f:%.3f", record->m_Position[0], record->m_Position[1],
                  record->m_Position[2], record->m_Velocity[0], record->m_Velocity[1], record->m_Velocity[2]);
    text += item;
  }
  world.endPause(saved);
  return text;
}

std::string describeMapIcons(CSimulationThread& world, int& lists)
{
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  for (const SStructMessage& message : posted)
    lists += message.m_iType == 4 ? 1 : 0;
  CAsyncMessageQueue::freeMessages(posted);
  int saved = world.beginPause();
  std::string text = "icons " + std::to_string(lists);
  if (const CGameMission* mission = world.getMission())
  {
    text += " " + std::to_string(mission->getMapIcons().size());
    for (const SMapIcon& icon : mission->getMapIcons())
      text += " " + std::to_string(icon.m_uObjectType) + ":" + std::to_string(icon.m_uCallSign) + ":" +
              std::to_string(int(icon.m_fValue));
  }
  world.endPause(saved);
  return text;
}

void sendSlot(CSimulationThread& world, int slot)
{
  int saved = world.beginPause();
  if (CGameMission* mission = world.getMission())
  {
    std::uint8_t payload[8] = {std::uint8_t(std::int8_t(slot))};
    SStructMessage message;
    message.m_iType = GMM_RESERVE_SLOT;
    message.m_pData = payload;
    message.m_iSize = sizeof(payload);
    mission->sendMissionMessage(std::int32_t(mission->getId() & 0x3FF), message);
  }
  world.endPause(saved);
}
void sendHit(CSimulationThread& world, std::istringstream& in)
{
  std::uint32_t target = 0, type = 0, shooter = 0;
  float x = 0, y = 0, z = 0;
  in >> target >> type >> x >> y >> z >> shooter;
  SPackedHit hit;
  Math::Vector<3, float> velocity{-300.0f, 0.0f, 0.0f};
  hit.setOffset(velocity);
  hit.setNormal({0.0f, 1.0f, 0.0f});
  hit.m_Sequence = 7;
  hit.m_TypeId = type;
  hit.m_TargetGid = target;
  hit.m_ShooterId = shooter;
  hit.m_Position[0] = x;
  hit.m_Position[1] = y;
  hit.m_Position[2] = z;
  int saved = world.beginPause();
  if (CGameMission* mission = world.getMission())
  {
    SStructMessage message;
    message.m_iType = GMM_HIT_REPORT;
    message.m_iParam1 = std::int32_t(target);
    message.m_iParam2 = -1;
    message.m_pData = reinterpret_cast<std::uint8_t*>(&hit);
    message.m_iSize = sizeof(hit);
    mission->sendMissionMessage(std::int32_t(mission->getId() & 0x3FF), message);
  }
  world.endPause(saved);
}
void reportShownChat(CSimulationThread& world)
{
  SStructMessageList posted;
  world.PeekOutMessages(posted);
  for (const SStructMessage& message : posted)
    if (message.m_iType == 34 && message.m_pData)
    {
      const SUVarValues line(std::string(reinterpret_cast<const char*>(message.m_pData), std::size_t(message.m_iSize)));
      say("shown " + line.getText("playerName") + ": " + line.getText("chatString"));
    }
  CAsyncMessageQueue::freeMessages(posted);
  say("shown end");
}

// Packets written by hand, past every object of this client.
void sendRaw(CSimulationThread& world, std::istringstream& in)
{
  int count = 0, step = 0, target = 0, slot = 0, mode = 0;
  std::uint32_t gid = 0, typeId = 0;
  std::string hex;
  in >> count >> step >> target >> gid >> typeId >> slot >> mode >> hex;
  std::vector<std::uint8_t> payload;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    payload.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  int queued = 0;
  const int saved = world.beginPause();
  if (CNetObjectController* controller = CGNetPacketDepot::sm_p->getController())
    for (int i = 0; i < count; ++i)
    {
      const std::uint32_t sequence = (gid >> 10) + std::uint32_t(i * step);
      SNetPacketHeader header = SNetPacketHeader::make((sequence << 10) | (gid & 0x3FF), typeId, slot, mode);
      header.setLength(std::uint16_t(payload.size()));
      queued += controller->getSender()->queuePacket(header, payload.data(), payload.size(), std::uint16_t(target), 500);
    }
  world.endPause(saved);
  say("sent " + std::to_string(queued));
}
} // namespace

int main(int argc, char** argv)
{
  // The data folder of the game root named, else the one it starts in: the tests start it in
  // their scratch copy of the data tree, where it writes beside the server as a game does.
  if (argc > 1)
    std::filesystem::current_path(std::filesystem::path(argv[1]) / "data");
  CGameObjectFactory::setClassTable(&registerClasses);
  // Declared first: the world uses it until its own end.
  CTableSoundManager tables;
  fillTowerPhrases(tables);
  // The interface sound runs work on the world's thread; the tables serve every other sound.
  CWorkRunnerSounds sounds;
  sounds.m_pInner = &tables;
  CSimulationThread world(nullptr, false, false);
  if (!world.startSimulation(&sounds, 1.0f))
    return 1;
  std::int32_t plane = -1;
  std::string line;
  int lists = 0;
  while (std::getline(std::cin, line))
  {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "connect")
    {
      std::string address, mission, named;
      in >> address >> mission >> named;
      const bool dogfight = mission == "dogfight";
      if (dogfight)
        CGameObjectFactory::setClassTable(&registerDogfightClasses);
      if (dogfight && named.empty())
        named = "Multiplayer/Dogfight/example.mission";
      const bool connected = mission.empty() ? connectClientWorld(world, address)
                             : dogfight      ? connectClientWorld(world, address, named, true)
                                             : connectClientWorld(world, address, mission);
      say(connected ? "connected " + std::to_string(CGNetIndex::sm_p->get()) : "failed");
    }
    else if (verb == "canopy")
      say(openOwnCanopy(world));
    else if (verb == "cockpit")
      say(takeCockpitView(world));
    else if (verb == "plane")
    {
      plane = takePlane(world, in);
      say(plane >= 0 ? "plane " + std::to_string(plane) : "noplane");
    }
    else if (verb == "land")
    {
      std::int32_t airfield = -1;
      in >> airfield;
      askToLand(world, plane, airfield);
    }
    else if (verb == "landas")
    {
      std::int32_t body = -1, airfield = -1;
      in >> body >> airfield;
      askToLand(world, body, airfield);
    }
    else if (verb == "radioas")
    {
      std::int32_t speaker = -1, recipient = -1;
      in >> speaker >> recipient;
      sendRadioAs(world, speaker, recipient);
    }
    else if (verb == "explode")
    {
      std::int32_t body = -1;
      in >> body;
      sendExplosion(world, body);
      say("sent");
    }
    else if (verb == "sitecreated")
    {
      sendToOwner(world, GMM_SITE_CREATED, 0, nullptr, 0);
      say("sent");
    }
    else if (verb == "user")
    {
      std::string id, name;
      in >> id >> name;
      world.setUserId(id.c_str());
      world.setPersonageNick(name.c_str());
      say("user");
    }
    else if (verb == "kickvote")
    {
      std::string id;
      in >> id;
      toggleKickVote(world, id);
      say("sent");
    }
    else if (verb == "slot")
    {
      int slot = -1;
      in >> slot;
      sendSlot(world, slot);
      say("sent");
    }
    else if (verb == "craftseat")
    {
      // Inbox 31: an int32 craft id (-1: the nearest plane with a free seat) and an int16 seat.
      std::int32_t craft = -1;
      std::int32_t seat = 0;
      in >> craft >> seat;
      unsigned char request[6];
      const std::int16_t seat16 = std::int16_t(seat);
      std::memcpy(request, &craft, sizeof(craft));
      std::memcpy(request + sizeof(craft), &seat16, sizeof(seat16));
      world.postMessage(31, sizeof(request), request);
      say("sent");
    }
    else if (verb == "coalition")
    {
      std::int32_t coalition = 0;
      in >> coalition;
      world.postMessage(15, sizeof(coalition), &coalition);
      say("sent");
    }
    else if (verb == "spawn")
    {
      std::int32_t request[4] = {};
      in >> request[0] >> request[1] >> request[2] >> request[3];
      world.postMessage(17, sizeof(request), request);
      say("sent");
    }
    else if (verb == "spawnstatus")
      reportSpawnStatus(world);
    else if (verb == "airfields")
      listAirfields(world);
    else if (verb == "leave")
    {
      // As the game's own client ends a flight: the craft's status, then its crew bots go.
      world.postMessage(30, 0, nullptr);
      say("sent");
    }
    else if (verb == "spectator")
    {
      sendSpectator(world);
      say("sent");
    }
    else if (verb == "slots")
      say(describeSlots(world));
    else if (verb == "planes")
      say(describePlanes(world));
    else if (verb == "attitude")
      say(describeAttitudes(world));
    else if (verb == "netplanes")
      say(describeNetPlanes(world));
    else if (verb == "netdoors")
      say(describeNetDoors(world));
    else if (verb == "netargs")
      say(describeNetArguments(world, in));
    else if (verb == "netcmds")
      say(describeNetCommands(world, in));
    else if (verb == "netengines")
      say(describeNetEngines(world));
    else if (verb == "networds")
      say(describeNetWords(world, in));
    else if (verb == "netstate")
      say(describeNetState(world));
    else if (verb == "canopies")
      say(describeCanopies(world));
    else if (verb == "balloons")
      say(describeBalloons(world));
    else if (verb == "operators")
      say(describeOperators(world));
    else if (verb == "cameras")
      say(describeCameras(world));
    else if (verb == "lamps")
      say(describeLamps(world, in));
    else if (verb == "soliddebris")
      say(describeSolidDebris(world));
    else if (verb == "wires")
      say(describeWires(world));
    else if (verb == "tied")
      say(describeTies(world, in));
    else if (verb == "fieldbots")
    {
      std::string configPart;
      in >> configPart;
      say(describeFieldBots(world, configPart));
    }
    else if (verb == "fire")
    {
      std::uint32_t mask = 0;
      in >> mask;
      fireGuns(world, mask);
      say("sent");
    }
    else if (verb == "states")
      say(describeObjectStates(world));
    else if (verb == "radar")
      say(describeRadar(world));
    else if (verb == "icons")
      say(describeMapIcons(world, lists));
    else if (verb == "chat")
    {
      std::string name, text;
      in >> name;
      std::getline(in >> std::ws, text);
      SUVarValues record;
      record.set("playerName", name);
      record.set("recipients", 0);
      record.set("chatString", text);
      world.sendChatToRoom(record.getString(), 0, -1);
      say("sent");
    }
    else if (verb == "hit")
    {
      sendHit(world, in);
      say("sent");
    }
    else if (verb == "blocks")
    {
      std::int32_t gid = -1, object = -1, part = -1;
      in >> gid >> object >> part;
      std::string text;
      for (int waited = 0; waited < 20000 && text.empty(); waited += 10, Sleep(10))
        text = describeBlockPart(world, gid, object, std::int16_t(part));
      say(text.empty() ? "noblocks" : text);
    }
    else if (verb == "batch")
      say(describeBatchObjects(world));
    else if (verb == "script")
      say(describeScriptRecords(world, in));
    else if (verb == "raw")
      sendRaw(world, in);
    else if (verb == "shown")
      reportShownChat(world);
    else if (verb == "kickvotes")
    {
      std::string id;
      int count = 0;
      in >> id >> count;
      toggleKickVote(world, id, count);
      say("sent");
    }
    else if (verb == "payload")
    {
      std::string script;
      int variant = 0;
      in >> script >> variant;
      const int saved = world.beginPause();
      world.getCraftSetup(script.c_str()).m_iAmmunition = std::int16_t(variant);
      world.endPause(saved);
      say("payload");
    }
    else if (verb == "airstart" || verb == "park")
      say(placeOwnPlane(world, verb, in));
    else if (verb == "backinto")
      say(rollOwnPlaneBackInto(world, in));
    else if (verb == "behind")
      say(placeOwnPlaneBehind(world, in));
    else if (verb == "explosions")
      say(describeExplosions(world));
    else if (verb == "dropon")
      say(dropOwnBombOn(world, in));
    else if (verb == "ballistics")
      say(describeBallistics(world));
    else if (verb == "control")
      say(setOwnControl(world, in));
    else if (verb == "vulnerable")
      say(makeVulnerable(world));
    else if (verb == "items")
      say(describeItems(world));
    else if (verb == "health")
      say(describeHealth(world));
    else if (verb == "controls")
      say(describeControls(world));
    else if (verb == "sticks")
      say(describeSticks(world));
    else if (verb == "systems")
      say(describeSystems(world));
    else if (verb == "blowup")
      say(blowUpOwnPlane(world));
    else if (verb == "bellyslide")
      say(bellySlideOwnPlane(world, in));
    else if (verb == "emitters")
      say(describeEmitters(world));
    else if (verb == "loops")
      say(describeLoops(world));
    else if (verb == "pin")
      say(pinOwnPlane(world, in));
    else if (verb == "aimat")
      say(aimOwnPlaneAt(world, in));
    else if (verb == "sky")
      say(describeSky(world));
    else if (verb == "breakoff")
      say(breakOffOwnItem(world, in));
    else if (verb == "shoot")
      say(shootOwnPart(world, in));
    else if (verb == "effects")
      say(describeOwnEffects(world));
    else if (verb == "pipefx")
      say(describePipelineEffects(world));
    else if (verb == "owncmds")
      say(describeOwnCommands(world, in));
    else if (verb == "blast")
      say(makeBlast(world, in));
    else if (verb == "blasts")
      say(describeBlasts(world));
    else if (verb == "fragments")
      say(describeFragments(world));
    else if (verb == "handlers")
      say(describeBatchHandlers(world));
    else if (verb == "input")
      say(setInputControl(world, in));
    else if (verb == "setting")
      say(setIntSetting(world, in));
    else if (verb == "engines")
      say(describeEngines(world));
    else if (verb == "washes")
      say(describeWashes(world));
    else if (verb == "stores")
      say(describeStores(world));
    else if (verb == "droptanks")
      say(describeDropTanks(world));
    else if (verb == "service")
      say(describeService(world));
    else if (verb == "sortie")
      say(flySortie(world));
    else if (verb == "fuel")
      say(describeFuel(world));
    else if (verb == "gauge")
      say(describeGauge(world, in));
    else if (verb == "fuelreports")
      reportFuelReports();
    else if (verb == "guns")
      describeGuns(world);
    else if (verb == "projectiles")
      say(describeProjectiles(world));
    else if (verb == "rounds")
      say(describeRounds(world));
    else if (verb == "station")
      say(station(world, in));
    else if (verb == "statusreports")
      say(takeStatusReports(world));
    else if (verb == "airdata")
      say(describeAirData(world));
    else if (verb == "impact")
      say(describeRocketImpact(world));
    else if (verb == "hold")
      say(holdOwnLoad(world, in));
    else if (verb == "pilot")
      say(describeOwnPilot(world));
    else if (verb == "indicators")
      reportIndicators(world, in);
    else if (verb == "technochat")
      reportTechnoChat(world);
    else if (verb == "crew")
      say(describeCrew(world));
    else if (verb == "seat")
      say(switchOwnSeat(world, sounds.m_Runner, in));
    else if (verb == "handgun")
      say(describeHandGun(world));
    else if (verb == "look")
      say(holdLook(world, in));
    else if (verb == "gunner")
      say(describeGunner(world));
    else if (verb == "freeseats")
      say(describeFreeSeats(world, in));
    else if (verb == "image")
      say(stationImage(world, in));
    else if (verb == "crewstate")
      say(crewStateOf(world, in));
    else if (verb == "limitammo")
      say(limitStationAmmo(world, in));
    else if (verb == "turret")
      say(describeTurret(world, in));
    else if (verb == "turretreport")
      say(describeTurretReport(world, in));
    else if (verb == "destroyorder")
      say(sendDestroyOrder(world, in));
    else if (verb == "shots")
      say(describeShots(world));
    else if (verb == "weaponstates")
      reportWeaponStates(world);
    else if (verb == "disconnect")
    {
      world.requestDisconnect();
      world.requestStopMission();
      world.requestClientUninit();
      say("disconnected");
    }
    else if (verb == "quit")
      break;
  }
  world.requestHalt();
  world.requestDisconnect();
  world.requestClientUninit();
  world.terminate();
  return 0;
}
