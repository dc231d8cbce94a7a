#include "src/module/object_map.h"

#include <algorithm>
#include <bit>

namespace trellion {
namespace {

constexpr std::size_t kMostForLinearSearch = 5;
constexpr std::size_t kLoadFactor = 2;
constexpr std::size_t kFewestSlots = 16;

}  // namespace

HRESULT ObjectMap::GetClassObject(const Guid& clsid, const Guid& iid, void** object) {
  std::call_once(indexed_, &ObjectMap::IndexObjectMap, this);
  const ObjectMapEntry* entry = Find(clsid);
  return entry ? entry->factory->QueryInterface(iid, object) : CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ObjectMap::CanUnloadNow() {
  std::call_once(indexed_, &ObjectMap::IndexObjectMap, this);
  for (const ObjectMapEntry* entry : unload_list_)
    if (const auto listener = As<IUnloadNotify>(entry->factory)) listener->OnUnloadQuery();
  return ModuleObjectCount() > 0 ? S_FALSE : S_OK;
}

void ObjectMap::IndexObjectMap() {
  if (entries_.size() > kMostForLinearSearch)
    slots_.resize(std::max(kFewestSlots, std::bit_ceil(kLoadFactor * entries_.size())));

  for (const ObjectMapEntry& entry : entries_) {
    if (entry.keep_for_unload) unload_list_.push_back(&entry);
    if (slots_.empty() || entry.defines_category) continue;
    std::size_t slot = entry.clsid.data1 % slots_.size();
    while (slots_[slot]) slot = (slot + 1) % slots_.size();
    slots_[slot] = &entry;
  }
}

const ObjectMapEntry* ObjectMap::Find(const Guid& clsid) const {
  if (slots_.empty()) {
    for (const ObjectMapEntry& entry : entries_)
      if (entry.clsid == clsid && !entry.defines_category) return &entry;
    return nullptr;
  }
  // The index is at most half full, so an empty slot always ends the search.
  std::size_t slot = clsid.data1 % slots_.size();
  while (slots_[slot] && slots_[slot]->clsid != clsid) slot = (slot + 1) % slots_.size();
  return slots_[slot];
}

}  // namespace trellion
