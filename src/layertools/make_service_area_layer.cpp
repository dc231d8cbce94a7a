/*
 * Builds a service area layer from an impedance and separate polygon, line and hierarchy options.
 * As the user edits, UpdateOwnParameters proposes or tidies the breaks and lets
 * EnableOutputOptions enable what the current combination allows, and CheckOwnParameters reports
 * values and combinations that cannot be used. ApplyOwnParameters copies the options into
 * ServiceAreaSettings in steps that stop at the first failure. Updating, checking and applying
 * read the breaks through ReadBreakValues, so they agree on what a valid break is.
 * proposed_breaks_ has to survive from one update to the next.
 */
#include "src/layertools/make_service_area_layer.h"

#include <algorithm>

#include "src/framework/network_attributes.h"
#include "src/framework/setting_rules.h"
#include "src/framework/variant_text.h"
#include "src/layertools/older_parameters.h"
#include "src/layertools/service_area_defaults.h"

namespace trellion {
namespace {

// Positions in kParameters, counted from the network at 0 and the layer name at 1.
// RefreshPolygonTypeDomain also finds its row through this enum, so a mismatch would spoil the
// keyword list as well as the parameter access.
enum Parameter {
  kImpedance = 2,
  kDirection,
  kBreaks,
  kPolygonType,
  kMerge,
  kNesting,
  kLineType,
  kOverlapLines,
  kSplitLines,
  kExcludedSources,
  kAccumulators,
  kUTurns,
  kRestrictions,
  kTrim,
  kTrimDistance,
  kSourceFields,
  kHierarchy,
  kTimeOfDay
};

constexpr StringView kSimplePolygons = u"SIMPLE_POLYS";
constexpr StringView kDetailedPolygons = u"DETAILED_POLYS";
constexpr StringView kNoPolygons = u"NO_POLYS";
constexpr StringView kNoLines = u"NO_LINES";
constexpr Text kPolygons = text::kPolygonOptionsCategory;
constexpr Text kLines = text::kLineOptionsCategory;

constexpr ParameterRow kParameters[] = {
    CreateInNetworkDatasetParameter(),
    CreateOutNetworkAnalysisLayerNameParameter(),
    CreateImpedanceAttributeParameter(),
    CreateTravelFromToParameter(TravelDirection::FromFacilities),
    Optional(u"default_break_values", text::kDefaultBreakValues, Type::String),
    Choice(u"polygon_type", text::kPolygonType, {kSimplePolygons, kDetailedPolygons, kNoPolygons}, kSimplePolygons)
        .In(kPolygons),
    Choice(u"merge", text::kMergePolygons, kMergeKeywords, u"NO_MERGE").In(kPolygons),
    Choice(u"nesting_type", text::kPolygonNesting, kNestingKeywords, u"RINGS").In(kPolygons),
    Choice(u"line_type", text::kLineType, kServiceAreaLineKeywords, kNoLines).In(kLines),
    Switch(u"overlap", text::kOverlapLines, kLineOverlapKeywords, true).In(kLines),
    Switch(u"split", text::kSplitLines, kLineSplitKeywords, true).In(kLines),
    Optional(u"excluded_source_name", text::kExcludedSources, Type::String).List().In(kPolygons),
    kAccumulatorsRow,
    kUTurnsRow,
    kRestrictionsRow,
    Switch(u"polygon_trim", text::kTrimPolygons, kTrimKeywords, true).In(kPolygons),
    Optional(u"poly_trim_value", text::kPolygonTrim, Type::LinearUnit).Default(kDefaultTrimDistance).In(kPolygons),
    Switch(u"lines_source_fields", text::kIncludeSourceFields, kSourceFieldKeywords, true).In(kLines),
    kHierarchyRow.Default(u"false"),
    kTimeOfDayRow,
    CreateDerivedLayerParameter(),
};

constexpr MakeLayerConstants kConstants = {
    .tool_name = u"MakeServiceAreaLayer",
    .rows = Packed<kParameters>,
    .solver_class = clsid::kServiceAreaSolver,
    .common = {.impedance = kImpedance,
               .u_turns = kUTurns,
               .restrictions = kRestrictions,
               .accumulators = kAccumulators,
               .hierarchy = kHierarchy},
    .date = kTimeOfDay,
    .resets_hierarchy = false,
};

// Holds the number for comparing and the text for writing back, so that a typed "10.0" is not
// rewritten as "10".
struct BreakValue {
  double number = 0;
  String as_typed;
};

/// An error for the first item that is no number above zero.
GPMessage ReadBreakValues(StringView text, std::vector<BreakValue>* breaks) {
  // Values read before a bad item stay in breaks: "5 x 10" returns an error and leaves 5 there. A
  // caller that needs the complete list must look at IsError() first.
  for (String& item : DelimitedList(text, u' ')) {
    Variant number;
    if (FAILED(ChangeVariantTypeTolerant(&number, item, VT_R8)))
      return GPMessage::Error(message::kBreakNotANumber, {item});
    if (!kBreakAboveZero.holds(*number.ToDouble())) return GPMessage::Error(kBreakAboveZero.complaint);
    // The text is moved only after the checks, because the error above still has to quote it.
    breaks->push_back({*number.ToDouble(), std::move(item)});
  }
  return {};
}

/// Sorts by selection, swapping the first of the smallest values into each place in turn. Of equal values the one
/// that lands first is the one kept, so "10 10.0 5" becomes "5 10.0".
void SortBySelection(std::vector<BreakValue>& breaks) {
  // min_element returns the first of equal minima, so these swaps decide which spelling survives.
  // A stable sort would turn "10 10.0 5" into "5 10" instead. The searched range holds at least
  // place itself, so the result can be swapped without a test for the end.
  for (auto place = breaks.begin(); place != breaks.end(); ++place)
    std::iter_swap(place, std::ranges::min_element(place, breaks.end(), {}, &BreakValue::number));
}

/// Sorts the values and drops those that are repeated. A text with a bad value is left for the user to see.
void NormalizeBreakValues(GPParameter& parameter) {
  std::vector<BreakValue> breaks;
  // A single value has nothing to sort, so its text stays exactly as typed.
  if (ReadBreakValues(parameter.Text(), &breaks).IsError() || breaks.size() < 2) return;
  SortBySelection(breaks);
  StringArray items;
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    // Equal numbers now stand side by side, so comparing with the neighbour finds each repeat: "15
    // 5 5.0 10" is sorted to "5 5.0 10 15" and written as "5 10 15".
    if (i == 0 || breaks[i].number != breaks[i - 1].number) items.push_back(breaks[i].as_typed);
  }
  parameter.SetText(Join(items, u" "));
}

void RefreshPolygonTypeDomain(GPParameter& polygon_type, bool include_detailed) {
  // Reads the full list from the parameter table, not from the current domain, from which
  // DETAILED_POLYS may have been removed by an earlier update.
  const KeywordList all = Packed<kParameters>[kPolygonType].keywords;
  polygon_type.domain.keywords = StringArray(all.begin(), all.end());
  if (!include_detailed) std::erase(polygon_type.domain.keywords, kDetailedPolygons);
}

void Enable(GPParameters& parameters, std::initializer_list<Parameter> which, bool enabled) {
  for (const Parameter index : which) parameters[index].enabled = enabled;
}

/// What the hierarchy rules out stays enabled while it is switched on, so that the user can switch it off.
void EnableOutputOptions(GPParameters& parameters, bool is_new_network) {
  // Empty keywords are filled in first, because the tests below compare these texts.
  if (parameters[kPolygonType].IsEmpty()) parameters[kPolygonType].SetText(kSimplePolygons);
  if (parameters[kLineType].IsEmpty()) parameters[kLineType].SetText(kNoLines);
  const bool uses_hierarchy = parameters[kHierarchy].Flag(true);
  const bool has_polygons = !parameters[kPolygonType].Is(kNoPolygons);
  const bool has_lines = !parameters[kLineType].Is(kNoLines);

  // Only the list of choices shrinks. A DETAILED_POLYS that is already chosen stays in the
  // parameter, and CheckOwnParameters reports it.
  RefreshPolygonTypeDomain(parameters[kPolygonType], !uses_hierarchy);
  const bool can_trim = has_polygons && !uses_hierarchy;
  // Has to come before the next line, which reads the flag. With the hierarchy on, a new network
  // clears trimming and so disables it; on the same network a trim that is on stays on and enabled
  // until the user clears it.
  if (!can_trim && is_new_network) parameters[kTrim].SetFlag(false);
  parameters[kTrim].enabled = can_trim || (uses_hierarchy && parameters[kTrim].Flag());
  // The distance has no switch of its own to turn off, so it follows can_trim alone.
  parameters[kTrimDistance].enabled = can_trim;
  Enable(parameters, {kMerge, kNesting}, has_polygons);
  // With the hierarchy on, the line type is enabled only while lines are chosen; once it is
  // NO_LINES, lines cannot be chosen again until the hierarchy is off.
  parameters[kLineType].enabled = !uses_hierarchy || has_lines;
  Enable(parameters, {kOverlapLines, kSplitLines, kSourceFields}, has_lines);
}

HRESULT ApplyBreakValues(const GPParameters& parameters, ServiceAreaSettings& settings, IGPMessages& messages) {
  std::vector<BreakValue> breaks;
  // Reading into a local list first means that a bad item in the middle leaves settings.breaks as
  // it was. A list without values is refused too.
  if (ReadBreakValues(parameters[kBreaks].Text(), &breaks).IsError() || breaks.empty())
    return RefuseValue(kBreaks, messages);
  for (const BreakValue& each : breaks) settings.breaks.push_back(each.number);
  return S_OK;
}

HRESULT ApplyPolygonOptions(const GPParameters& parameters, ServiceAreaSettings& settings, IGPMessages& messages) {
  if (FAILED(ApplyKeyword(parameters, kPolygonType, kPolygonTypeKeywords, settings.polygons, messages,
                          PolygonDetail::Simple)))
    return E_UNEXPECTED;
  const GPParameter& merge = parameters[kMerge];
  // An empty text and an unknown one are told apart: empty gives merge true and overlap false, an
  // unknown keyword gives false for both.
  const PolygonOverlap meeting = kMergeKeywords.Find(merge.Text()).value_or(PolygonOverlap{.merge = merge.IsEmpty()});
  settings.merge_polygons = meeting.merge;
  settings.overlap_polygons = meeting.overlap;
  RETURN_IF_FAILED(ApplyKeyword(parameters, kNesting, kNestingKeywords, settings.rings, messages, true));
  settings.excluded_sources = parameters[kExcludedSources].Items();

  settings.trim_polygons = parameters[kTrim].Flag();
  // The distance is read only when trimming is on, so an unusable one does not fail a layer that
  // does not trim.
  if (!settings.trim_polygons) return S_OK;
  const std::optional<Distance> distance = parameters[kTrimDistance].LinearUnit();
  return distance ? Return(&settings.trim_distance, *distance) : RefuseValue(kTrimDistance, messages);
}

HRESULT ApplyLineOptions(const GPParameters& parameters, ServiceAreaSettings& settings, IGPMessages& messages) {
  // These switches are copied whatever the line type is, even for NO_LINES.
  settings.overlap_lines = parameters[kOverlapLines].Flag();
  settings.split_lines_at_breaks = parameters[kSplitLines].Flag();
  settings.include_source_fields = parameters[kSourceFields].Flag();
  return ApplyKeyword(parameters, kLineType, kServiceAreaLineKeywords, settings.line_shape, messages,
                      LineShapeCode::None);
}

}  // namespace

GPTQCreateServiceAreaLayer::GPTQCreateServiceAreaLayer(IUnknown* outer) : MakeLayerToolFor(outer, kClass, kConstants) {}

HRESULT GPTQCreateServiceAreaLayer::ApplyOwnParameters(const GPParameters& parameters, ServiceAreaSettings& settings,
                                                       IGPMessages& messages) {
  // The direction goes first because the usage of the time of day at the end is derived from
  // settings.direction.
  RETURN_IF_FAILED(ApplyKeyword(parameters, kDirection, kTravelFromToKeywords, settings.direction, messages));
  RETURN_IF_FAILED(ApplyBreakValues(parameters, settings, messages));
  RETURN_IF_FAILED(ApplyPolygonOptions(parameters, settings, messages));
  RETURN_IF_FAILED(ApplyLineOptions(parameters, settings, messages));
  // Applied here because kConstants names no position for the time of day among the common
  // parameters. The result goes to the shared settings, not to the service area settings.
  ApplyTimeOfDay(parameters[kTimeOfDay], UsageForDirection(settings.direction), SharedSettings().time);
  return S_OK;
}

void GPTQCreateServiceAreaLayer::UpdateOwnParameters(GPParameters& parameters, const SourceState& state) {
  // An empty distance means the default, as an empty keyword does.
  if (parameters[kTrimDistance].IsEmpty()) parameters[kTrimDistance].SetText(kDefaultTrimDistance);
  if (!state.network) {
    // Without a network nothing is ruled out, so all polygon types and the options listed here are
    // offered again. Only the trim distance still depends on its switch.
    RefreshPolygonTypeDomain(parameters[kPolygonType], true);
    Enable(parameters, {kMerge, kNesting, kTrim, kLineType, kOverlapLines, kSplitLines, kSourceFields}, true);
    parameters[kTrimDistance].enabled = parameters[kTrim].Flag();
    return;
  }
  if (state.source_altered) {
    // The chosen names belong to the former network, so they are cleared if UpdatesValues() holds.
    // The list is then validated against the edge sources of the new one.
    if (UpdatesValues()) parameters[kExcludedSources].SetText({});
    ValidateParameterListItems(parameters, kExcludedSources, GetEdgeSourceNameList(*state.network));
  }

  // Breaks that were only proposed follow the impedance: five minutes must not turn into five meters.
  GPParameter& breaks = parameters[kBreaks];
  // Both tests are needed: altered protects a text the user entered even if it equals the
  // proposal, and the comparison protects a text that differs without being marked. An untouched
  // proposal of "5 10 15" is replaced by the defaults for the current impedance, while "5 10 20"
  // is only normalized.
  if (breaks.IsEmpty() || (!breaks.altered && breaks.Text() == proposed_breaks_)) {
    // Remembered so that the next update can recognize this text as a proposal.
    proposed_breaks_ = GetDefaultBreakValues(*state.network, parameters[kImpedance].Text());
    breaks.SetText(proposed_breaks_);
  } else {
    NormalizeBreakValues(breaks);
  }
  EnableOutputOptions(parameters, state.source_altered);
}

void GPTQCreateServiceAreaLayer::CheckOwnParameters(const GPParameters& parameters, IGPMessages& messages) {
  // After an error this holds only the values that precede the bad item.
  std::vector<BreakValue> breaks;
  if (const GPMessage problem = ReadBreakValues(parameters[kBreaks].Text(), &breaks); problem.IsError())
    messages.Replace(kBreaks, problem);
  // A comma is read as a decimal point, so "5,10" is one value; the user who meant two is told.
  const auto with_comma =
      std::ranges::find_if(breaks, [](const BreakValue& each) { return each.as_typed.find(u',') != String::npos; });
  // Left out if messages already holds an error, whichever parameter it belongs to. For "5,10" the
  // warning puts the typed text beside the number 5.1.
  if (with_comma != breaks.end() && !messages.HasError())
    messages.SetWarningParameter(kBreaks, message::kBreakWithComma,
                                 {with_comma->as_typed, ToString(with_comma->number)});

  const bool trims = parameters[kTrim].Flag();
  const String trim_keyword(kTrimKeywords.on);
  // EnableOutputOptions leaves a chosen detail, trim or line type in place when the hierarchy is
  // switched on, so the conflict is reported here. Each option is tested on its own:
  // DETAILED_POLYS, trimming and a line type together give three errors.
  if (parameters[kHierarchy].Flag(true)) {
    if (parameters[kPolygonType].Is(kDetailedPolygons))
      messages.SetBadParameter(kPolygonType, message::kNotWithHierarchy, {String(kDetailedPolygons)});
    if (trims) messages.SetBadParameter(kTrim, message::kNotWithHierarchy, {trim_keyword});
    if (!parameters[kLineType].Is(kNoLines))
      messages.SetBadParameter(kLineType, message::kNotWithHierarchy, {parameters[kLineType].Text()});
  }
  // As in ApplyPolygonOptions, the distance matters only while trimming is on. A text without a
  // linear unit is judged as a default Distance.
  if (trims && !kAboveZero.holds(parameters[kTrimDistance].LinearUnit().value_or(Distance{}).value))
    messages.SetBadParameter(kTrimDistance, message::kTrimDistanceNotPositive, {trim_keyword});
}

}  // namespace trellion
