/*
 * Encodes method calls to the D-Bus wire format and decodes the messages that come back. BusWriter
 * appends values in little-endian order, with alignment counted from the start of its own buffer.
 * EncodeMethodCall wraps a body that a separate BusWriter wrote from its own start. On the way in,
 * MessageLength tells from the 16 fixed bytes how much to buffer. DecodeMessage then walks the
 * header fields with a BusReader and keeps the reply serial, error name and body signature.
 */
#include "platform/notify/BusMessage.h"

namespace kelvo {
namespace {

// Header field codes.
constexpr std::uint8_t fieldPath = 1;
constexpr std::uint8_t fieldInterface = 2;
constexpr std::uint8_t fieldMember = 3;
constexpr std::uint8_t fieldErrorName = 4;
constexpr std::uint8_t fieldReplySerial = 5;
constexpr std::uint8_t fieldDestination = 6;
constexpr std::uint8_t fieldSignature = 8;

// The 12 bytes of endianness, type, flags, version, body length and serial, plus the 4-byte length
// of the header-field array that always follows them.
constexpr std::size_t fixedHeader = 16;

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8Sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t index) {
        return index < text.size() ? static_cast<unsigned char>(text[index]) : 0u;
    };
    // A nul byte matches none of the ranges below and gives 0, so a nul inside a string is
    // replaced rather than sent; a D-Bus string may hold no nul.
    const unsigned first = byte(at);
    if (first >= 0x01 && first <= 0x7f) {
        return 1;
    }
    // The first continuation byte gets a narrower range after 0xe0, 0xed, 0xf0 and 0xf4, which
    // turns away overlong forms, surrogates and values above U+10FFFF: for 0xe0 0x80 0x80 the
    // second byte is below 0xa0, so the result is 0.
    unsigned low = 0x80;
    unsigned high = 0xbf;
    std::size_t length = 0;
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        low = first == 0xe0 ? 0xa0 : 0x80;
        high = first == 0xed ? 0x9f : 0xbf;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        low = first == 0xf0 ? 0x90 : 0x80;
        high = first == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    for (std::size_t next = 1; next < length; ++next) {
        // A sequence cut off by the end of the text reads 0 here, which no range admits, so it
        // also gives 0.
        const unsigned value = byte(at + next);
        if (value < (next == 1 ? low : 0x80) || value > (next == 1 ? high : 0xbf)) {
            return 0;
        }
    }
    return length;
}

std::string MendedUtf8(std::string_view text) {
    std::string mended;
    mended.reserve(text.size());
    // Each byte that starts no well-formed sequence becomes one U+FFFD and the scan moves on by
    // one byte: "a\xffb" (3 bytes) becomes 5 bytes, with EF BF BD in the middle.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Sequence(text, at);
        if (length == 0) {
            mended += "\xef\xbf\xbd"; // U+FFFD, the replacement character
            ++at;
        } else {
            mended.append(text.substr(at, length));
            at += length;
        }
    }
    return mended;
}

// Reads values from a received message, whose offsets count from its start.
class BusReader {
public:
    BusReader(std::string_view data, bool bigEndian) : data(data), bigEndian(bigEndian) {}

    // Rounds the offset up to the boundary, e.g. 5 to 8 for boundary 8, and fails without moving
    // when that lands past the end of the data.
    bool Align(std::size_t boundary) {
        const std::size_t padded = (at + boundary - 1) / boundary * boundary;
        if (padded > data.size()) {
            return false;
        }
        at = padded;
        return true;
    }
    std::optional<std::uint8_t> Byte() {
        if (at >= data.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(data[at++]);
    }
    // Assembles the number most significant byte first: big-endian data is taken in order 0..3,
    // little-endian in order 3..0.
    std::optional<std::uint32_t> Uint32() {
        if (!Align(4) || data.size() - at < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int index = 0; index < 4; ++index) {
            const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(
                data[at + static_cast<std::size_t>(bigEndian ? index : 3 - index)]));
            value = (value << 8) | byte;
        }
        at += 4;
        return value;
    }
    std::optional<std::string> String() {
        const std::optional<std::uint32_t> length = Uint32();
        return length ? Text(*length) : std::nullopt;
    }
    std::optional<std::string> Signature() {
        const std::optional<std::uint8_t> length = Byte();
        return length ? Text(*length) : std::nullopt;
    }
    std::size_t Offset() const { return at; }

private:
    // `length` bytes and the nul after them.
    std::optional<std::string> Text(std::size_t length) {
        // The `<=` also demands room for the nul after the text; a text of `length` bytes followed
        // by anything but a nul is refused.
        if (data.size() - at <= length || data[at + length] != '\0') {
            return std::nullopt;
        }
        std::string text(data.substr(at, length));
        at += length + 1;
        return text;
    }

    std::string_view data;
    bool bigEndian;
    std::size_t at = 0;
};

// Each header field is a struct on an 8-byte boundary: its code byte, then a variant, that is, the
// value's one-letter signature followed by the value.
void HeaderField(BusWriter& writer, std::uint8_t code, const char* signature,
                 const std::string& value) {
    writer.Align(8);
    writer.Byte(code);
    writer.Signature(signature);
    if (signature[0] == 'g') {
        writer.Signature(value);
    } else {
        writer.String(value);
    }
}

} // namespace

void BusWriter::Byte(std::uint8_t value) {
    data.push_back(static_cast<char>(value));
}

void BusWriter::Boolean(bool value) {
    Uint32(value ? 1 : 0);
}

void BusWriter::Int32(std::int32_t value) {
    Uint32(static_cast<std::uint32_t>(value));
}

void BusWriter::Uint32(std::uint32_t value) {
    Align(4);
    for (int shift = 0; shift < 32; shift += 8) {
        data.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void BusWriter::String(std::string_view text) {
    const std::string mended = MendedUtf8(text);
    Uint32(static_cast<std::uint32_t>(mended.size()));
    data += mended;
    data.push_back('\0');
}

void BusWriter::Signature(std::string_view text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    data += text;
    data.push_back('\0');
}

void BusWriter::Bytes(std::string_view bytes) {
    data += bytes;
}

void BusWriter::Align(std::size_t boundary) {
    while (data.size() % boundary != 0) {
        data.push_back('\0');
    }
}

// With 13 bytes written and a boundary of 8, the placeholder length goes at 16..19 and the first
// element starts at 24.
BusWriter::Array BusWriter::BeginArray(std::size_t elementBoundary) {
    Array array;
    Align(4);
    array.lengthAt = data.size();
    Uint32(0);
    // The padding to the first element is there even when none follows, and
    // is not counted in the length.
    Align(elementBoundary);
    array.firstAt = data.size();
    return array;
}

void BusWriter::EndArray(const Array& array) {
    const auto length = static_cast<std::uint32_t>(data.size() - array.firstAt);
    for (int index = 0; index < 4; ++index) {
        data[array.lengthAt + static_cast<std::size_t>(index)] =
            static_cast<char>((length >> (8 * index)) & 0xff);
    }
}

std::string EncodeMethodCall(const MethodCall& call, std::uint32_t serial) {
    BusWriter writer;
    writer.Byte('l'); // little-endian
    writer.Byte(static_cast<std::uint8_t>(MessageType::MethodCall));
    writer.Byte(0); // flags: an answer is wanted
    writer.Byte(1); // protocol version
    writer.Uint32(static_cast<std::uint32_t>(call.body.size()));
    writer.Uint32(serial);
    // The fields array starts at offset 12, right after the serial, which is why fixedHeader
    // counts its length word.
    const BusWriter::Array fields = writer.BeginArray(8);
    HeaderField(writer, fieldPath, "o", call.path);
    HeaderField(writer, fieldInterface, "s", call.interface);
    HeaderField(writer, fieldMember, "s", call.member);
    HeaderField(writer, fieldDestination, "s", call.destination);
    if (!call.signature.empty()) {
        HeaderField(writer, fieldSignature, "g", call.signature);
    }
    writer.EndArray(fields);
    // The body starts on an 8-byte boundary, so that its own alignment holds.
    writer.Align(8);
    writer.Bytes(call.body);
    return writer.Data();
}

std::optional<std::size_t> MessageLength(std::string_view bytes) {
    if (bytes.size() < fixedHeader) {
        return 0;
    }
    if (bytes[0] != 'l' && bytes[0] != 'B') {
        return std::nullopt;
    }
    BusReader reader(bytes.substr(0, fixedHeader), bytes[0] == 'B');
    reader.Uint32();
    const std::optional<std::uint32_t> bodyLength = reader.Uint32();
    reader.Uint32();
    const std::optional<std::uint32_t> fieldsLength = reader.Uint32();
    // Each length is capped before the two are added, so the sum cannot wrap.
    if (!bodyLength || !fieldsLength || *bodyLength > largestMessage ||
        *fieldsLength > largestMessage) {
        return std::nullopt;
    }
    // The header is padded to a multiple of 8 before the body: fields of 110 bytes give 16 + 110 =
    // 126, rounded up to 128, and a 4-byte body makes 132 in all.
    const std::size_t header = (fixedHeader + *fieldsLength + 7) / 8 * 8;
    const std::size_t total = header + *bodyLength;
    if (total > largestMessage) {
        return std::nullopt;
    }
    return total;
}

std::optional<ReceivedMessage> DecodeMessage(std::string_view bytes) {
    const std::optional<std::size_t> length = MessageLength(bytes);
    // Only a buffer that holds exactly one whole message is taken: a buffer shorter than the fixed
    // part gives 0, and any other wrong size fails the comparison.
    if (!length || *length == 0 || *length != bytes.size()) {
        return std::nullopt;
    }
    ReceivedMessage message;
    message.bigEndian = bytes[0] == 'B';
    message.type = static_cast<MessageType>(bytes[1]);
    BusReader reader(bytes, message.bigEndian);
    reader.Uint32();
    // This read and the fields-length read below cannot come back empty, because MessageLength has
    // already read the same 16 bytes.
    const std::uint32_t bodyLength = *reader.Uint32();
    reader.Uint32();
    const std::size_t fieldsEnd = fixedHeader + *reader.Uint32();
    // Fields of every code are read whole so that the reader moves past them; only the three codes
    // below are kept, and the others, such as path or member, are dropped.
    while (reader.Offset() < fieldsEnd) {
        if (!reader.Align(8)) {
            return std::nullopt;
        }
        const std::optional<std::uint8_t> code = reader.Byte();
        const std::optional<std::string> signature = reader.Signature();
        if (!code || !signature || signature->size() != 1) {
            return std::nullopt;
        }
        std::optional<std::string> text;
        std::optional<std::uint32_t> number;
        switch ((*signature)[0]) {
        case 's':
        case 'o':
            text = reader.String();
            break;
        case 'g':
            text = reader.Signature();
            break;
        case 'u':
            number = reader.Uint32();
            break;
        default:
            // No other kind of value is defined for a header field.
            return std::nullopt;
        }
        if (!text && !number) {
            return std::nullopt;
        }
        if (*code == fieldReplySerial && number) {
            message.replySerial = *number;
        } else if (*code == fieldErrorName && text) {
            message.errorName = *text;
        } else if (*code == fieldSignature && text) {
            message.signature = *text;
        }
    }
    // The body is taken as the last bodyLength bytes, which skips the padding that ends the
    // header.
    message.body = std::string(bytes.substr(bytes.size() - bodyLength));
    return message;
}

std::optional<std::uint32_t> ReceivedMessage::FirstUint32() const {
    // Only the signature's first letter is checked, and the value is read from the body's start;
    // the body starts 8-aligned in the message, so alignment counted from its own start matches.
    if (!signature.starts_with('u')) {
        return std::nullopt;
    }
    return BusReader(body, bigEndian).Uint32();
}

std::optional<std::string> ReceivedMessage::FirstString() const {
    if (!signature.starts_with('s')) {
        return std::nullopt;
    }
    return BusReader(body, bigEndian).String();
}

} // namespace kelvo
