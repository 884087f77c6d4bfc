#include "illumination/DimmableLightGauge.h"

#include "host/Numeric.h"
#include "host/Panels.h"
#include "illumination/ConfigText.h"
#include "illumination/ErrorMessage.h"
#include "illumination/TextureVariant.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdio>

namespace illumination {
namespace {

constexpr int32_t DEFAULT_SIZE_X = 1024;
constexpr int32_t LEVEL_STEP = 4;

host::ELEMENT_STATIC_IMAGE* firstElement(host::GAUGEHDR* header) noexcept {
    if (header == nullptr || header->elementList == nullptr) {
        return nullptr;
    }
    return header->elementList[0];
}

// The aircraft title the host is flying; empty when it gives none.
std::string aircraftTitle() {
    const char* text = nullptr;
    host::panels::execute_calculator_code("(A:TITLE, string)", nullptr, nullptr, &text);
    return text != nullptr ? std::string(text) : std::string{};
}

// The file can be opened for reading (and is closed again at once).
bool fileOpensForReading(const std::u16string& path) {
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

} // namespace

DimmableLightGauge::DimmableLightGauge(const char* name, const host::Guid& guid,
                                       const GaugeHeaderRoutines& routines, host::NamedVariable* knob,
                                       host::NamedVariable* voltage)
    : name_(name), knob_(knob), voltage_(voltage) {
    header_.gaugeHeaderVersion = host::GAUGE_HEADER_VERSION;
    header_.gaugeName = name;
    header_.elementList = elementList_;
    header_.queryRoutine = routines.query;
    header_.installRoutine = routines.install;
    header_.updateRoutine = routines.update;
    header_.drawRoutine = routines.draw;
    header_.killRoutine = routines.kill;
    header_.defaultSizeX = DEFAULT_SIZE_X;
    header_.defaultSizeY = 0;
    header_.mouseRectangleList = routines.mouseList;
    header_.gaugeCallback = routines.callback;
    header_.userData = this;
    header_.guid = guid;

    element_.elementType = 0;
    element_.resourceId = RESOURCE_ID;
    element_.gaugeHeader = &header_;
    element_.imageFlags = host::IMAGE_CREATE_DIBSECTION;
}

DimmableLightGauge::~DimmableLightGauge() = default;

void DimmableLightGauge::onService(host::GAUGEHDR* header, int32_t serviceId, void*) {
    switch (serviceId) {
    case host::PANEL_SERVICE_POST_INSTALL:
    case host::PANEL_SERVICE_CONNECT_TO_WINDOW:
        takeDrawTarget(header, serviceId);
        break;
    case host::PANEL_SERVICE_PRE_DRAW:
        if (!readyToDraw(header)) {
            return;
        }
        if (readsOwnInputs_) {
            readInputs();
        }
        applyLevel();
        if (dirty_) {
            bitmap_.presentAtLevel(level_);
            copyToTarget(header);
        }
        break;
    default:
        break;
    }
}

void DimmableLightGauge::takeDrawTarget(host::GAUGEHDR* header, int32_t serviceId) {
    host::ELEMENT_STATIC_IMAGE* element = firstElement(header);
    if (serviceId == host::PANEL_SERVICE_CONNECT_TO_WINDOW ||
        (element != nullptr && element->deviceContext != nullptr)) {
        drawTarget_ = element;
    }
}

bool DimmableLightGauge::readyToDraw(host::GAUGEHDR* header) const {
    if (!loaded_) {
        return false;
    }
    if (drawCondition_ != nullptr && host::truncToInt32(drawCondition_->get()) != expectedValue_) {
        return false;
    }
    return drawTarget_ != nullptr && firstElement(header) != nullptr;
}

void DimmableLightGauge::applyLevel() {
    if (level_ == previousLevel_) {
        return;
    }
    // The bitmap is dimmed to the new level where the picture is built, in the same pass (the dirty
    // image below): the gauge needs only the picture, not the dimmed lanes.
    // A follower's previous level becomes ours, which differs from the new level, so every follower
    // re-dims at its own next pre-draw, whether it is drawn before or after us in a frame.
    for (DimmableLightGauge* follower : followers_) {
        follower->level_ = level_;
        follower->previousLevel_ = previousLevel_;
    }
    previousLevel_ = level_;
    dirty_ = true;
    for (DimmableLightGauge* dependent : dependents_) {
        dependent->invalidate();
    }
}

void DimmableLightGauge::forgetDimmedLevel() {
    // A bitmap just read holds no dimmed picture yet, so the next pre-draw must dim it whatever the
    // level was before, as at the first pre-draw after load.
    previousLevel_ = -1;
}

void DimmableLightGauge::copyToTarget(host::GAUGEHDR* header) {
    const auto size = static_cast<int32_t>(blitSize_);
    const bool copied = platform::gdi::bitBltCopy(drawTarget_->deviceContext, 0, 0, size, size,
                                                  bitmap_.deviceContext(), 0, 0);
    if (!copied && !errorShown_) {
        errorShown_ = true;
        showErrorMessage(u"Drawing gauge " + widenBytes(name_) + u" failed. Code 201");
    }
    // Cleared after a failing copy too: the host shows the element as it is, and the gauge tries again
    // at its next change.
    if (host::ELEMENT_STATIC_IMAGE* element = firstElement(header)) {
        element->imageFlags &= ~host::IMAGE_CHANGED_BIT;
    }
    dirty_ = false;
}

void DimmableLightGauge::addDependent(DimmableLightGauge* gauge) { dependents_.push_back(gauge); }

void DimmableLightGauge::addLevelFollower(DimmableLightGauge* gauge) { followers_.push_back(gauge); }

void DimmableLightGauge::disableInputs() { readsOwnInputs_ = false; }

void DimmableLightGauge::setCircuitCondition(const char* variableName) {
    circuitVariable_ = static_cast<uint32_t>(host::panels::get_aircraft_var_enum(variableName));
    circuitUnit_ = static_cast<uint32_t>(host::panels::get_units_enum("bool"));
}

void DimmableLightGauge::setDrawCondition(host::NamedVariable* variable, int32_t value) {
    drawCondition_ = variable;
    expectedValue_ = value;
}

void DimmableLightGauge::setVoltageCurve(double low, double nominal, double high) {
    lowVoltage_ = low;
    nominalVoltage_ = nominal;
    highVoltage_ = high;
    lowSlope_ = 0.9 / (nominal - low);
    highSlope_ = 0.1 / (high - nominal);
}

void DimmableLightGauge::invalidate() { dirty_ = true; }

void DimmableLightGauge::readInputs() {
    level_ = levelFrom({knob_, voltage_, circuitVariable_, circuitUnit_}, level_);
}

int32_t DimmableLightGauge::levelFrom(const LevelInputs& inputs, int32_t current) const {
    // 64-bit: four times a truncated host value may not fit in 32 bits; the clamp below brings it back.
    int64_t level = current;
    if (inputs.knob != nullptr) {
        level = LEVEL_STEP * int64_t{host::truncToInt32(inputs.knob->get())};
    }
    if (inputs.voltage != nullptr) {
        double volts = inputs.voltage->get();
        if (inputs.circuitVariable != 0 &&
            host::panels::aircraft_varget(static_cast<int32_t>(inputs.circuitVariable),
                                          static_cast<int32_t>(inputs.circuitUnit), 0) < 0.5) {
            volts = 0.0;
        }
        const double factor = volts > nominalVoltage_ ? 1.0 - (highVoltage_ - volts) * highSlope_
                                                      : 0.9 - (nominalVoltage_ - volts) * lowSlope_;
        const double steps = factor * static_cast<double>(level) * 0.25 + 0.5;
        level = LEVEL_STEP * int64_t{host::truncToInt32(steps)};
    }
    return static_cast<int32_t>(std::clamp<int64_t>(level, 0, MAX_LEVEL));
}

DimmableLightGauge::TextureSource DimmableLightGauge::textureSourceFromModule(platform::ModuleHandle module) {
    const std::string title = aircraftTitle();
    const std::u16string modulePath = platform::moduleFilePath(module);
    if (modulePath.empty()) {
        const uint32_t error = platform::lastErrorCode();
        showErrorMessage(u"Gauge " + widenBytes(name_) +
                         u" initialization failed. Can't find module path, error " + decimalText(error));
    }
    TextureSource source{TexturePaths::fromModulePath(modulePath), {}};
    source.variant = findTextureVariant(source.paths.configurationFile(), title);
    if (!isUsableTextureVariant(source.variant)) {
        source.variant.clear();
    }
    return source;
}

DimmableLightGauge::TextureSource
DimmableLightGauge::textureSourceFromFolder(const std::string& aircraftFolder) {
    const std::string title = aircraftTitle();
    TextureSource source{TexturePaths::fromAircraftFolder(widenBytes(aircraftFolder)), {}};
    source.variant = findTextureVariant(source.paths.configurationFile(), title);
    if (!isUsableTextureVariant(source.variant)) {
        source.variant.clear();
    }
    return source;
}

bool DimmableLightGauge::loadVariantTexture(DimmableBitmap& bitmap, const TextureSource& source,
                                            const std::u16string& fileName) {
    if (source.variant.empty()) {
        return false;
    }
    const std::u16string path = source.paths.variantTexture(source.variant, fileName);
    return fileOpensForReading(path) && bitmap.load(path);
}

bool DimmableLightGauge::loadDefaultTexture(DimmableBitmap& bitmap, const TextureSource& source,
                                            const std::u16string& fileName) {
    if (bitmap.load(source.paths.defaultTexture(fileName))) {
        return true;
    }
    showErrorMessage(u"Gauge " + widenBytes(name_) + u" initialization failed. Bitmap " + fileName +
                     u" not found.");
    return false;
}

void DimmableLightGauge::initFromModule(platform::ModuleHandle module, const std::u16string& fileName) {
    const TextureSource source = textureSourceFromModule(module);
    // The outcome of this initialisation decides, also after an earlier one: a failed load has released
    // the bitmap's surface, so the gauge must not draw from it.
    loaded_ = loadVariantTexture(bitmap_, source, fileName) || loadDefaultTexture(bitmap_, source, fileName);
    forgetDimmedLevel();
}

void DimmableLightGauge::initFromFolder(const std::string& aircraftFolder, const std::string& fileName) {
    const TextureSource source = textureSourceFromFolder(aircraftFolder);
    const std::u16string wideName = widenBytes(fileName);
    loaded_ = loadVariantTexture(bitmap_, source, wideName) || loadDefaultTexture(bitmap_, source, wideName);
    forgetDimmedLevel();
}

} // namespace illumination
