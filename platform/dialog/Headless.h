#pragma once

#include <optional>

namespace kelvo::dialog {

// Whether the program runs where nobody sees its windows: Qt's offscreen or
// minimal platform (a service, a machine without a display). A box there can
// never be answered, so whatever waits on one would wait for good.
bool IsHeadless();

// Makes IsHeadless answer `headless` whatever the platform, or follow the
// platform again with nullopt; returns the previous setting. Tests run
// offscreen and use it to drive boxes as a user at a desktop would.
std::optional<bool> SetHeadless(std::optional<bool> headless);

// Before the application object exists: with no platform asked for and no
// display to connect to, picks the offscreen platform, so that the program
// runs headless instead of failing to start.
void UseOffscreenWithoutDisplay();

} // namespace kelvo::dialog
