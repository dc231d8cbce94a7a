#include "src/layertools/service_area_defaults.h"

#include "host/api/keywords.h"

namespace trellion {
namespace {

/// One, two and five miles or kilometers, or five, ten and fifteen minutes.
constexpr Keywords<NetworkUnits> kBreaksByUnits = {
    {u"63360 126720 316800", NetworkUnits::Inches},
    {u"5280 10560 26400", NetworkUnits::Feet},
    {u"1760 3520 8800", NetworkUnits::Yards},
    {u"1000000 2000000 5000000", NetworkUnits::Millimeters},
    {u"100000 200000 500000", NetworkUnits::Centimeters},
    {u"1000 2000 5000", NetworkUnits::Meters},
    {u"0.01 0.02 0.05", NetworkUnits::DecimalDegrees},
    {u"10000 20000 50000", NetworkUnits::Decimeters},
    {u"300 600 900", NetworkUnits::Seconds},
    {u"5 10 15", NetworkUnits::Minutes},
    {u"0.083333 0.166666 0.25", NetworkUnits::Hours},
    {u"0.003472222 0.006944444 0.0104167", NetworkUnits::Days},
};
constexpr StringView kBreaksOfOtherUnits = u"1 2 5";

}  // namespace

StringView GetDefaultBreakValues(const NetworkDefinition& network, StringView impedance) {
  const NetworkAttribute* attribute = network.FindAttribute(impedance);
  if (!attribute || attribute->usage != AttributeUsage::Cost) return {};
  const StringView breaks = kBreaksByUnits.TextOf(attribute->units);
  return breaks.empty() ? kBreaksOfOtherUnits : breaks;
}

}  // namespace trellion
