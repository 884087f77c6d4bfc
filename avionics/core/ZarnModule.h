#pragma once
// The avionics module's host records, for the module's own code and its tests.
#include "host/HostRecords.h"

namespace avionics {
class Avionics;
}

extern "C" {
extern host::ImportTable ImportTable;
extern host::LinkageRecord<2> Linkage;
}

namespace zarn {
extern host::GAUGEHDR avionicsHeader;
extern host::GAUGEHDR lightmapHeader;
extern host::ELEMENT_STATIC_IMAGE avionicsElement;
extern host::ELEMENT_STATIC_IMAGE lightmapElement;
avionics::Avionics& moduleAvionics() noexcept;
} // namespace zarn
