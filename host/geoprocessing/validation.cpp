#include "host/geoprocessing/validation.h"

#include <algorithm>

#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/session.h"

namespace trellion {
namespace {

GPMessage CheckPresence(const GPParameter& parameter) {
  if (parameter.kind != ParameterKind::Required) return {};
  return GPMessage::Error(message::kValueRequired, {parameter.display_name});
}

GPMessage CheckField(const GPParameters& parameters, const GPParameter& field) {
  const GPParameter* owner = field.dependencies.empty() ? nullptr : FindParameter(parameters, field.dependencies[0]);
  if (!owner) return {};
  const auto table = As<IDETable>(OwnElement(*owner->value));
  if (!table) return {};

  const std::int32_t index = table->Fields().Find(field.Text());
  if (index == kNoField) return GPMessage::Error(message::kFieldNotFound, {field.Text()});
  const std::vector<FieldType>& types = field.domain.field_types;
  const FieldType type = table->Fields()[index].type;
  if (types.empty() || std::ranges::count(types, type)) return {};
  return GPMessage::Error(message::kWrongFieldType, {field.Text(), String(FieldTypeName(type))});
}

GPMessage CheckOutput(const GPParameter& output, bool overwrite) {
  if (LacksValue(output)) return CheckPresence(output);
  if (GPMessage problem = output.type->ValidateValue(*output.value, &output.domain); problem.IsError()) return problem;
  // A new layer may well be called after the dataset that it shows.
  const bool exists =
      As<IGPLayer>(output.value) ? Session::Current().Map().Has(output.Text()) : DataExists(*output.value);
  return exists && !overwrite ? GPMessage::Error(message::kOutputExists, {output.Text()}) : GPMessage();
}

void RespellKeyword(IGPValue& value, const GPDomain& domain) {
  const auto text = As<IGPString>(&value);
  if (const String* keyword = text ? domain.FindKeyword(text->Value()) : nullptr) text->SetValue(*keyword);
  if (const auto list = As<IGPMultiValue>(&value))
    for (const auto& member : list->Values()) RespellKeyword(*member, domain);
}

}  // namespace

bool LacksValue(const GPParameter& parameter) {
  const auto rows = parameter.Get<IGPRecordSet>();
  std::int32_t count = 0;
  return parameter.IsEmpty() ||
         (rows && parameter.Text().empty() && SUCCEEDED((*rows)->RowCount({}, &count)) && count == 0);
}

GPMessage CheckInput(const GPParameters& parameters, const GPParameter& input) {
  if (LacksValue(input)) return CheckPresence(input);
  ComPtr<IGPValue> decoded;
  if (const HRESULT result = DecodeData(*input.value, &decoded); FAILED(result)) {
    GPMessage missing = NotAvailable(input.display_name, input.Text(), result);
    const String note = missing.code == message::kDoesNotExist ? MissingPlaceNote(input) : u"";
    if (!note.empty()) missing.text = MessageText(missing.code, missing.inserts) + note;
    return missing;
  }
  if (GPMessage problem = input.type->ValidateValue(*decoded, &input.domain); !problem.IsEmpty()) return problem;
  return As<IGPField>(decoded) ? CheckField(parameters, input) : GPMessage();
}

void CheckParameters(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                     IGPMessages& messages) {
  for (std::int32_t index = 0; index < std::ssize(parameters); ++index) {
    const GPParameter& parameter = parameters[static_cast<std::size_t>(index)];
    if (!parameter.enabled || parameter.kind == ParameterKind::Derived) continue;
    if (update_values) RespellKeyword(*parameter.value, parameter.domain);
    const GPMessage finding = parameter.direction == ParameterDirection::Input
                                  ? CheckInput(parameters, parameter)
                                  : CheckOutput(parameter, environment.GetOverwriteOutputs());
    if (finding.severity != Severity::Info) messages.Replace(index, finding);
  }
}

}  // namespace trellion
