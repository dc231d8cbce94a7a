#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "host/api/analysis_classes.h"
#include "host/api/gp_messages.h"
#include "host/api/gp_values.h"
#include "host/api/locator.h"
#include "host/api/tables.h"
#include "platform/cancel.h"

namespace trellion {

struct INetworkContext;

/// Where one field of an analysis class gets its values.
struct FieldMapping {
  String field;
  String input_field = {};  ///< Empty for none.
  /// Serves where there is no input field or that is null. Without a value here, the class's own default does.
  Variant default_value = {};

  static auto Members(auto& self) { return std::tie(self.field, self.input_field, self.default_value); }
  bool operator==(const FieldMapping&) const = default;
};

/// The value of a "field_mappings" parameter. Its text form gives the field, the input field and the default of each
/// entry: "Name Address #;RouteName # 'Van 1'". Field names are compared without regard to case.
struct IGPClassFieldMappings : IUnknown {
  static constexpr Guid kIid = "CAB2FF06-6D86-405D-982F-6F30F3BC58AC"_guid;

  virtual const std::vector<FieldMapping>& Entries() const = 0;
  /// Null when there is no such entry.
  virtual const FieldMapping* Find(StringView field) const = 0;
  /// The entry, to be changed at once; it is added when there is none.
  virtual FieldMapping& Edit(StringView field) = 0;
  virtual void Remove(StringView field) = 0;

  /// Starts over with an entry for each mappable field, which holds the field's default and maps nothing.
  virtual void Initialize(const ClassDefinition& target) = 0;
  /// Drops the entries of fields that the class lacks, and those that map a field which the input lacks.
  virtual void Refresh(const ClassDefinition& target, const FieldDefs& input) = 0;
};

/// The input fields from which locations are read instead of being searched for: the first four for points, the last
/// for lines and polygons. Stands for the location-fields agent {9479AFF2} with {C28210B0}.
struct LocationFieldNames {
  String source_id;
  String source_oid;
  String position;
  String side;
  String ranges;
};

/// Stands for the loader's faces for snapping {43580BF9} and bearings {91E14F8D}.
struct LoadOptions {
  /// Where several entries name one field, the last that has a value for the row holds.
  std::vector<FieldMapping> mappings;
  /// Bound. Without one, rows are loaded and left unlocated. One without agents searches nothing.
  ComPtr<INetworkLocator> locator;
  /// A row in which these fields are null is searched for by its shape.
  std::optional<LocationFieldNames> location_fields;
  /// When given, points are moved to this distance from the network, or onto it when they have heights.
  std::optional<Distance> snap_offset;
  /// When given, points are located by their "Bearing" too; it serves where their "BearingTol" is null.
  std::optional<double> default_bearing_tolerance;
  /// The load fails beyond this many points or rows, or this many source features under lines and polygons.
  std::optional<std::int32_t> limit;
  std::int32_t expected_rows = 0;  ///< For the progress bar.
};

/// An input row that could not be placed on the network, as the user would look it up.
struct UnlocatedRow {
  ObjectId object_id = 0;
  String name;  ///< Empty without a name.
};

/// The texts of one field that were cut to the length that it holds.
struct CutTexts {
  String field;
  std::int32_t length = 0;
  ObjectId first_row = 0;  ///< Of the input.
  std::int32_t count = 0;
};

struct LoadCounts {
  std::int32_t read = 0;
  std::int32_t located = 0;  ///< Every row counts that had no need of a location.
  std::vector<UnlocatedRow> unlocated;
  std::vector<CutTexts> cut;  ///< A field each, in the order that they were first cut.
  /// What the load changed of other values that it was given, a warning each.
  StringArray changed;
};

/// A warning a field whose texts were cut, and one for each other change, since the values are no longer the ones
/// that the user gave.
inline void ReportChangedValues(const LoadCounts& counts, IGPMessages& messages) {
  for (const CutTexts& cut : counts.cut) {
    messages.AddWarning(message::kTextMayBeCut,
                        {cut.field, ToString(cut.length), ToString(cut.count), ToString(cut.first_row)});
  }
  for (const String& change : counts.changed) messages.AddText(change, Severity::Warning);
}

/// Appends rows to a class of an analysis. Also stands for `InputClassLoader` {6D633A59-1C30-49EF-93F3-120ACED8B38B}
/// and `InputRowSource` {285030DA-A09E-4808-B25F-ADBF0F9DBDAD}.
struct IClassLoader : IUnknown {
  static constexpr Guid kIid = "BA4F2689-37E1-4C5D-80A9-5F6B2C14D7E3"_guid;

  /// A text that is too long is cut, and that and other changes are counted; any other value that does not fit its
  /// field, such as 1.5 for a field of integers, fails the load, and the caller's edit session is left to discard the
  /// rows before it. E_ABORT when cancelled.
  virtual HRESULT Load(INetworkContext& context, StringView class_name, ICursor& rows, const LoadOptions& options,
                       ITrackCancel* cancel, LoadCounts* counts) = 0;
};

namespace clsid {
inline constexpr Guid kClassLoader = "96AEE16D-D2B8-4A71-9C40-E38F5A6B1D07"_guid;
inline constexpr Guid kGPClassFieldMappings = "E61C9FF8-06BF-42E5-AD66-849364B48549"_guid;
}  // namespace clsid

}  // namespace trellion
