#pragma once
// The small files in which devices keep state between flights: the COM channels, the DME frequency,
// the transponder's VFR code. Paths are the user's documents folder, then the aircraft variant's
// folder, then the file name. Folders are never created: without the variant folder every read gives
// no data and every write is lost.
//
// A write goes to a temporary file next to the target, which then replaces the old file in one
// rename, so a crash or a full disk in the middle of a write never leaves a half-written or empty file.
// Writes and binary reads allocate nothing (the files go through the OS's own calls, the bytes through
// buffers on the stack), so a device may save or recall its state in a frame.
// The temporary file has a fresh random name and is created only where nothing stands yet, so nothing
// put in the folder beforehand (a link to another file, a pipe, the leftover of a killed save) is ever
// written through or waited on. The rename replaces whatever has the target's name, a link included
// (the link itself, not the file it leads to); a folder there makes the write fail.
//
// Reads take only a regular file (or a link to one): a folder, a pipe or a device at the name gives no
// data at once, as a missing file does, and is never read or waited on.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace avionics {

class StateFile {
public:
    StateFile() = delete;

    // "\Brelk\FSX\Zarnwing\" when a module named Zarn.dll (Zarn.so) is loaded in the process,
    // otherwise "\Brelk\FSX\Toviwing\", with the platform's separators.
    static std::u16string variantFolder();
    // Documents folder + variant folder + `fileName` ("Com_1.txt", "dme", "xpdr"). Without a documents
    // folder the path starts at the variant folder.
    static std::u16string path(std::u16string_view fileName);
    static std::u16string path(std::string_view fileName); // an ASCII name, widened

    // The most of a text file that is read; state files are far smaller, the rest is ignored.
    static constexpr size_t MAX_TEXT_BYTES = 64 * 1024;

    // Text files. A read gives the file (at most its first MAX_TEXT_BYTES) with each CR LF read as LF;
    // false (and `text` emptied) when the file cannot be opened or read. A write stores `text` with each LF
    // written as CR LF, the platform's text-mode line end, on every build, so the files move between machines
    // unchanged.
    static bool readText(const std::u16string& filePath, std::string& text);
    static bool writeText(const std::u16string& filePath, std::string_view text);

    // Binary files. A read counts only when the file holds at least `record.size()` bytes (a shorter
    // file gives no data and leaves `record` untouched; extra bytes are ignored).
    static bool readBinary(const std::u16string& filePath, std::span<std::byte> record);
    static bool writeBinary(const std::u16string& filePath, std::span<const std::byte> record);

    // Records of 32-bit little-endian integers, 4 raw bytes each (the DME's two, the transponder's one).
    static bool readInt32s(const std::u16string& filePath, std::span<int32_t> values);
    static bool writeInt32s(const std::u16string& filePath, std::span<const int32_t> values);
};

} // namespace avionics
