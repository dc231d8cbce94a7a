/*
 * Looks up an export of the file library in the library folder, and words a failure for the user.
 */
#include "host/geometry/file_library.h"

#include "platform/activation.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {

HRESULT FindFileLibraryExport(const char* name, void** address) {
  // A library without the export ends in the same failure as one that is missing.
  if (SUCCEEDED(FindExport(JoinPath(LibraryFolder(), kFileLibraryName), name, address))) return S_OK;
  return Failure(CO_E_DLLNOTFOUND, Format(u"%s cannot be loaded, so files of other formats cannot be read or written, nor "
                                          u"coordinates converted. %s It belongs in %s.",
                                          kFileLibraryName, DescribeFailure(CO_E_DLLNOTFOUND), LibraryFolder()));
}

}  // namespace trellion
