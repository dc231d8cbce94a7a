#include "src/services/route_data/route_data_archive.h"

#include "host/api/catalog.h"
#include "platform/files.h"

namespace trellion {
namespace {

HRESULT CreateRouteDataGeodatabase(const String& path, IGPMessages& messages, ComPtr<IWorkspace>* workspace) {
  const HRESULT created = CreateGeodatabase(path, workspace);
  if (FAILED(created)) messages.AddError(message::kCannotCreateOutput, {path});
  return created;
}

/// Lets go of the geodatabase at its end, so that its files are complete.
HRESULT BuildGeodatabase(const String& path, const FillGeodatabase& fill, IGPMessages& messages) {
  ComPtr<IWorkspace> workspace;
  RETURN_IF_FAILED(CreateRouteDataGeodatabase(path, messages, &workspace));
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*workspace));
  RETURN_IF_FAILED(fill(*workspace));
  return edits.Save();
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
  RETURN_IF_FAILED(BuildGeodatabase(geodatabase, fill, messages));
  RETURN_IF_FAILED(pack(packed, geodatabase));
  return RenamePath(packed, archive_path);
}

}  // namespace trellion
