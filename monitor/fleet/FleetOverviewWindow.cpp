/*
 * A window with a table view over the overview model. Show forwards each pass's rows to the model,
 * which chooses between a full reset and an in-place update.
 */
#include "monitor/fleet/FleetOverviewWindow.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace kelvo {

FleetOverviewWindow::FleetOverviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), view(new QTableView(this)) {
    setWindowTitle("Thermometers");
    view->setModel(&model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view);
    resize(640, 200);
}

void FleetOverviewWindow::Show(std::vector<FleetOverviewRow> rows, bool celsius,
                               bool alarmWatched) {
    model.SetRows(std::move(rows), celsius, alarmWatched);
}

} // namespace kelvo
