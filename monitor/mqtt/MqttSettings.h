#pragma once

#include "monitor/core/ExtensionSettings.h"
#include "monitor/mqtt/MqttPublisher.h"

#include <string>

namespace kelvo {

// The feed's settings from [Extensions]; only when a broker is named and its
// address reads (ParseExtensionSettings has checked it).
MqttFeedSettings MqttSettingsFrom(const ExtensionSettings& extensions, const std::string& hostName,
                                  const std::string& version);

// This machine's name, which the default topic and Home Assistant's device
// names carry.
std::string ThisHostName();

} // namespace kelvo
