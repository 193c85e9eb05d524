#pragma once

#include <QTextEdit>

// A plain-text edit with the fixed dark look of the system-prompt editor and
// the prompt assistant's fields.
class SystemTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit SystemTextEdit(QWidget* parent = nullptr);

    // Four lines high.
    QSize sizeHint() const override;
};

// The style sheet of a SystemTextEdit; flagged draws the red border of a
// missing entry.
QString systemTextEditStyleSheet(bool flagged = false);
