/*
 * Draws a chart with QPainter in two passes over a short-lived Painter helper. DrawStatic paints
 * the panel, the background event, the title, the legend, the back wall and the left axis, and
 * returns the plot rectangle and the bottom label spacing. DrawFrame then paints the bottom axis,
 * the series, the plot frame and the remaining draw events over that, so it needs the Layout from
 * DrawStatic first. Paint runs both passes with fresh caches. PaintFrame keeps the static pass as
 * an RGB32 image, valid while bounds, settings, left range, font and pixel ratio are unchanged,
 * and keeps each series' strokes and the label cache between calls until Invalidate.
 */
#include "chart/ChartRenderer.h"

#include "chart/Decimation.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo {

namespace {

// Gap is the pixel spacing between parts; TickLength is the length of an axis tick.
constexpr int Gap = 4;
constexpr int TickLength = 4;

// The low byte is red, the next green and the third blue; any higher bits are ignored, so 0x0000FF
// gives pure red.
QColor ToColour(ColourValue value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// A step of 1, 2 or 5 times a power of ten that leaves at least minimumStep.
double NiceStep(double minimumStep) {
    // Zero, negative, NaN and infinite requests fall back to a step of 1.
    if (!(minimumStep > 0) || !std::isfinite(minimumStep))
        return 1;
    // For 0.034 the power is 0.01; factors 1 and 2 fall short, and 5 gives 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(minimumStep)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= minimumStep)
            return factor * power;
    // Reached only if rounding leaves even ten times the power below minimumStep.
    return 10 * power;
}

QString ValueText(double value, double step) {
    // Decimals follow the step: 0.05 gives ceil(1.30) = 2 decimals, 0.2 gives 1, any step of 1 or
    // more gives 0, and at most 6 are used.
    const int decimals =
        step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    return QString::number(value, 'f', decimals);
}

// One drawing pass over a painter. It holds references to the painter, model and settings, so it
// must not outlive them, and reads both value ranges once on construction.
class Painter {
public:
    using Layout = ChartRenderer::Layout;
    using KeptSeries = ChartRenderer::KeptSeries;

    // metrics_ takes the painter's font at this moment; the title's font is applied and undone
    // inside DrawTitle, so the later layers measure with this one.
    Painter(QPainter& painter, QRect bounds, const ChartModel& model, ChartDrawEvents* events)
        : painter_(painter), bounds_(bounds), model_(model), settings_(model.settings),
          events_(events), metrics_(painter.font()), bottom_(model.BottomRange()),
          left_(model.LeftRange()) {}

    // The static layers; the layout's plot is empty when there is no room for one.
    Layout DrawStatic() {
        DrawPanel();
        // The background event draws after the opaque panel, so its picture lies above the panel
        // and beneath every other layer.
        if (events_)
            events_->DrawBackground(painter_, bounds_);
        // The title takes space from the top of this area and the legend from its right.
        QRect area = bounds_.adjusted(Gap, Gap, -Gap, -Gap);
        area.setTop(DrawTitle(area));
        area.setRight(DrawLegend(area));
        // The step is found from the area's height before the plot exists, so the label width can
        // be reserved on the left.
        const double leftStep = LeftStep(area.height());
        const int labelWidth = LeftLabelWidth(leftStep);
        // The bottom keeps one text row plus a tick for the bottom axis labels.
        plot_ =
            QRect(QPoint(area.left() + labelWidth + TickLength + Gap, area.top() + Gap),
                  QPoint(area.right() - Gap, area.bottom() - metrics_.height() - TickLength - Gap));
        // In a rectangle too small for a plot, the empty Layout makes DrawFrame return at once.
        if (plot_.width() < 2 || plot_.height() < 2)
            return {};
        DrawBackWall();
        DrawLeftAxis(leftStep);
        // labelSlot is the width of "00:00:00" plus four gaps: bottom labels are sampled no closer
        // than that.
        return {plot_, metrics_.horizontalAdvance(QStringLiteral("00:00:00")) + 4 * Gap};
    }

    // The frame layers over the static ones, with what was kept from the
    // frame before.
    void DrawFrame(const Layout& layout, std::vector<KeptSeries>& series,
                   ChartRenderer::LabelCache& labels) {
        // The plot comes from the layout, since in PaintFrame this Painter did not run DrawStatic
        // itself.
        plot_ = layout.plot;
        if (plot_.isEmpty())
            return;
        // Event order within a frame: LaidOut, AxisLabel for each labelled point,
        // BeforeDrawSeries, DrawOverSeries, then AfterDraw; the frame rectangle is drawn after
        // DrawOverSeries so tools stay beneath it.
        if (events_)
            events_->LaidOut(painter_, {plot_, bottom_, left_});
        DrawBottomAxis(layout.labelSlot, labels);
        if (events_)
            events_->BeforeDrawSeries();
        DrawSeries(series);
        if (events_)
            events_->DrawOverSeries(painter_, {plot_, bottom_, left_});
        painter_.setPen(Qt::black);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(plot_);
        if (events_)
            events_->AfterDraw();
    }

private:
    void DrawPanel() {
        if (settings_.gradientVisible) {
            QLinearGradient gradient(bounds_.topLeft(), bounds_.bottomLeft());
            gradient.setColorAt(0, ToColour(settings_.gradientStart));
            gradient.setColorAt(1, ToColour(settings_.gradientEnd));
            painter_.fillRect(bounds_, gradient);
        } else {
            painter_.fillRect(bounds_, ToColour(settings_.panelColour));
        }
    }

    // The top of what is left below the title.
    int DrawTitle(QRect area) {
        // Without title lines nothing is drawn and no space is taken.
        if (settings_.title.empty())
            return area.top();
        QFont font = painter_.font();
        // Settings set in code rather than read are held to the same bound.
        const int height =
            std::clamp(settings_.titleFontHeight, -MaximumTitleFontHeight, MaximumTitleFontHeight);
        // The pixel size is the height's absolute value, at least 6: -12 gives 12, and 3 gives 6.
        font.setPixelSize(std::max(6, std::abs(height)));
        font.setBold(settings_.titleBold);
        const QFontMetrics metrics(font);
        // save and restore keep the title's font and pen from reaching the layers drawn after it.
        painter_.save();
        painter_.setFont(font);
        painter_.setPen(ToColour(settings_.titleColour));
        int top = area.top();
        for (const std::string& line : settings_.title) {
            painter_.drawText(QRect(area.left(), top, area.width(), metrics.height()),
                              Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(line));
            top += metrics.height();
        }
        painter_.restore();
        return top + Gap;
    }

    // The right edge of what is left beside the legend.
    int DrawLegend(QRect area) {
        // A hidden legend, or one with no series, leaves the right edge where it was.
        if (!settings_.legendVisible || settings_.series.empty())
            return area.right();
        const int swatch = 16;
        int textWidth = 0;
        for (const SeriesSettings& series : settings_.series)
            textWidth = std::max(textWidth,
                                 metrics_.horizontalAdvance(QString::fromStdString(series.title)));
        const int rowHeight = metrics_.height() + 2;
        // The box sits at the top right, as wide as the widest title plus a swatch and three gaps,
        // and one row per series plus two gaps tall.
        const QRect box(area.right() - (swatch + textWidth + 3 * Gap), area.top() + Gap,
                        swatch + textWidth + 3 * Gap,
                        rowHeight * static_cast<int>(settings_.series.size()) + 2 * Gap);
        if (settings_.legendGradient) {
            QLinearGradient gradient(box.topLeft(), box.bottomLeft());
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(1, QColor(200, 200, 200));
            painter_.fillRect(box, gradient);
        } else {
            painter_.fillRect(box, Qt::white);
        }
        painter_.setPen(Qt::black);
        painter_.drawRect(box);
        int top = box.top() + Gap;
        for (const SeriesSettings& series : settings_.series) {
            const int middle = top + rowHeight / 2;
            painter_.setPen(QPen(ToColour(series.colour), 2));
            painter_.drawLine(box.left() + Gap, middle, box.left() + Gap + swatch, middle);
            painter_.setPen(Qt::black);
            painter_.drawText(QRect(box.left() + 2 * Gap + swatch, top, textWidth, rowHeight),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromStdString(series.title));
            top += rowHeight;
        }
        return box.left() - Gap;
    }

    double LeftStep(int height) const {
        // fitting is the value span one label row covers: a span of 100 over 280 pixels with
        // 14-pixel rows gives 5.
        const double fitting = left_.Span() * (metrics_.height() + 2) / std::max(1, height);
        double step = settings_.leftAxis.increment;
        // This test also catches a NaN increment, which then falls back to a nice step.
        if (!(step > 0))
            return NiceStep(fitting);
        // The stored increment, doubled until its labels no longer overlap.
        for (int doubling = 0; step < fitting && doubling < 60; ++doubling)
            step *= 2;
        return step;
    }

    int LeftLabelWidth(double step) const {
        return std::max(metrics_.horizontalAdvance(ValueText(left_.minimum, step)),
                        metrics_.horizontalAdvance(ValueText(left_.maximum, step)));
    }

    // Built from the current plot and ranges, the same mapping the draw events get in their
    // ChartLayout.
    PixelMapping Mapping() const { return ChartLayout{plot_, bottom_, left_}.Mapping(); }

    void DrawBackWall() {
        // With a clear back wall the panel shows through the plot.
        if (!settings_.backWallClear)
            painter_.fillRect(plot_, ToColour(settings_.backWallColour));
    }

    void DrawLeftAxis(double step) {
        // The first tick is the first multiple of the step at or above the minimum: a minimum of
        // -3 with a step of 2 gives ceil(-1.5)·2 = -2.
        const double first = std::ceil(left_.minimum / step) * step;
        const QPen grid(QColor(192, 192, 192), 1, Qt::DotLine);
        const PixelMapping mapping = Mapping();
        for (int i = 0; i < 1000; ++i) {
            const double value = first + i * step;
            // The tiny tolerance keeps a last tick that equals the maximum despite rounding; 1000
            // ticks bound the loop.
            if (value > left_.maximum + step * 1e-9)
                break;
            const int y = mapping.Row(value);
            painter_.setPen(grid);
            painter_.drawLine(plot_.left() + 1, y, plot_.right() - 1, y);
            painter_.setPen(Qt::black);
            painter_.drawLine(plot_.left() - TickLength, y, plot_.left(), y);
            // The text box runs from the chart's left edge to just before the tick, and the text
            // is aligned to its right.
            const QRect text(bounds_.left(), y - metrics_.height() / 2,
                             plot_.left() - TickLength - Gap / 2 - bounds_.left(),
                             metrics_.height());
            painter_.drawText(text, Qt::AlignRight | Qt::AlignVCenter, ValueText(value, step));
        }
    }

    // Labels of points when the series carry labels, else values.
    void DrawBottomAxis(int slotWidth, ChartRenderer::LabelCache& labels) {
        labels_ = &labels;
        painter_.setPen(Qt::black);
        const int top = plot_.bottom() + TickLength + 1;
        const PointStore* labelled = nullptr;
        // Only the first store that has labels and ascending x values supplies the labels.
        for (const PointStore& store : model_.points)
            if (store.HasLabels() && store.Ascending()) {
                labelled = &store;
                break;
            }
        // A 600-pixel plot with 100-pixel slots gives 6 slots, sampled at 7 positions from the
        // minimum to the maximum.
        const int slotCount = std::max(1, plot_.width() / slotWidth);
        if (labelled) {
            // Count() is never a valid index, so the first point found is never taken for a
            // repeat.
            std::size_t previous = labelled->Count();
            // A label a sink made longer may not fit its slot: it then hides
            // the next ones it would overlap.
            int freeFrom = std::numeric_limits<int>::min();
            for (int i = 0; i <= slotCount; ++i) {
                const double value = bottom_.minimum + bottom_.Span() * i / slotCount;
                std::size_t index = labelled->LowerBound(value);
                // A sample whose nearest point lies past the end, beyond the range, or is the
                // point already labelled is skipped.
                if (index >= labelled->Count() || index == previous ||
                    labelled->X(index) > bottom_.maximum)
                    continue;
                previous = index;
                std::string text = labelled->Label(index);
                if (events_)
                    events_->AxisLabel(index, &text);
                const QString label = QString::fromStdString(text);
                const int x = Mapping().Column(labelled->X(index));
                const int halfWidth =
                    static_cast<int>(labels_->Text(label, painter_.font()).size().width()) / 2;
                // A label at x = 100 with half width 30 frees from 134; a next label at 150 with
                // half width 20 starts at 130 and is skipped.
                if (x - halfWidth < freeFrom)
                    continue;
                freeFrom = x + halfWidth + Gap;
                DrawBottomLabel(x, top, label);
            }
            return;
        }
        // Without a labelled store the values themselves are labelled, at a nice step of at least
        // span / slotCount.
        const double step = NiceStep(bottom_.Span() / slotCount);
        const double first = std::ceil(bottom_.minimum / step) * step;
        for (int i = 0; i < 1000; ++i) {
            const double value = first + i * step;
            if (value > bottom_.maximum + step * 1e-9)
                break;
            DrawBottomLabel(Mapping().Column(value), top, ValueText(value, step));
        }
    }

    // Draws the tick, then centres the laid-out text on it, rounded to whole pixels and centred
    // vertically in one text row.
    void DrawBottomLabel(int pixel, int top, const QString& text) {
        painter_.drawLine(pixel, plot_.bottom(), pixel, plot_.bottom() + TickLength);
        const QStaticText& laidOut = labels_->Text(text, painter_.font());
        const QSizeF size = laidOut.size();
        painter_.drawStaticText(QPointF(std::round(pixel - size.width() / 2),
                                        top + std::round((metrics_.height() - size.height()) / 2)),
                                laidOut);
    }

    void DrawSeries(std::vector<KeptSeries>& kept) {
        painter_.save();
        // The clip stays one pixel inside the frame so the series never cover it.
        painter_.setClipRect(plot_.adjusted(1, 1, -1, -1));
        const PlotArea area{static_cast<double>(plot_.left()), static_cast<double>(plot_.top()),
                            static_cast<double>(plot_.width()),
                            static_cast<double>(plot_.height())};
        // Only series that have both settings and points are drawn; a hidden line keeps its kept
        // entry untouched.
        for (std::size_t i = 0; i < settings_.series.size() && i < model_.points.size(); ++i) {
            const SeriesSettings& series = settings_.series[i];
            if (!series.lineVisible)
                continue;
            if (kept.size() <= i)
                kept.resize(i + 1);
            KeptSeries& drawing = kept[i];
            // The columns follow the points every frame, but the strokes are rebuilt only when the
            // columns' revision, the plot or the left range changed.
            drawing.columns.Update(model_.points[i], bottom_, area);
            if (drawing.revision != drawing.columns.Revision() || drawing.plot != plot_ ||
                drawing.left.minimum != left_.minimum || drawing.left.maximum != left_.maximum)
                Stroke(drawing, area);
            QColor colour = ToColour(series.lineColour);
            // Transparency 25 gives alpha 255·75/100 = 191.
            colour.setAlpha(255 * (100 - series.transparency) / 100);
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(colour);
            // Spans fill one-pixel-wide column runs and segments join them as lines, both in the
            // same colour.
            painter_.drawRects(drawing.spans.data(), static_cast<int>(drawing.spans.size()));
            painter_.setPen(QPen(colour, 1));
            painter_.drawLines(drawing.segments.data(), static_cast<int>(drawing.segments.size()));
        }
        painter_.restore();
    }

    void Stroke(KeptSeries& drawing, const PlotArea& area) {
        const LineStroke stroke = StrokeOf(drawing.columns.Line(bottom_, left_, area));
        drawing.spans.clear();
        for (const ColumnSpan& span : stroke.spans)
            drawing.spans.emplace_back(span.column, span.top, 1, span.bottom - span.top + 1);
        drawing.segments.clear();
        // Points are taken in pairs, start and end; a lone last point is ignored.
        for (std::size_t i = 0; i + 1 < stroke.segments.size(); i += 2)
            drawing.segments.emplace_back(stroke.segments[i].x, stroke.segments[i].y,
                                          stroke.segments[i + 1].x, stroke.segments[i + 1].y);
        // Records what the strokes were built for, which DrawSeries compares on the next frame.
        drawing.revision = drawing.columns.Revision();
        drawing.plot = plot_;
        drawing.left = left_;
    }

    QPainter& painter_;
    QRect bounds_;
    const ChartModel& model_;
    const ChartSettings& settings_;
    ChartDrawEvents* events_;
    QFontMetrics metrics_;
    const ValueRange bottom_;
    const ValueRange left_;
    QRect plot_;
    ChartRenderer::LabelCache* labels_ = nullptr;
};

// The static layers cover every pixel with opaque colours, so their kept
// picture needs no alpha channel, and copying it is a plain copy of memory.
constexpr QImage::Format StaticFormat = QImage::Format_RGB32;

} // namespace

void ChartRenderer::Paint(QPainter& painter, QRect bounds, const ChartModel& model,
                          ChartDrawEvents* events) {
    // Fresh series and label caches, so nothing is carried to the next call.
    Painter drawing(painter, bounds, model, events);
    const Layout layout = drawing.DrawStatic();
    std::vector<KeptSeries> series;
    LabelCache labels;
    drawing.DrawFrame(layout, series, labels);
}

void ChartRenderer::PaintFrame(QPainter& painter, QRect bounds, const ChartModel& model,
                               ChartDrawEvents* events) {
    // Empty bounds draw nothing and leave all the kept state as it was.
    if (bounds.isEmpty())
        return;
    // The bottom range is not part of the key, because the bottom axis belongs to the frame
    // layers.
    StaticKey key{bounds, model.settings, model.LeftRange(), painter.font(),
                  painter.device()->devicePixelRatio()};
    if (!staticValid_ || !(key == staticKey_)) {
        // Sized in device pixels, so 400×300 at ratio 2 gives 800×600, while drawing into it stays
        // in logical coordinates.
        staticLayers_ = QImage(bounds.size() * key.pixelRatio, StaticFormat);
        staticLayers_.setDevicePixelRatio(key.pixelRatio);
        QPainter layers(&staticLayers_);
        layers.setRenderHints(painter.renderHints());
        layers.setFont(painter.font());
        // Moves the bounds' top left onto the image's origin, so DrawStatic uses the same
        // coordinates as on screen.
        layers.translate(-bounds.topLeft());
        // Of the events, only the background's picture draws into the kept layers.
        layout_ = Painter(layers, bounds, model, events).DrawStatic();
        staticKey_ = std::move(key);
        staticValid_ = true;
    }
    // The kept picture replaces the static drawing, and the frame layers go on top of it.
    painter.drawImage(bounds.topLeft(), staticLayers_);
    Painter(painter, bounds, model, events).DrawFrame(layout_, series_, labels_);
}

void ChartRenderer::Invalidate() {
    // Both the kept picture and the strokes are dropped, so the next PaintFrame rebuilds
    // everything.
    staticValid_ = false;
    staticLayers_ = QImage();
    series_.clear();
    labels_ = LabelCache();
}

const QStaticText& ChartRenderer::LabelCache::Text(const QString& text, const QFont& font) {
    // The labels of a growing curve keep changing: a bound keeps the cache small.
    if (font != font_ || texts_.size() > 512) {
        texts_.clear();
        font_ = font;
    }
    auto found = texts_.find(text);
    if (found == texts_.end()) {
        found = texts_.insert(text, QStaticText(text));
        found->setTextFormat(Qt::PlainText);
        found->setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out once with this font and no transform, so later draws reuse the layout while the
        // painter's font matches.
        found->prepare(QTransform(), font);
    }
    return *found;
}

} // namespace kelvo
