/*
 * Shows which probe is in use and lets the user change it, with the page object holding the state
 * and this widget mirroring it. WriteFields copies the page's state into the radio buttons and
 * lists; the connected signals carry a user's choice straight back to the page. Filling a list
 * raises the same index signal as a user's choice, so m_filling marks the time when the handlers
 * must ignore it. ShowGrid draws the tip table from whatever grid the page reports at that moment,
 * so it has to run after the page has been told of a change.
 */
#include "app/gui/CTipDatabaseDlgWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/gui/ByteText.h"

namespace {

using TipPage = CTipDatabaseDlg;

}  // namespace

CTipDatabaseDlgWidget::CTipDatabaseDlgWidget(CTipDatabaseDlg& page, PreferenceMessages& messages, QWidget* parent)
    : PreferencePageWidget(page, messages, parent), m_page(page)
{
    setWindowTitle("Hardware Configuration::Probe Configuration");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Add(TipPage::kTypeLabel, new QLabel("Select the probe type used for the measurements:", this)));
    // The two type buttons sit in different frames, where Qt would not make them exclusive by
    // itself, so the group links them. The port buttons share a frame with the second type button;
    // their own group keeps the choice of a port from unchecking the type.
    m_types = new QButtonGroup(this);
    m_ports = new QButtonGroup(this);

    // Two unlabelled frames; the ids sit on the controls, never on a frame,
    // so greying one never greys the other's controls.
    auto* aerotipFrame = new QGroupBox(this);
    auto* aerotip = new QVBoxLayout(aerotipFrame);
    auto* aerotipType = Add(TipPage::kAerotipType, new QRadioButton("Aerotip / Veliq Probe", aerotipFrame));
    m_types->addButton(aerotipType, 0);
    aerotip->addWidget(aerotipType);
    auto* aerotipRow = new QHBoxLayout();
    aerotipRow->addWidget(Add(TipPage::kAerotipLabel, new QLabel("Show tip database of Aerotip:", aerotipFrame)));
    m_aerotips = Add(TipPage::kAerotipList, new QComboBox(aerotipFrame));
    m_aerotips->setMinimumWidth(160);
    aerotipRow->addWidget(m_aerotips);
    aerotipRow->addStretch();
    aerotip->addLayout(aerotipRow);
    m_grid = Add(TipPage::kTipGrid, new QTableWidget(0, 3, aerotipFrame));
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnWidth(0, 60);
    m_grid->setColumnWidth(1, 200);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    aerotip->addWidget(m_grid);
    layout->addWidget(aerotipFrame);

    auto* userFrame = new QGroupBox(this);
    auto* user = new QVBoxLayout(userFrame);
    auto* userRow = new QHBoxLayout();
    auto* userType = Add(TipPage::kUserType, new QRadioButton("User defined probe", userFrame));
    m_types->addButton(userType, 1);
    userRow->addWidget(userType);
    m_userProbes = Add(TipPage::kUserList, new QComboBox(userFrame));
    m_userProbes->setMinimumWidth(160);
    userRow->addWidget(m_userProbes);
    userRow->addStretch();
    user->addLayout(userRow);
    auto* portRow = new QHBoxLayout();
    portRow->addWidget(Add(TipPage::kPortLabel, new QLabel("User defined probe connection:", userFrame)));
    auto* port3 = Add(TipPage::kPort3, new QRadioButton("Port 3", userFrame));
    auto* port4 = Add(TipPage::kPort4, new QRadioButton("Port 4", userFrame));
    m_ports->addButton(port3, 0);
    // The ids are positions, not port numbers: choosing "Port 4" passes 1 to SetPortChoice, and
    // WriteFields looks the button up by the same id.
    m_ports->addButton(port4, 1);
    portRow->addWidget(port3);
    portRow->addWidget(port4);
    portRow->addStretch();
    user->addLayout(portRow);
    layout->addWidget(userFrame);

    // idClicked comes from a click and not from setChecked, so the WriteFields call in here cannot
    // start the handler again.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int type) {
        m_page.SetProbeType(type);
        WriteFields();
        ApplyAccessLevels();
    });
    connect(m_ports, &QButtonGroup::idClicked, this, [this](int choice) { m_page.SetPortChoice(choice); });
    connect(m_aerotips, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling) return;
        m_page.SelectAerotip(index);
        ShowGrid();
    });
    connect(m_userProbes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling) m_page.SelectUserProbe(index);
    });
}

// The reference taken from *page stays good after the move, because moving a unique_ptr leaves the
// object where it is.
CTipDatabaseDlgWidget::CTipDatabaseDlgWidget(std::unique_ptr<CTipDatabaseDlg> page, PreferenceMessages& messages)
    : CTipDatabaseDlgWidget(*page, messages)
{
    m_owned = std::move(page);
}

void CTipDatabaseDlgWidget::OnInitDialog()
{
    m_page.Initialize();
    WriteFields();
}

void CTipDatabaseDlgWidget::WriteFields()
{
    m_filling = true;
    // button() returns null for an id outside the group, so both the type and the port choice must
    // be 0 or 1 here.
    m_types->button(m_page.m_probeType)->setChecked(true);
    m_ports->button(m_page.m_portChoice)->setChecked(true);
    FillPreferenceList(m_aerotips, m_page.m_aerotips, m_page.m_aerotipIndex);
    FillPreferenceList(m_userProbes, m_page.m_userProbes, m_page.m_userProbeIndex);
    m_filling = false;
    // The list handler was silenced during the fill, so the grid has to be drawn explicitly.
    ShowGrid();
}

bool CTipDatabaseDlgWidget::ReadFields()
{
    // The entry a fill selects never reached SelectUserProbe, since m_filling was set. Passing the
    // shown index here covers a user who accepts that entry untouched; it is -1 when the list is
    // empty.
    m_page.StoreUserProbeSelection(m_userProbes->currentIndex());
    return true;
}

void CTipDatabaseDlgWidget::ShowGrid()
{
    const CTipDatabaseDlg::TipGrid& grid = m_page.Grid();
    // clear() drops cells and headings but keeps the table's size, so the column count is set
    // before the labels and the row count before the cells.
    m_grid->clear();
    m_grid->setColumnCount(static_cast<int>(grid.headings.size()));
    QStringList headings;
    for (const std::string& heading : grid.headings) headings << QStringFromBytes(heading);
    m_grid->setHorizontalHeaderLabels(headings);
    const QColor headingColour = grid.headingsGrey ? QColor(192, 192, 192) : QColor(Qt::black);
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        if (QTableWidgetItem* heading = m_grid->horizontalHeaderItem(column)) heading->setForeground(headingColour);
    }
    if (grid.headings.size() == 3) {
        m_grid->setColumnWidth(0, 60);
        m_grid->setColumnWidth(1, 200);
    }
    m_grid->setRowCount(static_cast<int>(grid.rows.size()));
    for (int row = 0; row < static_cast<int>(grid.rows.size()); ++row) {
        for (int column = 0; column < static_cast<int>(grid.rows[row].size()); ++column) {
            auto* cell = new QTableWidgetItem(QStringFromBytes(grid.rows[row][column]));
            cell->setTextAlignment(Qt::AlignCenter);
            // A grid marked missing has its rows drawn in red, whatever text they hold.
            if (grid.missing) cell->setForeground(QColor(192, 0, 0));
            m_grid->setItem(row, column, cell);
        }
    }
}
