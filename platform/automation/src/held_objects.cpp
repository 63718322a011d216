/*
 * Keeps a process-wide list of release callbacks and runs them last in, first out.
 */
#include "platform/automation/held_objects.h"

#include <utility>
#include <vector>

namespace platform::automation {

namespace {

std::vector<std::function<void()>>& Releases() {
  // Never deleted, so it stays usable during static destruction.
  static auto* releases = new std::vector<std::function<void()>>;
  return *releases;
}

}  // namespace

void HoldUntilRelease(std::function<void()> release) { Releases().push_back(std::move(release)); }

void ReleaseHeldObjects() {
  auto& releases = Releases();
  while (!releases.empty()) {
    std::function<void()> release = std::move(releases.back());
    // Removed before it runs, so a callback may register more.
    releases.pop_back();
    release();
  }
}

}  // namespace platform::automation
