/*
 * A toolbar of buttons that act on a chart chosen by number. CommandBarControl keeps the link
 * number as its one dispatch property, Attach builds a CommandBarWidget into the host's site, and
 * the widget looks up the chart from that number on every click, so changing the link redirects
 * the buttons without rebuilding them. Load applies stored properties only to learn the design
 * size, which the widget receives when Attach builds it, so Load must come first to take effect.
 * Save renders the chart to PNG in memory and writes it through ReplaceFileContents.
 */
#include "chart/CommandBar.h"

#include "chart/ChartControl.h"
#include "chart/ChartIds.h"
#include "chart/ChartSettings.h"
#include "chart/ChartWidget.h"
#include "chart/SiteFill.h"
#include "platform/com/Variant.h"
#include "platform/ini/FileReplace.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QToolButton>
#include <functional>

namespace kelvo {

// link_ points at the control's own link field, so the widget always reads the current value.
CommandBarWidget::CommandBarWidget(std::int32_t* link, QSize designSize, QWidget* parent)
    : QWidget(parent), link_(link), designSize_(designSize) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    // Each action is copied into its button's slot; a click whose link names no chart does
    // nothing.
    auto add = [&](const QString& text, std::function<void(ChartControl&)> action) {
        auto* button = new QToolButton(this);
        button->setText(text);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (ChartControl* chart = Chart())
                action(*chart);
        });
    };
    // The zoom buttons pass the reciprocal factors 0.5 and 2, and each move passes ±0.1 on one
    // axis.
    add(tr("Zoom in"), [](ChartControl& chart) { chart.Zoom(0.5); });
    add(tr("Zoom out"), [](ChartControl& chart) { chart.Zoom(2); });
    add(tr("Left"), [](ChartControl& chart) { chart.Move(-0.1, 0); });
    add(tr("Right"), [](ChartControl& chart) { chart.Move(0.1, 0); });
    add(tr("Up"), [](ChartControl& chart) { chart.Move(0, 0.1); });
    add(tr("Down"), [](ChartControl& chart) { chart.Move(0, -0.1); });
    add(tr("Reset"), [](ChartControl& chart) { chart.ResetView(); });
    // The chart handed in is ignored: Save looks it up again. A cancelled dialog gives an empty
    // path and nothing is written.
    add(tr("Save..."), [this](ChartControl&) {
        const QString path = QFileDialog::getSaveFileName(this, tr("Save chart"), QString(),
                                                          tr("PNG image (*.png)"));
        if (!path.isEmpty())
            Save(path);
    });
    layout->addStretch();
}

ChartControl* CommandBarWidget::Chart() const {
    return ChartControl::FromLink(*link_);
}

bool CommandBarWidget::Save(const QString& path) const {
    ChartControl* chart = Chart();
    if (!chart)
        return false;
    const ChartSettings& settings = chart->Model().settings;
    // The image takes the shown widget's current size, or the design size from settings when the
    // chart has no widget.
    const QSize size = chart->Widget() ? chart->Widget()->size()
                                       : QSize(settings.designWidth, settings.designHeight);
    // Through the one safe replacement of a file, like every file the program rewrites.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed PNG encode short-circuits, so no file is touched; either failure returns false.
    return chart->Image(size).save(&buffer, "PNG") &&
           ReplaceFileContents(
               path.toStdString(),
               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
               NewFileAccess::umask);
}

// An unsupported interface id comes back as QueryInterface's result.
ResultCode CommandBarControl::Create(const Guid& interfaceId, void** object) {
    ComPointer<CommandBarControl> bar(new CommandBarControl);
    return bar->QueryInterface(interfaceId, object);
}

CommandBarControl::~CommandBarControl() {
    // The widget has the site as its Qt parent; deleting it here takes it off the site when the
    // control goes first.
    delete widget_.data();
}

ResultCode CommandBarControl::Invoke(std::int32_t dispatchId, InvokeKind kind,
                                     std::span<Variant> arguments, Variant* result) {
    if (std::this_thread::get_id() != thread_)
        return results::WrongThread;
    // Only the chart-link property exists, as a get or a put.
    if (dispatchId != chart_members::CommandBarChartLink || kind == InvokeKind::Method)
        return results::MemberNotFound;
    // Any number is taken; one that names no chart leaves the buttons idle.
    return IntegerProperty(&link_, kind, arguments, result, [](std::int32_t) { return true; });
}

ResultCode CommandBarControl::Attach(QWidget* site) {
    if (!site)
        return results::NullPointer;
    if (std::this_thread::get_id() != thread_)
        return results::WrongThread;
    // Building widgets needs a full QApplication rather than a core one, and a control attaches
    // only once.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || widget_)
        return results::Unexpected;
    widget_ = new CommandBarWidget(&link_, designSize_, site);
    SiteFill::Attach(site, widget_);
    widget_->show();
    return results::Ok;
}

// The design size is seeded from the current one, so a stream that names no size keeps it. The
// size is taken even when the result is a failure, because valid lines still apply.
ResultCode CommandBarControl::Load(std::string_view properties) {
    ChartSettings settings;
    settings.designWidth = designSize_.width();
    settings.designHeight = designSize_.height();
    const ResultCode result = ApplyProperties(properties, &settings);
    designSize_ = QSize(settings.designWidth, settings.designHeight);
    return result;
}

} // namespace kelvo
