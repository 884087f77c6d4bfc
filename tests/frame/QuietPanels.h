#pragma once
// A PANELS table that answers every frame-time call without allocating or logging, so that allocation
// counts and timings measure the module alone. Names are registered at install (which may allocate);
// reads and writes of named and simulation variables are lookups in fixed arrays.
#include "host/HostRecords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace frame_tests {

class QuietPanels {
public:
    QuietPanels();
    ~QuietPanels();
    QuietPanels(const QuietPanels&) = delete;
    QuietPanels& operator=(const QuietPanels&) = delete;

    void attach(host::ImportTable& table) noexcept { table.tablePointer = slots_.data(); }

    void set(const std::string& name, double value);
    double get(const std::string& name);
    // Names and units compared without regard to case, as the host does.
    void setSimVar(const std::string& name, const std::string& unit, int32_t index, double value);

    int32_t registerName(const char* name);
    double value(int32_t id) const noexcept;
    void setValue(int32_t id, double value) noexcept;
    int32_t unitId(const char* unit);
    int32_t simVarId(const char* name);
    double simVar(int32_t variable, int32_t unit, int32_t index) const noexcept;
    int32_t keyEvents = 0;
    // The last key event sent and its value.
    uint32_t lastKeyEvent = 0;
    uint32_t lastKeyValue = 0;
    // What "(A:TITLE, string)" gives through execute_calculator_code.
    std::string title = "Zarnwing 172 Trainer";

    // The registered named variables (ids 0 .. nameCount() - 1) and whether the module has written
    // each one through the table since the last clearWritten().
    size_t nameCount() const noexcept {
        return names_.size() < values_.size() ? names_.size() : values_.size();
    }
    const std::string& name(int32_t id) const { return names_[static_cast<size_t>(id)]; }
    bool written(int32_t id) const noexcept {
        return id >= 0 && static_cast<size_t>(id) < written_.size() && written_[static_cast<size_t>(id)];
    }
    void clearWritten() noexcept { written_.fill(false); }
    void noteWrite(int32_t id) noexcept {
        if (id >= 0 && static_cast<size_t>(id) < written_.size()) {
            written_[static_cast<size_t>(id)] = true;
        }
    }
    // The simulation variables read so far (variable, unit, index), and a write of one of them by id.
    size_t simVarCount() const noexcept { return simVarValues_.size(); }
    void setSimVarAt(size_t n, double value) noexcept { simVarValues_[n].value = value; }
    // Whether the n-th of them is simulation variable `name`, whatever its unit and index.
    bool simVarAtIs(size_t n, const char* name) { return simVarValues_[n].variable == simVarId(name); }

    // The reads of named and simulation variables made through the table while recording is on, in
    // order (at most `MAX_RECORDED_READS`; recording allocates nothing).
    struct Read {
        bool simVar;
        int32_t variable; // named variable id, or simulation variable id
        int32_t unit;
        int32_t index;
    };
    static constexpr size_t MAX_RECORDED_READS = 4096;
    void startRecording() noexcept {
        recording_ = true;
        recordedCount_ = 0;
    }
    void stopRecording() noexcept { recording_ = false; }
    size_t recordedCount() const noexcept { return recordedCount_; }
    const Read& recorded(size_t n) const noexcept { return recorded_[n]; }
    void record(const Read& read) noexcept {
        if (recording_ && recordedCount_ < recorded_.size()) {
            recorded_[recordedCount_++] = read;
        }
    }

private:
    struct SimVarValue {
        int32_t variable;
        int32_t unit;
        int32_t index;
        double value;
    };
    static int32_t idIn(std::vector<std::string>& names, const std::string& name);

    std::vector<void*> slots_;
    std::vector<std::string> names_;
    std::array<double, 512> values_{};
    std::vector<std::string> units_;
    std::vector<std::string> simVars_;
    mutable std::vector<SimVarValue> simVarValues_;
    std::array<bool, 512> written_{};
    bool recording_ = false;
    size_t recordedCount_ = 0;
    std::array<Read, MAX_RECORDED_READS> recorded_{};
};

} // namespace frame_tests
