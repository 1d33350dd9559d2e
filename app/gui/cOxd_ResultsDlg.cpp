/*
 * Shows the results of a reference check in a modeless dialog and reports the user's decision
 * once. The constructor builds the OxdResultsTable first, then fills labels, grid and buttons from
 * it; the table decides the texts, the colours, the first ticks and whether OK is allowed. Only
 * the ticks travel back, from the grid to the table on Retry. OK, Cancel, Retry, the close box and
 * Stop meet in End, which keeps the first result code, hides the window and emits Finished.
 * Writing a report leaves the dialog running.
 */
#include "app/gui/cOxd_ResultsDlg.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/gui/ByteText.h"
#include "app/gui/StatusColourQt.h"

namespace {

// The grid's column order, which the heading texts in FillGrid follow; kColumns is the count.
// Position must stay first, because the width loops start at kTolerance to skip it.
enum Column { kPosition, kTolerance, kBefore, kAfter, kRepeat, kColumns };

std::string DateOrNow(std::string date)
{
    if (!date.empty()) return date;
    // The month by name, as the user's locale writes it; no seconds.
    return QLocale::system().toString(QDateTime::currentDateTime(), "MMMM dd', 'yyyy' 'hh':'mm").toLatin1().toStdString();
}

// The item has no owner until setItem hands it to the grid. With ItemIsEnabled alone the user can
// neither edit nor select it.
QTableWidgetItem* Cell(const std::string& text)
{
    auto* item = new QTableWidgetItem(QStringFromBytes(text));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// The deviation in a coloured cell stays readable on a dark colour.
void ColourCell(QTableWidgetItem& item, StatusColour colour)
{
    item.setBackground(ToQColor(colour));
    // The weights add up to 1000, so the result stays on the 0 to 255 scale of the colour parts.
    // Red 200 alone gives 59800 / 1000 = 59, below 128, and so white text.
    const int brightness = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    item.setForeground(brightness < 128 ? Qt::white : Qt::black);
}

}  // namespace

cOxd_ResultsDlg::cOxd_ResultsDlg(OxdResultsInput input, double scale, std::string date, QWidget* parent)
    : QDialog(parent), m_table(std::move(input), DateOrNow(std::move(date)))
{
    setWindowTitle("Dovan");
    auto* layout = new QVBoxLayout(this);
    for (const std::string& text : m_table.HeaderTexts()) layout->addWidget(new QLabel(QStringFromBytes(text), this));

    auto* results = new QGroupBox("Results", this);
    auto* resultsLayout = new QVBoxLayout(results);
    auto* summary = new QLabel(QStringFromBytes(m_table.Summary()), results);
    resultsLayout->addWidget(summary);
    m_grid = new QTableWidget(results);
    resultsLayout->addWidget(m_grid);
    layout->addWidget(results, 1);

    m_ok = new QPushButton("OK", this);
    m_cancel = new QPushButton("Cancel", this);
    m_retry = new QPushButton("Retry", this);
    m_report = new QPushButton("Report...", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_report);
    buttons->addStretch(1);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    m_ok->setEnabled(m_table.AllWithinTolerance());
    // Buttons in a QDialog are auto-default unless told otherwise; without these four lines Enter
    // could press one and end the check by accident.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_retry->setAutoDefault(false);
    m_report->setAutoDefault(false);

    FillGrid(scale);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { End(OxdResultsTable::kCancel); });
    connect(m_retry, &QPushButton::clicked, this, [this] { OnRetry(); });
    connect(m_report, &QPushButton::clicked, this, [this] { OnReport(); });
}

// The scale reaches only the column widths; the font and the row height are fixed in pixels.
void cOxd_ResultsDlg::FillGrid(double scale)
{
    QFont font("Arial");
    font.setPixelSize(15);
    font.setBold(true);
    m_grid->setFont(font);
    m_grid->setColumnCount(kColumns);
    m_grid->setHorizontalHeaderLabels({"Position", "Tolerance (mm)", "Dev. before", "Dev. after", "Repeat"});
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    const std::vector<OxdResultsGridRow>& rows = m_table.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const OxdResultsGridRow& row = rows[static_cast<size_t>(i)];
        m_grid->setItem(i, kPosition, Cell(row.position));
        m_grid->setItem(i, kTolerance, Cell(row.tolerance));
        QTableWidgetItem* before = Cell(row.deviationBefore);
        ColourCell(*before, row.beforeColour);
        m_grid->setItem(i, kBefore, before);
        QTableWidgetItem* after = Cell(row.deviationAfter);
        ColourCell(*after, row.afterColour);
        m_grid->setItem(i, kAfter, after);
        // The tick lives in this item's check state, which OnRetry reads back. Its first value
        // comes from the table, and the user can change it only because of ItemIsUserCheckable.
        auto* repeat = new QTableWidgetItem;
        repeat->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        repeat->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(i, kRepeat, repeat);
    }
    // The tolerance column is the wider one; no heading is ever cut.
    QHeaderView* header = m_grid->horizontalHeader();
    for (int column = kTolerance; column < kColumns; ++column) {
        const int width = static_cast<int>((column == kTolerance ? 120 : 100) * scale);
        m_grid->setColumnWidth(column, std::max(width, header->sectionSizeHint(column)));
    }
    // Position takes whatever width the others leave, so the minimum below reserves 150 scaled
    // pixels for it. At scale 1.0, with no heading needing more, that is 150 + 120 + 3 * 100 = 570
    // pixels plus the frame on both sides.
    header->setSectionResizeMode(kPosition, QHeaderView::Stretch);
    int total = 2 * m_grid->frameWidth() + static_cast<int>(150 * scale);
    for (int column = kTolerance; column < kColumns; ++column) total += m_grid->columnWidth(column);
    m_grid->setMinimumWidth(total);
}

void cOxd_ResultsDlg::Start()
{
    // The size has to be settled first, since the centring below works from it. With no primary
    // screen the window is shown without being centred.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
}

void cOxd_ResultsDlg::Stop()
{
    End(OxdResultsTable::kStopped);
}

// QDialog's close event and Escape both arrive here. The base version is not called, so Finished
// stays the one signal of the end; End hides the window, without which QDialog would refuse the
// close.
void cOxd_ResultsDlg::reject()
{
    End(OxdResultsTable::kCancel);
}

void cOxd_ResultsDlg::OnOk()
{
    // A second guard beside the disabled button: kOk is not reported while a deviation is out of
    // tolerance.
    if (!m_table.AllWithinTolerance()) return;
    End(OxdResultsTable::kOk);
}

void cOxd_ResultsDlg::OnRetry()
{
    // One tick per row, in the order of the table's rows. FillGrid gave each row a repeat item, so
    // item() is not null here.
    std::vector<bool> ticks;
    for (int i = 0; i < m_grid->rowCount(); ++i) ticks.push_back(m_grid->item(i, kRepeat)->checkState() == Qt::Checked);
    // Retry fills m_repeat before End emits Finished, so a slot can read Repeat() at once. The
    // list may be empty on kRetry, when a position without a row is what needs repeating.
    if (m_table.Retry(ticks, &m_repeat) == OxdResultsTable::kRetry) {
        End(OxdResultsTable::kRetry);
        return;
    }
    // open() returns at once instead of running an event loop of its own as exec() would. The
    // dialog goes on unended, and the box deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Information, "Dovan", kOxdNoPositionsToRepeat, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void cOxd_ResultsDlg::OnReport()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QString(), QStringFromBytes(m_table.ReportFileName()),
        "HTML Files (*.htm);;Text Files (*.TXT);;All Files (*.*)");
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty()) return;
    QString chosen = path;
    // A name typed without a suffix gets one: "check" becomes "check.htm", while "check.txt" stays
    // as it is. The warning below names the completed path.
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += ".htm";
    if (!m_table.WriteReport(chosen.toLocal8Bit().toStdString())) {
        QMessageBox::warning(this, "Dovan", "The report could not be written to " + chosen + ".");
    }
}

void cOxd_ResultsDlg::End(int result)
{
    // Zero means still running, so a result code must not be 0. Whatever comes after the first
    // end, such as a Stop after OK, changes nothing and emits nothing.
    if (m_result != 0) return;
    m_result = result;
    hide();
    // Emitted last, so that a slot finds the result code set and the window hidden, and may
    // schedule the dialog's deletion.
    emit Finished(result);
}
