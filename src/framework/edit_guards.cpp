/*
 * Holds the scopes that bracket writes: bulk loading on a table, an edit session within it, and a
 * workspace transaction. Each is closed explicitly on success to learn the outcome.
 */
#include "src/framework/edit_guards.h"

#include <utility>

namespace trellion {
namespace {

constexpr StringView kValueTablePrefix = u"VAT_";

}  // namespace

HRESULT DatasetUpdateScope::ResolveDataset(IUnknown* object) {
  if (!object) return E_POINTER;
  ComPtr<IUnknown> target = object;
  if (const auto table = As<ITable>(object)) {
    const String name = table->Name();
    ComPtr<ITable> opened;
    // For "VAT_x", the table "x" is opened and becomes the target only if "VAT_x" itself does not
    // open.
    if (const HRESULT result = table->Workspace()->OpenTable(name, &opened); FAILED(result)) {
      if (!StartsWithIgnoringCase(name, kValueTablePrefix)) return result;
      RETURN_IF_FAILED(table->Workspace()->OpenTable(name.substr(kValueTablePrefix.size()), &opened));
      target = opened;
    }
  }
  target_ = std::move(target);
  return S_OK;
}

HRESULT DatasetUpdateScope::Begin(IUnknown* object) {
  RETURN_IF_FAILED(End());
  RETURN_IF_FAILED(ResolveDataset(object));
  const auto table = As<ITable>(target_);
  if (table) RETURN_IF_FAILED(table->SetBulkLoad(true));
  // Set only once bulk loading is on, so `End` never switches off what was not switched on.
  bracketed_ = table;
  return S_OK;
}

HRESULT DatasetUpdateScope::End() {
  target_.Reset();
  // Emptied before the call, so the destructor's `End` does nothing after an explicit one.
  const ComPtr<ITable> table = std::exchange(bracketed_, nullptr);
  return table ? table->SetBulkLoad(false) : S_OK;
}

HRESULT BulkEdit::Start(ITable& table) {
  RETURN_IF_FAILED(update_.Begin(&table));
  return session_.Start(table);
}

HRESULT BulkEdit::Save() {
  // The session must be saved while the bulk load is still on.
  RETURN_IF_FAILED(session_.Save());
  return update_.End();
}

WorkspaceTransactionScope::WorkspaceTransactionScope(IUnknown* workspace)
    : transaction_(As<IWorkspaceTransaction>(workspace)) {
  if (transaction_) status_ = transaction_->BeginTransaction();
  if (FAILED(status_)) transaction_.Reset();
}

WorkspaceTransactionScope::~WorkspaceTransactionScope() {
  if (transaction_) transaction_->AbortTransaction();
}

HRESULT WorkspaceTransactionScope::Commit() {
  if (transaction_) RETURN_IF_FAILED(transaction_->CommitTransaction());
  // Reached only after a successful commit; otherwise the destructor still has a transaction to
  // abort.
  transaction_.Reset();
  return status_;
}

}  // namespace trellion
