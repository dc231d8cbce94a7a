#pragma once

#include "host/api/turn_description.h"
#include "src/framework/tool_base.h"
#include "src/netdataset/turns/dataset_utilities.h"
#include "src/resources/turn_texts.h"

namespace trellion {

/// The parameters that turn tools share.
namespace turn_parameter {

inline constexpr ParameterRow kInput =
    Required(u"in_turn_features", text::kInputTurnClass, Type::FeatureLayer).Shapes({GeometryType::Polyline});
inline constexpr ParameterRow kChangedOutput =
    Derived(u"out_turn_features", text::kChangedTurnClass, Type::FeatureLayer);
inline constexpr ParameterRow kName = Required(u"out_feature_class_name", text::kOutputTurnClassName, Type::String);
inline constexpr ParameterRow kNewOutput = Derived(u"out_turn_features", text::kNewTurnClass, Type::FeatureClass);
inline constexpr ParameterRow kMaxEdges = Optional(u"maximum_edges", text::kMaximumEdges, Type::Long).Default(u"5");

// These four are never enabled. The grids follow each other in every tool.
inline constexpr ParameterRow kKeyword = Optional(u"config_keyword", text::kConfigurationKeyword, Type::String)
                                             .FromEnvironment(environment::kConfigKeyword)
                                             .Disabled();
constexpr ParameterRow Grid(StringView name, Text title, StringView setting, StringView size) {
  return Optional(name, title, Type::Double).Default(size).FromEnvironment(setting).Disabled();
}
inline constexpr ParameterRow kGrid1 = Grid(u"spatial_grid_1", text::kSpatialGrid1, u"spatialGrid1", u"1000");
inline constexpr ParameterRow kGrid2 = Grid(u"spatial_grid_2", text::kSpatialGrid2, u"spatialGrid2", u"0");
inline constexpr ParameterRow kGrid3 = Grid(u"spatial_grid_3", text::kSpatialGrid3, u"spatialGrid3", u"0");

}  // namespace turn_parameter

/// The base of the tools that make or change one turn feature class.
class TurnTool : public GPTQFunctionBase {
 public:
  using GPTQFunctionBase::GPTQFunctionBase;

 protected:
  static constexpr std::int32_t kMostEdges = TurnDescription::kMostEdges;

  /// Marks a given count that is below `least` or above `kMostEdges`.
  static void CheckEdgeCount(const GPParameters& parameters, std::int32_t index, std::int32_t least,
                             IGPMessages& messages);
  /// Marks the input at `index` when a field that the new class would take from it bars further edges.
  void CheckTakenFields(const GPParameters& parameters, std::int32_t index, std::int32_t max_edges,
                        IGPMessages& messages);
  /// The maximum edges of a given input. One that is no turn feature class is marked, and has 0.
  std::int32_t CheckTurnClass(const GPParameters& parameters, std::int32_t index, IGPMessages& messages);
  /// Points `output` at the class that the parameter `name` names in `location`, and marks that parameter when the
  /// name could lead elsewhere or is taken.
  void PlaceOutput(StringView location, bool is_shapefile, GPParameters& parameters, std::int32_t name,
                   std::int32_t output, IGPEnvironmentManager& environment, IGPMessages& messages);
  /// Whether the output would take the place of one of the inputs, which it never may.
  bool ReplacesAnInput(const GPParameters& parameters, std::int32_t output, std::initializer_list<std::int32_t> inputs);
  /// The catalog path of a value; empty when there is none.
  String PathOf(const GPParameter& parameter);
  /// What both creating tools ask for alike.
  static TurnClassRequest ReadRequest(const GPParameter& output, const GPParameter& max_edges,
                                      const GPParameter* grids);

  template <class Face>
  HRESULT Open(const GPParameter& parameter, ComPtr<Face>* table) {
    const HRESULT result = GPUtilities().Open(*parameter.value, table);
    return FAILED(result) ? GPChainOtherError(result, Format(text::kCannotOpenTurnInput, parameter.Text())) : result;
  }

  /// The result of `Execute` for that of the tool's work.
  HRESULT Conclude(HRESULT result, IGPMessages& messages) {
    return result == E_ABORT ? ReportCancelled(messages) : ReportError(result, messages);
  }

  const ComPtr<IGPNetworkDatasetUtilities2> dataset_utilities_ = MakeObject<GPNetworkDatasetUtilities>();
};

}  // namespace trellion
