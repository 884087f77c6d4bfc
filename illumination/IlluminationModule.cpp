// The illumination module's face to the host: the two exported records, the six light gauges with their
// shared forwarders, mouse list and callback, and the module init that loads every texture.
#include "host/HostRecords.h"
#include "host/NamedVariable.h"
#include "host/Panels.h"
#include "illumination/DimmableLightGauge.h"
#include "illumination/DoubleBitmapDimmableLightGauge.h"
#include "illumination/ModuleInstance.h"

#if defined(_WIN32)
#define TOVI_EXPORT
#else
#define TOVI_EXPORT __attribute__((visibility("default")))
#endif

using host::GAUGEHDR;
using illumination::DimmableLightGauge;
using illumination::DoubleBitmapDimmableLightGauge;

namespace {

void doNothing() {}
void moduleInit() noexcept;

void* forwardedElement() noexcept;
int32_t queryForwarder() { return host::panels::element_list_query(forwardedElement()); }
void installForwarder(void* resourceHandle) {
    host::panels::element_list_install(forwardedElement(), resourceHandle);
}
void updateForwarder() { host::panels::element_list_update(forwardedElement()); }
void drawForwarder() { host::panels::element_list_plot(forwardedElement()); }
void killForwarder() { host::panels::element_list_kill(forwardedElement()); }

// Every header's callback: the gauge object is the header's user data.
void gaugeCallback(GAUGEHDR* header, int32_t serviceId, void* extraData) noexcept {
    try {
        if (header != nullptr && header->userData != nullptr) {
            static_cast<DimmableLightGauge*>(header->userData)->onService(header, serviceId, extraData);
        }
    } catch (...) {
        // Nothing may escape into the host; the gauge stays as it was.
    }
}

host::MouseList mouseList = host::makeEmptyMouseList();

constexpr illumination::GaugeHeaderRoutines routines{&queryForwarder, &installForwarder, &updateForwarder,
                                                     &drawForwarder,  &killForwarder,    mouseList.records,
                                                     &gaugeCallback};

// The five named variables every gauge reads; registered by the module init.
host::NamedVariable glareshieldLightKnob;
host::NamedVariable pedestalLightKnob;
host::NamedVariable panelLightKnob;
host::NamedVariable radioLightKnob;
host::NamedVariable busVoltage;

// Fixed for the life of the product; never change them between releases.
constexpr host::Guid guidC2{0xaa5f68bb, 0x11ef, 0x4c24, {0x82, 0x8b, 0xae, 0x80, 0x2b, 0xac, 0x3f, 0x44}};
constexpr host::Guid guidC1{0x4223e2ea, 0x25b5, 0x446a, {0xa5, 0xa2, 0xea, 0x2f, 0x50, 0xc9, 0x2d, 0xce}};
constexpr host::Guid guidC5{0xa2cb23a7, 0xb5c0, 0x4961, {0xa4, 0x42, 0xeb, 0x63, 0x43, 0x85, 0xa7, 0x89}};
constexpr host::Guid guidC7{0xe9a64d17, 0xd41e, 0x4957, {0xbe, 0xb4, 0x75, 0x6b, 0x1c, 0x8e, 0x9a, 0x02}};
constexpr host::Guid guidGxml{0x0545e669, 0xdeb8, 0x4530, {0xa5, 0xe1, 0x7f, 0x38, 0x6b, 0xc9, 0x6e, 0x39}};
constexpr host::Guid guidC9{0xb18fc8a5, 0x889d, 0x48fd, {0x9a, 0x06, 0x9f, 0x8a, 0x0b, 0xc8, 0xe9, 0x13}};

// "c2" is the master: its first level comes from the glareshield knob and goes to the other five.
DoubleBitmapDimmableLightGauge gaugeC2("c2", guidC2, routines, &glareshieldLightKnob, &busVoltage,
                                       &pedestalLightKnob);
DimmableLightGauge gaugeC1("c1", guidC1, routines, &glareshieldLightKnob, &busVoltage);
DimmableLightGauge gaugeC5("c5", guidC5, routines, &glareshieldLightKnob, &busVoltage);
DoubleBitmapDimmableLightGauge gaugeC7("c7", guidC7, routines, &glareshieldLightKnob, &busVoltage,
                                       &radioLightKnob);
DoubleBitmapDimmableLightGauge gaugeGxml("vc_gxml", guidGxml, routines, &glareshieldLightKnob, &busVoltage,
                                         &panelLightKnob);
DoubleBitmapDimmableLightGauge gaugeC9("c9", guidC9, routines, &glareshieldLightKnob, &busVoltage,
                                       &panelLightKnob);

} // namespace

extern "C" {
TOVI_EXPORT host::ImportTable ImportTable = {host::PANELS_IMPORT_ID, nullptr, 0, nullptr};
TOVI_EXPORT host::LinkageRecord<6> Linkage = {host::MODULE_ID,
                                              &moduleInit,
                                              &doNothing,
                                              0,
                                              0,
                                              host::MODULE_VERSION,
                                              {gaugeC2.header(), gaugeC1.header(), gaugeC5.header(),
                                               gaugeC7.header(), gaugeGxml.header(), gaugeC9.header(),
                                               nullptr}};
}

namespace {

// Every call into the host goes through our own ImportTable, which the host fills before module init.
struct ImportBinding {
    ImportBinding() noexcept { host::bindImportTable(&ImportTable); }
} importBinding;

// The element every forwarder passes on: the first element of the first header in Linkage (the "c2"
// element), whichever gauge's routine the host called.
void* forwardedElement() noexcept {
    GAUGEHDR* first = Linkage.gauges[0];
    if (first == nullptr || first->elementList == nullptr) {
        return nullptr;
    }
    return first->elementList[0];
}

// Runs one init step; a step that fails (it has shown its messages) does not stop the next one.
template <typename Step> void runStep(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

void moduleInit() noexcept {
    const platform::ModuleHandle module = illumination::moduleInstanceHandle();
    runStep([] {
        glareshieldLightKnob.registerName("GlareshieldLightKnob");
        pedestalLightKnob.registerName("PedestalLightKnob");
        panelLightKnob.registerName("PanelLightKnob");
        radioLightKnob.registerName("RadioLightKnob");
        busVoltage.registerName("FSXBusVoltage");
    });
    runStep(
        [module] { gaugeC2.initPairFromModule(module, u"tovi_c2_l.bmp", u"tovi_c2_l_fuelselector.bmp"); });
    runStep([] {
        for (DimmableLightGauge* follower :
             {static_cast<DimmableLightGauge*>(&gaugeC1), static_cast<DimmableLightGauge*>(&gaugeC5),
              static_cast<DimmableLightGauge*>(&gaugeC7), static_cast<DimmableLightGauge*>(&gaugeGxml),
              static_cast<DimmableLightGauge*>(&gaugeC9)}) {
            gaugeC2.addLevelFollower(follower);
        }
    });
    runStep([module] {
        gaugeC1.initFromModule(module, u"tovi_c1_l.bmp");
        gaugeC1.disableInputs();
    });
    runStep([module] {
        gaugeC5.initFromModule(module, u"tovi_c5_l.bmp");
        gaugeC5.disableInputs();
    });
    runStep([module] {
        gaugeC7.initPairFromModule(module, u"tovi_c7_l.bmp", u"tovi_c7_l_radiostack.bmp");
        gaugeC7.setSecondCircuitCondition("CIRCUIT AVIONICS ON");
        gaugeC7.disableInputs();
    });
    runStep([module] {
        gaugeGxml.initPairFromModule(module, u"vc_gxml_l1.bmp", u"vc_gxml_l2.bmp");
        gaugeGxml.disableInputs();
    });
    runStep([module] {
        gaugeC9.initPairFromModule(module, u"tovi_c9_l.bmp", u"tovi_c9_l2.bmp");
        gaugeC9.disableInputs();
    });
}

} // namespace
