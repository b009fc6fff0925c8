#pragma once

#include "monitor/fleet/FleetOverview.h"

#include <QAbstractTableModel>

#include <vector>

namespace kelvo {

// The overview's rows as a table for a view: one row per thermometer, the
// columns of OverviewColumn, read-only.
class FleetOverviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows of a pass, temperatures in the window's unit.
    void SetRows(std::vector<FleetOverviewRow> rows, bool celsius, bool alarmWatched);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<FleetOverviewRow> rows;
    bool celsius = true;
    bool alarmWatched = false;
};

} // namespace kelvo
