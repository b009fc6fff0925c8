#include "platform/notify/BusMessage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Messages come from whatever listens at the bus address, one after another.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view received(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const std::optional<std::size_t> length = kelvo::MessageLength(received);
        if (!length || *length == 0 || *length > received.size()) {
            break;
        }
        // No message is shorter than its fixed part or longer than allowed.
        if (*length < 16 || *length > kelvo::largestMessage) {
            __builtin_trap();
        }
        if (const auto message = kelvo::DecodeMessage(received.substr(0, *length))) {
            if (message->body.size() > *length) {
                __builtin_trap();
            }
            message->FirstUint32();
            message->FirstString();
        }
        received.remove_prefix(*length);
    }
    return 0;
}
