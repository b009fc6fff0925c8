/*
 * Turns times into the local text the table and record files use, names record files after their
 * start time, and writes the notes that tell when record rows are lost and written again.
 */
#include "monitor/core/RecordFile.h"

#include "monitor/core/LocalTime.h"

#include <cstring>

namespace kelvo {
std::string FormatLocalDateTime(std::time_t time) {
    return FormatLocalTime(time, "%Y-%m-%d %H:%M:%S");
}

std::string MakeRecordFileName(std::time_t time) {
    const std::tm local = LocalTime(time);
    // tm_year counts from 1900 and tm_mon from 0; no field is padded, so seven minutes past
    // becomes "7M", not "07M".
    return std::to_string(local.tm_year + 1900) + "Y" + std::to_string(local.tm_mon + 1) + "m" +
           std::to_string(local.tm_mday) + "d" + std::to_string(local.tm_hour) + "H" +
           std::to_string(local.tm_min) + "M" + std::to_string(local.tm_sec) + "S.csv";
}

std::string RecordLostNote(const MonitorState& state, std::time_t now, int error) {
    std::string note = FormatLocalDateTime(now) + " record row " +
                       std::to_string(state.recordRowNumber) + " not written to " +
                       state.recordDirectory + state.recordFileName;
    // An error of 0 stands for no known reason, and the note then leaves the reason out.
    if (error != 0) {
        note += std::string(": ") + std::strerror(error);
    }
    return note + "; rows are lost until one can be written";
}

// The row number named is the one just written, the first to land after the loss.
std::string RecordResumedNote(const MonitorState& state, std::time_t now) {
    return FormatLocalDateTime(now) + " record rows written again from row " +
           std::to_string(state.recordRowNumber) + " of " + state.recordDirectory +
           state.recordFileName;
}

} // namespace kelvo
