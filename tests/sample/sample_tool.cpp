/*
 * Defines a tool whose parameters span many types and whose run can be made to end in several
 * ways. UpdateParameters settles the values that depend on one another. Execute logs, makes a
 * layer if one is named, reports the inputs as one text and then ends as `ending` says. Both reach
 * the parameters through the enum, whose values are positions in the table.
 */
#include "tests/sample/sample_tool.h"

#include "host/api/server_log.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "src/framework/tool_base.h"

namespace trellion {
namespace {

// The order must be that of the rows in kParameters, since these values index the parameters.
// Inputs that belong in the summary have to stay ahead of kReport, where Summarize stops.
enum Parameter {
  kVehicle,
  kNote,
  kSpeed,
  kTolls,
  kRests,
  kPlaces,
  kLabelField,
  kQueries,
  kPassword,
  kReference,
  kReport,
  kLayer,
  kEnding,
  kSummary,
};

constexpr Text Title(const char16_t* english) { return {0, english}; }

constexpr ParameterRow kParameters[] = {
    Required(u"vehicle", Title(u"Vehicle"), Type::String).OneOf({u"CAR", u"BICYCLE"}),
    Optional(u"note", Title(u"Note"), Type::String),
    Optional(u"speed", Title(u"Speed"), Type::Long).Between(1, 200),
    Switch(u"tolls", Title(u"Use Toll Roads"), {u"TOLLS", u"NO_TOLLS"}, true).In(Title(u"Roads")),
    Optional(u"rests", Title(u"Rests"), Type::Double).List().Default(u"5;10"),
    Optional(u"places", Title(u"Places"), Type::FeatureLayer).Shapes({GeometryType::Point}),
    Optional(u"label_field", Title(u"Label"), Type::Field).DependsOn({u"places"}).FieldTypes({FieldType::Text}),
    Optional(u"queries", Title(u"Queries"), Type::ValueTable).Columns({{Title(u"Name")}, {Title(u"Query")}}),
    Optional(u"password", Title(u"Password"), Type::Password),
    Optional(u"reference", Title(u"Reference"), Type::SpatialReference)
        .FromEnvironment(environment::kOutputCoordinateSystem),
    Optional(u"report", Title(u"Report"), Type::File).Output(),
    Optional(u"layer", Title(u"Layer of the Places"), Type::FeatureLayer).Output(),
    Choice(u"ending", Title(u"Ending"), {u"SUCCEED", u"WARN", u"COMPLAIN", u"FAIL", u"THROW", u"WAIT"}, u"SUCCEED"),
    Derived(u"summary", Title(u"Summary"), Type::String),
};

class SampleTool final : public GPTQFunctionBase {
 public:
  static constexpr ClassIdentity kClass{u"SampleTool", "0D5A7E19-64C2-4B8F-A3E7-51F90C2D8B46"_guid};

  SampleTool() : GPTQFunctionBase(nullptr, kClass, u"PlanGPSTrip", Packed<kParameters>) {}

  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager&) override {
    const bool by_car = parameters[kVehicle].Is(u"CAR");
    // Taken before the vehicle is looked at, because a speed altered in the same call wins over
    // the vehicle's default.
    const bool speed_altered = parameters[kSpeed].TakeAltered();
    // A car gets 90 and anything else 15, both within the 1 to 200 that the table allows.
    if (parameters[kVehicle].TakeAltered() && !speed_altered) parameters[kSpeed].Set<IGPLong>(by_car ? 90 : 15);
    if (speed_altered && UpdatesValues()) parameters[kNote].SetText(u"own speed");
    parameters[kTolls].enabled = by_car;
    // "trip.csv" becomes "trip.txt", and a further pass leaves that as it is.
    if (GPParameter& report = parameters[kReport]; !report.IsEmpty())
      report.SetText(Concat(WithoutExtension(report.Text()), u".txt"));
    return S_OK;
  }

  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                  IGPMessages& messages) override {
    messages.AddText(u"Planning.");
    Create<IServerLogger>(clsid::kServerLogger)->LogMessage(5, u"SampleTool.Execute", 1, 0.25, u"Planned.");
    RETURN_IF_FAILED(MakeLayer(parameters));
    // Set before End, so the summary is already there when the run fails, throws or is cancelled.
    parameters[kSummary].SetText(Summarize(parameters));
    return End(parameters[kEnding], cancel, messages);
  }

 private:
  static String Summarize(const GPParameters& parameters) {
    StringArray parts;
    // Covers the ten parameters from kVehicle to kReference. Empty ones leave no gap: CAR with no
    // note and a speed of 90 begins "CAR|90".
    for (const GPParameter& parameter : std::span(parameters).first(kReport))
      if (!parameter.IsEmpty()) parts.push_back(parameter.Get<IGPPassword>().value_or(parameter.Text()));
    return Join(parts, u"|");
  }

  // Without a layer name, `places` is not even looked at. A step that fails returns its code, and
  // Execute then stops before it sets the summary.
  HRESULT MakeLayer(GPParameters& parameters) {
    if (parameters[kLayer].IsEmpty()) return S_OK;
    ComPtr<ITable> places;
    ComPtr<IMapLayer> layer;
    RETURN_IF_FAILED(GPUtilities().DecodeTableView(*parameters[kPlaces].value, &places));
    RETURN_IF_FAILED(GPUtilities().MakeDatasetLayer(*places, parameters[kLayer].Text(), &layer));
    return GPUtilities().AddMapLayer(*layer);
  }

  // WARN and COMPLAIN add their message and still return S_OK, while FAIL, THROW and WAIT each
  // leave in their own way.
  HRESULT End(const GPParameter& ending, ITrackCancel* cancel, IGPMessages& messages) {
    if (ending.Is(u"WARN")) messages.AddWarning(message::kFieldExists, {u"100%1"});
    if (ending.Is(u"COMPLAIN")) messages.SetBadParameter(kSpeed, message::kMustBePositive);
    if (ending.Is(u"FAIL"))
      return Fail(Failure(E_ACCESSDENIED, u"The road is shut."), messages, message::kCannotSaveEdits);
    if (ending.Is(u"THROW")) throw std::bad_alloc();
    // Past this point only a cancel ends the run; it is polled every 5 milliseconds.
    if (!ending.Is(u"WAIT")) return S_OK;
    while (!IsCancelled(cancel)) Sleep(std::chrono::milliseconds(5));
    return ReportCancelled(messages);
  }
};

}  // namespace

void RegisterSampleTool() {
  RegisterHostClass<SampleTool>(SampleTool::kClass.clsid);
  registry::CreateKey(registry::Root::Classes, u"CLSID\\" + ToString(SampleTool::kClass.clsid));
}

}  // namespace trellion
