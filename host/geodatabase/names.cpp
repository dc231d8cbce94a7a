/*
 * Repairs names so that tables and fields can bear them, and finds the name to show or to look for
 * in a source. `ValidName` does the basic repair, on which `ValidTableName` builds for reserved
 * prefixes and `WithValidNames` for whole field lists, where `DistinctName` settles clashes.
 * Limits count UTF-8 bytes, which `Cut` enforces for the others. Nothing is shared between calls,
 * and the caller's own names are left as they were.
 */
#include "host/geodatabase/names.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "host/api/tables.h"
#include "host/api/workspaces.h"

namespace trellion::gdb {
namespace {

constexpr StringView kReservedPrefixes[] = {u"gpkg_", u"sqlite_", u"rtree_", u"trellion_"};
constexpr StringView kRepairPrefix = u"N_";

// UTF-8 never takes fewer bytes than UTF-16 has units, so the first cut loses nothing that could
// fit. Ten é with a limit of 10 take 20 bytes and are cut to five.
String Cut(String name, std::size_t longest) {
  name.resize(std::min(name.size(), longest));
  while (ToUtf8(name).size() > longest) name.pop_back();
  // A cut between the halves of a surrogate pair leaves the first alone, which is no valid
  // character.
  const bool splits_a_pair = !name.empty() && (name.back() & 0xFC00) == 0xD800;
  if (splits_a_pair) name.pop_back();
  return name;
}

// Each try starts from the original name, so suffixes do not pile up: with a limit of 10, a taken
// `Population` becomes `Populati_1`, then `Populati_2`. A free name is returned uncut, so it must
// already fit, and `longest` must exceed the suffix's length.
String DistinctName(StringView name, std::size_t longest, const std::function<bool(StringView)>& is_taken) {
  String distinct(name);
  for (int number = 1; is_taken(distinct); ++number) {
    const String suffix = u"_" + ToString(number);
    distinct = Cut(String(name), longest - suffix.size()) + suffix;
  }
  return distinct;
}

}  // namespace

bool IsUnnameable(char16_t character) { return character < u' ' || character == kReplacementCharacter; }

String ValidName(StringView name, std::size_t longest) {
  // Most names are letters, digits and underscores, which need no repair; each field of a new class is checked.
  const auto is_plain = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  };
  // Plain names are ASCII, so their size is also their count of bytes.
  if (!name.empty() && name.size() <= longest && !(name[0] >= u'0' && name[0] <= u'9') &&
      std::all_of(name.begin(), name.end(), is_plain)) {
    return String(name);
  }
  String valid(name);
  for (char16_t& character : valid) {
    if (IsUnnameable(character) || kInvalidNameCharacters.find(character) != StringView::npos) character = u'_';
  }
  // Prefixed before the cut, so that the result still fits. An empty name becomes `N_`.
  if (valid.empty() || kInvalidFirstNameCharacters.find(valid[0]) != StringView::npos) valid.insert(0, kRepairPrefix);
  return Cut(std::move(valid), longest);
}

String ValidTableName(StringView name) {
  const String valid = ValidName(name, kLongestName);
  // Checked after the repair, on the name that would be stored: `gpkg_roads` becomes
  // `N_gpkg_roads`.
  const bool reserved = std::any_of(std::begin(kReservedPrefixes), std::end(kReservedPrefixes),
                                    [&](StringView prefix) { return StartsWithIgnoringCase(valid, prefix); });
  return reserved ? Cut(Concat(kRepairPrefix, valid), kLongestName) : valid;
}

String ClassNameForMessages(StringView feature_dataset, StringView name, bool is_analysis_home,
                            std::string_view note) {
  // For dataset `Route`, `Route_Stops` shows as `Route/Stops`, or under the note in place of
  // `Route`. Something must follow the underscore.
  const bool is_analysis_class = is_analysis_home && name.size() > feature_dataset.size() + 1 &&
                                 name.starts_with(feature_dataset) && name[feature_dataset.size()] == u'_';
  if (!is_analysis_class) return String(name);
  const String layer = !note.empty() && IsUtf8(note) ? FromUtf8(note) : String(feature_dataset);
  return Concat(layer, u"/", name.substr(feature_dataset.size() + 1));
}

String UnusedFieldName(const FieldDefs& fields, StringView name) {
  return DistinctName(name, kLongestName, [&](StringView candidate) { return fields.Find(candidate) != kNoField; });
}

// Works in two passes, so that a repaired name never takes one that a later field holds rightly:
// of an empty name and `N_`, the second stays and the first becomes `N__1`.
FieldDefs WithValidNames(FieldDefs fields, std::size_t longest, const StringArray& kept) {
  StringArray taken = kept;
  std::vector<std::int32_t> misnamed;
  for (std::int32_t i = 0; i < fields.Count(); ++i) {
    const String& name = fields[i].name;
    const bool is_kept = ContainsIgnoringCase(kept, name);
    // A kept name stays with a field that is not editable; an editable field of that name is
    // renamed below.
    if (is_kept && !fields[i].editable) continue;
    if (!is_kept && name == ValidName(name, longest) && !ContainsIgnoringCase(taken, name)) {
      taken.push_back(name);
    } else {
      misnamed.push_back(i);
    }
  }
  for (const std::int32_t i : misnamed) {
    taken.push_back(DistinctName(ValidName(fields[i].name, longest), longest,
                                 [&](StringView name) { return ContainsIgnoringCase(taken, name); }));
    fields.Edit(i).name = taken.back();
  }
  return fields;
}

// The alias counts only where another field has it as its name: `Name_1` with alias `Name`, beside
// a field `Name`, gives `Name`. Any other alias is passed over.
String NameInFile(const FieldDefs& fields, std::int32_t field) {
  const FieldDef& def = fields[field];
  const std::int32_t alike = def.alias.empty() ? kNoField : fields.Find(def.alias);
  return alike != kNoField && alike != field ? def.alias : def.name;
}

String NameInSource(const ITable& table, std::int32_t field) {
  const FieldDefs fields = table.Fields();
  const ComPtr<IWorkspace> workspace = table.Workspace();
  const bool read_from_file = workspace && workspace->Kind() == WorkspaceType::FileSystem;
  return read_from_file ? NameInFile(fields, field) : fields[field].name;
}

}  // namespace trellion::gdb
