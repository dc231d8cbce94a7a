/*
 * Keeps the description of one network source in plain fields: its name, its source and element
 * types, its subtypes and whether it is locatable by default. The setters store what they are
 * given and do not check one field against another.
 */
#pragma once

#include <utility>
#include <vector>

#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/source_subtype_info.h"

namespace trellion {

class GPNetworkSourceSubtypeInfo final
    : public Implements<Unknown, IGPNetworkSourceSubtypeInfo, INoPersistInMapvaleDocument> {
 public:
  static constexpr ClassIdentity kClass{u"GPNetworkSourceSubtypeInfo", clsid::kGPNetworkSourceSubtypeInfo};
  explicit GPNetworkSourceSubtypeInfo(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT put_SourceName(StringView name) override { return Return(&name_, name); }
  HRESULT get_SourceName(String* name) override { return Return(name, name_); }
  // Does not adjust the element type, so a caller that changes one has to set the other as well.
  HRESULT put_SourceType(SourceType type) override { return Return(&source_type_, type); }
  HRESULT get_SourceType(SourceType* type) override { return Return(type, source_type_); }
  HRESULT put_ElementType(ElementType type) override { return Return(&element_type_, type); }
  HRESULT get_ElementType(ElementType* type) override { return Return(type, element_type_); }
  HRESULT get_Subtypes(std::vector<SubtypeEntry>* subtypes) override { return Return(subtypes, subtypes_); }
  // Replaces the whole list; it does not add to it. The argument is the method's own copy and can
  // be moved from.
  HRESULT putref_Subtypes(std::vector<SubtypeEntry> subtypes) override {
    return Return(&subtypes_, std::move(subtypes));
  }
  HRESULT put_DefaultLocatable(bool locatable) override { return Return(&default_locatable_, locatable); }
  HRESULT get_DefaultLocatable(bool* locatable) override { return Return(locatable, default_locatable_); }

 private:
  String name_;
  std::vector<SubtypeEntry> subtypes_;
  // Until they are set, both types describe a turn source, and so they agree with each other.
  SourceType source_type_ = SourceType::Turn;
  ElementType element_type_ = ElementType::Turn;
  bool default_locatable_ = true;
};

}  // namespace trellion
