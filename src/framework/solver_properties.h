#pragma once

#include <span>

#include "host/api/network_context.h"
#include "src/framework/property_conversions.h"

// The settings of the solvers under their keys. docs/properties.md lists them.
namespace trellion {

/// A solver, with the context of its analysis if it has one.
struct BoundSolver {
  INetworkSolver& solver;
  INetworkContext* context = nullptr;
};

struct SolverProperty {
  enum class Group { Common, Time, Kind };
  /// Whether and how a layer value's snapshot holds the property.
  enum class Snapshot { Flattened, AsRead, ClosestFacilityOnly, Never };

  StringView key;
  Group group;
  bool (*applies_to)(INetworkSolver& solver);
  Conversion<BoundSolver> access;
  Snapshot snapshot;
};

/// In the order of a snapshot. A key that several kinds of solver have is listed for each.
std::span<const SolverProperty> SolverProperties();

/// Null when the solver has no such property. Keys are matched with regard to case.
const SolverProperty* FindSolverProperty(INetworkSolver& solver, StringView key);

/// The keys of the solver's properties, in the order of a snapshot: those that can be read, or those that can be
/// written.
StringArray SolverPropertyKeys(INetworkSolver& solver, bool writable);

/// Whether the solver is of a kind that has properties of its own.
bool IsOfKnownKind(INetworkSolver& solver);

// A snapshot: each adds the properties of one group as texts, numbers and flags, which can be saved and shown.
void WriteCommonSolverProperties(INetworkSolver& solver, IPropertySet& properties);
void WriteKindProperties(INetworkSolver& solver, IPropertySet& properties);
void WriteTimeProperties(INetworkSolver& solver, IPropertySet& properties);

}  // namespace trellion
