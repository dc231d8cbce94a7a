/*
 * Stores ranges as blob values and agents as arrays of record objects, reads both back, and opens
 * bound locators. The two range functions share one layout, a format number and then the ranges,
 * so they must change together.
 */
#include "host/api/locator.h"

#include <algorithm>

#include "host/api/tables.h"
#include "platform/stream.h"

namespace trellion {
namespace {

constexpr std::int16_t kRangesFormat = 1;

bool IsSound(const LocationRange& range) {
  // Equal ends pass, as in 0.4 to 0.4, while 0.6 to 0.4 fails. NaN fails too, since it makes the
  // comparisons false.
  return 0 <= range.from_position && range.from_position <= range.to_position && range.to_position <= 1;
}

}  // namespace

Variant RangesValue(const LocationRanges& ranges) {
  const auto stream = MakeMemoryStream();
  return SUCCEEDED(WriteValues(*stream, kRangesFormat, ranges)) ? BlobValue(stream->Bytes()) : Variant::Null();
}

std::optional<LocationRanges> RangesOf(const Variant& value) {
  std::optional<std::string> bytes = BlobBytes(value);
  if (!bytes) return std::nullopt;

  std::int16_t format = 0;
  LocationRanges ranges;
  if (FAILED(ReadValues(*MakeMemoryStream(std::move(*bytes)), &format, &ranges))) return std::nullopt;
  // One unsound range rejects the whole value. An empty list passes, so callers can tell it from
  // nothing.
  if (format != kRangesFormat || !std::ranges::all_of(ranges, IsSound)) return std::nullopt;
  return ranges;
}

ComPtr<IArray> MakeAgentArray(const std::vector<LocatorAgent>& agents) {
  auto array = MakeArray();
  for (const LocatorAgent& agent : agents) array->Add(MakeRecord<ILocatorAgent>(agent));
  return array;
}

std::vector<LocatorAgent> AgentsOf(IArray* agents) {
  std::vector<LocatorAgent> values;
  if (!agents) return values;
  for (const ComPtr<IUnknown>& item : agents->Items()) {
    if (const auto agent = As<ILocatorAgent>(item)) values.push_back(agent->Value());
  }
  return values;
}

HRESULT OpenLocator(INetworkDataset& network, const LocatorSettings& settings, const SolverSettings* restrictions,
                    ComPtr<INetworkLocator>* locator) {
  RETURN_IF_FAILED(Create(clsid::kNetworkLocator, locator));
  // When this fails, `*locator` already holds the unbound object, so go by the result and not the
  // pointer.
  return (*locator)->Bind(network, settings, restrictions);
}

}  // namespace trellion
