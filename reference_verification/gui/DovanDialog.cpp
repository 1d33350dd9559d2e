/*
 * Runs the window of a bar check: it shows the position to measure or its result on the left and
 * the collected results on the right. Initialise must succeed first; it loads the settings and the
 * camera constants, creates the DovanProcedure that holds the state of the check, and starts the
 * link intake last. Samples and peer messages are posted to the dialog's own thread, change the
 * procedure there, and Refresh redraws from it where needed. OK writes the result files, then the
 * TPC file, then the settings. Once m_finished is set, calls still in the queue do nothing to the
 * check.
 */
#include "reference_verification/gui/DovanDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "reference/CameraModel.h"
#include "reference/DovanResults.h"
#include "reference_verification/CExecImageVersion.h"
#include "reference_verification/DovanEvaluation.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/DovanResultFiles.h"
#include "reference_verification/DovanSettingsFile.h"
#include "reference_verification/ZCameraParamSettings.h"

namespace {

// Rows 0 and 1 show the position to measure and rows 2 to 5 its result; LayoutGrids hides one
// group or the other.
constexpr int kCurrentRows = 6;
constexpr int kCurrentColumns = 3;
// The evaluated position (rows 3 and 4) stands in a box of black lines,
// each cell carrying its share of them.
constexpr int kBoxLine = 2;   // pixels
// Single bits, so that a cell can carry several sides at once.
enum BoxSide : int { kBoxLeft = 1, kBoxTop = 2, kBoxRight = 4, kBoxBottom = 8 };

// Each line between two cells belongs to one of them only, or it would be drawn twice as thick.
// Row 3 draws the line it shares with row 4, and a cell's left line is its neighbour's right one,
// so only column 0 adds a left side. Cell (4, 1) thus gets right and bottom, 4 | 8 = 12.
int BoxSidesOf(int row, int column)
{
    if (row == 3) return column == 0 ? kBoxLeft | kBoxTop | kBoxRight | kBoxBottom : kBoxTop | kBoxRight | kBoxBottom;
    if (row == 4) return column == 0 ? kBoxLeft | kBoxRight | kBoxBottom : kBoxRight | kBoxBottom;
    return 0;
}

class BoxedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell itself comes first; its background would otherwise cover the lines.
        QStyledItemDelegate::paint(painter, option, index);
        const int sides = BoxSidesOf(index.row(), index.column());
        const QRect cell = option.rect;
        if (sides & kBoxLeft) painter->fillRect(cell.left(), cell.top(), kBoxLine, cell.height(), Qt::black);
        if (sides & kBoxTop) painter->fillRect(cell.left(), cell.top(), cell.width(), kBoxLine, Qt::black);
        // QRect::right() is the last pixel inside the cell, hence the + 1. A cell from 0 with a
        // width of 95 has right() = 94, and the line fills pixels 93 and 94. The bottom line is
        // reckoned the same way.
        if (sides & kBoxRight) painter->fillRect(cell.right() + 1 - kBoxLine, cell.top(), kBoxLine, cell.height(), Qt::black);
        if (sides & kBoxBottom) painter->fillRect(cell.left(), cell.bottom() + 1 - kBoxLine, cell.width(), kBoxLine, Qt::black);
    }
};

// A results cell's text colour while it is selected (a QColor).
constexpr int kHighlightedTextRole = Qt::UserRole + 1;
const QColor kSelectedBackground(230, 230, 230);

// A selected results cell keeps the meaning of its colour: its own
// highlighted text colour on light grey, never the style's selection colours.
class ResultsCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected)) return;
        // Without the selected state the base class paints the cell as an ordinary one. It then
        // takes its colours from backgroundBrush and QPalette::Text, which is why those two are
        // set below and not the palette's highlight roles. Dropping the focus state also keeps the
        // focus frame away.
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        option->backgroundBrush = kSelectedBackground;
        const QVariant highlighted = index.data(kHighlightedTextRole);
        if (highlighted.canConvert<QColor>()) option->palette.setColor(QPalette::Text, highlighted.value<QColor>());
    }
};

// Rounded up, so that three such columns leave no bare strip at the right: a width of 100 gives
// 34, and 3 * 34 = 102 covers it. The last column may run up to two pixels out of sight.
int CeilThird(int width)
{
    return (width + 2) / 3;
}

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7; higher bits are ignored. 0xF01E1E
// gives (240, 30, 30).
QColor FromRgb(uint32_t rgb)
{
    return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

QFont BoldArial(int pixels)
{
    QFont font("Arial");
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// Each byte becomes one character (Latin-1), so no byte sequence is invalid. Text in UTF-8 needs
// QString::fromStdString instead. The length is passed along, so a zero byte does not end the
// text.
QString FromBytes(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// What the thread's error tree says went wrong, after a blank line, as every
// box of the system shows a tree: the installation's message of its codes
// with their values filled in, then the codes. Nothing when the failing step
// recorded no error (ForgetEarlierErrors before it).
QString FailureReason()
{
    ZErrorHandler* errors = GetThreadErrorHandler();
    if (errors->GetErrorCode() == 0) return {};
    return "\n\n" + FromBytes(errors->GetUserMessage(-1));
}

// Sets the root code to 0, which FailureReason takes as "no error". Call it right before a step
// whose failure will be shown, or the box may give the reason of an earlier one.
void ForgetEarlierErrors()
{
    GetThreadErrorHandler()->SetRootError(0, {});
}

// The item of a cell, made on first use.
QTableWidgetItem* Cell(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;   // the table takes it
        // Setting the flags without ItemIsEditable keeps the user from typing into the cell.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    }
    return item;
}

// Sets text, font and alignment only; colours, decoration and other data stay as they were on the
// item, so a caller that changes those must also set them back. No pixel size is recorded here,
// and FitCellFonts therefore passes over cells that were filled only through this overload.
void SetCell(QTableWidget* table, int row, int column, const QString& text, const QFont& font,
             Qt::Alignment alignment = Qt::AlignCenter)
{
    QTableWidgetItem* item = Cell(table, row, column);
    item->setText(text);
    item->setFont(font);
    item->setTextAlignment(alignment);
}

// The pixel size a cell of the current table was given (FitCellFonts draws
// it smaller where its cell is too small for it).
constexpr int kDovanCellPixelsRole = Qt::UserRole + 1;
// The smallest text a fitted cell draws, however small its cell.
constexpr int kDovanSmallestCellPixels = 6;

void SetCell(QTableWidget* table, int row, int column, const QString& text, int fontPixels,
             Qt::Alignment alignment = Qt::AlignCenter)
{
    SetCell(table, row, column, text, BoldArial(fontPixels), alignment);
    // Recorded so that FitCellFonts can start from the wanted size again each time. The role has
    // the same number as kHighlightedTextRole; the two do not clash because this one is set on the
    // current table's cells and the other on the results table's.
    Cell(table, row, column)->setData(kDovanCellPixelsRole, fontPixels);
}

// Whether a cell's text, drawn as the table draws it (wrapped where the
// table wraps words), fits the part of the cell the table shows: a word no
// wider than the cell, wrapped lines no higher than it.
bool CellTextFits(const QTableWidget& table, const QModelIndex& index, const QRect& cell)
{
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.rect = cell;
    option.font = table.font();
    option.decorationSize = table.iconSize().isValid() ? table.iconSize() : QSize(16, 16);
    option.features = QStyleOptionViewItem::HasDisplay;
    if (table.wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
    if (!index.data(Qt::DecorationRole).isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
    // Only the part inside the viewport counts, as a column may reach past its edge. A cell from
    // 400 to 601 in a viewport 600 wide shows 200 pixels, not 202.
    const int shown = std::min(cell.right() + 1, table.viewport()->width()) - std::max(cell.left(), 0);
    if (table.itemDelegateForIndex(index)->sizeHint(option, index).width() > shown) return false;
    if (!table.wordWrap()) return true;
    // One line may stand a few pixels higher than its row (the descent of a
    // large font), as it does in every table; wrapped lines may not.
    const QFontMetrics metrics(qvariant_cast<QFont>(index.data(Qt::FontRole)));
    // The space an item view's style leaves on either side of a text. It has to match what the
    // delegate uses when painting, or the lines would be wrapped here at other words than on the
    // screen.
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    int width = cell.width() - 2 * margin;
    if (option.features & QStyleOptionViewItem::HasDecoration) width -= option.decorationSize.width() + 2 * margin;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The height of 100000 is as good as unlimited: the text wraps by width alone and the result
    // is the height it really needs.
    const int high = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height();
    // The first test lets a single line pass whatever the row's height; the second applies to text
    // that was wrapped into several lines.
    return high <= metrics.height() || high <= cell.height();
}

// Each text of the table drawn at the size it was given, or as much smaller
// as its cell needs in the face the machine gives for Arial: the cells'
// sizes follow the table's, and a face that runs wider or higher than Arial
// (DejaVu Sans, for one) must not cut a heading or the leading digits of a
// value.
void FitCellFonts(QTableWidget* table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem* item = table->item(row, column);
            if (item == nullptr || !item->data(kDovanCellPixelsRole).isValid()) continue;
            // Starts from the recorded size and not from the font the item has now, so that a text
            // that was shrunk grows back when the table gets larger.
            QFont font = BoldArial(item->data(kDovanCellPixelsRole).toInt());
            item->setFont(font);
            const QModelIndex index = table->model()->index(row, column);
            const QRect cell = table->visualRect(index);
            // A cell in a hidden row has no area to fit into. It keeps its full size until
            // LayoutGrids shows the row and calls this again.
            if (item->text().isEmpty() || cell.isEmpty()) continue;
            // The font is set on the item at each step because CellTextFits reads it back through
            // the index. The lower limit ends the loop even when the text does not fit at all.
            while (font.pixelSize() > kDovanSmallestCellPixels && !CellTextFits(*table, index, cell)) {
                font.setPixelSize(font.pixelSize() - 1);
                item->setFont(font);
            }
        }
    }
}

// The results table's one font, of its cells and its headings: bold Arial
// whose lines (ascent and descent) are 15 pixels high, so that they stand in
// rows of 20. Arial's headings fit the columns of 140 pixels in it; a face
// that stands in for Arial and runs wider is made as much smaller as the
// widest heading needs (DejaVu Sans, for one, needs 149 pixels at that
// height).
constexpr int kResultsLineHeight = 15;
constexpr int kResultsRowHeight = 20;
constexpr int kResultsColumnWidth = 140;

// Starts at 15 pixels and goes down until ascent plus descent are no more than 15. The pixel size
// of a font is usually less than its line height, so the result tends to lie below 15; the limit
// of 1 keeps the size valid.
QFont ResultsFont()
{
    QFont font = BoldArial(kResultsLineHeight);
    while (font.pixelSize() > 1 && QFontMetrics(font).height() > kResultsLineHeight)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// One size for all headings, set by the widest of them. The style's margin is taken off both sides
// of the column: with a margin of 4 pixels, 132 of the 140 remain for the text. The size does not
// go below 6, even if a heading is still too wide then.
QFont ResultsHeadingFont(const QHeaderView& header, const QStringList& headings)
{
    QFont font = ResultsFont();
    QStyleOptionHeader option;
    option.initFrom(&header);
    const int room = kResultsColumnWidth - 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    const auto widest = [&headings](const QFont& shown) {
        int width = 0;
        for (const QString& heading : headings) width = std::max(width, QFontMetrics(shown).horizontalAdvance(heading));
        return width;
    };
    while (font.pixelSize() > 6 && widest(font) > room) font.setPixelSize(font.pixelSize() - 1);
    return font;
}

}  // namespace

// Only the widgets are made here. m_procedure stays empty until Initialise has loaded its files,
// which is why Refresh, LayoutGrids, accept and the queued handlers that use it test for it.
DovanDialog::DovanDialog(DovanDialogOptions options, QWidget* parent) : QDialog(parent), m_options(std::move(options))
{
    setWindowTitle("Dovan");
    BuildWindow();
}

// The intake was given a reference to this dialog, so it is stopped before any member goes away.
// After accept or reject this is a second Stop, which the intake has to bear.
DovanDialog::~DovanDialog()
{
    if (m_intake) m_intake->Stop();
}

std::string DovanDialog::ProgramPath(const std::string& path) const
{
    return ResolveProgramPath(path, m_options.programFolder);
}

// A showMessage function in the options takes the place of the box, so that nothing waits for a
// user. The box itself runs an event loop: queued samples and peer messages may be handled while
// it is open, before this method returns.
void DovanDialog::ShowMessage(const QString& text)
{
    if (m_options.showMessage) {
        m_options.showMessage(text);
    } else {
        QMessageBox::warning(this, "Dovan", text);
    }
}

void DovanDialog::BuildWindow()
{
    m_orientationLabel = new QLabel(tr("Change Camera Orientation"), this);
    m_orientationButton = new QToolButton(this);
    m_orientationButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_orientationButton->setIconSize(QSize(32, 32));
    m_orientationButton->setToolTip(tr("Turn the camera by a quarter"));
    auto* aboutButton = new QToolButton(this);
    aboutButton->setText("?");
    aboutButton->setToolTip(tr("About Dovan..."));

    m_currentTable = new QTableWidget(kCurrentRows, kCurrentColumns, this);
    m_resultsTable = new QTableWidget(0, 4, this);
    m_backButton = new QPushButton(tr("< Back"), this);
    m_nextButton = new QPushButton(tr("Next >"), this);
    m_deleteButton = new QPushButton(tr("Delete position"), this);
    m_okButton = new QPushButton(tr("OK"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter can press such a
    // button. Without these two lines Enter could end the check.
    m_okButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_orientationLabel);
    top->addWidget(m_orientationButton);
    top->addStretch();
    top->addWidget(aboutButton);
    auto* tables = new QHBoxLayout;
    tables->addWidget(m_currentTable, 1);
    tables->addWidget(m_resultsTable, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_nextButton);
    buttons->addStretch();
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(tables, 1);
    layout->addLayout(buttons);
    resize(1240, 580);

    connect(m_nextButton, &QPushButton::clicked, this, &DovanDialog::OnNext);
    connect(m_backButton, &QPushButton::clicked, this, &DovanDialog::OnBack);
    connect(m_deleteButton, &QPushButton::clicked, this, &DovanDialog::OnDeletePosition);
    connect(m_orientationButton, &QToolButton::clicked, this, &DovanDialog::OnChangeOrientation);
    connect(aboutButton, &QToolButton::clicked, this, &DovanDialog::ShowAbout);
    connect(m_okButton, &QPushButton::clicked, this, &DovanDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &DovanDialog::reject);
}

// Returns false after showing a message when a file cannot be loaded; there is no procedure then
// and the dialog is not fit to be run. The order counts: the procedure needs the settings and the
// camera constants, the tables need the procedure and the previews, and the link comes last
// because its samples need all of them.
bool DovanDialog::Initialise()
{
    const CExecImageVersion version;
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    // Without version information the title stays "Dovan", as the constructor set it.
    if (version.GetFileVersion(major, minor, build, revision)) {
        const std::string product = version.GetProductName().empty() ? "Dovan" : version.GetProductName();
        setWindowTitle(QString("%1 v%2.%3").arg(FromBytes(product)).arg(major).arg(minor));
    }
    const DovanCommandLine& commandLine = m_options.commandLine;
    m_settingsPath = ProgramPath(commandLine.settingsPath.empty() ? kDovanSettingsFile : commandLine.settingsPath);
    if (!LoadDovanSettings(m_settingsPath, m_settings)) {
        ShowMessage(tr("Could not load the Dovan settings file"));
        return false;
    }
    const std::string tpcPath = ProgramPath(commandLine.tpcPath);
    if (tpcPath.empty() || !ReadTPCParameters(tpcPath, m_model, m_h, m_tgAlfa0)) {
        ShowMessage(tr("Could not load the TPC file %1.").arg(FromBytes(commandLine.tpcPath)));
        return false;
    }
    const std::string parametersPath = ProgramPath(kCameraParamsFile);
    // Must follow ReadTPCParameters, which fills m_h and m_tgAlfa0 too: the values for this
    // camera's serial are the ones that have to remain. A serial of 1234 is looked up by its index
    // 234.
    if (LoadCameraParameters(parametersPath, commandLine.cameraSerial, m_h, m_tgAlfa0) != 0) {
        DebugLine(GetThreadErrorHandler()->GetUserMessage(-1) + "\n");
        // The file on a line of its own, so that the user knows where to look.
        ShowMessage(tr("Failed to load the camera parameters \nfor the camera Z3Q-%1").arg(commandLine.cameraSerial) +
                    "\n" + FromBytes(parametersPath) + FailureReason());
        return false;
    }
    m_procedure = std::make_unique<DovanProcedure>(m_settings, m_model, m_h, m_tgAlfa0);
    LoadPreviews();
    SetupCurrentTable();
    Refresh();
    // An empty channel name means a check without a link; m_intake then stays null, and each use
    // of it is guarded. If the start fails, the dialog still opens and the user gets the message
    // of OnLinkFailed.
    if (!m_options.channelBaseName.empty()) {
        m_intake = std::make_unique<DovanLinkIntake>(*this, m_options.channelBaseName);
        if (!m_intake->Start()) OnLinkFailed();
    }
    return true;
}

void DovanDialog::LoadPreviews()
{
    // A picture that cannot be loaded still gets its entry, a null pixmap. Entry k of m_previews
    // therefore belongs to entry k of m_positions, which RefreshCurrentTable relies on.
    for (const DovanPositionID& position : m_settings.m_positions) {
        m_previews.emplace_back(QString::fromStdString(ProgramPath("../previews/" + position.m_id + ".bmp")));
    }
    // The index is the number of quarter turns: camera_0, camera_90, camera_180 and camera_270.
    for (int k = 0; k < 4; ++k) {
        m_cameraPictures[k] =
            QPixmap(QString::fromStdString(ProgramPath("../previews/camera_" + std::to_string(90 * k) + ".bmp")));
    }
}

// Sets what stays the same in both tables: headers, fixed texts, spans, delegates. It runs once,
// before the first Refresh, which fills in the changing cells and the sizes.
void DovanDialog::SetupCurrentTable()
{
    QTableWidget* table = m_currentTable;
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setStyleSheet("QTableWidget { background-color: palette(button); }");
    // The sizes follow the table's own size (LayoutGrids), never the texts.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's minimum would otherwise keep LayoutGrids from making a column or row as small as
    // a small window needs.
    table->horizontalHeader()->setMinimumSectionSize(0);
    table->verticalHeader()->setMinimumSectionSize(0);
    table->horizontalHeader()->setDefaultSectionSize(95);
    table->verticalHeader()->setDefaultSectionSize(45);
    // setItemDelegate does not take ownership; the table as parent is what deletes the delegate.
    table->setItemDelegate(new BoxedCellDelegate(table));
    SetCell(table, 0, 1, tr("Set bar in position"), 24, Qt::AlignRight | Qt::AlignBottom);
    SetCell(table, 1, 1, tr("Take Point"), 24, Qt::AlignRight | Qt::AlignVCenter);
    // Rows 2 and 5 are one cell across all three columns, so their text always goes into column 0.
    table->setSpan(2, 0, 1, 3);
    SetCell(table, 2, 0,
            tr("Nominal Length") + ": " + QString::fromStdString(FormatMillimetres(m_settings.m_nominalLength)), 20,
            Qt::AlignLeft | Qt::AlignVCenter);
    table->setWordWrap(true);
    SetCell(table, 3, 0, tr("Measured Position"), 20);
    SetCell(table, 3, 1, tr("Length (mm)"), 20);
    SetCell(table, 3, 2, tr("Deviation (mm)"), 20);
    table->setSpan(5, 0, 1, 3);
    SetCell(table, 5, 0, " ", 20);
    // Set once: later warnings go through SetCell, which leaves the colour alone.
    Cell(table, 5, 0)->setForeground(QColor(200, 0, 0));

    QTableWidget* results = m_resultsTable;
    const QStringList headings = {tr("Positions"), tr("Initial Deviation mm"), tr("Tolerance mm"), tr("Deviation (mm)")};
    results->setHorizontalHeaderLabels(headings);
    results->verticalHeader()->hide();
    results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    results->horizontalHeader()->setMinimumSectionSize(0);
    results->horizontalHeader()->setDefaultSectionSize(kResultsColumnWidth);
    results->horizontalHeader()->setFont(ResultsHeadingFont(*results->horizontalHeader(), headings));
    results->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    results->verticalHeader()->setMinimumSectionSize(0);
    results->verticalHeader()->setDefaultSectionSize(kResultsRowHeight);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->setSelectionBehavior(QAbstractItemView::SelectItems);
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->setItemDelegate(new ResultsCellDelegate(results));
    // A table's new size (the dialog's, or a scroll bar that came or went)
    // lays the columns and rows out again.
    table->viewport()->installEventFilter(this);
    results->viewport()->installEventFilter(this);
}

// The sizes are set before the viewport handles the event itself, and the event is passed on, not
// swallowed. Setting them can make a scroll bar come or go, which resizes the viewport and leads
// here again with the new width.
bool DovanDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize &&
        (watched == m_currentTable->viewport() || watched == m_resultsTable->viewport()))
        LayoutGrids();
    return QDialog::eventFilter(watched, event);
}

// Works out all column widths and row heights from the space inside the frames. It needs no
// procedure: a resize before Initialise has made one is laid out as if nothing had been evaluated.
// Call it whenever the size, the texts or the pending state changes.
void DovanDialog::LayoutGrids()
{
    QTableWidget* current = m_currentTable;
    const int width = current->contentsRect().width();
    const int height = current->contentsRect().height();
    const int third = CeilThird(width);
    const bool result = m_procedure && m_procedure->IsPending();
    // Before an evaluation the position to measure fills the table (the
    // rows below lie out of sight); after it, the result.
    for (int row = 0; row < kCurrentRows; ++row) current->setRowHidden(row, result ? row < 2 : row >= 2);
    current->setRowHeight(2, 90);
    if (!result) {
        current->setRowHeight(0, 75);
        current->setRowHeight(1, std::max(height - 75, 0));
        // The fixed columns of 190 and 95 make up the 285. Below a width of 535 they keep their
        // size and the picture column gives way: 500 is split into 215, 190 and 95, while 600
        // gives three columns of 200.
        const bool narrow = width - 285 < 250;
        current->setColumnWidth(0, narrow ? std::max(width - 285, 0) : third);
        current->setColumnWidth(1, narrow ? 190 : third);
        current->setColumnWidth(2, narrow ? 95 : third);
    } else {
        current->setRowHeight(3, 45);
        current->setRowHeight(4, 45);
        // 180 is the sum of the rows above, 90 + 45 + 45; the warning gets the rest, and nothing
        // if there is none.
        current->setRowHeight(5, std::max(height - 180, 0));
        current->setColumnWidth(0, third);
        // The length column is 30 pixels wider at the cost of the last one: a width of 600 becomes
        // 200, 230 and 170.
        current->setColumnWidth(1, third + 30);
        current->setColumnWidth(2, std::max(width - 2 * third - 30, 0));
    }
    // Comes after all the sizes, since it measures the cells as they now are.
    FitCellFonts(current);

    QTableWidget* results = m_resultsTable;
    // The names take what the three fixed columns leave: 600 - 420 = 180 pixels, less the scroll
    // bar while it is visible. Sideways scrolling is switched off, so columns that are too wide
    // together would be cut.
    int first = results->contentsRect().width() - 3 * kResultsColumnWidth;
    if (results->verticalScrollBar()->isVisible()) first -= results->verticalScrollBar()->width() + 1;
    results->setColumnWidth(0, std::max(first, 0));
    for (int column = 1; column < 4; ++column) results->setColumnWidth(column, kResultsColumnWidth);
}

// To be called after a change to the procedure; nothing else brings the window up to date. Next
// and Back can be seen only while a result is pending, and results can be deleted only while none
// is.
void DovanDialog::Refresh()
{
    if (!m_procedure) return;
    RefreshCurrentTable();
    RefreshResultsTable();
    const bool pending = m_procedure->IsPending();
    m_nextButton->setVisible(pending);
    m_backButton->setVisible(pending);
    m_deleteButton->setEnabled(!pending);
    m_orientationButton->setEnabled(m_procedure->CanChangeOrientation());
    m_orientationLabel->setEnabled(m_procedure->CanChangeOrientation());
    m_okButton->setEnabled(m_procedure->IsOkEnabled());
}

void DovanDialog::RefreshCurrentTable()
{
    QTableWidget* table = m_currentTable;
    const DovanProcedure& procedure = *m_procedure;
    const std::string next = procedure.NextPositionName();
    SetCell(table, 0, 2, FromBytes(next), 45, Qt::AlignHCenter | Qt::AlignBottom);
    SetCell(table, 1, 2, QString::fromStdString(procedure.PointCounterText()), 45);
    // A point that started afresh says why, until it is taken.
    const bool restarted = procedure.IsPointRestarted();
    SetCell(table, 1, 1, restarted ? tr("The bar moved:\nthe point starts again") : tr("Take Point"), 24,
            Qt::AlignRight | Qt::AlignVCenter);
    // The item keeps its colour from one refresh to the next, so the normal one has to be set back
    // as well.
    Cell(table, 1, 1)->setForeground(restarted ? QColor(200, 0, 0) : palette().color(QPalette::Text));

    // The preview of the position to measure, with the camera as it is turned.
    const QPixmap* preview = nullptr;
    // Looks up the next position by its name without regard to case, and stops at the first match.
    // No match and a picture that failed to load end alike: preview stays null and the cell says
    // that there is none.
    for (size_t k = 0; k < m_settings.m_positions.size() && k < m_previews.size(); ++k) {
        if (QString::fromStdString(m_settings.m_positions[k].m_id).compare(FromBytes(next), Qt::CaseInsensitive) == 0) {
            if (!m_previews[k].isNull()) preview = &m_previews[k];
            break;
        }
    }
    const QColor buttonFace = palette().color(QPalette::Button);
    if (preview != nullptr) {
        // The orientation is used directly as an index into the four camera pictures, so it must
        // be from 0 to 3.
        Cell(table, 0, 0)->setData(Qt::DecorationRole,
                                   m_cameraPictures[procedure.Settings().m_cameraOrientation].scaledToHeight(70));
        Cell(table, 1, 0)->setData(Qt::DecorationRole, preview->scaledToHeight(120));
        SetCell(table, 1, 0, QString(), 24);
        Cell(table, 0, 0)->setBackground(QColor(0, 127, 192));
        Cell(table, 1, 0)->setBackground(QColor(0, 127, 192));
    } else {
        // Undoes everything the other branch sets; the picture and the blue of the previous
        // position would otherwise stay in the cells.
        Cell(table, 0, 0)->setData(Qt::DecorationRole, QVariant());
        Cell(table, 1, 0)->setData(Qt::DecorationRole, QVariant());
        SetCell(table, 1, 0, tr("No preview\navailable"), 24);
        Cell(table, 0, 0)->setBackground(buttonFace);
        Cell(table, 1, 0)->setBackground(buttonFace);
    }

    const bool shown = procedure.IsPending();
    // Current() is read only while a result is pending. At other times the rows keep their old
    // contents, which cannot be seen as LayoutGrids hides them.
    if (shown) {
        const DovanPositionResult& current = procedure.Current();
        SetCell(table, 4, 0, FromBytes(current.name), 45);
        SetCell(table, 4, 1, QString::fromStdString(FormatMillimetres(current.measuredDistance)), 45);
        SetCell(table, 4, 2, QString::fromStdString(FormatMillimetres(current.deviationBefore)), 45);
        // The sign does not matter and the limit itself still counts as good: with a tolerance of
        // 0.5 a deviation of -0.5 is green.
        Cell(table, 4, 2)->setBackground(std::fabs(current.deviationBefore) <= current.tolerance ? QColor(0, 220, 0)
                                                                                                 : QColor(240, 30, 30));
        QString warning = " ";
        switch (procedure.Warning()) {
        case DovanPositionWarning::TooClose: warning = tr("Warning: Dovan Bar too close to camera."); break;
        case DovanPositionWarning::TooFar: warning = tr("Warning: Dovan Bar too far from camera."); break;
        case DovanPositionWarning::NotRecognised: warning = tr("Warning: Dovan Bar position not recognized."); break;
        case DovanPositionWarning::None: break;
        }
        SetCell(table, 5, 0, warning, 20);
    }
    LayoutGrids();
}

void DovanDialog::RefreshResultsTable()
{
    QTableWidget* table = m_resultsTable;
    const std::vector<DovanResultRow>& rows = m_procedure->ResultRows();
    const int selected = table->currentRow();
    // Spans belong to row numbers, not to contents. A row that was joined before may hold four
    // separate cells now, so all spans are dropped and the joined rows set theirs again below.
    table->clearSpans();
    table->setRowCount(static_cast<int>(rows.size()));
    const QFont cellFont = ResultsFont();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const DovanResultRow& entry = rows[static_cast<size_t>(row)];
        for (int column = 0; column < 4; ++column) {
            const DovanResultCell& cell = entry.cells[static_cast<size_t>(column)];
            SetCell(table, row, column, FromBytes(cell.text), cellFont);
            Cell(table, row, column)->setForeground(FromRgb(cell.textColour));
            Cell(table, row, column)->setBackground(FromRgb(cell.backColour));
            // ResultsCellDelegate reads this colour when the cell is selected.
            Cell(table, row, column)->setData(kHighlightedTextRole, FromRgb(cell.highlightedTextColour));
        }
        if (entry.joined) table->setSpan(row, 0, 1, 4);
        table->setRowHeight(row, kResultsRowHeight);
    }
    // When the list got shorter than the remembered row, no cell is current afterwards, and the
    // choice does not slip to another row. With row 5 chosen and 5 rows left, 5 >= 5 resets it.
    if (selected >= table->rowCount()) table->setCurrentCell(-1, -1);
    LayoutGrids();
}

// Only posts the sample. The work runs later in the dialog's thread, so neither the procedure nor
// the widgets are touched by the thread that calls this. Passing the dialog as context also drops
// the call if the dialog is gone by then.
void DovanDialog::OnSample(const double temperatures[3], const Vector& point, const VectorArray& leds)
{
    // The parameter is only a pointer, and capturing it would not keep the caller's values alive
    // until the posted call runs. The array is copied by value, as are the point and the LEDs.
    const std::array<double, 3> copied = {temperatures[0], temperatures[1], temperatures[2]};
    QMetaObject::invokeMethod(
        this,
        [this, copied, point, leds] {
            // Tested when the call runs, not when it is posted: samples can still be waiting in
            // the queue when the check ends.
            if (m_finished || !m_procedure) return;
            // AddSample's return value does not tell of a restart, so the count from before the
            // call is compared with the one after it.
            const int restarts = m_procedure->GetRestartCount();
            const bool completed = m_procedure->AddSample(copied.data(), point, leds);
            if (m_procedure->GetRestartCount() != restarts) {
                // The bar moved inside a point: Vorn counted the samples it
                // sent as a point and waits for this one; the answer lets it
                // send the user's next rest, which the point needs now.
                if (m_intake) m_intake->RequestReferenceConfirm();
                Refresh();
            } else if (completed) {
                Refresh();
            }
        },
        Qt::QueuedConnection);
}

void DovanDialog::OnDeletePoint()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished || !m_procedure) return;
            m_procedure->DeleteCurrentPoint();
            Refresh();
        },
        Qt::QueuedConnection);
}

// Accepts the pending result as OnNext does, but sends no confirm request back.
void DovanDialog::OnPeerConfirm()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished || !m_procedure) return;
            m_procedure->AcceptPosition();
            Refresh();
        },
        Qt::QueuedConnection);
}

// Ends the check for the other side: the settings are saved, but no results and no TPC file are
// written. It calls QDialog::reject directly because Shutdown has already done what the dialog's
// own reject would do. Posting it also means that the intake is not stopped from inside its own
// call.
void DovanDialog::OnPeerAbort()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_finished) return;
            Shutdown();
            QDialog::reject();
        },
        Qt::QueuedConnection);
}

// Posted like the others, so that when the link cannot be started, Initialise returns before the
// box appears.
void DovanDialog::OnLinkFailed()
{
    QMetaObject::invokeMethod(
        this, [this] { ShowMessage(tr("Serious error occured, restart Dovan!!")); }, Qt::QueuedConnection);
}

// Next is visible only while a result is pending. The confirm request lets the other side go on,
// and the procedure then takes the result.
void DovanDialog::OnNext()
{
    if (m_intake) m_intake->RequestReferenceConfirm();
    m_procedure->AcceptPosition();
    Refresh();
}

void DovanDialog::OnBack()
{
    // Going back also finishes with the pending result, so the other side needs its confirm here
    // just as in OnNext.
    if (m_intake) m_intake->RequestReferenceConfirm();
    m_procedure->Back();
    Refresh();
}

void DovanDialog::OnDeletePosition()
{
    const QList<QTableWidgetItem*> selection = m_resultsTable->selectedItems();
    // Without a selection the row is -1, and the procedure answers NoSelection or NotValid for
    // rows it will not delete. The table allows one selected cell at a time, so the first item is
    // the only one.
    const int row = selection.isEmpty() ? -1 : selection.first()->row();
    switch (m_procedure->DeleteResultRow(row)) {
    case DovanRowDeletion::NoSelection: ShowMessage(tr("No position selected to delete.")); return;
    case DovanRowDeletion::NotValid: ShowMessage(tr("No valid position selected to delete.")); return;
    case DovanRowDeletion::Deleted: break;
    }
    // The rows below move up after a deletion. A selection left in place would mark the next
    // result, and a second click would delete that one too.
    m_resultsTable->clearSelection();
    Refresh();
}

void DovanDialog::OnChangeOrientation()
{
    // The new orientation is held in the procedure's settings, from where RefreshCurrentTable
    // takes the picture and Shutdown the value to save.
    m_procedure->ChangeOrientation();
    Refresh();
}

void DovanDialog::ShowAbout()
{
    const CExecImageVersion version;
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    if (!version.GetFileVersion(major, minor, build, revision)) major = minor = build = revision = 0;
    const std::string product = version.GetProductName().empty() ? "Dovan" : version.GetProductName();
    QMessageBox::about(this, tr("About Dovan"),
                       QString("%1 v%2.%3.%4.%5\n\n%6")
                           .arg(FromBytes(product))
                           .arg(major)
                           .arg(minor)
                           .arg(build)
                           .arg(revision)
                           .arg(tr("Reference-bar verification of the Z740 cameras.")));
}

void DovanDialog::accept()
{
    // The disabled button is not the only guard, since accept is a public slot and can be called
    // in other ways.
    if (m_finished || !m_procedure || !m_procedure->IsOkEnabled()) return;
    // The results go out first: Vorn keeps them even when the TPC file
    // cannot be written and the user gives up.
    // Each file that fails is named in a box of its own, with its reason.
    ForgetEarlierErrors();
    // A result file that fails is reported through the callback but does not stop the rest; only a
    // failing TPC file keeps the dialog open.
    BestEffort(m_procedure->WriteResultFiles(ProgramPath(kDovanResultsFile), ProgramPath(kDovanPositionsLogFile),
                                             LocalTimeNow(), [this](const std::string& path) {
                                                 ShowMessage(tr("Failed to write to file %1.").arg(QString::fromStdString(path)) +
                                                             FailureReason());
                                                 // The next file that fails would otherwise be shown
                                                 // with this one's reason.
                                                 ForgetEarlierErrors();
                                             }));
    ForgetEarlierErrors();
    if (!m_procedure->WriteCorrectedTpc(ProgramPath(m_options.commandLine.tpcPath))) {
        ShowMessage(tr("Could not save the TPC file %1.").arg(FromBytes(m_options.commandLine.tpcPath)) +
                    FailureReason());
        // m_finished is still false here, so the check stays open and OK can be pressed again;
        // that goes through the result files once more.
        return;
    }
    Shutdown();
    QDialog::accept();
}

// Escape and the window's close button end up here as well as Cancel. Shutdown is not called, so a
// changed camera orientation is not saved.
void DovanDialog::reject()
{
    // Cancel writes nothing, but the link thread ends (and tells Vorn) first.
    m_finished = true;
    if (m_intake) m_intake->Stop();
    QDialog::reject();
}

// The common end of accept and of an abort by the peer; the caller closes the dialog afterwards.
// m_finished is set first because the message box below runs an event loop, in which samples still
// queued would otherwise reach the procedure.
void DovanDialog::Shutdown()
{
    m_finished = true;
    if (m_intake) m_intake->Stop();
    if (!m_procedure) return;
    // Taken from the procedure and not from m_settings, as ChangeOrientation works on the
    // procedure.
    DovanSettings settings = m_procedure->Settings();
    ForgetEarlierErrors();
    // A failure is only reported: the method returns nothing and the dialog closes all the same.
    if (!SaveDovanSettings(m_settingsPath, settings)) {
        DebugLine("Dovan: the settings file " + m_settingsPath + " could not be saved\n");
        // The camera orientation is what a check changes in the file: the
        // user is told that the next check starts without it.
        std::string orientation;
        GetCameraOrientationText(settings.m_cameraOrientation, orientation);
        ShowMessage(tr("The settings could not be saved into the file %1; the file is left as it is.\n"
                       "Not saved: the camera orientation (%2).")
                        .arg(FromBytes(m_settingsPath), FromBytes(orientation)) +
                    FailureReason());
    }
}
