#include "probe_calibration/gui/OstrelMonitor.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "math/Frame.h"
#include "probe_calibration/OstrelDisplay.h"

namespace {

// The smallest text the monitor draws, however small the window.
constexpr int kOstrelMonitorSmallestPixels = 6;

// A label whose tab moves the rest of its text to the next tab stop (eight
// widths of an "x"), so that the units and colons stand in one column as
// the texts were written for. A plain label draws a tab as one blank.
class OstrelTabLabel : public QLabel {
public:
    OstrelTabLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setProperty("expandsTabs", true);   // for the tests that measure texts
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        const QRect text = metrics.boundingRect(QRect(0, 0, 100000, 1000), Qt::TextExpandTabs, this->text());
        const QMargins margins = contentsMargins();
        return {text.width() + margins.left() + margins.right() + 2 * margin(),
                std::max(text.height(), metrics.height()) + margins.top() + margins.bottom() + 2 * margin()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs, text());
    }
};

// The widest number a pose gives (camera coordinates stay within a hundred
// metres): a sign, five digits and three decimals.
const QString kOstrelMonitorWidestValue = QStringLiteral("-00000.000");

// The room a text takes in a font on one line, tabs expanded as the labels
// draw them.
QSize OstrelMonitorTextSize(const QFont& font, const QString& text)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text).size();
}

bool OstrelMonitorTextFits(const QFont& font, const QString& text, const QLabel& shownIn)
{
    const int margin = shownIn.margin();
    const QSize room = shownIn.contentsRect().adjusted(margin, margin, -margin, -margin).size();
    const QSize needed = OstrelMonitorTextSize(font, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

OstrelMonitor::OstrelMonitor(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_owner(owner)
{
    setWindowTitle(tr("MONITOR"));
    const char* labels[kRows] = {"X\t[mm]:",          "Y\t[mm]:",          "Z\t[mm]:",  "Dir X\t         :",
                                 "Dir Y\t         :", "Dir Z\t         :", "Residu\t[mm]:"};
    auto* grid = new QGridLayout(this);
    for (int row = 0; row < kRows; ++row) {
        m_labels[static_cast<size_t>(row)] = new OstrelTabLabel(tr(labels[row]), this);
        m_values[static_cast<size_t>(row)] = new QLabel(QString::fromStdString(FormatMonitorNumber(0.0)), this);
        m_values[static_cast<size_t>(row)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(m_labels[static_cast<size_t>(row)], row, 0);
        grid->addWidget(m_values[static_cast<size_t>(row)], row, 1);
        grid->setRowStretch(row, 1);
    }
    // Label and value share the width half and half.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    ApplyFont();
    // A resize changes the texts' font and nothing else: each text keeps the
    // room it takes in the first font as its least, so that a larger font
    // never widens the window beyond the width the user gave it. The values'
    // room takes the widest number a pose gives, so that a value never
    // pushes the labels.
    const QSize widestValue = OstrelMonitorTextSize(m_values[0]->font(), kOstrelMonitorWidestValue);
    for (int row = 0; row < kRows; ++row) {
        QLabel* label = m_labels[static_cast<size_t>(row)];
        QLabel* value = m_values[static_cast<size_t>(row)];
        label->setMinimumSize(label->minimumSizeHint());
        value->setMinimumSize(value->minimumSizeHint().expandedTo(widestValue));
    }
    resize(grid->sizeHint());
    // From here on the texts' room follows the window's size alone, never
    // the font's: the font is then fitted to the room (ApplyFont).
    for (int row = 0; row < kRows; ++row) {
        m_labels[static_cast<size_t>(row)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_values[static_cast<size_t>(row)]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
}

void OstrelMonitor::Toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    const QRect owner = m_owner->frameGeometry();
    move(owner.right() + 1, owner.top());
    show();
    raise();
}

void OstrelMonitor::Update(const Frame& pose, double residual)
{
    if (!isVisible()) return;
    const double values[kRows] = {pose(0, 3), pose(1, 3), pose(2, 3), pose(0, 2), pose(1, 2), pose(2, 2), residual};
    for (int row = 0; row < kRows; ++row)
        m_values[static_cast<size_t>(row)]->setText(QString::fromStdString(FormatMonitorNumber(values[row])));
}

QString OstrelMonitor::Label(int row) const
{
    return m_labels[static_cast<size_t>(row)]->text();
}

QString OstrelMonitor::Value(int row) const
{
    return m_values[static_cast<size_t>(row)]->text();
}

int OstrelMonitor::TextPixelSize() const
{
    return m_values[0]->font().pixelSize();
}

void OstrelMonitor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_firstHeight == 0) m_firstHeight = event->size().height();
    ApplyFont();
}

void OstrelMonitor::ApplyFont()
{
    const int pixels = m_firstHeight == 0 ? -MonitorFontHeight(0, 0) : -MonitorFontHeight(m_firstHeight, height());
    QFont font = m_labels[0]->font();
    // Below about 70 % of the first height the height the texts are given
    // stops being negative: they would grow again as the window shrinks.
    // There they keep the smallest size instead.
    font.setPixelSize(std::max(pixels, kOstrelMonitorSmallestPixels));
    font.setStyleStrategy(QFont::PreferAntialias);
    // The texts grow with the height only as far as every label with its
    // unit and the widest value fit the room the window gives them: the
    // values stand right-aligned, so a value cut short loses its sign and
    // leading digits and reads as another number.
    if (m_firstHeight != 0) {
        while (font.pixelSize() > kOstrelMonitorSmallestPixels && !FitsRoom(font))
            font.setPixelSize(font.pixelSize() - 1);
    }
    for (int row = 0; row < kRows; ++row) {
        m_labels[static_cast<size_t>(row)]->setFont(font);
        m_values[static_cast<size_t>(row)]->setFont(font);
    }
}

bool OstrelMonitor::FitsRoom(const QFont& font) const
{
    for (int row = 0; row < kRows; ++row) {
        const QLabel& label = *m_labels[static_cast<size_t>(row)];
        if (!OstrelMonitorTextFits(font, label.text(), label)) return false;
        if (!OstrelMonitorTextFits(font, kOstrelMonitorWidestValue, *m_values[static_cast<size_t>(row)])) return false;
    }
    return true;
}
