#include "host/network/builder/source_evaluators.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "host/network/attribute_values.h"
#include "platform/format.h"

namespace trellion {

HRESULT SourceEvaluators::Prepare(INetworkDataset& network, const FieldDefs& fields) {
  for (const NetworkAttribute& attribute : definition_.attributes) {
    const Evaluator* along = attribute.FindEvaluator(source_.name, EdgeDirection::Along);
    const Evaluator* against = attribute.FindEvaluator(source_.name, EdgeDirection::Against);
    auto& [along_supply, against_supply] = supplies_.emplace_back();
    RETURN_IF_FAILED(PrepareSupply(network, fields, attribute, along, &along_supply));
    against_supply = along_supply;
    if (against != along) RETURN_IF_FAILED(PrepareSupply(network, fields, attribute, against, &against_supply));
  }
  script_inputs_.resize(script_fields_.size());
  return S_OK;
}

HRESULT SourceEvaluators::Evaluate(IRow& feature, BuildLog& log) {
  const ObjectId id = feature.Id();
  features_.push_back(id);
  ReadInputs(feature, script_inputs_);
  for (Column& column : columns_) RETURN_IF_FAILED(Evaluate(column, &feature, id, script_inputs_, log));
  return S_OK;
}

bool SourceEvaluators::NeedsFeatures() const {
  return std::ranges::any_of(columns_, [](const Column& column) { return column.object != nullptr; });
}

void SourceEvaluators::ReadInputs(const IRow& feature, std::span<script::Value> inputs) const {
  std::ranges::transform(script_fields_, inputs.begin(),
                         [&](std::int32_t field) { return script::ValueOf(feature.Value(field)); });
}

HRESULT SourceEvaluators::Evaluate(ObjectId feature, std::span<const script::Value> inputs, BuildLog& log) {
  features_.push_back(feature);
  for (Column& column : columns_) RETURN_IF_FAILED(Evaluate(column, nullptr, feature, inputs, log));
  return S_OK;
}

double SourceEvaluators::Value(std::size_t attribute, EdgeDirection direction, ObjectId feature) {
  const Supply& supply = supplies_[attribute][direction == EdgeDirection::Against ? 1 : 0];
  if (!supply.column) return supply.constant;

  // Elements ask in the order of their features, so the search is a step or two.
  if (feature < features_[last_found_]) last_found_ = 0;
  while (features_[last_found_] != feature) ++last_found_;
  return columns_[*supply.column].values[last_found_];
}

void SourceEvaluators::ForgetValues() {
  for (Column& column : columns_) column.values = std::vector<double>();
  features_ = std::vector<ObjectId>();
  last_found_ = 0;
}

HRESULT SourceEvaluators::PrepareSupply(INetworkDataset& network, const FieldDefs& fields,
                                        const NetworkAttribute& attribute, const Evaluator* evaluator, Supply* supply) {
  const auto constant = [&](double value) { return Return(supply, Supply{InDataType(attribute, value)}); };
  if (!evaluator) return constant(attribute.DefaultFor(source_.Element()));
  if (const auto* given = std::get_if<ConstantEvaluator>(evaluator)) return constant(given->value);
  if (std::holds_alternative<FunctionEvaluator>(*evaluator)) return constant(0);

  *supply = {.column = columns_.size()};
  Column& column = columns_.emplace_back(Column{&attribute});
  if (const auto* script = std::get_if<FieldEvaluator>(evaluator)) return Compile(*script, fields, column);
  return SetUp(*std::get<ComPtr<INetworkEvaluator>>(*evaluator), network, fields, column);
}

HRESULT SourceEvaluators::Compile(const FieldEvaluator& evaluator, const FieldDefs& fields, Column& column) {
  const auto bind_field = [&](const String& name) -> std::size_t {
    const std::int32_t field = fields.Find(name);
    if (field == kNoField) throw script::Error{Format(u"there is no field [%s]", name)};
    if (fields[field].type == FieldType::Geometry || fields[field].type == FieldType::Blob) {
      throw script::Error{Format(u"the field [%s] holds neither numbers nor text", name)};
    }
    const auto known = std::ranges::find(script_fields_, field);
    if (known != script_fields_.end()) return static_cast<std::size_t>(known - script_fields_.begin());
    required_fields_.push_back(fields[field].name);
    script_fields_.push_back(field);
    return script_fields_.size() - 1;
  };
  try {
    column.script.emplace(evaluator.pre_logic, evaluator.expression, bind_field);
    return S_OK;
  } catch (const script::Error& error) {
    return Fail(column, error, std::nullopt);
  }
}

HRESULT SourceEvaluators::SetUp(INetworkEvaluator& evaluator, INetworkDataset& network, const FieldDefs& fields,
                                Column& column) {
  RETURN_IF_FAILED(Query(&evaluator, &column.object));
  bool supported = false;
  RETURN_IF_FAILED(column.object->SupportsSource(&source_, column.attribute, &supported));
  if (!supported) return Fail(column, {u"it does not serve this kind of source"}, std::nullopt);
  if (const HRESULT result = column.object->Initialize(&network, &source_, column.attribute); FAILED(result)) {
    return Fail(column, {DescribeFailure(result)}, std::nullopt);
  }

  StringArray names;
  if (const auto knows_fields = As<INetworkEvaluator2>(&evaluator)) {
    RETURN_IF_FAILED(knows_fields->get_RequiredFieldNames(&names));
  } else {
    for (const FieldDef& field : fields) names.push_back(field.name);
  }
  required_fields_.insert(required_fields_.end(), names.begin(), names.end());
  return S_OK;
}

HRESULT SourceEvaluators::Evaluate(Column& column, IRow* feature, ObjectId id, std::span<const script::Value> inputs,
                                   BuildLog& log) {
  const NetworkAttribute& attribute = *column.attribute;
  Variant answer;
  if (const HRESULT result = column.object ? column.object->QueryValue(feature, &answer) : S_OK; FAILED(result)) {
    return Fail(column, {DescribeFailure(result)}, id);
  }
  try {
    const script::Value value = column.script ? column.script->Run(inputs) : script::ValueOf(answer);
    if (script::IsNull(value)) {
      column.values.push_back(ValueForNull(attribute, source_.Element()));
      if (column.values.back() != kImpassable) return S_OK;
      log.Add({source_.id, id}, Format(u"The cost %s is null, so the edge cannot be travelled.", attribute.name));
    } else {
      const bool is_flag = attribute.data_type == AttributeDataType::Boolean;
      column.values.push_back(InDataType(attribute, is_flag ? script::IsTrue(value) : script::ToNumber(value)));
    }
    return S_OK;
  } catch (const script::Error& error) {
    return Fail(column, error, id);
  }
}

HRESULT SourceEvaluators::Fail(const Column& column, const script::Error& error,
                               std::optional<ObjectId> feature) const {
  String text = Format(u"The evaluator of the attribute %s fails for %s", column.attribute->name, source_.name);
  if (feature) text += Format(u", feature %d", *feature);
  if (error.line > 0) text += Format(u", in line %d of its script", error.line);
  if (error.line == script::Error::kInExpression) text += u", in its expression";
  return Failure(E_FAIL, Concat(text, u": ", error.message, error.message.ends_with(u'.') ? u"" : u"."));
}

}  // namespace trellion
