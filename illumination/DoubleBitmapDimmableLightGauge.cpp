/*
 * Draws a light gauge from two textures, each dimmed to its own level, while the base gauge
 * supplies the first level, the draw target and the copy. A pre-draw that may proceed settles both
 * levels first and rebuilds the summed image only when it is marked dirty; other services go
 * straight to the base class. Both ways of loading end in loadPair, which resets the remembered
 * levels. The circuit and voltage setters only store choices that readSecondInputs applies at the
 * next pre-draw.
 */
#include "illumination/DoubleBitmapDimmableLightGauge.h"

#include "host/Panels.h"
#include "illumination/ConfigText.h"

namespace illumination {

DoubleBitmapDimmableLightGauge::DoubleBitmapDimmableLightGauge(const char* name, const host::Guid& guid,
                                                               const GaugeHeaderRoutines& routines,
                                                               host::NamedVariable* knob,
                                                               host::NamedVariable* voltage,
                                                               host::NamedVariable* secondKnob)
    : DimmableLightGauge(name, guid, routines, knob, voltage), secondKnob_(secondKnob) {}

DoubleBitmapDimmableLightGauge::~DoubleBitmapDimmableLightGauge() = default;

void DoubleBitmapDimmableLightGauge::onService(host::GAUGEHDR* header, int32_t serviceId, void* extraData) {
    if (serviceId != host::PANEL_SERVICE_PRE_DRAW) {
        DimmableLightGauge::onService(header, serviceId, extraData);
        return;
    }
    // Stopping here leaves both levels unread, so a knob turned meanwhile shows at the next
    // pre-draw that goes on.
    if (!readyToDraw(header)) {
        return;
    }
    // With inputs disabled, level_ stays what a leader handed over; the second level is still read
    // from its own knob.
    if (readsOwnInputs_) {
        readInputs();
    }
    readSecondInputs();
    applyLevel();
    // A second level going from 40 to 41 marks the image for rebuilding even when the first level
    // has not moved.
    if (secondLevel_ != previousSecondLevel_) {
        previousSecondLevel_ = secondLevel_;
        dirty_ = true;
    }
    // Both bitmaps are dimmed to their levels in the pass that builds the picture.
    if (dirty_) {
        bitmap_.presentSumAtLevels(level_, secondBitmap_, secondLevel_);
        copyToTarget(header);
    }
}

void DoubleBitmapDimmableLightGauge::initPairFromModule(platform::ModuleHandle module,
                                                        const std::u16string& firstFileName,
                                                        const std::u16string& secondFileName) {
    loadPair(textureSourceFromModule(module), firstFileName, secondFileName);
}

void DoubleBitmapDimmableLightGauge::initPairFromFolder(const std::string& aircraftFolder,
                                                        const std::string& firstFileName,
                                                        const std::string& secondFileName) {
    loadPair(textureSourceFromFolder(aircraftFolder), widenBytes(firstFileName), widenBytes(secondFileName));
}

void DoubleBitmapDimmableLightGauge::loadPair(const TextureSource& source,
                                              const std::u16string& firstFileName,
                                              const std::u16string& secondFileName) {
    // Both variant files are tried before either default file.
    bool firstLoaded = loadVariantTexture(bitmap_, source, firstFileName);
    bool secondLoaded = loadVariantTexture(secondBitmap_, source, secondFileName);
    if (!firstLoaded) {
        firstLoaded = loadDefaultTexture(bitmap_, source, firstFileName);
    }
    // Tried even when the first texture failed, so each missing file gets its own message.
    if (!secondLoaded) {
        secondLoaded = loadDefaultTexture(secondBitmap_, source, secondFileName);
    }
    loaded_ = firstLoaded && secondLoaded;
    // Both bitmaps were read again: both are dimmed afresh at the next pre-draw.
    forgetDimmedLevel();
    // Levels run from 0 to 128, so -1 matches none of them: even an unchanged 40 marks the image
    // dirty.
    previousSecondLevel_ = -1;
}

void DoubleBitmapDimmableLightGauge::setSecondCircuitCondition(const char* variableName) {
    secondCircuitVariable_ = static_cast<uint32_t>(host::panels::get_aircraft_var_enum(variableName));
    secondCircuitUnit_ = static_cast<uint32_t>(host::panels::get_units_enum("bool"));
}

// Wins over setSecondCircuitCondition in whichever order the two are called, because
// readSecondInputs checks this flag first.
void DoubleBitmapDimmableLightGauge::useFirstCircuitForSecond() { secondUsesFirstCircuit_ = true; }

void DoubleBitmapDimmableLightGauge::setSecondUsesBusVoltage(bool flag) { secondUsesBusVoltage_ = flag; }

void DoubleBitmapDimmableLightGauge::readSecondInputs() {
    const LevelInputs inputs{
        secondKnob_,
        secondUsesBusVoltage_ ? voltage_ : secondVoltage_,
        secondUsesFirstCircuit_ ? circuitVariable_ : secondCircuitVariable_,
        secondUsesFirstCircuit_ ? circuitUnit_ : secondCircuitUnit_,
    };
    // The current level is passed in so that a missing knob can keep it.
    secondLevel_ = levelFrom(inputs, secondLevel_);
}

} // namespace illumination
