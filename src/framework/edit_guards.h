#pragma once

#include "host/api/tables.h"
#include "host/api/workspaces.h"
#include "platform/com.h"

namespace trellion {

/// Brackets a run of writes to one dataset, so that those made outside a transaction are saved together at its end.
class DatasetUpdateScope {
 public:
  DatasetUpdateScope() = default;
  DatasetUpdateScope(const DatasetUpdateScope&) = delete;
  DatasetUpdateScope& operator=(const DatasetUpdateScope&) = delete;
  ~DatasetUpdateScope() { End(); }

  /// Sets the target. A table must still open under its name; a value table "VAT_x" that does not stands for "x".
  /// Any other object is its own target.
  HRESULT ResolveDataset(IUnknown* object);
  HRESULT Begin(IUnknown* object);
  HRESULT End();

  IUnknown* Target() const { return target_.Get(); }

 private:
  ComPtr<IUnknown> target_;
  ComPtr<ITable> bracketed_;
};

/// An edit session inside an update scope on one table. Nothing lasts unless it is saved.
class BulkEdit {
 public:
  HRESULT Start(ITable& table);
  HRESULT Save();

 private:
  DatasetUpdateScope update_;
  EditSession session_;
};

/// A transaction that is aborted unless it is committed. A workspace without transactions is not bracketed.
class WorkspaceTransactionScope {
 public:
  explicit WorkspaceTransactionScope(IUnknown* workspace);
  WorkspaceTransactionScope(const WorkspaceTransactionScope&) = delete;
  WorkspaceTransactionScope& operator=(const WorkspaceTransactionScope&) = delete;
  ~WorkspaceTransactionScope();

  /// Fails when the transaction could not begin, as when another process is writing. `Commit` then fails too.
  HRESULT Status() const { return status_; }
  /// After a failure the transaction is still aborted at the end of the scope.
  HRESULT Commit();

 private:
  ComPtr<IWorkspaceTransaction> transaction_;
  HRESULT status_ = S_OK;
};

}  // namespace trellion
