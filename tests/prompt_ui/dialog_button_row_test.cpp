/*
 * Checks the size and captions of the Cancel/OK row in English and in longer translations. Each
 * round installs a translator that supplies the two captions, builds a dialog with the row, and
 * compares the text each button would draw with its full caption. The translator is installed
 * before the row is built, so the row is made with the translated captions.
 */
#include "dialog_button_row.h"

#include "tl/widgets/button_round_vireo.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace dialog_button_row_test {

// Translates the row's two captions as a catalogue would.
class CaptionTranslator : public QTranslator
{
public:
    CaptionTranslator(QString cancel, QString ok)
        : m_cancel(std::move(cancel))
        , m_ok(std::move(ok))
    {
    }
    // No catalogue file is loaded, so the base class would report itself as empty.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return {};
        if (qstrcmp(source, "Cancel") == 0)
            return m_cancel;
        return qstrcmp(source, "OK") == 0 ? m_ok : QString();
    }

private:
    QString m_cancel, m_ok;
};

TEST(DialogButtonRow, ButtonsAre80By30UnlessATranslatedCaptionNeedsMore)
{
    struct row { char const* cancel; char const* ok; };
    row const rows[] = {{"Cancel", "OK"}, {"Abbrechen", "OK"}, {"Abbrechen und verwerfen", "Übernehmen"}};
    for (row const& r : rows) {
        CaptionTranslator translator(QString::fromUtf8(r.cancel), QString::fromUtf8(r.ok));
        QCoreApplication::installTranslator(&translator);
        // Destruction runs backwards: the dialog goes first, then this guard removes the
        // translator, and only then is the translator itself destroyed.
        auto const uninstall = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        tl::DialogButtonRow const buttons = tl::addCancelOkRow(layout, &dialog);
        for (button_round_vireo* b : {buttons.cancel, buttons.ok}) {
            EXPECT_EQ(b->minimumSize(), b->maximumSize()) << "a fixed size";
            EXPECT_EQ(b->height(), 30);
            // The face lies one pixel inside the button: 78 by 28 at (1, 1) for a button of 80 by
            // 30. A shown text that differs from the caption would mean it was shortened to fit.
            QRect const face(1, 1, b->width() - 2, b->height() - 2);
            EXPECT_EQ(b->shown_text(face), b->text()) << r.cancel << " shows whole";
            if (qstrcmp(r.cancel, "Cancel") == 0)
                EXPECT_EQ(b->width(), 80) << "the English row keeps its size";
            else
                EXPECT_GE(b->width(), 80);
        }
        EXPECT_TRUE(buttons.ok->isDefault());
    }
}

} // namespace dialog_button_row_test
