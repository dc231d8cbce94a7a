#pragma once

#include <span>

#include "src/dissolve/run/input_network.h"

namespace trellion::dissolve {

/// The object ID, the shape, the fields at the positions `owned`, and the length. All others are dropped.
HRESULT BuildDissolvedFields(const InputNetwork& input, std::span<const std::int32_t> owned, IGPMessages& messages,
                             FieldDefs* fields);

FieldDefs OverrideFields(const FieldDefs& dissolved_fields);

/// The change log has a row for each input edge, which gives its place in the dissolved edge that contains it.
enum ChangeLogField : std::int32_t { kOriginalId = 1, kDissolvedId, kOriginalFrom, kOriginalTo };
FieldDefs ChangeLogFields();

/// Where an input edge's first and last vertex lie, as shares of its dissolved edge's length.
struct Placement {
  ObjectId original = 0;
  ObjectId dissolved = 0;
  double from = 0;
  double to = 1;

  bool IsReversed() const { return from > to; }
};

}  // namespace trellion::dissolve
