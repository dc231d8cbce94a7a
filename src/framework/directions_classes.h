#pragma once

#include "host/api/analysis_layer.h"

// The three classes in which a route or closest-facility layer keeps its directions.
namespace trellion {

/// Whether the layer is of one of those two kinds.
bool IsValueTwoOrFour(const IAnalysisContext& analysis);

struct DirectionsOutputNames {
  ComPtr<IFeatureDataset> container;
  String points;
  String lines;
  String table;
};

/// They are named for the layer's own feature dataset, so no two layers share them.
HRESULT GetDirectionsOutputNames(IAnalysisContext& analysis, DirectionsOutputNames* names);

/// S_FALSE, and nothing made, for a network without directions.
HRESULT CreateDirectionsOutputClasses(IAnalysisContext& analysis);

/// Each is null when it has not been made.
struct DirectionsClasses {
  ComPtr<ITable> points;
  ComPtr<ITable> lines;
  ComPtr<ITable> table;
};

HRESULT OpenDirectionsClasses(IAnalysisContext& analysis, DirectionsClasses* classes);

/// Leaves the three classes there and empty. S_FALSE for a network without directions.
HRESULT PrepareDirectionsClasses(IAnalysisContext& analysis);

/// Fills them from the layer's latest result, in the style that suits its travel mode.
HRESULT GenerateLayerDirections(IAnalysisContext& analysis, ITrackCancel* cancel);

}  // namespace trellion
