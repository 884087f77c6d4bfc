#pragma once
// A light gauge with a second texture and a level of its own for it; its image is the sum of both
// dimmed textures. The second level follows its own knob, scaled by the bus voltage (or a voltage of
// its own) and gated by its own circuit (or the first one).
#include "illumination/DimmableLightGauge.h"

namespace illumination {

class DoubleBitmapDimmableLightGauge : public DimmableLightGauge {
public:
    DoubleBitmapDimmableLightGauge(const char* name, const host::Guid& guid,
                                   const GaugeHeaderRoutines& routines, host::NamedVariable* knob,
                                   host::NamedVariable* voltage, host::NamedVariable* secondKnob);
    ~DoubleBitmapDimmableLightGauge() override;

    void onService(host::GAUGEHDR* header, int32_t serviceId, void* extraData) override;

    // Loads both textures; loaded only when both did. Paths from the module's own folder.
    virtual void initPairFromModule(platform::ModuleHandle module, const std::u16string& firstFileName,
                                    const std::u16string& secondFileName);
    // The same, with aircraft.cfg and the texture folders in the given aircraft folder.
    virtual void initPairFromFolder(const std::string& aircraftFolder, const std::string& firstFileName,
                                    const std::string& secondFileName);
    // While this aircraft variable (unit "bool") reads below 0.5, the second level's voltage counts as 0.
    virtual void setSecondCircuitCondition(const char* variableName);
    virtual void useFirstCircuitForSecond();
    virtual void setSecondUsesBusVoltage(bool flag);
    // secondLevel := the second knob's steps, scaled by the voltage curve, clamped to 0..128.
    virtual void readSecondInputs();

    int32_t secondLevel() const noexcept { return secondLevel_; }
    int32_t previousSecondLevel() const noexcept { return previousSecondLevel_; }
    const DimmableBitmap& secondBitmap() const noexcept { return secondBitmap_; }

private:
    void loadPair(const TextureSource& source, const std::u16string& firstFileName,
                  const std::u16string& secondFileName);

    const host::NamedVariable* secondKnob_;
    const host::NamedVariable* secondVoltage_ = nullptr;
    bool secondUsesFirstCircuit_ = false;
    bool secondUsesBusVoltage_ = true;
    DimmableBitmap secondBitmap_;
    uint32_t secondCircuitVariable_ = 0;
    uint32_t secondCircuitUnit_ = 0;
    int32_t previousSecondLevel_ = -1;
    int32_t secondLevel_ = 0;
};

} // namespace illumination
