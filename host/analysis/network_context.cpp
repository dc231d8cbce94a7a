/*
 * Holds what one analysis works with: its solver, network, tables, locator settings and result.
 * The classes are derived anew from the solver's settings and the network definition whenever they
 * are asked for, and the tables are then compared with them. With a home, tables live in its
 * feature dataset under prefixed names; without one they are record sets kept only in the table
 * map. Opening a class in memory therefore makes it, which ExistingTable has to avoid.
 * UpdateFields brings tables that exist in line after settings change.
 */
#include "host/analysis/network_context.h"

#include "host/analysis/class_schemas.h"
#include "host/api/catalog.h"
#include "host/api/data_elements.h"

namespace trellion {
namespace {

std::vector<LocatorAgent> DefaultAgents(const NetworkDefinition& network) {
  std::vector<LocatorAgent> agents;
  for (const NetworkSource& source : network.sources) {
    // Turn sources and those marked as not locatable get no agent at all, while a locatable source
    // that is off by default is listed with SnapType::None, so it can be switched on later.
    if (!source.locatable || source.type == SourceType::Turn) continue;
    const bool by_default = source.default_locatable && source.type != SourceType::SystemJunction;
    agents.push_back({source.name, by_default ? SnapType::Shape : SnapType::None});
  }
  return agents;
}

bool FindsRoutes(AnalysisKind kind) {
  return kind == AnalysisKind::Route || kind == AnalysisKind::ClosestFacility || kind == AnalysisKind::VehicleRouting;
}

/// A geometry field cannot be changed, so a result class is made again when its lines gain or lose measures.
bool MustBeRemade(const ClassDefinition& schema, ITable& table) {
  // Input classes are left alone, as are tables without geometry. Making a table again starts it
  // without rows, which only a result class can afford.
  const auto features = As<IFeatureClass>(&table);
  return features && !schema.is_input &&
         features->ShapeFieldDef().geometry.has_m !=
             schema.fields[schema.fields.Find(FieldType::Geometry)].geometry.has_m;
}

void IncludeAddedFields(const ITable& table, ClassDefinition& definition) {
  for (const FieldDef& field : table.Fields()) {
    // Only editable fields count as added by a user; others are the table's own.
    if (field.editable && definition.fields.Find(field.name) == kNoField) definition.fields.Add(field);
  }
}

}  // namespace

String StoredClassName(StringView home_name, StringView class_name) { return Concat(home_name, u"_", class_name); }

void CompleteAttributeParameters(const NetworkDefinition& network, SolverSettings& settings) {
  // Gathered apart from the settings because the pointer to a given value leads into the list that
  // is replaced at the end. Parameters that the network no longer has drop out on the way.
  std::vector<AttributeParameterValue> values;
  for (const NetworkAttribute& attribute : network.attributes) {
    for (const AttributeParameter& parameter : attribute.parameters) {
      const AttributeParameterValue* given = settings.FindAttributeParameter(attribute.name, parameter.name);
      values.push_back({attribute.name, parameter.name, given ? given->value : parameter.default_value});
    }
  }
  settings.attribute_parameters = std::move(values);
}

NetworkContext::NetworkContext(StringView name, INetworkSolver& solver, IDENetworkDataset& element,
                               IFeatureDataset* home)
    : name_(name), solver_(&solver), element_(&element), home_(home), locator_{DefaultAgents(element.Definition())} {
  // The network may have been defined anew since the solver was stored.
  CompleteAttributeParameters(element.Definition(), solver.Settings());
}

HRESULT NetworkContext::CreateTables() {
  // The shared pointer is kept in a variable so that the list outlives the reference to it.
  const std::shared_ptr<const std::vector<ClassDefinition>> kept = Schemas();
  const std::vector<ClassDefinition>& schemas = *kept;
  if (!home_) {
    for (const ClassDefinition& schema : schemas) {
      ComPtr<ITable> table;
      RETURN_IF_FAILED(MakeTable(schema, &table));
    }
    return S_OK;
  }
  // At once, as each table made by itself would have every statement that follows it prepared again.
  std::vector<TableSchema> stored;
  for (const ClassDefinition& schema : schemas) {
    stored.push_back({StoredClassName(home_->Name(), schema.name), schema.fields});
  }
  std::vector<ComPtr<ITable>> tables;
  RETURN_IF_FAILED(home_->CreateTables(stored, &tables));
  // Pairs tables with schemas by index, so the tables must come back in the order in which they
  // were asked for. They are kept under the plain class name, not the stored one.
  for (std::size_t index = 0; index < schemas.size(); ++index) tables_[schemas[index].name] = tables[index];
  return S_OK;
}

std::vector<ClassDefinition> NetworkContext::ClassDefinitions() {
  std::vector<ClassDefinition> definitions = *Schemas();
  for (ClassDefinition& definition : definitions) MatchTable(definition);
  return definitions;
}

HRESULT NetworkContext::FindClassDefinition(StringView name, ClassDefinition* definition) {
  RETURN_IF_FAILED(FindSchema(name, definition));
  MatchTable(*definition);
  return S_OK;
}

HRESULT NetworkContext::OpenClass(StringView name, ComPtr<ITable>* table) {
  // The map ignores case, so any spelling of a name finds a table that is open already.
  if (const auto open = tables_.find(name); open != tables_.end()) return Return(table, open->second);
  ClassDefinition schema;
  RETURN_IF_FAILED(FindSchema(name, &schema));
  // In memory there is nothing to open, so the first request creates the table.
  if (!home_) return MakeTable(schema, table);
  RETURN_IF_FAILED(home_->OpenTable(StoredClassName(home_->Name(), schema.name), table));
  tables_[schema.name] = *table;
  return S_OK;
}

// Empty for an analysis in memory, whose tables have no place in the catalog.
String NetworkContext::ClassPath(StringView name) const {
  return home_ ? Concat(home_->CatalogPath(), u"/", StoredClassName(home_->Name(), name)) : String();
}

// Made on the first request and then reused. Null for kinds of analysis that find no routes, and
// when creation fails, in which case the next call tries again.
ComPtr<IDirectionsAgent> NetworkContext::DirectionsAgent() {
  if (!directions_ && FindsRoutes(solver_->Kind()) && SUCCEEDED(Create(clsid::kDirectionsAgent, &directions_)))
    directions_->Initialize(element_->Definition());
  return directions_;
}

HRESULT NetworkContext::UpdateFields() {
  // An analysis in memory that has made no class has none to change.
  if (!home_ && tables_.empty()) return S_OK;
  // A copy, since the fields that users added are put into a schema before its table is made
  // again.
  std::vector<ClassDefinition> schemas = *Schemas();
  for (ClassDefinition& schema : schemas) {
    ComPtr<ITable> table = ExistingTable(schema.name);
    if (!table) continue;
    if (MustBeRemade(schema, *table)) {
      // Must come before the table is deleted, as the added fields can be read only from it. Their
      // definitions survive; the values in them do not.
      IncludeAddedFields(*table, schema);
      if (home_) RETURN_IF_FAILED(table->Delete());
      RETURN_IF_FAILED(MakeTable(schema, &table));
    }
    // Read after a table may have been made again, so that fields it was made with are not added
    // twice.
    const FieldDefs present = table->Fields();
    for (const FieldDef& field : schema.fields) {
      if (present.Find(field.name) == kNoField) RETURN_IF_FAILED(table->AddField(field));
    }
  }
  return S_OK;
}

// Reads the solver's current settings on every call, so a changed setting shows in the next schema
// without any notice to the context.
std::shared_ptr<const std::vector<ClassDefinition>> NetworkContext::Schemas() const {
  const auto dataset = As<IDEGeoDataset>(element_);
  return ClassSchemas(
      ReadSchemaRecipe(*solver_, element_->Definition(), dataset ? dataset->SpatialReference().Get() : nullptr));
}

HRESULT NetworkContext::FindSchema(StringView name, ClassDefinition* schema) const {
  const std::shared_ptr<const std::vector<ClassDefinition>> schemas = Schemas();
  // Collected only for the message, which tells the caller which names would have worked.
  StringArray names;
  for (const ClassDefinition& candidate : *schemas) {
    if (EqualsIgnoringCase(candidate.name, name)) return Return(schema, candidate);
    names.push_back(candidate.name);
  }
  return Failure(E_INVALIDARG, Concat(name_, u" has no class \"", name, u"\". It has ", Join(names, u", "), u"."));
}

HRESULT NetworkContext::MakeTable(const ClassDefinition& definition, ComPtr<ITable>* table) {
  RETURN_IF_FAILED(home_ ? home_->CreateTable(StoredClassName(home_->Name(), definition.name), definition.fields, table)
                         : CreateRecordSet(definition.fields, table));
  // Replaces any table kept for this class before, so later calls to OpenClass get the new one.
  tables_[definition.name] = *table;
  return S_OK;
}

ComPtr<ITable> NetworkContext::ExistingTable(const String& name) {
  ComPtr<ITable> table;
  // In memory only a table already in the map counts, as OpenClass would make a missing one. With
  // a home a failure to open is taken to mean that there is no table, and its error is cleared so
  // that it isn't reported later.
  if ((home_ || tables_.contains(name)) && FAILED(OpenClass(name, &table))) ClearErrorInfo();
  return table;
}

void NetworkContext::MatchTable(ClassDefinition& definition) {
  const ComPtr<ITable> table = ExistingTable(definition.name);
  if (!table) return;
  // Adding comes first and does no harm to the removal below, since the fields added are all in
  // the table.
  IncludeAddedFields(*table, definition);
  // The fields for an attribute that the network has gained come with the next solve.
  for (std::int32_t index = definition.fields.Count(); index-- > 0;) {
    if (table->FindField(definition.fields[index].name) == kNoField) definition.fields.Remove(index);
  }
}

}  // namespace trellion
