#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/api/network_dataset.h"
#include "host/api/network_definition.h"
#include "host/api/tables.h"
#include "host/network/builder/build_log.h"
#include "host/network/script/script.h"

namespace trellion {

/// Runs the evaluators of all attributes over the features of one source, and keeps the values.
class SourceEvaluators {
 public:
  SourceEvaluators(const NetworkDefinition& definition, const NetworkSource& source)
      : definition_(definition), source_(source) {}

  /// Compiles the scripts against the source's fields and sets up the COM evaluators.
  HRESULT Prepare(INetworkDataset& network, const FieldDefs& fields);
  /// The fields that `Evaluate` reads.
  const StringArray& RequiredFields() const { return required_fields_; }

  /// The features must come in order of object ID.
  HRESULT Evaluate(IRow& feature, BuildLog& log);

  /// Whether an evaluator object needs each feature itself. Scripts alone need only the values of their fields, which
  /// may then be read on one thread and evaluated on another.
  bool NeedsFeatures() const;
  std::size_t InputCount() const { return script_fields_.size(); }
  /// The values of the fields that the scripts read, `InputCount` of them.
  void ReadInputs(const IRow& feature, std::span<script::Value> inputs) const;
  /// The same as `Evaluate`, from what `ReadInputs` gave, where no evaluator needs the feature.
  HRESULT Evaluate(ObjectId feature, std::span<const script::Value> inputs, BuildLog& log);
  /// The value of a whole feature that was evaluated. Function evaluators, which wait for a solve, give 0.
  double Value(std::size_t attribute, EdgeDirection direction, ObjectId feature);
  /// Frees the values, once they have all been taken.
  void ForgetValues();

 private:
  /// An evaluator that reads the features, and its value for each.
  struct Column {
    const NetworkAttribute* attribute = nullptr;
    std::optional<script::Script> script = {};
    ComPtr<INetworkEvaluatorSetup> object = {};
    std::vector<double> values = {};
  };

  /// Where the values of one attribute in one direction come from.
  struct Supply {
    double constant = 0;
    std::optional<std::size_t> column = {};
  };

  HRESULT PrepareSupply(INetworkDataset& network, const FieldDefs& fields, const NetworkAttribute& attribute,
                        const Evaluator* evaluator, Supply* supply);
  HRESULT Compile(const FieldEvaluator& evaluator, const FieldDefs& fields, Column& column);
  HRESULT SetUp(INetworkEvaluator& evaluator, INetworkDataset& network, const FieldDefs& fields, Column& column);
  HRESULT Evaluate(Column& column, IRow* feature, ObjectId id, std::span<const script::Value> inputs, BuildLog& log);
  HRESULT Fail(const Column& column, const script::Error& error, std::optional<ObjectId> feature) const;

  const NetworkDefinition& definition_;
  const NetworkSource& source_;
  std::vector<std::array<Supply, 2>> supplies_;  ///< For each attribute: along, against.
  std::vector<Column> columns_;
  StringArray required_fields_;
  std::vector<std::int32_t> script_fields_;
  std::vector<script::Value> script_inputs_;
  std::vector<ObjectId> features_;
  std::size_t last_found_ = 0;
};

}  // namespace trellion
