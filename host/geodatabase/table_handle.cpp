#include "host/geodatabase/table_handle.h"
#include "host/api/catalog.h"

namespace trellion::gdb {

HRESULT TableHandle::Refresh() {
  if (!table_->is_stale) return S_OK;
  const Item& known = table_->Entry();
  Item item;
  const HRESULT found = store_->Find(known.name, false, &item);
  RETURN_IF_FAILED(found);
  // A file whose mirror was rolled back comes back under another ID.
  if (found == S_FALSE || item.type != known.type || (item.id != known.id && !store_->MirrorsFiles())) {
    return NotFound(store_->PathOf(known));
  }
  return store_->OpenTable(item, &table_);
}

HRESULT TableHandle::StartReading() {
  RETURN_IF_FAILED(Refresh());
  if (!table_->Def().rows_pending) return S_OK;
  RETURN_IF_FAILED(store_->ReadPendingRows(*table_));
  return Refresh();
}

HRESULT TableHandle::StartWriting() {
  RETURN_IF_FAILED(store_->RequireWritable(table_->Entry(), table_->Def()));
  RETURN_IF_FAILED(StartReading());
  RETURN_IF_FAILED(store_->StartWriting());
  RETURN_IF_FAILED(Refresh());  // Another process may have changed the table while we waited for the lock.
  return store_->NoteChange(*table_);
}

}  // namespace trellion::gdb
