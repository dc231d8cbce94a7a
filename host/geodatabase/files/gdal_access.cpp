#include "host/geodatabase/files/gdal_access.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

#include <sys/statvfs.h>

#include "platform/cancel.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion::gdb {
namespace {

constexpr const char* kCancellablePrefix = "/vsitrellion_cancellable/";
constexpr std::size_t kMostGdalWarningsPerFile = 5;
constexpr std::size_t kMostKeptGdalWarnings = 10000;

/// Words of GDAL's warnings of changes that checks of our own tell of, naming the feature and the field, or of none.
constexpr std::string_view kToldByOurChecks[] = {
    "parsed incompletely",                         // A number of a dBASE table or a typed text, read as far as it goes.
    "integer overflow",                            // An integer beyond the 64-bit range, clamped.
    "Invalid value type found",                    // A value that is not of the type that a .csvt gives its field.
    "Out-of-range value for a OFSTInt16 subtype",  // An integer beyond the 16-bit range that a .csvt gives.
    "NaN of Infinity value found",                 // A real that JSON cannot hold, left out.
    "contains invalid characters",                 // A field name that the format cannot take, in the list of renames.
};

bool IsToldByOurChecks(std::string_view warning) {
  return std::ranges::any_of(kToldByOurChecks,
                             [&](std::string_view words) { return warning.find(words) != std::string_view::npos; });
}

/// What GDAL said, with paths as the user named them, without the prefix that lets their reading be cancelled.
std::string WithoutCancellablePrefix(std::string said) {
  for (std::size_t at; (at = said.find(kCancellablePrefix)) != std::string::npos;)
    said.erase(at, std::string_view(kCancellablePrefix).size());
  return said;
}

/// Files under the prefix, which GDAL takes off the paths it gives the callbacks, are the plain files of the rest of the
/// path, whose reads come to an end once the work is cancelled; what is written to them is written as ever.
void InstallCancellableFiles() {
  VSIFilesystemPluginCallbacksStruct* const files = VSIAllocFilesystemPluginCallbacksStruct();
  files->stat = [](void*, const char* path, VSIStatBufL* status, int flags) {
    return VSIStatExL(path, status, flags);
  };
  files->read_dir = [](void*, const char* path, int most) { return VSIReadDirEx(path, most); };
  files->unlink = [](void*, const char* path) { return VSIUnlink(path); };
  files->rename = [](void*, const char* from, const char* to) { return VSIRename(from, to); };
  files->open = [](void*, const char* path, const char* access) -> void* { return VSIFOpenL(path, access); };
  files->tell = [](void* file) { return VSIFTellL(static_cast<VSILFILE*>(file)); };
  files->seek = [](void* file, vsi_l_offset offset, int whence) {
    return VSIFSeekL(static_cast<VSILFILE*>(file), offset, whence);
  };
  files->read = [](void* file, void* buffer, size_t size, size_t count) -> size_t {
    if (ReadIsCancelled()) return 0;
    return VSIFReadL(buffer, size, count, static_cast<VSILFILE*>(file));
  };
  files->write = [](void* file, const void* buffer, size_t size, size_t count) {
    return VSIFWriteL(buffer, size, count, static_cast<VSILFILE*>(file));
  };
  files->flush = [](void* file) { return VSIFFlushL(static_cast<VSILFILE*>(file)); };
  files->truncate = [](void* file, vsi_l_offset size) { return VSIFTruncateL(static_cast<VSILFILE*>(file), size); };
  files->eof = [](void* file) -> int { return ReadIsCancelled() || VSIFEofL(static_cast<VSILFILE*>(file)); };
  files->close = [](void* file) { return VSIFCloseL(static_cast<VSILFILE*>(file)); };
  // GDAL keeps the prefix as the pointer it is given, and the handler lasts as long as the process; the callbacks it
  // copies, so that ours are freed here.
  VSIInstallPluginHandler(kCancellablePrefix, files);
  VSIFreeFilesystemPluginCallbacksStruct(files);
}

/// GDAL takes the first row of a spreadsheet for the names of its fields only where the row below it holds a value that
/// is no text, and otherwise reads the names as one more row. The first row names the fields in a spreadsheet that this
/// system writes, and in what a person reads as a table.
void ReadFirstRowsAsNames() {
  CPLSetConfigOption("OGR_XLSX_HEADERS", "FORCE");
  CPLSetConfigOption("OGR_ODS_HEADERS", "FORCE");
}

/// GDAL writes the coordinates of well-known text, and of GML and the formats of text like it, in 15 significant
/// figures, and cuts a run of zeros or nines at their end as a rounding, unless it is told otherwise before it first
/// writes one; 17 figures read back as the same number, where they are not read in fewer.
void WriteCoordinatesInFullFigures() {
  CPLSetConfigOption("OGR_WKT_PRECISION", "17");
  CPLSetConfigOption("OGR_WKT_ROUND", "NO");
}

}  // namespace

std::string CancellableReadPath(StringView path) {
  static std::once_flag installed;
  std::call_once(installed, InstallCancellableFiles);
  return std::string(kCancellablePrefix) + ToUtf8(AbsolutePath(path));
}

std::size_t CancellablePrefixLength() { return std::string_view(kCancellablePrefix).size(); }

std::size_t LongestGdalPath(StringView path) {
  // GDAL 3.6 forms the names of a file and of those beside it in buffers of 2048 bytes, and SQLite takes a name of at
  // most 512, to which it adds "-journal"; a .csv has its .csvt beside it, and a .gml is read through a file of its
  // name with ".resolved" added.
  static constexpr std::pair<std::u16string_view, std::size_t> kLongest[] = {
      {u"gpkg", 512 - 8}, {u"gml", 2047 - 9}, {u"csv", 2047 - 1}, {u"tsv", 2047 - 1}};
  for (const auto& [ending, longest] : kLongest) {
    if (HasExtension(path, ending)) return longest;
  }
  return 2047;
}

HRESULT CheckPathLength(StringView action, StringView file, std::size_t prefix, std::size_t added,
                        StringView added_by) {
  const std::size_t length = ToUtf8(AbsolutePath(file)).size(), longest = LongestGdalPath(file) - prefix;
  if (length + added <= longest) return S_OK;
  const String kind =
      FileExtension(file).empty() ? String(u"such a file") : Concat(u"a .", ToLower(FileExtension(file)), u" file");
  return PathTooLong(action, file, length, u"GDAL", longest, kind, added, added_by);
}

bool ReadIsCancelled() { return IsCancelled(UntrackedWorkScope::Tracker()); }

HRESULT CancelledRead() { return Failure(E_ABORT, u"Cancelled."); }

GdalScope::GdalScope() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    GDALAllRegister();
    ReadFirstRowsAsNames();
    WriteCoordinatesInFullFigures();
  });
  CPLErrorReset();
}

GdalWarnings::~GdalWarnings() {
  if (more_ > 0 && notes_)
    notes_->push_back(Format(u"GDAL gave %s more warnings as \"%s\" was %s.", more_, shown_, done_));
}

void CPL_STDCALL GdalWarnings::Take(CPLErr type, CPLErrorNum, const char* message) {
  const int reason = errno;
  auto* const warnings = static_cast<GdalWarnings*>(CPLGetErrorHandlerUserData());
  if (type >= CE_Failure && !warnings->found_no_room_)
    warnings->found_no_room_ = reason == ENOSPC || reason == EDQUOT || DiskIsFull(warnings->file_);
  // GDAL keeps the last failure for `GdalHasFailed` before it calls the handler.
  if (type == CE_Warning && message) warnings->Add(message);
}

void GdalWarnings::Add(std::string message) {
  message = WithoutCancellablePrefix(std::move(message));
  if (told_.contains(message) || IsToldByOurChecks(message)) return;
  // Past the last that are told, the texts are only counted, and only so many of them kept to tell them apart.
  if (told_.size() < kMostGdalWarningsPerFile && notes_)
    notes_->push_back(Format(u"GDAL warned as \"%s\" was %s: %s", shown_, done_, Trim(FromUtf8(message))));
  else
    ++more_;
  if (told_.size() < kMostKeptGdalWarnings) told_.insert(std::move(message));
}

bool GdalHasFailed() { return CPLGetLastErrorType() >= CE_Failure; }

const OGRSpatialReference* LayerReference(OGRLayer& layer) {
  const OGRSpatialReference* const reference = layer.GetSpatialRef();
  if (!reference || reference->GetAuthorityName(nullptr)) return reference;
  const char* const name = reference->GetName();
  const bool undefined = name && (EQUAL(name, "Undefined geographic SRS") || EQUAL(name, "Undefined Cartesian SRS"));
  return undefined ? nullptr : reference;
}

bool DiskIsFull(StringView path) {
  struct statvfs room {};
  if (statvfs(ToUtf8(ParentPath(AbsolutePath(path))).c_str(), &room) != 0) return false;
  // A write that failed with less than this left found no room, whatever the driver made of it.
  return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < 64 * 1024;
}

HRESULT DiskFullFailure(StringView path, std::int64_t free_before) {
  // What is free once the write failed is what it took and gave back, which reads as room enough.
  const String reason = free_before < 0 ? String(NoRoomReason(ENOSPC)) : DiskFullBeyond(free_before);
  return Failure(E_FAIL, Format(u"Cannot write \"%s\": %s.", path, reason));
}

HRESULT GdalFailure(StringView action, StringView path, std::int64_t free_before) {
  const int system_reason = errno;
  if (action == u"write" && (system_reason == ENOSPC || DiskIsFull(path))) return DiskFullFailure(path, free_before);
  const std::string said = WithoutCancellablePrefix(CPLGetLastErrorMsg());
  // Some drivers tell of a write that found no room in words of their own code, ending in the system's reason.
  for (const int reason : {ENOSPC, EDQUOT, EFBIG}) {
    if (said.ends_with(std::strerror(reason)) && reason == ENOSPC && action == u"write")
      return DiskFullFailure(path, free_before);
    if (said.ends_with(std::strerror(reason)))
      return Failure(E_FAIL, Format(u"Cannot %s \"%s\": %s.", action, path, NoRoomReason(reason)));
  }
  return Failure(E_FAIL, String(Trim(Format(u"Cannot %s \"%s\". %s", action, path, FromUtf8(said)))));
}

namespace {

/// The endings of the files that a copy writes, besides a geodatabase: a folder's shapefiles and dBASE tables, and the
/// formats that the GIS tools beside this system read, whose round trips are each tested. GDAL writes others too,
/// but each changes values in ways of its own, such as texts cut or nulls written as 0, without a word.
constexpr std::u16string_view kWrittenEndings[] = {u"csv",      u"dbf", u"fgb",  u"geojson", u"geojsonl",
                                                   u"geojsons", u"gml", u"gpkg", u"json",    u"kml",
                                                   u"ods",      u"shp", u"xlsx"};

/// The endings that a driver which makes vector files names, or none where it makes none.
StringArray EndingsWritten(GDALDriver& driver) {
  const char* const extensions = driver.GetMetadataItem(GDAL_DMD_EXTENSIONS);
  if (!extensions || !driver.GetMetadataItem(GDAL_DCAP_VECTOR) || !driver.GetMetadataItem(GDAL_DCAP_CREATE)) return {};
  return DelimitedList(FromUtf8(extensions), u' ');
}

}  // namespace

GDALDriver* WriterFor(StringView extension) {
  if (std::ranges::none_of(kWrittenEndings, [&](StringView ending) { return EqualsIgnoringCase(ending, extension); }))
    return nullptr;
  // Where several drivers write the ending, as two do .kml, the one named for it is taken: the other writes the same
  // file through a library of its own, in a time that grows with the square of its rows.
  GDALDriverManager& drivers = *GetGDALDriverManager();
  GDALDriver* first = nullptr;
  for (int i = 0; i < drivers.GetDriverCount(); ++i) {
    GDALDriver* const driver = drivers.GetDriver(i);
    if (!ContainsIgnoringCase(EndingsWritten(*driver), extension)) continue;
    if (EqualsIgnoringCase(FromUtf8(driver->GetDescription()), extension)) return driver;
    if (!first) first = driver;
  }
  return first;
}

const char* const* ReadersFor(StringView path) {
  static const std::map<String, CPLStringList> readers = [] {
    const GdalScope drivers_loaded;
    std::map<String, CPLStringList> found;
    GDALDriverManager& drivers = *GetGDALDriverManager();
    for (int i = 0; i < drivers.GetDriverCount(); ++i) {
      GDALDriver& driver = *drivers.GetDriver(i);
      const char* extensions = driver.GetMetadataItem(GDAL_DMD_EXTENSIONS);
      if (!extensions) extensions = driver.GetMetadataItem(GDAL_DMD_EXTENSION);
      if (!extensions || !driver.GetMetadataItem(GDAL_DCAP_VECTOR)) continue;
      for (const String& ending : DelimitedList(FromUtf8(extensions), u' ')) {
        if (std::ranges::find(kWrittenEndings, ToLower(ending)) != std::end(kWrittenEndings))
          found[ToLower(ending)].AddString(driver.GetDescription());
      }
    }
    // GDAL reads a file of JSON as a collection or a sequence of features by its contents, whatever its ending.
    CPLStringList json;
    for (const StringView ending : {u"geojson", u"geojsonl", u"geojsons", u"json"}) {
      const CPLStringList& named = found[String(ending)];
      for (int i = 0; i < named.Count(); ++i) {
        if (json.FindString(named[i]) < 0) json.AddString(named[i]);
      }
    }
    for (const StringView ending : {u"geojson", u"geojsonl", u"geojsons", u"json"}) found[String(ending)] = json;
    found[u"tsv"] = found[u"csv"];
    return found;
  }();
  const auto driver_names = readers.find(ToLower(FileExtension(path)));
  return driver_names == readers.end() ? nullptr : driver_names->second.List();
}

StringArray WritableEndings() {
  StringArray endings;
  for (const StringView ending : kWrittenEndings) {
    if (WriterFor(ending)) endings.push_back(Concat(u".", ending));
  }
  return endings;
}

}  // namespace trellion::gdb
