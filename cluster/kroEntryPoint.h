#ifndef KRO_CLUSTER_KROENTRYPOINT_H
#define KRO_CLUSTER_KROENTRYPOINT_H

// What the exported functions of kroDemogrCluster.h do with an exception
// that would otherwise leave them (their callers may be C code): all of
// them end with -3. An out-of-memory exception thrown by the facility's
// handler has been reported (1003) by the handler; any other is reported
// here as error 2099 with "function: text". Reporting may itself run out of
// memory; it then reports nothing more.

// Call from inside a catch block only.
short kroReportEntryException(const char* function);

#endif  // KRO_CLUSTER_KROENTRYPOINT_H
