/*
 * Holds the two cutoffs that divide a network's road hierarchy, as a geoprocessing value with its
 * data type. The cutoffs come from a network's definition, text, a stream, XML or direct calls.
 * Setters store them without refusing bad pairs; CheckCutoffs judges them when text is set and
 * when the data type validates a value. An empty flag in the base class runs alongside the cutoffs
 * and decides whether they are written as text or XML.
 */
#include "src/layermodel/hierarchy_settings.h"

#include "src/resources/layermodel_texts.h"

namespace trellion {
namespace {

using Cutoffs = GPTQHierarchySettings::Cutoffs;

constexpr std::int16_t kStreamVersion = 0;
constexpr StringView kFirstElement = u"MidToHighCutoff";
constexpr StringView kSecondElement = u"LowToMidCutoff";

// Reads through the interface, so any implementation of it will do. The results can be ignored
// because 1 and 2 are the valid indexes.
Cutoffs CutoffsOf(IGPTQHierarchySettings& settings) {
  Cutoffs cutoffs{};
  settings.get_Cutoff(1, &cutoffs[0]);
  settings.get_Cutoff(2, &cutoffs[1]);
  return cutoffs;
}

message::Code CheckCutoffs(const Cutoffs& cutoffs) {
  // Equal cutoffs are refused too. Once the order holds, only the first needs the test for a
  // negative: 3 and 3 are not ascending, while -1 and 2 are in order but negative.
  if (cutoffs[0] >= cutoffs[1]) return message::kCutoffsNotAscending;
  return cutoffs[0] < 0 ? message::kCutoffNegative : message::kNone;
}

GPMessage ErrorFor(message::Code code) { return code == message::kNone ? GPMessage() : GPMessage::Error(code); }

bool ReadInteger(const String& word, std::int32_t* number) {
  Variant converted;
  // The number is written only after a successful conversion, so a bad word leaves the earlier
  // cutoff in place.
  if (FAILED(VariantChangeTypeEx(&converted, word, Locale::UserDefault, VT_I4))) return false;
  *number = *converted.ToInt32();
  return true;
}

}  // namespace

GPTQHierarchySettings::GPTQHierarchySettings(IUnknown* outer) : Implements(outer, kClass) {
  Identify(clsid::kGPTQHierarchySettings, clsid::kGPTQHierarchySettingsType);
}

HRESULT GPTQHierarchySettings::put_Cutoff(std::int32_t index, std::int32_t cutoff) {
  // Indexes count from 1, the array from 0. The order of the cutoffs is not checked here, since a
  // caller sets them one at a time and may pass through a wrong pair.
  if (index != 1 && index != 2) return DISP_E_BADINDEX;
  cutoffs_[index - 1] = cutoff;
  SetModified();
  SetEmpty(false);
  return S_OK;
}

HRESULT GPTQHierarchySettings::get_Cutoff(std::int32_t index, std::int32_t* cutoff) {
  return index == 1 || index == 2 ? Return(cutoff, cutoffs_[index - 1]) : DISP_E_BADINDEX;
}

HRESULT GPTQHierarchySettings::InitializeFromNetworkDataset(IDENetworkDataset* network, GPMessage* problem) {
  if (!network || !problem) return E_POINTER;
  *problem = {};
  // Reset before the type is checked, so a service network leaves the defaults and not the
  // previous network's cutoffs.
  Empty();
  const NetworkDefinition& definition = network->Definition();
  if (definition.type == NetworkType::Service) return E_NOTIMPL;
  cutoffs_ = {definition.primary_roads_up_to, definition.secondary_roads_up_to};
  return S_OK;
}

void GPTQHierarchySettings::Empty() {
  cutoffs_ = kDefaultCutoffs;
  SetEmpty(true);
}

String GPTQHierarchySettings::GetAsText() const {
  return IsEmpty() ? String() : Format(u"%ld %ld", cutoffs_[0], cutoffs_[1]);
}

GPMessage GPTQHierarchySettings::SetAsText(StringView text) {
  if (text.empty()) Empty();
  const message::Code unreadable = text.empty() ? message::kNone : ReadCutoffs(DelimitedList(text, u' '));
  // The check runs on whatever is stored after reading, and its code wins over an unreadable word.
  // With 2 stored as the second cutoff, "3 x" reports that the cutoffs do not ascend, not that x
  // is no number.
  const message::Code unsound = CheckCutoffs(cutoffs_);
  SetModified();
  SetEmpty(false);
  return ErrorFor(unsound == message::kNone ? unreadable : unsound);
}

message::Code GPTQHierarchySettings::ReadCutoffs(const StringArray& words) {
  const bool has_first = !words.empty() && ReadInteger(words[0], &cutoffs_[0]);
  // A bad first word resets both cutoffs, but the second word is still read: "x 5" ends with the
  // default first cutoff and 5. A lone "4" sets the first, keeps the second and reports
  // kCutoffNotANumber.
  if (!has_first) Empty();
  if (words.empty()) return message::kCutoffMissing;
  const bool has_second = words.size() > 1 && ReadInteger(words[1], &cutoffs_[1]);
  return has_first && has_second ? message::kNone : message::kCutoffNotANumber;
}

HRESULT GPTQHierarchySettings::Assign(IClone* source) {
  const auto other = As<IGPTQHierarchySettings>(source);
  if (!other) return E_INVALIDARG;
  // Copied before the base class copies its own part, which knows nothing of the cutoffs.
  cutoffs_ = CutoffsOf(*other);
  return GPValue::Assign(source);
}

HRESULT GPTQHierarchySettings::IsEqual(IClone* other, bool* equal) {
  RETURN_IF_FAILED(Return(equal, false));
  const auto settings = As<IGPTQHierarchySettings>(other);
  if (!settings) return S_OK;
  // The base class is asked only if the cutoffs agree.
  return CutoffsOf(*settings) == cutoffs_ ? GPValue::IsEqual(other, equal) : S_FALSE;
}

HRESULT GPTQHierarchySettings::Save(IStream* stream, bool clear_dirty) {
  if (!stream) return E_POINTER;
  RETURN_IF_FAILED(WriteValues(*stream, kStreamVersion));
  // The base is told not to clear its modified flag, as the cutoffs are still to be written. The
  // flag falls only after everything is in the stream, so a failed save leaves the value marked as
  // modified.
  if (FAILED(GPValue::Save(stream, false))) return E_FAIL;
  RETURN_IF_FAILED(WriteValues(*stream, cutoffs_[0], cutoffs_[1]));
  if (clear_dirty) SetModified(false);
  return S_OK;
}

HRESULT GPTQHierarchySettings::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  std::int16_t version = 0;
  RETURN_IF_FAILED(ReadValues(*stream, &version));
  // Reads in the order that Save writes: version, base part, cutoffs. Another version is refused
  // before the base reads anything, since its layout is not known here.
  if (version != kStreamVersion || FAILED(GPValue::Load(stream))) return E_FAIL;
  return ReadValues(*stream, &cutoffs_[0], &cutoffs_[1]);
}

HRESULT GPTQHierarchySettings::Serialize(IXMLSerializeData& data) {
  data.SetType(kClass.name, c_xml_ns_vumo);
  RETURN_IF_FAILED(GPValue::Serialize(data));
  // An empty value writes no cutoff elements; Deserialize makes the same test after its base call
  // and so does not look for them.
  if (IsEmpty()) return S_OK;
  data.AddInteger(kFirstElement, cutoffs_[0]);
  data.AddInteger(kSecondElement, cutoffs_[1]);
  return S_OK;
}

HRESULT GPTQHierarchySettings::Deserialize(IXMLSerializeData& data) {
  RETURN_IF_FAILED(GPValue::Deserialize(data));
  if (IsEmpty()) return S_OK;
  RETURN_IF_FAILED(data.GetInteger(kFirstElement, &cutoffs_[0]));
  RETURN_IF_FAILED(data.GetInteger(kSecondElement, &cutoffs_[1]));
  return S_OK;
}

GPTQHierarchySettingsType::GPTQHierarchySettingsType(IUnknown* outer) : Implements(outer, kClass) {
  SetTraits({GPTQHierarchySettings::kClass.name,
             LoadText(text::kTrellionHierarchySettings),
             clsid::kGPTQHierarchySettingsType,
             clsid::kGPTQHierarchySettings,
             {IGPTQHierarchySettings::kIid}});
}

// Accepts another data type by its interface, not by its class identity.
GPMessage GPTQHierarchySettingsType::ValidateDataType(IGPDataType& other) const {
  return MakeDataTypeErrorMessage(As<IGPTQHierarchySettingsType>(&other) != nullptr, other);
}

GPMessage GPTQHierarchySettingsType::ValidateValue(IGPValue& value, const GPDomain*) const {
  const auto settings = As<IGPTQHierarchySettings>(&value);
  // A value of another kind gets the type error; one of the right kind is judged by its cutoffs
  // alone, and the domain is not consulted.
  return settings ? ErrorFor(CheckCutoffs(CutoffsOf(*settings))) : MakeValueErrorMessage(false, value);
}

}  // namespace trellion
