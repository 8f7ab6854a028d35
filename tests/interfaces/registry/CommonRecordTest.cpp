/*
 * Checks how typed records bind to the common settings: default values, conversion of loaded text,
 * type clashes, a missing store, and the precedence of an sds key over a setting. The records find
 * their store through g_pCommonSettings, which the fixture points at a new store for each test.
 * Constructing a record leaves it unbound; get looks up or creates the stored record that later
 * records of the same path and type share.
 */
#include "interfaces/registry/CommonRecord.h"
#include "interfaces/common/CfgReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>

namespace
{
// Gives each test a fresh settings store and restores the process one afterwards.
class SettingsRecords : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pSaved = g_pCommonSettings;
    m_Store = std::make_unique<CCommonSettings>();
    g_pCommonSettings = m_Store.get();
  }
  // The global goes back before the fixture's destructor frees m_Store, so it does not point at a
  // dead store.
  void TearDown() override { g_pCommonSettings = m_pSaved; }
  void load(const char* text) { m_Store->LoadFromText(text); }

  CCommonSettings* m_pSaved = nullptr;
  std::unique_ptr<CCommonSettings> m_Store;
};
} // namespace

TEST_F(SettingsRecords, ConstructionFollowsTheFamilyTable)
{
  // Construction lowercases the path and formats the default as text: five decimals for float, six
  // for double, quotes around a string. The null bound shows that the store has not been touched
  // yet.
  CCommonRecord<int> i("Network\\TCP_Port", 28000);
  EXPECT_EQ(i.getPath(), "network\\tcp_port");
  EXPECT_EQ(i.getValueText(), "28000");
  EXPECT_FALSE(i.isLoaded());
  EXPECT_EQ(i.bound(), nullptr);
  CCommonRecord<float> f("a\\f", 1.5f);
  EXPECT_EQ(f.getValueText(), "1.50000");
  CCommonRecord<double> d("a\\d", 2.25);
  EXPECT_EQ(d.getValueText(), "2.250000");
  CCommonRecord<std::string> s("a\\s", "127.0.0.1");
  EXPECT_EQ(s.getValueText(), "\"127.0.0.1\"");
}

TEST_F(SettingsRecords, MissingPathTakesTheFirstDefault)
{
  CCommonRecord<int> first("system\\rcon_port", 8991);
  EXPECT_EQ(first.get(), 8991);
  // The first get stored 8991 under this path, so the later defaults 1234 and 5 are ignored.
  CCommonRecord<int> second("system\\rcon_port", 1234);
  EXPECT_EQ(second.get(), 8991);
  // A temporary binds again each time and still sees the first default.
  EXPECT_EQ(CCommonRecord<int>("SYSTEM\\RCON_PORT", 5).get(), 8991);
  // bound gives the store's record, not the local object, and both locals share it.
  EXPECT_NE(first.bound(), &first);
  EXPECT_EQ(first.bound(), second.bound());
}

TEST_F(SettingsRecords, LoadedValuesAreConverted)
{
  load("[network]\n"
       "tcp_port = 28005\n"
       "client_ip = \"192.0.2.7\"\n"
       "nodigits = abc\n"
       "ratio = 0.75, 3\n"
       "one = x\n"
       "[system]\n"
       "rcon_ip = \"10.1.2.3\"\n");
  EXPECT_EQ(CCommonRecord<int>("network\\tcp_port", 28000).get(), 28005);
  EXPECT_EQ(CCommonRecord<std::string>("network\\client_ip", "").get(), "192.0.2.7");
  // A default stands in for a missing path, not for text without digits: "abc" reads as 0, not 9.
  EXPECT_EQ(CCommonRecord<int>("network\\nodigits", 9).get(), 0);
  // Of the list "0.75, 3" a single-value record takes the first number.
  EXPECT_FLOAT_EQ(CCommonRecord<float>("network\\ratio", 0).get(), 0.75f);
  // A single unquoted character reads as an empty string rather than as the default "d".
  EXPECT_EQ(CCommonRecord<std::string>("network\\one", "d").get(), "");
  EXPECT_EQ(CCommonRecord<std::string>("system\\rcon_ip", "127.0.0.1").get(), "10.1.2.3");
  // The loaded record was replaced by a typed one that keeps the value text.
  CBaseRecord* record = g_pCommonSettings->findRecord("network\\tcp_port");
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->isLoaded());
  EXPECT_NE(dynamic_cast<CCommonRecord<int>*>(record), nullptr);
  EXPECT_EQ(record->getValueText(), "28005");
}

TEST_F(SettingsRecords, DoublesReadWithoutTheLocale)
{
  load("[a]\nd = 2.5\n");
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the string the pointer refers
  // to.
  std::string savedLocale = saved ? saved : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may not exist; then nothing changes
  // German uses a decimal comma, so a parse that followed the locale would stop at the point and
  // give 2.
  EXPECT_DOUBLE_EQ(CCommonRecord<double>("a\\d", 0).get(), 2.5);
  std::setlocale(LC_NUMERIC, savedLocale.c_str());
}

TEST_F(SettingsRecords, TwoBackslashesMakeTwoLevels)
{
  CCommonRecord<int> record("one\\two\\leaf", 3);
  // get creates the missing blocks on the way: leaf lies in two, and two lies in one.
  EXPECT_EQ(record.get(), 3);
  CConfigBlock* one = g_pCommonSettings->getRoot()->findBlock("one");
  ASSERT_NE(one, nullptr);
  CConfigBlock* two = one->findBlock("two");
  ASSERT_NE(two, nullptr);
  EXPECT_NE(two->findRecord("leaf"), nullptr);
}

TEST_F(SettingsRecords, AnotherTypeAtThePathGivesNoBinding)
{
  CCommonRecord<int> asInt("x\\y", 4);
  // This get creates the int record at the path; without it the string record below would have
  // nothing to clash with.
  EXPECT_EQ(asInt.get(), 4);
  CCommonRecord<std::string> asText("x\\y", "text");
  EXPECT_EQ(asText.get(), "text"); // its own default
  EXPECT_EQ(asText.bound(), nullptr);
}

TEST_F(SettingsRecords, NoStoreGivesZeroAndEmpty)
{
  // Without a store even the defaults are lost, so 28000 reads as 0. TearDown puts the saved
  // pointer back.
  g_pCommonSettings = nullptr;
  EXPECT_EQ(CCommonRecord<int>("network\\tcp_port", 28000).get(), 0);
  EXPECT_EQ(CCommonRecord<std::string>("network\\client_ip", "x").get(), "");
  EXPECT_DOUBLE_EQ(CCommonRecord<double>("a\\b", 1.0).get(), 0.0);
}

TEST_F(SettingsRecords, SdsKeyWinsOverSetting)
{
  load("[system]\nrcon_start = 1\nrcon_ip = \"10.0.0.9\"\n");
  CFGREADER sds;
  sds.LoadFromText("RconStart = 0\nRconIP = \"127.0.0.2\"\nempty =\n");
  // Sds keys match without regard to case, and the sds value 0 beats the setting's 1.
  EXPECT_EQ(getIntSetting(&sds, "rconstart", SettingsKeys::kRconStart, 0), 0);
  EXPECT_EQ(getIntSetting(nullptr, "RconStart", SettingsKeys::kRconStart, 0), 1);
  // Neither source holds the port, so the default decides.
  EXPECT_EQ(getIntSetting(&sds, "RconPort", SettingsKeys::kRconPort, SettingsKeys::kRconPortDefault), 8991);
  EXPECT_EQ(getStringSetting(&sds, "RconIP", SettingsKeys::kRconIp, SettingsKeys::kRconIpDefault), "127.0.0.2");
  EXPECT_EQ(getStringSetting(&sds, "empty", SettingsKeys::kRconIp, SettingsKeys::kRconIpDefault), "");
  EXPECT_EQ(getStringSetting(&sds, "RconLogin", SettingsKeys::kAccountLogin), "");
  EXPECT_EQ(getStringSetting(nullptr, "RconIP", SettingsKeys::kRconIp, SettingsKeys::kRconIpDefault), "10.0.0.9");
}

TEST_F(SettingsRecords, BundledStartupCfgHoldsTheKeysOfTheParts)
{
  // The variable must name the source tree's root; the test fails if it is unset.
  const char* source = std::getenv("KALVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(m_Store->Load((std::string(source) + "/data/startup.cfg").c_str()));
  // Each default differs from the expected value, so a key missing from the file cannot pass
  // unnoticed.
  EXPECT_EQ(CCommonRecord<int>(SettingsKeys::kTcpPort, 1).get(), 28000);
  EXPECT_EQ(CCommonRecord<int>(SettingsKeys::kUdpPort, 1).get(), 28000);
  EXPECT_EQ(CCommonRecord<int>(SettingsKeys::kDownloaderPort, 1).get(), 28100);
  EXPECT_EQ(CCommonRecord<std::string>(SettingsKeys::kClientIp, "x").get(), "");
  EXPECT_EQ(CCommonRecord<int>(SettingsKeys::kRconStart, 1).get(), 0);
  EXPECT_EQ(CCommonRecord<std::string>(SettingsKeys::kRconIp, "").get(), "127.0.0.1");
  EXPECT_EQ(CCommonRecord<int>(SettingsKeys::kRconPort, 1).get(), 8991);
  EXPECT_EQ(CCommonRecord<std::string>(SettingsKeys::kAccountLogin, "x").get(), "");
  EXPECT_EQ(CCommonRecord<int>("track_record\\TacviewRecord", 0).get(), 1);
  EXPECT_EQ(CCommonRecord<std::string>("input\\input_map", "").get(), "input.map");
  EXPECT_FLOAT_EQ(CCommonRecord<float>("camera\\vr_zoom_speed", 0).get(), 0.3f);
  EXPECT_DOUBLE_EQ(CCommonRecord<double>("force_feedback\\update_freq", 0).get(), 10.0);
}
