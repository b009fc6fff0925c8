/*
 * Decides whether windows can be seen. A test's setting, held in an atomic, wins over everything
 * else; otherwise having no application object, or running on Qt's offscreen or minimal platform,
 * counts as headless. UseOffscreenWithoutDisplay sets QT_QPA_PLATFORM beforehand, but only when
 * neither it nor a display variable is set.
 */
#include "platform/dialog/Headless.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdlib>

namespace kelvo::dialog {
namespace {

// -1 follows the platform; 0 and 1 are a test's setting.
std::atomic<int> headlessSetting{-1};

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

bool IsHeadless() {
    const int setting = headlessSetting.load();
    if (setting >= 0) {
        return setting == 1;
    }
    // Without a QGuiApplication there is no platform to ask, so nothing could be shown.
    if (qGuiApp == nullptr) {
        return true;
    }
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

std::optional<bool> SetHeadless(std::optional<bool> headless) {
    // nullopt is stored as -1, and the previous value is mapped back to an optional in the same
    // way.
    const int previous = headlessSetting.exchange(headless ? (*headless ? 1 : 0) : -1);
    return previous < 0 ? std::nullopt : std::optional<bool>(previous == 1);
}

void UseOffscreenWithoutDisplay() {
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

} // namespace kelvo::dialog
