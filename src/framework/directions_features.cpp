/*
 * Writes the directions of a network's routes as rows of a line feature class: one for each item,
 * and one for each of its notes and event texts that qualifies. WriteDirectionsFeatures has the
 * agent generate the routes and passes them to DirectionsRows, which refills a single row buffer
 * and inserts it again and again. What is set on the buffer stays until it is replaced, and the
 * order of the calls builds on that. The output needs the fields that CreateDirectionsFields
 * lists.
 */
#include "src/framework/directions_features.h"

#include <utility>

namespace trellion {
namespace {

constexpr StringView kShape = u"Shape";
constexpr StringView kRouteName = u"RouteName";
constexpr StringView kArriveTime = u"ArriveTime";
constexpr StringView kType = u"Type";
constexpr StringView kSubItemType = u"SubItemType";
constexpr StringView kText = u"Text";
constexpr StringView kElapsedTime = u"ElapsedTime";
constexpr StringView kDriveDistance = u"DriveDistance";

// The numbers are stored in the rows, so changing one changes what rows already written mean.
enum class SubItemType : std::int32_t { Item = 1, Note = 2, Event = 3 };

// Goes by the order of the enumeration: a type added between TimeWindow and Service would get rows
// too.
bool GetsRow(const DirectionsText& note) {
  return note.type >= DirectionsTextType::TimeWindow && note.type <= DirectionsTextType::Service;
}

// The cursor and the spatial reference are borrowed and must outlive the object; the row buffer is
// its own.
class DirectionsRows {
 public:
  DirectionsRows(ITable& output, IInsertCursor& inserts, ISpatialReference* reference)
      : row_(output.CreateRowBuffer()), inserts_(inserts), reference_(reference) {}

  HRESULT Write(const RouteDirections& route) {
    // Set once, as the buffer keeps the name for all the rows of this route.
    RETURN_IF_FAILED(Set(kRouteName, route.name));
    for (const DirectionsItem& item : route.items) {
      RETURN_IF_FAILED(WriteItem(item));
      for (const DirectionsEvent& event : item.events) RETURN_IF_FAILED(WriteEvent(event));
    }
    return S_OK;
  }

 private:
  HRESULT WriteItem(const DirectionsItem& item) {
    ComPtr<IGeometry> line;
    // An item whose geometry is absent or has no length is still written, with a null shape.
    if (item.geometry && LengthOf(item.geometry->Coordinates()) > 0)
      RETURN_IF_FAILED(ProjectGeometry(item.geometry.Get(), reference_, &line));
    RETURN_IF_FAILED(SetFigures(item.time, item.minutes, item.length));
    RETURN_IF_FAILED(Insert(SubItemType::Item, item.maneuver, item.text, line.Get()));
    // Notes leave the figures alone, so their rows repeat the item's: an item of 2.5 minutes with
    // two such notes gives three rows of 2.5.
    for (const DirectionsText& note : item.notes) {
      if (GetsRow(note)) RETURN_IF_FAILED(Insert(SubItemType::Note, note.type, note.text));
    }
    return S_OK;
  }

  HRESULT WriteEvent(const DirectionsEvent& event) {
    // The zeros replace the item's minutes and length, which would otherwise stay in the buffer.
    RETURN_IF_FAILED(SetFigures(event.time, 0, 0));
    for (const auto& [type, text] : event.texts) {
      // The clock time gets no row of its own, as the event's time is already in the arrival
      // field.
      if (type != DirectionsTextType::ClockTime) RETURN_IF_FAILED(Insert(SubItemType::Event, type, text));
    }
    return S_OK;
  }

  HRESULT SetFigures(std::optional<Date> time, double minutes, double length) {
    // A time that is no valid calendar date is stored as none. The field is set in either case, so
    // the time of an earlier row does not linger.
    RETURN_IF_FAILED(Set(kArriveTime, time && VariantTimeToSystemTime(*time) ? time : std::nullopt));
    RETURN_IF_FAILED(Set(kElapsedTime, minutes));
    return Set(kDriveDistance, length);
  }

  // `type` is a maneuver for items and a text type for notes and events. Both end up as numbers in
  // one field, so Type can be read only together with SubItemType.
  HRESULT Insert(SubItemType sub_item, auto type, const String& text, IGeometry* line = nullptr) {
    RETURN_IF_FAILED(Set(kSubItemType, static_cast<std::int32_t>(sub_item)));
    RETURN_IF_FAILED(Set(kType, static_cast<std::int32_t>(type)));
    RETURN_IF_FAILED(Set(kText, text));
    // For notes and events this null removes the line that the item left in the buffer.
    RETURN_IF_FAILED(row_->SetGeometry(line));
    return inserts_.Insert(*row_);
  }

  HRESULT Set(StringView field, Variant value) { return row_->SetValue(row_->Fields().Find(field), std::move(value)); }

  ComPtr<IRowBuffer> row_;
  IInsertCursor& inserts_;
  ISpatialReference* reference_;
};

}  // namespace

FieldDefs CreateDirectionsFields() {
  return {
      ObjectIdField(),
      ShapeField({GeometryType::Polyline}),
      {String(kRouteName), FieldType::Text, 1024},
      {String(kArriveTime), FieldType::Date, 16},
      {String(kType), FieldType::Short},
      {String(kSubItemType), FieldType::Short},
      {String(kText), FieldType::Text, 1024},
      {String(kElapsedTime), FieldType::Float},
      {String(kDriveDistance), FieldType::Float},
  };
}

HRESULT CopyShapeFieldGeometryDef(FieldDefs& fields, const ITable& source) {
  const FieldDefs source_fields = source.Fields();
  const std::int32_t from = source_fields.Find(kShape);
  const std::int32_t to = fields.Find(kShape);
  // Both sides need a field named Shape; without it `fields` is left unchanged.
  if (from == kNoField || to == kNoField) return E_UNEXPECTED;
  fields.Edit(to).geometry = source_fields[from].geometry;
  return S_OK;
}

HRESULT WriteDirectionsFeatures(INetworkContext& context, ITable& output, ISpatialReference* reference,
                                const DirectionsTexts& texts, ITrackCancel* cancel, IGPMessages& messages) {
  const ComPtr<IDirectionsAgent> agent = context.DirectionsAgent();
  if (!agent) return E_UNEXPECTED;
  RETURN_IF_FAILED(ApplyDirectionsTexts(texts, *agent, messages));
  std::vector<RouteDirections> routes;
  // All routes are generated before the cursor is opened, so a failure here leaves the output
  // untouched. The texts must be on the agent by now.
  RETURN_IF_FAILED(agent->Generate(context, {}, cancel, &routes));

  ComPtr<IInsertCursor> inserts;
  RETURN_IF_FAILED(output.OpenInsertCursor(&inserts));
  DirectionsRows rows(output, *inserts, reference);
  for (const RouteDirections& route : routes) RETURN_IF_FAILED(rows.Write(route));
  // Rows may still be waiting in the cursor, so the result of the flush counts as that of the
  // whole run.
  return inserts->Flush();
}

}  // namespace trellion
