#pragma once

#include "host/api/value_bases.h"

namespace trellion {

/// A value that is stored, in streams and in XML, as its text form.
class TextValue : public GPValue {
 public:
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 protected:
  virtual String StoredText() const { return GetAsText(); }
  /// The error for a text that is no value of this kind.
  GPMessage Unreadable(StringView text) const;

 private:
  HRESULT Restore(StringView text);
};

}  // namespace trellion
