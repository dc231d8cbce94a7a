#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/variant.h"
#include "src/framework/setting_rules.h"
#include "src/framework/solver_keywords.h"

// How settings of each type are shown as property values, and what may be written to them. A write that is refused
// gives E_INVALIDARG; one that is ignored S_FALSE. Neither changes anything.
namespace trellion {

template <class T>
struct Conversion {
  std::function<Variant(const T& setting)> read;  ///< None for a setting that is only written.
  std::function<HRESULT(const Variant& value, T& setting)> write = {};  ///< None for a setting that is only read.
  StringArray keywords = {};
};

namespace conversion {

template <class T>
Variant AsItIs(const T& setting) {
  return setting;
}

template <class T>
Conversion<T> ReadOnly() {
  return {AsItIs<T>};
}

/// Ignores what is no text.
template <class T>
Conversion<T> Keyword(const Keywords<T>& keywords) {
  return {[keywords](const T& setting) { return Variant(keywords.TextOf(setting)); },
          [keywords](const Variant& value, T& setting) {
            if (!value.IsText()) return S_FALSE;
            const std::optional<T> found = keywords.Find(value.Text());
            return found ? Return(&setting, *found) : E_INVALIDARG;
          },
          keywords.Texts()};
}

/// A keyword or a flag. Anything else switches the setting off.
Conversion<bool> Switch(const Keywords<bool>& keywords);
Conversion<bool> Switch(SwitchKeywords keywords);
/// A keyword or a flag, and nothing else.
Conversion<bool> TimeZoneUsage();

/// Offers the units in the order of their codes.
Conversion<NetworkUnits> Units(const Keywords<NetworkUnits>& keywords);
/// Takes the keyword of any shape, offered or not. `spelling` holds over the usual keywords.
Conversion<LineShapeCode> LineShape(std::initializer_list<LineShapeCode> offered,
                                    const Keywords<LineShapeCode>& spelling = kPathShapeKeywords);
/// A factor without a keyword reads as "Custom".
Conversion<double> Importance();

// Each of these takes values of its own type only.
Conversion<String> ExactText();
Conversion<bool> ExactFlag();
Conversion<std::int32_t> ExactLong();

// These take whatever converts, texts included. A whole number takes no fraction, which would be rounded away.
Conversion<std::int32_t> AnyLong();
Conversion<double> AnyDouble();

// These take numbers of any type, and the optional ones null.
Conversion<double> Number();
Conversion<std::optional<double>> OptionalNumber();
Conversion<std::optional<std::int32_t>> OptionalCount();

/// No value is day zero.
Conversion<Date> DateOrZero();
/// Day zero is no date.
Conversion<std::optional<Date>> OptionalDate();

/// A list; one text is a list of that name, and null an empty one.
Conversion<StringArray> Names();
/// A list; one double is a list of that number, and null an empty one.
Conversion<std::vector<double>> Numbers();
/// A text such as "100 Meters".
Conversion<Distance> DistanceText();

// The numbers that a setting holds, for its rules.
std::vector<double> NumbersIn(double setting);
std::vector<double> NumbersIn(std::int32_t setting);
std::vector<double> NumbersIn(const std::optional<double>& setting);
std::vector<double> NumbersIn(const std::optional<std::int32_t>& setting);
std::vector<double> NumbersIn(const std::vector<double>& setting);
std::vector<double> NumbersIn(const Distance& setting);

/// E_INVALIDARG, with the rule's message, when a number breaks it.
HRESULT CheckNumbers(const std::vector<double>& numbers, const NumberRule& rule);

/// Refuses a value with a number that breaks the rule, as the tools that make a layer refuse it.
template <class T>
Conversion<T> Keeping(Conversion<T> conversion, const NumberRule& rule) {
  conversion.write = [write = std::move(conversion.write), rule](const Variant& value, T& setting) {
    T written = setting;
    const HRESULT result = write(value, written);
    if (result != S_OK) return result;
    RETURN_IF_FAILED(CheckNumbers(NumbersIn(written), rule));
    return Return(&setting, std::move(written));
  };
  return conversion;
}

}  // namespace conversion
}  // namespace trellion
