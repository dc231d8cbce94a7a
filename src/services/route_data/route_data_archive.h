#pragma once

#include <functional>

#include "host/api/gp_messages.h"
#include "host/api/workspaces.h"

namespace trellion {

using FillGeodatabase = std::function<HRESULT(IWorkspace& workspace)>;
using PackFolder = std::function<HRESULT(StringView archive_path, StringView folder)>;

/// Makes "x.zip" from a new geodatabase "x.gdb". That is built in a private folder, so nothing beside the archive is
/// touched or left behind, and an archive that was there lasts until the new one is whole.
HRESULT WriteGeodatabaseArchive(StringView archive_path, bool overwrite, const FillGeodatabase& fill,
                                const PackFolder& pack, IGPMessages& messages);

}  // namespace trellion
