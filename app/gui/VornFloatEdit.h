#pragma once
// An entry field for a decimal number with a fixed number of decimals: only
// keys that keep it a number are taken (FloatEntryRules), and its text is
// shown again with exactly its decimals when it loses the focus. The
// preference pages bind their distances, lengths and temperatures to it.

#include <QLineEdit>

class VornFloatEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit VornFloatEdit(QWidget* parent = nullptr);

    void SetDecimals(unsigned decimals) { m_decimals = decimals; }
    unsigned Decimals() const { return m_decimals; }
    // Rewrites the text with the field's decimals.
    void Reformat();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    unsigned m_decimals = 2;
};
