/*
 * Works out an attribute's value for an edge from a field evaluator's script: `Compile` binds the
 * script's field names to columns, and `ValueOf` then runs it on a row, with the inputs in that
 * same order.
 */
#include "host/network/edge_script.h"

#include "host/network/attribute_values.h"

namespace trellion {

HRESULT EdgeScript::Compile(const NetworkAttribute& attribute, const FieldEvaluator& evaluator,
                            const FieldDefs& fields) {
  value_for_null_ = ValueForNull(attribute, ElementType::Edge);
  is_flag_ = attribute.data_type == AttributeDataType::Boolean;
  fields_.clear();
  try {
    script_.emplace(evaluator.pre_logic, evaluator.expression, [&](const String& name) {
      // The column is stored before it is tested. The script gets its index, where `ValueOf` later
      // puts the field's value.
      if (fields_.emplace_back(fields.Find(name)) == kNoField)
        throw script::Error{Concat(u"there is no field [", name, u"]")};
      return fields_.size() - 1;
    });
    return S_OK;
  } catch (const script::Error& error) {
    return Failure(E_FAIL, Concat(u"The evaluator of the attribute ", attribute.name, u" fails: ", error.message));
  }
}

std::optional<double> EdgeScript::ValueOf(const IRowBuffer& edge) {
  // Also the case after a failed `Compile`, since `emplace` leaves the optional empty when the
  // constructor throws.
  if (!script_) return std::nullopt;
  inputs_.clear();
  for (const std::int32_t field : fields_) inputs_.push_back(script::ValueOf(edge.Value(field)));
  try {
    const script::Value value = script_->Run(inputs_);
    if (script::IsNull(value)) return value_for_null_;
    return is_flag_ ? script::IsTrue(value) : script::ToNumber(value);
  } catch (const script::Error&) {
    return std::nullopt;
  }
}

}  // namespace trellion
