#pragma once
// Polls a condition every 2 ms until it holds; false once timeoutMs pass first.
#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport
{
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
} // namespace TestSupport
