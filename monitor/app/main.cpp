#include "monitor/app/CMonitorApp.h"
#include "monitor/app/InformationOptions.h"
#include "monitor/resources/AppIcon.h"
#include "platform/dialog/Headless.h"

#include <QApplication>

#include <csignal>
#include <iostream>

int main(int argc, char* argv[]) {
    if (const auto exitCode = kelvo::AnswerInformationOption(argc, argv, std::cout)) {
        return *exitCode;
    }
    // A record file at the file-size limit must fail its write, not end the
    // monitor: the write then reports the error and the row alone is lost.
    std::signal(SIGXFSZ, SIG_IGN);
    kelvo::dialog::UseOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    QApplication::setWindowIcon(kelvo::resources::ApplicationIcon());
    kelvo::CMonitorApp monitor;
    monitor.InitInstance();
    return 0;
}
