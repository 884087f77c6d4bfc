#pragma once
// Marks a host service the modules look up by name in the host process: a dynamic symbol of the
// executable on Linux (with the dynamic list naming exactly these), an export of the .exe on Windows.
#if defined(_WIN32)
#define GAUGEHOST_SERVICE extern "C" __declspec(dllexport)
#else
#define GAUGEHOST_SERVICE extern "C" __attribute__((visibility("default")))
#endif
