#pragma once

#include <cstdint>
#include <vector>

#include "host/api/dataset.h"
#include "host/api/network_definition.h"
#include "host/api/shape.h"
#include "host/api/tables.h"
#include "host/api/workspaces.h"
#include "platform/com.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace trellion {

/// Junctions, edges and turns are each numbered from 1 without gaps, so a count is also the highest ID.
using ElementId = std::int32_t;

struct NetworkElement {
  ElementId id = 0;
  std::int32_t source_id = 0;
  ObjectId object_id = 0;
};

/// Stands for {E3D2D64E}.
struct JunctionElement : NetworkElement {
  Coordinate point;
};

/// An edge in one direction of travel, in which "from" and "to" are meant. Stands for {EADCD556}.
struct EdgeElement : NetworkElement {
  EdgeDirection direction = EdgeDirection::Along;
  ElementId from_junction = 0;
  ElementId to_junction = 0;
  /// Shares of the feature's length: exactly 0 at its first vertex and 1 at its last.
  double from_position = 0;
  double to_position = 1;
};

/// Stands for {E284790C}.
struct TurnElement : NetworkElement {
  std::vector<EdgeElement> edges;
};

/// The elements of a network as it was last built; one never built has none. An ID that names nothing gives
/// E_INVALIDARG. Also stands for the forward star and its settings {D68A2A0C}.
struct INetworkQuery : IUnknown {
  static constexpr Guid kIid = "73BED6FC-5A29-4E81-9C47-D1F60B38E2A5"_guid;

  virtual std::int32_t ElementCount(ElementType type) const = 0;
  virtual HRESULT QueryJunction(ElementId id, JunctionElement* junction) const = 0;
  virtual HRESULT QueryEdge(ElementId id, EdgeDirection direction, EdgeElement* edge) const = 0;
  virtual HRESULT QueryTurn(ElementId id, TurnElement* turn) const = 0;

  /// The edge of a feature that covers a position along it, in the digitized direction.
  virtual HRESULT FindEdge(std::int32_t source_id, ObjectId object_id, double position, EdgeElement* edge) const = 0;

  /// One entry for each edge end at the junction, leading away from it, whatever restrictions there are. The way back
  /// along `arriving`, when that is given, is left out.
  virtual HRESULT QueryAdjacentEdges(ElementId junction, const EdgeElement* arriving,
                                     std::vector<EdgeElement>* edges) const = 0;

  /// In the attribute's data type, or null, with its parameters at their defaults.
  virtual HRESULT AttributeValue(const EdgeElement& edge, std::int32_t attribute_id, Variant* value) = 0;
};

/// Follows a build, on the thread that runs it.
struct INetworkBuildProgress : IUnknown {
  static constexpr Guid kIid = "CC6AA727-B9F0-47A6-A4EA-43B07F637B72"_guid;

  virtual HRESULT ReportProgress(StringView stage, std::int32_t percent_of_build) = 0;
  virtual HRESULT get_Cancelled(bool* cancelled) = 0;
};

enum class BuildState { NeverBuilt, Stale, Built };

/// A network in a feature dataset. Also stands for its container of source classes {3B439634}, its data element faces
/// {5F636F00}, {06422A95}, {0001DDE7}, its editor {99CA1A8E}, the builder {EEEFF413} and the upgrader {297A18C5}.
struct INetworkDataset : Extends<IDataset> {
  static constexpr Guid kIid = "5299F003-FCA2-453D-AB8E-28B9AC6648B5"_guid;

  /// Reads nothing. The reference lasts until the next call that is not const.
  virtual const NetworkDefinition& Definition() const = 0;
  /// A new data element, which is the caller's to change.
  virtual ComPtr<IDENetworkDataset> Element() const = 0;
  virtual HRESULT OpenSource(StringView name, ComPtr<IFeatureClass>* source) const = 0;

  /// Stale once a source has been edited, replaced or added since the last build. Reads no rows.
  virtual BuildState State() = 0;
  /// Tells one build from another; 0 before the first. Stands for {7E3D23B0}.
  virtual std::int32_t BuildHash() const = 0;
  virtual HRESULT OpenQuery(ComPtr<INetworkQuery>* query) = 0;

  /// Makes the elements afresh from the sources, or else changes nothing: E_ABORT when `progress`, which may be null,
  /// cancels. Features that had to be left out are listed in the network's file at `BuildErrorsPath`.
  virtual HRESULT Build(INetworkBuildProgress* progress) = 0;
  /// Adds a feature class of the same feature dataset as a source.
  virtual HRESULT AddSource(NetworkSource source) = 0;
  /// Raises the schema to the current generation.
  virtual HRESULT Upgrade() = 0;
};

struct INetworkFactory : IUnknown {
  static constexpr Guid kIid = "B1742E6D-08F5-4C39-A2D6-5E93C7F04B18"_guid;

  virtual HRESULT Create(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                         ComPtr<INetworkDataset>* network) = 0;
};

namespace clsid {
inline constexpr Guid kNetworkFactory = "9D11E8C9-42FA-4F36-BBF5-D674A6E9C83D"_guid;
}

/// Makes an unbuilt network, or nothing: checks the definition, binds its sources by name to the feature classes of
/// `home`, and adds the system junction source with its class. `data_error::kNetworkExists` when the name is taken.
HRESULT CreateNetworkDataset(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                             ComPtr<INetworkDataset>* network);

/// The file that each build of the network at `network` rewrites with a line for every feature that it could not use
/// as it stands, after a first line that gives the network's whole path. There is none while there are none.
String BuildErrorsPath(StringView network);

}  // namespace trellion
