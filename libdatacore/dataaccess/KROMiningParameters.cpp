#include "libdatacore/dataaccess/KROMiningParameters.h"

long KROMiningParameters::pcvTraceLevel = 0;
