#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "host/api/shape.h"
#include "host/api/spatial_reference.h"
#include "platform/com.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace trellion {

/// A field's values are null or, in this order: 16-bit and 32-bit integers, floats, doubles, texts, dates, 32-bit
/// integers, `IGeometry` objects and streams (see `BlobValue`).
enum class FieldType : std::int32_t {
  Short = 0,
  Long = 1,
  Float = 2,
  Double = 3,
  Text = 4,
  Date = 5,
  ObjectId = 6,
  Geometry = 7,
  Blob = 8,
};

constexpr bool IsNumeric(FieldType type) { return type <= FieldType::Double; }

/// "Short", "Long", "Text" and so on.
StringView FieldTypeName(FieldType type);

/// "point", "polyline" and so on; empty for none.
StringView GeometryTypeName(GeometryType type);

/// The names of the codes that a field holds. It describes the values and does not restrict them.
struct FieldDomain {
  struct Code {
    std::int32_t value = 0;
    String name;

    static auto Members(auto& self) { return std::tie(self.value, self.name); }
    bool operator==(const Code&) const = default;
  };

  String name;
  std::vector<Code> codes;

  static auto Members(auto& self) { return std::tie(self.name, self.codes); }
  bool operator==(const FieldDomain&) const = default;
};

/// What a geometry field holds (439A0D50 to 439A0D52).
struct GeometryDef {
  GeometryType type = GeometryType::None;
  ComPtr<ISpatialReference> spatial_reference = {};
  bool has_z = false;
  bool has_m = false;
  /// Kept with the class; nothing in the store searches by place.
  std::vector<double> grid_sizes = {};

  static auto Members(auto& self) {
    return std::tie(self.type, self.spatial_reference, self.has_z, self.has_m, self.grid_sizes);
  }
  bool operator==(const GeometryDef& other) const;
};

/// One field, as a plain value (F94F7534, FCB01CB3): `FieldDef{u"Name", FieldType::Text, 128}`.
struct FieldDef {
  String name;
  FieldType type = FieldType::Long;
  /// The most characters of a text; 0 for no limit.
  std::int32_t length = 0;
  String alias = {};
  bool nullable = true;
  /// What a new row buffer holds; empty or null for none.
  Variant default_value = {};
  std::optional<FieldDomain> domain = {};
  std::int32_t precision = 0;
  std::int32_t scale = 0;
  /// False for the fields that the store fills: the object ID and a shape's length and area.
  bool editable = true;
  GeometryDef geometry = {};

  static auto Members(auto& self) {
    return std::tie(self.name, self.type, self.length, self.alias, self.nullable, self.default_value, self.domain,
                    self.precision, self.scale, self.editable, self.geometry);
  }
  bool operator==(const FieldDef&) const = default;
};

FieldDef ObjectIdField(StringView name = u"ObjectID");
FieldDef ShapeField(GeometryDef geometry, StringView name = u"Shape");

/// Fails, naming the field, where a field of integers is given a number with a part of a whole, such as 1.5, which a
/// row would round: a copy and a load take values as they are, or refuse them.
HRESULT CheckWholeNumber(const FieldDef& field, const Variant& value);

/// The position of a field that is not there.
inline constexpr std::int32_t kNoField = -1;

/// An ordered list of fields (F94F7535). A value, and cheap to copy: copies share the list until one is changed.
class FieldDefs {
 public:
  FieldDefs() = default;
  FieldDefs(std::initializer_list<FieldDef> fields);

  std::int32_t Count() const { return static_cast<std::int32_t>(List().size()); }
  const FieldDef& operator[](std::int32_t index) const { return List()[static_cast<std::size_t>(index)]; }
  auto begin() const { return List().begin(); }
  auto end() const { return List().end(); }

  /// The position of the field of that name, in any letter case, or `kNoField`.
  std::int32_t Find(StringView name) const;
  /// The position of the first field of that type, or `kNoField`.
  std::int32_t Find(FieldType type) const;

  void Add(FieldDef field) { Insert(Count(), std::move(field)); }
  /// Makes room for `count` fields in all, so that adding them one by one moves none.
  void Reserve(std::int32_t count);
  void Insert(std::int32_t index, FieldDef field);
  void Remove(std::int32_t index);
  /// The field itself, to be changed at once: the reference lasts until the list is next copied or changed.
  FieldDef& Edit(std::int32_t index);
  /// Gives the geometry field, if there is one, another spatial reference.
  void SetSpatialReference(ISpatialReference* reference);

  bool operator==(const FieldDefs& other) const { return List() == other.List(); }

 private:
  const std::vector<FieldDef>& List() const { return list_ ? *list_ : kEmpty; }
  std::vector<FieldDef>& OwnList();

  static const std::vector<FieldDef> kEmpty;
  std::shared_ptr<std::vector<FieldDef>> list_;
};

HRESULT KfStreamWrite(IStream& stream, const FieldDefs& fields);
HRESULT KfStreamRead(IStream& stream, FieldDefs* fields);

}  // namespace trellion
