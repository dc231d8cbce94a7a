#include "host/geodatabase/files/gdal_access.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include <sys/statvfs.h>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {

GdalScope::GdalScope() {
  static std::once_flag registered;
  std::call_once(registered, GDALAllRegister);
  CPLErrorReset();
}

bool GdalHasFailed() { return CPLGetLastErrorType() >= CE_Failure; }

bool DiskIsFull(StringView path) {
  struct statvfs room {};
  if (statvfs(ToUtf8(ParentPath(AbsolutePath(path))).c_str(), &room) != 0) return false;
  // A write that failed with less than this left found no room, whatever the driver made of it.
  return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < 64 * 1024;
}

HRESULT DiskFullFailure(StringView path) {
  return Failure(E_FAIL, Format(u"Cannot write \"%s\": the disk is full.", path));
}

HRESULT GdalFailure(StringView action, StringView path) {
  const int system_reason = errno;
  if (action == u"write" && (system_reason == ENOSPC || DiskIsFull(path))) return DiskFullFailure(path);
  const std::string_view said = CPLGetLastErrorMsg();
  // Some drivers tell of a write that found no room in words of their own code, ending in the system's reason.
  for (const int reason : {ENOSPC, EDQUOT, EFBIG}) {
    if (!said.ends_with(std::strerror(reason))) continue;
    return Failure(E_FAIL, Format(u"Cannot %s \"%s\": %s.", action, path,
                                  reason == EFBIG ? u"the file would grow past the largest size allowed"
                                                  : u"the disk is full"));
  }
  return Failure(E_FAIL, String(Trim(Format(u"Cannot %s \"%s\". %s", action, path, FromUtf8(said)))));
}

GDALDriver* WriterFor(StringView extension) {
  GDALDriverManager& drivers = *GetGDALDriverManager();
  for (int i = 0; i < drivers.GetDriverCount(); ++i) {
    GDALDriver* const driver = drivers.GetDriver(i);
    const char* const extensions = driver->GetMetadataItem(GDAL_DMD_EXTENSIONS);
    if (extensions && driver->GetMetadataItem(GDAL_DCAP_VECTOR) && driver->GetMetadataItem(GDAL_DCAP_CREATE) &&
        ContainsIgnoringCase(DelimitedList(FromUtf8(extensions), u' '), extension)) {
      return driver;
    }
  }
  return nullptr;
}

}  // namespace trellion::gdb
