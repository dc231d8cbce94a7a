/*
 * Wraps a plain record value as an object that can be cloned, compared and streamed, with the
 * class id taken from its interface. Each method works on the one stored value, so a record type
 * needs a copy, `==`, WriteValues and ReadValues.
 */
#pragma once

#include "host/api/record.h"
#include "platform/clone.h"
#include "platform/object.h"
#include "platform/stream.h"

namespace trellion {

/// The class behind an `IRecord` interface.
template <class Interface>
class RecordObject final : public ComObject<Interface, IClone, IPersistStream> {
 public:
  using Record = typename Interface::Record;

  Record& Value() override { return value_; }

  HRESULT Clone(ComPtr<IClone>* clone) override { return Query(MakeRecord<Interface>(value_), clone); }
  // A source of another record type is refused here, whereas IsEqual answers false for it without
  // an error.
  HRESULT Assign(IClone* source) override {
    const auto other = As<Interface>(source);
    return other ? Return(&value_, other->Value()) : E_INVALIDARG;
  }
  HRESULT IsEqual(IClone* other, bool* equal) override {
    const auto record = As<Interface>(other);
    return Return(equal, record && record->Value() == value_);
  }

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, Interface::kClassId); }
  HRESULT Save(IStream* stream, bool) override { return stream ? WriteValues(*stream, value_) : E_POINTER; }
  HRESULT Load(IStream* stream) override { return stream ? ReadValues(*stream, &value_) : E_POINTER; }

 private:
  Record value_;
};

}  // namespace trellion
