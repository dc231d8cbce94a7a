#include "src/netdataset/turns/increase_maximum_edges.h"

namespace trellion {
namespace {

enum Parameter { kInput, kMaxEdges, kOutput };

constexpr ParameterRow kParameters[] = {
    turn_parameter::kInput,
    turn_parameter::kMaxEdges.AsRequired().Default({}),
    turn_parameter::kChangedOutput,
};

/// The mistyped field of a further edge that the input already has; null when there is none.
const FieldDef* FindMistypedField(const FieldDefs& fields, const GPParameter& max_edges) {
  return TurnDescription::MistypedEdgeField(fields, max_edges.Long().value_or(0));
}

}  // namespace

GPTQIncreaseMaximumEdges::GPTQIncreaseMaximumEdges(IUnknown* outer)
    : TurnTool(outer, kClass, u"IncreaseMaximumEdges", Packed<kParameters>) {}

HRESULT GPTQIncreaseMaximumEdges::Validate(GPParameters& parameters, bool update_values,
                                           IGPEnvironmentManager& environment, IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  const std::int32_t current = CheckTurnClass(parameters, kInput, messages);
  std::int32_t least = TurnDescription::kFewestEdges;
  if (current >= kMostEdges) {
    messages.BadParameter(kInput, LoadText(text::kInputTurnClass), Format(text::kBelowTheMaximum, kMostEdges));
    // A host that keeps one message to a parameter shows only this one.
    messages.SetBadParameter(kInput, message::kTurnsAtMostEdges);
  } else if (current > 0) {
    least = current + 1;
    if (update_values && parameters[kMaxEdges].IsEmpty()) {
      messages.ClearParameterMessage(kMaxEdges);
      parameters[kMaxEdges].Set<IGPLong>(least);
    }
  }
  CheckEdgeCount(parameters, kMaxEdges, least, messages);
  if (current > 0 && current < kMostEdges) CheckLeftoverFields(parameters, messages);
  if (update_values) DeriveOutputFromInput(parameters[kOutput], parameters[kInput], messages);
  return S_OK;
}

// A field left over from a former widening serves when it has the right type. One of another type would be refused
// only when the fields are added, so it is named now.
void GPTQIncreaseMaximumEdges::CheckLeftoverFields(const GPParameters& parameters, IGPMessages& messages) {
  const ComPtr<IDETable> input = DescribeTable(parameters[kInput]);
  const FieldDef* mistyped = input ? FindMistypedField(input->Fields(), parameters[kMaxEdges]) : nullptr;
  if (mistyped) {
    messages.SetBadParameter(kInput, message::kMistypedTurnField,
                             {mistyped->name, parameters[kInput].Text(), String(FieldTypeName(mistyped->type))});
  }
}

HRESULT GPTQIncreaseMaximumEdges::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                                          IGPMessages& messages) {
  RETURN_IF_FAILED(ReportError(CheckTrackCancel(cancel), messages));
  ComPtr<IFeatureClass> turns;
  RETURN_IF_FAILED(Open(parameters[kInput], &turns));
  if (turns->Workspace()->IsBeingEdited()) {
    messages.AddError(message::kTurnsBeingEdited);
    return E_FAIL;
  }
  if (const HRESULT locked = turns->ChangeSchemaLock(SchemaLock::Exclusive); FAILED(locked)) {
    if (locked == data_error::kLocked) messages.AddError(message::kCannotLockSchema);
    return ReportError(locked, messages);
  }
  turns->ChangeSchemaLock(SchemaLock::Shared);
  if (const FieldDef* mistyped = FindMistypedField(turns->Fields(), parameters[kMaxEdges])) {
    messages.AddError(message::kMistypedTurnField, {mistyped->name, turns->Name(), String(FieldTypeName(mistyped->type))});
    return E_INVALIDARG;
  }
  return ReportError(TurnDescription::Widen(*turns, parameters[kMaxEdges].Long().value_or(0)), messages);
}

}  // namespace trellion
