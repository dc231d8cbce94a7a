#include "host/network/built_network.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/format.h"

namespace trellion {
namespace {

const Variant& ValueOf(const NetworkAttribute& attribute, const AttributeParameter& parameter,
                       std::span<const AttributeParameterValue> parameter_values) {
  const auto given = std::ranges::find_if(parameter_values, [&](const AttributeParameterValue& entry) {
    return entry.value.HasValue() && EqualsIgnoringCase(entry.attribute, attribute.name) &&
           EqualsIgnoringCase(entry.parameter, parameter.name);
  });
  return given == parameter_values.end() ? parameter.default_value : given->value;
}

double Apply(FunctionOperator op, double left, double right) {
  switch (op) {
    case FunctionOperator::Multiply:
      return left * right;
    case FunctionOperator::Divide:
      return left / right;
    case FunctionOperator::Add:
      return left + right;
    case FunctionOperator::Subtract:
      return left - right;
    case FunctionOperator::Less:
      return left < right;
    case FunctionOperator::LessOrEqual:
      return left <= right;
    case FunctionOperator::Equal:
      return left == right;
    case FunctionOperator::NotEqual:
      return left != right;
    case FunctionOperator::GreaterOrEqual:
      return left >= right;
    case FunctionOperator::Greater:
      break;
  }
  return left > right;
}

/// Writes the values that one function evaluator gives into the elements that it serves.
class FunctionOverlay {
 public:
  FunctionOverlay(const BuiltNetwork& network, const NetworkAttribute& attribute, const SourceEvaluator& entry,
                  std::optional<double> parameter)
      : graph_(network.Graph()),
        attribute_(attribute),
        entry_(entry),
        function_(std::get<FunctionEvaluator>(entry.evaluator)),
        source_(*network.Definition().FindSource(entry.source)),
        operand_(*network.Definition().FindAttribute(function_.attribute)),
        operands_(graph_.Attribute(static_cast<std::size_t>(network.Definition().AttributeId(function_.attribute)))),
        parameter_(parameter) {}

  void WriteInto(engine::AttributeData& data) const {
    if (source_.Element() == ElementType::Junction) {
      Fill<engine::JunctionId>(data.junctions, graph_.JunctionCount(), [&](engine::JunctionId junction) {
        return graph_.JunctionAt(junction).feature.source == source_.id;
      });
    } else if (source_.Element() == ElementType::Turn) {
      Fill<engine::TurnId>(data.turns, graph_.TurnCount(),
                           [&](engine::TurnId turn) { return graph_.TurnFeature(turn).source == source_.id; });
    } else {
      const bool along = attribute_.FindEvaluator(source_.name, EdgeDirection::Along) == &entry_.evaluator;
      const bool against = attribute_.FindEvaluator(source_.name, EdgeDirection::Against) == &entry_.evaluator;
      Fill<engine::Arc>(data.arcs, graph_.ArcCount(), [&](engine::Arc arc) {
        return (IsAlong(arc) ? along : against) && graph_.EdgeAt(EdgeOf(arc)).feature.source == source_.id;
      });
    }
  }

 private:
  template <typename Id, typename Serves>
  void Fill(std::vector<double>& column, std::size_t count, const Serves& serves) const {
    column.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (serves(static_cast<Id>(i))) column[i] = Result(operands_.Of(static_cast<Id>(i)));
    }
  }

  double Result(double operand) const {
    const bool known = parameter_ && !std::isnan(operand) && !(operand_.usage == AttributeUsage::Cost && operand < 0);
    if (!known) return ValueForNull(attribute_, source_.Element());
    return InDataType(attribute_, Apply(function_.op, operand, *parameter_));
  }

  const engine::Graph& graph_;
  const NetworkAttribute& attribute_;
  const SourceEvaluator& entry_;
  const FunctionEvaluator& function_;
  const NetworkSource& source_;
  const NetworkAttribute& operand_;
  const engine::AttributeValues& operands_;
  std::optional<double> parameter_;
};

std::shared_ptr<engine::AttributeData> CopyOf(const engine::AttributeValues& values) {
  return std::make_shared<engine::AttributeData>(
      engine::AttributeData{.arcs = {values.arcs.begin(), values.arcs.end()},
                            .junctions = {values.junctions.begin(), values.junctions.end()},
                            .turns = {values.turns.begin(), values.turns.end()}});
}

}  // namespace

HRESULT BuiltNetwork::Open(INetworkDataset& network, std::shared_ptr<const BuiltNetwork>* built) {
  ComPtr<IBuiltNetworkSource> source;
  RETURN_IF_FAILED(Query(&network, &source));
  return source->OpenBuilt(built);
}

BuiltNetwork::BuiltNetwork(NetworkDefinition definition, std::shared_ptr<const engine::Graph> graph)
    : definition_(std::move(definition)), graph_(std::move(graph)) {}

HRESULT BuiltNetwork::Values(StringView name, std::span<const AttributeParameterValue> parameter_values,
                             AttributeColumns* columns) const {
  const NetworkAttribute* attribute = definition_.FindAttribute(name);
  if (!attribute) return Failure(E_INVALIDARG, Format(u"The network has no attribute %s.", name));
  const engine::AttributeValues& stored = graph_->Attribute(static_cast<std::size_t>(definition_.AttributeId(name)));

  std::shared_ptr<engine::AttributeData> worked_out;
  for (const SourceEvaluator& entry : attribute->evaluators) {
    const auto* function = std::get_if<FunctionEvaluator>(&entry.evaluator);
    if (!function) continue;
    const Variant& value = ValueOf(*attribute, *attribute->FindParameter(function->parameter), parameter_values);
    std::optional<double> number = value.ToDouble();
    if (value.Type() == VT_BOOL) number = std::abs(*number);
    if ((value.HasValue() && !number) || (function->op == FunctionOperator::Divide && number == 0.0)) {
      return Failure(E_INVALIDARG, Format(u"The attribute %s cannot be worked out with %s = %s.", attribute->name,
                                          function->parameter, value.ToText()));
    }
    if (!worked_out) worked_out = CopyOf(stored);
    FunctionOverlay(*this, *attribute, entry, number).WriteInto(*worked_out);
  }
  *columns = {worked_out ? engine::AttributeValues{worked_out->arcs, worked_out->junctions, worked_out->turns} : stored,
              worked_out};
  return S_OK;
}

double RestrictionUsage(const NetworkAttribute& restriction,
                        std::span<const AttributeParameterValue> parameter_values) {
  const auto usage = std::ranges::find(restriction.parameters, ParameterUsage::Restriction, &AttributeParameter::usage);
  if (usage == restriction.parameters.end()) return kProhibited;
  const Variant& value = ValueOf(restriction, *usage, parameter_values);
  const double factor = kRestrictionUsageKeywords.Find(value.Text()).value_or(value.ToDouble().value_or(kProhibited));
  return factor > 0 ? factor : kProhibited;
}

}  // namespace trellion
