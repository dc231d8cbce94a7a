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

/// "Cannot <action> <path>", with GDAL's reason; a write that failed for want of room says the disk is full.
HRESULT GdalFailure(StringView action, StringView path);

/// Whether the folder of `path` is left with too little room for any more to be written.
bool DiskIsFull(StringView path);

/// "Cannot write <path>": the disk is full.
HRESULT DiskFullFailure(StringView path);

/// The driver that writes vector files with this extension, or null.
GDALDriver* WriterFor(StringView extension);

}  // namespace trellion::gdb
