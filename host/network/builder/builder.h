#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "engine/graph/graph_writer.h"
#include "host/api/network_dataset.h"
#include "host/network/builder/build_log.h"
#include "host/network/builder/connectivity.h"
#include "host/network/builder/source_classes.h"
#include "host/network/builder/source_evaluators.h"

namespace trellion {

/// One build of a network. The caller's transaction makes it all or nothing.
class NetworkBuilder {
 public:
  /// `progress` may be null.
  NetworkBuilder(INetworkDataset& network, NetworkDefinition& definition, INetworkBuildProgress* progress)
      : network_(network), definition_(definition), progress_(progress), log_(definition) {}

  /// Binds the definition's sources to their classes and prepares its evaluators, which finds all that can be found
  /// wrong without reading a row.
  HRESULT Prepare();
  /// After `Prepare`: reads the sources, refills the system junction class and writes the graph file.
  HRESULT Build(const String& graph_file);
  /// After `Prepare`, in place of `Build`: writes a graph of the junctions and edges alone, and changes no class.
  HRESULT Sketch(const String& graph_file);

  const BuildLog& Log() const { return log_; }

 private:
  struct Source : SourceClass {
    Source(const NetworkDefinition& network, const NetworkSource& source)
        : definition(source), evaluators(network, source) {}

    const NetworkSource& definition;
    SourceEvaluators evaluators;
  };

  /// What connecting takes from a feature of a source of edges or junctions, but its shape.
  struct ShapeRecord {
    engine::FeatureRef feature;
    const SourceSubtype* subtype = nullptr;
    double from_level = kNoLevel;
    double to_level = kNoLevel;
  };

  /// Features read and not yet evaluated, with the values that the scripts read of each. The shapes are copied into
  /// arrays of the batch, which the reading thread fills again once the batch comes back.
  struct ShapeBatch {
    std::vector<ShapeRecord> records;
    std::vector<Shape> shapes;
    std::vector<script::Value> inputs;

    void Clear() {
      records.clear();
      inputs.clear();
    }
  };

  /// A stretch of the build, for the progress report.
  struct Stage {
    StringView name;
    std::int32_t first_percent;
    std::int32_t last_percent;
  };

  static constexpr Stage kReading{u"Reading features", 0, 45};
  static constexpr Stage kConnecting{u"Connecting features", 45, 50};
  static constexpr Stage kResolvingTurns{u"Resolving turns", 50, 55};
  static constexpr Stage kWritingJunctions{u"Writing junctions", 55, 85};
  static constexpr Stage kWritingGraph{u"Writing the graph", 85, 100};

  HRESULT Begin(const Stage& stage, std::int64_t steps = 1);
  HRESULT Begin(const Stage& stage, std::initializer_list<SourceType> sources_to_read);
  HRESULT Step();
  HRESULT Report();

  template <typename Visit>
  HRESULT Read(Source& source, StringArray fields, const Visit& visit);
  HRESULT ConnectFeatures();
  HRESULT ReadShapes(Source& source, Connectivity& connectivity);
  HRESULT ResolveTurns();
  engine::AttributeData ValuesOf(std::size_t attribute);
  HRESULT WriteSystemJunctions();
  HRESULT WriteGraph(const String& path);
  /// Names the network where the graph file found no room, and otherwise gives the fault as it is.
  HRESULT GraphFailure(const engine::GraphError& fault) const;

  INetworkDataset& network_;
  NetworkDefinition& definition_;
  INetworkBuildProgress* progress_;
  BuildLog log_;
  std::map<std::int32_t, Source> sources_;  ///< In order of ID, which keeps the elements sorted by feature.
  engine::GraphData graph_;

  const Stage* stage_ = nullptr;
  std::int64_t steps_ = 1;
  std::int64_t steps_done_ = 0;
};

}  // namespace trellion
