// libFuzzer target: a COM channel file holding any bytes, read as the radio reads it at build. Every
// channel ends up empty or a valid channel text, and what the radio would save reads back as the
// same channels. The file is also read through the state-file layer, which stops at its bound.
#include "avionics/core/StateFile.h"
#include "avionics/radios/ComChannels.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using avionics::ComChannels;

const std::string& scratchFile() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("com-channels-fuzz-" + std::to_string(::getpid())))
            .string();
    return path;
}

void checkChannels(const ComChannels& channels) {
    for (int32_t number = 1; number <= ComChannels::COUNT; ++number) {
        if (!channels.isEmpty(number) && !ComChannels::isValidText(channels.channel(number))) {
            std::abort();
        }
    }
    ComChannels reread;
    reread.loadText(channels.fileText());
    for (int32_t number = 1; number <= ComChannels::COUNT; ++number) {
        if (reread.channel(number) != channels.channel(number)) {
            std::abort(); // a saved file must read back as it was saved
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ComChannels fromText;
    fromText.loadText(text);
    checkChannels(fromText);

    std::FILE* file = std::fopen(scratchFile().c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    ComChannels fromFile;
    fromFile.load(platform::fromUtf8(scratchFile()));
    checkChannels(fromFile);
    if (size <= avionics::StateFile::MAX_TEXT_BYTES) {
        // Within the bound the file reads as its text with CR LF as LF.
        std::string lines;
        for (std::size_t i = 0; i < size; ++i) {
            if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')) {
                lines.push_back(static_cast<char>(data[i]));
            }
        }
        ComChannels expected;
        expected.loadText(lines);
        for (int32_t number = 1; number <= ComChannels::COUNT; ++number) {
            if (expected.channel(number) != fromFile.channel(number)) {
                std::abort();
            }
        }
    }
    return 0;
}
