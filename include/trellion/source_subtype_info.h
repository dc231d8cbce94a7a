#pragma once

#include <vector>

#include "host/api/fields.h"
#include "host/api/network_definition.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

/// A subtype's code and name. Stands for the entry object {60CC7230-E78D-4E22-B3C2-069E8FE8AC42}.
using SubtypeEntry = FieldDomain::Code;

/// One source of a network, as the set-up of a locator sees it.
struct IGPNetworkSourceSubtypeInfo : IUnknown {
  static constexpr Guid kIid = "51BCA848-DB7F-4EB2-8E8F-2200EDB65336"_guid;

  virtual HRESULT put_SourceName(StringView name) = 0;
  virtual HRESULT get_SourceName(String* name) = 0;
  virtual HRESULT put_SourceType(SourceType type) = 0;
  virtual HRESULT get_SourceType(SourceType* type) = 0;
  virtual HRESULT put_ElementType(ElementType type) = 0;
  virtual HRESULT get_ElementType(ElementType* type) = 0;
  virtual HRESULT get_Subtypes(std::vector<SubtypeEntry>* subtypes) = 0;
  virtual HRESULT putref_Subtypes(std::vector<SubtypeEntry> subtypes) = 0;
  virtual HRESULT put_DefaultLocatable(bool locatable) = 0;
  virtual HRESULT get_DefaultLocatable(bool* locatable) = 0;
};

/// Tells the host not to store an object in its documents.
struct INoPersistInMapvaleDocument : IUnknown {
  static constexpr Guid kIid = "4BF42172-9DCE-4E03-A974-6C161F94293A"_guid;
};

}  // namespace trellion
