/*
 * Builds a small warning window that offers two exclusive choices, running the procedure now or
 * being reminded after a chosen delay. Each click or list change goes straight into m_choice,
 * which in turn decides whether the delay list is enabled. OK only closes the dialog, since the
 * choice is already recorded by then.
 */
#include "app/gui/VornReferenceWarningDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>

#include "app/gui/DesktopCentre.h"
#include "app/gui/VornIcons.h"

VornReferenceWarningDialog::VornReferenceWarningDialog(const std::string& cameraSerial, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Dovan Warning");
    // CustomizeWindowHint drops the default title bar buttons, so the title shows without a close
    // button. Escape still rejects the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* icon = new QLabel(this);
    icon->setPixmap(DrawSeverityIcon(1, 45));
    auto* text = new QLabel("Camera temperature has changed beyond the allowed tolerance. Accuracy is not "
                            "guaranteed. Please perform a Dovan procedure.",
                            this);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    m_runNow = new QRadioButton("Run Dovan for camera", this);
    auto* serial = new QLabel(QString::fromLatin1(cameraSerial.data(), static_cast<qsizetype>(cameraSerial.size())),
                              this);
    serial->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    serial->setMinimumWidth(120);
    m_remind = new QRadioButton("Remind me in", this);
    m_delays = new QComboBox(this);
    m_delays->addItems({"5 minutes", "30 minutes", "1 hour"});
    m_delays->setCurrentIndex(0);
    m_delays->setEnabled(false);
    // setChecked does not emit clicked, so m_choice hears nothing of this and must itself start
    // out as "run now".
    m_runNow->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);

    connect(m_runNow, &QRadioButton::clicked, this, [this] {
        m_choice.RunNow();
        m_delays->setEnabled(m_choice.IsListEnabled());
    });
    connect(m_remind, &QRadioButton::clicked, this, [this] {
        // The list keeps its selection while disabled: after picking "30 minutes", switching to
        // run now and back, index 1 is passed again without any currentIndexChanged.
        m_choice.RemindLater(m_delays->currentIndex());
        m_delays->setEnabled(m_choice.IsListEnabled());
    });
    connect(m_delays, &QComboBox::currentIndexChanged, this, [this](int index) { m_choice.ReminderChanged(index); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(text, 0, 1, 1, 2);
    layout->addWidget(m_runNow, 1, 1);
    layout->addWidget(serial, 1, 2);
    layout->addWidget(m_remind, 2, 1);
    layout->addWidget(m_delays, 2, 2);
    layout->addWidget(buttons, 3, 0, 1, 3);
}

// Centres at show time, because the layout has settled the dialog's size only by then.
void VornReferenceWarningDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}
