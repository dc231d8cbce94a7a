#pragma once

#include <memory>

#include "host/geodatabase/store.h"

/// The process has one store for each place. Paths are absolute.
namespace trellion::gdb {

/// Open for as long as something refers to them.
HRESULT ShareGeodatabase(StringView path, std::shared_ptr<Store>* store);
HRESULT ShareFolder(StringView path, std::shared_ptr<Store>* store);
HRESULT MakeScratchStore(std::shared_ptr<Store>* store);

/// Validation opens an input many times over, so the last few files stay open until they change.
HRESULT ShareVectorFile(StringView path, std::shared_ptr<Store>* store);

HRESULT ShareMemoryStore(std::shared_ptr<Store>* store);

/// A store that is not yet shared.
HRESULT OpenStore(StoreKind kind, StringView path, std::shared_ptr<Store>* store);

}  // namespace trellion::gdb
