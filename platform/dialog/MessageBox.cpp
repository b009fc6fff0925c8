/*
 * Sends each message to one of three places. A test observer gets it if one is set; otherwise it
 * goes to standard error when headless, and to a QMessageBox captioned with the program's name in
 * all other cases. ShowMessage blocks in exec, while OpenMessage leaves the box open and lets it
 * delete itself on close. The observer is shared state guarded by a mutex.
 */
#include "platform/dialog/MessageBox.h"

#include "platform/dialog/Headless.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace kelvo::dialog {
namespace {

std::mutex observerMutex;
MessageObserver messageObserver;

// True when an observer took the message.
bool Observed(const std::string& text) {
    // The observer is copied under the lock and called after the lock is released, so an observer
    // that calls SetMessageObserver does not deadlock.
    MessageObserver observer;
    {
        std::lock_guard lock(observerMutex);
        observer = messageObserver;
    }
    if (observer) {
        observer(ProgramName(), text);
    }
    return static_cast<bool>(observer);
}

// Headless, nobody could press OK: the box is one line on standard error,
// and the caller goes on at once as OK would let it. True when so.
bool WrittenHeadless(const std::string& text) {
    if (!IsHeadless()) {
        return false;
    }
    std::string line = text;
    // Newlines become spaces so the message stays on one line of standard error.
    std::replace(line.begin(), line.end(), '\n', ' ');
    WriteErrorNote(line);
    return true;
}

} // namespace

std::string ProgramName() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the executable link cannot be read, a fixed name is used instead.
    return error ? std::string("kelvomon") : program.stem().string();
}

void WriteErrorNote(const std::string& note) {
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), note.c_str());
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const std::string& text) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromStdString(ProgramName()),
                                      QString::fromStdString(text), QMessageBox::Ok, owner);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void ShowMessage(QWidget* owner, const std::string& text) {
    if (!Observed(text) && !WrittenHeadless(text)) {
        MakeMessageBox(owner, text)->exec();
    }
}

void OpenMessage(QWidget* owner, const std::string& text) {
    if (Observed(text) || WrittenHeadless(text)) {
        return;
    }
    // The unique_ptr gives up ownership, and WA_DeleteOnClose frees the box once it closes.
    QMessageBox* box = MakeMessageBox(owner, text).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

MessageObserver SetMessageObserver(MessageObserver observer) {
    std::lock_guard lock(observerMutex);
    // After the swap the parameter holds the previous observer, which is what gets returned.
    std::swap(messageObserver, observer);
    return observer;
}

} // namespace kelvo::dialog
