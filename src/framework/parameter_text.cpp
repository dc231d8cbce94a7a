#include "src/framework/parameter_text.h"

#include <cmath>

#include "host/api/keywords.h"
#include "host/api/value_text.h"
#include "platform/format.h"

namespace trellion {

String StripQuotesAndTrim(StringView text) { return String(Trim(ReplaceAll(text, u"'", u" "))); }

StringArray SplitToStringArray(StringView text) {
  StringArray items = DelimitedList(text, u';');
  for (String& item : items) item = StripQuotesAndTrim(item);
  return items;
}

bool ValidateParameterListItems(GPParameters& parameters, std::int32_t index, StringArray valid_names,
                                IGPMessages* messages) {
  GPParameter& parameter = parameters[index];
  parameter.domain.keywords = std::move(valid_names);
  for (const String& item : SplitItems(parameter.Text(), u';')) {
    if (parameter.domain.FindKeyword(UnquoteItem(item))) continue;
    if (messages) messages->SetBadParameter(index, message::kUnknownListItem, {item});
    return false;
  }
  return true;
}

HRESULT MakeUniqueLayerName(IGPUtilities& utilities, StringView name, String* unique) {
  constexpr int kLastNumber = 100;
  RETURN_IF_FAILED(Return(unique, String()));
  if (name.empty()) return E_INVALIDARG;
  for (int number = 1; number <= kLastNumber; ++number) {
    const String candidate = number == 1 ? String(name) : Format(u"%s %ld", name, number);
    if (!utilities.HasMapLayer(candidate)) return Return(unique, candidate);
  }
  return Failure(E_FAIL, Concat(u"There are too many layers called ", name, u". Give this one a name."));
}

FieldType FieldTypeFromName(StringView keyword) {
  static constexpr Keywords<FieldType> kFieldTypes = {
      {u"Text", FieldType::Text},   {u"String", FieldType::Text},   {u"Integer", FieldType::Long},
      {u"Float", FieldType::Float}, {u"Double", FieldType::Double}, {u"Short", FieldType::Short},
      {u"Long", FieldType::Long},   {u"Date", FieldType::Date},     {u"Blob", FieldType::Blob},
  };
  return kFieldTypes.Find(keyword).value_or(FieldType::Short);
}

bool IsTimeOfDayOutOfRange(const GPParameter& parameter) {
  constexpr double kLastWeekday = 7;
  constexpr double kFirstDayOf1970 = 25569;
  constexpr double kLastDayOf9999 = 2958465;
  const double day = std::floor(parameter.DateTime().value_or(Date{}).days);
  return day < 0 || (day > kLastWeekday && day < kFirstDayOf1970) || day > kLastDayOf9999;
}

}  // namespace trellion
