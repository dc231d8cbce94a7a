#pragma once

#include <memory>
#include <optional>

#include "engine/graph/line_match.h"
#include "host/api/network_definition.h"
#include "host/api/turn_description.h"
#include "host/api/turn_matcher.h"
#include "platform/object.h"

namespace trellion {

/// Works on a throw-away graph from the builder, so edges connect here exactly as they will in the next build.
class TurnGeometryMatcher final : public ComObject<ITurnMatcher> {
 public:
  HRESULT Prepare(IFeatureClass& turns) override;
  HRESULT Match(IGeometry* line, IRowBuffer& turn) override;

 private:
  TurnEdge Reference(const engine::LineMatch::Run& run, bool is_first) const;

  NetworkDefinition definition_;
  std::optional<TurnDescription> description_;
  std::shared_ptr<const engine::Graph> graph_;
  std::optional<engine::SpatialQueries> queries_;
  double radius_ = 0;
};

}  // namespace trellion
