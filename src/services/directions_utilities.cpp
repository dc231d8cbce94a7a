#include "src/services/directions_utilities.h"

#include <algorithm>

#include "src/framework/directions_classes.h"
#include "src/framework/directions_features.h"
#include "src/framework/layer_solve.h"
#include "src/framework/output_classes.h"
#include "src/services/archive/archive_writer.h"
#include "src/services/route_data/route_data_archive.h"
#include "src/services/route_data/route_data_writer.h"

namespace trellion {
namespace {

StringArray WithCurrentFirst(StringArray items, const String& current) {
  const auto found = std::ranges::find_if(items, [&](const String& item) { return EqualsIgnoringCase(item, current); });
  if (found == items.end() || found == items.begin()) return items;
  items.erase(found);
  items.insert(items.begin(), current);
  return items;
}

HRESULT OpenRoutes(INetworkContext& context, ComPtr<ITable>* routes) {
  const bool to_facilities = context.Solver()->Kind() == AnalysisKind::ClosestFacility;
  return context.OpenClass(to_facilities ? analysis_class::kClosestFacilityRoutes : analysis_class::kRoutes, routes);
}

HRESULT SolveAnalysisLayer(IAnalysisContext& analysis, INetworkContext& context, IGPMessages& messages) {
  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(analysis.OpenHome(&home));
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*home));
  RETURN_IF_FAILED(context.Solver()->Solve(context, &messages, nullptr, nullptr));
  return edits.Save();
}

/// The fields of the output, and the context that holds the routes.
HRESULT PrepareDirectionsOutput(IAnalysisContext* analysis, bool schema_only, IGPMessages& messages, FieldDefs* fields,
                                ComPtr<INetworkContext>* context) {
  if (!analysis) return Failure(E_INVALIDARG, u"Directions need an analysis layer.");
  RETURN_IF_FAILED(analysis->OpenContext(context));
  INetworkContext& own = **context;
  if (!own.DirectionsAgent()) return Failure(E_UNEXPECTED, u"This kind of analysis has no routes.");

  if (!schema_only) {
    const auto* const fleet = SettingsOf<VehicleRoutingSettings>(*own.Solver());
    if (fleet && fleet->line_shape == LineShapeCode::None)
      return Failure(E_INVALIDARG, u"Directions need route lines.");
    if (!own.NetworkElement()->Definition().directions)
      return Failure(E_UNEXPECTED, u"The network has no directions settings.");
    if (!IsLayerSolved(*analysis)) RETURN_IF_FAILED(SolveAnalysisLayer(*analysis, own, messages));
    *context = EffectiveContext(own);
    if (!*context) return E_UNEXPECTED;
  }
  ComPtr<ITable> routes;
  RETURN_IF_FAILED(OpenRoutes(**context, &routes));
  *fields = CreateDirectionsFields();
  return CopyShapeFieldGeometryDef(*fields, *routes);
}

HRESULT ReplaceFeatureClass(StringView path, const FieldDefs& fields, ISpatialReference* reference,
                            IGPMessages& messages, ComPtr<ITable>* table) {
  const auto utilities = Create<IGPUtilities>(clsid::kGPUtilities);
  const auto output = Create<IGPValue>(clsid::kDEFeatureClass);
  if (!utilities || !output || path.empty()) return E_UNEXPECTED;
  As<IDataElement>(output)->SetCatalogPath(path);
  if (const HRESULT cleared = utilities->DeleteOutput(*output, true); FAILED(cleared)) {
    messages.AddError(message::kOutputExists, {String(path)});
    return As<IGPMessageReporter>(utilities)->ReportError(cleared, messages, true);
  }
  return CreateOutputClass(*output, fields, reference, table);
}

}  // namespace

HRESULT GPTQDirectionsUtilities::GetDirectionsLanguagesAndStyles(IDENetworkDataset* network, StringArray* languages,
                                                                 StringArray* style_names) {
  for (StringArray* list : {languages, style_names}) {
    if (list) list->clear();
  }
  if (!network) return E_INVALIDARG;
  if (!languages && !style_names) return S_FALSE;
  ComPtr<IDirectionsAgent> agent;
  RETURN_IF_FAILED(CreateStandaloneDirectionsAgent(network->Definition(), &agent));
  if (languages) *languages = WithCurrentFirst(agent->SupportedLanguages(), agent->Settings().language);
  if (style_names) *style_names = WithCurrentFirst(agent->StyleNames(), agent->Settings().style_name);
  return S_OK;
}

HRESULT GPTQDirectionsUtilities::WriteDirections(IUnknown* layer, StringView path, bool schema_only, StringView,
                                                 ITrackCancel* cancel, IGPMessages* messages,
                                                 ComPtr<IFeatureClass>* directions) {
  RETURN_IF_FAILED(Return(directions, nullptr));
  const ComPtr<IGPMessages> sink = messages ? messages : CreateMessages();
  const auto analysis = As<IAnalysisContext>(layer);
  FieldDefs fields;
  ComPtr<INetworkContext> routes;
  const HRESULT prepared = PrepareDirectionsOutput(analysis.Get(), schema_only, *sink, &fields, &routes);
  if (FAILED(prepared)) return Failure(E_UNEXPECTED, TakeErrorInfo(prepared));

  DirectionsTexts texts;
  ComPtr<ISpatialReference> reference;
  RETURN_IF_FAILED(GetDirectionsAgentSettings(*analysis, /*choose_style=*/false, &texts, &reference));
  ComPtr<ITable> table;
  RETURN_IF_FAILED(ReplaceFeatureClass(path, fields, reference.Get(), *sink, &table));
  if (!schema_only) RETURN_IF_FAILED(WriteDirectionsFeatures(*routes, *table, reference.Get(), texts, cancel, *sink));
  return Query(table, directions);
}

HRESULT GPTQDirectionsUtilities::WriteRouteData(IUnknown* layer, StringView path, bool overwrite,
                                                StringView travel_mode, ISpatialReference* reference,
                                                bool populate_directions, ITrackCancel* cancel, IGPMessages* messages) {
  const auto analysis = As<IAnalysisContext>(layer);
  if (!analysis || !IsValueTwoOrFour(*analysis))
    return Failure(E_INVALIDARG, u"Route data is saved from a route or closest-facility layer.");
  ComPtr<INetworkContext> context;
  if (const HRESULT opened = analysis->OpenContext(&context); FAILED(opened))
    return Failure(E_UNEXPECTED, TakeErrorInfo(opened));
  ComPtr<ITable> routes;
  std::int32_t route_count = 0;
  RETURN_IF_FAILED(OpenRoutes(*context, &routes));
  RETURN_IF_FAILED(routes->RowCount({}, &route_count));
  if (route_count == 0) return Failure(kNoRoutes, analysis->Name() + u" has no routes. Solve it first.");

  const ComPtr<IGPMessages> sink = messages ? messages : CreateMessages();
  const auto fill = [&](IWorkspace& workspace) {
    return RouteDataWriter(*context, workspace, travel_mode, reference)
        .Write(populate_directions, cancel, *sink, analysis.Get());
  };
  return WriteGeodatabaseArchive(path, overwrite, fill, vumoSevenZip::PackFolderToZip, *sink);
}

}  // namespace trellion
