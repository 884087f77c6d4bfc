/*
 * Keeps a record of the module call in progress and, on a fatal fault, prints it to standard error
 * and ends the process. enter() fills the record before a call, leave() marks its end and
 * setFrame() updates the frame number. install() registers the handler that reads the record. The
 * report is written piece by piece from existing texts and stack buffers, so the code here needs
 * no heap after a fault.
 */
#include "tools/gaugehost/host/CrashReporter.h"

#include "tools/gaugehost/system/System.h"

namespace gaugehost {
namespace {

// The texts are borrowed pointers, not copies. A negative service means that the call has no
// service number to print.
struct Context {
    const char* module = nullptr;
    const char* gauge = nullptr;
    const char* call = nullptr;
    int service = -1;
    int64_t frame = 0;
    bool inside = false;
};

// One record, not a stack: an inner enter() replaces the outer call, and the matching leave()
// marks the host as outside any module.
Context context;

void put(const char* text) noexcept { os::writeError(text); }

void putNumber(int64_t value) noexcept {
    char digits[24];
    int length = 0;
    const bool negative = value < 0;
    // Negating the lowest int64_t directly would overflow. Adding 1 first gives a value that can
    // be negated, and the 1 is put back in unsigned arithmetic: -5 becomes -4, then 4, then 5.
    uint64_t rest = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    // The body runs at least once, so 0 prints as "0". Digits come out lowest first, 42 being
    // stored as '2', '4', and the loop further down reverses them.
    do {
        digits[length++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 && length < 22);
    char text[24];
    int at = 0;
    if (negative) {
        text[at++] = '-';
    }
    while (length > 0) {
        text[at++] = digits[--length];
    }
    text[at] = 0;
    put(text);
}

// Runs once, in the faulting thread, with nothing of the host's state trusted but the context.
void onFatalFault(const char* fault) {
    put("gaugehost: ");
    put(fault);
    // The flag decides, not the pointers, because leave() keeps the old texts in place. Only gauge
    // is tested for null, so enter() must be given a module and a call text.
    if (context.inside) {
        put(" inside module ");
        put(context.module);
        if (context.gauge != nullptr) {
            put(", gauge \"");
            put(context.gauge);
            put("\"");
        }
        put(", ");
        put(context.call);
        if (context.service >= 0) {
            put(" ");
            putNumber(context.service);
        }
    } else {
        put(" in the host");
    }
    put(", frame ");
    putNumber(context.frame);
    put("; the run cannot continue\n");
    // The same status is used whether the fault was in a module or in the host's own code.
    os::exitNow(3);
}

} // namespace

// Until this has run, the other methods only keep the record and nothing here reports it.
void CrashReporter::install() noexcept { os::onFatalFault(&onFatalFault); }

// The module name goes to two places: the record for the fault report, and CallContext, from which
// currentModule() answers during the call.
void CrashReporter::enter(const char* module, const char* gauge, const char* call, int service) noexcept {
    context.module = module;
    context.gauge = gauge;
    context.call = call;
    context.service = service;
    context.inside = true;
    CallContext::setModule(module);
}

// Clearing the flag and the current module is enough; the next enter() overwrites the remaining
// fields.
void CrashReporter::leave() noexcept {
    context.inside = false;
    CallContext::setModule(nullptr);
}

void CrashReporter::setFrame(int64_t frame) noexcept { context.frame = frame; }

} // namespace gaugehost
