#pragma once

#include <cpl_error.h>
#include <gdal_priv.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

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

/// The warnings that GDAL gives as the rows of a file are read or written, where it changed a value that no check of
/// ours told of: each told once, after words of ours that name the file, and only the first few of a file, with a count
/// of the rest. The warnings of opening the file are not among them, which tell of nothing that a value lost.
class GdalWarnings {
 public:
  /// `done` says what was done to the rows: they were read, or written. `notes` may be null.
  GdalWarnings(StringView file, StringArray* notes, StringView done = u"read")
      : file_(file), notes_(notes), done_(done) {}
  GdalWarnings(const GdalWarnings&) = delete;
  GdalWarnings& operator=(const GdalWarnings&) = delete;
  ~GdalWarnings();

  /// Whether GDAL told of a failure while the disk had no room: a driver may give the room back, as by removing a
  /// file of its own, before the failure is looked into.
  bool FoundNoRoom() const { return found_no_room_; }
  /// Names the source as the warnings that follow do, such as the table of a file that holds several.
  void NameSource(StringView source) { shown_ = source; }

  /// Held around each call to GDAL that reads or writes rows: its warnings are kept, and still kept off the terminal.
  class Listening {
   public:
    explicit Listening(GdalWarnings& warnings) : pusher_(Take, &warnings) {}

   private:
    CPLErrorHandlerPusher pusher_;
  };

 private:
  static void CPL_STDCALL Take(CPLErr type, CPLErrorNum number, const char* message);
  void Add(std::string message);

  const String file_;
  String shown_{file_};
  StringArray* notes_;
  const String done_;
  std::set<std::string> told_;
  std::size_t more_ = 0;  ///< Those left untold.
  bool found_no_room_ = false;
};

/// Whether GDAL has reported a failure since the scope began.
bool GdalHasFailed();

/// The coordinate system of the layer's shapes, null where it has none: GDAL gives a table of a GeoPackage without one
/// a system of its own that is named as undefined, which a GeoPackage read without GDAL reads as none.
const OGRSpatialReference* LayerReference(OGRLayer& layer);

/// "Cannot <action> <path>", with GDAL's reason; a write that failed for want of room says the disk is full, with the
/// bytes that were free as it began, `free_before`, where they are known (not below 0).
HRESULT GdalFailure(StringView action, StringView path, std::int64_t free_before = -1);

/// Whether the folder of `path` is left with too little room for any more to be written.
bool DiskIsFull(StringView path);

/// "Cannot write <path>": the disk is full, as the write needed more than what was free as it began, `free_before`,
/// where that is not below 0; how much more is not known, as it stopped where it found no room.
HRESULT DiskFullFailure(StringView path, std::int64_t free_before = -1);

/// The longest path, in bytes, that GDAL takes whole for a file with the ending of `path`, and for the files that it
/// reads and writes beside it; beyond it GDAL cuts the path short or drops its folder, and so reads or writes another
/// file, such as one of that name in the current folder.
std::size_t LongestGdalPath(StringView path);

/// S_OK where the path of `file` from the root, after `prefix` bytes and with `added` bytes more, is one that GDAL
/// takes whole; else "Cannot <action> <file>": its path is too long, with its length and the longest that may be given.
/// The prefix, as of `CancellableReadPath`, is told as a part of what GDAL takes; `added_by` says what adds the rest.
HRESULT CheckPathLength(StringView action, StringView file, std::size_t prefix, std::size_t added = 0,
                        StringView added_by = {});

/// The bytes that `CancellableReadPath` adds to a path from the root.
std::size_t CancellablePrefixLength();

/// The name by which GDAL reads and writes `path` as it is, but stops at its next read of it once the command's work is
/// cancelled (as the signals of a command do), so that a file that GDAL reads whole as it opens it is not read to its end
/// first.
std::string CancellableReadPath(StringView path);

/// Whether the work that reads through `CancellableReadPath` is cancelled; where it is, a failure of GDAL came of that.
bool ReadIsCancelled();

/// "Cancelled.", the failure of a read that was cancelled.
HRESULT CancelledRead();

/// The driver that writes vector files with this extension, or null; of several, the one named for it.
GDALDriver* WriterFor(StringView extension);

/// Each ending of a file that `WriterFor` finds a driver for, such as .geojson, in alphabetical order.
StringArray WritableEndings();

/// The drivers that may read the file at `path`, as GDAL is told them as it opens it: where it ends as a file that a
/// copy writes does, or as a .tsv, which GDAL reads as a delimited text, those that name that ending, and of a file of
/// JSON those that name any ending of one; else null, for any. GDAL would otherwise read a file by its contents in
/// whatever format a driver knows them, such as a text of XML named .geojson or .dbf, past the checks of the format
/// that its name gives.
const char* const* ReadersFor(StringView path);

}  // namespace trellion::gdb
