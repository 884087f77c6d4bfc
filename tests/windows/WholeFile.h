#pragma once
// The Windows checks read back what a module wrote with the system's own calls, so that nothing of
// the C run-time's text handling comes between (CR LF line ends are part of what they check).
#include <windows.h>

#include <string>

namespace windows_checks {

// Every byte of the file, or `missing` when it cannot be opened.
inline std::string wholeFile(const wchar_t* path, const char* missing) {
    std::string bytes;
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return missing;
    }
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

} // namespace windows_checks
