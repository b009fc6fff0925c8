#include "monitor/app/CMonitorApp.h"

#include "monitor/app/CMainDlg.h"
#include "monitor/app/TerminationSignals.h"
#include "platform/dialog/DialogColours.h"
#include "platform/dialog/ModalLoops.h"
#include "platform/dialog/UiThread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kelvo {
namespace {

// How long an ending program waits for a running pass: one that talks to a
// thermometer that answers ends well within it.
constexpr std::chrono::milliseconds workerGrace{1000};

} // namespace

bool CMonitorApp::InitInstance() {
    dialog::UiThread::Attach();
    // Set once the window has ended, by the user or by a signal: a request
    // after that has nothing left to do. It outlives the window.
    bool closed = false;
    CMainDlg mainWindow;
    dialog::SetDialogColours(QColor(128, 255, 128), QColor(139, 0, 139));
    QObject::connect(&mainWindow, &QDialog::finished, [&closed] { closed = true; });
    TerminationSignals termination([&mainWindow, &closed] {
        if (closed) {
            return;
        }
        // Saves as closing the window does, from whatever state the window is
        // in, then ends every box the user was asked to answer, and the window.
        mainWindow.OnClose();
        closed = true;
        dialog::EndModalLoops();
    });
    mainWindow.DoModal();
    dialog::UiThread::Shutdown();
    if (!mainWindow.WorkerEndsWithin(workerGrace)) {
        // A thermometer that stopped answering holds the worker in a transfer
        // for seconds. The settings are saved and nothing else waits: the
        // process ends now, as it does once the window has gone.
        mainWindow.emailPage.WaitForReport();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return false;
}

} // namespace kelvo
