#include "host/geodatabase/open_stores.h"

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/api/catalog.h"
#include "host/geodatabase/files/file_stores.h"
#include "host/geodatabase/kept_log.h"
#include "host/geodatabase/sqlite.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr std::size_t kVectorFilesKept = 16;

/// The same for all paths that lead to one file.
using FileIdentity = std::pair<dev_t, ino_t>;

struct stat StatusOf(StringView path) {
  struct stat status {};
  stat(ToUtf8(path).c_str(), &status);
  return status;
}

/// The geodatabases that the holds keep open, and how many holds there are.
struct Holds {
  int count = 0;
  std::vector<std::shared_ptr<Store>> stores;
};

Holds& TheHolds() {
  static Holds holds;
  return holds;
}

void Hold(const std::shared_ptr<Store>& store) {
  Holds& holds = TheHolds();
  if (holds.count > 0 && std::ranges::find(holds.stores, store) == holds.stores.end()) holds.stores.push_back(store);
}

std::weak_ptr<Store>& SlotFor(StringView path) {
  static std::map<FileIdentity, std::weak_ptr<Store>> stores;
  std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
  const struct stat status = StatusOf(path);
  return stores[{status.st_dev, status.st_ino}];
}

}  // namespace

HRESULT OpenStore(StoreKind kind, StringView path, std::shared_ptr<Store>* store) {
  *store = std::make_shared<Store>(kind, String(path));
  return (*store)->Open();
}

HRESULT ShareGeodatabase(StringView path, std::shared_ptr<Store>* store) {
  const String file = JoinPath(path, kDatabaseFile);
  *store = SlotFor(file).lock();
  if (*store && !(*store)->Database().HasMoved()) {
    Hold(*store);
    return S_OK;
  }
  // One whose file has moved stands for another file than the path now leads to, and goes as it would without a hold.
  if (*store) std::erase(TheHolds().stores, std::exchange(*store, nullptr));
  RETURN_IF_FAILED(OpenStore(StoreKind::Geodatabase, path, store));
  SlotFor(file) = *store;
  Hold(*store);
  return S_OK;
}

void HoldGeodatabases() { ++TheHolds().count; }

void LetGoOfGeodatabases() {
  Holds& holds = TheHolds();
  if (holds.count == 0 || --holds.count > 0) return;
  // Taken out before they close, so that nothing that closing them opens is added to them.
  const std::vector<std::shared_ptr<Store>> closing = std::exchange(holds.stores, {});
}

HRESULT CloseGeodatabase(StringView path) {
  const String place = AbsolutePath(path);
  const std::string file = ToUtf8(JoinPath(place, kDatabaseFile));
  if (std::shared_ptr<Store> store = SlotFor(FromUtf8(file)).lock()) {
    std::erase(TheHolds().stores, store);
    // Whatever still refers to it could write to it after the copy.
    if (store.use_count() > 1) return Failure(E_FAIL, Format(u"\"%s\" cannot be closed: it is still in use.", place));
  }
  // The store has closed, and with it its one connection, which copied the log into the file as it went.
  if (const std::optional<String> reason = TakeSaveWarning(file); reason || LogMayHoldFrames((file + "-wal").c_str())) {
    return Failure(E_FAIL, Format(u"Cannot write \"%s\": its changes could not be copied from its log into %s (%s).",
                                  place, kDatabaseFile, reason.value_or(u"the log is in use")));
  }
  RemoveLogFilesOfNobody(file.c_str());
  for (const char* const kind : {"-wal", "-shm"}) {
    if (PathExists(FromUtf8(file + kind)))
      return Failure(E_FAIL, Format(u"\"%s\" cannot be closed: another program has it open.", place));
  }
  return S_OK;
}

HRESULT ShareFolder(StringView path, std::shared_ptr<Store>* store) {
  *store = SlotFor(path).lock();
  if (*store && StatusOf((*store)->Path()).st_ino == StatusOf(path).st_ino) return S_OK;
  RETURN_IF_FAILED(OpenFolderStore(path, store));
  SlotFor(path) = *store;
  return S_OK;
}

HRESULT MakeScratchStore(std::shared_ptr<Store>* store) {
  RETURN_IF_FAILED(OpenStore(StoreKind::Scratch, {}, store));
  SlotFor(JoinPath((*store)->Path(), kDatabaseFile)) = *store;
  return S_OK;
}

HRESULT ShareVectorFile(StringView path, std::shared_ptr<Store>* store) {
  using Version = std::tuple<String, ino_t, off_t, time_t, long>;
  static std::deque<std::pair<Version, std::shared_ptr<Store>>> recent;

  const struct stat status = StatusOf(path);
  const Version version{path, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
  const auto known =
      std::find_if(recent.begin(), recent.end(), [&](const auto& entry) { return entry.first == version; });
  if (known != recent.end()) return Return(store, known->second);

  RETURN_IF_FAILED(OpenVectorFileStore(path, store));
  recent.emplace_back(version, *store);
  if (recent.size() > kVectorFilesKept) recent.pop_front();
  return S_OK;
}

HRESULT ShareMemoryStore(std::shared_ptr<Store>* store) {
  static std::shared_ptr<Store> memory;
  if (!memory) {
    RETURN_IF_FAILED(OpenStore(StoreKind::Memory, kMemoryWorkspace, store));
    memory = *store;
  }
  return Return(store, memory);
}

}  // namespace trellion::gdb
