/*
 * Makes the geoprocessing objects creatable by class id, registering the services one by one and
 * the values, data types and layer through functions of their own.
 */
#include "host/geoprocessing/classes.h"

#include "host/geoprocessing/layer_map.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/property_change_log.h"
#include "host/geoprocessing/session.h"
#include "host/geoprocessing/timer_service.h"
#include "host/geoprocessing/utilities.h"
#include "host/geoprocessing/value_classes.h"
#include "platform/activation.h"

namespace trellion {

void RegisterGeoprocessingClasses() {
  RegisterHostClass(clsid::kGPMessages, [] { return MakeMessageList(); });
  RegisterHostClass(clsid::kGPUtilities, MakeGPUtilities);
  RegisterHostClass(clsid::kGPEnvironmentManager, MakeEnvironmentManager);
  RegisterHostClass(clsid::kServerLogger, MakeServerLogger);
  RegisterHostClass<TimerService>(clsid::kTimerService);
  RegisterHostClass<PropertyChangeLog>(clsid::kPropertyChangeService);
  RegisterScalarValues();
  RegisterListValues();
  RegisterDataValues();
  // A type makes its value by class id, as the list type does with `kGPMultiValue`, so that class
  // must be registered too before the type is used.
  RegisterDataTypes();
  RegisterDatasetLayer();
}

}  // namespace trellion
