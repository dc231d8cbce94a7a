#pragma once

#include <optional>
#include <vector>

#include "host/api/edge_script.h"
#include "src/dissolve/run/comparator_list.h"

namespace trellion::dissolve {

/// Comparators see fields, not what evaluators make of them. Adding up the field of `100 / [Speed]` would change that
/// cost, and turning a street round would turn `[Oneway] = "yes"` with it. This check runs the evaluators to find out.
class AttributeCheck {
 public:
  /// It will be given rows of `edges`.
  HRESULT Open(const NetworkDefinition& network, const IFeatureClass& edges);

  /// Whether, in both directions, `merged` costs what the two edges do together and is like them in all else.
  bool Allows(const ComparedEdge& a, const ComparedEdge& b, const IRowBuffer& merged);

  /// Warns of each attribute that has kept edges apart.
  void Report(IGPMessages& messages) const;

 private:
  /// Where an attribute's values for one direction come from.
  struct Supply {
    ComPtr<IEdgeScript> script = {};
    double constant = 0;

    HRESULT Open(const NetworkAttribute& attribute, const Evaluator* evaluator, const FieldDefs& fields);
    std::optional<double> ValueOf(const IRowBuffer& row) const { return script ? script->ValueOf(row) : constant; }
  };

  struct Attribute {
    String name;
    bool adds_up = false;
    Supply along = {};
    Supply against = {};
    bool has_refused = false;

    bool IsKept(const ComparedEdge& a, const ComparedEdge& b, const IRowBuffer& merged, bool forward) const;
  };

  std::vector<Attribute> attributes_;
};

}  // namespace trellion::dissolve
