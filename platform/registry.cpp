#include "platform/registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion::registry {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

/// Calls `visit(StringView)` with each name of a key's path, trimmed, leaving out empty ones. Every command registers
/// hundreds of keys as it starts, so the names are not copied.
template <class Visit>
bool ForEachName(StringView path, Visit visit) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(u'\\', start), path.size());
    if (const StringView name = Trim(path.substr(start, end - start)); !name.empty() && !visit(name)) return false;
    start = end + 1;
  }
  return true;
}

struct Key {
  std::map<String, String, LessIgnoringCase> values;
  std::map<String, Key, LessIgnoringCase> keys;

  Key* Find(StringView path) {
    Key* key = this;
    const bool found = ForEachName(path, [&](StringView name) {
      const auto sub_key = key->keys.find(name);
      if (sub_key == key->keys.end()) return false;
      key = &sub_key->second;
      return true;
    });
    return found ? key : nullptr;
  }

  /// Calls `reached(end, key)` with each key on the way, `end` being where its name ends in `path`, before the "\\"
  /// that follows it.
  template <class Reached>
  Key& Create(StringView path, Reached reached) {
    Key* key = this;
    ForEachName(path, [&](StringView name) {
      auto sub_key = key->keys.lower_bound(name);
      if (sub_key == key->keys.end() || key->keys.key_comp()(name, sub_key->first))
        sub_key = key->keys.emplace_hint(sub_key, String(name), Key{});
      key = &sub_key->second;
      const auto after = static_cast<std::size_t>(name.data() + name.size() - path.data());
      reached(std::min(path.find(u'\\', after), path.size()), key);
      return true;
    });
    return *key;
  }

  Key& Create(StringView path) {
    return Create(path, [](std::size_t, Key*) {});
  }
};

/// The keys on the way to the last key made, by where their names end in its path. A class's dozen keys share the
/// start of their paths, and every command registers hundreds of keys as it starts, so the next key is looked for from
/// the deepest of them whose path it begins with, name for name.
class LastPath {
 public:
  Key& Create(Key& top, StringView path) {
    Key* start = &top;
    std::size_t shared = 0;
    if (top_ == &top) {
      const std::size_t common = std::min(path.size(), path_.size());
      const auto same = static_cast<std::size_t>(
          std::mismatch(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(common), path_.begin()).first -
          path.begin());
      while (!ends_.empty() && !Begins(path, same, ends_.back().first)) ends_.pop_back();
      if (!ends_.empty()) std::tie(shared, start) = ends_.back();
    } else {
      ends_.clear();
    }
    top_ = &top;
    path_.assign(path);
    return start->Create(path.substr(shared),
                         [&](std::size_t end, Key* key) { ends_.emplace_back(shared + end, key); });
  }

  /// After a key is removed, or all are read again, none of those kept may be there.
  void Forget() {
    top_ = nullptr;
    ends_.clear();
  }

 private:
  /// Whether `path` begins with the path of the key whose name ends at `end`, given that its first `same` characters
  /// are those of the last path.
  static bool Begins(StringView path, std::size_t same, std::size_t end) {
    return end <= same && (path.size() == end || path[end] == u'\\');
  }

  const Key* top_ = nullptr;
  String path_;
  std::vector<std::pair<std::size_t, Key*>> ends_;
};

/// The file maps each key's whole path to its values: {"HKEY_CURRENT_USER\\Software\\...": {"Name": "text"}}.
void WriteKeys(const Key& key, const std::string& path, Json& file) {
  if (!key.values.empty() || key.keys.empty()) file[path] = Json::object();
  for (const auto& [name, value] : key.values) file[path][ToUtf8(name)] = ToUtf8(value);
  for (const auto& [name, sub_key] : key.keys) WriteKeys(sub_key, path + '\\' + ToUtf8(name), file);
}

bool ReadKeys(const Json& file, Key& top) {
  if (!file.is_object()) return false;
  for (const auto& [path, values] : file.items()) {
    if (!values.is_object()) return false;
    Key& key = top.Create(FromUtf8(path));
    for (const auto& [name, value] : values.items()) {
      if (!value.is_primitive()) return false;
      key.values[FromUtf8(name)] = FromUtf8(value.is_string() ? value.get<std::string>() : value.dump());
    }
  }
  return true;
}

String FilePath() { return JoinPath(SettingsFolder(), u"registry.json"); }

class Store {
 public:
  /// Runs `action` on a root, under the lock.
  template <class Action>
  auto With(Root root, Action action) {
    const std::lock_guard lock(mutex_);
    if (root == Root::Classes && memory_classes_) return action(*memory_classes_);
    if (!loaded_) Load();
    return action(top_.Create(FromUtf8(kRootNames[static_cast<int>(root)])));
  }

  HRESULT Reload() {
    const std::lock_guard lock(mutex_);
    Load();
    return damaged_ ? DamagedFile() : S_OK;
  }

  void MarkChanged(Root root) { changed_ |= root != Root::Classes || !memory_classes_; }

  /// Under the lock, as from an action of `With`.
  Key& Create(Key& top, StringView path) { return last_path_.Create(top, path); }
  void Forget() { last_path_.Forget(); }

  HRESULT Flush() {
    const std::lock_guard lock(mutex_);
    if (!changed_) return S_OK;
    // Writing over a file that could not be read would lose the user's settings.
    if (damaged_) return DamagedFile();
    Json file = Json::object();
    for (const auto& [name, root] : top_.keys) WriteKeys(root, ToUtf8(name), file);
    RETURN_IF_FAILED(CreateFolders(SettingsFolder()));
    RETURN_IF_FAILED(WriteFile(FilePath(), file.dump(2) + '\n'));
    changed_ = false;
    return S_OK;
  }

  void KeepClassesInMemory() {
    const std::lock_guard lock(mutex_);
    if (!memory_classes_) memory_classes_.emplace();
  }

 private:
  void Load() {
    last_path_.Forget();
    top_ = {};
    loaded_ = true;
    changed_ = false;
    std::string text;
    damaged_ = PathExists(FilePath()) &&
               (FAILED(ReadFile(FilePath(), &text)) || !ReadKeys(Json::parse(text, nullptr, false), top_));
  }

  static HRESULT DamagedFile() {
    return Failure(
        E_FAIL,
        Format(u"The settings file %s cannot be read. It must map key paths to their values, in JSON.", FilePath()));
  }

  std::mutex mutex_;
  Key top_;
  std::optional<Key> memory_classes_;
  LastPath last_path_;
  bool loaded_ = false;
  bool changed_ = false;
  bool damaged_ = false;
};

// Never destroyed: it holds every class that the host and the module registered as the command started, and freeing
// them all as it ends would be work for nothing.
Store& TheStore() {
  static Store& store = *new Store;
  return store;
}

template <class Action>
auto Change(Root root, Action action) {
  return TheStore().With(root, [&](Key& top) {
    TheStore().MarkChanged(root);
    return action(top);
  });
}

}  // namespace

std::optional<String> GetValue(Root root, StringView key, StringView name) {
  return TheStore().With(root, [&](Key& top) -> std::optional<String> {
    const Key* found = top.Find(key);
    if (!found || !found->values.contains(name)) return std::nullopt;
    return found->values.find(name)->second;
  });
}

bool KeyExists(Root root, StringView key) {
  return TheStore().With(root, [&](Key& top) { return top.Find(key) != nullptr; });
}

StringArray SubKeys(Root root, StringView key) {
  return TheStore().With(root, [&](Key& top) {
    StringArray names;
    if (const Key* found = top.Find(key))
      for (const auto& sub_key : found->keys) names.push_back(sub_key.first);
    return names;
  });
}

void CreateKey(Root root, StringView key) {
  Change(root, [&](Key& top) { TheStore().Create(top, key); });
}

void SetValue(Root root, StringView key, StringView name, StringView value) {
  Change(root, [&](Key& top) {
    auto& values = TheStore().Create(top, key).values;
    const auto held = values.lower_bound(name);
    if (held != values.end() && !values.key_comp()(name, held->first)) {
      held->second = value;
    } else {
      values.emplace_hint(held, name, value);
    }
  });
}

bool DeleteKey(Root root, StringView key) {
  return Change(root, [&](Key& top) {
    TheStore().Forget();
    const Key* found = top.Find(key);
    return found && found->keys.empty() && top.Find(ParentPath(key))->keys.erase(String(FileName(key))) != 0;
  });
}

HRESULT Flush() { return TheStore().Flush(); }
HRESULT Reload() { return TheStore().Reload(); }
void KeepClassesInMemory() { TheStore().KeepClassesInMemory(); }

}  // namespace trellion::registry
