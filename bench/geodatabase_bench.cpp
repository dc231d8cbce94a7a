// Times the store on a million street lines: geodatabase_bench [ROWS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "host/api/catalog.h"
#include "host/geodatabase/classes.h"
#include "host/geometry/classes.h"
#include "platform/files.h"
#include "platform/random.h"

namespace trellion {
namespace {

// Creates a geodatabase of street lines in a scratch folder, then times inserting, opening,
// scanning, random fetches, adding a field and updating every row. The steps build on one another:
// the insert writes the table that the open hands to all later steps. The first failure ends the
// run, and its description goes to standard error.
enum Field { kId, kShape, kName, kOneway, kMeters, kMinutes };

HRESULT Timed(const char* what, const std::function<HRESULT()>& work) {
  const auto start = std::chrono::steady_clock::now();
  // A failed step returns here, so it prints no time and its result reaches the caller unchanged.
  RETURN_IF_FAILED(work());
  const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
  std::printf("%-32s %9.1f ms\n", what, time.count());
  return S_OK;
}

HRESULT WriteStreets(StringView path, std::int32_t rows) {
  ComPtr<IWorkspace> workspace;
  ComPtr<ISpatialReference> reference;
  ComPtr<ITable> streets;
  ComPtr<IInsertCursor> cursor;
  RETURN_IF_FAILED(CreateGeodatabase(path, &workspace));
  RETURN_IF_FAILED(SpatialReferenceFromId(kWebMercator, &reference));
  // The order has to agree with Field: the row's id, not listed here, takes 0, so the shape is 1
  // and Name is 2.
  const FieldDefs fields = {ShapeField({GeometryType::Polyline, reference}),
                            {u"Name", FieldType::Text},
                            {u"Oneway", FieldType::Text},
                            {u"Meters", FieldType::Double},
                            {u"Minutes", FieldType::Double}};
  RETURN_IF_FAILED(workspace->CreateTable(u"Streets", fields, &streets));
  RETURN_IF_FAILED(streets->OpenInsertCursor(&cursor));
  // One buffer serves all rows, as each pass sets the same five fields again before inserting.
  const ComPtr<IRowBuffer> row = streets->CreateRowBuffer();
  for (std::int32_t i = 0; i < rows; ++i) {
    RETURN_IF_FAILED(row->SetShape(LineShape({{100.0 * i, 0}, {100.0 * i + 100, 0}})));
    // Integer division gives a thousand consecutive streets one name: rows 0 to 999 are Road 0,
    // row 1000 starts Road 1.
    RETURN_IF_FAILED(row->SetValue(kName, u"Road " + ToString(i / 1000)));
    RETURN_IF_FAILED(row->SetValue(kOneway, u"B"));
    RETURN_IF_FAILED(row->SetValue(kMeters, 100.0));
    RETURN_IF_FAILED(row->SetValue(kMinutes, 0.1));
    RETURN_IF_FAILED(cursor->Insert(*row));
  }
  // Flushing within the timed step counts its cost as part of the insert, and a failure there
  // fails the step.
  return cursor->Flush();
}

HRESULT FetchAtRandom(ITable& streets, std::int32_t rows) {
  RandomGenerator random(1);
  ComPtr<IRow> row;
  // Ids are drawn from 1, not 0, and may repeat. Fewer than ten rows give no fetch at all.
  for (std::int32_t i = 0; i < rows / 10; ++i) RETURN_IF_FAILED(streets.GetRow(random.Integer(1, rows), &row));
  return S_OK;
}

HRESULT UpdateAll(ITable& streets) {
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(streets));
  RETURN_IF_FAILED(ForEachRow(streets, {}, [](IRow& row) {
    RETURN_IF_FAILED(row.SetValue(kMinutes, 0.2));
    return row.Store();
  }));
  // Reached only once every row is stored, since a failure above returns first.
  return edits.Save();
}

HRESULT Run(std::int32_t rows) {
  RegisterGeometryClasses();
  RegisterGeodatabaseClasses();
  // Declared before the table pointer, so it is destroyed after that pointer has let go of the
  // table.
  const ScratchFolder folder;
  const String path = JoinPath(folder.Path(), u"bench.gdb");
  ComPtr<ITable> streets;
  RETURN_IF_FAILED(Timed("insert", [&] { return WriteStreets(path, rows); }));
  RETURN_IF_FAILED(Timed("open", [&] { return OpenDataset(JoinPath(path, u"Streets"), &streets); }));
  RETURN_IF_FAILED(Timed("scan", [&] { return ForEachRow(*streets, {}, [](IRow&) { return S_OK; }); }));
  RETURN_IF_FAILED(Timed("fetch a tenth, at random", [&] { return FetchAtRandom(*streets, rows); }));
  RETURN_IF_FAILED(Timed("add a field", [&] { return streets->AddField({.name = u"Lanes", .default_value = 1}); }));
  return Timed("update", [&] { return UpdateAll(*streets); });
}

}  // namespace
}  // namespace trellion

int main(int argc, char** argv) {
  // Without an argument a million rows are written; text that is no number reads as 0 and leaves
  // the table empty.
  const trellion::HRESULT result = trellion::Run(argc > 1 ? std::atoi(argv[1]) : 1'000'000);
  if (trellion::SUCCEEDED(result)) return 0;
  std::fprintf(stderr, "%s\n", trellion::ToUtf8(trellion::DescribeFailure(result)).c_str());
  return 1;
}
