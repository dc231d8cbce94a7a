/*
 * Reads the dissolve tolerances and the log path from the current user's registry settings, with
 * presets for the numbers. The tolerances are stored in minutes and kilometers and converted here
 * to the units the caller works in.
 */
#include "src/dissolve/settings.h"

#include <utility>

#include "platform/registry.h"
#include "src/framework/variant_text.h"

namespace trellion::dissolve {
namespace {

constexpr std::pair<NetworkUnits, double> kUnitsPerKilometer[] = {
    {NetworkUnits::Kilometers, 1},
    {NetworkUnits::Meters, 1000},
    {NetworkUnits::Decimeters, 10'000},
    {NetworkUnits::Centimeters, 100'000},
    {NetworkUnits::Millimeters, 1'000'000},
    {NetworkUnits::Inches, 39370.07},
    {NetworkUnits::Feet, 3280.8},
    {NetworkUnits::Miles, 0.62137119},
    {NetworkUnits::NauticalMiles, 0.5399568},
};

String Setting(StringView name) {
  return registry::GetValue(registry::Root::CurrentUser, u"Software\\VUMO\\Geodatabase\\NetworkDataset", name)
      .value_or(String());
}

// Text that is missing or not a number gives the preset, and so does zero or less. A tolerance can
// therefore not be switched off by setting it to 0.
double PositiveSetting(StringView name, double preset) {
  Variant number;
  if (FAILED(ChangeVariantTypeTolerant(&number, Setting(name), VT_R8))) return preset;
  const double value = number.ToDouble().value_or(0);
  return value > 0 ? value : preset;
}

}  // namespace

double GetRatioMultiplier() { return PositiveSetting(u"DissolveSummationToleranceAsRatio", 1.1); }

std::optional<double> GetTimeTolerance(NetworkUnits units) {
  // Units that do not measure time have no such tolerance. For seconds, the preset of 0.25 minutes
  // comes out as 15.
  if (!IsTime(units)) return std::nullopt;
  const double minutes = PositiveSetting(u"DissolveSummationTimeUnitsMaxErrorInMinutes", 0.25);
  return ConvertUnits(minutes, NetworkUnits::Minutes, units);
}

std::optional<double> GetDistanceTolerance(NetworkUnits units) {
  // The preset of 0.1 kilometers becomes 100 for meters. Units missing from the table, such as
  // those of time, give no value.
  for (const auto& [distance_units, per_kilometer] : kUnitsPerKilometer) {
    if (distance_units == units)
      return PositiveSetting(u"DissolveSummationDistanceUnitsMaxErrorInKilometers", 0.1) * per_kilometer;
  }
  return std::nullopt;
}

// Empty when the setting is absent.
String GetOverpassLogPath() { return Setting(u"DissolveNetworkOverpassLogFilePath"); }

}  // namespace trellion::dissolve
