/*
 * Defines the tool that writes a provider's traffic data to a folder: its parameters, their
 * defaults and the call to the service. UpdateParameters lets the base adapt login and regions,
 * then fills the interval, cutoff and age from the provider. On a run, the base checks the request
 * and calls RunUpdate, which reads the remaining parameters into options.
 */
#include "src/services/update_traffic_data.h"

namespace trellion {
namespace {

enum Parameter {
  kFolder = TrafficTool::kFirstOwnParameter,
  kInterval,
  kCutoff,
  kCompress,
  kMaximumAge,
  kSpeedUnit,
  kSucceeded
};

constexpr std::int32_t kUsualInterval = 15;
constexpr std::int32_t kUsualCutoff = 120;

// The order must match SharedParameter and then Parameter, whose values index these rows: the
// folder is 4 and update_succeeded is 10.
constexpr ParameterRow kParameters[] = {
    TrafficTool::kProviderRow,
    TrafficTool::kUserNameRow,
    TrafficTool::kPasswordRow,
    TrafficTool::kRegionsRow,
    Required(u"traffic_data_output_folder", text::kTrafficDataOutputFolder, Type::Folder),
    Required(u"expected_update_interval", text::kExpectedUpdateInterval, Type::Long),
    Required(u"prediction_cutoff", text::kPredictionCutoff, Type::Long),
    Switch(u"compress_data", text::kCompressData, {u"COMPRESS", u"NO_COMPRESS"}, false).AsRequired(),
    Optional(u"maximum_file_age", text::kMaximumFileAge, Type::Long),
    Choice(u"speed_unit", text::kSpeedUnit, {u"MPH", u"KPH"}, u"MPH"),
    TrafficTool::kSucceededRow,
};

// A missing interval or cutoff becomes 15 or 120, but a given 0 is passed on. An age that is
// missing or negative means no age: -1 gives nullopt, while 0 stays 0. A missing age also fails
// the comparison, as an empty optional is less than any number.
TrafficDataOptions ReadTrafficDataParameters(const GPParameters& parameters) {
  const std::optional<std::int32_t> age = parameters[kMaximumAge].Long();
  return {.output_folder = parameters[kFolder].Text(),
          .update_interval = parameters[kInterval].Long().value_or(kUsualInterval),
          .prediction_cutoff = parameters[kCutoff].Long().value_or(kUsualCutoff),
          .compress = parameters[kCompress].Flag(),
          .maximum_file_age = age >= 0 ? age : std::nullopt,
          .speed_unit = parameters[kSpeedUnit].Is(u"KPH") ? SpeedUnit::KilometersPerHour : SpeedUnit::MilesPerHour};
}

}  // namespace

constexpr TrafficTool::Constants GPTQUpdateTrafficData::kConstants = {
    .tool_name = u"UpdateTrafficData",
    .rows = Packed<kParameters>,
    .list_providers = &ITrafficProviderCatalog::get_DataProviders,
    .inputs = {kRegions, kFolder, kInterval, kCutoff, kMaximumAge},
    .succeeded = kSucceeded,
    .failure = message::kTrafficDataNotUpdated,
};

HRESULT GPTQUpdateTrafficData::UpdateParameters(GPParameters& parameters, IGPEnvironmentManager&) {
  RETURN_IF_FAILED(FollowProvider(parameters));
  TrafficProvider provider;
  // Defaults follow a provider only until it is validated, so later edits to these values are not
  // overwritten.
  if (parameters[kProvider].validated || FAILED(FindNamedProvider(parameters, &provider))) return S_OK;

  // With inputs pending, a number already given stays and only the gaps are filled. Otherwise the
  // provider's defaults replace the numbers. The age has no usual value, so it is set only when
  // the provider has one.
  const bool keep_given = HasUnvalidatedInputs(parameters);
  const auto set_default = [&](Parameter index, std::optional<std::int32_t> minutes) {
    if (minutes && !(keep_given && parameters[index].Long())) parameters[index].Set<IGPLong>(*minutes);
  };
  set_default(kInterval, provider.default_update_interval.value_or(kUsualInterval));
  set_default(kCutoff, provider.default_prediction_cutoff.value_or(kUsualCutoff));
  set_default(kMaximumAge, provider.default_maximum_file_age);
  return S_OK;
}

HRESULT GPTQUpdateTrafficData::RunUpdate(const TrafficRequest& request, GPParameters& parameters, ITrackCancel* cancel,
                                         IGPMessages& messages) {
  ComPtr<ITrafficDataUpdate> service;
  RETURN_IF_FAILED(GetTrafficService(&service));
  return service->UpdateTrafficData(request, ReadTrafficDataParameters(parameters), messages, cancel);
}

}  // namespace trellion
