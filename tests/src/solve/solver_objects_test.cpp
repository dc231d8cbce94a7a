/*
 * Drives the service area solver against a town of three streets and checks what it solves,
 * refuses and reads back. A solving test binds the solver to the built network, loads input
 * classes and calls Solve, which fills the fixture's shared result for Saved to write out and
 * read. Each street is 100 meters and 1 minute long, so the expected numbers follow from the
 * drawing.
 */
#include "trellion/solver_objects.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/api/catalog.h"
#include "tests/support/town_analysis.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

using testing::ElementsAre;

class ServiceAreaObject : public testing::Test {
 protected:
  void Bind() { Must(base_->Initialize(&town_.Network())); }

  void Load(ServiceAreaInput input, std::string_view place) {
    const auto value = Create<IGPValue>(clsid::kDEFeatureClass);
    value->SetAsText(town_.Points({place}));
    Must(area_->LoadInputClass(input, value.Get()));
  }

  // Returns the HRESULT of the solve alone. S_OK does not mean that an area was found: without
  // facilities the call still gives S_OK, and Succeeded() is false.
  HRESULT Solve(std::vector<double> breaks, NetworkUnits units) {
    area_->putref_Breaks(MakeDoubleArray(std::move(breaks)).Get());
    area_->put_BreakUnits(units);
    return area_->Solve(&result_);
  }

  bool Succeeded() const {
    bool succeeded = false;
    As<IGPTQSolverResult>(result_)->get_Succeeded(&succeeded);
    return succeeded;
  }

  /// Always saves to one path, so each class has to replace the one before.
  std::vector<double> Saved(ServiceAreaOutput output, StringView field) {
    Must(result_->SaveOutputClass(output, town_.InWorkspace(u"Saved")));
    ComPtr<ITable> table;
    Must(OpenDataset(town_.InWorkspace(u"Saved"), &table));
    return NumbersOf(*table, field);
  }

  // Members are built in this order: the town's constructor starts the host before Create is
  // called, and base_ is a second interface of the solver in area_.
  Town town_{"A---B---C---D"};
  const ComPtr<IGPTQServiceAreaSolver> area_ = Create<IGPTQServiceAreaSolver>(clsid::kGPTQServiceAreaSolver);
  const ComPtr<IGPTQSolver> base_ = As<IGPTQSolver>(area_);
  ComPtr<IGPTQServiceAreaSolverResult> result_;
};

TEST_F(ServiceAreaObject, SolvesWithBreaksInTheUnitsOfTheTravelMode) {
  Bind();
  area_->put_OutputShapeTypes(ServiceAreaShapes::LinesAndPolygons);
  Load(ServiceAreaInput::Facilities, "A");
  Must(Solve({30, 120}, NetworkUnits::Seconds));
  EXPECT_TRUE(Succeeded());
  // 30 and 120 seconds come back as 0.5 and 2 because the default travel mode costs in minutes;
  // the larger break comes first.
  EXPECT_THAT(Saved(ServiceAreaOutput::Polygons, u"UpperCutoff"), ElementsAre(2, 0.5));
  EXPECT_EQ(result_->SaveOutputClass(static_cast<ServiceAreaOutput>(3), town_.InWorkspace(u"Other")), E_INVALIDARG);
  EXPECT_EQ(result_->SaveOutputClass(ServiceAreaOutput::Lines, town_.InWorkspace(u"no name")), E_INVALIDARG);

  // Kilometers do not fit an impedance in minutes. The failed solve still leaves a result object,
  // but saving from it is refused.
  EXPECT_EQ(Solve({0.3}, NetworkUnits::Kilometers), E_INVALIDARG);
  EXPECT_EQ(result_->SaveOutputClass(ServiceAreaOutput::Lines, town_.InWorkspace(u"Other")), E_UNEXPECTED);
  Must(base_->put_TravelModeName(u"driving DISTANCE"));
  EXPECT_EQ(base_->put_TravelModeName(u"Flying"), E_INVALIDARG);
  Load(ServiceAreaInput::PointBarriers, "BC");
  Must(Solve({0.3}, NetworkUnits::Kilometers));
  // 0.3 kilometers would reach D, 300 meters from A, but the barrier halfway along BC stops travel
  // at 100 + 50 = 150 meters.
  EXPECT_THAT(Saved(ServiceAreaOutput::Lines, u"End_Meters"), testing::UnorderedElementsAre(100, 150));
}

TEST_F(ServiceAreaObject, AppliesSearchQueriesAndTellsOfAFailedSolveInTheResult) {
  Bind();
  ComPtr<IGPValueTable> queries;
  Must(base_->get_SearchQuery(&queries));
  queries->RemoveAllRows();
  queries->AddRow({u"Streets", u"Name = 'CD'"});
  queries->AddRow({u"Rails", u""});
  EXPECT_EQ(base_->put_SearchQuery(queries.Get()), E_INVALIDARG);

  EXPECT_EQ(Solve({1}, NetworkUnits::Minutes), S_OK);
  EXPECT_FALSE(Succeeded());
  ComPtr<IGPMessages> messages;
  As<IGPTQSolverResult>(result_)->get_Messages(&messages);
  EXPECT_THAT(ToUtf8(messages->Messages().at(0).text), testing::HasSubstr("Facilities needs 1 or more usable rows"));

  Load(ServiceAreaInput::Facilities, "A");
  Must(Solve({1}, NetworkUnits::Minutes));
  // The facility lies at A, on street AB, yet is located on CD, since the query lets through no
  // other street.
  EXPECT_THAT(Saved(ServiceAreaOutput::Facilities, u"SourceOID"), ElementsAre(town_.StreetId("CD")));
}

TEST_F(ServiceAreaObject, ReadsBackItsSettingsAndRefusesWhatItCannotTake) {
  LinearUnits units{};
  EXPECT_EQ(area_->Solve(&result_), E_FAIL);
  EXPECT_EQ(area_->get_TrimDistanceUnits(&units), E_UNEXPECTED);
  EXPECT_EQ(base_->get_SearchToleranceUnits(&units), E_UNEXPECTED);
  EXPECT_EQ(base_->Initialize(nullptr), E_INVALIDARG);
  Bind();

  const auto round_trips = [this]<class Value>(HRESULT (IGPTQServiceAreaSolver::*put)(Value),
                                               HRESULT (IGPTQServiceAreaSolver::*get)(Value*), std::int32_t count) {
    for (std::int32_t code = 0; code < count; ++code) {
      Value read{};
      Must((area_.Get()->*put)(static_cast<Value>(code)));
      Must((area_.Get()->*get)(&read));
      EXPECT_EQ(static_cast<std::int32_t>(read), code);
    }
  };
  using Area = IGPTQServiceAreaSolver;
  round_trips(&Area::put_MultipleFacilityPolygons, &Area::get_MultipleFacilityPolygons, 3);
  round_trips(&Area::put_PolygonRings, &Area::get_PolygonRings, 2);
  round_trips(&Area::put_OutputShapeTypes, &Area::get_OutputShapeTypes, 3);
  round_trips(&Area::put_PolygonDetail, &Area::get_PolygonDetail, 3);

  ServiceAreaShapes shapes{};
  // An unknown shape code shows as an error when it is read back, whereas the two settings below
  // refuse theirs at once.
  area_->put_OutputShapeTypes(static_cast<ServiceAreaShapes>(3));
  EXPECT_EQ(area_->get_OutputShapeTypes(&shapes), E_UNEXPECTED);
  EXPECT_EQ(area_->put_TravelDirection(static_cast<TravelDirection>(2)), E_INVALIDARG);
  EXPECT_EQ(base_->put_SearchToleranceUnits(static_cast<LinearUnits>(20)), E_INVALIDARG);

  // Keys out of alphabetical order, a fraction and a null show that the text comes back exactly as
  // given.
  const StringView overrides = uR"({"b":[1,2.5,null],"a":{"on":true,"text":"x"}})";
  for (const auto& [given, kept] : {std::pair(overrides, overrides), {u"no JSON", u"{}"}}) {
    String json;
    Must(base_->put_Overrides(given));
    Must(base_->get_Overrides(&json));
    EXPECT_EQ(json, kept);
  }
}

}  // namespace
}  // namespace trellion
