/*
 * Edits a private copy of the button bar's layout through two lists. Each step reads the selected
 * rows, changes m_layout, rebuilds both lists from it and then emits LayoutChanged, so the lists
 * only display the layout and do not hold it. A step that the layout refuses returns before the
 * rebuild and the signal. Reset and Help are passed on as signals for the owner to answer.
 */
#include "probe_calibration/gui/OstrelButtonBarDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/gui/OstrelPictures.h"

namespace {

QListWidgetItem* OstrelBarItem(uint32_t command)
{
    auto* item = new QListWidgetItem(OstrelButtonBarDialog::ItemName(command));
    if (command != OstrelButtonBarLayout::kSeparator) item->setIcon(QIcon(DrawOstrelButtonImage(command)));
    // AddSelected reads the command back from this role, so the visible name can be translated
    // freely.
    item->setData(Qt::UserRole, command);
    return item;
}

}  // namespace

OstrelButtonBarDialog::OstrelButtonBarDialog(const OstrelButtonBarLayout& layout, QWidget* parent)
    : QDialog(parent), m_layout(layout)
{
    setWindowTitle(tr("Customize Toolbar"));
    m_available = new QListWidget(this);
    m_current = new QListWidget(this);
    for (QListWidget* list : {m_available, m_current}) {
        list->setIconSize(QSize(24, 24));
        list->setMinimumSize(170, 230);
        // UpdateButtons uses the push buttons, which are not created yet. That works because the
        // lists stay empty, and so emit no row change, until Refill at the end of the constructor.
        connect(list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    }
    m_add = new QPushButton(tr("&Add ->"), this);
    m_remove = new QPushButton(tr("<- &Remove"), this);
    m_up = new QPushButton(tr("Move &Up"), this);
    m_down = new QPushButton(tr("Move &Down"), this);
    auto* close = new QPushButton(tr("&Close"), this);
    auto* reset = new QPushButton(tr("R&eset"), this);
    auto* help = new QPushButton(tr("&Help"), this);
    close->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, [this] { AddSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(m_up, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Changes nothing here: the lists stay as they are until the owner calls SetLayout.
    connect(reset, &QPushButton::clicked, this, &OstrelButtonBarDialog::ResetRequested);
    connect(help, &QPushButton::clicked, this, &OstrelButtonBarDialog::HelpRequested);
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(m_current, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(); });

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(close);
    right->addWidget(reset);
    right->addWidget(help);
    right->addStretch();
    right->addWidget(m_up);
    right->addWidget(m_down);
    auto* grid = new QGridLayout(this);
    auto* availableLabel = new QLabel(tr("A&vailable toolbar buttons:"), this);
    availableLabel->setBuddy(m_available);
    auto* currentLabel = new QLabel(tr("Current toolbar b&uttons:"), this);
    currentLabel->setBuddy(m_current);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_current, 1, 2);
    grid->addLayout(right, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    Refill(0);
}

// Static, so OstrelBarItem can use it without a dialog. A command without a name of its own still
// gets a visible text.
QString OstrelButtonBarDialog::ItemName(uint32_t command)
{
    switch (command) {
    case OstrelButtonBarLayout::kSeparator: return tr("Separator");
    case CalibrationCommand::Origin: return tr("Origin");
    case CalibrationCommand::XDirection: return tr("X-direction");
    case CalibrationCommand::YDirection: return tr("Y-direction");
    case CalibrationCommand::ZDirection: return tr("Z-direction");
    case OstrelCommand::kMonitor: return tr("Monitor");
    case OstrelCommand::kExit: return tr("Exit");
    case OstrelCommand::kSave: return tr("Save");
    default: return tr("(no command)");
    }
}

// Emits LayoutChanged too, so a reset reaches the owner's bar the same way as a single step does.
void OstrelButtonBarDialog::SetLayout(const OstrelButtonBarLayout& layout)
{
    m_layout = layout;
    Refill(0);
    emit LayoutChanged(m_layout);
}

void OstrelButtonBarDialog::AddSelected()
{
    const QListWidgetItem* chosen = m_available->currentItem();
    if (chosen == nullptr) return;
    // Before the selected button of the bar, or at its end.
    const int row = m_current->currentRow();
    // With three buttons and row 1 selected the new one goes in at 1; with no selection it goes in
    // at 3. The new button is then selected, so a further Add lands in front of it.
    const size_t at = row < 0 ? m_layout.Items().size() : static_cast<size_t>(row);
    // The command must be read before Refill, which clears the list and deletes the chosen item.
    if (!m_layout.Insert(at, chosen->data(Qt::UserRole).toUInt())) return;
    Refill(static_cast<int>(at));
    emit LayoutChanged(m_layout);
}

void OstrelButtonBarDialog::RemoveSelected()
{
    const int row = m_current->currentRow();
    if (row < 0 || !m_layout.Remove(static_cast<size_t>(row))) return;
    // Keeps the selection on the same row, or on the new last one: removing row 3 of four selects
    // row 2. Removing the only button gives -1, which means no selection.
    Refill(std::min(row, static_cast<int>(m_layout.Items().size()) - 1));
    emit LayoutChanged(m_layout);
}

void OstrelButtonBarDialog::MoveSelected(bool up)
{
    const int row = m_current->currentRow();
    if (row < 0) return;
    // The layout decides whether the move is possible. The method is public, so it cannot rely on
    // the disabled buttons to keep it from the ends of the bar.
    if (!(up ? m_layout.MoveUp(static_cast<size_t>(row)) : m_layout.MoveDown(static_cast<size_t>(row)))) return;
    // The selection follows the moved button, so repeated clicks carry it further.
    Refill(up ? row - 1 : row + 1);
    emit LayoutChanged(m_layout);
}

// Rebuilds both lists, because one change can affect both: a command put on the bar leaves the
// available ones. A currentRow of -1 leaves the bar without a selection.
void OstrelButtonBarDialog::Refill(int currentRow)
{
    m_available->clear();
    for (const uint32_t command : m_layout.Available()) m_available->addItem(OstrelBarItem(command));
    m_available->setCurrentRow(0);
    m_current->clear();
    for (const uint32_t command : m_layout.Items()) m_current->addItem(OstrelBarItem(command));
    m_current->setCurrentRow(currentRow);
    // Needed although row changes also call it: setting a row that is already current, such as -1
    // on an emptied bar, emits nothing.
    UpdateButtons();
}

void OstrelButtonBarDialog::UpdateButtons()
{
    const int row = m_current->currentRow();
    const int count = m_current->count();
    m_add->setEnabled(m_available->currentRow() >= 0);
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    // With three buttons, row 2 cannot move down and row 0 cannot move up; row -1 turns off both
    // moves and Remove.
    m_down->setEnabled(row >= 0 && row + 1 < count);
}
