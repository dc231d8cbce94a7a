/*
 * Turns the parameters of a network's attributes into rows of text and reads such rows back into
 * the solver's settings. Filling takes the defaults from the network's definition, sizes the value
 * field to the longest text and writes the rows through an insert cursor. Applying runs the other
 * way: it finds the three fields by name and hands each row to ApplyLine, which stores the parsed
 * value on the solver. Both directions leave the wording to the text helpers. The lookups by name
 * also serve callers that need just a type, a usage or the parameter itself.
 */
#include "src/framework/attribute_parameter_table.h"

#include <algorithm>
#include <array>

#include "host/api/catalog.h"
#include "src/framework/attribute_parameter_text.h"
#include "trellion/layer_value.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

constexpr StringView kAttributeField = u"AttributeName";
constexpr StringView kParameterField = u"ParameterName";
constexpr StringView kValueField = u"ParameterValue";
constexpr std::int32_t kNameLength = 255;
constexpr std::int32_t kValueLength = 25;

struct ParameterLine {
  String attribute;
  String parameter;
  String value;
};

// VT_ARRAY is compared whole and not as a bit: a bare VT_ARRAY names no item type and is turned
// away, while VT_ARRAY | VT_I4 passes and is handled as a list.
bool HasTextForm(const AttributeParameter& parameter) {
  return parameter.type != VT_UNKNOWN && parameter.type != VT_ARRAY;
}

HRESULT CreateParameterTable(std::int32_t value_length, ComPtr<ITable>* records) {
  return CreateRecordSet({ObjectIdField(),
                          {String(kAttributeField), FieldType::Text, kNameLength},
                          {String(kParameterField), FieldType::Text, kNameLength},
                          {String(kValueField), FieldType::Text, value_length}},
                         records);
}

std::vector<ParameterLine> DefaultLines(const NetworkDefinition& network) {
  std::vector<ParameterLine> lines;
  for (const NetworkAttribute& attribute : network.attributes) {
    for (const AttributeParameter& parameter : attribute.parameters) {
      // The text of an object would be just its class name, which cannot be turned back into a
      // value, so it gets no row.
      if (parameter.type == VT_UNKNOWN) continue;
      lines.push_back({attribute.name, parameter.name, ParameterValueText(parameter, parameter.default_value)});
    }
  }
  // The key is the attribute's name and then the parameter's, both case-folded. The sort is not
  // stable, so lines whose folded names are equal come in no set order.
  std::ranges::sort(lines, {}, [](const ParameterLine& line) {
    return std::array{FoldCase(line.attribute), FoldCase(line.parameter)};
  });
  return lines;
}

/// With regard to case.
bool StringListContains(const StringArray& names, const String& name) { return std::ranges::count(names, name) != 0; }

// The impedance is matched without regard to case, the two lists to the letter: with "Avoid Tolls"
// among the restrictions, a row for "avoid tolls" does not match it.
bool IsInUse(const SolverSettings& settings, const String& attribute) {
  return EqualsIgnoringCase(attribute, settings.impedance) || StringListContains(settings.restrictions, attribute) ||
         StringListContains(settings.accumulators, attribute);
}

// S_OK covers a row that was skipped as well as one that was applied. The network is asked before
// the settings, so an unknown attribute is warned about, while a known one that the solver does
// not use is passed over without a word.
HRESULT ApplyLine(const ParameterLine& line, const NetworkDefinition& network, SolverSettings& settings,
                  IGPMessages& messages) {
  if (!network.FindAttribute(line.attribute)) {
    messages.AddWarning(message::kUnknownAttribute, {line.attribute, line.parameter});
    return S_OK;
  }
  if (!IsInUse(settings, line.attribute)) return S_OK;
  // A parameter without a text form also comes back as null, so it gets the same warning as one
  // that does not exist.
  const AttributeParameter* parameter = FindNetworkAttributeParameter(network, line.attribute, line.parameter);
  if (!parameter) {
    messages.AddWarning(message::kUnknownAttributeParameter, {line.parameter, line.attribute});
    return S_OK;
  }

  const std::optional<Variant> value = ParseParameterValue(*parameter, line.value);
  AttributeParameterValue* setting = settings.FindAttributeParameter(line.attribute, line.parameter);
  // Two cases fall through to the error: a text that does not parse, and a parameter that the
  // settings do not hold. For a single value an empty text does parse, to a null variant, and so
  // overwrites the setting.
  if (value && setting) return Return(&setting->value, *value);
  messages.AddError(message::kBadAttributeParameterValue, {line.parameter, line.attribute});
  return E_FAIL;
}

}  // namespace

HRESULT GetAttributeParameterType(const NetworkDefinition& network, StringView attribute, StringView parameter,
                                  ParameterUsage* usage, VARTYPE* type) {
  if (!usage || !type) return E_POINTER;
  if (attribute.empty() || parameter.empty()) return E_INVALIDARG;
  const NetworkAttribute* owner = network.FindAttribute(attribute);
  const AttributeParameter* found = owner ? owner->FindParameter(parameter) : nullptr;
  *usage = found ? found->usage : ParameterUsage::General;
  // On E_FAIL `usage` has already been set to General, but `type` is left as the caller had it.
  return found ? Return(type, found->type) : E_FAIL;
}

HRESULT GetAttributeParameterUsage(GPTQFunctionBase& tool, IGPValue* layer, StringView attribute, StringView parameter,
                                   ParameterUsage* usage) {
  // Stored up front, so that the exits below leave a defined usage behind.
  RETURN_IF_FAILED(Return(usage, ParameterUsage::General));
  if (attribute.empty() || parameter.empty()) return E_INVALIDARG;
  ComPtr<IGPTQLayer2> decoded;
  RETURN_IF_FAILED(tool.Utilities()->GetTQLayerFromValue(layer, &decoded));
  ComPtr<IDENetworkDataset> network;
  RETURN_IF_FAILED(decoded->get_NetworkDataset(&network));
  VARTYPE type = VT_EMPTY;
  // A layer without a network is no failure, and General stands. `type` is not used here; the
  // callee rejects a null pointer for it.
  return network ? GetAttributeParameterType(network->Definition(), attribute, parameter, usage, &type) : S_OK;
}

const AttributeParameter* FindNetworkAttributeParameter(const NetworkDefinition& network, StringView attribute,
                                                        StringView parameter) {
  const NetworkAttribute* owner = network.FindAttribute(attribute);
  const AttributeParameter* found = owner ? owner->FindParameter(parameter) : nullptr;
  return found && HasTextForm(*found) ? found : nullptr;
}

HRESULT BuildAttributeParameterValuesSchema(ComPtr<ITable>* records) {
  return records ? CreateParameterTable(kValueLength, records) : E_POINTER;
}

HRESULT FillAttributeParameterValuesTable(IGPValue* value, const IDENetworkDataset* network) {
  if (!value) return E_POINTER;
  const auto holder = As<IGPRecordSet>(value);
  if (!holder) return S_OK;

  // A null network still gives a table: without lines the loops do nothing, and the value gets a
  // record set with no rows.
  const std::vector<ParameterLine> lines = network ? DefaultLines(network->Definition()) : std::vector<ParameterLine>();
  // A long default, such as a list, must not make the whole network unusable.
  std::int32_t value_length = kValueLength;
  // One 40-character default widens the field from 25 to 40; if all are shorter than 25, it stays
  // at 25.
  for (const ParameterLine& line : lines)
    value_length = std::max(value_length, static_cast<std::int32_t>(line.value.size()));
  ComPtr<ITable> records;
  RETURN_IF_FAILED(CreateParameterTable(value_length, &records));

  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(records->OpenInsertCursor(&inserts));
  // One buffer serves all the rows. Each pass sets all three fields, so nothing of the row before
  // is left in it.
  const ComPtr<IRowBuffer> row = records->CreateRowBuffer();
  for (const ParameterLine& line : lines) {
    RETURN_IF_FAILED(row->SetValue(records->FindField(kAttributeField), line.attribute));
    RETURN_IF_FAILED(row->SetValue(records->FindField(kParameterField), line.parameter));
    RETURN_IF_FAILED(row->SetValue(records->FindField(kValueField), line.value));
    RETURN_IF_FAILED(inserts->Insert(*row));
  }
  // The value gets the table only after the flush has succeeded; on a failure up to here it keeps
  // what it held.
  RETURN_IF_FAILED(inserts->Flush());
  holder->SetValue(records);
  return S_OK;
}

HRESULT ApplyAttributeParameterValuesTable(ToolContext& tool_context, INetworkContext& context, IGPValue* value,
                                           IGPMessages& messages) {
  if (!value) return E_POINTER;
  if (value->IsEmpty()) return S_OK;
  ComPtr<ITable> table;
  RETURN_IF_FAILED(tool_context.gp_utilities->DecodeTableView(*value, &table));
  // The fields are found by name, so their order in the user's table does not matter, and once for
  // all rows.
  const std::int32_t attribute = table->FindField(kAttributeField);
  const std::int32_t parameter = table->FindField(kParameterField);
  const std::int32_t text = table->FindField(kValueField);
  if (attribute == kNoField || parameter == kNoField || text == kNoField) return E_INVALIDARG;

  // Kept in a variable so that the element stays alive during the walk, as each row reads its
  // definition.
  const ComPtr<IDENetworkDataset> network = context.NetworkElement();
  return ForEachRow(*table, {}, [&](const IRow& row) {
    return ApplyLine({row.Text(attribute), row.Text(parameter), row.Text(text)}, network->Definition(),
                     context.Solver()->Settings(), messages);
  });
}

}  // namespace trellion
