#include "src/module/object_map.h"
