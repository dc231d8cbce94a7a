#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "platform/com.h"
#include "platform/locale.h"

namespace trellion {

/// Whether a finite number rounds to no single-precision number but to an infinity, as it lies half a step or more
/// beyond the largest: the text 3.4028235e+38 that stands for that largest number lies beyond it, but rounds to it.
inline bool IsBeyondSinglePrecision(double number) {
  return std::isfinite(number) && std::abs(number) >= 0x1.ffffffp+127;
}

using VARTYPE = std::uint16_t;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

class Variant;

/// A one-dimensional array whose items all have `type` (any type, for VT_VARIANT).
struct SafeArray {
  VARTYPE type = VT_VARIANT;
  std::vector<Variant> items;
};

/// An automation value.
class Variant {
 public:
  Variant() = default;
  template <std::same_as<bool> Bool>
  Variant(Bool value) : type_(VT_BOOL), integer_(value) {}
  Variant(std::uint8_t value) : type_(VT_UI1), integer_(value) {}
  Variant(std::int16_t value) : type_(VT_I2), integer_(value) {}
  Variant(std::int32_t value) : type_(VT_I4), integer_(value) {}
  Variant(std::uint32_t value) : type_(VT_UI4), integer_(value) {}
  Variant(std::int64_t value) : type_(VT_I8), integer_(value) {}
  Variant(float value) : type_(VT_R4), real_(value) {}
  Variant(double value) : type_(VT_R8), real_(value) {}
  Variant(Date value) : type_(VT_DATE), real_(value.days) {}
  Variant(String value) : type_(VT_BSTR), text_(std::move(value)) {}
  Variant(StringView value) : type_(VT_BSTR), text_(value) {}
  Variant(const char16_t* value) : type_(VT_BSTR), text_(value) {}
  Variant(SafeArray value);
  template <class T>
  Variant(const ComPtr<T>& object) : type_(VT_UNKNOWN), object_(object) {}
  /// No value is VT_NULL.
  template <class T>
  Variant(const std::optional<T>& value) : Variant(value ? Variant(*value) : Null()) {}

  static Variant Null() {
    Variant value;
    value.type_ = VT_NULL;
    return value;
  }

  VARTYPE Type() const { return type_; }
  bool IsEmpty() const { return type_ == VT_EMPTY; }
  bool IsNull() const { return type_ == VT_NULL; }
  bool HasValue() const { return type_ > VT_NULL; }
  bool IsText() const { return type_ == VT_BSTR; }
  bool IsInteger() const {
    return type_ == VT_I4 || type_ == VT_I2 || type_ == VT_I8 || type_ == VT_UI4 || type_ == VT_UI1;
  }
  bool IsReal() const { return type_ == VT_R8 || type_ == VT_R4; }
  /// By type: text never counts.
  bool IsNumeric() const { return IsInteger() || IsReal(); }
  bool IsArray() const { return (type_ & VT_ARRAY) != 0; }

  /// The text held; empty for any other type.
  const String& Text() const { return text_; }
  /// The object held, as `Interface`; null for any other type.
  template <class Interface = IUnknown>
  ComPtr<Interface> Object() const {
    return type_ == VT_UNKNOWN ? As<Interface>(object_) : nullptr;
  }
  /// The array held; null for any other type.
  const SafeArray* Array() const;

  // Conversions, the same in every locale. Empty and null values, and what does not convert or fit, give nothing.
  // Reals round to the nearest even integer, and true is -1.
  std::optional<double> ToDouble() const { return IsReal() ? real_ : ConvertToDouble(); }
  std::optional<std::int64_t> ToInt64() const { return IsInteger() ? integer_ : ConvertToInteger(); }
  std::optional<std::int32_t> ToInt32() const;
  std::optional<bool> ToBool() const;
  std::optional<Date> ToDate() const;
  /// Numbers in full and dates as ISO 8601; empty for no value, an object or an array.
  String ToText() const;

  /// Numbers are equal across their types, objects by identity, the rest by type and value.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  std::optional<double> ConvertToDouble() const;
  std::optional<std::int64_t> ConvertToInteger() const;

  VARTYPE type_ = VT_EMPTY;
  union {
    std::int64_t integer_ = 0;
    double real_;
  };
  String text_;
  ComPtr<IUnknown> object_;  ///< An array is held here too: it never changes, so copies share it.
};

/// Converts by the automation rules, reading and writing text in `locale`: VT_EMPTY becomes zero or "", VT_NULL does
/// not convert. The destination may be the source, and is untouched on failure.
HRESULT VariantChangeTypeEx(Variant* destination, const Variant& source, Locale locale, VARTYPE type);

}  // namespace trellion
