// The state files on Windows, in a folder of the caller's: records written and read back, what can
// stand at a state file's name (a folder, a device, a pipe) read as no data at once, and names already
// taken (leftover temporaries, a link planted beforehand) never opened or written through.
// Usage: state_file_windows_check.exe FOLDER [PLANTED-FOLDER]. PLANTED-FOLDER, when given, holds
// "dme.tmp", a link to "victim" (a file holding "precious text"), made by the caller on the file system's
// own side.
#include "avionics/core/StateFile.h"
#include "platform/RawFile.h"
#include "tests/windows/WholeFile.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

using avionics::StateFile;
using platform::RawFile;

int gPassed = 0;
int gFailed = 0;

void check(bool ok, const char* what) {
    (ok ? gPassed : gFailed)++;
    if (!ok) {
        std::printf("FAIL %s\n", what);
    }
}

std::u16string widened(const char* text) {
    std::u16string wide;
    for (; *text != '\0'; ++text) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    }
    return wide;
}

const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::string contents(const std::u16string& path) { return windows_checks::wholeFile(wide(path), "(none)"); }

void put(const std::u16string& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
}

// The names in `folder` that end in ".tmp".
int temporaries(const std::u16string& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(folder + u"\\*.tmp"), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int count = 0;
    do {
        ++count;
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return count;
}

void recordsRoundTrip(const std::u16string& folder) {
    const std::array<int32_t, 2> dme{113, 85};
    check(StateFile::writeInt32s(folder + u"\\dme", dme), "the DME record is saved");
    check(contents(folder + u"\\dme") == std::string("\x71\x00\x00\x00\x55\x00\x00\x00", 8),
          "the DME record is eight little-endian bytes");
    std::array<int32_t, 2> back{};
    check(StateFile::readInt32s(folder + u"\\dme", back) && back == dme, "the DME record reads back");
    check(StateFile::writeText(folder + u"\\Com_1.txt", "118.275\n\n"), "the channels are saved");
    check(contents(folder + u"\\Com_1.txt") == "118.275\r\n\r\n", "the channels have CR LF line ends");
    std::string text;
    check(StateFile::readText(folder + u"\\Com_1.txt", text) && text == "118.275\n\n",
          "the channels read back");
    check(temporaries(folder) == 0, "no temporary file is left behind");
}

void onlyRegularFilesAreRead(const std::u16string& folder) {
    CreateDirectoryW(wide(folder + u"\\xpdr"), nullptr);
    std::array<int32_t, 1> code{0x1200};
    check(!StateFile::readInt32s(folder + u"\\xpdr", code) && code[0] == 0x1200, "a folder is no data");
    RemoveDirectoryW(wide(folder + u"\\xpdr"));

    std::string text = "stale";
    check(!StateFile::readText(u"NUL", text) && text.empty(), "a device is no data");

    // A pipe with no one writing into it: its read would wait for ever.
    const std::u16string pipe =
        u"\\\\.\\pipe\\state-file-check-" + widened(std::to_string(GetCurrentProcessId()).c_str());
    const HANDLE server =
        CreateNamedPipeW(wide(pipe), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr);
    check(server != INVALID_HANDLE_VALUE, "a pipe is made");
    text = "stale";
    check(!StateFile::readText(pipe, text) && text.empty(), "a pipe is no data, at once");
    CloseHandle(server);
}

void takenNamesAreNeverOpened(const std::u16string& folder) {
    put(folder + u"\\dme.tmp", "leftover");
    put(folder + u"\\dme.0123456789abcdef.tmp", "leftover");
    CreateDirectoryW(wide(folder + u"\\Com_1.txt.tmp"), nullptr);
    bool taken = false;
    RawFile file = RawFile::createNew(folder + u"\\dme.tmp", taken);
    check(!file.isOpen() && taken, "an existing name is not created again but reported taken");
    check(contents(folder + u"\\dme.tmp") == "leftover", "and what stands there is untouched");

    const std::array<int32_t, 2> dme{110, 50};
    check(StateFile::writeInt32s(folder + u"\\dme", dme), "a save beside leftover temporaries succeeds");
    check(StateFile::writeText(folder + u"\\Com_1.txt", "121.500\n"), "and beside a folder of the old name");
    check(contents(folder + u"\\dme") == std::string("\x6e\x00\x00\x00\x32\x00\x00\x00", 8),
          "the new record is in place");
    check(temporaries(folder) == 3, "only the leftovers remain");

    // A folder at the state file's name cannot be replaced: the save fails and removes its temporary.
    CreateDirectoryW(wide(folder + u"\\xpdr"), nullptr);
    put(folder + u"\\xpdr\\inside", "kept");
    const std::array<int32_t, 1> code{0x4521};
    check(!StateFile::writeInt32s(folder + u"\\xpdr", code), "a folder at the name is not replaced");
    check(contents(folder + u"\\xpdr\\inside") == "kept", "and keeps what it holds");
    check(temporaries(folder) == 3, "the failed save's temporary is removed");
}

void plantedLinkIsNotFollowed(const std::u16string& planted) {
    bool taken = false;
    RawFile file = RawFile::createNew(planted + u"\\dme.tmp", taken);
    check(!file.isOpen() && taken, "a planted link's name is taken, not opened");
    const std::array<int32_t, 2> dme{110, 50};
    check(StateFile::writeInt32s(planted + u"\\dme", dme), "a save beside a planted link succeeds");
    check(contents(planted + u"\\victim") == "precious text\n", "the file the link leads to is untouched");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: state_file_windows_check.exe FOLDER [PLANTED-FOLDER]\n0 passed, 1 failed\n");
        return 2;
    }
    const std::u16string folder = widened(argv[1]) + u"\\state-files";
    CreateDirectoryW(wide(folder), nullptr);
    recordsRoundTrip(folder);
    onlyRegularFilesAreRead(folder);
    takenNamesAreNeverOpened(folder);
    if (argc > 2) {
        plantedLinkIsNotFollowed(widened(argv[2]));
    }
    std::printf("state files: %d passed, %d failed\n", gPassed, gFailed);
    return gFailed == 0 ? 0 : 1;
}
