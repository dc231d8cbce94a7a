#pragma once

#include <cstdint>
#include <string>

namespace trellion {

using HRESULT = std::int32_t;

constexpr bool FAILED(HRESULT result) { return result < 0; }
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr HRESULT ResultCode(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = ResultCode(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = ResultCode(0x80004002);
inline constexpr HRESULT E_POINTER = ResultCode(0x80004003);
inline constexpr HRESULT E_ABORT = ResultCode(0x80004004);
inline constexpr HRESULT E_FAIL = ResultCode(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = ResultCode(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = ResultCode(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = ResultCode(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = ResultCode(0x80070057);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = ResultCode(0x80020005);
inline constexpr HRESULT DISP_E_OVERFLOW = ResultCode(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = ResultCode(0x8002000B);
inline constexpr HRESULT STG_E_READFAULT = ResultCode(0x8003001E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = ResultCode(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ResultCode(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = ResultCode(0x80040154);
inline constexpr HRESULT CO_E_DLLNOTFOUND = ResultCode(0x800401F8);
inline constexpr HRESULT SELFREG_E_CLASS = ResultCode(0x80040201);

/// Error info: leaves `description` for whoever reports the failure on this thread, and returns `result`.
HRESULT Failure(HRESULT result, std::u16string description);

/// Takes the description left for `result`; empty when there is none, or when it was left for another result.
std::u16string TakeErrorInfo(HRESULT result);

/// Forgets a description, so that a failure that was dealt with is not blamed for a later one.
void ClearErrorInfo();

/// The description left for `result`, or else a general text for it. Never empty.
std::u16string DescribeFailure(HRESULT result);

}  // namespace trellion

#define RETURN_IF_FAILED(...)                                                                              \
  do {                                                                                                     \
    if (const ::trellion::HRESULT failure_ = (__VA_ARGS__); ::trellion::FAILED(failure_)) return failure_; \
  } while (false)
