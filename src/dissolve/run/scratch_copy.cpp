/*
 * Builds the scratch workspace from which chains are later formed, and records in `sources_` the
 * names and classes found there. Junctions are copied first, then the edges, whose new IDs count
 * up from 1 in the order they are read. `input_ids_` keeps the way back: the input ID of scratch
 * edge n is at index n - 1.
 */
#include "src/dissolve/run/scratch_copy.h"

#include "host/api/catalog.h"
#include "src/dissolve/rows/row_copier.h"

namespace trellion::dissolve {

HRESULT ScratchCopy::CopyEdgesToScratch(const InputNetwork& input, const FieldDefs& dissolved_fields,
                                        const std::vector<ObjectId>& undissolvable_junctions, ITrackCancel* cancel) {
  // This assignment replaces the whole structure, so it has to come before the edge class and the
  // junction names are filled in.
  sources_ = {.from_elevation_field = input.edge_source.from_elevation_field,
              .to_elevation_field = input.edge_source.to_elevation_field,
              .merge_field = input.name_field};

  ComPtr<IWorkspace> workspace;
  ComPtr<IFeatureDataset> home;
  RETURN_IF_FAILED(CreateScratchWorkspace(&workspace));
  // The transaction opens before the dataset is created, so that all the creating and copying
  // below takes place within it.
  RETURN_IF_FAILED(transaction_.emplace(workspace.Get()).Status());
  RETURN_IF_FAILED(workspace->CreateFeatureDataset(u"Scratch_FDS", input.network->SpatialReference().Get(), &home));
  RETURN_IF_FAILED(home->CreateFeatureClass(input.edge_source.name, dissolved_fields, &sources_.edges));

  RETURN_IF_FAILED(CopyJunctions(*home, *input.system_junctions, input.system_junctions->Name() + u"_Scratch",
                                 {.object_ids = undissolvable_junctions}));
  for (const ComPtr<IFeatureClass>& junctions : input.junction_classes)
    RETURN_IF_FAILED(CopyJunctions(*home, *junctions, junctions->Name(), {}));
  return CopyEdges(*input.edges, cancel);
}

HRESULT ScratchCopy::CopyJunctions(IFeatureDataset& home, IFeatureClass& source, const String& name,
                                   const QueryFilter& filter) {
  ComPtr<ITable> copy;
  RETURN_IF_FAILED(home.CreateTable(name, source.Fields(), &copy));
  sources_.junction_classes.push_back(name);
  return CopyRows(source, *copy, filter);
}

HRESULT ScratchCopy::CopyEdges(IFeatureClass& source, ITrackCancel* cancel) {
  // The scratch copy is read from here on, so what the input's workspace kept of the edges would only be in the way of
  // the memory that connecting them takes.
  QueryFilter filter{.read_once = true};
  // Only fields that the scratch class lets one write are asked of the input.
  for (const FieldDef& field : sources_.edges->Fields()) {
    if (field.editable) filter.sub_fields.push_back(field.name);
  }

  RowCopier copier;
  RETURN_IF_FAILED(copier.Open(source.Fields(), *sources_.edges));
  RETURN_IF_FAILED(ForEachRow(source, filter, [&](const IRow& row) {
    if (IsCancelled(cancel)) return E_ABORT;
    // The append must come before the insert, because HighestId is the count of this list. If the
    // input's first rows are 4 and 9, they become 1 and 2, and LookupInputOID(2) gives 9.
    if (!input_ids_.Append(row.Id())) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(copier.Load(row));
    return copier.Cursor().InsertWithId(copier.Buffer(), HighestId());
  }));
  return copier.Cursor().Flush();
}

}  // namespace trellion::dissolve
