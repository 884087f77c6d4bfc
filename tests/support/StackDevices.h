#pragma once
// The devices the avionics stack holds, in one list for every test that needs a particular device.
// Every device is in the stack now; the list stays the one place that says so. A test that needs a
// device names it and fails when the device is missing; the test of the list itself fails as soon
// as the built stack and the list disagree.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace testing_stack {

enum class StackDevice { Com1, Com2, Nav1, Nav2, Adf, Transponder, Dme, Autopilot, Clock };

inline constexpr StackDevice DEVICES_IN_STACK[] = {
    StackDevice::Com1,        StackDevice::Com2, StackDevice::Nav1,      StackDevice::Nav2,  StackDevice::Adf,
    StackDevice::Transponder, StackDevice::Dme,  StackDevice::Autopilot, StackDevice::Clock,
};

// Every device the stack is to hold, listed or not.
inline constexpr std::array<StackDevice, 9> ALL_DEVICES = {
    StackDevice::Com1,        StackDevice::Com2, StackDevice::Nav1,      StackDevice::Nav2,  StackDevice::Adf,
    StackDevice::Transponder, StackDevice::Dme,  StackDevice::Autopilot, StackDevice::Clock,
};

constexpr bool inStack(StackDevice device) {
    return std::find(std::begin(DEVICES_IN_STACK), std::end(DEVICES_IN_STACK), device) !=
           std::end(DEVICES_IN_STACK);
}

// A named variable that only this device's build registers: a host tells the device is there by it.
constexpr const char* signatureVariable(StackDevice device) {
    switch (device) {
    case StackDevice::Com1:
        return "Com1FailFlag";
    case StackDevice::Com2:
        return "Com2FailFlag";
    case StackDevice::Nav1:
        return "Nav1FailFlag";
    case StackDevice::Nav2:
        return "Nav2FailFlag";
    case StackDevice::Adf:
        return "AdfFailFlag";
    case StackDevice::Transponder:
        return "XpdrFailFlag";
    case StackDevice::Dme:
        return "kn62Function";
    case StackDevice::Autopilot:
        return "AutopilotAltAlerter";
    case StackDevice::Clock:
        return "ClockSelect";
    }
    return "";
}

constexpr const char* deviceName(StackDevice device) {
    switch (device) {
    case StackDevice::Com1:
        return "COM 1";
    case StackDevice::Com2:
        return "COM 2";
    case StackDevice::Nav1:
        return "NAV 1";
    case StackDevice::Nav2:
        return "NAV 2";
    case StackDevice::Adf:
        return "ADF";
    case StackDevice::Transponder:
        return "transponder";
    case StackDevice::Dme:
        return "DME";
    case StackDevice::Autopilot:
        return "autopilot";
    case StackDevice::Clock:
        return "clock";
    }
    return "";
}

} // namespace testing_stack

// In a test with a fake host `host` after install: the device must be listed (a compile error
// otherwise) and its build must have registered its signature variable (the test fails otherwise).
#define REQUIRE_STACK_DEVICE(host, device)                                                                   \
    do {                                                                                                     \
        static_assert(::testing_stack::inStack(device), "the device is not in DEVICES_IN_STACK");            \
        ASSERT_TRUE((host).registered(::testing_stack::signatureVariable(device)))                           \
            << ::testing_stack::deviceName(device) << " is listed in DEVICES_IN_STACK but the stack did "    \
            << "not build it (no " << ::testing_stack::signatureVariable(device) << ")";                     \
    } while (false)
