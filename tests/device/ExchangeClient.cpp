// A second program on the same thermometers: reads the first thermometer
// under <sys> and <dev> COUNT times, pausing PAUSE_MS before each answer, and
// prints each reading. Exits 1 when any reading failed.
//
//   exchange_client SYS DEV COUNT PAUSE_MS

#include "monitor/device/HidrawPlatform.h"
#include "monitor/device/ThermometerProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: exchange_client SYS DEV COUNT PAUSE_MS\n");
        return 2;
    }
    kelvo::DeviceTable table(std::make_shared<kelvo::HidrawPlatform>(argv[1], argv[2]));
    if (table.HidEnumerateDevices() < 1) {
        std::fprintf(stderr, "no thermometer under %s\n", argv[1]);
        return 1;
    }
    table.HidSelectDevice(0);
    kelvo::MonitorState state;
    const std::chrono::milliseconds pause(std::atoi(argv[4]));
    kelvo::ThermometerProtocol protocol(table, state, nullptr, [pause](std::chrono::milliseconds) {
        std::this_thread::sleep_for(pause);
    });
    bool allRead = true;
    for (int reading = 0; reading < std::atoi(argv[3]); ++reading) {
        const double value = protocol.ReadTemperature(true);
        std::printf("%g\n", value);
        allRead = allRead && value != kelvo::TEMP_WRITE_FAILED &&
                  value != kelvo::TEMP_READ_FAILED && value != kelvo::TEMP_NO_DATA;
    }
    return allRead ? 0 : 1;
}
