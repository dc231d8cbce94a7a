#include "src/services/archive/compress_callback.h"

#include <algorithm>
#include <fstream>
#include <limits>

#include "platform/files.h"
#include "src/services/archive/out_file_stream.h"

namespace trellion::vumoSevenZip {
namespace {

constexpr std::uint32_t kFolderAttribute = 0x10;

class InFileStream final : public ComObject<ISequentialInStream> {
 public:
  explicit InFileStream(StringView path) : file_(ToUtf8(path), std::ios::binary) {}

  bool IsOpen() const { return file_.is_open(); }

  HRESULT Read(std::span<char> buffer, std::size_t* count) override {
    *count = static_cast<std::size_t>(file_.read(buffer.data(), std::ssize(buffer)).gcount());
    return file_.bad() ? STG_E_READFAULT : S_OK;
  }

 private:
  std::ifstream file_;
};

Variant PropertyOf(const CDirItem& item, std::uint32_t property) {
  switch (property) {
    case kpidPath:
      return item.name;
    case kpidIsDir:
      return item.is_folder;
    case kpidSize:
      return item.size;
    case kpidAttrib:
      return item.is_folder ? kFolderAttribute : 0;
    case kpidMTime:
      return item.modified;
    case kpidIsAnti:
      return false;
    default:
      return {};
  }
}

}  // namespace

HRESULT CArchiveCompressCallback::SetTotal(std::uint64_t total) {
  if (sink_) sink_->SetTotal(static_cast<std::uint32_t>(items_.size()), total);
  return S_OK;
}

HRESULT CArchiveCompressCallback::SetCompleted(std::uint64_t completed) {
  bool go_on = true;
  if (sink_) sink_->SetCompleted(current_, items_.empty() ? String() : items_[current_].name, completed, &go_on);
  go_on_ = go_on;
  return go_on ? S_OK : E_ABORT;
}

HRESULT CArchiveCompressCallback::GetUpdateItemInfo(std::uint32_t, bool* new_data, bool* new_properties,
                                                    std::uint32_t* index_in_archive) {
  if (new_data) *new_data = true;
  if (new_properties) *new_properties = true;
  if (index_in_archive) *index_in_archive = std::numeric_limits<std::uint32_t>::max();
  return S_OK;
}

HRESULT CArchiveCompressCallback::GetProperty(std::uint32_t index, std::uint32_t property, Variant* value) {
  return index < items_.size() ? Return(value, PropertyOf(items_[index], property)) : E_INVALIDARG;
}

HRESULT CArchiveCompressCallback::GetStream(std::uint32_t index, ComPtr<ISequentialInStream>* stream) {
  if (index >= items_.size()) return E_INVALIDARG;
  RETURN_IF_FAILED(Return(stream, nullptr));
  if (items_[index].is_folder) return S_OK;
  current_ = index;
  const auto file = MakeObject<InFileStream>(items_[index].full_path);
  if (file->IsOpen()) return Return(stream, file);
  failed_files_.push_back(items_[index].full_path);
  return S_FALSE;
}

HRESULT CArchiveCompressCallback::GetVolumeSize(std::uint32_t index, std::uint64_t* size) {
  if (volume_sizes.empty()) return S_FALSE;
  return Return(size, volume_sizes[std::min<std::size_t>(index, volume_sizes.size() - 1)]);
}

HRESULT CArchiveCompressCallback::GetVolumeStream(std::uint32_t index, ComPtr<ISequentialOutStream>* stream) {
  const String number = ToString(std::int64_t{index} + 1);
  const String path = Concat(volume_name, number.size() < 2 ? u".0" : u".", number, volume_extension);
  if (PathExists(path) || !std::ofstream(ToUtf8(path))) return CannotWrite(path);
  return Return(stream, MakeObject<OutFileStream>(path));
}

HRESULT CArchiveCompressCallback::CryptoGetTextPassword2(bool* is_defined, String* text) {
  if (!password && ask_password) return E_ABORT;
  RETURN_IF_FAILED(Return(is_defined, password.has_value()));
  return Return(text, password.value_or(String()));
}

}  // namespace trellion::vumoSevenZip
