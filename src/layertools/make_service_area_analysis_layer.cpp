/*
 * Builds a service area layer from a travel mode, cutoffs and geometry keywords. Constant tables
 * translate the keywords into small structs, which ApplyOwnParameters spreads over
 * ServiceAreaSettings and, for the hierarchy, SharedSettings(). UpdateOwnParameters proposes
 * cutoffs and narrows the options to what the network and the output type allow, and
 * CheckOwnParameters judges the numbers. The proposed cutoffs depend on the impedance in
 * SharedSettings(), so that must be current before the update runs.
 */
#include "src/layertools/make_service_area_analysis_layer.h"

#include <algorithm>

#include "src/framework/network_attributes.h"
#include "src/framework/setting_rules.h"
#include "src/framework/shared_parameters.h"
#include "src/layertools/service_area_defaults.h"
#include "src/resources/layertools_texts.h"

namespace trellion {
namespace {

// Positions in kParameters, counted from the data source at 0 and the layer name at 1, so
// kAccumulators is 13. A new row needs an enumerator at the same place.
enum Parameter {
  kTravelMode = 2,
  kDirection,
  kCutoffs,
  kTimeOfDay,
  kTimeZone,
  kOutputType,
  kDetail,
  kAtOverlaps,
  kAtCutoffs,
  kTrimDistance,
  kExcludedSources,
  kAccumulators
};

struct Outputs {
  bool polygons = false;
  bool lines = false;
};

// POLYGONS has to stay first, since SetOutputTypeDomain cuts the list after one entry.
constexpr Keywords<Outputs> kOutputTypes = {
    {u"POLYGONS", {.polygons = true}},
    {u"LINES", {.lines = true}},
    {u"POLYGONS_AND_LINES", {true, true}},
};

// One polygon_detail keyword decides two settings. A default Detail means no polygons and no
// hierarchy, which is what a layer without polygons gets.
struct Detail {
  PolygonDetail polygons = PolygonDetail::None;
  bool uses_hierarchy = false;
};

// Named because it is also the fallback for a detail text that is not in the table.
constexpr Detail kStandardDetail = {PolygonDetail::Simple};
constexpr Keywords<Detail> kDetails = {
    {u"GENERALIZED", {PolygonDetail::Simple, true}},
    {u"STANDARD", kStandardDetail},
    {u"HIGH", {PolygonDetail::Detailed}},
};

// OVERLAP sets only overlap and DISSOLVE only merge, while SPLIT leaves both off.
constexpr Keywords<PolygonOverlap> kOverlaps = {
    {u"OVERLAP", {.overlap = true}},
    {u"DISSOLVE", {.merge = true}},
    {u"SPLIT", {}},
};

constexpr Text kGeometry = text::kOutputGeometryCategory;

constexpr ParameterRow kParameters[] = {
    CreateNetworkDataSourceParameter(),
    CreateLayerNameParameter(),
    CreateTravelModeParameter(),
    CreateTravelDirectionParameter(TravelDirection::FromFacilities),
    CreateCutoffsParameter(),
    CreateTimeOfDayParameter(),
    CreateTimeZoneParameter(),
    Choice(u"output_type", text::kOutputType, kOutputTypes, u"POLYGONS").In(kGeometry),
    Choice(u"polygon_detail", text::kPolygonDetail, kDetails, u"STANDARD").In(kGeometry),
    Choice(u"geometry_at_overlaps", text::kGeometryAtOverlaps, kOverlaps, u"OVERLAP").In(kGeometry),
    Choice(u"geometry_at_cutoffs", text::kGeometryAtCutoffs, kNestingKeywords, u"RINGS").In(kGeometry),
    Optional(u"polygon_trim_distance", text::kPolygonTrimDistance, Type::LinearUnit)
        .Default(kDefaultTrimDistance)
        .In(kGeometry),
    Optional(u"exclude_sources_from_polygon_generation", text::kSourcesWithoutPolygons, Type::String)
        .List()
        .In(kGeometry),
    CreateAccumulateAttributesParameter(),
    CreateOutNetworkAnalysisLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeServiceAreaAnalysisLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kServiceAreaSolver,
    .common = {.travel_mode = kTravelMode,
               .accumulators = kAccumulators,
               .time_of_day = kTimeOfDay,
               .time_zone = kTimeZone},
    .date = kTimeOfDay,
    .service = {u"asyncServiceArea", u"GenerateServiceAreas"},
};

// Collects the members that are doubles and passes over others without a message. A value that is
// no multivalue gives an empty vector.
std::vector<double> NumbersOf(const GPParameter& list) {
  std::vector<double> numbers;
  if (const auto members = As<IGPMultiValue>(list.value)) {
    for (const ComPtr<IGPValue>& member : members->Values()) {
      if (const auto number = As<IGPDouble>(member)) numbers.push_back(number->Value());
    }
  }
  return numbers;
}

void SetDefaultServiceAreaCutoffs(GPParameter& cutoffs, const NetworkDefinition& network, StringView impedance) {
  // The defaults arrive as one text with blanks between the values, so "5 10 15" becomes three
  // list items.
  cutoffs.SetItems(DelimitedList(GetDefaultBreakValues(network, impedance), u' '));
}

/// A service makes no lines.
void SetOutputTypeDomain(GPParameter& output_type, bool include_lines) {
  // Starting from the full table each time brings the line keywords back when the user goes from a
  // service to a local network.
  output_type.domain.keywords = kOutputTypes.Texts();
  if (!include_lines) output_type.domain.keywords.resize(1);
}

/// Lines cannot be dissolved.
void SetGeometryAtOverlapsDomain(GPParameter& at_overlaps, bool include_dissolve) {
  // Rebuilt in full for the same reason: DISSOLVE returns as soon as polygons are chosen again.
  at_overlaps.domain.keywords = kOverlaps.Texts();
  if (!include_dissolve) std::erase(at_overlaps.domain.keywords, u"DISSOLVE");
}

}  // namespace

GPTQMakeServiceAreaAnalysisLayer::GPTQMakeServiceAreaAnalysisLayer(IUnknown* outer)
    : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQMakeServiceAreaAnalysisLayer::ApplyOwnParameters(const GPParameters& parameters,
                                                             ServiceAreaSettings& settings, IGPMessages& messages) {
  // No failure, so that validation goes on to tell the user which keywords there are.
  if (FAILED(ApplyKeyword(parameters, kDirection, kTravelDirectionKeywords, settings.direction, messages)))
    return S_FALSE;
  // Assigning instead of appending keeps a second call from doubling the breaks. After a bad
  // direction neither this line nor those below are reached.
  settings.breaks = NumbersOf(parameters[kCutoffs]);

  // An output type that is not in the table gives neither polygons nor lines.
  const Outputs outputs = kOutputTypes.Find(parameters[kOutputType].Text()).value_or(Outputs{});
  // Without polygons the detail text is ignored. Otherwise LINES together with a leftover
  // GENERALIZED would switch the hierarchy on.
  const Detail detail =
      outputs.polygons ? kDetails.Find(parameters[kDetail].Text()).value_or(kStandardDetail) : Detail{};
  settings.line_shape = outputs.lines ? LineShapeCode::AlongNetworkWithMeasures : LineShapeCode::None;
  settings.polygons = detail.polygons;
  SharedSettings().hierarchy.use = detail.uses_hierarchy;

  // An unknown keyword leaves these three settings untouched.
  if (const std::optional<PolygonOverlap> meeting = kOverlaps.Find(parameters[kAtOverlaps].Text())) {
    settings.merge_polygons = meeting->merge;
    settings.overlap_polygons = meeting->overlap;
    // Lines are split only for SPLIT. OVERLAP gives merge false, overlap true and lines true;
    // DISSOLVE gives true, false and true.
    settings.overlap_lines = meeting->merge || meeting->overlap;
  }
  ApplyKeywordIfKnown(parameters[kAtCutoffs], kNestingKeywords, settings.rings);
  settings.split_lines_at_breaks = settings.trim_polygons = settings.include_source_fields = true;
  // A text that yields no linear unit keeps the distance already in the settings.
  settings.trim_distance = parameters[kTrimDistance].LinearUnit().value_or(settings.trim_distance);
  settings.excluded_sources = parameters[kExcludedSources].Items();
  return S_OK;
}

TimeOfDayUsage GPTQMakeServiceAreaAnalysisLayer::UsageOfTimeOfDay(const GPParameters& parameters) const {
  // No direction is the solver's own, as for the layer.
  return UsageForDirection(
      kTravelDirectionKeywords.Find(parameters[kDirection].Text()).value_or(ServiceAreaSettings().direction));
}

void GPTQMakeServiceAreaAnalysisLayer::UpdateOwnParameters(GPParameters& parameters, const SourceState& state) {
  // An empty distance means the default, as an empty keyword does.
  if (parameters[kTrimDistance].IsEmpty()) parameters[kTrimDistance].SetText(kDefaultTrimDistance);
  // The trim default above needs no network, but everything from here on does.
  if (!state.network) return;
  GPParameter& cutoffs = parameters[kCutoffs];
  // Filled cutoffs are replaced only after a change of travel mode or source, when the old numbers
  // may be in another unit, and not if TakeAltered() returns true. Because of the short circuit,
  // TakeAltered() is not called at all while filled cutoffs face no such change.
  if ((cutoffs.IsEmpty() || state.travel_mode_altered || state.source_altered) && !cutoffs.TakeAltered())
    SetDefaultServiceAreaCutoffs(cutoffs, *state.network, SharedSettings().impedance);

  const bool is_local = state.network->type != NetworkType::Service;
  const bool has_polygons = !parameters[kOutputType].Is(u"LINES");
  SetOutputTypeDomain(parameters[kOutputType], is_local);
  SetGeometryAtOverlapsDomain(parameters[kAtOverlaps], has_polygons);
  // These options shape polygons only, so LINES disables them. Their texts stay, and return to use
  // when polygons are chosen again.
  for (const Parameter index : {kDetail, kAtCutoffs, kTrimDistance}) parameters[index].enabled = has_polygons;
  // Needs a local network as well, because the names in this list are edge sources read from the
  // network definition.
  parameters[kExcludedSources].enabled = has_polygons && is_local;
  // The names can only go out of date when the source changes, so they are not validated at other
  // updates.
  if (is_local && state.source_altered)
    ValidateParameterListItems(parameters, kExcludedSources, GetEdgeSourceNameList(*state.network));
}

void GPTQMakeServiceAreaAnalysisLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  // The test holds for an empty list, so missing cutoffs are no error here. Members that are no
  // doubles are not judged either, since NumbersOf leaves them out.
  if (!std::ranges::all_of(NumbersOf(parameters[kCutoffs]), kBreakAboveZero.holds))
    messages.SetBadParameter(kCutoffs, kBreakAboveZero.complaint);
  // A text without a linear unit is judged as a default Distance.
  if (!kAboveZero.holds(parameters[kTrimDistance].LinearUnit().value_or(Distance{}).value))
    messages.SetBadParameter(kTrimDistance, kAboveZero.complaint);
}

}  // namespace trellion
