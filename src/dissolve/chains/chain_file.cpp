/*
 * Turns a chain into one record and back, in three runs: the count, the feature IDs, then the
 * direction bytes. Nothing in the record marks where a run ends, so writer and reader must keep
 * the same order.
 */
#include "src/dissolve/chains/chain_file.h"

#include <string>
#include <utility>

#include "platform/stream.h"

namespace trellion::dissolve {

HRESULT ChainFile::WriteChainRecord(const Chain& chain) {
  const ComPtr<IMemoryStream> record = MakeMemoryStream();
  RETURN_IF_FAILED(WriteValues(*record, static_cast<std::int32_t>(chain.size())));
  for (const ChainLink& link : chain) RETURN_IF_FAILED(WriteValues(*record, link.feature));
  for (const ChainLink& link : chain) RETURN_IF_FAILED(WriteValues(*record, std::uint8_t{link.along}));
  // Three links give three direction bytes, so a fourth is added. The reader stops at the count
  // and leaves it unread.
  if (chain.size() % 2 != 0) RETURN_IF_FAILED(WriteValues(*record, std::uint8_t{0}));
  return file_.AppendRecord(record->Bytes());
}

HRESULT ChainFile::ReadChainRecord(std::int32_t index, Chain* chain) {
  std::string bytes;
  RETURN_IF_FAILED(file_.ReadRecord(index, &bytes));
  const ComPtr<IMemoryStream> record = MakeMemoryStream(std::move(bytes));
  std::size_t count = 0;
  RETURN_IF_FAILED(ReadCount(*record, &count));
  // If a later read fails, the chain keeps this new size and is only partly filled.
  chain->resize(count);
  for (ChainLink& link : *chain) RETURN_IF_FAILED(ReadValues(*record, &link.feature));
  for (ChainLink& link : *chain) {
    std::uint8_t along = 0;
    RETURN_IF_FAILED(ReadValues(*record, &along));
    link.along = along != 0;
  }
  return S_OK;
}

}  // namespace trellion::dissolve
