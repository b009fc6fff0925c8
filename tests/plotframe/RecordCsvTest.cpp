/*
 * Tests the reader of the monitor's CSV record rows: which rows become points, which are counted
 * as skipped, and how much heap a read holds at its peak. The replaced global operator new and
 * delete add and subtract each block's usable size in liveBytes and raise peakBytes to the highest
 * live total. The memory test resets peakBytes to the current live count before each call, so the
 * peak measured afterwards belongs to that call alone.
 */
#include "plotframe/demo/RecordCsv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

// Every allocation of this test program is counted, so that a test can tell
// the most memory a call held at once.
namespace {
// Counts malloc_usable_size of each live block, not the size asked for, so it can run above the
// requested bytes; delete subtracts the same measure, so the count returns to its old value once
// every block is freed.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
} // namespace

void* operator new(std::size_t size) {
    // A zero-byte request still gets a distinct, non-null block, as operator new must return one.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    // The atomic += returns the new total, which is this allocation's view of the live bytes.
    const std::size_t live = liveBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    // On failure compare_exchange_weak reloads peak, so the loop ends once the stored peak is at
    // least live; a concurrent allocation can only raise the peak, never lower it.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (!block)
        return;
    liveBytes -= malloc_usable_size(block);
    std::free(block);
}

// The sized form forwards, so both kinds of delete subtract the usable size.
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace kelvo {
namespace {

TEST(RecordCsvTest, ReadsTheMonitorsRowsAndSkipsDamagedOnes) {
    // Rows 1, 2 and the Fahrenheit row 3, whose line ends in a bare \n, are read. The six skipped
    // are a non-number temperature, a date without a time, the unit K, a non-number row number, a
    // row with one temperature, and nan. The two header lines count as neither.
    const RecordReadResult read = ReadRecordRows("NO,DateTime,Inner,Outer,\r\n"
                                                 "1,2011-03-05 09:07:02,25.00 C,0.00 C\r\n"
                                                 "2,2011-03-05 09:07:03,-3.50 C,0.00 C\r\n"
                                                 "NO,DateTime,Inner,Outer,\r\n"
                                                 "3,2011-03-05 09:07:04,77.00 F,0.00 F\n"
                                                 "4,2011-03-05 09:07:05,warm C,0.00 C\r\n"
                                                 "5,2011-03-05,25.00 C,0.00 C\r\n"
                                                 "6,2011-03-05 09:07:07,25.00 K,0.00 K\r\n"
                                                 "x,2011-03-05 09:07:08,25.00 C,0.00 C\r\n"
                                                 "9,2011-03-05 09:07:09,25.00 C\r\n"
                                                 "10,2011-03-05 09:07:10,nan C,0.00 C");
    ASSERT_EQ(read.points.size(), 3u);
    EXPECT_EQ(read.skipped, 6u);
    EXPECT_EQ(read.points[0].number, 1);
    // Only the clock part of DateTime is kept.
    EXPECT_EQ(read.points[0].time, "09:07:02");
    EXPECT_EQ(read.points[0].inner, 25.0);
    EXPECT_EQ(read.points[1].inner, -3.5);
    EXPECT_EQ(read.points[2].unit, 'F');
    EXPECT_EQ(read.points[2].inner, 77.0);
    EXPECT_TRUE(ReadRecordRows("").points.empty());
}

// The demo reads whole files of up to 64 MiB: whatever they hold, reading
// their rows may hold no more than a small multiple of their size.
TEST(RecordCsvTest, MemoryStaysWithinASmallMultipleOfTheText) {
    // About 4 MiB of well-formed rows, numbered from 1.
    std::string rows;
    for (int i = 1; rows.size() < (4u << 20); ++i)
        rows += std::to_string(i) + ",2011-03-05 09:07:02,25.00 C,0.00 C\r\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t multiple;
    } cases[] = {
        {"one line of commas", std::string(8u << 20, ','), 1},
        {"lines of commas", std::string(4u << 20, ',') + "\n" + std::string(4u << 20, ','), 1},
        {"rows", rows, 4},
    };
    for (const auto& c : cases) {
        const std::size_t before = liveBytes;
        // Starting the peak at the live count makes peakBytes - before the most this one call
        // held.
        peakBytes = before;
        const RecordReadResult read = ReadRecordRows(c.text);
        // The result is still alive here, so its points count toward the peak too.
        EXPECT_LT(peakBytes - before, c.multiple * c.text.size()) << c.what;
        // Texts of commas alone yield no points, so the result is empty exactly for the cases
        // allowed a multiple of 1.
        EXPECT_EQ(read.points.empty(), c.multiple == 1) << c.what;
    }
}

} // namespace
} // namespace kelvo
