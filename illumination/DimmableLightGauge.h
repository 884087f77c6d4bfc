#pragma once
// A host gauge whose image is one lighting texture shown at a brightness level of 0..128. The level
// follows a light knob, scaled by the bus voltage and cut while a circuit is off; it can be handed to
// other gauges (followers). On each pre-draw the gauge re-dims the texture when its level changed and
// copies it into the device context of its static-image element.
#include "host/HostRecords.h"
#include "host/NamedVariable.h"
#include "illumination/DimmableBitmap.h"
#include "illumination/TexturePaths.h"
#include "platform/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace illumination {

// What the module shares between all its gauge headers: the element-list forwarders, the mouse list and
// the gauge callback.
struct GaugeHeaderRoutines {
    host::QueryRoutine query = nullptr;
    host::InstallRoutine install = nullptr;
    host::PlainRoutine update = nullptr;
    host::PlainRoutine draw = nullptr;
    host::PlainRoutine kill = nullptr;
    host::MOUSERECT* mouseList = nullptr;
    host::GaugeCallback callback = nullptr;
};

// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): the fields keep their documented order.
class DimmableLightGauge {
public:
    static constexpr int32_t RESOURCE_ID = 101;
    static constexpr int32_t MAX_LEVEL = 128;

    DimmableLightGauge(const char* name, const host::Guid& guid, const GaugeHeaderRoutines& routines,
                       host::NamedVariable* knob, host::NamedVariable* voltage);
    virtual ~DimmableLightGauge();

    DimmableLightGauge(const DimmableLightGauge&) = delete;
    DimmableLightGauge& operator=(const DimmableLightGauge&) = delete;

    // The gauge callback's work: post-install (3) and connect-to-window (14) take the draw target,
    // pre-draw (10) reads the inputs, re-dims and copies; every other service is ignored.
    virtual void onService(host::GAUGEHDR* header, int32_t serviceId, void* extraData);
    // Gauges that redraw whenever this gauge's level changes.
    virtual void addDependent(DimmableLightGauge* gauge);
    // Gauges that take over this gauge's level whenever it changes.
    virtual void addLevelFollower(DimmableLightGauge* gauge);
    // The level is then only what a leader hands over.
    virtual void disableInputs();
    // While this aircraft variable (unit "bool") reads below 0.5, the voltage counts as 0.
    virtual void setCircuitCondition(const char* variableName);
    // Loads the texture; aircraft.cfg and the texture folders are found from the module's own folder.
    virtual void initFromModule(platform::ModuleHandle module, const std::u16string& fileName);
    // Loads the texture; aircraft.cfg and the texture folders are in the given aircraft folder.
    virtual void initFromFolder(const std::string& aircraftFolder, const std::string& fileName);
    // The gauge then draws only while trunc(variable) equals `value`.
    virtual void setDrawCondition(host::NamedVariable* variable, int32_t value);
    virtual void setVoltageCurve(double low, double nominal, double high);
    // The element receives the image again at the next pre-draw.
    virtual void invalidate();
    // level := the knob's steps, scaled by the voltage curve, clamped to 0..128.
    virtual void readInputs();

    host::GAUGEHDR* header() noexcept { return &header_; }
    const char* name() const noexcept { return name_; }
    bool isLoaded() const noexcept { return loaded_; }
    int32_t level() const noexcept { return level_; }
    int32_t previousLevel() const noexcept { return previousLevel_; }
    bool readsOwnInputs() const noexcept { return readsOwnInputs_; }
    const host::ELEMENT_STATIC_IMAGE* drawTarget() const noexcept { return drawTarget_; }
    const DimmableBitmap& bitmap() const noexcept { return bitmap_; }

protected:
    // One level's inputs: a knob, a voltage and a circuit; a missing knob keeps the current level, a
    // missing voltage leaves it unscaled.
    struct LevelInputs {
        const host::NamedVariable* knob;
        const host::NamedVariable* voltage;
        uint32_t circuitVariable;
        uint32_t circuitUnit;
    };

    // Where one initialisation looks for its textures.
    struct TextureSource {
        TexturePaths paths;
        std::u16string variant; // empty: only the default texture folder
    };

    int32_t levelFrom(const LevelInputs& inputs, int32_t current) const;

    void takeDrawTarget(host::GAUGEHDR* header, int32_t serviceId);
    // Pre-draw steps before the inputs are read; false when this pre-draw stops.
    bool readyToDraw(host::GAUGEHDR* header) const;
    // A new level re-dims the bitmap and is handed to the followers; the dependents are invalidated.
    void applyLevel();
    // After the bitmap is read again, the next pre-draw dims it afresh.
    void forgetDimmedLevel();
    // Copies the composed image into the draw target; error 201 is shown the first time a copy fails.
    void copyToTarget(host::GAUGEHDR* header);

    TextureSource textureSourceFromModule(platform::ModuleHandle module);
    TextureSource textureSourceFromFolder(const std::string& aircraftFolder);
    // The variant's texture, when the variant is set and the file exists; a file that exists but does
    // not load has shown its own error.
    static bool loadVariantTexture(DimmableBitmap& bitmap, const TextureSource& source,
                                   const std::u16string& fileName);
    // The default folder's texture; a failure also shows "Bitmap <file> not found."
    bool loadDefaultTexture(DimmableBitmap& bitmap, const TextureSource& source,
                            const std::u16string& fileName);

    host::GAUGEHDR header_{};
    host::ELEMENT_STATIC_IMAGE element_{};
    host::ELEMENT_STATIC_IMAGE* elementList_[1] = {&element_};
    host::ELEMENT_STATIC_IMAGE* drawTarget_ = nullptr;
    bool loaded_ = false;
    const char* name_;
    uint32_t blitSize_ = 1024;
    const host::NamedVariable* knob_;
    const host::NamedVariable* voltage_;
    DimmableBitmap bitmap_;
    bool errorShown_ = false;
    bool dirty_ = false;
    std::vector<DimmableLightGauge*> dependents_;
    std::vector<DimmableLightGauge*> followers_;
    bool readsOwnInputs_ = true;
    int32_t previousLevel_ = -1;
    int32_t level_ = 0;
    const host::NamedVariable* drawCondition_ = nullptr;
    int32_t expectedValue_ = 0;
    uint32_t circuitVariable_ = 0;
    uint32_t circuitUnit_ = 0;
    double lowVoltage_ = 0.0;
    double nominalVoltage_ = 24.0;
    double highVoltage_ = 26.0;
    double lowSlope_ = 0.0643;
    double highSlope_ = 0.05;
};

} // namespace illumination
