#pragma once
// The visual arguments other machines' images of an aircraft received: a game client's through its
// "netargs" answer, the server's read off its own images.
#include "PeerProcess.h"

#include "aircraft/object/Plane.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Per aircraft class, the values × 1000 of the asked ids an image holds (−1 not received).
using CImages = std::map<std::string, std::vector<long>>;

// The shipped types' gear argument.
constexpr std::int32_t ARG_GEAR = 10600;

// The value of id among the asked ids in that aircraft class's image; -2 without the image or the id.
inline long imageValue(const CImages& images, const std::string& plane, const std::vector<std::int32_t>& ids,
                       std::int32_t id)
{
  const auto found = images.find(plane);
  if (found == images.end())
    return -2;
  for (std::size_t i = 0; i < ids.size() && i < found->second.size(); ++i)
    if (ids[i] == id)
      return found->second[i];
  return -2;
}

// " <class>:<value>..." of each image, " none" without one.
inline std::string imagesText(const CImages& images)
{
  std::string out;
  for (const auto& [plane, values] : images)
  {
    out += " " + plane;
    for (long v : values)
      out += ":" + std::to_string(v);
  }
  return out.empty() ? " none" : out;
}

inline CImages clientImages(CPeerProcess& client, const std::vector<std::int32_t>& ids)
{
  std::string line = "netargs";
  for (std::int32_t id : ids)
    line += " " + std::to_string(id);
  client.send(line);
  std::istringstream in(client.expect("netargs", 10000));
  std::string word;
  in >> word;
  CImages images;
  while (in >> word)
  {
    std::istringstream fields(word);
    std::string index, plane, value;
    std::getline(fields, index, ':');
    std::getline(fields, plane, ':');
    std::vector<long>& values = images[plane];
    while (std::getline(fields, value, ':'))
      values.push_back(std::atol(value.c_str()));
  }
  return images;
}

template <class TWorld>
CImages serverImages(TWorld& world, const std::vector<std::int32_t>& ids)
{
  CImages images;
  world.onThread([&] {
    for (SimulationSystem::CPhysicsBody* body : world.getBodies())
      if (auto* plane = dynamic_cast<SimulationSystem::CPlane*>(body); plane && plane->isNetworkReplica())
      {
        std::vector<long>& values = images[plane->getClassName()];
        for (std::int32_t id : ids)
        {
          const int found = plane->getReceivedArgs().find(id);
          values.push_back(found >= 0 ? std::lround(plane->getReceivedArgs().valueAt(found).getValue() * 1000.0f) : -1L);
        }
      }
  });
  return images;
}
