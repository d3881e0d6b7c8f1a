#include "libdatacore/dataaccess/KROMiningParameters.h"

long KROMiningParameters::pcvTraceLevel = 0;
char* KROMiningParameters::pcvWorkingDirectory = nullptr;
char* KROMiningParameters::pcvTempDirectory = nullptr;
