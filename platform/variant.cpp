/*
 * Converts a loosely typed value in two ways: the members of Variant read and write texts the same
 * way whatever the user's locale, while VariantChangeTypeEx follows the locale it is given and
 * answers with an HRESULT. For a target other than text, ReadText first turns a text into a
 * number, truth value or date, and ChangeNumber then fits that to the target through the same
 * members. A member that finds no value returns an empty optional, which Store reports as
 * DISP_E_OVERFLOW. Equality crosses numeric types but otherwise wants equal types.
 */
#include "platform/variant.h"

#include <cmath>
#include <limits>

#include "platform/object.h"

namespace trellion {
namespace {

// Lets an array sit in `object_` as any other object does. The array is const, since a change
// would show in every variant that refers to this holder.
struct ArrayHolder final : ComObject<IUnknown> {
  explicit ArrayHolder(SafeArray held) : array(std::move(held)) {}
  const SafeArray array;
};

template <class Integer>
std::optional<Integer> Narrow(std::optional<std::int64_t> number) {
  // The comparison is by value, whatever the signs: -1 for std::uint32_t and 300 for std::uint8_t
  // give nothing instead of wrapping.
  if (!number || !std::in_range<Integer>(*number)) return std::nullopt;
  return static_cast<Integer>(*number);
}

std::optional<bool> ParseTruth(StringView text) {
  if (EqualsIgnoringCase(Trim(text), u"true")) return true;
  if (EqualsIgnoringCase(Trim(text), u"false")) return false;
  return std::nullopt;
}

String DateText(Date date, Locale locale) {
  const std::optional<SystemTime> time = VariantTimeToSystemTime(date);
  if (!time) return {};
  // Less than a day from zero is a time alone: 0.5 gives no date. Tested first, because the next
  // line would show 0 as a date instead of midnight.
  if (std::trunc(date.days) == 0) return FormatTime(*time, locale);
  if (time->hour == 0 && time->minute == 0 && time->second == 0) return FormatShortDate(*time, locale);
  return Concat(FormatShortDate(*time, locale), u" ", FormatTime(*time, locale));
}

HRESULT ChangeToText(Variant* destination, const Variant& source, Locale locale) {
  constexpr int kFloatDigits = 7;
  switch (source.Type()) {
    case VT_R4:
      return Return(destination, FormatNumber(*source.ToDouble(), locale, kFloatDigits));
    case VT_R8:
      return Return(destination, FormatNumber(*source.ToDouble(), locale));
    case VT_BOOL:
      // A boolean becomes digits here, not the word that `ToText` gives.
      return Return(destination, ToString(*source.ToInt64()));
    case VT_DATE: {
      const String text = DateText(*source.ToDate(), locale);
      return text.empty() ? DISP_E_OVERFLOW : Return(destination, text);
    }
    default:
      return Return(destination, source.ToText());
  }
}

/// What a text means in `locale`, for a change to `type`; empty when it means nothing.
Variant ReadText(const String& text, Locale locale, VARTYPE type) {
  if (type == VT_DATE) {
    const std::optional<Date> date = ParseDate(text, locale);
    return date ? Variant(*date) : Variant();
  }
  if (const std::optional<bool> truth = ParseTruth(text); truth && type == VT_BOOL) return *truth;
  // Tried before ParseNumber because a double rounds long integers: 9007199254740993 would become
  // 9007199254740992.
  if (const std::optional<std::int64_t> integer = ParseInteger(text)) return *integer;
  const std::optional<double> number = ParseNumber(text, locale);
  return number ? Variant(*number) : Variant();
}

template <class T>
HRESULT Store(Variant* destination, std::optional<T> value) {
  return value ? Return(destination, *value) : DISP_E_OVERFLOW;
}

HRESULT ChangeNumber(Variant* destination, const Variant& number, VARTYPE type) {
  switch (type) {
    case VT_UI1:
      return Store(destination, Narrow<std::uint8_t>(number.ToInt64()));
    case VT_I2:
      return Store(destination, Narrow<std::int16_t>(number.ToInt64()));
    case VT_I4:
      return Store(destination, number.ToInt32());
    case VT_UI4:
      return Store(destination, Narrow<std::uint32_t>(number.ToInt64()));
    case VT_I8:
      return Store(destination, number.ToInt64());
    case VT_R4: {
      const double real = *number.ToDouble();
      // Must precede the cast, which is undefined for a value outside the range of float.
      if (std::isinf(real) || IsBeyondSinglePrecision(real)) return DISP_E_OVERFLOW;
      return Return(destination, static_cast<float>(real));
    }
    case VT_R8:
      return Store(destination, number.ToDouble());
    case VT_BOOL:
      return Store(destination, number.ToBool());
    case VT_DATE:
      return Store(destination, number.ToDate());
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace

Variant::Variant(SafeArray value) : type_(VT_ARRAY | value.type), object_(MakeObject<ArrayHolder>(std::move(value))) {}

// The pointer is into the holder, so it must not outlive it. The cast relies on an array type
// being paired only with an ArrayHolder.
const SafeArray* Variant::Array() const {
  return IsArray() && object_ ? &static_cast<const ArrayHolder*>(object_.Get())->array : nullptr;
}

std::optional<double> Variant::ConvertToDouble() const {
  if (IsInteger()) return static_cast<double>(integer_);
  if (type_ == VT_BOOL) return integer_ ? -1 : 0;
  if (type_ == VT_DATE) return real_;
  return IsText() ? ParseDouble(text_) : std::nullopt;
}

std::optional<std::int64_t> Variant::ConvertToInteger() const {
  if (const auto integer = IsText() ? ParseInteger(text_) : std::nullopt) return integer;
  const std::optional<double> real = ToDouble();
  // Written as a negation so that NaN, which fails every comparison, is refused too; llrint has no
  // defined result for it or for anything out of range.
  if (!real || !(std::abs(*real) < 0x1p63)) return std::nullopt;
  return std::llrint(*real);
}

std::optional<std::int32_t> Variant::ToInt32() const { return Narrow<std::int32_t>(ToInt64()); }

std::optional<bool> Variant::ToBool() const {
  // Numbers come first, so the text "0" is false and "2" is true; words are tried only afterwards.
  if (const std::optional<double> number = ToDouble()) return *number != 0;
  return ParseTruth(text_);
}

std::optional<Date> Variant::ToDate() const {
  if (type_ == VT_DATE) return Date{real_};
  if (IsText()) return ParseDate(text_, Locale::English);
  const std::optional<double> days = ToDouble();
  return days && VariantTimeToSystemTime({*days}) ? std::optional(Date{*days}) : std::nullopt;
}

String Variant::ToText() const {
  if (IsInteger()) return ToString(integer_);
  if (type_ == VT_R4) return FormatNumber(real_, Locale::English, std::numeric_limits<float>::digits10 + 1);
  if (type_ == VT_R8) return ToString(real_);
  if (type_ == VT_BOOL) return integer_ ? u"true" : u"false";
  if (type_ == VT_DATE) return ToIsoText({real_});
  return text_;
}

bool operator==(const Variant& a, const Variant& b) {
  // Integers are compared as such, since as doubles 2^53 and 2^53 + 1 would be equal.
  if (a.IsInteger() && b.IsInteger()) return a.integer_ == b.integer_;
  if (a.IsNumeric() && b.IsNumeric()) return a.ToDouble() == b.ToDouble();
  if (a.type_ != b.type_) return false;
  if (a.IsArray()) return a.Array()->items == b.Array()->items;
  if (a.type_ == VT_UNKNOWN) return SameObject(a.object_, b.object_);
  if (a.type_ == VT_DATE) return a.real_ == b.real_;
  return a.integer_ == b.integer_ && a.text_ == b.text_;
}

HRESULT VariantChangeTypeEx(Variant* destination, const Variant& source, Locale locale, VARTYPE type) {
  if (!destination) return E_INVALIDARG;
  // Comes before the refusals below, so a null, array or object can still be copied to its own
  // type.
  if (source.Type() == type || type == VT_VARIANT) return Return(destination, Variant(source));
  if (type == VT_EMPTY) return Return(destination, Variant());
  if (type == VT_NULL) return Return(destination, Variant::Null());
  if (source.IsNull() || source.IsArray() || source.Type() == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (type == VT_BSTR) return ChangeToText(destination, source, locale);

  // Only ReadText can leave this empty, which means an unreadable text: "abc" for VT_UI1 is a type
  // mismatch, "300" an overflow. An empty source counts as 0 here, but not as text, which was
  // handled above.
  const Variant number = source.IsText()    ? ReadText(source.Text(), locale, type)
                         : source.IsEmpty() ? Variant(0)
                                            : source;
  return number.IsEmpty() ? DISP_E_TYPEMISMATCH : ChangeNumber(destination, number, type);
}

}  // namespace trellion
