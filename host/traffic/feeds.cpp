/*
 * Reads the catalogue of traffic providers, and gets a region's speeds or incidents from a
 * provider's feed, which is a web address or a folder. Both downloads run through `Download`:
 * `FetchFile` looks the provider up and gets the bytes, then `ReadDocument` parses them and hands
 * the JSON to the caller's reader. The small readers check one member each and complain through
 * `Require`, whose exception `ReadDocument` turns into a failed result.
 */
#include "host/traffic/feeds.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/web/http.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trellion::traffic {
namespace {

using Json = nlohmann::json;

constexpr int kUnauthorized = 401;
constexpr int kForbidden = 403;

void Require(bool condition, const std::string& complaint) {
  if (!condition) throw std::runtime_error(complaint);
}

// The result refers into `object`, so it is valid only while the document lives. `contains` must
// be asked first, as `[]` on a constant object needs the key to exist; it is also false for a
// value that is no object, which is thereby refused.
const Json& List(const Json& object, const std::string& key) {
  Require(object.contains(key) && object[key].is_array(), key + " must be a list");
  return object[key];
}

// A member left out reads as empty, but one that is there must be a text, so null is refused.
String Text(const Json& object, const std::string& key) {
  if (!object.contains(key)) return {};
  Require(object[key].is_string(), key + " must be a text");
  return FromUtf8(object[key].get<std::string>());
}

/// A text that names something, so that a blank one, which names nothing, is refused as a missing one is.
String NeededText(const Json& object, const std::string& key) {
  Require(object.contains(key), key + " must be a text");
  String text = Text(object, key);
  Require(!Trim(text).empty(), key + " must not be blank");
  return text;
}

// Both bounds are allowed values, and a missing member is refused just as one out of range is.
double Number(const Json& object, const std::string& key, double least, double most) {
  Require(object.contains(key) && object[key].is_number() && object[key] >= least && object[key] <= most,
          ToUtf8(Format(u"%s must be a number from %s to %s", FromUtf8(key), least, most)));
  return object[key];
}

// A fraction is cut off, so 2.9 becomes 2. The upper limit keeps the cast within 32 bits.
std::optional<std::int32_t> Minutes(const Json& object, const std::string& key) {
  constexpr double kMostMinutes = 1'000'000;
  if (!object.contains(key)) return std::nullopt;
  return static_cast<std::int32_t>(Number(object, key, 0, kMostMinutes));
}

// A time may be left out, but one that is given must end in Z: an offset such as +01:00 is refused
// rather than taken for UTC.
std::optional<Date> UtcTime(const Json& object, const std::string& key) {
  const String text = Text(object, key);
  Require(text.empty() || (text.ends_with(u'Z') && ParseIsoDate(text)),
          key + " must be a time like 2030-01-07T08:00:00Z");
  return ParseIsoDate(text);
}

/// Hands the document to `read`, which complains by throwing. A complaint never quotes the document, since a server may
/// echo the login.
template <class Read>
HRESULT ReadDocument(const std::string& bytes, Read read) try {
  // With exceptions turned off, broken JSON comes back as a discarded value, which is no object,
  // so the next check catches it as well.
  const Json document = Json::parse(bytes, nullptr, false);
  Require(document.is_object(), "it is not a whole JSON object");
  read(document);
  return S_OK;
} catch (const std::runtime_error& complaint) {
  return Failure(E_FAIL, FromUtf8(complaint.what()) + u".");
}

CatalogueEntry ReadEntry(const Json& entry) {
  const String name = Text(entry, "name"), feed = Text(entry, "feed"), login = Text(entry, "login"),
               offers = Text(entry, "offers");
  Require(!name.empty() && !feed.empty(), "each provider needs a name and a feed");
  Require(login.empty() || login == u"password" || login == u"key", "login must be \"password\" or \"key\"");
  Require(offers.empty() || offers == u"data" || offers == u"incidents", "offers must be \"data\" or \"incidents\"");

  StringArray regions;
  // A region becomes a part of the feed's path, where a separator would lead to another place.
  for (const Json& region : List(entry, "regions")) {
    regions.push_back(region.is_string() ? FromUtf8(region.get<std::string>()) : String());
    Require(IsPlainName(regions.back()), "each region must be a name without separators");
  }
  // Only "key" sets the API key kind; "password" and no login both get the null identifier. Each
  // flag is ruled out by the opposite word, so an entry without "offers" offers both. A feed that
  // is neither a URL nor starts with a slash is taken relative to the settings folder.
  return {{{login == u"key" ? ApiKeyProviderID : kNullGuid, name},
           regions,
           Minutes(entry, "update_interval"),
           Minutes(entry, "prediction_cutoff"),
           Minutes(entry, "maximum_file_age")},
          PathIsURL(feed) || feed.starts_with(u'/') ? feed : JoinPath(SettingsFolder(), feed),
          offers != u"incidents",
          offers != u"data"};
}

HRESULT FetchFromServer(const TrafficRequest& request, String url, ITrackCancel* cancel, std::string* bytes) {
  HttpRequest http{.url = std::move(url), .follow_redirects = true};
  // For this kind of provider the key is held in the credential's password, and the user name is
  // not sent.
  if (request.provider.kind == ApiKeyProviderID) {
    http.headers = {"Authorization: Bearer " + ToUtf8(request.credential.password)};
  } else {
    http.user_name = request.credential.user_name;
    http.password = request.credential.password;
  }
  HttpResponse response;
  RETURN_IF_FAILED(Fetch(http, cancel, &response));
  if (response.IsSuccess()) return Return(bytes, std::move(response.body));
  return Failure(
      response.status == kUnauthorized || response.status == kForbidden ? traffic_error::kLoginRefused : E_FAIL,
      Format(u"The server answered with status %d.", response.status));
}

HRESULT FetchFile(const TrafficRequest& request, StringView region, StringView file, ITrackCancel* cancel,
                  std::string* bytes) {
  // Reading from a folder takes no `cancel`, so this is the only point where that path notices a
  // cancellation.
  if (IsCancelled(cancel)) return E_ABORT;
  std::vector<CatalogueEntry> entries;
  RETURN_IF_FAILED(ReadCatalogue(&entries));
  // The request carries only the provider's identifier, so the feed is found by name, and the
  // first entry of that name wins.
  const auto entry = std::ranges::find(entries, request.provider.name,
                                       [](const CatalogueEntry& each) { return each.provider.id.name; });
  if (entry == entries.end()) return Failure(E_FAIL, u"The catalogue no longer lists the provider.");
  if (!PathIsURL(entry->feed)) return ReadFile(JoinPath(JoinPath(entry->feed, region), file), bytes);
  // Only a web address needs the region encoded; a folder is opened by the plain name.
  return FetchFromServer(request, JoinPath(JoinPath(entry->feed, FromUtf8(PercentEncode(region))), file), cancel,
                         bytes);
}

template <class Read>
HRESULT Download(const TrafficRequest& request, StringView region, StringView file, ITrackCancel* cancel, Read read) {
  std::string bytes;
  HRESULT result = FetchFile(request, region, file, cancel, &bytes);
  if (SUCCEEDED(result)) result = ReadDocument(bytes, read);
  // A cancellation passes through as it is. Of the failures, a refused login keeps its code and
  // all others, including a document that cannot be used, become `kDownloadFailed`, the two codes
  // that `TrafficProviderService` explains to the user.
  if (SUCCEEDED(result) || result == E_ABORT) return result;
  return Failure(
      result == traffic_error::kLoginRefused ? result : traffic_error::kDownloadFailed,
      Format(u"Cannot get %s for %s from %s: %s", file, region, request.provider.name, DescribeFailure(result)));
}

}  // namespace

// Having no catalogue file is no failure and gives an empty list. When an entry is refused, the
// ones before it are still in `entries`, so check the result before using them.
HRESULT ReadCatalogue(std::vector<CatalogueEntry>* entries) {
  entries->clear();
  const String path = JoinPath(SettingsFolder(), u"traffic_providers.json");
  if (!PathExists(path)) return S_OK;
  std::string bytes;
  RETURN_IF_FAILED(ReadFile(path, &bytes));
  const HRESULT result = ReadDocument(bytes, [&](const Json& document) {
    for (const Json& entry : List(document, "providers")) entries->push_back(ReadEntry(entry));
  });
  return FAILED(result) ? Failure(result, Format(u"Cannot use %s: %s", path, DescribeFailure(result))) : S_OK;
}

HRESULT DownloadForecast(const TrafficRequest& request, StringView region, ITrackCancel* cancel, Forecast* forecast) {
  constexpr double kFastest = 1000;
  return Download(request, region, u"speeds.json", cancel, [&](const Json& document) {
    // Where each segment's speed for a time was given, since two speeds for one segment at one time leave no way to
    // tell which holds. A complaint names places, such as "speed 2 of snapshot 1", as it never quotes the document.
    std::map<std::int32_t, std::map<String, String>> given;
    std::int32_t snapshot_number = 0;
    for (const Json& snapshot : List(document, "snapshots")) {
      ++snapshot_number;
      const std::int32_t minutes_ahead = Minutes(snapshot, "minutes_ahead").value_or(0);
      // Snapshots for the same minute add to one list. Two that both leave out "minutes_ahead"
      // fall under 0 and are merged, as long as they share no segment.
      std::vector<SegmentSpeed>& speeds = (*forecast)[minutes_ahead];
      std::int32_t speed_number = 0;
      for (const Json& speed : List(snapshot, "speeds")) {
        const String place = Format(u"speed %d of snapshot %d", ++speed_number, snapshot_number);
        const String segment = NeededText(speed, "segment");
        // For a segment already seen, `try_emplace` keeps the earlier place, which lets the
        // complaint name both.
        const auto [earlier, first] = given[minutes_ahead].try_emplace(segment, place);
        Require(first,
                ToUtf8(Format(u"%s gives the segment of %s a second speed for the same time", place, earlier->second)));
        speeds.push_back({segment, Number(speed, "kph", 0, kFastest)});
      }
    }
    // The entry for 0 exists once any snapshot is for the present, even if its list of speeds is
    // empty.
    Require(forecast->contains(0), "it has no snapshot of the present");
  });
}

HRESULT DownloadIncidents(const TrafficRequest& request, StringView region, ITrackCancel* cancel,
                          std::vector<Incident>* incidents) {
  return Download(request, region, u"incidents.json", cancel, [&](const Json& document) {
    // Incidents are added to what the vector holds, and those before a refused one remain in it.
    // Only the position is required; texts left out are empty.
    for (const Json& item : List(document, "incidents")) {
      const Coordinate position{Number(item, "longitude", -180, 180), Number(item, "latitude", -90, 90)};
      incidents->push_back({Text(item, "id"), Text(item, "type"), Text(item, "severity"), Text(item, "description"),
                            position, UtcTime(item, "start"), UtcTime(item, "end")});
    }
  });
}

}  // namespace trellion::traffic
