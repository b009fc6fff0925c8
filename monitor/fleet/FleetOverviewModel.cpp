/*
 * Presents FleetOverview rows to a Qt view as a read-only flat table, one row per thermometer and
 * one column per OverviewColumn. SetRows replaces the whole list on each pass. Cell text comes
 * from OverviewCell with the stored unit and alarm flag, so those two settings apply to every cell
 * at once.
 */
#include "monitor/fleet/FleetOverviewModel.h"

#include <QColor>

#include <algorithm>

namespace kelvo {

void FleetOverviewModel::SetRows(std::vector<FleetOverviewRow> newRows, bool newCelsius,
                                 bool newAlarmWatched) {
    // Compared pair by pair on port and device; lists of different lengths are unequal, and two
    // empty lists count as the same.
    const bool sameThermometers =
        std::equal(rows.begin(), rows.end(), newRows.begin(), newRows.end(),
                   [](const FleetOverviewRow& a, const FleetOverviewRow& b) {
                       return a.port == b.port && a.device == b.device;
                   });
    // Set before either notice, so the view re-reads every cell with the new unit and alarm state.
    celsius = newCelsius;
    alarmWatched = newAlarmWatched;
    if (!sameThermometers) {
        // One came or went: the view starts over, as its rows are others now.
        beginResetModel();
        rows = std::move(newRows);
        endResetModel();
        return;
    }
    // The same thermometers: the view keeps its selection and scroll.
    rows = std::move(newRows);
    if (!rows.empty()) {
        // Covers every cell, since a new unit or alarm watch can change any of them.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

int FleetOverviewModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no item has children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int FleetOverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(OverviewColumn::count);
}

QVariant FleetOverviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const FleetOverviewRow& row = rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<OverviewColumn>(index.column());
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(OverviewCell(row, column, celsius, alarmWatched));
    }
    // Red text only in the alarm column, and only while the band is watched.
    if (role == Qt::ForegroundRole && column == OverviewColumn::alarm && alarmWatched &&
        row.alarmed) {
        return QColor(Qt::red);
    }
    return {};
}

QVariant FleetOverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return QString::fromStdString(OverviewHeader(static_cast<OverviewColumn>(section)));
}

} // namespace kelvo
