#pragma once
// Linux stand-in only: makes the next creation of a memory device context or DIB section fail, as GDI
// does when the system runs out of GDI objects, so that the callers' failure paths can be exercised.
namespace platform::gdi::testing {

void failNextMemoryDC() noexcept;
void failNextDIBSection() noexcept;

// Memory device contexts and DIB sections created and not yet deleted, to find leaks.
int liveMemoryDCs() noexcept;
int liveDIBSections() noexcept;

} // namespace platform::gdi::testing
