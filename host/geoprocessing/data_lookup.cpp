#include "host/geoprocessing/data_lookup.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "host/geoprocessing/data_values.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/session.h"
#include "host/geoprocessing/suggestions.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

bool IsFileOrFolder(IGPValue& value) { return As<IDEFile>(&value) || As<IDEFolder>(&value); }

/// The files that a folder workspace holds as its tables.
constexpr StringView kFolderTableExtensions[] = {u"shp", u"dbf"};

/// Whether a name that finds nothing could have been a layer, or a table or feature dataset in a workspace, as
/// "Errands", "Transport/Streets" or "mills.shp" could: the names in a geodatabase hold no dots, so "stops.geojson" or
/// "city.gdb/Transport" names a file or a geodatabase, which is looked for where it stands.
bool CouldBeInWorkspace(StringView name) {
  if (name.empty() || name.starts_with(u'/') || PathIsURL(name)) return false;
  const std::size_t last = name.find_last_of(u"/\\");
  const StringView leading = last == StringView::npos ? StringView() : name.substr(0, last);
  const StringView own = last == StringView::npos ? name : name.substr(last + 1);
  if (leading.find(u'.') != StringView::npos) return false;
  return own.find(u'.') == StringView::npos || std::ranges::any_of(kFolderTableExtensions, [&](StringView extension) {
           return HasExtension(own, extension);
         });
}

/// The part of a path up to its first geodatabase, as in "city.gdb" of "city.gdb/Transport"; empty without one.
StringView GeodatabaseOnTheWay(StringView path) {
  for (std::size_t end = path.find_first_of(u"/\\");; end = path.find_first_of(u"/\\", end + 1)) {
    const StringView step = path.substr(0, end);
    if (HasExtension(step, u"gdb")) return step;
    if (end == StringView::npos) return {};
  }
}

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

/// Why the table of a file or folder that `path` names cannot be opened, as a GeoPackage's table of tiles cannot, or a
/// name of which a folder holds several spellings in other cases, or the file itself: that tells more than that nothing
/// is at the path. S_OK where nothing is on the way, or it lacks the table.
HRESULT OpenTableOfFileOnTheWay(StringView path) {
  const StringView file = ParentPath(path);
  if (file.empty() || !PathExists(file)) return S_OK;
  ComPtr<IDataset> dataset;
  const HRESULT opened = OpenDataset(path, &dataset);
  if (opened != data_error::kNotFound) return opened;
  TakeErrorInfo(opened);
  return S_OK;
}

HRESULT OpenAtPath(StringView path, ComPtr<IUnknown>* object) {
  // What a killed run was making on the way there goes first, as it would from the workspace: such a run wrote nothing.
  if (!PathIsURL(path) && !IsInMemory(path)) SweepUnfinishedWorkspaces(path);
  const std::optional<String> located = Locate(path);
  ComPtr<IDataset> dataset;
  if (!located && !PathIsURL(path)) {
    RETURN_IF_FAILED(OpenGeodatabaseOnTheWay(path));
    RETURN_IF_FAILED(OpenTableOfFileOnTheWay(path));
  }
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
  if (!CouldBeInWorkspace(name) || PathExists(name)) return {};
  if (missing.empty()) return u" No workspace was given: name one with --workspace or TRELLION_WORKSPACE.";
  return Concat(u" The workspace \"", missing, u"\" does not exist.");
}

String MissingPlaceNote(const GPParameter& parameter) {
  IGPValue& value = *parameter.value;
  const bool is_folder = As<IDEFolder>(&value) != nullptr;
  if (!is_folder && !As<IDEWorkspace>(&value) && !As<IDEFeatureDataset>(&value)) return {};
  const String name = value.GetAsText();
  if (name.empty() || PathIsURL(name) || PathExists(name)) return {};
  if (is_folder) return Format(u" The folder \"%s\" does not exist: make it first.", name);

  // A run makes the workspace that it is given where that is missing, and keeps it once it has written there.
  const auto made_as_workspace = [&](StringView kind) {
    return Format(
        u" The %s does not exist: a run makes its workspace where that is missing, so give it as the "
        u"workspace as well, with --workspace %s.",
        kind, name);
  };
  const StringView geodatabase = GeodatabaseOnTheWay(name);
  if (geodatabase.empty()) {
    // A name such as "Transport" may mean a feature dataset in the workspace, whose own note tells where it was sought.
    const bool could_be_inside = As<IGPCompositeDataType>(parameter.type) || As<IDEFeatureDataset>(&value);
    if (could_be_inside && CouldBeInWorkspace(name)) return {};
    if (parameter.domain.geodatabase_only)
      return Format(u" It must be a geodatabase, a folder whose name ends in .gdb, such as %s.gdb.", name);
    return made_as_workspace(u"folder");
  }
  if (geodatabase.size() == name.size()) return made_as_workspace(u"geodatabase");
  // A feature dataset is made by copying a class into it, which makes its geodatabase as well.
  const String copy = Format(u"`trellion copy streets.geojson %s/Streets`", name);
  if (!PathExists(geodatabase))
    return Format(u" The geodatabase \"%s\" does not exist. A copy into the feature dataset makes both, as %s does.",
                  geodatabase, copy);
  return Format(
      u" The geodatabase \"%s\" has no feature dataset \"%s\". Give the geodatabase itself, or make the "
      u"feature dataset by copying a class into it, as %s does.",
      geodatabase, name.substr(geodatabase.size() + 1), copy);
}

String NearestLayerNames(StringView name) {
  // Only the first part can be a layer, as in "Route/Stops"; a name with an extension or a root is a path.
  const StringView first = name.substr(0, name.find_first_of(u"/\\"));
  if (first.empty() || first.find(u'.') != StringView::npos || PathIsURL(name)) return {};
  LayerMap& map = Session::Current().Map();
  return map.Has(first) ? String() : DidYouMean(first, map.Names());
}

}  // namespace trellion
