/*
 * Describes the parameter types of tools: what each is called, which value it creates from text
 * and which values it accepts. Simple types differ only in a row of a table, which becomes the
 * traits that the base class works from. Lists, value tables and composites hold other types as
 * parts, and must be given these before they create values. Registration ties each type to its
 * class id, so that callers obtain a fresh object by id.
 */
#include <algorithm>

#include "host/api/gp_parameters.h"
#include "host/api/network_definition.h"
#include "host/api/value_bases.h"
#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/value_classes.h"

namespace trellion {
namespace {

struct TypeRow {
  StringView name;
  StringView display_name;
  Guid type_class;
  Guid value_class;
  Guid face;  ///< A valid value answers this or the next.
  // Left null where one face is enough.
  Guid other_face = kNullGuid;
};

using namespace clsid;

// Tables and feature classes admit their layers, and the layers admit them in turn. For networks
// this goes one way: the layer type admits a network dataset, but `DENetworkDataset` has no second
// face.
constexpr TypeRow kPlainTypes[] = {
    {u"GPString", u"Text", kGPStringType, kGPString, IGPString::kIid},
    {u"GPPassword", u"Password", kGPPasswordType, kGPPassword, IGPPassword::kIid},
    {u"GPLong", u"Whole Number", kGPLongType, kGPLong, IGPLong::kIid},
    {u"GPDouble", u"Number", kGPDoubleType, kGPDouble, IGPDouble::kIid},
    {u"GPBoolean", u"Boolean", kGPBooleanType, kGPBoolean, IGPBoolean::kIid},
    {u"GPDate", u"Date (such as 2030-01-07T08:30)", kGPDateType, kGPDate, IGPDate::kIid},
    {u"GPLinearUnit", u"Distance (such as 500 Meters)", kGPLinearUnitType, kGPLinearUnit, IGPLinearUnit::kIid},
    {u"GPField", u"Field", kGPFieldType, kGPField, IGPField::kIid},
    {u"GPSpatialReference", u"Spatial Reference", kGPSpatialReferenceType, kGPSpatialReference,
     IGPSpatialReference::kIid},
    {u"GPRecordSet", u"Record Set", kGPRecordSetType, kGPRecordSet, IGPRecordSet::kIid, IGPTableView::kIid},
    {u"GPFeatureSet", u"Feature Set", kGPFeatureSetType, kGPFeatureSet, IGPRecordSet::kIid, IGPTableView::kIid},
    {u"DEFile", u"File", kDEFileType, kDEFile, IDEFile::kIid},
    {u"DEFolder", u"Folder", kDEFolderType, kDEFolder, IDEFolder::kIid},
    {u"DEWorkspace", u"Workspace", kDEWorkspaceType, kDEWorkspace, IDEWorkspace::kIid},
    {u"DEFeatureDataset", u"Feature Dataset", kDEFeatureDatasetType, kDEFeatureDataset, IDEFeatureDataset::kIid},
    {u"DETable", u"Table", kDETableType, kDETable, IDETable::kIid, IGPTableView::kIid},
    {u"DEFeatureClass", u"Feature Class", kDEFeatureClassType, kDEFeatureClass, IDEFeatureClass::kIid,
     IGPFeatureLayer::kIid},
    {u"DENetworkDataset", u"Network Dataset", kDENetworkDatasetType, kDENetworkDataset, IDENetworkDataset::kIid},
    {u"GPTableView", u"Table View", kGPTableViewType, kGPTableView, IGPTableView::kIid, IDETable::kIid},
    {u"GPFeatureLayer", u"Feature Layer", kGPFeatureLayerType, kGPFeatureLayer, IGPFeatureLayer::kIid,
     IDEFeatureClass::kIid},
    {u"GPNetworkDatasetLayer", u"Network Dataset Layer", kGPNetworkDatasetLayerType, kGPNetworkDatasetLayer,
     IGPNetworkDatasetLayer::kIid, IDENetworkDataset::kIid},
};

// The names are copied into strings, so a compound type can pass a row that lasts only for the
// call.
GPDataType::Traits TraitsOf(const TypeRow& row) {
  return {String(row.name), String(row.display_name), row.type_class, row.value_class, {row.face, row.other_face}};
}

class PlainType final : public ComObject<GPDataType> {
 public:
  explicit PlainType(const TypeRow& row) { SetTraits(TraitsOf(row)); }
};

/// A type that is put together from other types.
class CompoundType : public GPDataType {
 public:
  HRESULT Assign(IClone* source) override {
    // The cast gives null for a null source as well as for one that is not compound, so both are
    // refused. The parts are then shared with the source rather than cloned, and the traits stay
    // as the constructor set them.
    const auto* other = dynamic_cast<const CompoundType*>(source);
    if (!other) return E_INVALIDARG;
    parts_ = other->parts_;
    titles_ = other->titles_;
    return S_OK;
  }

 protected:
  // Part and title go in together, so the same index serves both lists.
  void AddPart(ComPtr<IGPDataType> part, StringView title) {
    parts_.push_back(std::move(part));
    titles_.emplace_back(title);
  }

  // Hands back the value even when it refuses the text, so a caller learns of the refusal only
  // through `problem`. A null `problem` drops the message.
  static ComPtr<IGPValue> Filled(const ComPtr<IGPValue>& value, StringView text, GPMessage* problem) {
    GPMessage outcome = value->SetAsText(text);
    if (problem) *problem = std::move(outcome);
    return value;
  }

  std::vector<ComPtr<IGPDataType>> parts_;
  StringArray titles_;
};

class MultiValueType final : public ComObject<CompoundType, IGPMultiValueType> {
 public:
  MultiValueType() {
    SetTraits(TraitsOf({u"GPMultiValue", u"List", kGPMultiValueType, kGPMultiValue, IGPMultiValue::kIid}));
  }

  void SetMemberDataType(ComPtr<IGPDataType> type) override {
    // The title is read first, because the move in the next step leaves `type` empty. Both lists
    // are replaced, so a list has one member type however often this is called.
    titles_ = {type->DisplayName()};
    parts_ = {std::move(type)};
  }

  // A member titled "Number" gives "Number List (a;b;c)", which also shows the user how to
  // separate the items.
  String DisplayName() const override { return titles_.empty() ? u"List" : titles_.front() + u" List (a;b;c)"; }

  ComPtr<IGPValue> CreateValue(StringView text, GPMessage* problem) const override {
    const auto list = Create<IGPMultiValue>(kGPMultiValue);
    if (!parts_.empty()) list->SetMemberDataType(parts_.front());
    return Filled(As<IGPValue>(list), text, problem);
  }
};

class ValueTableType final : public ComObject<CompoundType, IGPValueTableType> {
 public:
  ValueTableType() {
    SetTraits(TraitsOf({u"GPValueTable", u"Value Table", kGPValueTableType, kGPValueTable, IGPValueTable::kIid}));
  }

  void AddDataType(ComPtr<IGPDataType> column_type, StringView title) override { AddPart(column_type, title); }

  String DisplayName() const override {
    // Columns titled "Field" and "Number" give "Value Table (Field, Number;...)".
    return titles_.empty() ? u"Value Table" : Concat(u"Value Table (", Join(titles_, u", "), u";...)");
  }

  ComPtr<IGPValue> CreateValue(StringView text, GPMessage* problem) const override {
    const auto table = Create<IGPValueTable>(kGPValueTable);
    // The columns go in by the order in which they were added, before `Filled` sets the text.
    for (const auto& column : parts_) table->AddDataType(column);
    return Filled(As<IGPValue>(table), text, problem);
  }
};

class CompositeType final : public ComObject<CompoundType, IGPCompositeDataType> {
 public:
  // There is no display name or face here, as both the name and the validation come from the
  // members through the overrides below.
  CompositeType() { SetTraits(TraitsOf({u"GPComposite", {}, kGPCompositeDataType, kGPString, kNullGuid})); }

  // The title is taken at this moment. A list type that is added before its member type is set
  // stays plain "List" in the composite's name.
  void AddDataType(ComPtr<IGPDataType> member) override { AddPart(member, member->DisplayName()); }

  String DisplayName() const override { return Join(titles_, u" or "); }

  /// When no member makes sense of the text, the last one has its say.
  ComPtr<IGPValue> CreateValue(StringView text, GPMessage* problem) const override {
    // The search below needs at least one part, since it stops one short of the end.
    if (parts_.empty()) return GPDataType::CreateValue(text, problem);
    // Leaving the last member out of the search makes it the answer when no other fits, so the
    // iterator can be followed in any case. Members are tried in the order they were added, which
    // decides between several that fit.
    const auto fitting = std::find_if(parts_.begin(), parts_.end() - 1, [&](const auto& member) {
      GPMessage outcome;
      const auto value = text.empty() ? nullptr : member->CreateValue(text, &outcome);
      // Text that parses as the name of data fits only if the data exists. With the parts table
      // and number, "12" goes to the number unless there is data called 12. Empty text creates
      // nothing here, and so falls to the last member.
      return value && !outcome.IsError() && (!NamesData(*value) || DataExists(*value));
    });
    // The search keeps only the member, so the value is created again, this time with the caller's
    // `problem`.
    return (*fitting)->CreateValue(text, problem);
  }

  GPMessage ValidateDataType(IGPDataType& other) const override {
    const auto takes = [&](const auto& member) { return !member->ValidateDataType(other).IsError(); };
    // Another composite passes by its name alone, and any other type needs one member that takes
    // it. Without members only the name can match.
    return MakeDataTypeErrorMessage(other.Name() == Name() || std::ranges::any_of(parts_, takes), other);
  }

  GPMessage ValidateValue(IGPValue& value, const GPDomain* domain) const override {
    // Members are asked without a domain, because the domain belongs to the whole parameter. It is
    // applied once below, and only to a value that some member takes, so a wrong type is reported
    // before a breach of the domain.
    const auto takes = [&](const auto& member) { return !member->ValidateValue(value, nullptr).IsError(); };
    const bool valid = std::ranges::any_of(parts_, takes);
    return valid && domain ? domain->MemberOf(value) : MakeValueErrorMessage(valid, value);
  }
};

}  // namespace

void RegisterDataTypes() {
  // The maker keeps a reference to its row and runs long after this function returns. That holds
  // because `kPlainTypes` lasts as long as the program; a row copied into the loop would be gone
  // by then.
  for (const TypeRow& row : kPlainTypes)
    RegisterHostClass(row.type_class, [&row] { return ComPtr<IUnknown>(MakeObject<PlainType>(row)); });
  RegisterHostClass<MultiValueType>(kGPMultiValueType);
  RegisterHostClass<ValueTableType>(kGPValueTableType);
  RegisterHostClass<CompositeType>(kGPCompositeDataType);
}

}  // namespace trellion
