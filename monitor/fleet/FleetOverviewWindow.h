#pragma once

#include "monitor/fleet/FleetOverviewModel.h"

#include <QWidget>

class QTableView;

namespace kelvo {

// "Thermometers": a small window of its own with one row per thermometer,
// shown from the main window's context menu and filled on every pass.
class FleetOverviewWindow : public QWidget {
public:
    explicit FleetOverviewWindow(QWidget* parent = nullptr);

    void Show(std::vector<FleetOverviewRow> rows, bool celsius, bool alarmWatched);

    FleetOverviewModel& Model() { return model; }
    QTableView* View() const { return view; }

private:
    FleetOverviewModel model;
    QTableView* view = nullptr;
};

} // namespace kelvo
