#pragma once

#include <cpl_error.h>
#include <gdal_priv.h>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion::gdb {

/// Held around every use of GDAL: loads its drivers the first time, and keeps its messages off the terminal.
class GdalScope {
 public:
  GdalScope();

 private:
  CPLErrorHandlerPusher quiet_{CPLQuietErrorHandler};
};

/// Whether GDAL has reported a failure since the scope began.
bool GdalHasFailed();

/// "Cannot <action> <path>", with GDAL's reason.
HRESULT GdalFailure(StringView action, StringView path);

/// The driver that writes vector files with this extension, or null.
GDALDriver* WriterFor(StringView extension);

}  // namespace trellion::gdb
