#pragma once

#include "src/framework/directions_settings.h"

// Directions as one feature class of a tool's own, with a row for each instruction, note and event.
namespace trellion {

FieldDefs CreateDirectionsFields();

/// Gives the field "Shape" the geometry definition that it has in `source`.
HRESULT CopyShapeFieldGeometryDef(FieldDefs& fields, const ITable& source);

/// Applies `texts` to the agent of a solved context and writes the directions of all its routes into a class that has
/// the fields above. `reference` may be null. The rows written before a failure stay.
HRESULT WriteDirectionsFeatures(INetworkContext& context, ITable& output, ISpatialReference* reference,
                                const DirectionsTexts& texts, ITrackCancel* cancel, IGPMessages& messages);

}  // namespace trellion
