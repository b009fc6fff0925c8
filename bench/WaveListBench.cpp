// The setting page's wave lists filled from a folder of 40,000 files, against
// the plain Qt way: QDir's sorted listing added to two QComboBoxes.

#include "bench/BenchReport.h"
#include "monitor/pages/CSettingPage.h"
#include "monitor/resources/Templates.h"
#include "platform/dialog/UiThread.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace {

using namespace kelvo;

constexpr int fileCount = 40000;
constexpr int Repetitions = 3;

// A folder holding wav/ with fileCount empty files, made once; the benches
// run in it, since the page lists the current folder's wav/.
void MakeWaveFolder() {
    static const bool made = [] {
        char pattern[] = "/tmp/kelvo-wave-bench-XXXXXX";
        const std::filesystem::path folder = ::mkdtemp(pattern);
        std::filesystem::create_directory(folder / "wav");
        for (int file = 0; file < fileCount; ++file) {
            // Mixed case, so that the order without regard to case matters.
            std::ofstream(folder / "wav" /
                          ((file % 2 ? "Sound" : "sound") +
                           std::to_string(file * 7919 % fileCount) + ".wav"));
        }
        std::filesystem::current_path(folder);
        return true;
    }();
    (void)made;
}

void OurPage(benchmark::State& state) {
    MakeWaveFolder();
    for (auto _ : state) {
        CSettingPage page;
        page.Initialise(); // fills both wave lists, and the number lists too
        if (page.ComboGetCount(settingpage::innerWaveId) != fileCount) {
            state.SkipWithError("files missing");
        }
    }
}

// The same page template and number lists, with the wave lists filled by
// QDir's sorted listing and QComboBox::addItems.
void QtComboBoxes(benchmark::State& state) {
    MakeWaveFolder();
    for (auto _ : state) {
        dialog::Dialog page(resources::SettingTemplate());
        page.Initialise();
        page.ComboAddStrings(settingpage::readIntervalId, dialog::NumberTexts(1, 3600));
        page.ComboAddStrings(settingpage::saveIntervalId, dialog::NumberTexts(1, 10000));
        const QStringList names = QDir("wav").entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const int list : {settingpage::innerWaveId, settingpage::outerWaveId}) {
            page.Item<QComboBox>(list)->addItems(names);
        }
        if (page.ComboGetCount(settingpage::innerWaveId) != fileCount) {
            state.SkipWithError("files missing");
        }
    }
}

BENCHMARK(OurPage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(Repetitions);
BENCHMARK(QtComboBoxes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(Repetitions);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    dialog::UiThread::Attach();
    benchmark::Initialize(&argc, argv);
    bench::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf("\n%d files in wav/, listed into both wave lists, minimum / median of %d runs.\n"
                "ours: the setting page's set-up; peer: the same page template and number lists, "
                "its wave lists filled from QDir's sorted listing by QComboBox::addItems.\n",
                fileCount, Repetitions);
    bench::PrintComparison({"wave lists, 40,000 files", "QDir + QComboBox",
                            recorder.MinimumReal("OurPage"), recorder.MedianReal("OurPage"),
                            recorder.MinimumReal("QtComboBoxes"),
                            recorder.MedianReal("QtComboBoxes"), 0});
    const double ours = recorder.MinimumReal("OurPage");
    bench::PrintFigure("setting page with 40,000 wave files", bench::Duration(ours),
                       ours > 0 && ours < 1.0 ? "< 1 s met" : "< 1 s NOT MET");
    benchmark::Shutdown();
    return 0;
}
