#include "model_caption.h"

#include "qt_print.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace model_caption_test {

QChar const ellipsis(0x2026);
QStringList const gpt{"GPT Image 2 Fast 1K", "GPT Image 2.5 Standard 1K", "GPT Image 2.5 Standard 2.8K",
                      "GPT Image 2.5 Complex 2.8K", "Nano Banana 2.1 1K"};

int width(QString const& text)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(text);
}

QString caption(QString const& name, QStringList const& names, int room)
{
    return model_caption(name, names, QFontMetrics(QApplication::font()), room);
}

// Each step gives way only when the one before does not fit: the whole name,
// then the family elided, then left out, then the class words cut; version and
// size stay whole throughout.
TEST(ModelCaption, TheFamilyGivesWayBeforeVersionClassAndSize)
{
    QString const name = "GPT Image 2.5 Standard 2.8K";
    EXPECT_EQ(caption(name, gpt, width(name)), name);

    QString const shortened = caption(name, gpt, width(name) - 1);
    EXPECT_TRUE(shortened.startsWith("GPT") && shortened.endsWith(QString(ellipsis) + " 2.5 Standard 2.8K"))
        << shortened.toStdString();

    int const family_gone = width(ellipsis + QString("2.5 Standard 2.8K"));
    EXPECT_EQ(caption(name, gpt, family_gone), ellipsis + QString("2.5 Standard 2.8K"));

    QString const cut = caption(name, gpt, width(ellipsis + QString("2.5 Sta") + ellipsis + " 2.8K"));
    EXPECT_TRUE(cut.startsWith(ellipsis + QString("2.5 S")) && cut.endsWith(QString(ellipsis) + " 2.8K")) << cut.toStdString();
    EXPECT_LE(width(cut), width(ellipsis + QString("2.5 Sta") + ellipsis + " 2.8K"));
}

// A name whose first word no other name shares has no family: its first and
// last words stay, what lies between is cut. A name of one word is cut at its end.
TEST(ModelCaption, WithoutAFamilyTheEndsStay)
{
    QString const name = "Seedream 5.0 Flash 2k";
    QString const cut = caption(name, gpt + QStringList{name}, width("Seedream 5.0") + width(ellipsis + QString(" 2k")));
    EXPECT_TRUE(cut.startsWith("Seedream ") && cut.endsWith(QString(ellipsis) + " 2k")) << cut.toStdString();

    QString const word = caption("Supercalifragilistic", gpt, width("Super"));
    EXPECT_LE(width(word), width("Super"));
    EXPECT_TRUE(word.contains(ellipsis)) << word.toStdString();
}

// Names that differ only after long shared words still differ when shown.
TEST(ModelCaption, NamesOfOneFamilyStayApart)
{
    QStringList const names{"Nano Banana Pro Ultra Preview Edition 2 1K", "Nano Banana Pro Ultra Preview Edition 2 4K",
                            "Nano Banana Pro Ultra Preview Edition 3 1K"};
    int const room = width("Nano Banana Pro");
    QStringList shown;
    for (QString const& name : names) {
        QString const c = caption(name, names, room);
        EXPECT_LE(width(c), room) << c.toStdString();
        EXPECT_FALSE(shown.contains(c)) << c.toStdString();
        shown << c;
    }
}

} // namespace model_caption_test
