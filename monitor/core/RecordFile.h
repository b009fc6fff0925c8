#pragma once

#include "monitor/core/MonitorState.h"

#include <ctime>
#include <string>

namespace kelvo {

// Local date and time as the table page and the record files show it:
// "%Y-%m-%d %H:%M:%S".
std::string FormatLocalDateTime(std::time_t time);

// The name of a record file started at time, from its local date and time
// without zero padding: "2011Y3m5d9H7M2S.csv".
std::string MakeRecordFileName(std::time_t time);

// The line that tells the user when record rows start being lost (row, file
// and reason) and when they are written again.
std::string RecordLostNote(const MonitorState& state, std::time_t now, int error);
std::string RecordResumedNote(const MonitorState& state, std::time_t now);

} // namespace kelvo
