#pragma once

#include "src/services/archive/compress_callback.h"

namespace trellion::vumoSevenZip {

/// The first of the paths at which there is a file, relative paths aside; empty when there is none.
String FindSevenZipLibrary(const StringArray& candidates);
/// The same, of the library's places in their order.
String FindSevenZipLibrary();

class C7ZipBase {
 public:
  virtual ~C7ZipBase() = default;

  /// The library stays loaded for the rest of the process. `sink` may be null.
  HRESULT LoadLibrary(I7ZipProgressSink* sink);

 protected:
  String archive_path_;
  CreateObjectEntry create_object_ = nullptr;
  I7ZipProgressSink* sink_ = nullptr;
};

/// Packs files into a new archive: `Open`, then `CompressFiles`.
class C7ZipWriter final : public C7ZipBase {
 public:
  /// Leaves an empty file in place of whatever file was there.
  HRESULT Open(StringView archive_path);

  /// An entry's name is its path less `base_path`, with which each must begin. A path that leads nowhere is skipped.
  /// Without `maximum_level` a zip stores its files as they are. After a failure the archive is incomplete.
  HRESULT CompressFiles(const StringArray& paths, StringView base_path, bool use_7z, bool maximum_level);
};

/// Writes the files below a folder, locks and time stamps aside, as "<its name>/...". Fails unless all could be read.
HRESULT PackFolderToZip(StringView archive_path, StringView folder);

}  // namespace trellion::vumoSevenZip
