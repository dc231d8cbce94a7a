#include "host/api/gp_parameters.h"

#include <algorithm>

#include "host/api/gp_layers.h"
#include "host/api/keywords.h"
#include "host/api/value_text.h"
#include "platform/files.h"

namespace trellion {
namespace {

constexpr Keywords<GeometryType> kGeometryNames = {
    {u"point", GeometryType::Point},
    {u"multipoint", GeometryType::Multipoint},
    {u"line", GeometryType::Polyline},
    {u"polygon", GeometryType::Polygon},
};

GPMessage CheckKeyword(const GPDomain& domain, IGPValue& value) {
  if (domain.keywords.empty() || As<IGPBoolean>(&value) || domain.FindKeyword(value.GetAsText())) return {};
  return GPMessage::Error(message::kNotInDomain, {value.GetAsText(), Join(domain.keywords, u", ")});
}

GPMessage CheckRange(const GPDomain& domain, IGPValue& value) {
  if (!domain.range) return {};
  const auto [least, most] = *domain.range;
  const std::optional<double> number = ParseDouble(value.GetAsText());
  if (number && least <= *number && *number <= most) return {};
  return GPMessage::Error(message::kOutOfRange, {value.GetAsText(), ToString(least), ToString(most)});
}

GPMessage CheckExtension(const GPDomain& domain, IGPValue& value) {
  const String path = value.GetAsText();
  if (domain.extensions.empty() || ContainsIgnoringCase(domain.extensions, FileExtension(path))) return {};
  return GPMessage::Error(message::kWrongFileType, {path, Join(domain.extensions, u", ")});
}

/// A table without shapes passes: where that will not do, the parameter's type refuses it.
GPMessage CheckShapes(const GPDomain& domain, IGPValue& value) {
  const auto table = As<IDETable>(OwnElement(value));
  const GeometryType type = table ? table->Geometry().type : GeometryType::None;
  if (domain.geometry_types.empty() || type == GeometryType::None || std::ranges::count(domain.geometry_types, type))
    return {};
  StringArray names;
  for (const GeometryType admitted : domain.geometry_types) names.emplace_back(kGeometryNames.TextOf(admitted));
  return GPMessage::Error(message::kWrongShapeType, {value.GetAsText(), Join(names, u", ")});
}

GPMessage CheckWorkspace(const GPDomain& domain, IGPValue& value) {
  const auto workspace = As<IDEWorkspace>(&value);
  if (!domain.geodatabase_only || !workspace || workspace->Kind() != WorkspaceType::FileSystem) return {};
  return GPMessage::Error(message::kWrongWorkspaceType);
}

GPMessage CheckCells(const GPDomain& domain, IGPValueTable& table) {
  for (const IGPValueTable::Row& row : table.Rows())
    for (std::size_t column = 0; column < std::min(row.size(), domain.columns.size()); ++column)
      if (GPMessage problem = domain.columns[column].MemberOf(*row[column]); problem.IsError()) return problem;
  return {};
}

}  // namespace

const String* GPDomain::FindKeyword(StringView text) const {
  const auto found = std::ranges::find_if(keywords, [&](const String& word) { return EqualsIgnoringCase(word, text); });
  return found == keywords.end() ? nullptr : &*found;
}

GPMessage GPDomain::MemberOf(IGPValue& value) const {
  if (value.IsEmpty()) return {};
  if (const auto table = As<IGPValueTable>(&value)) return CheckCells(*this, *table);
  if (const auto list = As<IGPMultiValue>(&value)) {
    for (const auto& member : list->Values())
      if (GPMessage problem = MemberOf(*member); problem.IsError()) return problem;
    return {};
  }
  for (const auto check : {CheckKeyword, CheckRange, CheckExtension, CheckShapes, CheckWorkspace})
    if (GPMessage problem = check(*this, value); problem.IsError()) return problem;
  return {};
}

bool GPParameter::Is(StringView keyword) const { return EqualsIgnoringCase(Text(), keyword); }

StringArray GPParameter::Items() const {
  StringArray items = SplitItems(Text(), u';');
  for (String& item : items) item = UnquoteItem(item);
  return items;
}

GPMessage GPParameter::SetText(StringView text) {
  const bool is_switch = As<IGPBoolean>(value) && !domain.keywords.empty();
  if (const String* keyword = is_switch ? domain.FindKeyword(Trim(text)) : nullptr)
    text = keyword == &domain.keywords.front() ? u"true" : u"false";
  GPMessage problem;
  value = type->CreateValue(text, &problem);
  if (!is_switch || !problem.IsError()) return problem;
  return GPMessage::Error(message::kNotInDomain, {String(text), Join(domain.keywords, u", ")});
}

void GPParameter::SetItems(const StringArray& items) {
  StringArray quoted;
  for (const String& item : items) quoted.push_back(QuoteItem(item));
  SetText(Join(quoted, u";"));
}

void GPParameter::UpdateValue() {
  if (!IsEmpty() && !domain.keywords.empty() && !domain.FindKeyword(Text())) SetText(domain.keywords.front());
}

const GPParameter* FindParameter(const GPParameters& parameters, StringView name) {
  const auto found =
      std::ranges::find_if(parameters, [&](const GPParameter& each) { return EqualsIgnoringCase(each.name, name); });
  return found == parameters.end() ? nullptr : &*found;
}

}  // namespace trellion
