// The system headers of the Win32 backend, for this folder only. Include it after the
// project's own headers: it renames a few of the system's functions by macro.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The system spells these as macros for its A and W variants; ours are plain names.
#undef TextOut
#undef DeleteFile
