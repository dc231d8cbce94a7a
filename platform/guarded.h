#pragma once

#include <exception>
#include <new>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion {

/// What `work` returns, or the failure that stands for the exception it throws.
template <class Work>
HRESULT Guarded(Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    return Failure(E_FAIL, FromUtf8(error.what()));
  }
}

}  // namespace trellion
