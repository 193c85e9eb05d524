/*
 * Checks the conversion between pasteboard items, which are raw byte strings, and local file URLs,
 * in both directions. One direction drops whatever is not a local file and yields URLs without a
 * host; the other turns a QVariant holding one URL or a list into percent-encoded items. The last
 * test installs the drag converter and sends a QMimeData's URLs through both directions, expecting
 * the same list back.
 */
#include "local_file_url_mime.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace local_file_url_mime_test {

TEST(LocalFileUrlMime, items_become_clean_local_file_urls)
{
    struct item_case
    {
        QByteArray item;
        QString expected_path; // empty: skipped
    };
    // One code point, U+00E9. QString compares code units without normalising, so the decomposed
    // item (e plus CC 81, U+0301) only matches if the conversion composes it.
    const QString composed = QString::fromUtf8("/tmp/caf\xc3\xa9.png");
    // The explicit lengths keep the bytes after an embedded zero: 19 characters, the zero and
    // "rest" make 24. An item ends at its first zero, so one that starts with a zero counts as
    // empty and is skipped.
    const item_case cases[] = {
        {"file:///tmp/a%20b.png", "/tmp/a b.png"},
        {"file:///tmp/cafe%CC%81.png", composed}, // e + combining acute accent
        {"file://localhost/tmp/x.png", "/tmp/x.png"},
        {"file://LocalHost/tmp/x.png", "/tmp/x.png"},
        {QByteArray("file:///tmp/cut.png\0rest", 24), "/tmp/cut.png"},
        {"", ""},
        {QByteArray("\0file:///tmp/x.png", 18), ""},
        {"https://example.com/a.png", ""},
        {"file://otherhost/tmp/x.png", ""},
    };
    for (auto const& c : cases) {
        QUrl url = platform::local_file_url_from_item(c.item);
        if (c.expected_path.isEmpty()) {
            EXPECT_FALSE(url.isValid()) << c.item.constData();
            continue;
        }
        ASSERT_TRUE(url.isValid()) << c.item.constData();
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.host().isEmpty());
        EXPECT_EQ(url.toLocalFile(), c.expected_path) << c.item.constData();
    }
}

TEST(LocalFileUrlMime, lists_skip_bad_items)
{
    // Dropped items leave no gap or invalid URL behind, and the others keep their order.
    QList<QUrl> urls = platform::local_file_urls_from_items({"file:///a.png", "", "https://x/y", "file:///b.png"});
    EXPECT_EQ(urls, (QList<QUrl>{QUrl::fromLocalFile("/a.png"), QUrl::fromLocalFile("/b.png")}));
}

TEST(LocalFileUrlMime, only_local_files_go_to_the_pasteboard)
{
    EXPECT_TRUE(platform::file_url_items_from_urls(QUrl("https://example.com/a.png")).isEmpty());
    EXPECT_EQ(platform::file_url_items_from_urls(QUrl::fromLocalFile("/tmp/a b.png")),
              QList<QByteArray>{"file:///tmp/a%20b.png"});
    // A QVariantList may mix types; the string and the web URL are left out without failing the
    // rest.
    QVariantList mixed{QUrl::fromLocalFile("/x.png"), QUrl("https://e/y"), QString("not a url")};
    EXPECT_EQ(platform::file_url_items_from_urls(mixed), QList<QByteArray>{"file:///x.png"});
    QList<QUrl> list{QUrl::fromLocalFile("/1.png"), QUrl::fromLocalFile("/2.png")};
    EXPECT_EQ(platform::file_url_items_from_urls(QVariant::fromValue(list)),
              (QList<QByteArray>{"file:///1.png", "file:///2.png"}));
}

// Installed (even twice, as a second start-up would), the converter leaves
// Qt's own drag data of local files as it was: the files dragged are the
// files dropped, and they go to the pasteboard and come back unchanged.
TEST(LocalFileUrlMime, installed_drags_still_carry_the_files)
{
    installMacLocalFileDragMimeConverter();
    installMacLocalFileDragMimeConverter();
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a b.png"),
                            QUrl::fromLocalFile(QString::fromUtf8("/tmp/caf\xc3\xa9.png"))};
    QMimeData drag;
    drag.setUrls(files);
    EXPECT_TRUE(drag.hasUrls());
    EXPECT_EQ(drag.urls(), files);
    // In text/uri-list every line ends in CRLF, the last one too.
    EXPECT_EQ(drag.data("text/uri-list"), QByteArray("file:///tmp/a%20b.png\r\nfile:///tmp/caf%C3%A9.png\r\n"));
    EXPECT_EQ(platform::local_file_urls_from_items(platform::file_url_items_from_urls(QVariant::fromValue(drag.urls()))),
              files);
}

} // namespace local_file_url_mime_test
