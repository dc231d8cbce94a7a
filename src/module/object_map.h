#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "src/module/class_factory.h"

namespace trellion {

enum class ThreadingModel { Apartment = 0, Free = 1, Both = 2 };

/// One row of the class table.
struct ObjectMapEntry {
  Guid clsid;
  const char16_t* name = nullptr;  ///< The suffix of the ProgIDs, or the description of a defined category.
  ComPtr<IClassFactory> factory;
  std::array<const Guid*, 5> categories{};
  bool keep_for_unload = false;
  const Guid* extended_error_service = nullptr;
  ThreadingModel threading_model = ThreadingModel::Apartment;
  bool defines_category = false;  ///< The row defines its first category and is no class.
};

/// Offered by a factory that wants to hear when the module is asked whether it can be unloaded.
struct IUnloadNotify : IUnknown {
  static constexpr Guid kIid = "932AB930-A190-11D1-8467-0000F875B9C6"_guid;

  virtual HRESULT OnUnloadQuery() = 0;
};

/// The class table with its index, which is built on first use. Safe on any thread.
class ObjectMap {
 public:
  explicit ObjectMap(std::vector<ObjectMapEntry> entries) : entries_(std::move(entries)) {}

  const std::vector<ObjectMapEntry>& Entries() const { return entries_; }
  HRESULT GetClassObject(const Guid& clsid, const Guid& iid, void** object);
  HRESULT CanUnloadNow();

 private:
  void IndexObjectMap();
  const ObjectMapEntry* Find(const Guid& clsid) const;

  const std::vector<ObjectMapEntry> entries_;
  std::once_flag indexed_;
  std::vector<const ObjectMapEntry*> slots_;  ///< Open addressing; empty for a table that is searched linearly.
  std::vector<const ObjectMapEntry*> unload_list_;
};

/// The module's own table.
ObjectMap& ClassTable();

}  // namespace trellion
