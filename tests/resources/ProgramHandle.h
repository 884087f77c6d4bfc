#pragma once
// The module handle the resource lookups of these test programs use. On Linux the table linked into
// the calling object answers for any non-null handle, and a test program (unlike a loaded module)
// has no handle of its own that dlopen would give back.
#include "platform/Platform.h"

inline platform::ModuleHandle programHandle() {
    static int marker = 0;
    return &marker;
}
