#include "host/geodatabase/files/gdal_access.h"

#include <mutex>

#include "platform/format.h"

namespace trellion::gdb {

GdalScope::GdalScope() {
  static std::once_flag registered;
  std::call_once(registered, GDALAllRegister);
  CPLErrorReset();
}

bool GdalHasFailed() { return CPLGetLastErrorType() >= CE_Failure; }

HRESULT GdalFailure(StringView action, StringView path) {
  return Failure(E_FAIL, String(Trim(Format(u"Cannot %s \"%s\". %s", action, path, FromUtf8(CPLGetLastErrorMsg())))));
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
