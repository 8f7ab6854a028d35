#pragma once
// The aircraft world with the shipped bomber's configuration at hand: aircraft made from it, from
// an edited copy or with a "FUEL_SYSTEM" block of the test's own, their flight models set up.
#include "aircraft/systems/fuel/BlockReader.h"
#include "interfaces/flightmodel/PipelineSystem.h"
#include "tests/aircraft/object/PlaneWorld.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PlaneTest
{
class FuelWorldTest : public PlaneWorldTest
{
protected:
  std::string shipped(const char* file) const
  {
    std::ifstream in(m_Source / PLANES / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The shipped bomber with one text replaced.
  std::string bomberWith(const std::string& from, const std::string& to) const
  {
    std::string text = shipped("bomber_a.txt");
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
      text.replace(at, from.size(), to);
    return text;
  }

  // The shipped bomber whose "FUEL_SYSTEM" block is this one (its "[FUEL_SYSTEM]" line and the
  // closing "[end]" included).
  std::string bomberWithFuelSystem(const std::string& block) const
  {
    std::string text = shipped("bomber_a.txt");
    const std::size_t at = text.find("[FUEL_SYSTEM]");
    EXPECT_NE(at, std::string::npos);
    return text.substr(0, at) + block;
  }

  // An aircraft of the text with its flight model, the reports of its set-up taken.
  CPlane* built(const std::string& text)
  {
    CPlane* made = plane(text);
    EXPECT_NE(made, nullptr);
    if (!made)
      return nullptr;
    TVK::CDebugInfo::clearReports();
    EXPECT_TRUE(made->initTVK());
    m_Reports = takeReports();
    return made;
  }

  static TVK::CPipelineSystem* pipeline(CPlane* plane)
  {
    return plane && plane->getAeroplane() ? plane->getAeroplane()->getPointerToPipelineFuelSystem() : nullptr;
  }

  // Whether a report of that level holds the text.
  bool reported(int level, const std::string& text) const
  {
    return std::any_of(m_Reports.begin(), m_Reports.end(), [&](const auto& r) {
      return r.first == level && r.second.find(text) != std::string::npos;
    });
  }

  std::string reportList() const
  {
    std::string all;
    for (const auto& [level, text] : m_Reports)
      all += std::to_string(level) + ": " + text + "\n---\n";
    return all;
  }

  std::vector<std::pair<int, std::string>> m_Reports;
};
} // namespace PlaneTest
