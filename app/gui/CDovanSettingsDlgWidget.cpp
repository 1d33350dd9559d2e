/*
 * Puts the bar settings and a camera's check results on screen and hands the user's actions to the
 * page object, which holds the data and reports failures as a code with a message. On opening, the
 * page is initialised, WriteFields copies it into the controls and ShowResults fills the grid.
 * Bar, serial number and camera choices reach the page as they are made, whereas the typed length
 * is read only by ReadFields, on leaving the page or before a report. While m_filling is set,
 * index changes of the two lists are not passed on.
 */
#include "app/gui/CDovanSettingsDlgWidget.h"

#include <algorithm>
#include <array>

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/gui/ByteText.h"
#include "app/gui/VornFloatEdit.h"

namespace {

using DovanPage = CDovanSettingsDlg;

// Widths of the results grid's columns at a scale of 1: every column, and
// the initial deviations' wider one; the positions' column takes the rest.
constexpr int kGridColumnWidth = 100;
constexpr int kGridDeviationColumnWidth = 120;
// 120 + 2 * 100 = 320, the part of the grid's width that LayoutResultsGrid keeps back before
// column 0 gets the rest.
constexpr int kGridFixedColumnsWidth = kGridDeviationColumnWidth + 2 * kGridColumnWidth;
constexpr int kGridRowHeight = 20;
// The narrowest the grid's text may become to fit its headings.
constexpr int kGridSmallestTextPixels = 8;

// The page's font, made smaller until every heading fits its column with
// the header's margins: the columns keep their widths whatever the font.
QFont GridFont(const QHeaderView& header, const std::array<int, 4>& widths)
{
    // Starts from the header's own font and returns it unchanged when the headings already fit.
    QFont font = header.font();
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const auto fits = [&](const QFont& candidate) {
        const QFontMetrics metrics(candidate);
        for (size_t column = 0; column < widths.size(); ++column) {
            const QString heading = QString::fromLatin1(DovanPage::GridHeadings()[column]);
            // The positions' column comes in with width 0, so its empty heading must be skipped:
            // the margins alone would exceed 0 and no font would ever fit.
            if (!heading.isEmpty() && metrics.horizontalAdvance(heading) + margins > widths[column]) return false;
        }
        return true;
    };
    // QFontInfo gives the real pixel size even when the font was set in points. Each round tries
    // the current size and goes one pixel down: a font of 11 that fits at 9 is set to 10, then 9,
    // and stays there. At 8 the loop ends even if a heading is still too wide.
    for (int pixels = QFontInfo(font).pixelSize(); pixels > kGridSmallestTextPixels && !fits(font); --pixels) {
        font.setPixelSize(pixels - 1);
    }
    return font;
}

}  // namespace

CDovanSettingsDlgWidget::CDovanSettingsDlgWidget(CDovanSettingsDlg& page, PreferenceMessages& messages, double scale,
                                                 QWidget* parent)
    : PreferencePageWidget(page, messages, parent), m_page(page), m_scale(scale)
{
    setWindowTitle("Dovan");
    chooseReportFile = [this](const QString& name) {
        return QFileDialog::getSaveFileName(this, QString(), name,
                                            "HTML Files (*.htm);;Text Files (*.TXT);;All Files (*)");
    };
    auto* layout = new QGridLayout(this);
    auto* bars = new QButtonGroup(this);
    auto* standard = Add(DovanPage::kStandardBar, new QRadioButton("standard Dovan bar nominal length:", this));
    auto* led = Add(DovanPage::kLedBar, new QRadioButton("Dovan LED bar serial number:", this));
    // The ids 0 and 1 are the values that idClicked passes to SetBarChoice, and WriteFields reads
    // 1 back as the LED bar, so they must stay in step with m_barChoice.
    bars->addButton(standard, 0);
    bars->addButton(led, 1);
    auto* length = Add(DovanPage::kNominalLength, new VornFloatEdit(this));
    length->SetDecimals(3);
    layout->addWidget(standard, 0, 0);
    layout->addWidget(length, 0, 1);
    layout->addWidget(Add(DovanPage::kMillimetres, new QLabel("mm", this)), 0, 2);
    layout->addWidget(led, 1, 0);
    m_serials = Add(DovanPage::kSerialList, new QComboBox(this));
    layout->addWidget(m_serials, 1, 1);
    auto* browse = Add(DovanPage::kBrowse, new QPushButton("Browse...", this));
    layout->addWidget(browse, 1, 2);
    // A title rather than a frame: greying it must not grey the controls below.
    auto* title = Add(DovanPage::kCompensationGroup, new QLabel("<b>Dovan Compensation</b>", this));
    layout->addWidget(title, 2, 0, 1, 3);
    layout->addWidget(Add(DovanPage::kCameraLabel, new QLabel("show results for camera:", this)), 3, 0);
    m_cameras = Add(DovanPage::kCameraList, new QComboBox(this));
    layout->addWidget(m_cameras, 3, 1);
    auto* reset = Add(DovanPage::kReset, new QPushButton("Reset", this));
    layout->addWidget(reset, 3, 2);
    m_grid = Add(DovanPage::kResultsGrid, new QTableWidget(0, 4, this));
    QStringList headings;
    for (const char* heading : DovanPage::GridHeadings()) headings << heading;
    m_grid->setHorizontalHeaderLabels(headings);
    m_grid->verticalHeader()->hide();
    // Fixed sections without a stretched last one leave the widths to LayoutResultsGrid: the user
    // cannot drag them and Qt does not widen the last column.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setDefaultSectionSize(Scaled(kGridColumnWidth));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The positions' column has an empty heading and the rest of the width.
    const QFont gridFont = GridFont(*m_grid->horizontalHeader(),
                                    {0, Scaled(kGridDeviationColumnWidth), Scaled(kGridColumnWidth),
                                     Scaled(kGridColumnWidth)});
    m_grid->verticalHeader()->setDefaultSectionSize(Scaled(kGridRowHeight));
    m_grid->setFont(gridFont);
    m_grid->horizontalHeader()->setFont(gridFont);
    // LayoutResultsGrid is not called from this constructor; the viewport's resize events, caught
    // by this filter, are what set the column widths.
    m_grid->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 4, 0, 1, 3);
    layout->addWidget(Add(DovanPage::kResultLine, new QLabel(this)), 5, 0, 1, 2);
    auto* report = Add(DovanPage::kReport, new QPushButton("Report...", this));
    layout->addWidget(report, 5, 2);
    layout->setColumnStretch(1, 1);

    // idClicked comes from clicks and not from setChecked, so WriteFields can check a button
    // without this handler running.
    connect(bars, &QButtonGroup::idClicked, this, [this](int choice) {
        m_page.SetBarChoice(choice);
        ApplyAccessLevels();
    });
    connect(m_serials, &QComboBox::currentIndexChanged, this, [this](int index) {
        // currentIndexChanged also fires when code changes the list; without the test, a refill
        // would reach the page as a selection.
        if (!m_filling) m_page.SelectSerialNumber(index);
    });
    connect(m_cameras, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling) return;
        // The page must switch cameras first, because the result line, the grid and the control
        // states are all read from it afterwards.
        m_page.SelectCamera(index);
        ShowResults();
        ApplyAccessLevels();
    });
    connect(browse, &QPushButton::clicked, this, &CDovanSettingsDlgWidget::Browse);
    connect(reset, &QPushButton::clicked, this, &CDovanSettingsDlgWidget::Reset);
    connect(report, &QPushButton::clicked, this, &CDovanSettingsDlgWidget::Report);
}

CDovanSettingsDlgWidget::CDovanSettingsDlgWidget(std::unique_ptr<CDovanSettingsDlg> page,
                                                 PreferenceMessages& messages, double scale)
    : CDovanSettingsDlgWidget(*page, messages, scale)
{
    // The delegated constructor has already bound m_page to the object. Moving the pointer does
    // not move the object, so the reference stays good.
    m_owned = std::move(page);
}

void CDovanSettingsDlgWidget::OnInitDialog()
{
    std::string message;
    // A failed Initialize is shown but does not stop the opening: the fields are then filled with
    // whatever the page holds.
    if (m_page.Initialize(message) != 0) Messages().ShowWarning(BoxParent(), QStringFromBytes(message));
    WriteFields();
}

void CDovanSettingsDlgWidget::WriteFields()
{
    m_filling = true;
    Radio(m_page.m_barChoice == 1 ? DovanPage::kLedBar : DovanPage::kStandardBar)->setChecked(true);
    // Three decimals, as the field's SetDecimals(3) allows: 1200 is shown as "1200.000".
    Edit(DovanPage::kNominalLength)->setText(QString::fromStdString(DecimalFieldText(m_page.m_nominalLength, 3)));
    FillPreferenceList(m_serials, m_page.m_serialNumbers, m_page.m_serialIndex);
    FillPreferenceList(m_cameras, m_page.m_cameras, m_page.m_cameraIndex);
    m_filling = false;
    ShowResults();
}

bool CDovanSettingsDlgWidget::ReadFields()
{
    std::string message;
    // The length is the one value still to be fetched from a control, since the other choices went
    // to the page by their signals. A refused text gives a warning and false, which callers take
    // as an order to stop.
    if (m_page.SetNominalLengthText(Edit(DovanPage::kNominalLength)->text().toStdString(), message) == 0) return true;
    Messages().ShowWarning(BoxParent(), QString::fromStdString(message));
    return false;
}

bool CDovanSettingsDlgWidget::OnKillActive()
{
    // The length is checked first and ends the method when refused, so one attempt to leave shows
    // one box even if the serial number is missing too.
    if (!ReadFields()) return false;
    std::string message;
    if (m_page.CheckLedBarSerialNumber(message) == 0) return true;
    Messages().ShowWarning(BoxParent(), QStringFromBytes(message));
    return false;
}

void CDovanSettingsDlgWidget::ShowResults()
{
    // The page's text breaks its lines with CR LF; the label gets plain line feeds.
    Label(DovanPage::kResultLine)->setText(QStringFromBytes(m_page.m_resultLine).replace("\r\n", "\n"));
    const auto& rows = m_page.GridRows();
    // Drops surplus rows when the new camera has fewer results; with no results the grid is left
    // empty.
    m_grid->setRowCount(static_cast<int>(rows.size()));
    const QColor colour = m_page.GridGreyed() ? QColor(192, 192, 192) : QColor(Qt::black);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < 4; ++column) {
            auto* cell = new QTableWidgetItem(QStringFromBytes(rows[row][column]));
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setForeground(colour);
            // The table takes ownership of the cell and deletes the one it replaces, so refilling
            // the grid needs no clean-up here.
            m_grid->setItem(row, column, cell);
        }
    }
}

int CDovanSettingsDlgWidget::Scaled(int width) const
{
    // Rounds down: 100 at a scale of 1.255 gives 125.
    return static_cast<int>(width * m_scale);
}

void CDovanSettingsDlgWidget::LayoutResultsGrid()
{
    // A viewport narrower than the fixed columns gives 0 instead of a negative width. At a scale
    // of 1.5 and a viewport of 800, column 0 gets 800 - 480 = 320. Scaling the sum of 320 at once
    // never gives less than the three columns scaled one by one, so rounding cannot push them past
    // the edge.
    m_grid->setColumnWidth(0, std::max(0, m_grid->viewport()->width() - Scaled(kGridFixedColumnsWidth)));
    m_grid->setColumnWidth(1, Scaled(kGridDeviationColumnWidth));
    m_grid->setColumnWidth(2, Scaled(kGridColumnWidth));
    m_grid->setColumnWidth(3, Scaled(kGridColumnWidth));
}

bool CDovanSettingsDlgWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's client area changes with the page and with its scroll bar.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize) LayoutResultsGrid();
    return PreferencePageWidget::eventFilter(watched, event);
}

void CDovanSettingsDlgWidget::AfterAccessApplied()
{
    for (const auto& [id, enabled] : m_page.ControlStates()) {
        // Works both ways: a control the page reports as enabled is enabled here whatever its
        // state was before. Ids without a control on this widget are passed over.
        if (QWidget* control = Control(id)) control->setEnabled(enabled);
    }
}

void CDovanSettingsDlgWidget::Browse()
{
    const QString chosen = Messages().ChooseOpenFile(this, QString(), "Calibration Files (*.probe *.PROBE);;All Files (*)");
    if (chosen.isEmpty()) return;
    std::string message;
    // On failure the list is left as it was, so the earlier selection stays both on screen and in
    // the page.
    if (m_page.ImportBarFile(chosen.toStdString(), message) != 0) {
        Messages().ShowWarning(BoxParent(), QStringFromBytes(message));
        return;
    }
    // The import changes the page's serial numbers and index, so the list is rebuilt from them;
    // the flag keeps the rebuild from being sent back as a choice.
    m_filling = true;
    FillPreferenceList(m_serials, m_page.m_serialNumbers, m_page.m_serialIndex);
    m_filling = false;
}

void CDovanSettingsDlgWidget::Report()
{
    // Takes the typed length into the page before the report is written, and a refused length
    // stops here, before the user is asked for a file.
    if (!ReadFields()) return;
    QString path = chooseReportFile(QStringFromBytes(m_page.DefaultReportName()));
    if (path.isEmpty()) return;
    // Only a name without a suffix is extended: "report" becomes "report.htm", while "report.TXT"
    // is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += ".htm";
    std::string message;
    if (m_page.WriteReport(path.toStdString(), message) != 0) {
        Messages().ShowWarning(BoxParent(), QStringFromBytes(message));
    }
}

void CDovanSettingsDlgWidget::Reset()
{
    std::string message;
    // When the reset fails, the old results and control states stay, so the button can be used
    // again; only a success redraws them.
    if (m_page.ResetCompensation(message) != 0) {
        Messages().ShowWarning(BoxParent(), QStringFromBytes(message));
        return;
    }
    ShowResults();
    ApplyAccessLevels();
}
