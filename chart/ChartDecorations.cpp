/*
 * Paints the chart's decorations with a QPainter: a backdrop picture stretched over the given
 * bounds, small squares at the visible points of series whose pointers are shown, and boxed text
 * for each annotation. The free functions take the painter and the layout or model, and each draw
 * saves and restores the painter's state. DrawAnnotations records each annotation it draws in the
 * DrawLog.
 */
#include "chart/ChartDecorations.h"

#include "chart/DrawLog.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr int PointerSize = 5;
constexpr int BoxPadding = 4;
constexpr int FarOff = 1'000'000;

// The colour value keeps red in its lowest byte, then green, then blue. Transparency is a
// percentage: 25 gives alpha 255*75/100 = 191.
QColor SeriesColour(const SeriesSettings& series) {
    const ColourValue value = series.colour;
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF), 255 * (100 - series.transparency) / 100);
}

} // namespace

void DrawBackdrop(QPainter& painter, QRect bounds, const QImage& picture) {
    if (!picture.isNull())
        painter.drawImage(bounds, picture);
}

void DrawPointers(QPainter& painter, const ChartLayout& layout, const ChartModel& model) {
    // Squares closer than their own size would only thicken the line.
    const std::size_t most = static_cast<std::size_t>(std::max(1, layout.plot.width() / 8));
    painter.save();
    painter.setClipRect(layout.plot);
    for (std::size_t s = 0; s < model.settings.series.size() && s < model.points.size(); ++s) {
        const SeriesSettings& series = model.settings.series[s];
        const PointStore& store = model.points[s];
        if (!series.pointerVisible || store.Count() == 0)
            continue;
        std::size_t first = 0;
        std::size_t last = store.Count();
        // For x in ascending order, binary search finds the visible range. nextafter lets points
        // lying exactly on the axis maximum count as visible.
        if (store.Ascending()) {
            first = store.LowerBound(layout.bottom.minimum);
            last = store.LowerBound(std::nextafter(layout.bottom.maximum, INFINITY));
        }
        // A series with too many visible points gets no squares at all; it is not thinned.
        if (last <= first || last - first > most)
            continue;
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(SeriesColour(series));
        // Centred on the very pixel the line passes at the point; a one-pixel
        // outline adds one to the rectangle's size.
        const PixelMapping mapping = layout.Mapping();
        // A 4-pixel rectangle plus its outline covers 5 pixels; starting 2 before the point's
        // column and row puts that column and row in the middle.
        for (std::size_t i = first; i < last; ++i)
            painter.drawRect(QRect(mapping.Column(store.X(i)) - PointerSize / 2,
                                   mapping.Row(store.Y(i)) - PointerSize / 2, PointerSize - 1,
                                   PointerSize - 1));
    }
    painter.restore();
}

void DrawAnnotations(QPainter& painter, const ChartSettings& settings, const DrawLog& log) {
    const QFontMetrics metrics(painter.font());
    for (const AnnotationSettings& tool : settings.tools) {
        // Annotations with empty text are neither drawn nor logged.
        if (tool.text.empty())
            continue;
        log.Add("annotation", tool.left, tool.top, tool.text);
        const QStringList lines =
            QString::fromStdString(tool.text).split(QRegularExpression("\r\n|\r|\n"));
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        // A position from a host may be anything; far off the chart is as good as anywhere.
        const QRect box(std::clamp(tool.left, -FarOff, FarOff),
                        std::clamp(tool.top, -FarOff, FarOff), width + 2 * BoxPadding,
                        metrics.height() * static_cast<int>(lines.size()) + 2 * BoxPadding);
        painter.save();
        // Uses the same percentage-to-alpha rule as the series colours.
        QColor background(255, 255, 255, 255 * (100 - tool.transparency) / 100);
        painter.setPen(QColor(128, 128, 128));
        painter.setBrush(background);
        painter.drawRect(box);
        painter.setPen(Qt::black);
        // Lines are stacked one font height apart, inside the padding, in the width of the widest
        // line.
        int top = box.top() + BoxPadding;
        for (const QString& line : lines) {
            painter.drawText(QRect(box.left() + BoxPadding, top, width, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            top += metrics.height();
        }
        painter.restore();
    }
}

} // namespace kelvo
