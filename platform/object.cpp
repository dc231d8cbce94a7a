#include "platform/object.h"
