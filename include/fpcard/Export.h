#pragma once

// FPCARD_API marks what the library exports: dllexport while the DLL is
// built, dllimport for applications that link its import library, nothing
// for a static build. Elsewhere it gives default visibility; everything
// without it stays hidden.
#if defined(FPCARD_STATIC)
#define FPCARD_API
#elif defined(_WIN32)
#if defined(FPCARD_BUILDING)
// GCC for Windows exports the type information of every class a
// translation unit emits when the first polymorphic class the unit defines
// is a dllexport one: the DLL then also exported that of the native and USB
// drivers, std::exception, std::bad_alloc and the shared_ptr internals.
// Defining std::exception first in every unit of the library keeps the
// exports to what the headers mark (tests/exports/public_only.sh checks).
#if defined(__GNUC__)
#include <exception>
#endif
#define FPCARD_API __declspec(dllexport)
#else
#define FPCARD_API __declspec(dllimport)
#endif
#else
#define FPCARD_API __attribute__((visibility("default")))
#endif
