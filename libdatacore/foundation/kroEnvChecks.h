#ifndef KRO_FOUNDATION_KROENVCHECKS_H
#define KRO_FOUNDATION_KROENVCHECKS_H

#include <iosfwd>

// Diagnostics that help to find out why a run fails in a given environment,
// and the handling of failed assertions. Everything writes to the stream the
// caller gives unless a comment says otherwise. Values of environment
// variables whose names contain PASS, SECRET, TOKEN, KEY or CRED (in any case)
// are written as "****".

// Told about a failed assertion before the process aborts.
typedef void (*KROAssertCallback)(const char* expression, const char* file, int line);

// Flushes stdio's stdout and stderr, then std::cout and std::cerr.
void kroFlushAllStreams();
// Installs a new callback (null removes it); returns the previous one.
KROAssertCallback kroSetAssertHandler(KROAssertCallback callback);
// Appends "Assert failed: ..." to a new temporary file named "kroAs...",
// tells the callback (or writes "KRO Assertion failed: ..." to stderr),
// flushes all streams and aborts.
[[noreturn]] void kroCatchAssertException(const char* expression, const char* file, int line);

// Identity, environment, working directory, permissions, a write test in the
// temporary directory and the shell's variables.
void kroEnvChecks(std::ostream& out);
// With errno set: "<label> errno=<n> <text>" and a newline, then errno = 0.
void kroTraceErrnoCheck(const char* label, std::ostream& out);
// "<name> = '<value>'" or "<name> = NULL", and a newline.
void kroTraceShowEnvVar(const char* name, std::ostream& out);
// Writes n bytes "X" to path ("wb") and removes it again: 0, or -1 (the
// file stays when it could not be closed).
int kroTraceTryWrite(const char* path, int n, std::ostream& out);
// Runs command through the shell with its output captured in a temporary
// file and copies that output into out; lines of the form NAME=value (as the
// shell's "set" prints them) show a secret NAME's value as "****".
void kroTraceSystemCall(const char* command, std::ostream& out);

// Whether the value of the environment variable name is kept out of dumps.
bool kroIsSecretVariableName(const char* name);

#endif
