/*
 * Keeps one process-wide map from class name to maker, behind a mutex. Lookups and listings first
 * run every family's registration exactly once, so the map is full before any query.
 */
#include "ChannelRegistry.h"

#include <map>
#include <mutex>

#include "ChannelFamilies.h"

namespace {

std::map<std::string, ChannelMaker, std::less<>>& Registry() {
  static std::map<std::string, ChannelMaker, std::less<>> registry;
  return registry;
}

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

void EnsureFamiliesRegistered() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterAllChannelFamilies(); });
}

}  // namespace

void RegisterChannelClass(std::string_view className, ChannelMaker maker) {
  std::lock_guard lock(RegistryMutex());
  Registry().insert_or_assign(std::string(className), maker);
}

ChannelMaker FindChannelClass(std::string_view className) {
  // Registration runs before the lock is taken because it goes through RegisterChannelClass, which
  // locks the same non-recursive mutex.
  EnsureFamiliesRegistered();
  std::lock_guard lock(RegistryMutex());
  const auto& registry = Registry();
  // The transparent std::less<> lets find take the string_view directly, without building a
  // std::string.
  const auto it = registry.find(className);
  return it == registry.end() ? nullptr : it->second;
}

bool IsChannelClassRegistered(std::string_view className) {
  return FindChannelClass(className) != nullptr;
}

std::vector<std::string> RegisteredChannelClasses() {
  EnsureFamiliesRegistered();
  std::lock_guard lock(RegistryMutex());
  std::vector<std::string> names;
  names.reserve(Registry().size());
  for (const auto& entry : Registry()) names.push_back(entry.first);
  return names;
}
