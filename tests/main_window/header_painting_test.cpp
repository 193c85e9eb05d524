/*
 * Checks the header's painting by rendering into transparent images and reading pixels back, and
 * the glow effect by running its animation for real. The dropdown tests go from the state table to
 * the painted face, rendering a real combobox whose custom_paint calls draw_button_combobox. The
 * glow tests find the animation among the widget's children and hold it in a QPointer, so that its
 * deletion shows as null; the QTest waits supply the event loop it needs.
 */
#include "glow_effect.h"
#include "header_painting.h"

#include "tl/widgets/native_button_combobox.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace header_painting_test {

TEST(HeaderPainting, RatioIconBoxes)
{
    struct
    {
        tl::api_proxy::aspect_ratio ratio;
        // The longer side is 12 and the other is rounded down: 12 * 9 / 16 = 6.75 gives 6, and 12
        // * 9 / 21 gives 5.
        QSize size;
    } const cases[] = {{{16, 9}, {12, 6}}, {{9, 16}, {6, 12}}, {{1, 1}, {12, 12}}, {{21, 9}, {12, 5}}};
    for (auto const& c : cases)
        EXPECT_EQ(ratio_icon_size(c.ratio), c.size) << c.ratio.first << ":" << c.ratio.second;
    // The box is centred on x = 40, and vertically in the row with the half pixel dropped: (31 -
    // 6) / 2 gives 12.
    EXPECT_EQ(ratio_icon_rect({16, 9}, 31), QRect(34, 12, 12, 6));
    EXPECT_EQ(ratio_icon_rect({9, 16}, 30), QRect(37, 9, 6, 12));
}

TEST(HeaderPainting, DropdownFaceStates)
{
    QColor const plain(52, 52, 52);
    struct
    {
        dropdown_state state; // enabled, hovered, popup open
        QColor fill;
        qreal opacity;
    } const cases[] = {
        {{true, false, false}, plain, 1.0},
        {{true, true, false}, plain.lighter(150), 1.0},
        {{true, false, true}, plain.lighter(130), 1.0},
        {{true, true, true}, plain.lighter(150), 1.0},
        {{false, true, true}, plain, 0.5}, // disabled wins over hover
    };
    for (auto const& c : cases) {
        dropdown_face const face = dropdown_face_for(c.state);
        EXPECT_EQ(face.fill, c.fill);
        EXPECT_EQ(face.opacity, c.opacity);
    }
}

// The face as painted, on transparency, sampled inside the outline.
QRgb painted_fill(tl::native_button_combobox& dropdown)
{
    QImage image(dropdown.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the widget's background out of the image, so the
    // alpha read back comes from the painted face.
    dropdown.render(&image, {}, {}, QWidget::DrawChildren);
    return image.pixel(8, dropdown.height() / 2);
}

TEST(HeaderPainting, DisabledDropdownUnderTheMouseIsDimmedNotLit)
{
    tl::native_button_combobox dropdown(QStringLiteral("Nano Banana"));
    dropdown.setFixedSize(160, 30);
    dropdown.custom_paint = [&dropdown](QPainter& p) { draw_button_combobox(p, &dropdown); };
    // The test moves no pointer over the widget, so the attribute behind underMouse() is set by
    // hand.
    dropdown.setAttribute(Qt::WA_UnderMouse, true);

    QRgb const lit = painted_fill(dropdown);
    EXPECT_EQ(qAlpha(lit), 255);
    EXPECT_EQ(qRed(lit), QColor(52, 52, 52).lighter(150).red());

    dropdown.setEnabled(false);
    QRgb const dimmed = painted_fill(dropdown);
    // Half opacity gives alpha 127.5, hence the tolerance of 1. Red near 52 rather than the lit 78
    // shows that the hover was ignored.
    EXPECT_NEAR(qAlpha(dimmed), 128, 1);
    EXPECT_NEAR(qRed(dimmed), 52, 1);
    EXPECT_NEAR(qGreen(dimmed), 52, 1);
}

QImage painted(QString const& caption)
{
    tl::native_button_combobox dropdown(caption);
    dropdown.setFixedSize(160, 30);
    dropdown.custom_paint = [&dropdown](QPainter& p) { draw_button_combobox(p, &dropdown); };
    QImage image(dropdown.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    dropdown.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(HeaderPainting, DropdownCaptionTooLongForTheBoxEndsInAnEllipsis)
{
    // With QString() in place of QString{} this line would declare a function.
    tl::native_button_combobox probe(QString{});
    QFontMetrics const metrics(probe.font());
    int const room = 160 - 31 - 20 + 1;
    for (QString const caption : {"Seitenverhältnis auswählen", "Nano Banana 2.1 Standard 4K Ultra"}) {
        QString const elided = metrics.elidedText(caption, Qt::ElideRight, room);
        // A caption that fits the 110 pixels would be compared with itself below and prove
        // nothing.
        ASSERT_TRUE(elided.endsWith(QChar(0x2026))) << caption.toStdString();
        EXPECT_EQ(painted(caption), painted(elided)) << caption.toStdString();
    }
}

TEST(HeaderPainting, RatioIconOutlineCoversItsBox)
{
    QWidget entry;
    entry.resize(120, 30);
    QImage image(entry.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw_ratio_icon(p, &entry, {16, 9});
    }
    QRect const box = ratio_icon_rect({16, 9}, 30);
    QRgb const grey = qRgb(148, 148, 148);
    EXPECT_EQ(image.pixel(box.topLeft()), grey);
    // QRect::bottomRight() is the last pixel inside the box, here (45, 17), so (46, 18) must stay
    // clear. Full grey at both corners despite antialiasing means that the outline lies on whole
    // pixels.
    EXPECT_EQ(image.pixel(box.bottomRight()), grey);
    EXPECT_EQ(qAlpha(image.pixel(box.center())), 0);
    EXPECT_EQ(qAlpha(image.pixel(box.bottomRight() + QPoint(1, 1))), 0);
}

QPropertyAnimation* running_glow(QWidget& widget)
{
    // The search covers the widget's whole subtree; an animation that has stopped but is not yet
    // deleted is passed over.
    for (QPropertyAnimation* a : widget.findChildren<QPropertyAnimation*>())
        if (a->state() == QAbstractAnimation::Running)
            return a;
    return nullptr;
}

TEST(Glow, FadesAndRemovesItsEffect)
{
    apply_glow_effect(nullptr, 100);

    QWidget widget;
    apply_glow_effect(&widget, 60);
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->blurRadius(), 20);
    EXPECT_EQ(effect->color(), QColor(100, 100, 100));
    // Qt's default shadow offset is (8, 8); zero spreads the glow evenly around the widget.
    EXPECT_EQ(effect->offset(), QPointF(0, 0));
    QPointer<QPropertyAnimation> animation = running_glow(widget);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->propertyName(), "blurRadius");
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.graphicsEffect(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return animation.isNull(); }, 5000));
}

TEST(Glow, SecondGlowRestartsTheAnimation)
{
    QWidget widget;
    apply_glow_effect(&widget, 5000);
    QPointer<QPropertyAnimation> first = running_glow(widget);
    ASSERT_TRUE(first);
    QTest::qWait(50);
    auto* first_effect = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_TRUE(first_effect);
    EXPECT_LT(first_effect->blurRadius(), 20);

    // first_effect may dangle after this call, since setGraphicsEffect() deletes a widget's
    // previous effect. The test therefore asks the widget for its effect again.
    apply_glow_effect(&widget, 80);
    EXPECT_TRUE(!first || first->state() == QAbstractAnimation::Stopped);
    auto* second = qobject_cast<QGraphicsDropShadowEffect*>(widget.graphicsEffect());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->blurRadius(), 20);
    ASSERT_TRUE(running_glow(widget));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.graphicsEffect(); }, 5000));
}

TEST(Glow, WidgetDeletedDuringTheGlowTakesItAlong)
{
    auto widget = std::make_unique<QWidget>();
    apply_glow_effect(widget.get(), 5000);
    QPointer<QPropertyAnimation> animation = running_glow(*widget);
    ASSERT_TRUE(animation);
    widget.reset();
    // No event loop turn lies between the delete and this check, so the animation has to go with
    // the widget's object tree and not by a deferred delete.
    EXPECT_TRUE(animation.isNull());
    QTest::qWait(20);
}

} // namespace header_painting_test
