#pragma once

#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"

// The parameters that the older make-layer tools share, under the headings that these give them.
namespace trellion {

inline constexpr ParameterRow kAccumulatorsRow =
    CreateAccumulateAttributeNameParameter().In(text::kAccumulatorsCategory);
inline constexpr ParameterRow kUTurnsRow = CreateUTurnPolicyParameter().In(text::kRestrictionsCategory);
inline constexpr ParameterRow kRestrictionsRow =
    CreateRestrictionAttributeNameParameter().In(text::kRestrictionsCategory);
inline constexpr ParameterRow kHierarchyRow = CreateHierarchyParameter().In(text::kHierarchyCategory);
inline constexpr ParameterRow kHierarchySettingsRow =
    CreateHierarchySettingsParameter().In(text::kHierarchyCategory).DependsOn({CreateInNetworkDatasetParameter().name});

inline constexpr ParameterRow kDefaultCutoffRow = Optional(u"default_cutoff", text::kDefaultCutoff, Type::Double);
inline constexpr ParameterRow kTimeOfDayRow = Optional(u"time_of_day", text::kTimeOfDay, Type::Date);

inline constexpr ParameterRow kPathShapeRow =
    Choice(u"output_path_shape", text::kOutputPathShape, kPathShapeKeywords, u"TRUE_LINES_WITH_MEASURES")
        .In(text::kOutputOptionsCategory);
inline constexpr ParameterRow kStraightPathShapeRow =
    kPathShapeRow.OneOf(kStraightLineKeywords).Default(u"STRAIGHT_LINES");

}  // namespace trellion
