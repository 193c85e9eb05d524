/*
 * Drives a VisualizerWidget through its buttons, sliders and category list against a fake proxy
 * that records the requests it gets, then checks signals, settings, cached thumbnails and what was
 * sent. The fixture seeds the proxy with example ids, categories and pictures whose flat colours
 * derive from their ids, so one centre pixel tells which picture landed where. Saved settings,
 * cached thumbnails and the widget's static hooks have to be in place before the action that reads
 * them, usually before the panel is built. Replies arrive through the event loop, so tests wait
 * for a state to appear and only then compare request counts.
 */
#include "fake_ai_proxy.h"
#include "image_bytes.h"
#include "visualizer_thumbnail_cache.h"
#include "visualizer_widget.h"
#include "wait_until.h"

#include "tl/app/message_box.h"
#include "tl/files/background_picture_reader.h"
#include "tl/widgets/button_round_vireo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QScopeGuard>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using tl::api_proxy::prompt_visualizer_service;
namespace thumb = tl::api_proxy::prompt_visualizer;

namespace visualizer_widget_test {
using namespace vireo_test;

// Every example image of the fake service has its own colour.
QColor colour_of(QString const& id)
{
    // The uchar casts matter where char is signed: a hash byte of 0xF0 would otherwise turn
    // negative and give an invalid QColor. The OR keeps each channel at 0x20 or above, for example
    // 0x05 becomes 0x25, so a dark marker such as QColor(1, 2, 3) can never be an example's
    // colour.
    QByteArray const h = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
    return QColor(uchar(h[0]) | 0x20, uchar(h[1]) | 0x20, uchar(h[2]) | 0x20);
}

// A flat fill keeps the centre pixel meaningful after the panel has scaled the picture. The
// default 60 x 40 has the 3:2 shape of the preview and grid boxes.
QByteArray picture_of(QString const& id, QSize size = QSize(60, 40))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour_of(id));
    return image_bytes(image);
}

// Owns the proxy, the service and at most one panel for a single test. GoogleTest builds a new
// fixture for each test, but settings, the thumbnail folder and the static hooks of the widget
// outlive it, so SetUp() and TearDown() have to reset those by hand.
class Visualizer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tl::api_proxy::base_service::register_metatypes();
        // Settings and thumbnails on disk survive a process that died before TearDown(), so they
        // are cleared here as well. A leftover id would change which example becomes current, and
        // a leftover thumbnail would remove a request that a test counts.
        QSettings().clear();
        QDir(visualizer_thumbnail_cache::folder()).removeRecursively();
        // The reply is a list of pairs, each a group name followed by the array of its entries.
        // The list widget shows the entries as rows, in this order: c1 is row 0, c2 row 1 and c3
        // row 2.
        proxy.vis_categories = QJsonArray{QJsonArray{
            "group", QJsonArray{QJsonObject{{"name", "Portraits"}, {"id", "c1"}},
                                QJsonObject{{"name", "Landscapes"}, {"id", "c2"}},
                                QJsonObject{{"name", "Animals"}, {"id", "c3"}}}}};
        // Twelve ids are more than the ten cells need even after the current one is left out: with
        // e1 current, e2 to e11 fill the grid and e12 is left over.
        for (int i = 1; i <= 12; ++i)
            proxy.vis_ids << QString("e%1").arg(i);
        for (QString const& id : proxy.vis_ids + QStringList{"c1", "c2", "c3"})
            proxy.vis_thumbnails.insert(id, picture_of(id));
        // Only e1 gets a full image and a prompt, so that e2 can stand for an example whose
        // fetches fail. The blanks around the prompt are there to be trimmed.
        proxy.vis_full_images.insert("e1", picture_of("e1", QSize(300, 200)));
        proxy.vis_prompts.insert("e1", "  a lighthouse at dusk \n");
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs on a
        // service that did not initialise.
        ASSERT_TRUE(service.init(proxy.root() + "/vis"));
        service.set_auth("token-1", "account-1");
    }

    void TearDown() override
    {
        // The panel goes first, while the service it points to still exists and before the
        // settings and the thumbnail folder are cleared under it. The hooks are static and may
        // hold lambdas that refer to locals of the finished test body, so they must not reach the
        // next test.
        panel.reset();
        VisualizerWidget::screen_height = nullptr;
        VisualizerWidget::choose_file = nullptr;
        QSettings().clear();
        QDir(visualizer_thumbnail_cache::folder()).removeRecursively();
    }

    // Builds a panel without showing it, which lets a test connect spies before the first show.
    // With use_service false the widget gets a null service and the first argument is ignored;
    // otherwise a null first argument means the fixture's own service. A second call destroys the
    // earlier panel, so references from the first call dangle.
    VisualizerWidget& make(prompt_visualizer_service* with = nullptr, bool use_service = true)
    {
        panel = std::make_unique<VisualizerWidget>(use_service ? (with ? with : &service) : nullptr);
        panel->resize(900, 860);
        return *panel;
    }

    // Shows the panel made earlier, or makes one with the fixture's service if there is none.
    // References obtained from make() therefore stay valid. The exposure check has to be an
    // EXPECT, because ASSERT macros cannot be used in a function that returns a value.
    VisualizerWidget& shown()
    {
        VisualizerWidget& p = panel ? *panel : make();
        p.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&p));
        return p;
    }

    // Requests the fake server received whose path contains part.
    int requests(QString const& part) const
    {
        // Each request adds 0 or 1, however often the text occurs in its path. The log covers the
        // whole test, so a later step has to compare with a count taken before it.
        int n = 0;
        for (fake_http_request const& r : proxy.http.requests())
            n += QString::fromUtf8(r.path).contains(part);
        return n;
    }
    // The slash on both sides of the id keeps "e1" from also counting requests for "e10" or "e11".
    int thumbnail_requests(QString const& id) const { return requests("/" + id + "/thumb/"); }

    // The grid holds ids and every one of them shows its picture.
    bool cells_filled(VisualizerWidget const& p) const
    {
        // Before the first reply every cell is empty, and the loop below would accept such a grid
        // because it skips empty cells. Requiring an id in the first cell rules that out, while a
        // short reply of two ids still counts as filled once both have pictures.
        if (p.cellIds().first().isEmpty())
            return false;
        for (int i = 0; i < VisualizerWidget::cell_count; ++i)
            if (!p.cellIds().at(i).isEmpty() && p.cellPicture(i).isNull())
                return false;
        return true;
    }

    // A null pixmap has no centre pixel, so the polling conditions test isNull() before they call
    // this.
    static QColor centre_colour(QPixmap const& p) { return p.toImage().pixelColor(p.width() / 2, p.height() / 2); }

    // Clicks "Upload Image": the click returns while the file is still being
    // decoded, the panel showing that it is busy; then waits for the decode.
    static void upload_and_wait(VisualizerWidget& p)
    {
        // The spy is connected before the click so that the signal cannot slip past. Callers set
        // choose_file beforehand, which supplies the path in place of a dialog.
        QSignalSpy read(p.uploadReader(), &tl::background_picture_reader::read);
        p.uploadImageButton()->click();
        EXPECT_TRUE(p.uploadReader()->busy());
        EXPECT_EQ(p.cursor().shape(), Qt::BusyCursor);
        // Nothing may have been delivered yet: the result has to come through the event loop,
        // which first runs again in the wait below.
        EXPECT_EQ(read.count(), 0);
        // An ASSERT here leaves only this helper, not the test that called it. The signal also
        // comes for a file that cannot be decoded, so the helper serves refused uploads too.
        ASSERT_TRUE(read.wait(10000));
        EXPECT_FALSE(p.uploadReader()->busy());
        EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);
    }

    // Goes by the selection rather than the current row, since clearing a QListWidget's selection
    // need not clear its current item. Returns an empty string when no row is selected.
    static QString row_id(QListWidget* list)
    {
        QList<QListWidgetItem*> const selected = list->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
    }

    // Members are destroyed in reverse order, so the panel would go before its service and the
    // service before the proxy even without the reset in TearDown().
    fake_ai_proxy proxy;
    prompt_visualizer_service service;
    std::unique_ptr<VisualizerWidget> panel;
};

// Runs without a service. The first half looks at a panel that was never shown, the second shows
// it and moves a slider to see that nothing is requested.
TEST_F(Visualizer, BeforeTheFirstShowEverythingIsAPlaceholderAndTheFetchButtonsAreOff)
{
    VisualizerWidget& p = make(nullptr, false);
    EXPECT_FALSE(p.getImageButton()->isEnabled());
    EXPECT_FALSE(p.getPromptButton()->isEnabled());
    EXPECT_TRUE(p.uploadImageButton()->isEnabled());
    EXPECT_TRUE(p.takeMainImageButton()->isEnabled());
    // A placeholder is drawn into the label and the cell icons but is not reported as a picture.
    // Other tests rely on this difference when they wait for currentPicture() to stop being null.
    EXPECT_TRUE(p.currentPicture().isNull());
    EXPECT_FALSE(p.previewLabel()->pixmap(Qt::ReturnByValue).isNull());
    for (int i = 0; i < VisualizerWidget::cell_count; ++i) {
        EXPECT_FALSE(p.cellButton(i)->icon().isNull()) << i;
        EXPECT_TRUE(p.cellIds().at(i).isEmpty());
    }
    EXPECT_EQ(p.leftPane()->width(), 270);
    // Sliders count in hundredths: 50 stands for a subject weight of 0.5 and 18 for a randomness
    // of 0.18.
    EXPECT_EQ(p.subjectSlider()->value(), 50);
    EXPECT_EQ(p.randomnessSlider()->value(), 18);

    // Without a service the buttons still speak, and nothing is ever asked.
    QSignalSpy take(&p, &VisualizerWidget::takeMainImageClicked);
    p.takeMainImageButton()->click();
    EXPECT_EQ(take.count(), 1);
    shown();
    QSignalSpy fired(p.similarityTimer(), &QTimer::timeout);
    // The value has to differ from the default 50, because a QSlider emits no change for the value
    // it already has. The timer runs out here as it does with a service.
    p.subjectSlider()->setValue(70);
    ASSERT_TRUE(fired.wait(5000));
    // Counts cannot be negative, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(requests("/visualizer/") + requests("/categories") + requests("/thumb/"), 0);
    EXPECT_EQ(p.categoryList()->count(), 0);
}

TEST_F(Visualizer, PriceCaptionsAndButtonWidths)
{
    VisualizerWidget& p = make(nullptr, false);
    // One pair of prices with the captions it must give. Prices of zero and below leave the star
    // and the number out, and the row with -4 also shows that the stored image price does not
    // become negative.
    struct row { int image, prompt; char const* image_text; char const* prompt_text; };
    row const rows[] = {
        {0, 0, "Get Image", "Get Prompt"},
        {-4, -1, "Get Image", "Get Prompt"},
        {3, 3, "Get Image (★3)", "Get Prompt (★3)"},
        {12, 0, "Get Image (★12)", "Get Prompt"},
    };
    for (row const& r : rows) {
        p.updateActionButtonPrices(r.image, r.prompt);
        EXPECT_EQ(p.getImageButton()->text(), QString::fromUtf8(r.image_text));
        EXPECT_EQ(p.getPromptButton()->text(), QString::fromUtf8(r.prompt_text));
        EXPECT_GE(p.imagePrice(), 0);
        // The face handed to shown_text() is the button less one pixel on each side. A result
        // equal to text() means that nothing was elided.
        for (button_round_vireo* b : {p.uploadImageButton(), p.takeMainImageButton(), p.getImageButton(), p.getPromptButton()}) {
            EXPECT_GE(b->width(), 112) << b->text().toStdString();
            EXPECT_LE(b->width(), 140) << b->text().toStdString();
            // These captions are short enough to be shown whole.
            EXPECT_EQ(b->shown_text(QRect(1, 1, b->width() - 2, b->height() - 2)), b->text());
        }
    }
    // A longer caption makes its button wider, up to the cap.
    p.updateActionButtonPrices(0, 0);
    int const plain = p.getImageButton()->width();
    p.updateActionButtonPrices(12345, 0);
    int const priced = p.getImageButton()->width();
    // With a wide font the plain caption may already sit at the 140-pixel cap, and then the priced
    // one cannot grow any further. The second condition allows for that.
    EXPECT_TRUE(priced > plain || plain == 140) << plain << " " << priced;
    p.updateActionButtonPrices(123456789, 1);
    EXPECT_EQ(p.getImageButton()->width(), 140) << "a long caption is capped";
    EXPECT_EQ(p.getPromptButton()->height(), 24);
}

// German captions are longer than English ones. Their row must not outgrow the
// English one, which the window is made for; without prices they show whole,
// and a caption wider than its capped width ends in an ellipsis.
TEST_F(Visualizer, GermanActionButtonsFitWhereTheEnglishOnesDo)
{
    // Builds a fresh panel each time, so that its captions come from the translator installed at
    // that moment. The last one stays in the fixture's panel member, where the loop below picks it
    // up.
    auto const row_width = [this](int price) {
        VisualizerWidget& p = make(nullptr, false);
        p.updateActionButtonPrices(price, price);
        return p.uploadImageButton()->width() + p.takeMainImageButton()->width() + p.getImageButton()->width()
               + p.getPromptButton()->width();
    };
    // Has to be measured before the translator goes in, as these widths are the limits for the
    // German rows.
    int const english[] = {row_width(0), row_width(3), row_width(12)};

    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/translations/de")));
    QCoreApplication::installTranslator(&german);
    // Translators are application-wide: one left installed would break the tests that compare
    // English captions. The guard is declared after german, so it runs before german is destroyed.
    auto const uninstall = qScopeGuard([&german] { QCoreApplication::removeTranslator(&german); });
    int const prices[] = {0, 3, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(row_width(prices[i]), english[i]) << "price " << prices[i];
        // This is the panel that row_width() has just made with the same price.
        VisualizerWidget const& p = *panel;
        EXPECT_NE(p.uploadImageButton()->text(), QStringLiteral("Upload Image")) << "the catalogue is loaded";
        for (button_round_vireo* b : {p.uploadImageButton(), p.takeMainImageButton(), p.getImageButton(), p.getPromptButton()}) {
            QRect const face(1, 1, b->width() - 2, b->height() - 2);
            QString const shown = b->shown_text(face);
            // The two extra pixels bring the limit to the full width of the button, which allows
            // for small differences in how text is measured.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(shown), face.width() + 2) << shown.toStdString();
            // Only captions without a price must be whole. With 3 or 12 the star and number may
            // push a German caption past the cap, and an ellipsis is then accepted.
            if (prices[i] == 0) {
                EXPECT_EQ(shown, b->text());
            }
        }
    }
}

// In German the buttons that bring a picture into the search ("Upload Image",
// "Take Main Image") and the one that takes the example out ("Get Image") say
// different things: no verb of one is a verb of another, and taking the main
// image does not read as loading one into the main window.
TEST_F(Visualizer, GermanCaptionsTellTheActionsApart)
{
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/translations/de")));
    QCoreApplication::installTranslator(&german);
    auto const uninstall = qScopeGuard([&german] { QCoreApplication::removeTranslator(&german); });
    VisualizerWidget& p = make(nullptr, false);
    // Removing the shared nouns and prepositions leaves the words that name the action. The match
    // is case-sensitive and on whole words, so a caption that uses another noun or spelling needs
    // an entry here, or that word counts as a verb.
    QStringList const nouns{"Bild", "Hauptbild", "Prompt", "Mit", "Vom", "Aus"};
    auto words = [&](button_round_vireo* b) {
        QStringList w = b->text().split(' ', Qt::SkipEmptyParts);
        for (QString const& noun : nouns)
            w.removeAll(noun);
        return w;
    };
    button_round_vireo* const buttons[] = {p.uploadImageButton(), p.takeMainImageButton(), p.getImageButton()};
    // Compares the pairs 0-1, 0-2 and 1-2, so each pair is looked at once.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            for (QString const& word : words(buttons[i]))
                EXPECT_FALSE(words(buttons[j]).contains(word))
                    << buttons[i]->text().toStdString() << " / " << buttons[j]->text().toStdString();
    // A substring test, so it also catches compounds that end in "laden".
    EXPECT_FALSE(p.takeMainImageButton()->text().contains("laden")) << p.takeMainImageButton()->text().toStdString();
    QStringList const all{p.uploadImageButton()->text(), p.takeMainImageButton()->text(), p.getImageButton()->text(),
                          p.getPromptButton()->text()};
    // Equal captions collapse in a set, so a size of 4 means that all four differ, "Get Prompt"
    // included.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 4);
}

TEST_F(Visualizer, ThePreviewAndGridAreEqual3To2BoxesCappedByTheScreen)
{
    // A fixed height makes the cap independent of the machine: 42 % of 1000 is 420, and 420 * 3 /
    // 2 gives the width of 630 expected below.
    VisualizerWidget::screen_height = [](QWidget const*) { return 1000; };
    VisualizerWidget& p = make(nullptr, false);
    // The window is made very tall so that its own height does not limit the boxes. What remains
    // is the column width and the screen cap.
    p.resize(900, 1900);
    shown();
    // A narrow column: the box is as wide as the column.
    int const column = p.layout()->itemAt(1)->geometry().width();
    ASSERT_GT(column, 100);
    // From 630 on, the cap would decide the size and not the column, so the narrow case would not
    // be tested.
    ASSERT_LT(column, 630);
    // Three wide to two high, to the pixel that rounding allows.
    auto const three_to_two = [](QSize s) { return std::abs(2 * s.width() - 3 * s.height()) <= 3; };
    EXPECT_EVENTUALLY(p.previewFrame()->width() == column && three_to_two(p.previewFrame()->size()), 5000);
    QSize const box = p.previewFrame()->size();
    EXPECT_LT(box.height(), 420);
    EXPECT_EQ(p.gridFrame()->size(), box);

    // A wide one: never taller than 42 % of the 1000-pixel screen.
    p.resize(1600, 1900);
    EXPECT_EVENTUALLY(p.previewFrame()->height() == 420, 5000);
    EXPECT_EQ(p.previewFrame()->size(), QSize(630, 420));
    EXPECT_EQ(p.gridFrame()->size(), QSize(630, 420));
    // The slider rows follow the capped box, not the wider column around it.
    EXPECT_EQ(p.sliderRow(0)->width(), 630);
    EXPECT_EQ(p.sliderRow(1)->width(), 630);
}

TEST_F(Visualizer, FirstShowMakesTheFirstRandomIdCurrentAndFillsTheGrid)
{
    VisualizerWidget& p = make();
    // Connected between make() and shown() so that the change caused by the first show is counted.
    // The check at the end also proves that no second change follows.
    QSignalSpy current(&p, &VisualizerWidget::currentIdChanged);
    shown();
    EXPECT_EVENTUALLY(p.currentId() == "e1", 5000);
    EXPECT_EQ(QSettings().value("visualizer_last_current_id").toString(), "e1");
    EXPECT_EQ(proxy.bodies("/visualizer/id").size(), 1);
    EXPECT_EQ(proxy.bodies("/visualizer/id").first().value("id").toString(), "");
    // The request carries one minus the subject weight, here 1 - 0.5. The expected value is worked
    // out in float as well, so that the comparison in double can be exact.
    EXPECT_DOUBLE_EQ(proxy.bodies("/visualizer/id").first().value("alpha").toDouble(), double(1.0f - 0.5f));
    // The first id of the reply became current, so the grid starts with the second; the ten cells
    // end at e11.
    EXPECT_EQ(p.cellIds(), (QStringList{"e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"}));
    EXPECT_TRUE(p.getImageButton()->isEnabled());
    EXPECT_TRUE(p.getPromptButton()->isEnabled());

    EXPECT_EVENTUALLY(!p.currentPicture().isNull() && cells_filled(p), 5000);
    EXPECT_EQ(centre_colour(p.currentPicture()), colour_of("e1"));
    EXPECT_EQ(centre_colour(p.cellPicture(0)), colour_of("e2"));
    EXPECT_EQ(p.cellButton(0)->iconSize(), p.cellButton(0)->size());
    // The current example is not in the grid, so its picture is asked for once and in one size
    // only.
    EXPECT_EQ(thumbnail_requests("e1"), 1);
    // The number in the path is the size asked for: cells 0 and 1 use 270, the other eight 135 and
    // the current image 540. The cache entries checked below follow the same split, as large,
    // medium and small.
    EXPECT_EQ(requests("/e2/thumb/270"), 1) << "the two large cells";
    EXPECT_EQ(requests("/e4/thumb/135"), 1) << "the small cells";
    EXPECT_EQ(requests("/e1/thumb/540"), 1) << "the current image";
    EXPECT_EQ(current.count(), 1);

    // Every thumbnail went into the disk cache.
    EXPECT_FALSE(visualizer_thumbnail_cache::load("e1", thumb::large).isNull());
    EXPECT_FALSE(visualizer_thumbnail_cache::load("e2", thumb::medium).isNull());
    EXPECT_FALSE(visualizer_thumbnail_cache::load("e7", thumb::small).isNull());
}

// Answered requests do not pile up under the service with their pictures.
TEST_F(Visualizer, AnsweredHandlesAreFreed)
{
    VisualizerWidget& p = shown();
    // This wait has to come first. Before any request goes out the service has no handles either,
    // and the check below would pass without showing anything.
    EXPECT_EVENTUALLY(!p.currentPicture().isNull() && cells_filled(p) && p.categoryList()->count() == 3, 5000);
    EXPECT_EVENTUALLY(service.findChildren<tl::api_proxy::prompt_visualizer_handle*>().isEmpty(), 5000);
}

TEST_F(Visualizer, CategoriesFillTheListWithTilesAndALongNameIsElidedNotUnbounded)
{
    // Replaces the three categories of SetUp(). It has to happen before make(), since this panel
    // is never shown and still loads its list.
    proxy.vis_categories = QJsonArray{QJsonArray{
        "group", QJsonArray{QJsonObject{{"name", "Portraits"}, {"id", "c1"}},
                            QJsonObject{{"name", "Landscapes"}, {"id", "c2"}}}}};
    VisualizerWidget& p = make();
    int const window_width = p.width();
    QListWidget* list = p.categoryList();
    // An ASSERT, because the lines below dereference items that would be null in a shorter list.
    ASSERT_EVENTUALLY(list->count() == 2, 5000);
    EXPECT_EQ(list->item(1)->text(), "Landscapes");
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), "c2");
    // A row holds its 48-pixel tile and a line of its name.
    EXPECT_GE(list->visualItemRect(list->item(0)).height(), 48);
    EXPECT_GE(list->visualItemRect(list->item(0)).height(), list->fontMetrics().height());
    EXPECT_EVENTUALLY(thumbnail_requests("c1") == 1 && thumbnail_requests("c2") == 1, 5000);
    EXPECT_EQ(requests("/c1/thumb/135"), 1);
    EXPECT_EQ(p.leftPane()->width(), 270) << "short names never shrink the pane";
    EXPECT_EQ(p.width(), window_width);

    // A modest name widens the pane and the window by the same amount...
    QString const medium_name(16, QChar('W'));
    // Sets the text on the item directly, so the pane is then told to measure its rows again.
    list->item(0)->setText(medium_name);
    p.updateCategoryListPaneWidth();
    // Wide enough for the 72-pixel tile, the whole name and a scroll bar.
    int const extent = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    int const widened = p.leftPane()->width();
    EXPECT_GT(widened, 270);
    EXPECT_LT(widened, VisualizerWidget::category_pane_max_width);
    EXPECT_GE(widened, 72 + list->fontMetrics().horizontalAdvance(medium_name) + extent);
    // The window grows by exactly what the pane gained, so the columns beside it keep their width.
    EXPECT_EQ(p.width(), window_width + widened - 270);

    // ...but a name of any length from the service stops at the maximum.
    list->item(0)->setText(QString(5000, QChar('W')));
    p.updateCategoryListPaneWidth();
    EXPECT_EQ(p.leftPane()->width(), VisualizerWidget::category_pane_max_width);
    // Compared with the width before the first widening: the two steps must add up to the maximum
    // less 270, so the second adds only what the first had not.
    EXPECT_EQ(p.width(), window_width + VisualizerWidget::category_pane_max_width - 270);
}

TEST_F(Visualizer, ARestoredIdSelectsItsRowWithoutASecondRequest)
{
    // The saved values are written before the panel exists, as it takes its starting state from
    // them. 0.3 becomes slider value 30, and 7.0 is cut to 1 and becomes 100.
    QSettings().setValue("visualizer_last_current_id", "c2");
    QSettings().setValue("visualizer_subject_weight", 0.3);
    QSettings().setValue("visualizer_randomness", 7.0); // clamped to 1
    VisualizerWidget& p = make();
    // Both spies are in place before the show, so a signal sent while the id is restored, or when
    // the categories arrive and the row is selected, would be counted.
    QSignalSpy weights(&p, &VisualizerWidget::subjectWeightChanged);
    QSignalSpy listed(&p, &VisualizerWidget::listImageSelected);
    shown();
    EXPECT_EVENTUALLY(p.categoryList()->count() == 3 && row_id(p.categoryList()) == "c2", 5000);
    EXPECT_EQ(p.currentId(), "c2");
    EXPECT_EQ(p.selectedListId(), "c2");
    // Once the row has been found and selected, no selection may be left waiting for the list.
    EXPECT_TRUE(p.pendingListSelectionId().isEmpty());
    // Waiting until the pictures are in gives a second similarity request time to show up before
    // the requests are counted.
    EXPECT_EVENTUALLY(cells_filled(p) && !p.currentPicture().isNull(), 5000);
    EXPECT_EQ(p.subjectSlider()->value(), 30);
    EXPECT_EQ(p.randomnessSlider()->value(), 100);
    EXPECT_EQ(weights.count(), 0) << "restoring emits no change";
    EXPECT_EQ(listed.count(), 0) << "selecting the row is not a user's choice";
    QList<QJsonObject> const sent = proxy.bodies("/visualizer/id");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("id").toString(), "c2");
    // 1 - 0.3 in float is not exactly 0.7 as a double, hence the tolerance. A randomness of 1.0 is
    // exact and is compared as such.
    EXPECT_NEAR(sent.first().value("alpha").toDouble(), 0.7, 1e-6);
    EXPECT_DOUBLE_EQ(sent.first().value("randomness").toDouble(), 1.0);
    EXPECT_EVENTUALLY(requests("/c2/thumb/135") == 1 && requests("/c2/thumb/540") == 1, 5000)
        << "its row tile and its current picture";
}

// A category's cover picture has no prompt: "Get Prompt" is off while one is
// current, also when the current id was restored before the categories came.
TEST_F(Visualizer, GetPromptIsOffWhileACategoryCoverIsCurrent)
{
    QSettings().setValue("visualizer_last_current_id", "c2");
    // The restored id is current before the list can say that it is a category, so the button has
    // to be updated again when the categories arrive.
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(p.categoryList()->count() == 3 && p.currentId() == "c2", 5000);
    EXPECT_TRUE(p.getImageButton()->isEnabled());
    EXPECT_FALSE(p.getPromptButton()->isEnabled());

    p.setCurrentId("e1");
    EXPECT_TRUE(p.getImageButton()->isEnabled());
    EXPECT_TRUE(p.getPromptButton()->isEnabled());

    // Selecting a row from code counts as a choice here, unlike the selection the panel makes
    // itself when it restores an id.
    p.categoryList()->setCurrentRow(0);
    EXPECT_EQ(p.currentId(), "c1");
    EXPECT_FALSE(p.getPromptButton()->isEnabled());
    int const before = requests("/prompt");
    // QAbstractButton::click() does nothing on a disabled button. The event loop still gets a
    // turn, so that a request started anyway could go out before the count is compared.
    p.getPromptButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(requests("/prompt"), before);
}

TEST_F(Visualizer, FallbackIdsAndChoosingACategoryRow)
{
    // No last current id is saved, so the category id is the next source for the starting id.
    QSettings().setValue("visualizer_category_id", "c3");
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(p.currentId() == "c3" && row_id(p.categoryList()) == "c3", 5000);
    EXPECT_EVENTUALLY(cells_filled(p), 5000);

    QSignalSpy listed(&p, &VisualizerWidget::listImageSelected);
    // Taken after the grid has filled, so the request of the first show is already included and
    // the next one belongs to the row.
    int const before = proxy.count("/visualizer/id");
    p.categoryList()->setCurrentRow(0);
    // The signal comes during setCurrentRow(), so no wait is needed. The ASSERT protects the call
    // to first() below.
    ASSERT_EQ(listed.count(), 1);
    EXPECT_EQ(listed.first().first().toString(), "c1");
    EXPECT_EQ(p.currentId(), "c1");
    EXPECT_EVENTUALLY(proxy.count("/visualizer/id") == before + 1, 5000);
    EXPECT_EQ(proxy.bodies("/visualizer/id").last().value("id").toString(), "c1");
    EXPECT_EVENTUALLY(!p.currentPicture().isNull() && centre_colour(p.currentPicture()) == colour_of("c1"), 5000);
}

TEST_F(Visualizer, TheCurrentIdIsSkippedAndShortRepliesLeaveEmptyCells)
{
    QSettings().setValue("visualizer_last_current_id", "e3");
    // The current id e3 and the blank entry are both left out and the rest close up: e1 and e2
    // take cells 0 and 1, and the other eight stay empty.
    proxy.vis_ids = QStringList{"e1", "e3", "", "e2"};
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(p.cellIds().first() == "e1", 5000);
    EXPECT_EQ(p.cellIds(), (QStringList{"e1", "e2", "", "", "", "", "", "", "", ""}));
    EXPECT_EVENTUALLY(cells_filled(p), 5000);

    // An empty cell does nothing but remember the click.
    int const before = proxy.http.request_count();
    QSignalSpy clicked(&p, &VisualizerWidget::gridCellClicked);
    p.cellButton(5)->click();
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(p.gridIndex(), 5);
    EXPECT_EQ(p.currentId(), "e3");

    // A filled cell becomes current; the cell is not marked in any way.
    QString const sheet = p.cellButton(1)->styleSheet();
    p.cellButton(1)->click();
    EXPECT_EQ(p.currentId(), "e2");
    EXPECT_EQ(p.gridIndex(), 1);
    EXPECT_EQ(p.cellButton(1)->styleSheet(), sheet);
    EXPECT_EVENTUALLY(proxy.http.request_count() > before, 5000);
    // The proxy still answers with the same list, but now e2 is current and left out, so e3 moves
    // into cell 1.
    EXPECT_EVENTUALLY(p.cellIds().first() == "e1" && p.cellIds().at(1) == "e3", 5000);
}

TEST_F(Visualizer, SliderMovesAreCollapsedIntoOneRequestAndEveryValueIsSaved)
{
    QSettings().setValue("visualizer_last_current_id", "e5");
    VisualizerWidget& p = shown();
    // The request of the first show has to be finished and counted, because the checks below
    // expect exactly one more.
    EXPECT_EVENTUALLY(cells_filled(p) && proxy.count("/visualizer/id") == 1, 5000);

    QTimer* timer = p.similarityTimer();
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 200);
    QSignalSpy fired(timer, &QTimer::timeout);
    // Each value is saved as soon as the slider moves, while the search waits for the timer. The
    // three moves and the randomness change after them share that timer and end in a single
    // timeout.
    for (int value : {40, 35, 20}) {
        p.subjectSlider()->setValue(value);
        EXPECT_FLOAT_EQ(QSettings().value("visualizer_subject_weight").toFloat(), value / 100.0f);
    }
    p.randomnessSlider()->setValue(60);
    EXPECT_FLOAT_EQ(QSettings().value("visualizer_randomness").toFloat(), 0.6f);
    EXPECT_TRUE(timer->isActive());
    // No events have been processed since the first move, so the timer cannot have fired yet.
    EXPECT_EQ(proxy.count("/visualizer/id"), 1) << "nothing before the timer runs out";
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EVENTUALLY(proxy.count("/visualizer/id") == 2, 5000);
    QJsonObject const sent = proxy.bodies("/visualizer/id").last();
    EXPECT_EQ(sent.value("id").toString(), "e5");
    // Only the last positions count: a subject value of 20 is a weight of 0.2 and is sent as 0.8.
    EXPECT_NEAR(sent.value("alpha").toDouble(), 0.8, 1e-6);
    EXPECT_NEAR(sent.value("randomness").toDouble(), 0.6, 1e-6);
    EXPECT_EVENTUALLY(cells_filled(p), 5000);
    // Counted again after the grid has refilled, to catch a further request that came later.
    EXPECT_EQ(proxy.count("/visualizer/id"), 2);
}

TEST_F(Visualizer, StaleRepliesAreDropped)
{
    QSettings().setValue("visualizer_last_current_id", "e5");
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(cells_filled(p) && proxy.count("/visualizer/id") == 1, 5000);

    // Two network outcomes for the similarity endpoint: the slow first, the fast second.
    int similarity_done = 0;
    QObject::connect(service.service_network_manager(), &QNetworkAccessManager::finished, &p, [&](QNetworkReply* r) {
        similarity_done += r->url().path().endsWith("/visualizer/id");
    });
    fake_http_response slow = fake_http_response::json(R"({"ok":true,"ids":["s1","s2","s3"]})");
    slow.delay_ms = 300;
    // The responses are handed out in the order they are pushed, so the next similarity request
    // gets the slow one and the one after it the fast one.
    proxy.push_response("/visualizer/id", slow);
    proxy.push_response("/visualizer/id", fake_http_response::json(R"({"ok":true,"ids":["f1","f2"]})"));

    p.restoreCurrentId("e7");
    // The click must wait until the first request has reached the server. Otherwise the two could
    // swap and the fast response would go to the older request.
    EXPECT_EVENTUALLY(proxy.count("/visualizer/id") == 2, 5000); // the slow one is under way
    p.cellButton(2)->click(); // e.g. the user moves on before it answers
    // Asks for f1 in the grid while only one reply has finished, which shows that the newer
    // request was answered before the older one.
    EXPECT_EVENTUALLY(similarity_done == 1 && p.cellIds().first() == "f1", 5000);
    EXPECT_EQ(p.cellIds().mid(0, 3), (QStringList{"f1", "f2", ""}));
    // The slow reply, if it still comes, never reaches the grid.
    EXPECT_EVENTUALLY(similarity_done == 2, 5000);
    EXPECT_EQ(p.cellIds().mid(0, 3), (QStringList{"f1", "f2", ""}));
}

TEST_F(Visualizer, GetImageAndGetPromptDeliverOnlyForTheCurrentId)
{
    QSettings().setValue("visualizer_last_current_id", "e1");
    VisualizerWidget& p = shown();
    // The clicks below need filled cells: with e1 current, cell 0 holds e2.
    EXPECT_EVENTUALLY(cells_filled(p), 5000);

    QSignalSpy image(&p, &VisualizerWidget::fullImageReady);
    QSignalSpy image_failed(&p, &VisualizerWidget::fullImageFetchFailed);
    QSignalSpy prompt(&p, &VisualizerWidget::promptReady);
    QSignalSpy prompt_failed(&p, &VisualizerWidget::promptFetchFailed);
    QSignalSpy asked(&p, &VisualizerWidget::loadImageClicked);
    p.getImageButton()->click();
    p.getPromptButton()->click();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EVENTUALLY(image.count() == 1 && prompt.count() == 1, 5000);
    // The bytes are passed on as the service sent them, without decoding and encoding again.
    EXPECT_EQ(image.first().at(0).toByteArray(), proxy.vis_full_images.value("e1"));
    EXPECT_EQ(image.first().at(1).toString(), "e1");
    EXPECT_EQ(prompt.first().at(0).toString(), "a lighthouse at dusk");
    EXPECT_EQ(prompt.first().at(1).toString(), "e1");

    // e2 has neither: the service's error text is the reason.
    p.cellButton(0)->click();
    ASSERT_EQ(p.currentId(), "e2");
    p.getImageButton()->click();
    p.getPromptButton()->click();
    EXPECT_EVENTUALLY(image_failed.count() == 1 && prompt_failed.count() == 1, 5000);
    EXPECT_EQ(image_failed.first().at(0).toString(), "e2");
    EXPECT_FALSE(image_failed.first().at(1).toString().isEmpty());
    EXPECT_EQ(prompt_failed.first().at(0).toString(), "e2");

    // A slow Get Image for a picture that stops being current delivers nothing.
    fake_http_response slow = fake_http_response::json(
        QByteArray(R"({"ok":true,"token_limit":100,"token_used":1,"image_b64":")") + QByteArray("abcd").toBase64() + "\"}");
    // The delay leaves time to make another example current while the request is still open.
    slow.delay_ms = 200;
    proxy.push_response("/full", slow);
    int const sent = proxy.count("/full");
    p.getImageButton()->click();
    // The request has to be under way for the current id before the click below changes that id.
    EXPECT_EVENTUALLY(proxy.count("/full") == sent + 1, 5000);
    p.cellButton(1)->click();
    bool answered = false;
    QObject::connect(service.service_network_manager(), &QNetworkAccessManager::finished, &p,
                     [&](QNetworkReply* r) { answered |= r->url().path().endsWith("/full"); });
    // The unchanged counts below mean something only once the reply has finished. Before that, a
    // delivery might simply not have happened yet.
    EXPECT_EVENTUALLY(answered, 5000);
    EXPECT_EQ(image.count(), 1);
    EXPECT_EQ(image_failed.count(), 1);

    // The delivery rule by itself.
    EXPECT_FALSE(p.deliverFullImageReady("e2", "x"));
    EXPECT_FALSE(p.deliverFullImageReady(p.currentId(), QByteArray()));
    EXPECT_TRUE(p.deliverPromptFetchFailed(p.currentId(), "why"));
    EXPECT_FALSE(p.deliverPromptReady("elsewhere", "text"));
}

TEST_F(Visualizer, ACustomerImageIsScaledToA518ShortSideAndSearchedByPicture)
{
    VisualizerWidget& p = make(nullptr, false);
    struct row { QSize in, out; };
    // The scale is 518 divided by the short side, so 1000 x 500 grows by 1.036 to 1036 x 518.
    // Where that takes the long side past 4096, the long side decides: 518 x 5000 shrinks by
    // 0.8192 to 424 x 4096, and 3000 x 2 grows to 4096 x 2.73, rounded to 3.
    row const rows[] = {
        {{1000, 500}, {1036, 518}}, {{500, 1000}, {518, 1036}}, {{518, 900}, {518, 900}},
        {{300, 300}, {518, 518}},   {{2000, 2000}, {518, 518}},
        // Thin pictures: the long side stops at 4096.
        {{3000, 2}, {4096, 3}},     {{1, 5000}, {1, 4096}},     {{518, 5000}, {424, 4096}},
    };
    for (row const& r : rows) {
        QImage image(r.in, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        p.loadCustomerImage(image);
        EXPECT_EQ(p.customerImage().size(), r.out) << r.in.width() << "x" << r.in.height();
    }

    // One whose short side would vanish is refused; the current one stays.
    QStringList boxes;
    // Answers message boxes for as long as it is in scope, so a refusal does not leave the test
    // waiting for a user. The title and text are kept for the comparison.
    tl::scoped_message_box_answerer const answerer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    // At a long side of 4096 the scale is 0.4096, and a width of 1 rounds to 0. The 1 x 5000 row
    // above still passes, because 0.8192 rounds to 1.
    QImage thread(1, 10000, QImage::Format_RGB32);
    thread.fill(Qt::red);
    p.loadCustomerImage(thread);
    EXPECT_EQ(boxes, QStringList{"Picture Not Usable|A picture of 1 x 10000 pixels cannot be used to find similar images."});
    // Still the result of the last table row, so the refusal changed nothing.
    EXPECT_EQ(p.customerImage().size(), QSize(424, 4096));
    EXPECT_FALSE(p.currentPicture().isNull());

    // A null picture is no error: it clears the customer image and the preview without a message.
    p.loadCustomerImage(QImage());
    EXPECT_TRUE(p.customerImage().isNull());
    EXPECT_TRUE(p.currentPicture().isNull());
}

TEST_F(Visualizer, UploadReplacesTheExampleImageAndSlidersRepeatTheSearchForIt)
{
    QTemporaryDir dir;
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    QString const path = dir.filePath("mine.png");
    ASSERT_TRUE(image.save(path));
    QStringList asked;
    // Stands in for the file dialog and adds three strings per call. The first call fills asked[0]
    // to asked[2] and the second asked[3] to asked[5], so asked[4] is the start folder of the
    // second.
    VisualizerWidget::choose_file = [&](QWidget*, QString const& caption, QString const& start, QString const& filter) {
        asked << caption << start << filter;
        return path;
    };

    // Starts with a category row selected, so that there is a selection for the upload to clear.
    QSettings().setValue("visualizer_last_current_id", "c1");
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(row_id(p.categoryList()) == "c1" && cells_filled(p), 5000);
    QSignalSpy upload(&p, &VisualizerWidget::uploadImageClicked);
    upload_and_wait(p);
    EXPECT_EQ(upload.count(), 1);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], "Load Customer Image");
    EXPECT_TRUE(asked[2].startsWith("All Supported Image Files (*.png *.jpg ")) << asked[2].toStdString();
    EXPECT_TRUE(asked[2].endsWith(" *.xpm)"));
    EXPECT_EQ(QSettings().value("visualizer_last_open_path").toString(), QFileInfo(path).absolutePath());

    EXPECT_EQ(p.customerImage().size(), QSize(1036, 518));
    // A customer picture has no id on the service, so there is no current id left and nothing for
    // "Get Image" to fetch.
    EXPECT_TRUE(p.currentId().isEmpty());
    EXPECT_FALSE(p.getImageButton()->isEnabled());
    EXPECT_TRUE(row_id(p.categoryList()).isEmpty()) << "the list selection is cleared";
    EXPECT_EQ(centre_colour(p.currentPicture()), QColor(20, 120, 220));
    // A picture search has its own endpoint, apart from the one that takes an id.
    EXPECT_EVENTUALLY(proxy.count("/visualizer/image") == 1, 5000);
    EXPECT_EVENTUALLY(p.cellIds().first() == "e1", 5000) << "every id of a picture search goes to the grid";

    QSignalSpy fired(p.similarityTimer(), &QTimer::timeout);
    // With a customer picture loaded the timer repeats the picture search and does not fall back
    // to an id.
    p.randomnessSlider()->setValue(90);
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EVENTUALLY(proxy.count("/visualizer/image") == 2, 5000);
    EXPECT_TRUE(p.currentId().isEmpty());

    // The next dialog starts in the remembered folder; a file that does not
    // decode is refused with a message and the current picture stays.
    QString const junk = dir.filePath("junk.png");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();
    // The hook below reads this variable by reference, so the second refused file only needs a new
    // value here.
    QString refused = junk;
    VisualizerWidget::choose_file = [&](QWidget*, QString const& caption, QString const& start, QString const& filter) {
        asked << caption << start << filter;
        return refused;
    };
    QStringList boxes;
    tl::scoped_message_box_answerer const answerer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    upload_and_wait(p);
    EXPECT_EQ(asked[4], QFileInfo(path).absolutePath());
    EXPECT_EQ(boxes, QStringList{"Picture Not Usable|The file could not be read as a picture:\n\n" +
                                 QDir::toNativeSeparators(junk)});
    // So is a small file whose header declares a picture it cannot hold,
    // before the decoder sizes anything from it.
    refused = QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-16384-square-empty-scan.jpg");
    // Emptied so that the comparison sees only the message for this file.
    boxes.clear();
    upload_and_wait(p);
    EXPECT_EQ(boxes, QStringList{"Picture Not Usable|The file could not be read as a picture:\n\n" +
                                 QDir::toNativeSeparators(refused)});
    // After two refusals the first upload is still in place, scaled picture and preview alike.
    EXPECT_EQ(p.customerImage().size(), QSize(1036, 518));
    EXPECT_EQ(centre_colour(p.currentPicture()), QColor(20, 120, 220));
}

// Every kind of file the dialog offers is decoded as the main view decodes
// it, away from the window's thread, and searched at a 518 short side.
TEST_F(Visualizer, UploadTakesEveryFormatTheDialogOffers)
{
    // Captured by reference in the hook, so each pass of the loop only assigns the next path. It
    // must not be empty when the button is clicked.
    QString chosen;
    VisualizerWidget::choose_file = [&](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
    QStringList boxes;
    tl::scoped_message_box_answerer const answerer([&](QMessageBox& box) {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    });
    VisualizerWidget& p = make(nullptr, false);
    QString const pictures = QStringLiteral(VIREO_TEST_DIR "/data/pictures/");
    for (char const* name : {"tiff/le-rgb8-zip-strips5.tif", "tiff/be-rgb16-zip-tiles.tif", "other/rgba8-lossless.webp",
                             "other/rgba8.psd", "formats/rgba16-Piz.exr", "formats/rgb8-boxes.jp2",
                             "targa/rgb8-rle.tga", "linear/rgb.hdr", "other/rgb8-progressive.jpg"}) {
        SCOPED_TRACE(name);
        // All the files end at the same size, so without this reset a file that failed to load
        // would pass the size check on the result of the one before.
        p.loadCustomerImage(QImage());
        chosen = pictures + name;
        upload_and_wait(p);
        // The 20 x 12 fixtures at a 518 short side.
        EXPECT_EQ(p.customerImage().size(), QSize(863, 518));
        EXPECT_FALSE(p.currentPicture().isNull());
    }
    // Checked once after the loop, as a refusal of any of the files would have left its message
    // here.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// A picture chosen while an upload is decoded replaces it: the upload ends
// without a result, and the busy cursor goes.
TEST_F(Visualizer, AChoiceMadeDuringAnUploadReplacesIt)
{
    QTemporaryDir dir;
    QImage wide(1000, 500, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    QString const later = dir.filePath("later.png");
    ASSERT_TRUE(wide.save(later));
    QString chosen = QStringLiteral(VIREO_TEST_DIR "/data/pictures/tiff/le-rgb8-zip-strips5.tif");
    VisualizerWidget::choose_file = [&](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
    VisualizerWidget& p = make(nullptr, false);
    // Connected before the first click and kept through both uploads, so that it would count a
    // result from either of them.
    QSignalSpy read(p.uploadReader(), &tl::background_picture_reader::read);
    p.uploadImageButton()->click();
    ASSERT_TRUE(p.uploadReader()->busy());
    // The short side is already 518, so the picture keeps its size and can be told from the 1036 x
    // 518 of the later upload.
    QImage taken(600, 518, QImage::Format_RGB32);
    taken.fill(Qt::red);
    p.loadCustomerImage(taken);
    // The reader has to be free as soon as loadCustomerImage() returns, before any events are
    // processed.
    EXPECT_FALSE(p.uploadReader()->busy());
    EXPECT_EQ(p.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(p.customerImage().size(), QSize(600, 518));

    chosen = later;
    upload_and_wait(p);
    // Checked only after the second upload has finished, which gives a late result of the first
    // one time to appear. The single signal belongs to the second.
    ASSERT_EQ(read.count(), 1) << "the replaced upload delivered nothing";
    EXPECT_EQ(p.customerImage().size(), QSize(1036, 518));
    EXPECT_EQ(centre_colour(p.currentPicture()), QColor(Qt::darkGreen));
}

TEST_F(Visualizer, CachedThumbnailsAreUsedWithoutARequest)
{
    // No picture of the fake service can have this colour, since colour_of() keeps each channel at
    // 32 or more. Finding it in the panel proves that the picture came from the cache.
    QPixmap cached(40, 40);
    cached.fill(QColor(1, 2, 3));
    // Each entry has to match the size its place asks for: large for the current image, medium for
    // cell 0 and small for cell 2. An entry is stored for one id and one size.
    visualizer_thumbnail_cache::store("e1", thumb::large, cached);
    visualizer_thumbnail_cache::store("e2", thumb::medium, cached);
    visualizer_thumbnail_cache::store("e4", thumb::small, cached);
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(p.currentId() == "e1" && cells_filled(p) && !p.currentPicture().isNull(), 5000);
    EXPECT_EQ(centre_colour(p.currentPicture()), QColor(1, 2, 3));
    EXPECT_EQ(centre_colour(p.cellPicture(0)), QColor(1, 2, 3));
    EXPECT_EQ(centre_colour(p.cellPicture(2)), QColor(1, 2, 3));
    EXPECT_EQ(thumbnail_requests("e1"), 0);
    EXPECT_EQ(thumbnail_requests("e2"), 0);
    EXPECT_EQ(thumbnail_requests("e4"), 0);
    // e3 was not stored, so it is still requested; the zeros above are therefore not the result of
    // thumbnails never being fetched.
    EXPECT_EQ(thumbnail_requests("e3"), 1);
}

TEST_F(Visualizer, HoverBrightensAPictureButNotAPlaceholder)
{
    VisualizerWidget& p = shown();
    EXPECT_EVENTUALLY(cells_filled(p) && !p.cellIds().at(0).isEmpty(), 5000);
    QPushButton* cell = p.cellButton(2);
    // The icon is rendered at the size the cell shows it, so that the images before, during and
    // after the hover can be compared.
    QImage const plain = cell->icon().pixmap(cell->iconSize()).toImage();
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers the event before it returns, so the result can be read at once and no
    // real pointer is involved.
    QApplication::sendEvent(cell, &enter);
    EXPECT_TRUE(cell->property("visualizer_hovered").toBool());
    QImage const lit = cell->icon().pixmap(cell->iconSize()).toImage();
    EXPECT_GT(lit.pixelColor(5, 5).lightness(), plain.pixelColor(5, 5).lightness());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cell, &leave);
    // The whole image must match again, so leaving brings back the original picture and does not
    // darken the lit one by estimate.
    EXPECT_EQ(cell->icon().pixmap(cell->iconSize()).toImage(), plain);
}

} // namespace visualizer_widget_test
