// aircraft.cfg as anyone may write it: parsing any bytes never fails, and every lookup on the result is
// consistent with the sections that were read.
#include "illumination/ConfigText.h"
#include "illumination/Settings.h"
#include "illumination/TextureVariant.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    illumination::Settings settings;
    settings.parse(text);

    std::string firstTitle;
    for (const illumination::SettingsSection* section : settings.sections()) {
        if (section == nullptr || section->name().empty() || settings.section(section->name()) != section) {
            std::abort();
        }
        if (section->hasKey("title") && section->value("title").empty()) {
            std::abort(); // empty values are dropped at parsing
        }
        if (firstTitle.empty() && section->hasKey("title")) {
            firstTitle = section->value("title");
            illumination::cutComment(firstTitle);
        }
    }
    // The title of a section finds a variant; and whatever it is, the usability check answers.
    const std::u16string variant = illumination::textureVariantIn(settings, firstTitle);
    (void)illumination::isUsableTextureVariant(variant);
    // The input's own first line as a title, as the host could give anything.
    (void)illumination::textureVariantIn(settings, std::string(text.substr(0, text.find('\n'))));
    return 0;
}
