#include "fuzz/SdsParseAll.h"

#include "app/settings/DifficultySettings.h"
#include "app/settings/GameSettings.h"
#include "app/settings/SdsFile.h"
#include "app/settings/ServerName.h"
#include "interfaces/common/CfgReader.h"

#include <string>
#include <vector>

namespace
{
// Every variable in every form and every block below, as the object configurations are read.
unsigned walk(const CFGREADER& reader, int depth)
{
  unsigned seen = 0;
  for (int i = 0; i < reader.GetAllVars(); ++i)
  {
    const CFGVARIABLE* variable = reader.GetVar(i);
    for (int v = 0; v < variable->valueCount(); ++v)
      seen += unsigned(variable->getInt(v)) + unsigned(variable->getFloat(v) != 0) + unsigned(variable->getBool(v)) +
              unsigned(variable->text(v)[0] != 0);
    float vector[4];
    int ints[4];
    reader.GetVarFloatVector(variable->name(), vector, 4);
    reader.GetVarIntVector(variable->name(), ints, 4);
    seen += unsigned(reader.GetVarID(i, SCFGList("controlledtype;defarg;vertex:4;face:4")) + reader.GetVarID(i, "file"));
  }
  for (int i = 0; i < reader.GetAllBlocks() && depth < 64; ++i)
    seen += walk(*reader.GetBlock(i), depth + 1);
  return seen;
}
} // namespace

int sdsParseAll(const std::uint8_t* data, std::size_t size)
{
  CFGREADER reader;
  reader.LoadFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.sds");
  walk(reader, 0);

  // What the window, the settings dialog and the controller read from an SDS.
  std::vector<std::u16string> stopWords = {u"ADMIN", u""};
  checkServerName(stopWords, reader);
  TStockMissionMap stock;
  stock["alpha"] = SStockMission{"Alpha", "Multiplayer/Dogfight/alpha", "ALPHA"};
  SSdsDescription sds;
  loadSdsDescription(reader, sds, SSdsNetworkDefaults{}, &stock);
  SDifficultySettings difficulty;
  difficulty.readFromSds(reader);
  difficulty.toText();
  SServerSettings settings;
  readGameSettings(reader, SGameSettingsInput{}, reader.GetVarInt("mode", 0) == 1, settings);
  settings.getString();

  // The dialog writes what it read; the written file must read back.
  applySavePreset(sds);
  CFGREADER written;
  written.LoadFromText(formatSdsText(sds), "written.sds");
  SSdsDescription again;
  loadSdsDescription(written, again, SSdsNetworkDefaults{}, &stock);
  return reader.GetAllVars();
}
