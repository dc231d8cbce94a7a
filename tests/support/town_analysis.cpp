/*
 * Runs one solver in memory on a town's network and reads rows back as plain values. The
 * constructor readies the solver and its context; Add, Column, Numbers and Shapes then all work on
 * the classes of that one context. Failed calls throw through Must, but Solve returns its HRESULT,
 * so a test can expect a failure.
 */
#include "tests/support/town_analysis.h"

#include <cmath>
#include <stdexcept>

#include "platform/activation.h"

namespace trellion {
namespace {

ComPtr<ITable> Open(INetworkContext& context, StringView class_name) {
  ComPtr<ITable> table;
  Must(context.OpenClass(class_name, &table));
  return table;
}

}  // namespace

std::vector<Variant> ColumnOf(ITable& table, StringView field) {
  // Looked up before any row is read, so a wrong field name throws even when the table is empty.
  const std::int32_t index = table.FindField(field);
  if (index == kNoField) throw std::invalid_argument("there is no field " + ToUtf8(field));
  std::vector<Variant> values;
  Must(ForEachRow(table, {}, [&](const IRow& row) {
    values.push_back(row.Value(index));
    return S_OK;
  }));
  return values;
}

std::vector<double> NumbersOf(ITable& table, StringView field) {
  std::vector<double> numbers;
  // Rounding lets tests compare with ==: 1.23456789 becomes 1234568 / 1e6, or 1.234568. A real -1
  // looks the same as null.
  for (const Variant& value : ColumnOf(table, field))
    numbers.push_back(std::round(value.ToDouble().value_or(-1) * 1e6) / 1e6);
  return numbers;
}

// Keeps a reference, so the town must outlive the analysis. Network() builds the network here, so
// finish drawing changes first.
TownAnalysis::TownAnalysis(Town& town, const Guid& solver_class) : town_(town), messages_(CreateMessages()) {
  INetworkDataset& network = town.Network();
  Must(Create(solver_class, &solver_));
  Must(solver_->CreateContext(*network.Element(), u"Test", &context_));
  context_->Bind(network);
  const NetworkDefinition& definition = network.Definition();
  Must(solver_->ApplyTravelMode(context_.Get(), *definition.FindTravelMode(definition.default_travel_mode)));
}

void TownAnalysis::Add(StringView class_name, const Town::Feature& feature) {
  const ComPtr<ITable> table = Open(*context_, class_name);
  const ComPtr<IRowBuffer> row = table->CreateRowBuffer();
  // An empty shape is left unset.
  if (!feature.shape.IsEmpty()) Must(row->SetShape(feature.shape));
  for (const auto& [field, value] : feature.values) Must(row->SetValue(table->FindField(field), value));
  ComPtr<IInsertCursor> cursor;
  Must(table->OpenInsertCursor(&cursor));
  Must(cursor->Insert(*row));
  Must(cursor->Flush());
}

void TownAnalysis::Add(StringView class_name, std::string_view place, Town::Values values) {
  // Keeps a Name that the caller has already given.
  values.try_emplace(u"Name", FromUtf8(place));
  Add(class_name, {PointShape(town_.At(place)), values});
}

void TownAnalysis::AddAll(StringView class_name, std::initializer_list<std::string_view> places) {
  for (const std::string_view place : places) Add(class_name, place);
}

HRESULT TownAnalysis::Solve(ITrackCancel* cancel) {
  // Starts a new list, so texts of an earlier solve don't mix in; references from Messages() may
  // go stale.
  messages_ = CreateMessages();
  return solver_->Solve(*context_, messages_.Get(), cancel, &partial_);
}

std::string TownAnalysis::MessageTexts() const {
  std::string texts;
  for (const GPMessage& message : messages_->Messages()) texts += ToUtf8(message.text) + "\n";
  return texts;
}

std::vector<Variant> TownAnalysis::Column(StringView class_name, StringView field) {
  return ColumnOf(*Open(*context_, class_name), field);
}

std::vector<double> TownAnalysis::Numbers(StringView class_name, StringView field) {
  return NumbersOf(*Open(*context_, class_name), field);
}

std::vector<Shape> TownAnalysis::Shapes(StringView class_name) {
  std::vector<Shape> shapes;
  // Null geometry gives an empty Shape, which keeps indexes in step with other columns.
  for (const Variant& value : Column(class_name, u"Shape"))
    shapes.push_back(GeometryOf(value) ? GeometryOf(value)->Coordinates() : Shape{});
  return shapes;
}

}  // namespace trellion
