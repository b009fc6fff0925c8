#pragma once

#include "chart/ChartDecorations.h"
#include "chart/ChartRenderer.h"
#include "chart/DrawLog.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

// Fontconfig, which Qt asks for fonts, keeps a few blocks it no longer points
// to for the life of the process; they are its own, not the chart's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace kelvo::fuzz {

// Fonts and painting need an application; no screen is used. Qt gets argument
// lists of its own, so it never touches the fuzzer's.
inline void StartPainting() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "chart_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

// The layers the chart control adds over the renderer's: pointers and annotation boxes.
class Decorations final : public ChartDrawEvents {
public:
    explicit Decorations(const ChartModel& model) : model_(model) {}
    void DrawOverSeries(QPainter& painter, const ChartLayout& layout) override {
        DrawPointers(painter, layout, model_);
        DrawAnnotations(painter, model_.settings, log_);
    }
    void BeforeDrawSeries() override {}
    void AfterDraw() override {}
    void AxisLabel(std::size_t, std::string*) override {}

private:
    const ChartModel& model_;
    DrawLog log_;
};

// Draws what was read as the chart would, into small pictures so that each
// input stays fast: one with room for a plot, one too small for it.
inline void Render(const ChartModel& model) {
    for (const QSize size : {QSize(160, 120), QSize(24, 16)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        Decorations decorations(model);
        ChartRenderer::Paint(painter, image.rect(), model, &decorations);
    }
}

} // namespace kelvo::fuzz
