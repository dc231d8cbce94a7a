/*
 * Writes the speeds of a request's regions as CSV files, one for each update interval, compressed
 * if asked, and removes those that are too old. SpeedUpdate does it in one call of Run: it
 * downloads, locks the folder, reads the ledger, writes the files into a scratch folder, saves the
 * ledger, moves the files into place and prunes. listed_ mirrors the ledger and written_ holds the
 * names of this run; a file that is in neither is not replaced or removed. Times are counted in
 * whole minutes since the Unix epoch.
 */
#include "host/traffic/speed_files.h"

#include <memory>
#include <set>

#include "host/api/dataset.h"
#include "host/archive/libarchive.h"
#include "host/traffic/feeds.h"
#include "host/web/http.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/write_wait.h"

namespace trellion::traffic {
namespace {

constexpr std::int64_t kMillisecondsPerMinute = 60'000;
constexpr double kKilometersPerMile = 1.609344;
constexpr std::int32_t kMostFiles = 10'000;

/// Lists, one to a line, the files that downloads wrote into a folder. No other file there is ever touched.
constexpr StringView kLedger = u".traffic_files";
constexpr StringView kPrefix = u"traffic_";
// Sixteen characters, which cuts the seconds off an ISO time.
constexpr std::size_t kStampLength = StringView(u"2030-01-07T08-00").size();

using Names = std::set<String>;

/// The start of a file's name, which orders files by their UTC minute.
String Stamp(std::int64_t minute) {
  // Minute 0 gives "traffic_1970-01-01T00-00". The parts have a fixed width and run from year to
  // minute, so sorting the names as text sorts them by time, on which RemoveOldFiles relies.
  const String time = ToIsoText(FromUnixMilliseconds(minute * kMillisecondsPerMinute));
  return Concat(kPrefix, ReplaceAll(time.substr(0, kStampLength), u":", u"-"));
}

// Doubles the quotes inside, as CSV wants: a "b" c becomes "a ""b"" c" in quotes, and commas in a
// name do not split the field.
String Quoted(StringView text) { return Concat(u"\"", ReplaceAll(text, u"\"", u"\"\""), u"\""); }

HRESULT Compress(std::string* bytes) {
  const Libarchive* library = nullptr;
  RETURN_IF_FAILED(LoadLibarchive(&library));
  // Data that does not compress grows a little, so the buffer has room to spare: 10,000 bytes get
  // 10,000 + 100 + 1,024 = 11,124. Should that be too little, libarchive reports an error.
  std::string packed(bytes->size() + bytes->size() / 100 + 1024, '\0');
  std::size_t size = 0;
  const std::unique_ptr<archive, decltype(library->archive_write_free)> writer(library->archive_write_new(),
                                                                               library->archive_write_free);
  const std::unique_ptr<archive_entry, decltype(library->archive_entry_free)> entry(library->archive_entry_new(),
                                                                                    library->archive_entry_free);
  // The raw format stores nothing of the entry, but libarchive still wants a header for a regular
  // file before it takes data.
  library->archive_entry_set_filetype(entry.get(), AE_IFREG);
  library->archive_write_add_filter_gzip(writer.get());
  library->archive_write_set_format_raw(writer.get());
  // Zero turns blocking off, so no padding follows the gzip data.
  library->archive_write_set_bytes_per_block(writer.get(), 0);
  // The order is fixed by libarchive. Closing flushes what the compressor still holds, so the size
  // is final only after it, and the unused end of the buffer is then cut off.
  if (library->archive_write_open_memory(writer.get(), packed.data(), packed.size(), &size) != ARCHIVE_OK ||
      library->archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
      library->archive_write_data(writer.get(), bytes->data(), bytes->size()) < 0 ||
      library->archive_write_close(writer.get()) != ARCHIVE_OK)
    return Failure(E_FAIL, u"The traffic data cannot be compressed.");
  return Return(bytes, packed.substr(0, size));
}

class SpeedUpdate {
 public:
  SpeedUpdate(const TrafficRequest& request, const TrafficDataOptions& options, ITrackCancel* cancel)
      : request_(request),
        options_(options),
        cancel_(cancel),
        now_(ToUnixMilliseconds(UtcNow()) / kMillisecondsPerMinute) {}

  HRESULT Run() {
    RETURN_IF_FAILED(CheckOptions());
    for (const String& region : request_.regions)
      if (!forecasts_.contains(region))
        RETURN_IF_FAILED(DownloadForecast(request_, region, cancel_, &forecasts_[region]));
    // The ledger is read, changed and written again, so one update at a time writes in the folder, as one writer at a
    // time writes in a folder workspace: of two at once, the second would list only its own files.
    FolderWriteLock lock;
    const HRESULT locked = lock.Acquire(options_.output_folder);
    // S_FALSE is a success code, which RETURN_IF_FAILED would let through, so it has to be tested
    // first.
    if (locked == S_FALSE) {
      return Failure(data_error::kLocked,
                     Format(u"Another program is using \"%s\"%s", options_.output_folder, GaveUpWaiting()));
    }
    RETURN_IF_FAILED(locked);
    RETURN_IF_FAILED(ReadLedger());

    // Files are finished in the scratch folder before any gets its final name, so a failure or a
    // cancelled run while they are written leaves the earlier files as they were.
    const ScratchFolder stage(options_.output_folder);
    if (stage.Path().empty()) return Failure(E_FAIL, Format(u"Cannot write into %s.", options_.output_folder));
    RETURN_IF_FAILED(NamingPlace(WriteFiles(stage.Path()), stage.Path(), options_.output_folder));
    // The ledger comes first, so that a run that is killed leaves no file of ours unlisted.
    listed_.insert(written_.begin(), written_.end());
    RETURN_IF_FAILED(WriteLedger());
    for (const String& name : written_) RETURN_IF_FAILED(RenamePath(JoinPath(stage.Path(), name), InFolder(name)));
    return RemoveOldFiles();
  }

 private:
  String InFolder(StringView name) const { return JoinPath(options_.output_folder, name); }

  HRESULT CheckOptions() const {
    if (options_.update_interval < 1) return Failure(E_INVALIDARG, u"The update interval must be at least a minute.");
    // An interval of 5 and a cutoff of 60 give 12, which passes. The interval has been checked
    // above, so this never divides by zero.
    if (options_.prediction_cutoff >= 0 && options_.prediction_cutoff / options_.update_interval < kMostFiles)
      return S_OK;
    return Failure(E_INVALIDARG,
                   Format(u"The prediction cutoff must be from 0 to %d update intervals.", kMostFiles - 1));
  }

  HRESULT ReadLedger() {
    std::string bytes;
    if (PathExists(InFolder(kLedger))) RETURN_IF_FAILED(ReadFile(InFolder(kLedger), &bytes));
    // Whatever is listed may later be deleted, so lines that are paths, lack the prefix or name a
    // folder are dropped. The prefix test also drops the empty item after the last line break.
    for (const String& name : DelimitedList(FromUtf8(bytes), u'\n'))
      if (IsPlainName(name) && name.starts_with(kPrefix) && !IsFolder(InFolder(name))) listed_.insert(name);
    return S_OK;
  }

  HRESULT WriteLedger() const {
    return WriteFile(InFolder(kLedger), ToUtf8(Join(StringArray(listed_.begin(), listed_.end()), u"\n")) + '\n');
  }

  /// Each speed with as many digits as it needs to read back as the same number, since once rounded a slow road may
  /// read as a stopped one.
  std::string Table(std::int64_t minutes_ahead) const {
    const bool in_miles = options_.speed_unit == SpeedUnit::MilesPerHour;
    String table = in_miles ? u"region,segment,mph\n" : u"region,segment,kph\n";
    for (const auto& [region, forecast] : forecasts_) {
      // upper_bound finds the first set of speeds that begins later, and the one before it is in
      // force. With sets at 0, 15 and 30, minute 20 finds 30 and steps back to 15. The forecast
      // must hold a set at or before the minute, since there is nothing before the first to step
      // back to.
      for (const auto& [segment, speed] :
           std::prev(forecast.upper_bound(static_cast<std::int32_t>(minutes_ahead)))->second)
        table += Format(u"%s,%s,%s\n", Quoted(region), Quoted(segment), in_miles ? speed / kKilometersPerMile : speed);
    }
    return ToUtf8(table);
  }

  HRESULT WriteFiles(StringView stage) {
    const std::int64_t interval = options_.update_interval;
    const String provider = FromUtf8(PercentEncode(request_.provider.name));
    // Starts are multiples of the interval, so later runs arrive at the same names. At minute
    // 1007, with an interval of 15 and a cutoff of 30, they are 1005, 1020 and 1035.
    for (std::int64_t start = now_ / interval * interval; start <= now_ + options_.prediction_cutoff;
         start += interval) {
      // After this loop cancelling no longer counts, so the moving of files is not broken off
      // halfway by it.
      if (IsCancelled(cancel_)) return E_ABORT;
      const String name =
          Concat(Stamp(start), u"Z_", ReplaceAll(provider, u".", u"%2E"), options_.compress ? u".csv.gz" : u".csv");
      // Every name is checked before the first file is moved, so a foreign file in the way stops
      // the run before the folder's files change.
      if (PathExists(InFolder(name)) && !listed_.contains(name))
        return Failure(E_ACCESSDENIED, Format(u"%s is in the way, and no download wrote it.", InFolder(name)));
      // The first interval has usually begun already: 1005 - 1007 is -2, which becomes 0, the
      // speeds of now.
      std::string bytes = Table(std::max<std::int64_t>(0, start - now_));
      if (options_.compress) RETURN_IF_FAILED(Compress(&bytes));
      RETURN_IF_FAILED(WriteFile(JoinPath(stage, name), bytes));
      written_.insert(name);
    }
    return S_OK;
  }

  HRESULT RemoveOldFiles() {
    if (!options_.maximum_file_age) return S_OK;
    // A listed name goes on after its stamp, so it sorts behind the bare stamp, and a file of
    // exactly the oldest minute is kept.
    const String oldest_kept = Stamp(now_ - *options_.maximum_file_age);
    // The loop walks a copy, because it erases from listed_.
    for (const String& name : Names(listed_.begin(), listed_.lower_bound(oldest_kept))) {
      // With a short maximum age even the current interval may have begun too long ago, but a file
      // of this run stays.
      if (written_.contains(name)) continue;
      RETURN_IF_FAILED(RemovePath(InFolder(name)));
      listed_.erase(name);
    }
    // Written after the removals, so a run that stops among them leaves names too many in the
    // ledger, not files that it does not list.
    return WriteLedger();
  }

  const TrafficRequest& request_;
  const TrafficDataOptions& options_;
  ITrackCancel* cancel_;
  // Read once, before the downloads, so names, speeds and ages all count from the same minute
  // however long the servers take.
  const std::int64_t now_;  ///< In minutes.
  std::map<String, Forecast> forecasts_;
  Names listed_;
  Names written_;
};

}  // namespace

HRESULT UpdateSpeedFiles(const TrafficRequest& request, const TrafficDataOptions& options, ITrackCancel* cancel) {
  // The object keeps references to the arguments, so it must not outlive this call.
  return SpeedUpdate(request, options, cancel).Run();
}

}  // namespace trellion::traffic
