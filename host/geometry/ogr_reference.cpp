/*
 * Reads, compares and converts between coordinate systems with GDAL, and offers this as a table of
 * functions behind one exported C symbol. Text is the common form: Describe and FromOgrReference
 * both end in ExportFlat, which writes it, while comparison, conversion and ToOgrReference start
 * from Import, which reads it. Import also fixes the axis order, so that x is the easting or
 * longitude.
 */
#include "host/geometry/ogr_reference.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include "host/geometry/file_library.h"
#include "platform/format.h"

namespace trellion {
namespace {

// Changes a copy, as the source is const. The name is set even when the export fails, because the
// message needs it.
HRESULT ExportFlat(const OGRSpatialReference& source, String* wkt, String* name) {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  OGRSpatialReference flat(source);
  // A geographic system with latitude, longitude and height has three axes and loses the last. A
  // compound system keeps its vertical part.
  if (!flat.IsCompound() && flat.GetAxesCount() > 2) flat.DemoteTo2D(nullptr);
  *name = FromUtf8(source.GetName() ? source.GetName() : "");
  char* text = nullptr;
  const char* const options[] = {"FORMAT=WKT1", nullptr};
  const bool exported = flat.exportToWkt(&text, options) == OGRERR_NONE;
  *wkt = exported ? FromUtf8(text) : String();
  // GDAL allocated the text, so CPLFree must release it, after FromUtf8 has read it.
  CPLFree(text);
  return exported ? S_OK : Failure(E_FAIL, Format(u"The coordinate system \"%s\" is not supported.", *name));
}

// A code, when there is one, is looked up in place of the text, which then serves just the error
// message.
HRESULT Describe(StringView text, std::optional<std::int32_t> code, String* wkt, String* name) {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  OGRSpatialReference source;
  if ((code ? source.importFromEPSG(*code) : source.importFromWkt(ToUtf8(text).c_str())) != OGRERR_NONE) {
    return Failure(E_INVALIDARG, Format(u"\"%s\" is not a coordinate system. Give an EPSG code, such as EPSG:4326, or "
                                        u"well-known text.",
                                        text));
  }
  return ExportFlat(source, wkt, name);
}

HRESULT Import(StringView wkt, OGRSpatialReference* target) {
  if (target->importFromWkt(ToUtf8(wkt).c_str()) != OGRERR_NONE) return E_FAIL;
  // Without this GDAL would follow the authority's order, and x would be the latitude for
  // EPSG:4326.
  target->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return S_OK;
}

bool Same(StringView a, StringView b) {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  OGRSpatialReference from;
  OGRSpatialReference to;
  const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
  // A text that cannot be read equals nothing, not even itself.
  return SUCCEEDED(Import(a, &from)) && SUCCEEDED(Import(b, &to)) && from.IsSame(&to, options);
}

class OgrConversion final : public CoordinateConversion {
 public:
  // Takes ownership. The pointer must not be null, as Convert uses it unchecked.
  explicit OgrConversion(OGRCoordinateTransformation* transformation) : transformation_(transformation) {}

  bool Convert(double* x, double* y) override {
    const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    return transformation_->Transform(1, x, y);
  }

 private:
  std::unique_ptr<OGRCoordinateTransformation> transformation_;
};

std::unique_ptr<CoordinateConversion> Conversion(StringView from_text, StringView to_text) {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  OGRSpatialReference from;
  OGRSpatialReference to;
  if (FAILED(Import(from_text, &from)) || FAILED(Import(to_text, &to))) return nullptr;
  // GDAL takes a point in Web Mercator to degrees by a shortcut that brings a longitude into range a turn at a time,
  // which never ends for one as far out as 1e300 meters, where no cancel can reach it. Checked by the inverse, it
  // refuses a point that does not come back, as any conversion then does, instead of giving a place it is not.
  const CPLConfigOptionSetter checked("CHECK_WITH_INVERT_PROJ", "YES", false);
  // The option set above ends with this function, so the transformation has to be created here,
  // while it holds.
  OGRCoordinateTransformation* const transformation = OGRCreateCoordinateTransformation(&from, &to);
  return transformation ? std::make_unique<OgrConversion>(transformation) : nullptr;
}

constexpr ReferenceLibrary kLibrary = {.describe = Describe, .same = Same, .conversion = Conversion};

}  // namespace

HRESULT FromOgrReference(const OGRSpatialReference* source, ComPtr<ISpatialReference>* reference) {
  reference->Reset();
  // Having no system is no error: the caller gets success and a null reference.
  if (!source || source->IsEmpty()) return S_OK;
  String wkt;
  String name;
  RETURN_IF_FAILED(ExportFlat(*source, &wkt, &name));
  return ParseSpatialReference(wkt, reference);
}

HRESULT ToOgrReference(const ISpatialReference& reference, OGRSpatialReference* target) {
  if (SUCCEEDED(Import(reference.Text(), target))) return S_OK;
  return Failure(E_FAIL, Format(u"The coordinate system \"%s\" is not valid.", reference.Name()));
}

// C linkage keeps the name unmangled, so that it can be looked up at run time. The table is a
// constant that the caller must not free.
extern "C" const ReferenceLibrary* TrellionReferenceLibrary() { return &kLibrary; }

}  // namespace trellion
