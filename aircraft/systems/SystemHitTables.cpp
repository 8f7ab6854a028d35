/*
 * Answers what a named part of an aircraft type holds: a tank slot, a gun slot, an instrument,
 * access panels or an oxygen probability. Each kind has its rows written as short texts in a
 * notation of its own; on first use buildTable runs them through that table's parser into an array
 * indexed by type. The five lookups at the end first refuse types outside the range, then scan the
 * type's entries for the exact part name. Once built, the tables stay constant until the program
 * ends, so the pointers handed out lead straight into them and the lookups can be called in any
 * order.
 */
#include "aircraft/systems/SystemHitTables.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace SimulationSystem::SystemHitTables
{
namespace
{
// One more than the highest type, so that a type is its own array index; element 0 stays empty.
constexpr int TYPES = 101;
// Bit 5 counted from zero, the value 32 in the weapon modes.
constexpr int AMMO_BIT = 1 << 5;

// Guards the array access of the lookups: the [] of std::array checks no range, and a negative
// type cast to std::size_t would become a huge index. Accepted are 1 to 84 and 100; 85 to 99 have
// elements in the array too, but are refused here.
bool outsideTypes(int type)
{
  return type < 1 || type >= TYPES || (type >= 85 && type <= 99);
}

// The rows are written as texts: the types ("44-47" a run of them) and the entries of the row.
struct SRowText
{
  const char* m_sTypes;
  // The notation is that of the table's own parser. An empty text is allowed and gives the row's
  // types no entries.
  const char* m_sEntries;
};

// Calls take once for each type the text names, both ends of a run included: "44-47 53" yields 44,
// 45, 46, 47 and 53. The text may hold only numbers, '-' and blanks, since strtol does not advance
// over a character it cannot read and the loop would stay on it.
template <class F>
void forEachType(const char* types, F&& take)
{
  for (const char* at = types; *at;)
  {
    char* end = nullptr;
    const long first = std::strtol(at, &end, 10);
    long last = first;
    // strtol leaves end on the first character after the number, so a '-' there marks a run. The
    // second call moves end behind the whole run; a lone type keeps last equal to first.
    if (*end == '-')
      last = std::strtol(end + 1, &end, 10);
    for (long t = first; t <= last; ++t)
      take(int(t));
    at = end;
    // Blanks are skipped here so that the loop's test sees either the next number or the end of
    // the text.
    while (*at == ' ')
      ++at;
  }
}

// Splits a text at a separator into its non-empty pieces.
std::vector<std::string> split(const std::string& text, char separator)
{
  std::vector<std::string> out;
  std::size_t at = 0;
  // The last piece ends at the text's size, so at becomes size + 1 and the loop stops. An empty
  // text passes once and yields nothing.
  while (at <= text.size())
  {
    std::size_t end = text.find(separator, at);
    if (end == std::string::npos)
      end = text.size();
    // Dropping empty pieces makes doubled or trailing separators harmless, but a piece's place in
    // the result then need not be its place in the text.
    if (end > at)
      out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// "~ftank03:07" stands for ~ftank03 to ~ftank07.
void expandNames(const std::string& token, std::vector<std::string>& names)
{
  // The first number must be exactly the two digits before the colon. In "~ftank03:07" the colon
  // is at 8, so the stem is the first 6 characters, "~ftank", first is read from position 6 as 3
  // and last from position 9 as 7. A token without a colon is a name as it stands.
  const std::size_t colon = token.find(':');
  if (colon == std::string::npos)
    return names.push_back(token);
  const std::string stem = token.substr(0, colon - 2);
  const int first = std::atoi(token.c_str() + colon - 2);
  const int last = std::atoi(token.c_str() + colon + 1);
  for (int n = first; n <= last; ++n)
  {
    char number[8];
    // Part names are compared as whole texts, so the leading zero must come back: 3 has to give
    // "~ftank03", not "~ftank3".
    std::snprintf(number, sizeof number, "%02d", n);
    names.push_back(stem + number);
  }
}

// One list of entries for each type. A type that no row names keeps an empty list, in which no
// part is found.
template <class Entry>
using TTypeTable = std::array<std::vector<Entry>, TYPES>;

// Parses each row once and copies its entries to all the types the row names. Parse is called with
// the row's text and the list to fill; it knows nothing of the types.
template <class Entry, class Parse>
TTypeTable<Entry> buildTable(const std::vector<SRowText>& rows, Parse&& parse)
{
  TTypeTable<Entry> table;
  for (const SRowText& row : rows)
  {
    std::vector<Entry> entries;
    parse(std::string(row.m_sEntries), entries);
    // The assignment replaces the list and does not append, so the order of the rows matters:
    // where two rows name a type, the later one counts alone. instrumentTable relies on this.
    forEachType(row.m_sTypes, [&](int type) { table[std::size_t(type)] = entries; });
  }
  return table;
}

// Compares the whole name, case included, and returns the first entry that fits, or null. The
// result points into entries, so it lives as long as the table does. part must not be null, as
// std::string compares it as a C text.
template <class Entry>
const Entry* findName(const std::vector<Entry>& entries, const char* part)
{
  for (const Entry& entry : entries)
    if (entry.m_sName == part)
      return &entry;
  return nullptr;
}

struct SSlotName
{
  std::string m_sName;
  // Counted from 0. In the ammunition tables it can also be ABSORBED, which is negative like the
  // other special answers.
  int m_iSlot;
};

// Classic tanks: the names of slots 0.. apart by '|', "-" for an empty slot.
const TTypeTable<SSlotName>& tankTable()
{
  static const TTypeTable<SSlotName> table = buildTable<SSlotName>(
    {
      {"1 8 33", "~ftank02 ~ftank03 ~ftank04|~ftank01|~ftank05"},
      {"2 6 9 13 14 18 23 24 28 34 35 36 40 44-47 53 56 66 68 69 77", "~ftank01 ~ftank02"},
      {"3 16 20 27 37 52 62", "~ftank01 ~ftank02 ~ftank03"},
      {"4 5 22", "~ftank02 ~ftank03|~ftank01|~ftank04"},
      {"7 21", "~ftank04 ~ftank05 ~ftank06|~ftank03|~ftank07|~ftank01 ~ftank02|~ftank08 ~ftank09"},
      {"10 26", "~ftank01|~ftank03|~ftank05|~ftank02|~ftank04"},
      {"11 55 81", "~ftank01:04"},
      {"12", "-|~ftank03:07|~ftank08:12|~ftank01 ~ftank02|~ftank13 ~ftank14"},
      {"15 25 71", "~ftank01 ~ftank02|~ftank03 ~ftank04"},
      {"17", "~ftank01 ~ftank03|~ftank02|~ftank04"},
      {"19 30 80", "-|~ftank02|~ftank03|~ftank01|~ftank04"},
      {"29", "~ftank01|~ftank02|~ftank03"},
      {"31", "~ftank01 ~ftank02|~ftank03:06|~ftank07:10|~ftank11 ~ftank12"},
      {"32", "~ftank01|~ftank02|~ftank03|~ftank04"},
      {"38 41 42 51 70 78 79 82", "~ftank01"},
      {"39 43 48 49 50 72 73 76 83", "~ftank01|~ftank02"},
      {"54 65", "~ftank01|~ftank02|~ftank03"},
      {"57", "-|~ftank01|~ftank02:04|~ftank05:07|~ftank08"},
      {"58", "~ftank01|~ftank02 ~ftank03|~ftank04"},
      {"59", "-|~ftank01 ~ftank02|~ftank06 ~ftank07|~ftank03:05|~ftank08:10"},
      {"60", "~ftank02|~ftank01|~ftank03"},
      {"61", "-|~ftank01|~ftank02"},
      {"63", "~ftank02|~ftank01|~ftank03"},
      {"64", "-|~ftank01 ~ftank02|~ftank03 ~ftank04"},
      {"67", "~ftank01 ~ftank02|-|~ftank03|~ftank04"},
      {"74", "~ftank01|^2aftank02"},
      {"84", "-|~ftank01:05|~ftank06:10"},
    },
    [](const std::string& text, std::vector<SSlotName>& out) {
      std::size_t at = 0;
      // The slot is counted by the bars, whether or not a piece holds names. For type 12,
      // "-|~ftank03:07|..." leaves slot 0 without a name and puts ~ftank03 to ~ftank07 in slot 1.
      for (int slot = 0; at <= text.size(); ++slot)
      {
        std::size_t end = text.find('|', at);
        if (end == std::string::npos)
          end = text.size();
        std::vector<std::string> names;
        // Names apart by blanks share the slot of their piece; "-" only keeps the place and must
        // not become a part name.
        for (const std::string& token : split(text.substr(at, end - at), ' '))
          if (token != "-")
            expandNames(token, names);
        for (std::string& name : names)
          out.push_back({std::move(name), slot});
        at = end + 1;
      }
    });
  return table;
}

// Ammunition boxes: "NN>g" the box "~gunNN_ammo" of gun slot g, a bare "NN" absorbed.
void parseBoxes(const std::string& text, std::vector<SSlotName>& out)
{
  for (const std::string& token : split(text, ' '))
  {
    // "05>4" gives "~gun05_ammo" with slot 4; the number stays text, so its leading zero survives.
    // For a bare "01" arrow is npos, substr then takes the whole token, and the slot becomes
    // ABSORBED.
    const std::size_t arrow = token.find('>');
    const std::string number = token.substr(0, arrow);
    out.push_back({"~gun" + number + "_ammo", arrow == std::string::npos ? ABSORBED : std::atoi(token.c_str() + arrow + 1)});
  }
}

// Chooses between two complete tables; nothing is merged. The table for a set bit has rows for
// types 13 and 17 alone, so with bit5 true another type would find no box at all. Both tables are
// built on the first call, whichever one is asked for.
const TTypeTable<SSlotName>& ammunitionTable(bool bit5)
{
  static const TTypeTable<SSlotName> clear = buildTable<SSlotName>(
    {
      {"1 22", "02>1 01"},
      {"2", "01>2 04>3 06>3 05>4 07>4 02 03"},
      {"3 27", "01>2 05>2 07>2 04>3 06>3 08>3 02 03"},
      {"4 7 21 30 59", "01 02"},
      {"5 18", "03>2 01 02"},
      {"6 23 34 35 53 66", "03>2 04>3 05>4 01 02"},
      {"8 33", "01>0 02>1"},
      {"9", "02>2 05>3 01>4 06>5 03 04"},
      {"11", "01>2 05>2 04>3 06>3 02 03"},
      {"13", "01 02 03 04"},
      {"14 36", "01>2 04>3 02 03"},
      {"15", "05>4 06>5 01 02 03 04"},
      {"16", "01 02 04 06"},
      {"17", "01 02 03 04 05"},
      {"20", "02>2 05>2 03>3 08>3 01 04 06 07"},
      {"24", "02>2 04>3 01>4 06>4 05>5 07>5 09>6 08>7 03 10"},
      {"25", "05>4 09>4 06>5 07>6 08>7 01 02 03 04"},
      {"28", "03>4 04>5 01 02 05 06"},
      {"29", "02>2 03>3 05>4 06>4 01 04 07 08 09 10"},
      {"31", "05>0 01 03 04 07"},
      {"32", "02>2 01 03"},
      {"37", "03>2 06>3 01>4 02>4 07>5 08>5 04 05"},
      {"51", "01"},
      {"52 62", "01 02 03 04 05 06 07 08"},
      {"54", "01 02 03 04 05 06"},
      {"55", "01>0 02>1 03>2 04>3"},
      {"56", "03>2 04>3 01 02"},
      {"57", "03>0 01 02 04 05"},
      {"58", "02>0 03>1 01>2 04>3"},
      {"60 61", "02>2 01"},
      {"63", "14>0 15>1 13>2 19>2 23>2 27>2 16>3 20>3 24>3 28>3 01 02 03 04 05 06 07 08 09 10 11 12 17 18 21 22 25 26"},
      {"65 84", "01 02 03 04"},
      {"67", "03>4 06>5 04>8 10>9 11>10 12>11 01 02 05 07 08 09"},
      {"68", "01>2 02>3 05>4 06>5 03 04 07 08"},
      {"71", "01>0 02>1 03>2 04>3"},
      {"75", "06>0 07>1 05>2 08>3 01 02 03 04"},
      {"80", "04>3 07>3 05>4 06>5 01 02 03"},
    },
    parseBoxes);
  // Types 13 and 17 with weapon mode 5 fitted.
  static const TTypeTable<SSlotName> set = buildTable<SSlotName>(
    {
      {"13", "01>2 04>3 02 03"},
      {"17", "01>0 02>1 03 04 05"},
    },
    parseBoxes);
  // For type 13 "~gun01_ammo" is absorbed with the bit clear and belongs to gun slot 2 with it
  // set; "~gun02_ammo" is absorbed either way.
  return bit5 ? set : clear;
}

struct SNamedInstrument
{
  std::string m_sName;
  SInstrumentHit m_Hit;
};

// "name>i:q".
const TTypeTable<SNamedInstrument>& instrumentTable()
{
  // The first row is the default for 1 to 84 and must stay first, because the rows after it
  // overwrite it. Type 31 ends with the four entries of its own row, types 80 and 81 keep the
  // default, and the last row, with its empty text, takes the default away from its types.
  static const TTypeTable<SNamedInstrument> table = buildTable<SNamedInstrument>(
    {
      {"1-84", "~Instr_L>0:0.1 ~Instr_C>1:0.05 ~Instr_R>2:0.1"},
      {"1 5 7 8 16 17 21", "~Instr_L>0:0.1 ~Instr_C>1:0.1 ~Instr_R>2:0.1"},
      {"3 20 27 29 30 58 59 63 64 71 75", "~Instr_L>0:0.05 ~Instr_C>1:0.05 ~Instr_R>2:0.05"},
      {"10 26", "Fuse_Ctl_0>0:0.1 Fuse_Ctl_1_1>1:0.1 Fuse_Ctl_2>2:0.1"},
      {"22 32 33 60 61", "~Instr_L>0:0.1 ~Instr_C>1:0.1 ~Instr_R>2:0.1 Blister2>3:0.1"},
      {"31", "~Instr_L>0:0.1 ~Instr_C>1:0.05 ~Instr_R>2:0.1 Blister3>3:0.1"},
      {"51", "~Instr_0_L>0:0.1 ~Instr_0_R>1:0.1 ~Instr_1_L>2:0.1 ~Instr_1_R>3:0.1"},
      {"38-50 69 70 72-74 76-79 82-84 100", ""},
    },
    [](const std::string& text, std::vector<SNamedInstrument>& out) {
      for (const std::string& token : split(text, ' '))
      {
        // "~Instr_C>1:0.05" is cut at '>' and ':' into the name "~Instr_C", index 1 and
        // probability 0.05. atoi stops at the colon by itself, so the index needs no substring.
        const std::size_t arrow = token.find('>');
        const std::size_t colon = token.find(':', arrow);
        out.push_back({token.substr(0, arrow),
                       {std::atoi(token.c_str() + arrow + 1), std::strtod(token.c_str() + colon + 1, nullptr)}});
      }
    });
  return table;
}

struct SNamedPanels
{
  std::string m_sName;
  SPanelHit m_Hit;
};

// Entries apart by ';': "names=panels@rule", the names apart by '|', the panels by ','; the rule
// "k*a" k × the wear of a, "p>a" p while a is worn, a bare p a constant.
const TTypeTable<SNamedPanels>& panelTable()
{
  // Adjacent literals are joined into one text, so a row spread over several lines needs the ';'
  // at the end of each line but its last; without it two entries would run into one.
  static const TTypeTable<SNamedPanels> table = buildTable<SNamedPanels>(
    {
      {"1 8 33", "WingL_In_0=13200,13201@0.4*11700;WingR_In_0=13210,13211@0.4*11710"},
      {"2 6 18 23 34 35 53 66", "Wing_MdlLft_5=13210,13211@0.4*11700;Wing_MdlRgt_5=13220,13221@0.4*11710"},
      {"3 20", "WingL_pod_0=22005,22105,13200@0.3*11700;WingR_pod_0=22205,22305,13210@0.3*11710"},
      {"5 22", "WingL_In_0=13201@0.4*11700;WingR_In_0=13211@0.4*11710"},
      {"7 21", "EngNacelle_Lft_0=22005,13200@0.3*14106;EngNacelle_Lft_1=22015,13200@0.3*14107;"
               "EngNacelle_Rgt_0=22205,13210@0.3*14206;EngNacelle_Rgt_1=22215,13210@0.3*14207;"
               "Fuse_Ctl_4=22105,22115@0.3*10210;Fuse_Ctl_9=13220@0.3*10220"},
      {"9 24 37 68", "WingL_Mid_0=13200,13201@0.4*11120;WingR_Mid_0=13210,13211@0.4*11130"},
      {"10 26", "EngNacelle_Lft_0=13200@0.3*11740;EngNacelle_Rgt_0=13210@0.3*11750;Fuse_Ctl_7=13220@0.3*10230"},
      {"14", "WingL_Mid_0=13210,13211@0.2*11120;WingR_Mid_0=13220,13221@0.2*11130"},
      {"15 25", "EngNacelle_Lft_0=13200@0.3*14106;EngNacelle_Lft_1=13201@0.3*14107;"
                "EngNacelle_Rgt_0=13210@0.3*14206;EngNacelle_Rgt_1=13211@0.3*14207"},
      {"16", "WingL_pod_0=13200@0.1>11700;WingR_pod_0=13210@0.1>11710;Fuse_Ctl_7=13220@0.05>10240"},
      {"17", "WingL_In_0=13200,13201,13220@0.4*11700;WingR_In_0=13210,13211,13221@0.4*11710;"
             "Fuse_Ctl_7=13202,13212@0.4*10240"},
      {"19", "EngNacelle_Lft_0=13200,13202@0.15*14106;EngNacelle_Lft_1=13201,13203@0.15*14107;"
             "EngNacelle_Rgt_0=13210,13212@0.15*14206;EngNacelle_Rgt_1=13211,13213@0.15*14207;"
             "Fuse_Ctl_4=22005,22015,22025,22035,22105,22115,22125,22135@0.1*10210;Fuse_Ctl_16=13220,13221@0.15*10220"},
      {"27", "WingL_pod_0=13200@0.3*11700;WingR_pod_0=13210@0.3*11710"},
      {"29", "EngNacelle_Lft_1=13201@0.3*14107;EngNacelle_Rgt_0=13210@0.3*14206"},
      {"30", "EngNacelle_Lft_0=13200@0.1*14106;EngNacelle_Lft_1=13201@0.1*14107;EngNacelle_Rgt_0=13210@0.1*14206;"
             "EngNacelle_Rgt_1=13211@0.1*14207;Fuse_Ctl_0=13220,13221@0.1*10200"},
      {"31", "WingL_In_0=13202@0.062428625808907505;WingR_In_0=13212@0.062428625808907505;GearL_0=13200@0.6;"
             "GearR_0=13210@0.6;GearL_1|WheelL_0=13201@0.4;GearR_1|WheelR_0=13211@0.4;"
             "EngCowl_Ctl_3=13220,13221@0.150390625"},
      {"32", "WingL_In_0=13202@0.07819804504887377;WingR_In_0=13212@0.07819804504887377;"
             "Fuse_Ctl_7=13220@0.07065217391304347;GearL_0=13200@0.7;GearR_0=13210@0.7;GearL_1|WheelL_0=13201@0.5;"
             "GearR_1|WheelR_0=13211@0.5;~ocooler01=14161@0.2;~wcooler01=14181@0.2"},
      {"36", "GearL_0=13200@0.4;GearR_0=13210@0.4"},
      {"52 62", "WingL_Mid_0=13200,13201@0.05>11700;WingR_Mid_0=13210,13211@0.05>11710;Fuse_Ctl_10=13220@0.05>10240"},
      {"54", "^_WingL_In_0=13201@0.05>11700;^_WingR_In_0=13211@0.05>11710;Fuse_Ctl_9=13220,13221@0.05>10240;"
             "GearL_0=13200@0.4;GearR_0=13210@0.4"},
      {"55", "Fuse_Ctl_0=13221@0.3617963314358001;Fuse_Ctl_8=13202,13212@0.14775280898876406;GearL_0=13200@0.4;"
             "GearR_0=13210@0.4;GearL_1|WheelL_0=13201@0.3;GearR_1|WheelR_0=13211@0.3;GearC_0=13220@0.3"},
      {"56", "GearL_0=13200@0.6;GearR_0=13210@0.6;GearL_1|WheelL_0=13201@0.4;GearR_1|WheelR_0=13211@0.4"},
      {"57", "Fuse_Ctl_0=13220@0.3*10200;Beam_Lft_2=13200,13201@0.3*14106;Beam_Rgt_2=13210,13211@0.3*14207"},
      {"58", "WingL_In_0=13202@0.17749529190207156;WingR_In_0=13212@0.35633270321361055;"
             "Fuse_Ctl_8=13220,13221@0.08648648648648649;GearL_0=13200@0.6;GearR_0=13210@0.6;"
             "GearL_1|WheelL_0=13201@0.4;GearR_1|WheelR_0=13211@0.4"},
      {"59", "EngNacelle_Lft_0=13200@0.2;EngNacelle_Lft_1=13201@0.2;EngNacelle_Rgt_0=13210@0.2;"
             "EngNacelle_Rgt_1=13211@0.2;Fuse_Ctl_0=13220@0.2;Fuse_Ctl_8=22005@0.2"},
      {"60 61", "WingL_In_0=13202@0.07819804504887377;WingR_In_0=13212@0.07819804504887377;"
                "Fuse_Ctl_7=13220@0.07065217391304347;GearL_0=13200@0.7;GearR_0=13210@0.7;"
                "GearL_1|WheelL_0=13201@0.5;GearR_1|WheelR_0=13211@0.5"},
      {"65", "WingL_In_0=13201@0.05>11700;WingR_In_0=13211@0.05>11710;Fuse_Ctl_9=13220,13221@0.05>10240;"
             "GearL_0=13200@0.4;GearR_0=13210@0.4"},
      {"67", "Fuse_Ctl_10=13220,13221@0.08;GearL_0=13200@0.4;GearR_0=13210@0.4"},
      {"71", "^WingL_In_0=13202@0.2;^WingR_In_0=13212@0.2;GearL_0|GearL_1|WheelL_0=13200@0.4;"
             "GearR_0|GearR_1|WheelR_0=13210@0.4"},
      {"75", "EngNacelle_Lft_0|EngNacelle_Lft_1=13200@0.17749529190207156;"
             "EngNacelle_Rgt_0|EngNacelle_Rgt_1=13210@0.17749529190207156"},
      {"80", "EngNacelle_Lft_0=13200,13202@0.15*14106;EngNacelle_Lft_1=13201,13203@0.15*14107;"
             "EngNacelle_Rgt_0=13210,13212@0.15*14206;EngNacelle_Rgt_1=13211,13213@0.15*14207;"
             "Fuse_Ctl_4=22105,22115,22125,22135@0.1*10210;Fuse_Ctl_16=13220,13221@0.15*10220"},
      {"84", "^EngNacelle_Lft_0=13200@0.1*14106;^EngNacelle_Lft_1=13201@0.1*14107;^EngNacelle_Rgt_0=13210@0.1*14206;"
             "^EngNacelle_Rgt_1=13211@0.1*14207;^Fuse_Ctl_4=13220,13221@0.1*10200"},
    },
    [](const std::string& text, std::vector<SNamedPanels>& out) {
      for (const std::string& entry : split(text, ';'))
      {
        const std::size_t equals = entry.find('=');
        const std::size_t at = entry.find('@');
        SPanelHit hit;
        // Panels beyond MAX_PANELS are left out without a report. The longest list, Fuse_Ctl_4 of
        // type 19, has exactly eight, so a longer one needs a larger MAX_PANELS.
        for (const std::string& panel : split(entry.substr(equals + 1, at - equals - 1), ','))
          if (hit.m_iCount < SPanelHit::MAX_PANELS)
            hit.m_Panels[hit.m_iCount++] = std::atoi(panel.c_str());
        char* end = nullptr;
        hit.m_dFactor = std::strtod(entry.c_str() + at + 1, &end);
        // strtod leaves end on the character behind the factor, which names the rule. For a bare
        // "0.6" that is the end of the text, and the hit keeps its defaults, PANEL_CONSTANT and
        // argument 0.
        if (*end == '*' || *end == '>')
        {
          hit.m_eRule = *end == '*' ? PANEL_WEAR : PANEL_WHILE_WORN;
          hit.m_iArgument = std::atoi(end + 1);
        }
        for (const std::string& name : split(entry.substr(0, equals), '|'))
          out.push_back({name, hit});
      }
    });
  return table;
}

struct SOxygenName
{
  std::string m_sName;
  double m_dProbability;
};

// "names@w".
const TTypeTable<SOxygenName>& oxygenTable()
{
  static const TTypeTable<SOxygenName> table = buildTable<SOxygenName>(
    {
      {"1 2 5 6 8 9 14 17 18 22 23 24 33 34 35 37 53 66 68", "Fuse_Ctl_3@0.03"},
      {"4", "Fuse_Ctl_2 WingR_Out_1@0.03"},
      {"7 21", "Fuse_Ctl_5@0.03"},
      {"10 26", "Fuse_Ctl_4@0.03"},
      {"11 16", "Fuse_Ctl_7@0.03"},
      {"13", "Fuse_Ctl_1@0.03"},
      {"15 25", "Fuse_Ctl_9@0.03"},
      {"19 80", "Fuse_Ctl_14 Fuse_Ctl_15@0.05"},
      {"28 32 36 60 61 67", "Fuse_Ctl_0@0.03"},
      {"30", "Fuse_Ctl_7 Fuse_Ctl_11@0.03"},
      {"31", "EngCowl_Ctl_2@0.03"},
      {"41 42", "Fuse_0@0.03"},
      {"52 62", "Fuse_Ctl_5@0.05"},
      {"54", "^_Fuse_Ctl_7@0.15"},
      {"55", "Fuse_Ctl_14@0.05"},
      {"56", "Fuse_Ctl_2@0.03"},
      {"57", "Beam_Lft_7 Beam_Rgt_7@0.03"},
      {"58", "EngCowl_Ctl_5@0.03"},
      {"59", "WingL_Cntr_0 WingR_Cntr_0@0.03"},
      {"63", "~oxygen01 ~oxygen02@0.03"},
      {"64", "Fuse_Ctl_3@0.05"},
      {"65", "Fuse_Ctl_7@0.15"},
      {"71", "^EngCowl_Ctl_5@0.03"},
      {"75", "~oxygen01@0.03"},
      {"78", "~oxygen01 ~oxygen02@0.1"},
      {"81", "Fuse_Ctl_1@0.05"},
    },
    [](const std::string& text, std::vector<SOxygenName>& out) {
      const std::size_t at = text.find('@');
      const double w = std::strtod(text.c_str() + at + 1, nullptr);
      for (const std::string& name : split(text.substr(0, at), ' '))
        out.push_back({name, w});
    });
  return table;
}
} // namespace

// Slots are 0 or more and both failures are negative. NO_MATCH also comes back for an accepted
// type without a row, such as 100.
int tankSlot(int type, const char* part)
{
  // Type 75 has no row in the tank table; the test makes it answer OUTSIDE where an empty row
  // would give NO_MATCH. The range test must come before the table is indexed.
  if (outsideTypes(type) || type == 75)
    return OUTSIDE;
  const SSlotName* found = findName(tankTable()[std::size_t(type)], part);
  return found ? found->m_iSlot : NO_MATCH;
}

// Three negative answers have to be told apart: ABSORBED means the part is an ammunition box of
// the type, while NO_MATCH and OUTSIDE mean that no box was found.
int ammunitionSlot(int type, std::uint32_t weaponMods, const char* part)
{
  if (outsideTypes(type))
    return OUTSIDE;
  // The bit counts for these two types alone. For other types it is ignored, which keeps them on
  // the table that holds their rows.
  const bool bit5 = (type == 13 || type == 17) && (weaponMods & AMMO_BIT) != 0;
  const SSlotName* found = findName(ammunitionTable(bit5)[std::size_t(type)], part);
  return found ? found->m_iSlot : NO_MATCH;
}

// outside is written on every call, so a caller need not preset it. Null with outside false means
// an accepted type without such an instrument. The pointer leads into the static table and must
// not be freed.
const SInstrumentHit* instrumentHit(int type, const char* part, bool& outside)
{
  outside = outsideTypes(type);
  if (outside)
    return nullptr;
  const SNamedInstrument* found = findName(instrumentTable()[std::size_t(type)], part);
  return found ? &found->m_Hit : nullptr;
}

// Null stands both for a type outside the range and for a part without panels; unlike
// instrumentHit there is no flag to tell them apart. The result belongs to the static table.
const SPanelHit* panelHit(int type, const char* part)
{
  if (outsideTypes(type))
    return nullptr;
  const SNamedPanels* found = findName(panelTable()[std::size_t(type)], part);
  return found ? &found->m_Hit : nullptr;
}

// 0.0 comes back both for a refused type and for a part that is not listed; only outside, written
// on every call, separates the two.
double oxygenProbability(int type, const char* part, bool& outside)
{
  outside = outsideTypes(type);
  if (outside)
    return 0.0;
  const SOxygenName* found = findName(oxygenTable()[std::size_t(type)], part);
  return found ? found->m_dProbability : 0.0;
}
} // namespace SimulationSystem::SystemHitTables
