#include "src/framework/property_conversions.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/collections.h"

namespace trellion::conversion {
namespace {

HRESULT Take(const Variant& value, std::int32_t& setting) { return Return(&setting, *value.ToInt32()); }
HRESULT Take(const Variant& value, double& setting) { return Return(&setting, *value.ToDouble()); }
HRESULT Take(const Variant& value, bool& setting) { return Return(&setting, *value.ToBool()); }
HRESULT Take(const Variant& value, String& setting) { return Return(&setting, value.Text()); }

template <class T>
HRESULT Convert(const Variant& value, T& setting) {
  Variant converted;
  if constexpr (std::is_same_v<T, std::int32_t>) {
    // The conversion would round "1.5" to 2 without a word.
    RETURN_IF_FAILED(VariantChangeTypeEx(&converted, value, Locale::UserDefault, VT_R8));
    const double number = *converted.ToDouble();
    if (std::isfinite(number) && std::trunc(number) != number)
      return Failure(E_INVALIDARG, u"It takes whole numbers alone.");
  }
  RETURN_IF_FAILED(VariantChangeTypeEx(&converted, value, Locale::UserDefault, Variant(T()).Type()));
  return Take(converted, setting);
}

template <class T>
HRESULT WriteExact(const Variant& value, T& setting) {
  return value.Type() == Variant(T()).Type() ? Take(value, setting) : E_INVALIDARG;
}

template <class T>
HRESULT WriteAny(const Variant& value, T& setting) {
  return SUCCEEDED(Convert(value, setting)) ? S_OK : E_INVALIDARG;
}

template <class T>
HRESULT WriteNumber(const Variant& value, T& setting) {
  return value.IsNumeric() ? Convert(value, setting) : E_INVALIDARG;
}

template <class T>
HRESULT WriteOptionalNumber(const Variant& value, std::optional<T>& setting) {
  if (value.IsNull()) return Return(&setting, std::nullopt);
  T number{};
  RETURN_IF_FAILED(WriteNumber(value, number));
  return Return(&setting, number);
}

HRESULT WriteDate(const Variant& value, Date& setting) {
  if (!value.HasValue()) return Return(&setting, Date{});
  return value.Type() == VT_DATE ? Return(&setting, *value.ToDate()) : E_INVALIDARG;
}

/// A keyword or a flag; `otherwise` deals with any other value.
Conversion<bool> KeywordOrFlag(const Keywords<bool>& keywords, HRESULT (*otherwise)(bool& setting)) {
  Conversion<bool> conversion = Keyword(keywords);
  conversion.write = [write_keyword = conversion.write, otherwise](const Variant& value, bool& setting) {
    if (value.IsText()) return write_keyword(value, setting);
    return value.Type() == VT_BOOL ? Take(value, setting) : otherwise(setting);
  };
  return conversion;
}

}  // namespace

Conversion<bool> Switch(const Keywords<bool>& keywords) {
  return KeywordOrFlag(keywords, [](bool& setting) { return Return(&setting, false); });
}

Conversion<bool> Switch(SwitchKeywords keywords) {
  return Switch(Keywords<bool>{{keywords.on, true}, {keywords.off, false}});
}

Conversion<bool> TimeZoneUsage() {
  return KeywordOrFlag(kTimeZoneUsageKeywords, [](bool&) { return E_INVALIDARG; });
}

Conversion<NetworkUnits> Units(const Keywords<NetworkUnits>& keywords) {
  Conversion<NetworkUnits> conversion = Keyword(keywords);
  std::ranges::sort(conversion.keywords, {}, [&](const String& text) { return *keywords.Find(text); });
  return conversion;
}

Conversion<LineShapeCode> LineShape(std::initializer_list<LineShapeCode> offered,
                                    const Keywords<LineShapeCode>& spelling) {
  // A code reads as the first of its keywords.
  Keywords<LineShapeCode> keywords = spelling;
  for (const auto& keyword : kPathShapeKeywords) keywords.Add(keyword);
  for (const auto& keyword : kServiceAreaLineKeywords) keywords.Add(keyword);

  Conversion<LineShapeCode> conversion = Keyword(keywords);
  conversion.keywords.clear();
  for (const LineShapeCode code : offered) conversion.keywords.emplace_back(keywords.TextOf(code));
  return conversion;
}

Conversion<double> Importance() {
  Conversion<double> conversion = Keyword(kImportanceKeywords);
  conversion.read = [](double factor) {
    const StringView keyword = kImportanceKeywords.TextOf(factor);
    return Variant(keyword.empty() ? u"Custom" : keyword);
  };
  return conversion;
}

Conversion<String> ExactText() { return {AsItIs<String>, WriteExact<String>}; }
Conversion<bool> ExactFlag() { return {AsItIs<bool>, WriteExact<bool>}; }
Conversion<std::int32_t> ExactLong() { return {AsItIs<std::int32_t>, WriteExact<std::int32_t>}; }

Conversion<std::int32_t> AnyLong() { return {AsItIs<std::int32_t>, WriteAny<std::int32_t>}; }
Conversion<double> AnyDouble() { return {AsItIs<double>, WriteAny<double>}; }

Conversion<double> Number() { return {AsItIs<double>, WriteNumber<double>}; }

Conversion<std::optional<double>> OptionalNumber() {
  return {AsItIs<std::optional<double>>, WriteOptionalNumber<double>};
}

Conversion<std::optional<std::int32_t>> OptionalCount() {
  return {AsItIs<std::optional<std::int32_t>>, WriteOptionalNumber<std::int32_t>};
}

Conversion<Date> DateOrZero() { return {AsItIs<Date>, WriteDate}; }

Conversion<std::optional<Date>> OptionalDate() {
  return {AsItIs<std::optional<Date>>, [](const Variant& value, std::optional<Date>& setting) {
            Date date;
            RETURN_IF_FAILED(WriteDate(value, date));
            return Return(&setting, date.days == 0 ? std::nullopt : std::optional(date));
          }};
}

Conversion<StringArray> Names() {
  return {[](const StringArray& names) { return Variant(MakeStringArray(names)); },
          [](const Variant& value, StringArray& names) {
            if (const auto list = value.Object<IStringArray>()) return Return(&names, list->Items());
            if (!value.IsText() && !value.IsNull()) return E_INVALIDARG;
            return Return(&names, value.Text().empty() ? StringArray() : StringArray{value.Text()});
          }};
}

Conversion<std::vector<double>> Numbers() {
  return {[](const std::vector<double>& numbers) { return Variant(MakeDoubleArray(numbers)); },
          [](const Variant& value, std::vector<double>& numbers) {
            if (const auto list = value.Object<IDoubleArray>()) return Return(&numbers, list->Items());
            if (value.IsNull()) return Return(&numbers, std::vector<double>());
            return value.Type() == VT_R8 ? Return(&numbers, std::vector{*value.ToDouble()}) : E_INVALIDARG;
          }};
}

Conversion<Distance> DistanceText() {
  return {[](const Distance& distance) {
            return Variant(As<IGPValue>(CreateScalar<IGPLinearUnit>(clsid::kGPLinearUnit, distance))->GetAsText());
          },
          [](const Variant& value, Distance& distance) {
            ComPtr<IGPValue> parsed;
            RETURN_IF_FAILED(Create(clsid::kGPLinearUnit, &parsed));
            if (!value.IsText() || parsed->SetAsText(value.Text()).IsError() || parsed->IsEmpty()) return E_INVALIDARG;
            return Return(&distance, As<IGPLinearUnit>(parsed)->Value());
          }};
}

std::vector<double> NumbersIn(double setting) { return {setting}; }
std::vector<double> NumbersIn(std::int32_t setting) { return {static_cast<double>(setting)}; }
std::vector<double> NumbersIn(const std::optional<double>& setting) {
  return setting ? std::vector{*setting} : std::vector<double>();
}
std::vector<double> NumbersIn(const std::optional<std::int32_t>& setting) {
  return setting ? std::vector{static_cast<double>(*setting)} : std::vector<double>();
}
std::vector<double> NumbersIn(const std::vector<double>& setting) { return setting; }
std::vector<double> NumbersIn(const Distance& setting) { return {setting.value}; }

HRESULT CheckNumbers(const std::vector<double>& numbers, const NumberRule& rule) {
  const bool kept = std::ranges::all_of(numbers, rule.holds);
  return kept ? S_OK : Failure(E_INVALIDARG, ComplaintText(rule));
}

}  // namespace trellion::conversion
