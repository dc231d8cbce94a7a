/*
 * Keeps one failure description per thread beside the bare result codes. `Failure` stores it,
 * replacing the one before; taking it empties the slot, and whoever describes a failure gets
 * either that text or a general one for the code.
 */
#include "platform/result.h"

#include <utility>

#include "platform/format.h"

namespace trellion {
namespace {

struct ErrorInfo {
  HRESULT result = S_OK;
  String description;
};

thread_local ErrorInfo error_info;

constexpr struct {
  HRESULT result;
  StringView text;
} kGeneralTexts[] = {
    {E_NOTIMPL, u"The operation is not supported."},
    {E_NOINTERFACE, u"An input is not of the kind that the operation needs."},
    {E_POINTER, u"A required argument is missing."},
    {E_ABORT, u"The operation was cancelled."},
    {E_FAIL, u"The operation failed."},
    {E_UNEXPECTED, u"Something that the operation needs is missing."},
    {E_ACCESSDENIED, u"Access was denied."},
    {E_OUTOFMEMORY, u"There is not enough memory."},
    {E_INVALIDARG, u"An argument is not valid."},
    {DISP_E_TYPEMISMATCH, u"A value is of the wrong type."},
    {DISP_E_OVERFLOW, u"A value is out of range."},
    {DISP_E_BADINDEX, u"An index is out of range."},
    {STG_E_READFAULT, u"Stored data is damaged or cut short."},
    {REGDB_E_CLASSNOTREG, u"A class is not registered."},
};

}  // namespace

HRESULT Failure(HRESULT result, String description) {
  // Every description of a failure passes here, so none quotes a value given at length.
  error_info = {result, WithQuotedValuesShortened(description)};
  return result;
}

String TakeErrorInfo(HRESULT result) {
  // The slot is emptied even if the codes differ: a text left for E_FAIL is lost when E_POINTER is
  // asked for, and cannot turn up later.
  ErrorInfo taken = std::exchange(error_info, {});
  return taken.result == result ? std::move(taken.description) : String();
}

void ClearErrorInfo() { error_info = {}; }

String DescribeFailure(HRESULT result) {
  // An empty description counts as none. Codes without a row, such as CLASS_E_NOAGGREGATION, fall
  // through to the last line with their number.
  if (String description = TakeErrorInfo(result); !description.empty()) return description;
  for (const auto& row : kGeneralTexts)
    if (row.result == result) return String(row.text);
  return Format(u"The operation failed with code 0x%08lX.", result);
}

}  // namespace trellion
