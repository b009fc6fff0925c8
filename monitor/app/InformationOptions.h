#pragma once

#include <optional>
#include <ostream>

namespace kelvo {

// --help and --version, answered before anything needs a display, so that
// both work on a machine without one. The exit code when the arguments asked
// for either; otherwise nothing, and the monitor starts (it takes no other
// arguments and, as ever, ignores them).
std::optional<int> AnswerInformationOption(int argc, const char* const argv[], std::ostream& out);

} // namespace kelvo
