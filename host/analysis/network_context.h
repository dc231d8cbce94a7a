#pragma once

#include <map>
#include <memory>

#include "host/api/network_context.h"
#include "host/api/workspaces.h"
#include "platform/object.h"

namespace trellion {

/// The face through which a solver keeps the tables of its context in step with its settings.
struct IContextTables : IUnknown {
  static constexpr Guid kIid = "3A8F51D7-C620-4B9E-85F4-1E7B09D6A2C3"_guid;

  /// Adds the fields that existing tables lack.
  virtual HRESULT UpdateFields() = 0;
};

/// What the table of a class is called in the feature dataset of its analysis, where names must be unique in the
/// whole workspace.
String StoredClassName(StringView home_name, StringView class_name);

/// Lists every parameter of the network, with the value that it has already or else its default.
void CompleteAttributeParameters(const NetworkDefinition& network, SolverSettings& settings);

class NetworkContext final : public ComObject<INetworkContext, IContextTables> {
 public:
  /// Without a `home`, each class is made in memory when it is first opened.
  NetworkContext(StringView name, INetworkSolver& solver, IDENetworkDataset& element, IFeatureDataset* home);

  /// Makes the tables in a new home.
  HRESULT CreateTables();

  String Name() const override { return name_; }
  ComPtr<INetworkSolver> Solver() const override { return solver_; }
  ComPtr<IDENetworkDataset> NetworkElement() const override { return element_; }
  ComPtr<INetworkDataset> Network() const override { return network_; }
  void Bind(INetworkDataset& network) override { network_ = &network; }

  std::vector<ClassDefinition> ClassDefinitions() override;
  HRESULT FindClassDefinition(StringView name, ClassDefinition* definition) override;
  HRESULT OpenClass(StringView name, ComPtr<ITable>* table) override;
  String ClassPath(StringView name) const override;

  LocatorSettings& Locator() override { return locator_; }
  ComPtr<IDirectionsAgent> DirectionsAgent() override;
  ComPtr<IAnalysisResult> Result() const override { return result_; }
  void SetResult(ComPtr<IAnalysisResult> result) override { result_ = std::move(result); }

  HRESULT UpdateFields() override;

 private:
  std::shared_ptr<const std::vector<ClassDefinition>> Schemas() const;
  HRESULT FindSchema(StringView name, ClassDefinition* schema) const;
  HRESULT MakeTable(const ClassDefinition& definition, ComPtr<ITable>* table);
  /// Null when the table has not been made.
  ComPtr<ITable> ExistingTable(const String& name);
  /// Makes a schema tell the fields that its table has, if that has been made.
  void MatchTable(ClassDefinition& definition);

  String name_;
  ComPtr<INetworkSolver> solver_;
  ComPtr<IDENetworkDataset> element_;
  ComPtr<IFeatureDataset> home_;
  ComPtr<INetworkDataset> network_;
  std::map<String, ComPtr<ITable>, LessIgnoringCase> tables_;
  LocatorSettings locator_;
  ComPtr<IDirectionsAgent> directions_;
  ComPtr<IAnalysisResult> result_;
};

}  // namespace trellion
