#pragma once

#include <cstddef>
#include <string_view>

#include "host/api/fields.h"
#include "platform/text.h"

namespace trellion {
struct ITable;
}

namespace trellion::gdb {

/// In bytes of UTF-8.
inline constexpr std::size_t kLongestName = 160;
inline constexpr std::size_t kLongestDbaseFieldName = 10;

/// U+FFFD, which stands for bytes that were not text, and would lead to another name on disk.
inline constexpr char16_t kReplacementCharacter = u'\uFFFD';

/// Whether no name may hold the character: a control character, a NUL among them, or `kReplacementCharacter`.
bool IsUnnameable(char16_t character);

/// The nearest acceptable name: what is not allowed becomes "_", a bad start gets a prefix, and the end is cut.
String ValidName(StringView name, std::size_t longest);

/// Also keeps clear of the names that the database uses for itself.
String ValidTableName(StringView name);

/// A class of an analysis is kept as its layer's home, "_" and the class, in a feature dataset named for the home:
/// "OD_ODLines" in "OD". A message names such a class as the user names the sub-layer, "OD/ODLines", and any other by
/// its own name, such as a class "Transport_Roads" of the user's own in "Transport". `is_analysis_home` tells whether
/// the feature dataset is an analysis's home, as the workspace's document of kind `kAnalysisHomeDocument` says, and
/// `note` is that document: the layer's name, by which the class is named where it differs from the home's, as the
/// layer "a;b" keeps its classes in "a_b". A note that holds no name, or no text, leaves the home's name.
String ClassNameForMessages(StringView feature_dataset, StringView name, bool is_analysis_home,
                            std::string_view note = {});

/// `name`, with a number when one of the fields has it.
String UnusedFieldName(const FieldDefs& fields, StringView name);

/// The name that a field has in the file it was read from: one that another field takes in another letter case is
/// read under another, and keeps its own as its alias.
String NameInFile(const FieldDefs& fields, std::int32_t field);

/// The name that a field of `table` has where the table is kept: in the file that it is read from, as `NameInFile`
/// gives it, and in a geodatabase its own, whatever its alias, since a copy into the geodatabase told of the rename.
String NameInSource(const ITable& table, std::int32_t field);

/// Renames only the fields that must be renamed, among them an editable one that takes a name of `kept`: the store
/// fills those fields itself.
FieldDefs WithValidNames(FieldDefs fields, std::size_t longest, const StringArray& kept = {});

}  // namespace trellion::gdb
