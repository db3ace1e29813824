#ifndef GEOSHIFT_CATALOGUE_ERROR_TEXTS_H_
#define GEOSHIFT_CATALOGUE_ERROR_TEXTS_H_

#include <cstddef>

// The error-text catalogue: a shared library of its own, loaded at run time, that gives a
// short Japanese text (code page 932) for an error number.

// Fills buffer with the text of the error and a terminating NUL and returns 1; returns 0
// (buffer untouched) for an unknown number or when the text and its NUL do not fit.
extern "C" int geoshift_error_text(int error, char* buffer, size_t size);
using ErrorTextEntryPoint = int (*)(int error, char* buffer, size_t size);

inline constexpr char kErrorTextEntryPointName[] = "geoshift_error_text";
inline constexpr char kErrorTextLibraryName[] = "libgeoshift_errtext.so";

#endif  // GEOSHIFT_CATALOGUE_ERROR_TEXTS_H_
