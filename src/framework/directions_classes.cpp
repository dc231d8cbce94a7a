/*
 * Creates, opens, empties and fills the point, line and table classes that hold a layer's
 * directions. Creating and opening both take the names from GetDirectionsOutputNames, so they
 * agree on where the classes are. PrepareDirectionsClasses has to come before
 * GenerateLayerDirections, which fails with E_UNEXPECTED when one of the three is absent. S_FALSE
 * is handed up as the sign of a network without directions.
 */
#include "src/framework/directions_classes.h"

#include "host/api/directions.h"
#include "platform/format.h"
#include "src/framework/directions_settings.h"

namespace trellion {
namespace {

// A missing class gives S_OK and a null table, so callers must look at the pointer. Other failures
// are passed on.
HRESULT OpenIfPresent(IFeatureDataset& container, const String& name, ComPtr<ITable>* table) {
  table->Reset();
  const HRESULT result = container.OpenTable(name, table);
  return result == data_error::kNotFound ? S_OK : result;
}

}  // namespace

bool IsValueTwoOrFour(const IAnalysisContext& analysis) {
  return analysis.Kind() == AnalysisKind::Route || analysis.Kind() == AnalysisKind::ClosestFacility;
}

HRESULT GetDirectionsOutputNames(IAnalysisContext& analysis, DirectionsOutputNames* names) {
  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(analysis.OpenHome(&home));
  const String name = home->Name();
  // A home named "Route1" gives Route1_DirectionPoints, Route1_DirectionLines and
  // Route1_Directions.
  return Return(names, DirectionsOutputNames{home, Format(u"%s_DirectionPoints", name),
                                             Format(u"%s_DirectionLines", name), Format(u"%s_Directions", name)});
}

HRESULT CreateDirectionsOutputClasses(IAnalysisContext& analysis) {
  const auto feature_writer = Create<IDirectionsFeatureWriter>(clsid::kDirectionsFeatureWriter);
  const auto table_writer = Create<IDirectionsTableWriter>(clsid::kDirectionsTableWriter);
  if (!feature_writer || !table_writer) return E_UNEXPECTED;
  ComPtr<INetworkContext> context;
  RETURN_IF_FAILED(analysis.OpenContext(&context));

  DirectionsFeatureJob job;
  const HRESULT prepared = feature_writer->Prepare(*context, &job);
  // Tested ahead of the general check, so that the caller gets S_FALSE, and before anything is
  // created, so that the dataset stays as it was.
  if (prepared == kNoDirectionsSupport) return S_FALSE;
  RETURN_IF_FAILED(prepared);

  DirectionsOutputNames names;
  RETURN_IF_FAILED(GetDirectionsOutputNames(analysis, &names));
  RETURN_IF_FAILED(feature_writer->CreateClasses(*names.container, names.points, names.lines, &job));
  ComPtr<ITable> table;
  return table_writer->CreateTable(*names.container, names.table, &table);
}

HRESULT OpenDirectionsClasses(IAnalysisContext& analysis, DirectionsClasses* classes) {
  DirectionsOutputNames names;
  RETURN_IF_FAILED(GetDirectionsOutputNames(analysis, &names));
  RETURN_IF_FAILED(OpenIfPresent(*names.container, names.points, &classes->points));
  RETURN_IF_FAILED(OpenIfPresent(*names.container, names.lines, &classes->lines));
  return OpenIfPresent(*names.container, names.table, &classes->table);
}

HRESULT PrepareDirectionsClasses(IAnalysisContext& analysis) {
  DirectionsClasses classes;
  RETURN_IF_FAILED(OpenDirectionsClasses(analysis, &classes));
  const bool complete = classes.points && classes.lines && classes.table;
  for (const ComPtr<ITable>& table : {classes.points, classes.lines, classes.table}) {
    // Three classes are emptied in place. If only some are there, say points and lines without the
    // table, those are deleted, so that creating the full set does not run into their names.
    if (table) RETURN_IF_FAILED(complete ? table->Truncate() : table->Delete());
  }
  return complete ? S_OK : CreateDirectionsOutputClasses(analysis);
}

HRESULT GenerateLayerDirections(IAnalysisContext& analysis, ITrackCancel* cancel) {
  const auto feature_writer = Create<IDirectionsFeatureWriter>(clsid::kDirectionsFeatureWriter);
  const auto table_writer = Create<IDirectionsTableWriter>(clsid::kDirectionsTableWriter);
  ComPtr<INetworkContext> context;
  DirectionsClasses classes;
  RETURN_IF_FAILED(analysis.OpenContext(&context));
  RETURN_IF_FAILED(OpenDirectionsClasses(analysis, &classes));
  if (!feature_writer || !table_writer || !classes.points || !classes.lines || !classes.table) return E_UNEXPECTED;

  DirectionsFeatureJob job;
  const HRESULT prepared = feature_writer->Prepare(*context, &job);
  if (prepared == kNoDirectionsSupport) return S_FALSE;
  RETURN_IF_FAILED(prepared);
  // The job is pointed at the existing classes, where CreateDirectionsOutputClasses lets the
  // writer make them.
  job.points = classes.points;
  job.lines = classes.lines;
  // The style goes into the job's settings, so it must be chosen before the job is handed to
  // Generate.
  RETURN_IF_FAILED(ChooseDirectionsStyle(analysis, &job.settings.style_name));
  RETURN_IF_FAILED(feature_writer->Generate(job, cancel));
  // The table writer is given the points class, which the call above has just filled, so the two
  // cannot change places.
  return table_writer->Generate(*classes.points, *classes.table, cancel);
}

}  // namespace trellion
