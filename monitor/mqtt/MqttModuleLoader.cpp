// The monitor's own MQTT publisher: the MQTT module's, loaded when a broker is
// named. Linked into a program, this definition stands in for the MQTT
// library's, so that the program itself starts without libmosquitto.

#include "monitor/mqtt/MqttModule.h"
#include "monitor/mqtt/MqttPublisher.h"
#include "platform/module/ProgramModule.h"

namespace kelvo {

std::unique_ptr<MqttPublisher> NewMqttFeed(const MqttFeedSettings& settings,
                                           MqttListeners listeners, std::string& problem) {
    static std::string loadProblem;
    static const MqttModuleEntry entry = reinterpret_cast<MqttModuleEntry>(
        FindModuleEntry(mqttModuleFile, mqttModuleEntry, loadProblem));
    if (entry == nullptr) {
        problem = "the MQTT module cannot be loaded: " + loadProblem;
        return nullptr;
    }
    return std::unique_ptr<MqttPublisher>(entry(&settings, &listeners));
}

} // namespace kelvo
