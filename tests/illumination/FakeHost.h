#pragma once
// An in-process host for the illumination tests: a PANELS table of function pointers at the contract's
// offsets, named variables, aircraft variables and units, the aircraft title, a log of the element-list
// calls, and the message boxes the module shows (through the host's GaugeHost_messageBox service).
#include "platform/GaugeHostDC.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace illumination_test {

struct MessageBoxRecord {
    std::u16string text;
    std::u16string caption;
    uint32_t type;
};

// Every box shown since the last clear, in order.
std::vector<MessageBoxRecord>& messageBoxes();
// The texts alone, as UTF-8, for readable expectations.
std::vector<std::string> messageTexts();

struct ElementCall {
    int offset; // the PANELS slot called
    void* element;
    void* resourceHandle;
};

class FakeHost {
public:
    static constexpr size_t TABLE_SIZE = 0x250;

    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The PANELS table to store at ImportTable + 0x04.
    void* table() noexcept { return table_; }

    void setNamed(const std::string& name, double value);
    double named(const std::string& name) const;
    bool isRegistered(const std::string& name) const { return namedIds_.count(name) != 0; }
    const std::vector<std::string>& registrationOrder() const { return registrationOrder_; }

    void setAircraftVar(const std::string& name, double value);
    int32_t aircraftVarEnum(const std::string& name);
    int32_t unitEnum(const std::string& unit);
    // aircraft_varget calls with their variable, unit and index.
    struct VarGet {
        int32_t variable, unit, index;
    };
    const std::vector<VarGet>& varGets() const { return varGets_; }

    // What execute_calculator_code gives for "(A:TITLE, string)"; null when `hasTitle` is false.
    std::string title;
    bool hasTitle = true;
    std::vector<std::string> calculatorCodes;

    std::vector<ElementCall> elementCalls;
    // get_named_variable_value calls so far.
    int namedReads = 0;

private:
    friend struct FakeHostCalls;
    int32_t registerName(const std::string& name);

    alignas(8) unsigned char table_[TABLE_SIZE] = {};
    std::map<std::string, int32_t> namedIds_;
    std::vector<std::string> registrationOrder_;
    std::map<int32_t, double> namedValues_;
    std::map<std::string, int32_t> aircraftIds_;
    std::map<int32_t, double> aircraftValues_;
    std::map<std::string, int32_t> unitIds_;
    std::vector<VarGet> varGets_;
};

// A host surface for an element: the record behind its device context, with its own pixels.
class HostSurface {
public:
    HostSurface(int32_t width, int32_t height);
    void* deviceContext() noexcept { return &record_; }
    platform::GaugeHostDC& record() noexcept { return record_; }
    // Pixel (x, y), y from the top.
    uint32_t pixel(int32_t x, int32_t y) const;
    void fill(uint32_t value);

private:
    std::vector<uint32_t> pixels_;
    platform::GaugeHostDC record_{};
};

} // namespace illumination_test
