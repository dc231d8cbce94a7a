/*
 * Declares the script evaluator for edges, which has to be compiled before it gives values and
 * keeps its input buffer between rows.
 */
#pragma once

#include <optional>
#include <vector>

#include "host/api/edge_script.h"
#include "host/network/script/script.h"
#include "platform/object.h"

namespace trellion {

class EdgeScript final : public ComObject<IEdgeScript> {
 public:
  HRESULT Compile(const NetworkAttribute& attribute, const FieldEvaluator& evaluator, const FieldDefs& fields) override;
  std::optional<double> ValueOf(const IRowBuffer& edge) override;

 private:
  std::optional<script::Script> script_;
  // The columns that the script reads: `inputs_[i]` comes from `fields_[i]`.
  std::vector<std::int32_t> fields_;
  std::vector<script::Value> inputs_;
  double value_for_null_ = 0;
  bool is_flag_ = false;
};

}  // namespace trellion
