#include "host/geoprocessing/data_lookup.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "host/geoprocessing/data_values.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/session.h"
#include "host/geoprocessing/suggestions.h"
#include "platform/files.h"

namespace trellion {
namespace {

bool IsFileOrFolder(IGPValue& value) { return As<IDEFile>(&value) || As<IDEFolder>(&value); }

/// Where a dataset of that name is: as the path stands, or else in the current workspace.
std::optional<String> Locate(StringView path) {
  if (path.empty() || PathIsURL(path)) return std::nullopt;
  if (DatasetTypeAt(path)) return String(path);
  const String workspace = Session::Current().Environment().GetCurrentWorkspace();
  if (workspace.empty() || path.starts_with(u'/')) return std::nullopt;
  const String inside = JoinPath(workspace, path);
  return DatasetTypeAt(inside) ? std::optional(inside) : std::nullopt;
}

HRESULT NotFoundNamingWorkspace(StringView path) {
  const String note = MissingWorkspaceNote(path);
  if (note.empty()) return NotFound(path);
  return Failure(data_error::kNotFound, Concat(u"\"", path, u"\" does not exist.", note));
}

/// Why the geodatabase on the way to `path` cannot be opened, as when its folder holds another program's GeoPackage:
/// that tells more than that nothing is at the path. S_OK where it opens, or where there is none.
HRESULT OpenGeodatabaseOnTheWay(StringView path) {
  const String absolute = AbsolutePath(path);
  for (StringView step = absolute; !FileName(step).empty(); step = ParentPath(step)) {
    if (!HasExtension(step, u"gdb")) continue;
    if (!IsFolder(step)) return S_OK;
    ComPtr<IWorkspace> workspace;
    return OpenDataset(step, &workspace);
  }
  return S_OK;
}

HRESULT OpenAtPath(StringView path, ComPtr<IUnknown>* object) {
  // What a killed run was making on the way there goes first, as it would from the workspace: such a run wrote nothing.
  if (!PathIsURL(path) && !IsInMemory(path)) SweepUnfinishedWorkspaces(path);
  const std::optional<String> located = Locate(path);
  ComPtr<IDataset> dataset;
  if (!located && !PathIsURL(path)) RETURN_IF_FAILED(OpenGeodatabaseOnTheWay(path));
  // A file that is there but is no dataset is opened all the same, for the reason that it cannot be read.
  if (!located && (PathIsURL(path) || !PathExists(path))) return NotFoundNamingWorkspace(path);
  RETURN_IF_FAILED(OpenDataset(located.value_or(String(path)), &dataset));
  if (const auto table = As<ITable>(dataset); table && !table->IsWritable()) Session::Current().KeepOpen(table);
  return Return(object, dataset);
}

/// S_FALSE when the name is not that of a sub-layer.
HRESULT OpenSubLayer(StringView name, ComPtr<IUnknown>* object) {
  ComPtr<IMapLayer> layer;
  RETURN_IF_FAILED(Session::Current().Map().Find(ParentPath(name), &layer));
  const auto composite = As<ICompositeMapLayer>(layer);
  if (!composite) return S_FALSE;

  const StringArray names = composite->SubLayerNames();
  const auto found = std::ranges::find_if(names, [&](auto& each) { return EqualsIgnoringCase(each, FileName(name)); });
  if (found == names.end()) {
    if (Locate(name)) return S_FALSE;
    return Failure(E_INVALIDARG,
                   Concat(u"The sub-layers of ", layer->LayerName(), u" are: ", Join(names, u", "), u"."));
  }
  ComPtr<ITable> table;
  RETURN_IF_FAILED(composite->OpenSubLayer(*found, &table));
  return Return(object, table);
}

HRESULT OpenSubLayerOrPath(StringView name, ComPtr<IUnknown>* object) {
  const HRESULT result = OpenSubLayer(name, object);
  return result == S_FALSE ? OpenAtPath(name, object) : result;
}

/// The element of a layer that shows one dataset.
ComPtr<IDataElement> ShownElement(IGPValue& value) {
  const auto layer = As<IGPLayer>(&value);
  return layer && !As<IGPCompositeLayer>(layer) ? layer->Element() : nullptr;
}

bool IsDecoded(IGPValue& value) {
  if (const auto composite = As<IGPCompositeLayer>(&value)) return !composite->Children().empty();
  if (const auto table = As<IDETable>(&value)) return table->Fields().Count() > 0;
  return ShownElement(value) || !NamesData(value);
}

}  // namespace

bool NamesData(IGPValue& value) { return As<IGPLayer>(&value) || As<IDataElement>(&value); }

bool DataExists(IGPValue& value) {
  const String name = value.GetAsText();
  if (IsFileOrFolder(value)) return PathExists(name);
  if (!NamesData(value)) return false;
  if (Session::Current().Map().Has(name) || Locate(name)) return true;
  ComPtr<IUnknown> sub_layer;
  const bool found = OpenSubLayer(name, &sub_layer) == S_OK;
  ClearErrorInfo();
  return found;
}

HRESULT OpenByName(StringView name, ComPtr<IUnknown>* object) {
  ComPtr<IMapLayer> layer;
  RETURN_IF_FAILED(Session::Current().Map().Find(name, &layer));
  if (!layer) return OpenSubLayerOrPath(name, object);
  if (As<ICompositeMapLayer>(layer)) return Return(object, layer);

  ComPtr<IGPValue> value;
  RETURN_IF_FAILED(layer->MakeValue(&value));
  const auto element = ShownElement(*value);
  return element ? OpenAtPath(element->CatalogPath(), object) : Return(object, layer);
}

HRESULT OpenByValue(IGPValue& value, ComPtr<IUnknown>* object) {
  if (const auto records = As<IGPRecordSet>(&value); records && records->Value())
    return Return(object, records->Value());
  const auto element = ShownElement(value);
  if (element && !element->CatalogPath().empty()) return OpenAtPath(element->CatalogPath(), object);
  return OpenByName(value.GetAsText(), object);
}

HRESULT DecodeData(IGPValue& value, ComPtr<IGPValue>* decoded) {
  if (value.IsEmpty() || IsDecoded(value)) return Return(decoded, &value);
  const String name = value.GetAsText();
  if (IsFileOrFolder(value)) {
    const bool is_there = As<IDEFolder>(&value) ? IsFolder(name) : PathExists(name) && !IsFolder(name);
    return is_there ? Return(decoded, &value) : NotFound(name);
  }

  // A layer may share its name with the feature dataset of its classes; only layers and tables mean the layer.
  const bool wants_layer = As<IGPLayer>(&value) || As<IDETable>(&value);
  ComPtr<IMapLayer> layer;
  if (wants_layer) RETURN_IF_FAILED(Session::Current().Map().Find(name, &layer));
  if (layer) return layer->MakeValue(decoded);

  ComPtr<IUnknown> object;
  RETURN_IF_FAILED(OpenSubLayerOrPath(name, &object));
  const auto dataset = As<IDataset>(object);
  if (As<IGPLayer>(&value) && !As<IDatasetContainer>(dataset)) return MakeLayerValue(*dataset, name, decoded);
  ComPtr<IDataElement> element;
  RETURN_IF_FAILED(MakeElement(*dataset, &element));
  return Query(element, decoded);
}

HRESULT DeleteData(IGPValue& value) {
  const String name = value.GetAsText();
  if (As<IGPLayer>(&value) && Session::Current().Map().Has(name)) return Session::Current().Map().Remove(name);
  if (IsFileOrFolder(value))
    return IsFolder(name) ? Failure(E_FAIL, name + u" is a folder, and is not replaced.") : RemovePath(name);
  ComPtr<IUnknown> object;
  RETURN_IF_FAILED(OpenAtPath(name, &object));
  const auto dataset = As<IDataset>(object);
  // A mistyped name must not cost the user a network, or a feature dataset with all that is in it.
  if (!As<ITable>(dataset))
    return Failure(E_FAIL, Concat(name, u" is a ", DatasetTypeName(dataset->Type()), u", and is not replaced."));
  return dataset->Delete();
}

GPMessage NotAvailable(StringView subject, StringView name, HRESULT failure) {
  // The reason says what is wrong with data that is there, such as the row and field that cannot be read.
  const String reason = TakeErrorInfo(failure);
  if (failure != data_error::kNotFound && !reason.empty())
    return GPMessage::Error(message::kUnreadableInput, {String(subject), reason});
  GPMessage error = GPMessage::Error(message::kDoesNotExist, {String(subject), String(name)});
  if (const String nearest = NearestLayerNames(name); !nearest.empty())
    error.text = MessageText(error.code, error.inserts) + nearest;
  return error;
}

String MissingWorkspaceNote(StringView name) {
  const Session& session = Session::Current();
  const String& missing = session.MissingWorkspace();
  if (missing.empty() && !session.HasNoWorkspaceGiven()) return {};
  if (name.empty() || name.starts_with(u'/') || PathIsURL(name) || PathExists(name)) return {};
  if (missing.empty()) return u" No workspace was given: name one with --workspace or TRELLION_WORKSPACE.";
  return Concat(u" The workspace \"", missing, u"\" does not exist.");
}

String NearestLayerNames(StringView name) {
  // Only the first part can be a layer, as in "Route/Stops"; a name with an extension or a root is a path.
  const StringView first = name.substr(0, name.find_first_of(u"/\\"));
  if (first.empty() || first.find(u'.') != StringView::npos || PathIsURL(name)) return {};
  LayerMap& map = Session::Current().Map();
  return map.Has(first) ? String() : DidYouMean(first, map.Names());
}

}  // namespace trellion
