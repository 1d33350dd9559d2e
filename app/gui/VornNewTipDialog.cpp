/*
 * Asks whether to re-use or recalibrate a new tip and takes the answer from a click, the keyboard
 * or the probe. The constructor builds the widgets, drops any earlier probe press and starts a
 * repeating timer; a tick that finds an answering press accepts or rejects the dialog just as the
 * buttons do.
 */
#include "app/gui/VornNewTipDialog.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gui/DesktopCentre.h"
#include "app/shell/ProbeAssistantTexts.h"

VornNewTipDialog::VornNewTipDialog(std::function<Press()> lastPress, std::function<void()> forgetPress,
                                   QWidget* parent)
    : QDialog(parent), m_lastPress(std::move(lastPress)), m_forgetPress(std::move(forgetPress))
{
    setWindowTitle("Vorn");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Text and buttons take the dialog's font, drawn the same on every desktop.
    QFont font("Arial");
    font.setPointSize(28);
    setFont(font);
    m_scaler.ScaleDialog(*this, 96.0);
    auto* text = new QLabel("New Tip Detected!", this);
    text->setAlignment(Qt::AlignCenter);
    auto* reuse = new QPushButton("Re-use", this);
    // Enter therefore re-uses the tip, while Escape, which QDialog maps to reject, recalibrates
    // it.
    reuse->setDefault(true);
    auto* recalibrate = new QPushButton("Recalibrate", this);
    // At this size the style's own margins leave the texts touching the
    // edges: a letter's width of room on each side, half a line above and below.
    for (QPushButton* button : {reuse, recalibrate}) {
        const QFontMetrics metrics(button->font());
        const int room = metrics.horizontalAdvance(QLatin1Char('M'));
        // A text 100 pixels wide with an M of 30 and a line height of 40 gives a minimum of 190 by
        // 60.
        button->setMinimumSize(metrics.horizontalAdvance(button->text()) + 3 * room, metrics.height() * 3 / 2);
    }
    connect(reuse, &QPushButton::clicked, this, &QDialog::accept);
    connect(recalibrate, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reuse);
    buttons->addWidget(recalibrate);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(text);
    layout->addLayout(buttons);
    setStyleSheet("VornNewTipDialog { border: 1px solid gray; }");

    // Must precede the first poll, or an older press could answer at once.
    m_forgetPress();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VornNewTipDialog::PollProbeButtons);
    timer->start(100);
}

void VornNewTipDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && qobject_cast<QMessageBox*>(window) != nullptr) window->raise();
    }
}

VornNewTipDialog::~VornNewTipDialog()
{
    m_forgetPress();
}

void VornNewTipDialog::PollProbeButtons()
{
    // The timer runs from construction on, so ticks can come before the dialog is shown. Accept
    // leaves result 1, but reject leaves 0, the same as unanswered; there only the hidden window
    // stops the poll.
    if (result() != 0 || !isVisible()) return;
    const Press press = m_lastPress();
    const std::optional<int> answer = GetNewTipAnswer(press.button, press.longPress);
    if (!answer) return;
    if (*answer == 0) accept();
    else reject();
}
