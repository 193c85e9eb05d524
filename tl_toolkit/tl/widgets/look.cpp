/*
 * Builds a dark palette and makes it, the Fusion style and a bundled font the application's
 * defaults. apply_dark_look is the entry point: it sets the style first, then the palette, then
 * registers the fonts and selects one by family name.
 */
#include "tl/widgets/look.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QProxyStyle>
#include <QStyleFactory>

namespace tl {

QPalette dark_palette()
{
    QPalette p;
    // Sets the role in all three colour groups, disabled included, so the disabled exceptions
    // further down must come after these calls or they would be overwritten.
    auto both = [&p](QPalette::ColorRole role, QColor const& c) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
        p.setColor(QPalette::Disabled, role, c);
    };
    both(QPalette::Window, look::window);
    both(QPalette::WindowText, look::text);
    both(QPalette::Base, look::input);
    both(QPalette::AlternateBase, QColor(54, 54, 54));
    both(QPalette::ToolTipBase, look::window);
    both(QPalette::ToolTipText, look::text);
    both(QPalette::PlaceholderText, QColor(129, 136, 133));
    both(QPalette::Text, look::text);
    both(QPalette::Button, look::window);
    both(QPalette::ButtonText, look::text);
    both(QPalette::BrightText, QColor(240, 240, 240));
    both(QPalette::Light, QColor(120, 120, 120));
    both(QPalette::Midlight, QColor(75, 75, 75));
    both(QPalette::Mid, look::border);
    both(QPalette::Dark, QColor(30, 30, 30));
    both(QPalette::Shadow, QColor(0, 0, 0));
    both(QPalette::Highlight, look::selection);
    both(QPalette::HighlightedText, QColor(0, 0, 0));
    both(QPalette::Link, QColor(140, 190, 230));
    both(QPalette::LinkVisited, QColor(170, 150, 220));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, look::disabled_text);
    p.setColor(QPalette::Disabled, QPalette::Base, look::window);
    return p;
}

bool load_bundled_fonts()
{
    // The static runs the lambda on the first call only; later calls return that first result and
    // do not retry.
    static bool const loaded = [] {
        bool ok = true;
        for (auto path : {":/images/FreeSans.ttf", ":/images/FreeSansBold.ttf"}) {
            // A negative id means failure; the loop goes on, so one missing file does not keep the
            // other from loading.
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0) {
                qWarning("Can't load font '%s'.", path);
                ok = false;
            }
        }
        return ok;
    }();
    return loaded;
}

void apply_dark_look(QApplication& app)
{
    // Keep an installed proxy style (tool-tip delays, combo lists) and pin only
    // what it draws with.
    if (auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style()))
        proxy->setBaseStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    else
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Set after the style, because a style change may reset the palette.
    app.setPalette(dark_palette());
    load_bundled_fonts();
    QFont font(QStringLiteral("FreeSans"));
    font.setPointSize(12);
    app.setFont(font);
}

} // namespace tl
