/*
 * Solves service areas and cost matrices through the server object, which describes a task as a
 * list of typed inputs. InputForm overwrites the inputs that the layer has a value for, and the
 * same list is then submitted. The job is polled to its end, and one output, picked by its
 * position, is written to its class. A failure while the list is being filled ends the solve, so a
 * list that is filled only in part is not submitted.
 */
#include "src/solve/service/server_job.h"

#include <algorithm>

#include "platform/format.h"
#include "src/framework/variant_text.h"
#include "src/resources/solve_texts.h"
#include "src/solve/service/job_client.h"
#include "src/solve/service/output_writer.h"

namespace trellion {
namespace {

namespace named = analysis_class;

/// The positions of the outputs that the layers keep.
constexpr std::size_t kServiceAreasOutput = 0;
constexpr std::size_t kMatrixLinesOutput = 1;

/// Fills in a task's inputs by name, up to the first that is missing or of another kind.
class InputForm {
 public:
  // Keeps references, so the layer and the list must outlive the form. The list is const, but its
  // values are changed through their interfaces, which is how the caller's own inputs get filled.
  InputForm(const ServiceLayer& layer, const std::vector<TaskInput>& inputs) : layer_(layer), inputs_(inputs) {}

  // The setters return nothing. The first failure stays here and turns the later calls into
  // no-ops, so one look after the last call is enough.
  HRESULT Result() const { return result_; }

  /// Without a datum, the input keeps the task's default.
  template <class Face>
  void Set(StringView name, std::optional<typename Face::Datum> datum) {
    if (FAILED(result_)) return;
    const auto input = std::ranges::find(inputs_, name, &TaskInput::name);
    // An input that is missing and one of another kind both end as null, and fail alike, even when
    // there is no datum to set.
    const ComPtr<Face> value = input == inputs_.end() ? nullptr : As<Face>(input->value);
    if (!value)
      result_ = Failure(E_UNEXPECTED, Format(u"The service's task has no input %s of the kind needed.", name));
    if (value && datum) value->SetValue(std::move(*datum));
  }

  void SetText(StringView name, StringView text) { Set<IGPString>(name, String(text)); }

  void SetClassRecordSetValue(StringView name, StringView class_name, const FieldRenameMap& renames = {}) {
    ComPtr<ITable> records;
    // Read only while nothing has failed, or this would overwrite the earlier failure. A class
    // without rows leaves `records` null, and the input then keeps the task's default.
    if (SUCCEEDED(result_)) result_ = layer_.ReadClass(class_name, renames, &records);
    Set<IGPRecordSet>(name, records ? std::optional(records) : std::nullopt);
  }

 private:
  const ServiceLayer& layer_;
  const std::vector<TaskInput>& inputs_;
  HRESULT result_ = S_OK;
};

// English fixes the decimal point: 7.5 gives "7.5" even where the user's own locale would write a
// comma.
String InvariantText(double number) {
  Variant text;
  ChangeVariantTypeLocalized(&text, number, Locale::English, VT_BSTR);
  return text.Text();
}

HRESULT SetServiceAreaJobInputs(const ServiceLayer& layer, InputForm& form) {
  const auto& area = layer.Own<ServiceAreaSettings>();
  String breaks;
  RETURN_IF_FAILED(BreaksText(area, InvariantText, &breaks));
  // The layer names a facility's breaks after the impedance, while the task takes them as plain
  // Breaks.
  form.SetClassRecordSetValue(u"Facilities", named::kFacilities, {{layer.ImpedanceField(u"Breaks_"), u"Breaks"}});
  form.SetText(u"Break_Values", breaks);
  form.SetText(u"Break_Units", UnitsKeyword(layer.units.impedance, u"Minutes"));
  form.SetText(u"Travel_Direction", DirectionKeyword(area));
  form.SetText(u"Polygons_for_Multiple_Facilities", MultipleFacilitiesKeyword(area));
  form.SetText(u"Polygon_Overlap_Type", NestingKeyword(area));
  if (area.polygons != PolygonDetail::None)
    form.Set<IGPBoolean>(u"Detailed_Polygons", area.polygons == PolygonDetail::Detailed);
  form.Set<IGPLinearUnit>(u"Polygon_Trim_Distance", area.trim_distance);
  // Covers the inputs that BuildServerJobInputs set beforehand as well, since they went through
  // the same form.
  return form.Result();
}

HRESULT SetODCostMatrixJobInputs(const ServiceLayer& layer, InputForm& form) {
  const auto& matrix = layer.Own<CostMatrixSettings>();
  form.SetClassRecordSetValue(u"Origins", named::kOrigins, {{layer.ImpedanceField(u"Cutoff_"), u"Cutoff"}});
  form.SetClassRecordSetValue(u"Destinations", named::kDestinations);
  // Both units are sent, because a line of the matrix brings back both a time and a distance.
  form.SetText(u"Time_Units", UnitsKeyword(layer.units.time, u"Minutes"));
  form.SetText(u"Distance_Units", UnitsKeyword(layer.units.distance, u"Kilometers"));
  form.Set<IGPLong>(u"Number_of_Destinations_to_Find", matrix.destination_count);
  form.Set<IGPDouble>(u"Cutoff", matrix.cutoff);
  form.SetText(u"Origin_Destination_Line_Shape", StraightLineKeyword(matrix.line_shape));
  return form.Result();
}

// Any kind but a service area is filled in as a cost matrix, so the caller must have ruled out the
// others.
HRESULT BuildServerJobInputs(const ServiceLayer& layer, const std::vector<TaskInput>& inputs) {
  const ComPtr<ITravelMode> mode = MakeTravelMode(layer.mode);
  if (!mode) return E_UNEXPECTED;
  InputForm form(layer, inputs);
  form.SetText(u"Travel_Mode", mode->ToText());
  const SolverSettings& settings = layer.Settings();
  if (settings.time.usage != TimeOfDayUsage::NotUsed) {
    form.Set<IGPDate>(u"Time_of_Day", ToWeekdayOnlyDate(settings.time.time_of_day));
    form.SetText(u"Time_Zone_for_Time_of_Day", TimeZoneKeyword(settings.time));
  }
  form.Set<IGPBoolean>(u"Use_Hierarchy", settings.hierarchy.use);
  form.SetText(u"UTurn_at_Junctions", UTurnKeyword(settings.u_turns));

  const bool is_area = layer.Kind() == AnalysisKind::ServiceArea;
  // For service areas, a barrier's cost goes under the field's own name, such as AdditionalCost.
  // The matrix takes the same renames as the submitted requests do.
  const auto as = [&](StringView field) { return layer.RenameCost(u"Attr_", field, field); };
  form.SetClassRecordSetValue(u"Point_Barriers", named::kPointBarriers,
                              is_area ? as(u"AdditionalCost") : layer.AddedCosts());
  form.SetClassRecordSetValue(u"Line_Barriers", named::kLineBarriers);
  form.SetClassRecordSetValue(u"Polygon_Barriers", named::kPolygonBarriers,
                              is_area ? as(u"ScaledCostFactor") : layer.ScaledCosts());
  return is_area ? SetServiceAreaJobInputs(layer, form) : SetODCostMatrixJobInputs(layer, form);
}

HRESULT AwaitServerJob(ServiceJob& job) {
  // A job that is no longer running after its submission skips the loop and goes straight to its
  // outcome.
  for (BackOff back_off; job.status == JobStatus::Running;) {
    back_off.Pause();
    JsonValue reply;
    const HRESULT polled = job.Poll(&reply);
    // An aborted poll is not returned here, so that the test below can abandon the job. Any other
    // failure ends the wait the first time it occurs.
    if (polled != E_ABORT) RETURN_IF_FAILED(FAILED(polled) ? polled : job.TakeState(reply));
    // Tested only while the job runs: a cancel that comes along with the final state is passed
    // over, and the job's outcome stands.
    if (job.status == JobStatus::Running && IsCancelled(job.cancel)) return AbandonJob(job);
  }
  return OutcomeOf(job);
}

HRESULT WriteServerOutputClass(IGPServer& server, const ServiceJob& job, std::size_t position,
                               const OutputClass& output, const ServiceLayer& layer, IGPMessages& messages) {
  ComPtr<ITable> records;
  RETURN_IF_FAILED(server.GetJobResult(job, position, &records));
  return WriteOutputClass(*records, output, layer, messages);
}

HRESULT WriteServerJobResults(IGPServer& server, const ServiceJob& job, const ServiceLayer& layer,
                              IGPMessages& messages) {
  if (layer.Kind() == AnalysisKind::ServiceArea)
    return WriteServerOutputClass(server, job, kServiceAreasOutput, {named::kServiceAreaPolygons}, layer, messages);

  // Neither total ends in _Minutes, so OutputWriter leaves the figures unscaled, in the units that
  // Time_Units and Distance_Units asked for.
  const FieldRenameMap renames = {{u"Total_Time", u"Total_" + layer.mode.time_attribute},
                                  {u"Total_Distance", u"Total_" + layer.mode.distance_attribute},
                                  {u"OriginOID", u"OriginID"},
                                  {u"DestinationOID", u"DestinationID"}};
  return WriteServerOutputClass(server, job, kMatrixLinesOutput, {named::kCostMatrixLines, renames}, layer, messages);
}

}  // namespace

// The task's address is cut at the first kServerSuffix and built up again from there. One that
// goes on after the suffix loses the rest, and one without the suffix is kept whole and gets it
// added.
HRESULT SolveThroughServerObject(IAnalysisContext& analysis, IGPMessages& messages, ITrackCancel* cancel) {
  if (analysis.Kind() != AnalysisKind::ServiceArea && analysis.Kind() != AnalysisKind::CostMatrix) return E_INVALIDARG;
  ServiceJob job;
  ServiceLayer layer;
  ComPtr<IGPServer> server;
  std::vector<TaskInput> inputs;
  RETURN_IF_FAILED(OpenServiceConnection(analysis, cancel, &job));
  // The server is asked for the task by name, whatever follows its own address in the portal's list.
  job.task_url = Concat(job.task_url.substr(0, job.task_url.find(kServerSuffix)), kServerSuffix, u"/",
                        GetServiceTaskName(analysis.Kind()));
  RETURN_IF_FAILED(layer.Open(analysis));
  RETURN_IF_FAILED(Create(clsid::kGPServer, &server));
  // Must come before BuildServerJobInputs, which looks the inputs up by name and would fail on an
  // empty list.
  RETURN_IF_FAILED(server->DescribeTask(job, &inputs));
  RETURN_IF_FAILED(BuildServerJobInputs(layer, inputs));

  ShowStage(cancel, text::kExecutingAnalysis);
  RETURN_IF_FAILED(server->SubmitJob(job, inputs));
  const HRESULT ended = AwaitServerJob(job);
  // The messages come before the test of the outcome, so that those of a failed job are shown too.
  AddJobMessages(job.messages, messages);
  RETURN_IF_FAILED(ended);

  ShowStage(cancel, text::kProcessingResults);
  return WriteServerJobResults(*server, job, layer, messages);
}

}  // namespace trellion
