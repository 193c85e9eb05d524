/*
 * Lays out the About dialog from top to bottom as banner, version and site grid, library line and
 * notice, then fixes its size from the finished layout. A click on the library line goes through
 * the show_3rdparty_libs hook, which default_3rdparty_libs can fill with a function that builds
 * and runs the credits window. The logo is one image shared by all dialogs, and logo_label_size
 * gives its label the proportions the painting relies on.
 */
#include "tl/widgets/dialog_about.h"

#include "tl/app/git_version.h"
#include "tl/core/global_storage.h"
#include "tl/widgets/clickable_label.h"
#include "tl/widgets/dialog_3rd_part_lib_info.h"
#include "tl/widgets/label.h"
#include "tl/widgets/library_versions.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace tl {

namespace {

// The label has no parent yet; the grid it is added to hands it over to the dialog.
QLabel* caption(const QString& text, const QFont& font)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    return label;
}

} // namespace

// The width follows from the aspect ratio: a 200 x 50 logo at height 40 gives 160 x 40.
QSize dialog_about::logo_label_size(const QSize& logo, int height)
{
    // Catches a null image, whose size is 0 x 0, before the division; a negative height comes back
    // as 0.
    if (height < 1 || logo.width() < 1 || logo.height() < 1)
        return QSize(0, std::max(height, 0));
    const double aspect = double(logo.width()) / logo.height();
    // Holds the width at 999999 and shrinks the height to match: a 100000 x 1 logo at height 20
    // gives 999999 x 9.
    if (aspect > 999999.0 / height)
        return QSize(999999, int(999999.0 / aspect));
    return QSize(int(aspect * height), height);
}

const QImage& dialog_about::logo()
{
    // Read on the first call, so a later change in the string store has no effect. An image that
    // fails to load stays null, which callers must allow for.
    static const QImage image(QString::fromStdString(global_strings::value("image_logo", ":/images/logo.png")));
    return image;
}

dialog_about::dialog_about(
    QWidget* parent, bool, const QString& banner_style_sheet, int logo_space, int logo_margin)
    : QDialog(parent)
{
    QFont font(QStringLiteral("FreeSans"));
    font.setPointSize(12);
    setFont(font);
    QFont caption_font(QStringLiteral("FreeSansBold"));
    caption_font.setWeight(75);
    caption_font.setPointSize(14);
    // The #dialog_about selector below matches this name, so the background is set for the dialog
    // alone while the text colour reaches its children too.
    setObjectName(QStringLiteral("dialog_about"));
    setStyleSheet(QStringLiteral("#dialog_about{ background-color:rgb(47,47,47); }*{ color:rgb(198,213,210); }"));
    setWindowTitle(tr("About"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                      | Qt::WindowContextHelpButtonHint));

    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* banner = new QWidget;
    banner->setFixedHeight(97);
    // Lets the caller's style sheet address the banner as #logobg.
    banner->setObjectName(QStringLiteral("logobg"));
    banner->setStyleSheet(banner_style_sheet);
    banner->setAttribute(Qt::WA_StyledBackground);
    auto* banner_row = new QHBoxLayout(banner);
    banner_row->setContentsMargins(0, 0, 0, 0);
    banner_row->setSpacing(0);
    auto* logo_label = new label(QString());
    logo_label->setStyleSheet(QStringLiteral("background-image:none; background-color:none;"));
    // The image is stretched over the whole label; the fixed size set below is what keeps its
    // aspect ratio.
    logo_label->custom_paint = [logo_label](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!logo().isNull())
            p.drawImage(QRect(0, 0, logo_label->width(), logo_label->height()), logo());
    };
    // With a space of 97 and a margin of 20 the logo is 77 pixels high; a margin as large as the
    // space gives an empty label.
    logo_label->setFixedSize(logo_label_size(logo().size(), logo_space - logo_margin));
    banner_row->addStretch();
    banner_row->addWidget(logo_label);
    banner_row->addStretch();
    layout->addWidget(banner);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 20, 0);
    layout->addLayout(grid, 1);
    grid->addWidget(caption(tr("Version:"), caption_font), 0, 0);
    // The pointer size tells the width of the build, not of the system: 8 bytes give 64.
    grid->addWidget(new QLabel(QStringLiteral("%1 - %2 Bit")
                                   .arg(QCoreApplication::applicationVersion())
                                   .arg(int(sizeof(void*) * 8))),
        0, 1);
    layout->setSpacing(20);
    grid->addWidget(caption(tr("Webseite:"), caption_font), 1, 0);
    auto* site = new QLabel(
        QStringLiteral("<a style=\"color:#728a84;\" href=\"https://www.tessaloom.com\">www.tessaloom.com</a>"));
    site->setTextFormat(Qt::RichText);
    site->setOpenExternalLinks(true);
    grid->addWidget(site, 1, 1);

    auto* libraries = new clickable_label(tr("Click here for 3rd party library information"), true);
    // The hook is looked up at the click, so it may be set after construction; while it is empty a
    // click does nothing.
    connect(libraries, &clickable_label::clicked, this, [this] {
        if (show_3rdparty_libs)
            show_3rdparty_libs(this);
    });
    layout->addWidget(libraries, 0, Qt::AlignHCenter);

    auto* notice = new QLabel(
        tr("Made by Tessaloom. All rights reserved.") + QStringLiteral(" (%1)").arg(QString::fromStdString(git_version::version())));
    layout->addWidget(notice, 0, Qt::AlignHCenter);

    // Taken once the rows above are in place. The width gets a fifth extra, so a hint of 300
    // becomes 360.
    setFixedHeight(sizeHint().height());
    setFixedWidth(int(sizeHint().width() * 1.2));
}

int dialog_about::exec_centered_on(QWidget* w)
{
    if (w) {
        const QRect own = geometry();
        // These are screen coordinates only for a top-level w; a child's geometry is relative to
        // its parent.
        const QRect on = w->geometry();
        QRect centred = own;
        // For w from 100 to 899 and a dialog 400 wide, left becomes 499 - 199 = 300, which leaves
        // 200 pixels on both sides.
        centred.moveTopLeft(QPoint((on.left() + on.right()) / 2 - (own.right() - own.left()) / 2,
            (on.top() + on.bottom()) / 2 - (own.bottom() - own.top()) / 2));
        const QScreen* primary = QGuiApplication::primaryScreen();
        // The whole dialog has to fit; otherwise, as with w on a second screen, the position is
        // left as it was and the dialog still runs.
        if (primary && primary->geometry().contains(centred))
            setGeometry(centred);
    }
    // Has to be set before the dialog is shown to take effect.
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void dialog_about::default_3rdparty_libs(bool exiftool, bool freeimage_lcms)
{
    // The flags are captured by value because the function runs at a later click, after this call
    // has returned. It replaces a hook set earlier.
    show_3rdparty_libs = [exiftool, freeimage_lcms](QWidget* parent) {
        // Created with new since exec deletes it; its constructor has already added the Qt entry.
        auto* window = new dialog_3rd_part_lib_info(parent);
        if (exiftool) {
            const QString version = exiftool_runtime_version();
            window->add_library({QStringLiteral("ExifTool ") + (version.isEmpty() ? tr("(not available)") : version),
                tr("This software uses ExifTool by Phil Harvey to read and write metadata.\n"
                   "See https://exiftool.org for details."),
                QString()});
        }
        if (freeimage_lcms) {
            // The versions are asked for when the window is opened, and the entries appear in
            // table order.
            const struct
            {
                const char* name;
                QString version;
                QString text;
            } libraries[] = {
                {"FreeImage", freeimage_runtime_version(),
                    tr("This software uses the FreeImage open source image library.\n"
                       "See https://freeimage.sourceforge.io for details.\n"
                       "FreeImage is used under the FIPL, version 1.0.")},
                {"LibRaw", libraw_runtime_version(),
                    tr("This software uses the LibRaw library to decode camera RAW files.\n"
                       "See https://www.libraw.org for details.")},
                {"Little CMS", little_cms_runtime_version(),
                    tr("This software uses the Little CMS open source color management library.\n"
                       "See https://www.littlecms.com for details.")},
                {"libzip", libzip_runtime_version(),
                    tr("This software uses the libzip library to read and write zip archives.\n"
                       "See https://libzip.org for details.")},
                {"zlib", zlib_runtime_version(),
                    tr("This software uses the zlib compression library.\nSee https://zlib.net for details.")},
            };
            for (const auto& library : libraries)
                window->add_library({QStringLiteral("%1 %2").arg(QLatin1String(library.name), library.version),
                    library.text, QString()});
        }
        window->exec();
    };
}

} // namespace tl
