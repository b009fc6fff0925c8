#include "monitor/core/RecordFileWriter.h"

#include "monitor/core/RecordFile.h"
#include "monitor/core/SamplingRules.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

constexpr std::string_view header = "NO,DateTime,Inner,Outer,\r\n";
// Free names tried after a taken one: "-2" up to this.
constexpr int lastNameNumber = 999;

// Writes bytes at the end of the file; on failure the bytes that did land are
// cut off again, so that a full disk leaves no half line for the next row to
// run into. Returns 0 or the error.
int AppendWhole(int descriptor, std::string_view bytes) {
    struct stat before {};
    if (::fstat(descriptor, &before) != 0) {
        return errno;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;
            struct stat after {};
            // Only our own bytes are taken back.
            if (written > 0 && ::fstat(descriptor, &after) == 0 &&
                after.st_size == before.st_size + static_cast<off_t>(written)) {
                (void)::ftruncate(descriptor, before.st_size);
            }
            return error;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

std::string FormatRow(const MonitorState& state, std::time_t now) {
    return std::to_string(state.recordRowNumber) + "," + FormatLocalDateTime(now) + "," +
           FormatTemperature(state.innerCurrent, state.isCelsius) + "," +
           FormatTemperature(state.outerCurrent, state.isCelsius) + "\r\n";
}

// "2011Y3m5d9H7M2S.csv", then "2011Y3m5d9H7M2S-2.csv" and on.
std::string NumberedName(const std::string& name, int number) {
    if (number < 2) {
        return name;
    }
    constexpr std::string_view extension = ".csv";
    const std::size_t stem =
        name.ends_with(extension) ? name.size() - extension.size() : name.size();
    return name.substr(0, stem) + "-" + std::to_string(number) + name.substr(stem);
}

} // namespace

int RecordFileWriter::WriteRow(MonitorState& state, std::time_t now) {
    if (state.recordFileName.empty()) {
        state.recordFileName = MakeRecordFileName(now);
    }
    if (state.recordRowNumber >= state.saveItems) {
        state.recordRowNumber = 1;
        state.recordFileName = MakeRecordFileName(now);
        // The next file is a new one, even under the same name.
        current.reset();
    } else {
        ++state.recordRowNumber;
    }

    struct stat status {};
    if (::stat(state.recordDirectory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        // Only the last level, and a failure shows as a row not written.
        (void)::mkdir(state.recordDirectory.c_str(), 0777);
    }
    if (state.recordDirectory.empty() || state.recordDirectory.back() != '/') {
        state.recordDirectory += '/';
    }

    const std::string path = state.recordDirectory + state.recordFileName;
    if (current && current->path == path) {
        int error = 0;
        switch (Continue(FormatRow(state, now), error)) {
        case Continued::written:
            return 0;
        case Continued::failed:
            // A full disk: the file stays ours, and the next row tries it again.
            return error;
        case Continued::gone:
            // Deleted: made again under its name, numbering going on.
            break;
        case Continued::refused:
            // Made read-only, or replaced by another file or a link: whatever
            // is there now is not ours to write, so the rows go on in a new
            // file at once.
            state.recordRowNumber = 1;
            state.recordFileName = MakeRecordFileName(now);
            break;
        }
    }
    current.reset();
    return Start(state, FormatRow(state, now));
}

RecordFileWriter::Continued RecordFileWriter::Continue(const std::string& row, int& error) const {
    // Non-blocking, so that a pipe put in the file's place cannot hold the window.
    const int descriptor =
        ::open(current->path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return error == ENOENT ? Continued::gone : Continued::refused;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != current->device || status.st_ino != current->inode) {
        ::close(descriptor);
        return Continued::refused;
    }
    error = AppendWhole(descriptor, row);
    if (::close(descriptor) != 0 && error == 0) {
        error = errno;
    }
    return error == 0 ? Continued::written : Continued::failed;
}

int RecordFileWriter::Start(MonitorState& state, const std::string& row) {
    const std::string first = state.recordFileName;
    int descriptor = -1;
    for (int number = 1; number <= lastNameNumber && descriptor < 0; ++number) {
        state.recordFileName = NumberedName(first, number);
        // Only a name nobody holds: no link is followed and no file continued.
        descriptor = ::open((state.recordDirectory + state.recordFileName).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            return errno;
        }
    }
    if (descriptor < 0) {
        return EEXIST;
    }
    const std::string path = state.recordDirectory + state.recordFileName;
    struct stat status {};
    int error = ::fstat(descriptor, &status) == 0 ? 0 : errno;
    if (error == 0) {
        // Header and first row in one write: a file is never left with a
        // header alone, nor without one.
        error = AppendWhole(descriptor, std::string(header) + row);
    }
    if (::close(descriptor) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        // A file that received nothing would be an empty file for good;
        // removed only while the name is still the one we made.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == status.st_dev &&
            named.st_ino == status.st_ino) {
            (void)::unlink(path.c_str());
        }
        return error;
    }
    current = OwnFile{path, status.st_dev, status.st_ino};
    return 0;
}

} // namespace kelvo
