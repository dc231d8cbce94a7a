#include "src/services/route_data/route_data_archive.h"

#include "host/api/catalog.h"
#include "platform/files.h"

namespace trellion {
namespace {

/// `archive_path` is what messages name.
HRESULT FillNewGeodatabase(const String& path, StringView archive_path, const FillGeodatabase& fill,
                           IGPMessages& messages) {
  ComPtr<IWorkspace> workspace;
  if (const HRESULT created = CreateGeodatabase(path, &workspace); FAILED(created)) {
    messages.AddError(message::kCannotCreateOutput, {String(archive_path)});
    return created;
  }
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*workspace));
  RETURN_IF_FAILED(fill(*workspace));
  return edits.Save();
}

/// Closes the geodatabase at its end, however long the run holds geodatabases open, so that its changes are in
/// data.gpkg rather than in the log beside it: the archive holds that file alone, which a reader opens by itself.
HRESULT BuildGeodatabase(const String& path, StringView archive_path, const FillGeodatabase& fill,
                         IGPMessages& messages) {
  RETURN_IF_FAILED(FillNewGeodatabase(path, archive_path, fill, messages));
  return CloseGeodatabase(path);
}

}  // namespace

HRESULT WriteGeodatabaseArchive(StringView archive_path, bool overwrite, const FillGeodatabase& fill,
                                const PackFolder& pack, IGPMessages& messages) {
  const auto refuse = [&](message::Code code) {
    messages.AddError(code, {String(archive_path)});
    return E_FAIL;
  };
  if (archive_path.empty()) return E_INVALIDARG;
  if (IsFolder(archive_path) || (PathExists(archive_path) && !overwrite)) return refuse(message::kOutputExists);
  const ScratchFolder folder(ParentPath(AbsolutePath(archive_path)));
  if (folder.Path().empty()) return refuse(message::kCannotCreateOutput);

  const String geodatabase = JoinPath(folder.Path(), Concat(WithoutExtension(FileName(archive_path)), u".gdb"));
  const String packed = JoinPath(folder.Path(), u"packed");
  // The geodatabase and the packed archive stand for the archive asked for, and failures name that.
  const auto named = [&](HRESULT result) {
    return NamingPlace(NamingPlace(result, geodatabase, archive_path), packed, archive_path);
  };
  RETURN_IF_FAILED(named(BuildGeodatabase(geodatabase, archive_path, fill, messages)));
  RETURN_IF_FAILED(named(pack(packed, geodatabase)));
  return RenamePath(packed, archive_path);
}

}  // namespace trellion
