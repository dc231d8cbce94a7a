#include "host/network/network_record.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/network/definition_check.h"
#include "host/network/network_template.h"
#include "host/xml/document.h"

namespace trellion {
namespace {

constexpr StringView kBuiltFrom = u"builtFrom";

/// The record decoded last, with the text that it was decoded from: a command opens its network as it validates its
/// parameters and again as it runs, and each would otherwise parse the same text anew.
struct LastDecoded {
  std::mutex lock;
  std::string bytes;
  NetworkRecord record;
};

// Never taken apart, as the process may end while another thread opens a network.
LastDecoded& TheLastDecoded() {
  static LastDecoded* const kept = new LastDecoded;
  return *kept;
}

}  // namespace

HRESULT EncodeNetworkRecord(StringView name, const NetworkRecord& record, std::string* bytes) {
  xml::Element root;
  RETURN_IF_FAILED(WriteNetworkTemplate({String(name), record.definition}, &root));
  return xml::Write(root.Set(kBuiltFrom, record.built_from), bytes);
}

HRESULT DecodeNetworkRecord(std::string_view bytes, NetworkRecord* record) {
  LastDecoded& last = TheLastDecoded();
  {
    const std::lock_guard hold(last.lock);
    if (!last.bytes.empty() && last.bytes == bytes) return Return(record, last.record);
  }
  xml::Element root;
  RETURN_IF_FAILED(xml::Parse(bytes, &root));
  const String* attribute = root.FindAttribute(kBuiltFrom);
  String built_from = attribute ? *attribute : String();
  std::erase_if(root.attributes, [](const xml::Element::Attribute& other) { return other.name == kBuiltFrom; });

  NetworkTemplate contents;
  RETURN_IF_FAILED(ReadNetworkTemplate(root, &contents));
  RETURN_IF_FAILED(CheckDefinition(contents.name, contents.definition));
  if (!contents.definition.SystemJunctionSource() || contents.definition.FindSourceById(0)) {
    return Failure(E_FAIL, u"Its list of sources is incomplete.");
  }
  NetworkRecord decoded{std::move(contents.definition), std::move(built_from)};
  {
    const std::lock_guard hold(last.lock);
    last.bytes = bytes;
    last.record = decoded;
  }
  return Return(record, std::move(decoded));
}

String SourceVersions(IFeatureDataset& home, const NetworkDefinition& definition) {
  StringArray versions;
  for (const NetworkSource& source : definition.sources) {
    if (source.type == SourceType::SystemJunction) continue;
    ComPtr<ITable> table;
    if (FAILED(home.OpenTable(source.name, &table))) ClearErrorInfo();
    versions.push_back(table ? Concat(ToString(table->ClassId()), u":", ToString(table->ChangeStamp())) : u"lost");
  }
  return Join(versions, u" ");
}

}  // namespace trellion
