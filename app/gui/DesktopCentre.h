#pragma once
// The place of the program's boxes and small dialogs: the middle of the
// desktop (the whole primary screen), whichever window owns them. Qt would
// centre a box on its owner, and the owner is often the band at the edge of
// the screen, where the box would cover the toolbar.
//
//   void showEvent(QShowEvent* event) override
//   {
//       QDialog::showEvent(event);   // the size is known from here on
//       CentreOnDesktop(*this);
//   }
//
// GUI thread only.

class QWidget;

// Moves the top-level window so that its middle is the desktop's, keeping its
// size; without a screen it stays where it is.
void CentreOnDesktop(QWidget& window);
