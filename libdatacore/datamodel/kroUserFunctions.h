// User functions: computed-field functions that a user adds without
// rebuilding the system, from a shared library of their own.
//
// The library exports the entry
//   extern "C" int local_main(void);
// (declared extern "C" in the user's code, so that it is found by that
// name). local_main registers each function through kroAddRealFunction and
// kroAddStringFunction, which have C++ linkage (they take a KROArray and
// references: user code includes this header and is compiled as C++), and
// returns 0 when all were registered, anything else on failure. The
// library runs inside the caller's process, with its rights, and stays
// loaded for the life of the process, since the registered functions point
// into it.
//
// The library "UserFunc.exe" is looked for in the directory named by
// KRO_BIN_DIR (without the variable: the working directory) when a function
// registry first declares its built-ins; a missing file is no error.
#ifndef KRO_DATAMODEL_KROUSERFUNCTIONS_H
#define KRO_DATAMODEL_KROUSERFUNCTIONS_H

#include "libdatacore/datamodel/KROExtendedFieldType.h"
#include "libdatacore/datamodel/KROFunction.h"
#include "libdatacore/foundation/KROArray.h"

// Writes "kroAddRealFunction(... <name> ...)" ("(null)" for a null name) as
// a line to standard output, then registers the function in the real
// registry (KROFunction<double>; messages 2164 to 2167). The signature is
// taken over: on a failed registration it is freed with the function
// object. 0, or the registration's code (-2).
short kroAddRealFunction(const char* name, KROFunction<double>::Function function,
                         KROArray<KROExtendedFieldType*>* signature, long nbArguments,
                         int stateless, long reserved);
// The same with "kroAddStringFunction(... <name> ...)" for the text
// registry (KROFunction<char*>).
short kroAddStringFunction(const char* name, KROFunction<char*>::Function function,
                           KROArray<KROExtendedFieldType*>* signature, long nbArguments,
                           int stateless, long reserved);

// The first call in the process declares the built-ins of both registries
// and then loads "UserFunc.exe" (kroUserDefinedFunctionDeclarations); later
// calls do nothing. The once-flag is set before the library's entry runs.
void kroLookForUserFunctions();

// Loads "UserFunc.exe" from $KRO_BIN_DIR, or from the working directory
// without the variable ("./UserFunc.exe": never a file found on the
// loader's search path). The loader's result when the file exists, else 1.
short kroUserDefinedFunctionDeclarations();

// Loads the library at path (dlopen, all symbols resolved at once) and
// calls its local_main. label (null counts as "") only names the library in
// messages and traces. 0 on success; -2 with 2206 (null path), 2208 (not
// loadable) or 2209 (no local_main), or -2 without a message when
// local_main returns non-zero (what it registered stays registered).
short kroUserDefinedFunctionDeclarationsExe(const char* path, const char* label);

// Links objectFile with the system linker into a shared library in a new
// private directory below the temporary directory and loads it as above.
// The linker runs as a child process without a shell:
//   <linker> -shared -e local_main <objectFile> -lc <libraries...> -o <library>
// with "./" put before an objectFile that begins with '-' or '@'. libraries
// is a blank-separated list (null for none) of words of these forms only:
//   -lNAME   -LDIR   or a word beginning with neither '-' nor '@' (a file)
// Any other word gives 2210 with EINVAL and runs nothing. The directory
// and the library are removed at normal exit. -2 with 2205 (null
// objectFile), 2202 (no directory or name) or 2210 (linking failed, with
// the errno of the failure; 0 when the linker ran and failed).
short kroUserDefinedFunctionDeclarationsObj(const char* objectFile, const char* libraries);

// Full path of the system linker, found when the project was configured.
// Tests point it elsewhere.
extern const char* kroLinkerPath;

#endif  // KRO_DATAMODEL_KROUSERFUNCTIONS_H
