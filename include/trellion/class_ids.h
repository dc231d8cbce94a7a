/*
 * Holds the fixed identifiers by which the module's classes and two tool categories are known
 * outside the code. They are compile-time constants, and `inline` lets many sources include them
 * while sharing one definition. The values are a contract: XmlSerializer writes an object's class
 * identifier into its XML and creates the object from it again, so a changed value would make text
 * saved with the old one unreadable.
 */
#pragma once

#include "platform/guid.h"

namespace trellion {

// The two categories stand outside `clsid` because they are not entries of the class table.
inline constexpr Guid ToolCategoryA = "29F0DF2A-0BFD-49BE-90CF-5E74F3AAE8D5"_guid;
inline constexpr Guid ToolCategoryB = "7479DC37-304A-4078-A72F-D5C89B85822A"_guid;

/// The module's classes, in the order of its class table.
namespace clsid {
// Position matters as well as value from here on. An entry that is added, moved or removed needs
// the same change in the class table.
inline constexpr Guid kGPTQCreatePathLayer = "43C4701A-BDAE-4CFD-A64F-615BCD0F440C"_guid;
inline constexpr Guid kGPTQAddLocations = "EDA0DA6F-90E0-4607-87F1-A938DBD9BAF1"_guid;
inline constexpr Guid kGPTQSolve = "509770D1-8338-4DF4-8F75-91801AA2701A"_guid;
inline constexpr Guid kGPTQDirections = "046914DF-5B8B-44D4-A3D1-FF1863CAB269"_guid;
inline constexpr Guid kGPTQCopyTraversedSourceFeatures = "B5B7926E-DDAA-406D-BDE5-CE3DEE95D682"_guid;
inline constexpr Guid kGPTQCalculateLocationFields = "92DE0A6F-2E40-4E52-AD27-DB282D07F14C"_guid;
inline constexpr Guid kGPTQAddFieldToAnalysisLayer = "C0254ADC-6965-4E86-9650-03C852E15BFC"_guid;
// These Create entries and the Make entries further down have similar names but separate
// identifiers, so one cannot stand in for the other.
inline constexpr Guid kGPTQCreateClosestFacLayer = "125A49DA-10D3-4207-A715-7BC42F5F8ACF"_guid;
inline constexpr Guid kGPTQCreateServiceAreaLayer = "0DB1699E-D4E9-459F-9446-548B8C2D8480"_guid;
inline constexpr Guid kGPTQCreateDistanceMatrixLayer = "5EFC224B-B7DF-4C17-90A7-340954C862D9"_guid;
inline constexpr Guid kGPTQCreateLocationAllocationLayer = "4E6CDBC4-9713-4B6B-961E-FA9E5516820E"_guid;
inline constexpr Guid kGPTQVehicleRoutingProblem = "A81386D6-2C84-49CF-97F0-7D79FF7DDFBC"_guid;
inline constexpr Guid kGPTQUpdateAnalysisLayerAttributeParameter = "B291B813-3A0A-4A79-A36C-BEBADC94A77C"_guid;
inline constexpr Guid kGPTQCreateVehicleRoutingProblemLayer = "83E9033C-5A7B-4B4F-B379-54289CDCEFF1"_guid;
inline constexpr Guid kGPTQBuildNetwork = "A253F0A5-BCD2-4F1D-8AC4-A150A3319AA7"_guid;
inline constexpr Guid kGPTQIncreaseMaximumEdges = "A2734124-A691-436F-B6B3-DFAC1D271219"_guid;
inline constexpr Guid kGPTQCreateTurnFeatureClass = "AD7AB13F-93F0-4EC6-9FFF-90B4F5B4B3A5"_guid;
inline constexpr Guid kGPTQPopulateAlternateIDFields = "A0E9E4C1-B3F7-4AFD-ABA2-16EFD739F50E"_guid;
inline constexpr Guid kGPTQTurnTableToTurnFeatureClass = "A2CA2325-1332-461C-8174-67E4BC137807"_guid;
inline constexpr Guid kGPTQUpdateByAlternateIDFields = "AB0BD9CD-FC35-41F5-BC3C-95F1AB1BCEB0"_guid;
inline constexpr Guid kGPTQUpdateByGeometry = "ABBD6AE3-C963-4DDF-BA36-FFEC8106BF6C"_guid;
// Not the same class as kDissolveNetwork below, despite the name; the two values have nothing in
// common.
inline constexpr Guid kGPTQDissolveNetwork = "C0ED9330-E42B-4B09-BC48-1F483635468B"_guid;
inline constexpr Guid kGPTQUpgradeNetwork = "843E6346-864C-4D1E-A73C-DF7D9995815B"_guid;
inline constexpr Guid kGPTQUpdateTrafficData = "36474C01-32A0-40CD-A490-C6A68C805D4C"_guid;
inline constexpr Guid kGPTQUpdateTrafficIncidents = "2EDE8EAC-3845-44D5-8730-0AA130888932"_guid;
inline constexpr Guid kGPTQMakeRouteAnalysisLayer = "CCEE80FA-E19D-4D08-BB5D-54A05471D681"_guid;
inline constexpr Guid kGPTQMakeServiceAreaAnalysisLayer = "CB4499FA-4ECB-4016-A3D5-33A47EE076CA"_guid;
inline constexpr Guid kGPTQMakeClosestFacilityAnalysisLayer = "CC05328E-6774-47E4-99CB-C0BFEB23E3AF"_guid;
inline constexpr Guid kGPTQMakeODCostMatrixAnalysisLayer = "CE6C0BBC-03DC-4904-BEB7-6EC35806A01B"_guid;
inline constexpr Guid kGPTQMakeLocationAllocationAnalysisLayer = "C6D7C360-7BF9-4CFB-8E90-82596DE10731"_guid;
inline constexpr Guid kGPTQCreateNetworkDatasetFromTemplate = "E8770C4F-9F5C-485B-9598-9572603173AF"_guid;
inline constexpr Guid kGPTQCreateTemplateFromNetworkDataset = "C6E60C87-DBA7-47C2-90A6-810901B0E19A"_guid;
inline constexpr Guid kGPTQMakeNetworkDatasetLayer = "C782E258-48BC-4482-8066-602CD06F8FBC"_guid;
// A type and its value are separate classes with an identifier each. Their order is not uniform:
// the type comes first here, but second for kDEServicesNetworkDataset.
inline constexpr Guid kGPTQLayerType = "26E672DD-CCD4-4E66-91D7-154FE1AFBAE0"_guid;
inline constexpr Guid kGPTQLayer = "F142DE90-B941-4492-8511-4412B51C2F43"_guid;
inline constexpr Guid kGPTQHierarchySettingsType = "AB30911F-114D-414A-8F66-ACA15B9169B1"_guid;
inline constexpr Guid kGPTQHierarchySettings = "07F27D22-A56C-419B-9931-DD38C60897F1"_guid;
// IGPTQDirectionsUtilitiesImpl is one of this class's interfaces. It has its own kIid, which is
// used to query an object and not to create one.
inline constexpr Guid kGPTQUtilities = "0E96E3B3-83D8-4464-BD20-C986C87764EE"_guid;
inline constexpr Guid kTQSolverPropertiesHelper = "67D8804B-D290-442A-94C3-F185C4AA9A1D"_guid;
inline constexpr Guid kTQClassFieldMappingsHelper = "F9B06640-B7E9-4F87-BAB9-783CF262C9E5"_guid;
inline constexpr Guid kGPNetworkSourceSubtypeInfo = "24236307-2536-4D04-BDAA-45A5E890D9EA"_guid;
inline constexpr Guid kGPNetworkDatasetUtilities = "A2CC6375-1ABC-47F4-8833-298EED27A5EC"_guid;
inline constexpr Guid kTQDirectionsAgentPropertiesHelper = "5E12A3C0-0496-4BAA-8CB7-101D4DD33EC3"_guid;
// The identifier of a class, unlike the kIid of IDissolveNetwork, which names the interface.
// Mixing them up still compiles, since both are plain Guid values.
inline constexpr Guid kDissolveNetwork = "FCC6337F-4399-4925-A320-3DD3FBB3BD16"_guid;
// The comparators are not listed in one run: kTempRowBuffer stands between them, because the list
// follows the table and not the kind of class.
inline constexpr Guid kUndirectedSummationComparator = "49513CA0-4815-4589-B237-AD795E7C2329"_guid;
inline constexpr Guid kUndirectedDuplicationComparator = "1D2B83F7-034F-4B43-9995-4486E06B9A6A"_guid;
inline constexpr Guid kTempRowBuffer = "29F23F3E-2E55-4AAF-B41B-4443D5B290A5"_guid;
inline constexpr Guid kDirectedSummationComparator = "613C2FF6-07E2-4CEE-8348-12EBD59FF4A7"_guid;
inline constexpr Guid kDirectedParsedValueComparator = "59C04EC7-07C0-47BA-9370-81E9D7001633"_guid;
inline constexpr Guid kDirectedEndpointDuplicationComparator = "EF152BF7-DC5D-40B7-8A03-BDE0C6C22453"_guid;
inline constexpr Guid kDirectedDuplicationComparator = "6154F198-3F91-4D59-974E-F9DCA0F790B2"_guid;
inline constexpr Guid kNetworkStringHashEvaluator = "9C85DFEF-6A12-4681-8E6A-B9119668F01E"_guid;
inline constexpr Guid kDissolveNetworkRuleGenerator = "DC4423C8-561C-45B4-A28B-55EF28E820FD"_guid;
inline constexpr Guid kDEServicesNetworkDataset = "EE293C11-0742-4FE3-83A3-182092BA92B8"_guid;
inline constexpr Guid kDEServicesNetworkDatasetType = "E5B6BC7E-7835-41AC-ADDE-265ABC149E14"_guid;
// The solver and its result are registered separately, so each can be created by its own
// identifier.
inline constexpr Guid kGPTQServiceAreaSolver = "F8085686-1394-49C6-8748-C8DED0C4C130"_guid;
inline constexpr Guid kGPTQServiceAreaSolverResult = "F6EEFC56-A729-4C32-9EF3-CB2CFC7E2A84"_guid;
}  // namespace clsid

}  // namespace trellion
