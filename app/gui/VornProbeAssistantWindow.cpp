#include "app/gui/VornProbeAssistantWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/gui/PixelRectQt.h"
#include "app/shell/ProbeAssistantLayout.h"
#include "app/shell/ProbeAssistantTexts.h"
#include "platform/KeyStore.h"

namespace {

// Where the rectangle is remembered, spelt as the Windows program's registry key.
constexpr const char* kProbeAssistantKey = "HKEY_CURRENT_USER\\Software\\Halvec\\Vorn\\ProbeAssistant";
constexpr const char* kProbeAssistantRectValue = "WindowRect";

// The desktop the window lives on, less what shell bars claim.
DesktopRect ProbeAssistantDesktop(const QWidget& window)
{
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return {0, 0, 1 << 15, 1 << 15};
    return ToPixelRect(screen->availableGeometry());
}

// The probe in the 401 by 238 frame: its body, the tip, and the buttons.
void DrawPicture(QPainter& p)
{
    p.fillRect(QRectF(0, 0, 401, 238), QColor(250, 250, 245));
    p.setPen(QPen(QColor(60, 60, 70), 3));
    p.setBrush(QColor(200, 205, 215));
    p.drawRoundedRect(QRectF(20, 60, 110, 150), 18, 18);       // handle
    p.drawLine(QPointF(75, 210), QPointF(75, 232));             // stylus
    p.setBrush(QColor(32, 96, 176));
    p.drawEllipse(QPointF(75, 232), 5, 5);                      // tip
    p.setBrush(QColor(200, 32, 32));
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(40 + 35 * i, 48), 8, 8);   // LEDs
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(60, 110, 30, 18), 4, 4);           // button
    p.setPen(QPen(QColor(60, 60, 70), 2, Qt::DashLine));
    p.drawLine(QPointF(90, 119), QPointF(145, 140));            // pointer to the body text
}

void DrawFitted(QPainter& p, const QString& text, const QRect& rect, double layoutPoints, bool heading)
{
    if (text.isEmpty()) return;
    QFont font("Arial");
    font.setPointSizeF(layoutPoints);
    double widest = 0;
    for (const QString& line : text.split('\n')) {
        widest = std::max(widest, QFontMetricsF(font, p.device()).horizontalAdvance(line));
    }
    font.setPointSizeF(FitFontSize(layoutPoints, rect.width(), static_cast<int>(std::ceil(widest))));
    p.setFont(font);
    p.setPen(Qt::black);
    // The widest line already fits at the chosen size; wrapping again would
    // break a fitted line on the rounding of the glyph widths.
    const int flags = heading ? Qt::AlignCenter | Qt::TextDontClip : Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    p.drawText(rect, flags, text);
}

}  // namespace

VornProbeAssistantWindow::VornProbeAssistantWindow(double scale, std::string keyStorePath, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_scale(scale),
      m_pictureWidth(static_cast<int>(kPictureWidth * scale)),
      m_pictureHeight(static_cast<int>(kPictureHeight * scale)),
      m_keyStorePath(std::move(keyStorePath))
{
    setWindowTitle("Vorn Aerotip Assistant");
    resize(m_pictureWidth, m_pictureHeight);
    RestoreRect();
}

VornProbeAssistantWindow::~VornProbeAssistantWindow()
{
    StoreRect();
}

void VornProbeAssistantWindow::RestoreRect()
{
    if (m_keyStorePath.empty()) return;
    KeyStore store(m_keyStorePath);
    KeyStore::Value value;
    if (store.GetValue(kProbeAssistantKey, kProbeAssistantRectValue, value) != 0) return;
    DesktopRect rect;
    if (!ParseProbeAssistantRect(value.data, m_pictureWidth, m_pictureHeight, ProbeAssistantDesktop(*this), rect)) {
        return;
    }
    setGeometry(ToQRect(rect));
    m_placed = true;
}

void VornProbeAssistantWindow::StoreRect() const
{
    // A window never shown has no place of its own to remember.
    if (m_keyStorePath.empty() || !m_placed) return;
    KeyStore store(m_keyStorePath);
    // Best effort: the next run then opens beside the toolbar again.
    (void)store.SetValue(kProbeAssistantKey, kProbeAssistantRectValue,
                         {"sz", FormatProbeAssistantRect(ToPixelRect(geometry()))});
}

void VornProbeAssistantWindow::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        // Without a window manager (or before one places it) a new tool
        // window opens at the desktop's corner, over the toolbar's buttons.
        const QWidget* toolbar = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const DesktopRect desktop = ProbeAssistantDesktop(*this);
        const DesktopRect beside = toolbar != nullptr ? ToPixelRect(toolbar->frameGeometry())
                                                      : DesktopRect{desktop.left, desktop.top, desktop.right,
                                                                    desktop.top};
        // The window's frame (its title bar) stands beside the toolbar too.
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        const int above = client.top() - frame.top();
        const int before = client.left() - frame.left();
        const DesktopRect placed =
            PlaceProbeAssistantBesideToolbar(beside, frame.width(), frame.height(), desktop);
        setGeometry(placed.left + before, placed.top + above, client.width(), client.height());
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void VornProbeAssistantWindow::SetMode(int mode, int scanButtonMode)
{
    if (mode == m_mode && scanButtonMode == m_scanButtonMode) return;
    m_mode = mode;
    m_scanButtonMode = scanButtonMode;
    const ProbeAssistantText text = GetProbeAssistantText(mode, scanButtonMode);
    m_heading = QString::fromLatin1(text.heading.c_str());
    m_body = QString::fromLatin1(text.body.c_str());
    update();
}

void VornProbeAssistantWindow::paintEvent(QPaintEvent*)
{
    if (m_mode < 0) SetMode(0, 0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.scale(width() / double(kPictureWidth), height() / double(kPictureHeight));
    DrawPicture(p);
    p.restore();
    const ProbeAssistantLayout layout =
        ChooseProbeAssistantLayout(width(), m_pictureWidth, m_scale, m_body.contains('\n'));
    DrawFitted(p, m_heading, ToQRect(layout.heading), layout.fontPoints, true);
    DrawFitted(p, m_body, ToQRect(layout.body), layout.fontPoints, false);
}

void VornProbeAssistantWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    const QRect frame = geometry();
    DesktopRect desktop{0, 0, frame.right() + 1, frame.bottom() + 1};
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        desktop = ToPixelRect(area);
    }
    const DesktopRect next = ResizeProbeAssistantOnClick(
        ToPixelRect(frame), width(), m_pictureWidth, m_pictureHeight, desktop);
    setGeometry(ToQRect(next));
}
