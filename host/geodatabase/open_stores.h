#pragma once

#include <memory>

#include "host/geodatabase/store.h"

/// The process has one store for each place. Paths are absolute.
namespace trellion::gdb {

/// Open for as long as something refers to them, or while geodatabases are held open.
HRESULT ShareGeodatabase(StringView path, std::shared_ptr<Store>* store);

/// While any hold lasts, each geodatabase that is shared stays open until the last hold ends, however often it is let
/// go meanwhile, so that a command that looks one up as it validates and again as it executes reads its schema once.
/// The end of the last hold closes those that nothing else refers to, which copies their logs into their files.
void HoldGeodatabases();
void LetGoOfGeodatabases();
/// Closes the geodatabase at `path` now, whatever the holds, as the last connection to it: see `ICatalog`.
HRESULT CloseGeodatabase(StringView path);

HRESULT ShareFolder(StringView path, std::shared_ptr<Store>* store);
HRESULT MakeScratchStore(std::shared_ptr<Store>* store);

/// Validation opens an input many times over, so the last few files stay open until they change.
HRESULT ShareVectorFile(StringView path, std::shared_ptr<Store>* store);

HRESULT ShareMemoryStore(std::shared_ptr<Store>* store);

/// A store that is not yet shared.
HRESULT OpenStore(StoreKind kind, StringView path, std::shared_ptr<Store>* store);

}  // namespace trellion::gdb
