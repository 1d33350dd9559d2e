/*
 * Polls a progress value on a timer and shows it as a status line and a two-coloured bar. Each
 * Tick passes the value through the tracker, which decides the text, the phase colour and the
 * number to show. The bar paints itself completely, so the gradient and the split text colour do
 * not depend on the widget style.
 */
#include "app/gui/VornCalibrationProgressDialog.h"

#include <algorithm>
#include <cstdint>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui/DesktopCentre.h"

namespace {

// Colours of the bar: its gradient runs from black to the phase's colour
// over the filled part, and its text is white there and black beside it.
const QColor kWarmingUpColour(186, 0, 0);
const QColor kMeasuringColour(0, 186, 0);

}  // namespace

// The bar with its value as text, drawn in two colours so that it reads
// over the dark gradient and over the empty rest alike.
class CalibrationProgressBar : public QProgressBar {
public:
    explicit CalibrationProgressBar(QWidget* parent) : QProgressBar(parent) {}

    void SetGradientEnd(const QColor& colour)
    {
        m_end = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect inside = rect().adjusted(1, 1, -1, -1);
        painter.fillRect(inside, palette().color(QPalette::Base));
        const int span = maximum() - minimum();
        // Widened to 64 bits before multiplying so that a large range cannot overflow. With 200
        // pixels inside and a value of 50 in 0 to 100, 100 pixels are filled; an empty range fills
        // none.
        const int filledWidth =
            span > 0 ? static_cast<int>(static_cast<int64_t>(inside.width()) * (value() - minimum()) / span) : 0;
        const QRect filled(inside.left(), inside.top(), filledWidth, inside.height());
        QLinearGradient gradient(filled.topLeft(), filled.topRight());
        gradient.setColorAt(0.0, Qt::black);
        gradient.setColorAt(1.0, m_end);
        painter.fillRect(filled, gradient);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QString shown = text();
        // The same text is drawn twice at the same place, each time clipped to one part, so a
        // digit crossing the edge changes colour in its middle. QRect's right() is the last column
        // inside, hence the + 1 below: a fill over columns 1 to 100 leaves the black text from 101
        // on.
        painter.setClipRect(filled);
        painter.setPen(Qt::white);
        painter.drawText(inside, Qt::AlignCenter, shown);
        painter.setClipRect(QRect(QPoint(filled.right() + 1, inside.top()), inside.bottomRight()));
        painter.setPen(Qt::black);
        painter.drawText(inside, Qt::AlignCenter, shown);
    }

private:
    QColor m_end = kMeasuringColour;
};

VornCalibrationProgressDialog::VornCalibrationProgressDialog(std::function<int()> readProgress, QWidget* parent)
    : QDialog(parent), m_readProgress(std::move(readProgress))
{
    setWindowTitle("Vorn");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_scaler.ScaleDialog(*this, 96.0);
    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumWidth(300);
    m_bar = new CalibrationProgressBar(this);
    m_bar->setRange(0, 100);
    // A new QProgressBar stands below its minimum and has no text until a value is set.
    m_bar->setValue(0);
    m_bar->setFormat("%v%");
    m_bar->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    // Selecting by class name keeps the border off the label and the bar inside.
    setStyleSheet("VornCalibrationProgressDialog { border: 1px solid gray; }");

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VornCalibrationProgressDialog::Tick);
    timer->start(200);
}

void VornCalibrationProgressDialog::Tick()
{
    // Checked before reading, so the final value stays visible for one timer interval before the
    // dialog closes.
    if (m_tracker.IsDone()) {
        // Closes through done() because reject() is overridden to do nothing; a finished
        // calibration therefore also ends with the Rejected result.
        done(QDialog::Rejected);
        return;
    }
    const CalibrationProgressTracker::View view = m_tracker.Update(m_readProgress());
    if (view.textChanged) {
        m_status->setText(QString::fromLatin1(view.text.c_str()));
        m_bar->SetGradientEnd(view.red ? kWarmingUpColour : kMeasuringColour);
    }
    // QProgressBar ignores a value above its maximum and would stay at the previous one, so 104,
    // say, is shown as 100.
    m_bar->setValue(std::min(view.shownValue, 100));
}

QString VornCalibrationProgressDialog::StatusText() const
{
    return m_status->text();
}

int VornCalibrationProgressDialog::ShownValue() const
{
    return m_bar->value();
}

QProgressBar* VornCalibrationProgressDialog::Bar() const
{
    return m_bar;
}

void VornCalibrationProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}
