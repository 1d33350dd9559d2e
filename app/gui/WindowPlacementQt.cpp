/*
 * Keeps a window's geometry between runs as one binary value in the key store. Both functions
 * build the same key, the program key plus the section, so a restore finds only what was saved
 * under the same section name.
 */
#include "app/gui/WindowPlacementQt.h"

#include <QByteArray>
#include <QWidget>

#include "core/Status.h"
#include "platform/KeyStore.h"

namespace {

constexpr const char* kProgramKey = "HKEY_CURRENT_USER\\Software\\Halvec\\Vorn\\";
constexpr const char* kPlacementValue = "WindowPlacement";

}  // namespace

bool RestoreWindowPlacement(QWidget& window, const std::string& keyStorePath, const std::string& section,
                            PlacementRestore restore)
{
    if (keyStorePath.empty()) return false;
    KeyStore store(keyStorePath);
    KeyStore::Value value;
    // The type is checked as well as the result, so a value of another type under this name never
    // reaches Qt.
    if (store.GetValue(kProgramKey + section, kPlacementValue, value) != 0 || value.type != "binary") return false;
    // Qt checks the record and refuses one it cannot read.
    if (!window.restoreGeometry(QByteArray(value.data.data(), static_cast<qsizetype>(value.data.size())))) return false;
    // restoreGeometry has already brought back the maximised and full-screen flags, so they are
    // cleared after it; other state bits stay.
    if (restore == PlacementRestore::kRectOnly) {
        window.setWindowState(window.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    return true;
}

void SaveWindowPlacement(const QWidget& window, const std::string& keyStorePath, const std::string& section)
{
    if (keyStorePath.empty()) return;
    const QByteArray placement = window.saveGeometry();
    KeyStore store(keyStorePath);
    // Without it the window opens as new next time.
    BestEffort(store.SetValue(kProgramKey + section, kPlacementValue,
                         {"binary", std::string(placement.constData(), static_cast<size_t>(placement.size()))}));
}
