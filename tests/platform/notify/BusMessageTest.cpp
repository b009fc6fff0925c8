// The wire format against hand-made messages: what a bus may send, in either
// byte order, and what it must not be able to do to the reader.
#include "platform/notify/BusMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo {
namespace {

// A reply in big-endian order to call 7, with one "u" value of 42.
std::string BigEndianReply() {
    std::string header("B\x02\x00\x01"
                       "\x00\x00\x00\x04"  // body length
                       "\x00\x00\x00\x09"  // serial
                       "\x00\x00\x00\x0f", // header fields length
                       16);
    header += std::string("\x05\x01u\x00\x00\x00\x00\x07", 8); // REPLY_SERIAL 7
    header += std::string("\x08\x01g\x00\x01u\x00", 7);        // SIGNATURE "u"
    header += std::string(1, '\0');                            // to the 8-byte boundary
    return header + std::string("\x00\x00\x00\x2a", 4);
}

TEST(BusMessage, ReadsARepliesFieldsAndValueInEitherByteOrder) {
    const std::string big = BigEndianReply();
    ASSERT_EQ(MessageLength(big), big.size());
    const std::optional<ReceivedMessage> reply = DecodeMessage(big);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, MessageType::MethodReturn);
    EXPECT_EQ(reply->replySerial, 7u);
    EXPECT_EQ(reply->FirstUint32(), 42u);

    // An error as the bus writes it, in little-endian order: what we write.
    BusWriter body;
    body.String("no such name");
    std::string call = EncodeMethodCall({"a.b", "/a", "a.b", "M", "s", body.Data()}, 3);
    call[1] = static_cast<char>(MessageType::Error);
    const std::optional<ReceivedMessage> error = DecodeMessage(call);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type, MessageType::Error);
    EXPECT_EQ(error->FirstString(), "no such name");
    EXPECT_EQ(error->FirstUint32(), std::nullopt);
}

TEST(BusMessage, RefusesWhatIsNoMessageWithoutReadingPastIt) {
    const std::string reply = BigEndianReply();
    EXPECT_EQ(MessageLength(reply.substr(0, 15)), 0u) << "the fixed part is not there yet";

    std::string huge = reply;
    huge[4] = '\x7f'; // body length past the largest message
    std::string badSignature = reply;
    badSignature[17] = '\x02'; // a field signature longer than one type
    std::string unknownType = reply;
    unknownType[18] = 'x';
    std::string lengthPastEnd = reply;
    lengthPastEnd[28] = '\x20'; // SIGNATURE's text runs past the fields
    const std::string notAMessage = "OK 1234\r\n0123456789";
    for (const std::string& bytes : {huge, badSignature, unknownType, lengthPastEnd, notAMessage}) {
        EXPECT_FALSE(DecodeMessage(bytes)) << ::testing::PrintToString(bytes);
    }
    EXPECT_FALSE(DecodeMessage(reply.substr(0, reply.size() - 1))) << "one byte short";
}

} // namespace
} // namespace kelvo
