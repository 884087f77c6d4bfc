/*
 * Finds the settings section with a given title and returns its texture suffix; whether that
 * suffix may go into a path is a separate check the search does not make.
 */
#include "illumination/TextureVariant.h"

#include "illumination/ConfigText.h"
#include "illumination/Settings.h"

#include <utility>

namespace illumination {

std::u16string findTextureVariant(const std::u16string& configurationPath, std::string title) {
    Settings settings;
    settings.load(configurationPath);
    return textureVariantIn(settings, std::move(title));
}

std::u16string textureVariantIn(const Settings& settings, std::string title) {
    trim(title);
    for (const SettingsSection* section : settings.sections()) {
        if (!section->hasKey("title")) {
            continue;
        }
        std::string sectionTitle = section->value("title");
        // Cut before trimming, so the blank left in front of a comment goes too.
        cutComment(sectionTitle);
        trim(sectionTitle);
        if (sectionTitle != title) {
            continue;
        }
        std::u16string variant = widenBytes(section->value("texture"));
        cutComment(variant);
        trim(variant);
        // The first matching title ends the search, even when its variant comes out empty.
        return variant;
    }
    return {};
}

bool isUsableTextureVariant(const std::u16string& variant) {
    if (variant.find_first_of(u"/\\:") != std::u16string::npos) {
        return false;
    }
    // Without a separator the variant is a single path component.
    return variant != u"..";
}

} // namespace illumination
