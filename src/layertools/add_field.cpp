/*
 * Implements a tool that adds a field to a sub-layer of an analysis layer. Validate fills the list
 * of sub-layers, checks the type and sizes of the field, and previews the result on a copy of the
 * layer. Execute opens the analysis and its table, adds the field under an exclusive schema lock
 * and makes a new output value. Both build the field with FieldFrom, so the preview and the real
 * field have the same definition.
 */
#include "src/layertools/add_field.h"

#include <algorithm>
#include <optional>

#include "platform/clone.h"
#include "platform/files.h"
#include "src/framework/parameter_text.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"
#include "trellion/layer_value.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

// Indexes into kParameters, so the order here must match the rows there. Messages name a parameter
// by the same index.
enum Parameter { kLayer, kSubLayer, kName, kType, kPrecision, kScale, kLength, kAlias, kNullable, kOutput };

constexpr ParameterRow kParameters[] = {
    CreateInNetworkAnalysisLayerParameter(),
    Required(u"sub_layer", text::kSubLayer, Type::String),
    Required(u"field_name", text::kFieldName, Type::String),
    Choice(u"field_type", text::kFieldType, {u"TEXT", u"FLOAT", u"DOUBLE", u"SHORT", u"LONG", u"DATE", u"BLOB"},
           u"LONG")
        .AsRequired(),
    Optional(u"field_precision", text::kFieldPrecision, Type::Long),
    Optional(u"field_scale", text::kFieldScale, Type::Long),
    Optional(u"field_length", text::kFieldLength, Type::Long),
    Optional(u"field_alias", text::kFieldAlias, Type::String),
    Switch(u"field_is_nullable", text::kFieldIsNullable, {u"NULLABLE", u"NON_NULLABLE"}, true),
    CreateDerivedLayerParameter(),
};

// Applies to text fields when no usable length was given; for other types the length falls back to
// 0.
constexpr std::int32_t kDefaultTextLength = 50;

/// A size that some types of field require, and the others do not use.
struct FieldSize {
  Parameter parameter;
  message::Code when_missing;
  // Four is the capacity, which the row for precision fills.
  FixedList<FieldType, 4> types;
};

// DOUBLE needs a precision and a scale, LONG just a precision, TEXT just a length, and DATE none
// of them.
constexpr FieldSize kFieldSizes[] = {
    {kPrecision,
     message::kFieldPrecisionMissing,
     {FieldType::Short, FieldType::Long, FieldType::Float, FieldType::Double}},
    {kScale, message::kFieldScaleMissing, {FieldType::Float, FieldType::Double}},
    {kLength, message::kFieldLengthMissing, {FieldType::Text, FieldType::Blob}},
};

void CheckFieldSizes(GPParameters& parameters, IGPMessages& messages) {
  const FieldType type = FieldTypeFromName(parameters[kType].Text());
  for (const FieldSize& size : kFieldSizes) {
    GPParameter& parameter = parameters[size.parameter];
    // Set on each run, because a change of type can turn a size on or off. A size that is off is
    // not checked.
    parameter.enabled = std::ranges::count(size.types, type) != 0;
    if (!parameter.enabled) continue;
    // A size below zero would be taken as none given, and the field made of the default size without a word.
    if (const std::optional<std::int32_t> given = parameter.Long(); !given)
      messages.SetBadParameter(size.parameter, size.when_missing);
    else if (*given < 0)
      messages.BadParameter(size.parameter, parameter.display_name, u"zero or more");
  }
}

FieldDef FieldFrom(const GPParameters& parameters) {
  const auto size = [&](Parameter index, std::int32_t otherwise) {
    // A missing size becomes -1 and so shares the path of a negative one. For a text field no
    // length and -3 both give 50, while 0 is kept as 0.
    const std::int32_t given = parameters[index].Long().value_or(-1);
    return given >= 0 ? given : otherwise;
  };
  const FieldType type = FieldTypeFromName(parameters[kType].Text());
  return {.name = parameters[kName].Text(),
          .type = type,
          .length = size(kLength, type == FieldType::Text ? kDefaultTextLength : 0),
          .alias = parameters[kAlias].Text(),
          .nullable = parameters[kNullable].Flag(),
          .precision = size(kPrecision, 0),
          .scale = size(kScale, 0)};
}

// Used both to list the sub-layers and to find the chosen one in the preview, so that the two
// agree on names.
String SubLayerName(const IGPLayer& sub_layer) { return String(FileName(sub_layer.NameString())); }

// Layers come before tables, and so the first layer, if there is one, is what Validate proposes as
// the default.
StringArray SubLayerNames(IGPTQLayer2& layer) {
  StringArray names;
  for (const auto& child : As<IGPCompositeLayer>(&layer)->Children()) names.push_back(SubLayerName(*child));
  for (const auto& view : As<IGPStandaloneTableCollection>(&layer)->TableViews()) names.push_back(SubLayerName(*view));
  return names;
}

/// S_FALSE when the table has a field of that name.
HRESULT AppendFieldDefinition(IDETable& table, const FieldDef& field) {
  // Works on a copy of the list and sets it back, since the table is changed through SetFields.
  FieldDefs fields = table.Fields();
  if (fields.Find(field.name) != kNoField) return S_FALSE;
  fields.Add(field);
  table.SetFields(std::move(fields));
  return S_OK;
}

/// Makes the output a copy of the layer in which the chosen child has the new field.
HRESULT PreviewField(IGPTQLayer2& layer, GPParameters& parameters) {
  // Copies the layer first, so the preview does not alter the input value.
  RETURN_IF_FAILED(DeepCopy(As<IGPValue>(&layer), &parameters[kOutput].value));
  const FieldDef field = FieldFrom(parameters);
  for (const auto& child : As<IGPCompositeLayer>(parameters[kOutput].value)->Children()) {
    const auto table = As<IDETable>(child->Element());
    // The result is ignored on purpose: where the field exists already, the copy simply stays as
    // it is.
    if (table && parameters[kSubLayer].Is(SubLayerName(*child))) AppendFieldDefinition(*table, field);
  }
  return S_OK;
}

/// Holds a table's schema exclusively, from a `Begin` that succeeds.
class SchemaChangeScope {
 public:
  SchemaChangeScope() = default;
  // A second owner of the same lock would give it back while the first still relies on it.
  SchemaChangeScope(const SchemaChangeScope&) = delete;
  SchemaChangeScope& operator=(const SchemaChangeScope&) = delete;
  ~SchemaChangeScope() { End(); }

  HRESULT Begin(ITable& table) {
    RETURN_IF_FAILED(table.ChangeSchemaLock(SchemaLock::Exclusive));
    // Noted after the lock is held, so that after a failed Begin the destructor has nothing to
    // undo.
    locked_ = &table;
    return S_OK;
  }

  // Goes back to the shared lock. The pointer is cleared, so a second call, such as the
  // destructor's, does nothing.
  void End() {
    if (locked_) locked_->ChangeSchemaLock(SchemaLock::Shared);
    locked_.Reset();
  }

 private:
  ComPtr<ITable> locked_;
};

}  // namespace

GPTQAddFieldToAnalysisLayer::GPTQAddFieldToAnalysisLayer(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"AddFieldToAnalysisLayer", Packed<kParameters>) {}

HRESULT GPTQAddFieldToAnalysisLayer::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager&,
                                              IGPMessages& messages) {
  GPParameter& sub_layer = parameters[kSubLayer];
  if (!TestInputParameter(parameters, kLayer, messages)) {
    // Sub-layers of a previous layer must not stay on offer once the layer itself is not usable.
    sub_layer.domain.keywords.clear();
    sub_layer.value->Empty();
    if (!update_values) return S_OK;
  }
  ComPtr<IGPTQLayer2> layer;
  if (FAILED(Utilities()->GetTQLayerFromValue(parameters[kLayer].value.Get(), &layer))) {
    messages.SetBadParameter(kLayer, message::kNotAnAnalysisLayer);
    return S_OK;
  }

  const StringArray& names = sub_layer.domain.keywords = SubLayerNames(*layer);
  // Proposes a sub-layer just where the user has chosen none, and leaves the value alone when the
  // call may not update values.
  if (update_values && sub_layer.IsEmpty() && !names.empty()) sub_layer.SetText(names.front());
  TestInputParameter(parameters, kSubLayer, messages);
  TestInputParameter(parameters, kName, messages);
  // The checks below depend on the type, so an empty one ends the validation here.
  if (parameters[kType].IsEmpty()) {
    TestInputParameter(parameters, kType, messages);
    return E_INVALIDARG;
  }
  // Any text is taken, and one that names no type makes a short field. That is most likely a slip.
  if (FieldTypeFromName(parameters[kType].Text()) == FieldType::Short && !parameters[kType].Is(u"SHORT"))
    messages.SetWarningParameter(kType, message::kValueChanged, {parameters[kType].Text(), u"SHORT"});
  CheckFieldSizes(parameters, messages);
  // The preview needs valid sizes and names, so it is skipped as soon as there is an error.
  return update_values && !messages.HasError() ? ReportError(PreviewField(*layer, parameters), messages) : S_OK;
}

HRESULT GPTQAddFieldToAnalysisLayer::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                                             IGPMessages& messages) {
  ComPtr<IAnalysisContext> analysis;
  ComPtr<INetworkContext> context;
  ComPtr<ITable> table;
  RETURN_IF_FAILED(ReportError(Utilities()->GetAnalysisFromValue(parameters[kLayer].value.Get(), &analysis), messages));
  RETURN_IF_FAILED(ReportError(analysis->OpenContext(&context), messages));
  RETURN_IF_FAILED(ReportError(context->OpenClass(parameters[kSubLayer].Text(), &table), messages));
  if (IsCancelled(cancel)) return ReportCancelled(messages);

  // Compares with S_OK rather than using FAILED, so that any other outcome, even a success code,
  // ends the tool without an output.
  if (const HRESULT added = AddFieldToTable(*table, FieldFrom(parameters), cancel, messages); added != S_OK)
    return added;
  // A context takes added fields from its tables, so a new value shows this one.
  return ReportError(As<IMapLayer>(analysis)->MakeValue(&parameters[kOutput].value), messages);
}

HRESULT GPTQAddFieldToAnalysisLayer::AddFieldToTable(ITable& table, const FieldDef& field, ITrackCancel* cancel,
                                                     IGPMessages& messages) {
  // Comes before the check for write access, so a read-only table that has the field already gives
  // a warning and not an error. With S_OK the tool still produces its output.
  if (table.FindField(field.name) != kNoField) {
    messages.AddWarning(message::kFieldExists, {field.name});
    return S_OK;
  }
  if (!table.IsWritable()) return Fail(E_FAIL, messages, message::kReadOnlyInput, {table.Name()});
  messages.AddText(Format(text::kAddingField, field.name));
  // The last chance to cancel before the schema is locked and changed.
  if (IsCancelled(cancel)) return ReportCancelled(messages);

  // Gives the lock back on each way out of the method, including a failed AddField.
  SchemaChangeScope scope;
  // A table locked by someone else gets a message of its own, since the user can act on that;
  // other errors are reported as they come.
  if (const HRESULT begun = scope.Begin(table); FAILED(begun))
    return begun == data_error::kLocked ? Fail(begun, messages, message::kCannotLockSchema)
                                        : ReportError(begun, messages);
  const HRESULT added = table.AddField(field);
  return FAILED(added) ? Fail(added, messages, message::kCannotAddField, {field.name}) : S_OK;
}

}  // namespace trellion
