#pragma once

#include <memory>
#include <optional>

#include "platform/result.h"
#include "platform/text.h"

/// What the host does through GDAL: it reads and writes files of other formats, and looks up coordinate systems and
/// converts between them. GDAL and the many libraries that it loads take longer to load than most commands take to run,
/// and a command that works in a geodatabase alone needs none of it, so this is a library of its own beside the
/// module, loaded when a command first needs it.
namespace trellion {

inline constexpr StringView kFileLibraryName = u"libtrellion_files.so";

/// Finds one of the file library's exports, loading the library the first time.
HRESULT FindFileLibraryExport(const char* name, void** address);

/// The table of functions that an export of the file library gives, found once; null, with the failure left, when the
/// library cannot be loaded.
template <class Table>
const Table* LoadFileLibraryTable(const char* name) {
  static String reason;
  static const Table* const table = [name] {
    void* entry = nullptr;
    if (SUCCEEDED(FindFileLibraryExport(name, &entry))) return reinterpret_cast<const Table* (*)()>(entry)();
    reason = TakeErrorInfo(CO_E_DLLNOTFOUND);
    return static_cast<const Table*>(nullptr);
  }();
  if (!table) Failure(CO_E_DLLNOTFOUND, reason);
  return table;
}

/// Converts points from one coordinate system to another.
class CoordinateConversion {
 public:
  virtual ~CoordinateConversion() = default;
  /// False when the point has no place in the target system.
  virtual bool Convert(double* x, double* y) = 0;
};

/// The coordinate systems' part of the file library.
struct ReferenceLibrary {
  /// The two-dimensional well-known text, and the name, of an EPSG code or of any text that the library reads.
  HRESULT (*describe)(StringView text, std::optional<std::int32_t> code, String* wkt, String* name);
  /// Whether two well-known texts describe one system.
  bool (*same)(StringView a, StringView b);
  /// Null when there is no way from one system to the other.
  std::unique_ptr<CoordinateConversion> (*conversion)(StringView from, StringView to);
};

inline constexpr const char* kReferenceLibraryExport = "TrellionReferenceLibrary";

}  // namespace trellion
