/*
 * Turns pasted rich text into plain text, derives the height hint from the current font, and
 * builds a sheet in which flagging changes the border colour but not its width.
 */
#include "system_text_edit.h"

#include <QFontMetrics>

SystemTextEdit::SystemTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
}

QSize SystemTextEdit::sizeHint() const
{
    // With a line spacing of 17 the height is 4 * 17 + 8 = 76.
    return QSize(256, 4 * QFontMetrics(font()).lineSpacing() + 8);
}

QString systemTextEditStyleSheet(bool flagged)
{
    return QStringLiteral("QTextEdit{background-color:rgb(52,52,52);border:2px solid %1;border-radius:5px;"
                          "font-size:14px;color:rgb(255,255,255);padding:6px 4px;}")
        .arg(flagged ? QStringLiteral("rgb(255,100,100)") : QStringLiteral("rgb(100,100,100)"));
}
