/*
 * Rewrites turn features in place from their own line geometry. Validate marks an input that is no
 * turn feature class and derives the output from the input; Execute opens the class and hands it
 * to MatchTurns, which works row by row inside one edit session. Turns that cannot be matched are
 * logged and skipped, while other failures end the run before the edits are saved.
 */
#include "src/netdataset/turns/update_by_geometry.h"

#include "host/api/turn_matcher.h"
#include "src/netdataset/turns/failure_log.h"

namespace trellion {
namespace {

enum Parameter { kInput, kOutput };

constexpr ParameterRow kParameters[] = {turn_parameter::kInput, turn_parameter::kChangedOutput};

HRESULT MatchTurns(IFeatureClass& turns, ITrackCancel* cancel, IGPMessages& messages) {
  EditSession edits;
  RETURN_IF_FAILED(edits.Start(turns));
  std::int32_t count = 0;
  RETURN_IF_FAILED(turns.RowCount({}, &count));
  ProgressScope progress(cancel, u"Matching turns", count);
  ComPtr<ITurnMatcher> matcher;
  RETURN_IF_FAILED(Create(clsid::kTurnMatcher, &matcher));
  RETURN_IF_FAILED(matcher->Prepare(turns));

  TurnFailureLog log(u"UpdateByGeometry", text::kTurnsNotUpdated, &messages);
  RETURN_IF_FAILED(ForEachRow(turns, {}, [&](IRow& turn) {
    RETURN_IF_FAILED(progress.Step());
    // Error text left by an earlier call would otherwise be logged as this turn's reason.
    ClearErrorInfo();
    const HRESULT matched = matcher->Match(turn.Geometry().Get(), turn);
    if (SUCCEEDED(matched)) return turn.Store();
    const String reason = TakeErrorInfo(matched);
    log.WriteTurnFailureLogLine(turn.Id(), reason.empty() ? LoadText(text::kUnknownTurnError) : reason);
    // S_OK keeps the loop going: with 10 turns of which 2 fail to match, 8 are stored, 2 are
    // logged, and Save still runs.
    return S_OK;
  }));
  return edits.Save();
}

}  // namespace

GPTQUpdateByGeometry::GPTQUpdateByGeometry(IUnknown* outer)
    : TurnTool(outer, kClass, u"UpdateByGeometry", Packed<kParameters>) {}

HRESULT GPTQUpdateByGeometry::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                       IGPMessages& messages) {
  InternalValidate(parameters, update_values, environment, messages);
  CheckTurnClass(parameters, kInput, messages);
  if (update_values) DeriveOutputFromInput(parameters[kOutput], parameters[kInput], messages);
  return S_OK;
}

HRESULT GPTQUpdateByGeometry::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                                      IGPMessages& messages) {
  RETURN_IF_FAILED(ReportError(CheckTrackCancel(cancel), messages));
  ComPtr<IFeatureClass> turns;
  RETURN_IF_FAILED(Open(parameters[kInput], &turns));
  return Conclude(MatchTurns(*turns, cancel, messages), messages);
}

}  // namespace trellion
