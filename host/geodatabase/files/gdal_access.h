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

/// The name by which GDAL reads and writes `path` as it is, but stops at its next read of it once the command's work is
/// cancelled (as the signals of a command do), so that a file that GDAL reads whole as it opens it is not read to its end
/// first.
std::string CancellableReadPath(StringView path);

/// Whether the work that reads through `CancellableReadPath` is cancelled; where it is, a failure of GDAL came of that.
bool ReadIsCancelled();

/// "Cancelled.", the failure of a read that was cancelled.
HRESULT CancelledRead();

/// The driver that writes vector files with this extension, or null.
GDALDriver* WriterFor(StringView extension);

}  // namespace trellion::gdb
