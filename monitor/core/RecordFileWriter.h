#pragma once

#include "monitor/core/MonitorState.h"

#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kelvo {

// Writes the record rows of one monitor. A file is only ever continued by
// the writer that started it, and only while it is the writer's current file:
// a name that is taken (another monitor, a clock that stepped back, a planted
// link) gives the next free name ("...S-2.csv"), so every file holds one
// header and one writer's rows in order. Links are never followed and only
// regular files are written.
class RecordFileWriter {
public:
    // Appends one row with the current readings, stamped with now, starting
    // the next file after saveItems rows. The file is open only while the row
    // is written. Returns 0 when the row was written, otherwise the error
    // (errno) that lost it; the row number is used up all the same and the
    // next row tries again. A row is written whole or not at all, a new file
    // gets its header in the same write as its first row, and a new file that
    // received nothing is removed again.
    int WriteRow(MonitorState& state, std::time_t now);

private:
    struct OwnFile {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
    };
    enum class Continued { written, failed, gone, refused };

    Continued Continue(const std::string& row, int& error) const;
    int Start(MonitorState& state, const std::string& row);

    std::optional<OwnFile> current;
};

} // namespace kelvo
