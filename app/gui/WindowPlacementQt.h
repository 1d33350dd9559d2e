#pragma once
// A window's size, place and maximised state, remembered in the user's key
// store (platform/KeyStore.h) under a section of the program's key, named as
// the Windows program names its registry keys:
// "HKEY_CURRENT_USER\Software\Halvec\Vorn\<section>", value "WindowPlacement".
// The value is Qt's own geometry record (binary), read back only by Qt.
// GUI thread only; best effort: a store that cannot be read or written
// leaves the window where it is, and the next run opens it as a new one.
//
//   BestEffort(RestoreWindowPlacement(dialog, keyStorePath, "ScriptDialog", PlacementRestore::kRectOnly));
//   ...
//   SaveWindowPlacement(dialog, keyStorePath, "ScriptDialog");      // when it closes

#include <string>

class QWidget;

// Which part of the placement a window takes back.
enum class PlacementRestore {
    kWithState,   // size, place and whether it was maximised
    kRectOnly,    // size and place; the window opens as a normal window
};

// Whether a remembered placement was found and taken. An empty path
// remembers nothing.
[[nodiscard]] bool RestoreWindowPlacement(QWidget& window, const std::string& keyStorePath,
                                          const std::string& section, PlacementRestore restore);
void SaveWindowPlacement(const QWidget& window, const std::string& keyStorePath, const std::string& section);
