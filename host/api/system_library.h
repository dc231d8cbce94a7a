#pragma once

#include <dlfcn.h>

#include <string>

namespace trellion {

/// A library of the system's that is loaded when it is first needed, and not as the command starts: loading GEOS or
/// libarchive, and what each of them needs, takes longer than many a whole command takes, and most need neither.
///
/// It is loaded by its name alone, so the loader searches where it would have searched at start: those places follow
/// the object that calls, so this is only for the host's own code, which the command itself holds.
class SystemLibrary {
 public:
  explicit SystemLibrary(const char* name) : name_(name), handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) NoteFailure();
  }

  /// Points `function` at the library's function of that name; null when there is none.
  template <class Function>
  void Find(Function*& function, const char* symbol) {
    function = handle_ ? reinterpret_cast<Function*>(dlsym(handle_, symbol)) : nullptr;
    if (handle_ && !function && reason_.empty()) NoteFailure();
  }

  /// Whether it was loaded, with every function that was asked for.
  bool IsComplete() const { return reason_.empty(); }
  /// What went wrong, in UTF-8, as "libname.so.1 cannot be loaded: ...".
  const std::string& Reason() const { return reason_; }

 private:
  void NoteFailure() {
    const char* const reason = dlerror();
    reason_ = std::string(name_) + " cannot be loaded: " + (reason ? reason : "a function is missing");
  }

  const char* name_;
  void* handle_;
  std::string reason_;
};

/// A table of a library's functions, which `find_all(SystemLibrary&, Table&)` fills as it is made.
template <class Table>
class SystemFunctions {
 public:
  template <class FindAll>
  SystemFunctions(const char* name, FindAll find_all) {
    SystemLibrary library(name);
    find_all(library, table_);
    reason_ = library.Reason();
  }

  /// Null when the library or one of the functions is missing.
  const Table* Get() const { return reason_.empty() ? &table_ : nullptr; }
  const std::string& Reason() const { return reason_; }

 private:
  Table table_{};
  std::string reason_;
};

}  // namespace trellion
