#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// The D-Bus wire format, as far as a client that calls methods needs it:
// writing values in little-endian order with their alignment, a method call
// around a body, and reading the header of what comes back.
class BusWriter {
public:
    void Byte(std::uint8_t value);
    void Boolean(bool value);
    void Int32(std::int32_t value);
    void Uint32(std::uint32_t value);
    // Also object paths. Texts that are not UTF-8 are mended first: the bus
    // closes the connection of a client that sends such a string.
    void String(std::string_view text);
    void Signature(std::string_view text);
    void Bytes(std::string_view bytes);
    // Pads to a multiple of `boundary` from the start of the message.
    void Align(std::size_t boundary);

    // An array: its length is written once its elements are.
    struct Array {
        std::size_t lengthAt = 0;
        std::size_t firstAt = 0;
    };
    Array BeginArray(std::size_t elementBoundary);
    void EndArray(const Array& array);

    const std::string& Data() const { return data; }

private:
    std::string data;
};

struct MethodCall {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    std::string signature; // of the body; empty for none
    std::string body;      // written by a BusWriter from its start
};

// The whole message, numbered `serial` (not 0).
std::string EncodeMethodCall(const MethodCall& call, std::uint32_t serial);

enum class MessageType : std::uint8_t {
    MethodCall = 1,
    MethodReturn = 2,
    Error = 3,
    Signal = 4,
};

struct ReceivedMessage {
    MessageType type = MessageType::Signal;
    std::uint32_t replySerial = 0; // 0 when it answers no call
    std::string errorName;
    std::string signature;
    bool bigEndian = false;
    std::string body;

    // The body's first value when it is an unsigned 32-bit number or a string.
    std::optional<std::uint32_t> FirstUint32() const;
    std::optional<std::string> FirstString() const;
};

// Messages larger than this are refused rather than buffered.
constexpr std::size_t largestMessage = 1 << 20;

// The length of the message that starts `bytes`, once its fixed part is
// there; 0 while fewer than 16 bytes are, none when the start is no message
// or it is too large.
std::optional<std::size_t> MessageLength(std::string_view bytes);

// The message in `bytes` (exactly MessageLength long); none when malformed.
std::optional<ReceivedMessage> DecodeMessage(std::string_view bytes);

} // namespace kelvo
