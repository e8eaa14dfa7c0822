#pragma once

// FPCARD_API marks what the library exports: dllexport while the DLL is
// built, dllimport for applications that link its import library, nothing
// for a static build. Elsewhere it gives default visibility; everything
// without it stays hidden.
#if defined(FPCARD_STATIC)
#define FPCARD_API
#elif defined(_WIN32)
#if defined(FPCARD_BUILDING)
#define FPCARD_API __declspec(dllexport)
#else
#define FPCARD_API __declspec(dllimport)
#endif
#else
#define FPCARD_API __attribute__((visibility("default")))
#endif
