/*
 * Keeps turns and edges tied together through a field of lasting alternate IDs, since object IDs
 * can change. One tool copies each edge's alternate ID into the `AltID` fields of the turns; the
 * other uses those fields to find the edges again and writes their current object IDs. Both start
 * in `AlternateIdTool::Execute`, which opens the sources into an `AlternateIdRun` and hands it to
 * `Run`. Each `Run` reads the turns to learn which edges matter, looks these up in the edge
 * sources through a cache, and then goes over the turns again to write, all in one edit session.
 */
#include "src/netdataset/turns/alternate_id_tools.h"

#include <algorithm>
#include <cmath>

#include "host/api/turn_description.h"
#include "src/framework/network_value.h"
#include "src/framework/variant_text.h"
#include "src/netdataset/turns/edge_caches.h"
#include "src/netdataset/turns/failure_log.h"
#include "src/resources/netdataset_texts.h"
#include "src/resources/turn_texts.h"

namespace trellion {
namespace {

// The values index the parameter array and follow the order of the rows below.
enum Parameter { kNetwork, kFieldName, kOutput };

constexpr ParameterRow kParameters[] = {
    Required(u"in_network_dataset", text::kInputNetworkDataset, Type::NetworkDatasetLayer),
    Required(u"alternate_ID_field_name", text::kAlternateIdFieldName, Type::String),
    Derived(u"out_network_dataset", text::kOutputNetworkDataset, Type::NetworkDatasetLayer),
};

// Bounds the list of object IDs that one query carries.
constexpr std::size_t kEdgesPerFetch = 1000;

// Positions count from 1, so the first edge of a turn has its ID in `AltID1`.
String AlternateIdName(std::int32_t position) { return Format(u"AltID%d", position); }

HRESULT Refuse(IGPMessages& messages, message::Code code, StringArray inserts = {}) {
  messages.AddError(code, std::move(inserts));
  return E_FAIL;
}

// Sorts the network's sources into turn and edge classes and settles on one field definition for
// all of them. Edge sources without the field are left out, and it is enough that one has it. On
// success there is at least one turn source and one edge source, on which both `Run` methods rely.
HRESULT OpenSources(const INetworkDataset& network, const String& field_name, AlternateIdRun* run) {
  std::optional<FieldDef> field;
  for (const NetworkSource& source : network.Definition().sources) {
    if (source.type != SourceType::Edge && source.type != SourceType::Turn) continue;
    ComPtr<IFeatureClass> features;
    RETURN_IF_FAILED(network.OpenSource(source.name, &features));
    const std::int32_t index = features->FindField(field_name);
    if (source.type == SourceType::Turn) {
      run->turn_sources.push_back(features);
    } else if (index >= 1) {  // The first field is the object ID, which is just what does not last.
      const FieldDef found = features->Fields()[index];
      if (field && field->type != found.type)
        return Failure(E_FAIL, Format(u"The field %s is not of one type in all edge sources.", field_name));
      // The first source sets the definition, and later ones can only widen it: lengths 10 and 25
      // give 25, and once a 0 has been met the length stays 0.
      if (!field) field = found;
      // The turns must be able to hold the texts of every source. A length of 0 is no limit.
      field->length = field->length == 0 || found.length == 0 ? 0 : std::max(field->length, found.length);
      run->edge_sources.push_back(features);
    }
  }
  if (!field) return Refuse(*run->messages, message::kNoAlternateIdField, {field_name});
  // Only numbers and texts are allowed, because `AsKey` knows just these two kinds of key.
  if (!IsNumeric(field->type) && field->type != FieldType::Text)
    return Refuse(*run->messages, message::kBadAlternateIdType, {field_name});
  if (run->turn_sources.empty()) return Refuse(*run->messages, message::kNoTurnSource);
  return Return(&run->field, *field);
}

/// A turn's edge, with the positions of its fields.
struct EdgeSlot : TurnEdge {
  std::int32_t object_id_field;
  std::int32_t alternate_id_field;
};

/// Calls `visit(row, edges)` for each turn of every turn source.
template <class Visit>
HRESULT ForEachTurn(const AlternateIdRun& run, StringView stage, Visit visit) {
  for (const ComPtr<IFeatureClass>& turns : run.turn_sources) {
    const TurnDescription description(turns->Fields());
    std::vector<std::int32_t> id_fields;
    // All the `AltID` fields must be there before a row of the class is read: a class with up to 5
    // edges needs `AltID1` to `AltID5`.
    for (std::int32_t position = 1; position <= description.MaxEdges(); ++position) {
      id_fields.push_back(turns->FindField(AlternateIdName(position)));
      if (id_fields.back() == kNoField)
        return Refuse(*run.messages, message::kTurnFieldMissing, {AlternateIdName(position), turns->Name()});
    }

    std::int32_t count = 0;
    RETURN_IF_FAILED(turns->RowCount({}, &count));
    ProgressScope progress(run.cancel, stage, count);
    RETURN_IF_FAILED(ForEachRow(*turns, {}, [&](IRow& turn) {
      // A failing step ends the pass, and its result goes back to the caller.
      RETURN_IF_FAILED(progress.Step());
      std::vector<EdgeSlot> edges;
      // The number of slots gathered so far is the index of the next one. For the second edge it
      // is 1, which picks the second object ID field and the field of `AltID2`.
      for (const TurnEdge& edge : description.Read(turn).edges)
        edges.push_back({edge, description.Edges()[edges.size()].object_id, id_fields[edges.size()]});
      return visit(turn, edges);
    }));
  }
  return S_OK;
}

/// Calls `visit(object ID, alternate ID)` for the selected edges of a source.
template <class Visit>
HRESULT ForEachEdge(const AlternateIdRun& run, IFeatureClass& edges, QueryFilter filter, Visit visit) {
  // Only the alternate ID field is asked for, as nothing but it and the object ID is used.
  filter.sub_fields = {run.field.name};
  const std::int32_t field = edges.FindField(run.field.name);
  return ForEachRow(edges, filter, [&](const IRow& edge) {
    visit(edge.Id(), edge.Value(field));
    // Cancelling is noticed after each edge, and E_ABORT travels up to `Execute`, which reports it
    // as a cancellation rather than an error.
    return IsCancelled(run.cancel) ? E_ABORT : S_OK;
  });
}

/// The alternate ID fields, made after the model, that a turn feature class lacks. One that it has of another type is
/// refused.
HRESULT MissingAlternateIdFields(const IFeatureClass& turns, const FieldDef& model, FieldDefs* missing) {
  const FieldDefs fields = turns.Fields();
  const TurnDescription description(fields);
  if (!description.IsTurnClass()) return Failure(E_INVALIDARG, turns.Name() + u" is not a turn feature class.");
  for (std::int32_t position = 1; position <= description.MaxEdges(); ++position) {
    FieldDef field = model;
    field.name = field.alias = AlternateIdName(position);
    // A turn may have fewer edges than its class allows, and its remaining fields then hold
    // nothing, so null must be permitted.
    field.nullable = field.editable = true;
    // A default would name some street in every turn whose edge is not found.
    field.default_value = {};
    // A field that exists with the right type is kept as it is, so running the tool again adds
    // nothing.
    if (const std::int32_t existing = fields.Find(field.name); existing == kNoField) {
      missing->Add(std::move(field));
    } else if (fields[existing].type != model.type) {
      return Failure(E_FAIL,
                     Format(u"The field %s of %s is not of the type of %s.", field.name, turns.Name(), model.name));
    }
  }
  return S_OK;
}

HRESULT FetchAlternateIds(const AlternateIdRun& run, IFeatureClass& edges, AltIDEdgeCache& cache) {
  const std::int32_t class_id = edges.ClassId();
  // Only the edges that some turn refers to are asked for; a source that no turn uses gives an
  // empty list and no query.
  const std::vector<ObjectId> ids = cache.KeysOf(class_id);
  // With 2500 IDs the batches start at 0, 1000 and 2000, and the last holds 500.
  for (std::size_t first = 0; first < ids.size(); first += kEdgesPerFetch) {
    const auto batch = std::span(ids).subspan(first, std::min(kEdgesPerFetch, ids.size() - first));
    RETURN_IF_FAILED(
        ForEachEdge(run, edges, {.object_ids = std::vector(batch.begin(), batch.end())},
                    [&](ObjectId id, const Variant& alternate) { cache.Resolve(class_id, id, alternate); }));
  }
  return S_OK;
}

/// A value as the kind of key that the edges have; nothing when it is null or empty, or does not convert.
std::optional<Variant> AsKey(const Variant& value, FieldType type) {
  // Values from turns and from edges both pass through here, so they are compared in one form
  // whatever type each field stores: an integer 42 and a double 42.0 both become the double 42.
  if (type == FieldType::Text) return value.ToText().empty() ? std::nullopt : std::optional<Variant>(value.ToText());
  const std::optional<double> number = value.ToDouble();
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // For a float field both sides are narrowed alike. Otherwise a turn value kept as a double, such
  // as 0.1, would differ from the same number read from the edge's float.
  return type == FieldType::Float ? Variant(static_cast<float>(*number)) : Variant(*number);
}

String AlternateIdText(const Variant& value) {
  Variant text;
  // A value that cannot be shown as text is also given as `<null>`, so the log line can always be
  // written.
  return value.HasValue() && SUCCEEDED(VariantToDisplayString(&text, value)) ? text.Text() : u"<null>";
}

// Collecting and writing both take their keys from here; if they differed, a key added in the
// first pass would not be found in the last.
std::optional<Variant> KeyOf(const AlternateIdRun& run, const IRow& turn, const EdgeSlot& edge) {
  return AsKey(turn.Value(edge.alternate_id_field), run.field.type);
}

HRESULT CollectAlternateIds(const AlternateIdRun& run, VariantIDEdgeCache& cache) {
  return ForEachTurn(run, u"Reading turns", [&](IRow& turn, std::span<const EdgeSlot> edges) {
    // Edges without a usable key are passed over in silence here, and `WriteEdgeIds` logs their
    // turns.
    for (const EdgeSlot& edge : edges)
      if (const std::optional<Variant> key = KeyOf(run, turn, edge)) RETURN_IF_FAILED(cache.Add(edge.class_id, *key));
    return S_OK;
  });
}

/// Of several edges with one alternate ID, the last wins.
HRESULT ResolveAlternateIds(const AlternateIdRun& run, VariantIDEdgeCache& cache) {
  for (const ComPtr<IFeatureClass>& edges : run.edge_sources) {
    // The class ID is part of the key, so equal alternate IDs in two edge sources do not get mixed
    // up.
    const auto resolve = [&, class_id = edges->ClassId()](ObjectId id, const Variant& alternate) {
      if (const std::optional<Variant> key = AsKey(alternate, run.field.type)) cache.Resolve(class_id, *key, id);
    };
    // The empty filter reads every edge of the source, because the object IDs are what is being
    // looked for.
    RETURN_IF_FAILED(ForEachEdge(run, *edges, {}, resolve));
  }
  return S_OK;
}

HRESULT WriteEdgeIds(const AlternateIdRun& run, VariantIDEdgeCache& cache) {
  TurnFailureLog log(u"UpdateByAltIDFields", text::kTurnsNotUpdated, run.messages);
  return ForEachTurn(run, u"Writing turns", [&](IRow& turn, std::span<const EdgeSlot> edges) {
    for (const EdgeSlot& edge : edges) {
      const std::optional<Variant> key = KeyOf(run, turn, edge);
      // A missing key and a key that no edge has end the same way, in an empty `id`.
      const std::optional<ObjectId> id = key ? cache.ValueOf(edge.class_id, *key) : std::nullopt;
      if (!id) {
        // The turn is not stored, so it keeps all its old edges.
        log.WriteTurnFailureLogLine(turn.Id(), FormatMessage(text::kNoLineWithAlternateId, edge.class_id,
                                                             AlternateIdText(turn.Value(edge.alternate_id_field))));
        return S_OK;
      }
      RETURN_IF_FAILED(turn.SetValue(edge.object_id_field, *id));
    }
    return turn.Store();
  });
}

}  // namespace

AlternateIdTool::AlternateIdTool(IUnknown* outer, const ClassIdentity& identity, StringView tool_name)
    : GPTQFunctionBase(outer, identity, tool_name, Packed<kParameters>) {}

HRESULT AlternateIdTool::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                  IGPMessages& messages) {
  // The common checks run first, and the method goes on whatever they find.
  InternalValidate(parameters, update_values, environment, messages);
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(ReportError(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &element), messages));
  const NetworkType type = element->Definition().type;
  if (type == NetworkType::Service) return ReportError(E_NOTIMPL, messages);
  // This adds a message to the parameter but does not stop, so the output is still derived.
  if (type != NetworkType::Geodatabase && type != NetworkType::Shapefile)
    messages.SetBadParameter(kNetwork, message::kNotAGeodatabaseNetwork);
  if (update_values) DeriveOutputFromInput(parameters[kOutput], parameters[kNetwork], messages);
  return S_OK;
}

HRESULT AlternateIdTool::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                                 IGPMessages& messages) {
  RETURN_IF_FAILED(ReportError(CheckTrackCancel(cancel), messages));
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(ReportError(
      GetNetworkDatasetFromValue(Context(), parameters[kNetwork].value.Get(), &messages, &network), messages));
  // The run borrows the cancel tracker and the messages, so it must not outlive this call.
  AlternateIdRun run{.cancel = cancel, .messages = &messages};
  // Passing this point guarantees a turn source, an edge source and a field of a usable type.
  RETURN_IF_FAILED(ReportError(OpenSources(*network, parameters[kFieldName].Text(), &run), messages));
  const HRESULT result = Run(run);
  // A cancelled run is told as such; every other result goes through the common report.
  return result == E_ABORT ? ReportCancelled(messages) : ReportError(result, messages);
}

HRESULT GPTQPopulateAlternateIDFields::Run(const AlternateIdRun& run) {
  // Every class is checked before any is changed, so that a refusal changes nothing.
  std::vector<FieldDefs> missing(run.turn_sources.size());
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const HRESULT checked = MissingAlternateIdFields(*run.turn_sources[i], run.field, &missing[i]);
    if (FAILED(checked)) run.messages->AddError(message::kCannotAddAlternateIds);
    RETURN_IF_FAILED(checked);
  }
  // The fields must exist before the turns are read below, since `ForEachTurn` refuses a class
  // that lacks one of them.
  for (std::size_t i = 0; i < missing.size(); ++i) {
    for (const FieldDef& field : missing[i]) {
      const HRESULT added = run.turn_sources[i]->AddField(field);
      if (FAILED(added)) run.messages->AddError(message::kCannotAddAlternateIds);
      RETURN_IF_FAILED(added);
    }
  }

  EditSession edits;
  // `OpenSources` refuses a network without turn sources, so there is a first one.
  RETURN_IF_FAILED(edits.Start(*run.turn_sources.front()));
  AltIDEdgeCache cache;
  // This pass only notes which edges are used. The alternate IDs are then fetched source by
  // source, in batches, instead of with one query for each edge of each turn.
  RETURN_IF_FAILED(ForEachTurn(run, u"Reading turns", [&](IRow&, std::span<const EdgeSlot> edges) {
    for (const EdgeSlot& edge : edges) RETURN_IF_FAILED(cache.Add(edge.class_id, edge.object_id));
    return S_OK;
  }));
  for (const ComPtr<IFeatureClass>& edges : run.edge_sources) RETURN_IF_FAILED(FetchAlternateIds(run, *edges, cache));

  TurnFailureLog log(u"PopulateAltIDFields", text::kTurnsNotUpdated, run.messages);
  RETURN_IF_FAILED(ForEachTurn(run, u"Writing turns", [&](IRow& turn, std::span<const EdgeSlot> edges) {
    for (const EdgeSlot& edge : edges) {
      // An edge that is not found costs only its own field: it is logged, the field keeps its
      // value, and the turn is stored with the others filled in. The tool below instead leaves
      // such a turn unstored.
      if (const std::optional<Variant> alternate = cache.ValueOf(edge.class_id, edge.object_id)) {
        RETURN_IF_FAILED(turn.SetValue(edge.alternate_id_field, *alternate));
      } else {
        log.WriteTurnFailureLogLine(turn.Id(), FormatMessage(text::kNoLineWithId, edge.class_id, edge.object_id));
      }
    }
    return turn.Store();
  }));
  // Reached only when every pass has succeeded; an earlier return leaves the session without
  // saving.
  return edits.Save();
}

HRESULT GPTQUpdateByAlternateIDFields::Run(const AlternateIdRun& run) {
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(*run.turn_sources.front()));
  VariantIDEdgeCache cache;
  // The order of the three steps matters: the first gathers the keys, the second gives them object
  // IDs, and the third writes these. The first also checks the `AltID` fields of every turn class,
  // so a missing field is refused before any turn is changed.
  RETURN_IF_FAILED(CollectAlternateIds(run, cache));
  RETURN_IF_FAILED(ResolveAlternateIds(run, cache));
  RETURN_IF_FAILED(WriteEdgeIds(run, cache));
  return edits.Save();
}

}  // namespace trellion
