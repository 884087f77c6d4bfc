#pragma once
// Where gaugehost looks for the modules when the command line names none: next to the executable
// first, then where this build tree makes them.
#include <string>

namespace gaugehost {

std::string defaultZarnPath();
std::string defaultIlluminationPath();

} // namespace gaugehost
