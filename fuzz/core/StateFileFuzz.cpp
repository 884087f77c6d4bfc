// libFuzzer target: a state file holding arbitrary bytes, read as each device reads its own. The
// integer records must count only when the file holds every byte of them and give exactly those
// bytes; the text read must give the bytes with each CR LF as LF, at most its limit; nothing may be
// read or written outside the buffers.
#include "avionics/core/StateFile.h"
#include "platform/Platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("state-file-fuzz-" + std::to_string(::getpid()));
    return path;
}

std::u16string widened(const std::string& narrow) {
    std::u16string wide;
    for (char c : narrow) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

int32_t littleEndianAt(const uint8_t* data, std::size_t offset) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

template <std::size_t N> void checkRecord(const std::u16string& path, const uint8_t* data, std::size_t size) {
    std::array<int32_t, N> record{};
    record.fill(0x5A5A5A5A);
    const bool ok = avionics::StateFile::readInt32s(path, record);
    if (ok != (size >= 4 * N)) {
        std::abort();
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (record[i] != (ok ? littleEndianAt(data, 4 * i) : 0x5A5A5A5A)) {
            std::abort(); // a short file must leave the record untouched
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (std::FILE* file = std::fopen(scratchFile().c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    const std::u16string path = widened(scratchFile().string());
    checkRecord<1>(path, data, size); // the transponder's VFR code
    checkRecord<2>(path, data, size); // the DME's frequency

    std::string text;
    if (avionics::StateFile::readText(path, text)) {
        std::string expected;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') {
                continue;
            }
            expected.push_back(static_cast<char>(data[i]));
        }
        // Longer files are read only up to the limit, where a CR LF pair may be cut in two.
        if (size <= avionics::StateFile::MAX_TEXT_BYTES && text != expected) {
            std::abort();
        }
        if (text.size() > avionics::StateFile::MAX_TEXT_BYTES) {
            std::abort();
        }
    }
    return 0;
}
