#include "src/services/archive/archive_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/activation.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "src/services/archive/out_file_stream.h"

namespace trellion::vumoSevenZip {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMaximumLevel = 9;
constexpr std::uint32_t kDictionaryBits = 22;

/// Empty when the setting is absent.
String ReadInstallDirLibraryPath(registry::Root root) {
  const std::optional<String> folder = registry::GetValue(root, u"SOFTWARE\\Vumo\\Quillmap", u"InstallDir");
  return folder ? JoinPath(JoinPath(*folder, u"bin"), kArchiveLibraryName) : String();
}

StringArray LibraryPaths() {
  const String installation(ParentPath(ParentPath(LibraryFolder())));
  const String common = JoinPath(installation, u"Common Files");
  const String shared = JoinPath(IsFolder(common) ? JoinPath(common, u"Mapvale") : installation, u"ThirdParty/bin");
  return {JoinPath(LibraryFolder(), kArchiveLibraryName), JoinPath(shared, kArchiveLibraryName),
          ReadInstallDirLibraryPath(registry::Root::CurrentUser),
          ReadInstallDirLibraryPath(registry::Root::LocalMachine)};
}

HRESULT CannotRead(StringView path) { return Failure(E_FAIL, Concat(path, u" cannot be read.")); }

std::optional<CDirItem> LookUp(const String& path, StringView base_path) {
  std::error_code error;
  const fs::path native = ToUtf8(path);
  const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(native, error));
  if (error) return std::nullopt;

  CDirItem item{path.substr(std::min(base_path.size(), path.size())), path, IsFolder(path)};
  item.name.erase(0, item.name.find_first_not_of(u'/'));
  item.modified =
      FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(modified.time_since_epoch()).count());
  if (const auto size = fs::file_size(native, error); !error) item.size = static_cast<std::int64_t>(size);
  return item;
}

std::vector<ArchiveProperty> PropertiesFor(bool use_7z, bool maximum_level) {
  if (use_7z) return {{u"s", false}, {u"D", kDictionaryBits}};
  return {{u"x", maximum_level ? kMaximumLevel : 0}, {u"cu", true}};
}

HRESULT CollectFolderFiles(StringView folder, StringArray& files) {
  StringArray names;
  RETURN_IF_FAILED(ListFolder(folder, &names));
  for (const String& name : names) {
    const String path = JoinPath(folder, name);
    if (IsFolder(path)) {
      RETURN_IF_FAILED(CollectFolderFiles(path, files));
    } else if (!name.ends_with(u".lock") && !name.ends_with(u"timestamps")) {
      files.push_back(path);
    }
  }
  return S_OK;
}

}  // namespace

String FindSevenZipLibrary(const StringArray& candidates) {
  for (const String& path : candidates) {
    // Whoever can write to the working folder must not get to run code by that.
    if (path.starts_with(u'/') && PathExists(path)) return path;
  }
  return {};
}

String FindSevenZipLibrary() { return FindSevenZipLibrary(LibraryPaths()); }

HRESULT C7ZipBase::LoadLibrary(I7ZipProgressSink* sink) {
  if (!create_object_) {
    const String library = FindSevenZipLibrary();
    void* entry = nullptr;
    if (library.empty() || FAILED(FindExport(library, "CreateObject", &entry)))
      return Failure(E_FAIL, Concat(kArchiveLibraryName, u" cannot be loaded. It belongs in ", LibraryFolder(), u"."));
    create_object_ = reinterpret_cast<CreateObjectEntry>(entry);
  }
  sink_ = sink;
  return S_OK;
}

HRESULT C7ZipWriter::Open(StringView archive_path) {
  if (!create_object_) RETURN_IF_FAILED(LoadLibrary(nullptr));
  if (archive_path.empty()) return E_INVALIDARG;
  archive_path_ = AbsolutePath(archive_path);
  if (!IsFolder(archive_path_)) RemovePath(archive_path_);
  return std::ofstream(ToUtf8(archive_path_)) ? S_OK : CannotWrite(archive_path_);
}

HRESULT C7ZipWriter::CompressFiles(const StringArray& paths, StringView base_path, bool use_7z, bool maximum_level) {
  if (paths.empty()) return E_INVALIDARG;
  if (archive_path_.empty() || !create_object_) return E_FAIL;
  std::vector<CDirItem> items;
  for (const String& path : paths) {
    if (std::optional<CDirItem> item = LookUp(path, base_path)) items.push_back(std::move(*item));
  }

  void* face = nullptr;
  if (create_object_(use_7z ? &clsid::k7zFormat : &clsid::kZipFormat, &IOutArchive::kIid, &face) != S_OK) return E_FAIL;
  const auto archive = ComPtr<IOutArchive>::Adopt(static_cast<IOutArchive*>(face));
  if (const auto settings = As<ISetProperties>(archive)) settings->SetProperties(PropertiesFor(use_7z, maximum_level));

  const auto output = MakeObject<OutFileStream>(archive_path_);
  const auto callback = MakeObject<CArchiveCompressCallback>(items, sink_);
  HRESULT result = archive->UpdateItems(*output, static_cast<std::uint32_t>(items.size()), *callback);
  if (result == S_OK) result = output->Close();
  if (!callback->FailedFiles().empty()) result = CannotRead(callback->FailedFiles().front());

  bool success = result == S_OK && !callback->WasStopped();
  if (sink_) sink_->OnFinished(&success);
  return success ? S_OK : Failure(E_FAIL, TakeErrorInfo(result));
}

HRESULT PackFolderToZip(StringView archive_path, StringView folder) {
  const String root = AbsolutePath(folder);
  StringArray files;
  RETURN_IF_FAILED(CollectFolderFiles(root, files));
  C7ZipWriter writer;
  RETURN_IF_FAILED(writer.Open(archive_path));
  RETURN_IF_FAILED(writer.CompressFiles(files, ParentPath(root), /*use_7z=*/false, /*maximum_level=*/true));
  // The writer skips a file that has vanished, and the archive would lack it.
  for (const String& file : files) {
    if (!PathExists(file)) return CannotRead(file);
  }
  return S_OK;
}

}  // namespace trellion::vumoSevenZip
