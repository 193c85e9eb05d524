#pragma once

// A stand-in for the main window behind the reference bar, and the pictures
// the reference tests load.

#include "ref_image_bar.h"
#include "image_bytes.h"
#include "ref_image_host.h"
#include "widget_reference.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStringList>

namespace reference_test {

// Logs every call; the slot-state sync applies the map like the main window.
struct host : ref_image_host
{
    QStringList calls;
    QMap<QString, tl::SnippetPictureVariant> map;
    QString projectFolder;
    QString loadFolder;
    QPointer<ref_image_bar> bar;

    void update_prompt_references() override { calls << "references"; }
    void syncRefSlotUIToCurrentTab() override
    {
        calls << "sync";
        if (bar)
            bar->applySlotStatesToUI(map, -1);
    }
    void update_token_prices(bool force) override { calls << QString("prices %1").arg(force); }
    void update_image(QRect area) override { calls << QString("image %1").arg(area.isNull()); }
    QMap<QString, tl::SnippetPictureVariant> getCurrentTabPictureVariants() const override { return map; }
    void set_viewed_reference_image(int index) override { calls << QString("view %1").arg(index); }
    void zoom_to_fit() override { calls << "fit"; }
    QString reference_project_folder() const override { return projectFolder; }
    QString reference_load_folder() const override { return loadFolder; }

    int count(const QString& call) const { return calls.count(call); }
};

inline QString base64Png(int w, int h, QColor colour = QColor(40, 120, 200));

// A bar of count slots behind the stand-in host, with the given model limit.
struct Bar
{
    host h;
    ref_image_bar bar;
    explicit Bar(int count, int limit = 0)
    {
        h.bar = &bar;
        bar.setHost(&h);
        bar.setWidgetCount(count);
        bar.setCurrentModelLimit(limit);
    }
    widget_reference* slot(int i) { return bar.widgetAt(i); }
    void load(int i, QColor colour = QColor(40, 120, 200))
    {
        slot(i)->loadImageFromBase64(base64Png(16, 12, colour));
    }
    // Runs the posted refresh, whatever it schedules, and deferred deletions.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

inline QImage picture(int w, int h, QColor colour = QColor(40, 120, 200))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(230, 200, 60));
    return image;
}

inline QString base64Png(int w, int h, QColor colour)
{
    return QString::fromLatin1(vireo_test::image_bytes(picture(w, h, colour)).toBase64());
}

inline QMap<QString, tl::SnippetPictureVariant> states(std::initializer_list<std::pair<const char*, bool>> entries)
{
    QMap<QString, tl::SnippetPictureVariant> map;
    for (const auto& [name, active] : entries)
        map[name].active = active;
    return map;
}

} // namespace reference_test
