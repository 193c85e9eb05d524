/*
 * Shows one picture between two neighbours and records which files the background loader handles.
 * Each case puts fresh neighbour files beside m.png, sets the cache bound, loads m.png and then
 * queues a picture of its own as an end mark. Since requests are served in order, the names
 * recorded before that mark are the answer for the case.
 */
#include "project_window_fixture.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace main_window_neighbours_test {

using NeighbourTest = ProjectWindowTest;

const QString previews = QStringLiteral(VIREO_TEST_DIR "/data/pictures/preview/");

// The neighbours of the picture shown are decoded ahead only when their
// headers tell a size whose decode fits the cache, TIFF and WebP too.
TEST_F(NeighbourTest, a_neighbour_is_decoded_ahead_only_when_its_header_tells_a_size_within_the_cache)
{
    // Pixels, 2160 of them; at four bytes each a decode takes 8640. A bound of 8640 lets both
    // neighbours in, so it applies to each picture and not to their sum; 8639 lets in neither, and
    // a 16-bit decode of 17280 is too large for 8640.
    qint64 const small = 60 * 36;
    // The explicit length carries the zero byte along, where a plain C string would end.
    QByteArray const noise = QByteArray("\x13\x9f\xe2 not an image \x00\x7f", 20).repeated(40);
    struct neighbour
    {
        char const* name;
        char const* fixture; // null: noise
    };
    struct
    {
        char const* what;
        neighbour before, after;
        // In bytes. qint64(256) << 20 is 268435456, far above 8640, so in those cases the bound
        // cannot be what keeps a file out.
        qint64 bound;
        QStringList decoded;
    } const cases[] = {
        {"TIFF and WebP within the bound", {"a.tif", "rgb8-60x36.tif"}, {"z.webp", "rgb8-60x36.webp"}, small * 4,
         {"a.tif", "z.webp"}},
        {"TIFF and WebP past it", {"a.tif", "rgb8-60x36.tif"}, {"z.webp", "rgb8-60x36.webp"}, small * 4 - 1, {}},
        {"16-bit TIFF, twice the bytes", {"a.tif", "rgb16-60x36.tif"}, {"z.webp", "rgb8-60x36.webp"}, small * 4,
         {"z.webp"}},
        {"a TIFF of unknown size", {"a.tif", nullptr}, {"z.webp", "rgb8-60x36.webp"}, qint64(256) << 20,
         {"z.webp"}},
        {"a WebP of unknown size", {"a.tif", "rgb8-60x36.tif"}, {"z.webp", nullptr}, qint64(256) << 20,
         {"a.tif"}},
    };
    window->newcomer_detection_enabled = false;
    // Sorts between a.tif and z.webp, which makes these two its neighbours.
    QString const shown = picture("m.png");
    QStringList asked;
    auto record = [&](QString const& file) { asked << QFileInfo(file).fileName(); };
    QObject::connect(&window->image_loader, &tl::background_image_loader_freeimage::signal_image_loaded,
                     window.get(), [&](auto const&, QString const& file) { record(file); });
    // Failures are recorded as well, or a noise file handed to the decoder would go unnoticed.
    QObject::connect(&window->image_loader, &tl::background_image_loader_freeimage::signal_image_load_failed,
                     window.get(), record);
    // Outside the folder shown, so last.png is neither a neighbour nor deleted by the loop.
    QTemporaryDir elsewhere;
    QString const last = picture("last.png", Qt::red, elsewhere.path());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        for (QString const& name : QDir(folder()).entryList(QDir::Files))
            if (name != "m.png")
                QFile::remove(dir.filePath(name));
        for (neighbour const& n : {c.before, c.after}) {
            if (n.fixture) {
                ASSERT_TRUE(QFile::copy(previews + n.fixture, dir.filePath(n.name)));
            } else {
                QFile out(dir.filePath(n.name));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(noise);
            }
        }
        window->image_loader.set_buffer_bytes(c.bound);
        asked.clear();
        window->load_image(shown);
        // Asked in order: once a request of the test's own is served, every
        // neighbour asked before it has been too.
        window->image_loader.queue_image_load(last, 0, 0);
        EXPECT_EVENTUALLY(asked.contains("last.png"), 10000);
        asked.removeAll("last.png");
        EXPECT_EQ(asked, c.decoded);
    }
}

} // namespace main_window_neighbours_test
