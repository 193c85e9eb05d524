// Opening whole prompts in the prompt box: stored prompts, downloaded ones,
// the current image's metadata prompt, and a new tab's model and ratio.
#include "prompt_library_fixture.h"

#include "model_catalogue.h"
#include "ref_image_bar.h"
#include "widget_reference.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace main_window_open_prompt_test {

// Takes the first entry with that name. An unknown name records a failure and gives an empty id.
QString id_of(QString const& name)
{
    for (auto const& e : tl::api_proxy::model_catalogue())
        if (e.info.name == name)
            return e.id;
    ADD_FAILURE() << "no model " << name.toStdString();
    return {};
}

// Gives the bare base64 text of a PNG, without a data: prefix, as the base64image field of a
// stored picture holds it.
QString png_base64(QColor colour)
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Empty strings and zeros stand for what a stored tab lacks; the tests check how opening fills
// such gaps from the header.
tl::SnippetVariant stored_tab(QString const& label, QString const& text, QString const& id, QString const& name,
                              int w, int h)
{
    tl::SnippetVariant v;
    v.label = label;
    v.text = text;
    v.aiModelId = id;
    v.aiModelName = name;
    v.aspectRatioW = w;
    v.aspectRatioH = h;
    return v;
}

class OpenPromptTest : public PromptLibraryTest
{
protected:
    OpenPromptTest()
    {
        // Fills the model map straight from the catalogue, with no sign-in. This has to precede
        // set_ai_model, for which an id outside the map is an unknown model.
        for (auto const& e : tl::api_proxy::model_catalogue())
            w->ai_models.insert(e.id, e.info);
        gpt = id_of("GPT Image 1.5 Fast");
        banana = id_of("Nano Banana");
        w->set_ai_model(gpt, "GPT Image 1.5 Fast");
        // Set after the model, because choosing a model can move the ratio to the closest one it
        // offers. 3:2 is the ratio the tests expect tabs to inherit.
        w->set_gen_size({3, 2}, QString());
        w->reference_bar->setWidgetCount(3);
    }

    // The index counts from 0, while slotNumber in a stored picture counts from 1: slotNumber 2
    // ends up at index 1.
    void load_slot(int i, QColor colour)
    {
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(colour);
        tl::image_unified<tl::image_crossbreed> image(picture);
        w->reference_bar->widgetAt(i)->loadImageInternal(image, true);
    }

    QList<bool> slots_filled() const
    {
        QList<bool> filled;
        for (int i = 0; i < w->reference_bar->widgetCount(); ++i)
            filled << w->reference_bar->widgetAt(i)->hasImage();
        return filled;
    }

    QString gpt, banana;
};

TEST_F(OpenPromptTest, tabs_without_model_or_ratio_take_the_headers_and_the_slots_are_emptied_first)
{
    load_slot(0, Qt::red);
    load_slot(2, Qt::blue);
    tl::Snippet snippet;
    snippet.text = "first";
    // A lacks model and ratio and takes both from the header. B has an id, so its empty name
    // stays, but one side of its ratio is 0, so both sides are replaced. C has no id and gets the
    // header's, yet keeps its name and its 2:3.
    snippet.variants = {stored_tab("A", "first", "", "", 0, 0), stored_tab("B", "second", banana, "", 0, 5),
                        stored_tab("C", "third", "", "Named", 2, 3)};
    tl::SnippetPicture picture;
    picture.base64image = png_base64(Qt::green);
    picture.slotNumber = 2;

    ASSERT_TRUE(w->openSnippetInMainUi(snippet, QMap<QString, tl::SnippetPicture>{{"ref2", picture}}));
    QList<tl::PromptVariant> const tabs = w->prompt_box->variants();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(w->prompt_box->activeVariantIndex(), 0);
    EXPECT_EQ(w->prompt_box->promptText(), "first");
    EXPECT_EQ(tabs[0].aiModelId, gpt);
    EXPECT_EQ(tabs[0].aiModelName, "GPT Image 1.5 Fast");
    EXPECT_EQ(tabs[1].aiModelId, banana);
    EXPECT_EQ(tabs[1].aiModelName, "") << "a tab with an id keeps its empty name";
    EXPECT_EQ(QPoint(tabs[1].aspectRatioW, tabs[1].aspectRatioH), QPoint(3, 2)) << "0 x 5 falls back to both sides";
    EXPECT_EQ(tabs[2].aiModelId, gpt);
    EXPECT_EQ(tabs[2].aiModelName, "Named");
    EXPECT_EQ(QPoint(tabs[2].aspectRatioW, tabs[2].aspectRatioH), QPoint(2, 3));
    // Slots 0 and 2 were filled beforehand and are empty now; just the prompt's own picture
    // remains.
    EXPECT_EQ(slots_filled(), (QList<bool>{false, true, false}));
    EXPECT_EQ(w->current_ai_model_id, gpt);

    // Without pictures every slot ends empty; a header model outside the
    // catalogue gives the id with no name, no header ratio gives 0 x 0.
    w->current_ai_model_id = "0000000000000000000000000000000000000000";
    // Assigned directly, so that no model choice steps in to fill or adjust it.
    w->gen_aspect_ratio = QPoint(0, 0);
    snippet.variants = {stored_tab("A", "only", "", "", 0, 5)};
    ASSERT_TRUE(w->openSnippetInMainUi(snippet, QMap<QString, tl::SnippetPicture>()));
    tl::PromptVariant const only = w->prompt_box->variants().value(0);
    EXPECT_EQ(only.aiModelId, "0000000000000000000000000000000000000000");
    EXPECT_EQ(only.aiModelName, "");
    EXPECT_EQ(QPoint(only.aspectRatioW, only.aspectRatioH), QPoint(0, 0));
    EXPECT_EQ(slots_filled(), (QList<bool>{false, false, false}));
}

TEST_F(OpenPromptTest, a_stored_prompt_opens_from_its_collection_only_when_held_there)
{
    tl::Snippet const stored = save("Animals", "fox", "a red fox");
    tl::SnippetCollection* animals = w->library_collection["Animals"];
    // Marks the editor, so that a refused call which still changed it would show.
    w->prompt_box->setPromptText("kept");
    tl::Snippet unknown;
    unknown.seed = "no such seed";
    EXPECT_FALSE(w->openSnippetInMainUi(unknown, animals));
    // The cast selects the overload taking a collection; a null one is refused like one that does
    // not hold the prompt.
    EXPECT_FALSE(w->openSnippetInMainUi(stored, static_cast<tl::SnippetCollection*>(nullptr)));
    EXPECT_EQ(w->prompt_box->promptText(), "kept");

    ASSERT_TRUE(w->openSnippetInMainUi(stored, animals));
    EXPECT_EQ(w->prompt_box->promptText(), "a red fox");
    EXPECT_EQ(w->prompt_box->variants().size(), 1);
}

TEST_F(OpenPromptTest, downloaded_prompts_open_as_prompt_files_or_as_text)
{
    // Filled beforehand, so a failing call has to replace the text; the successful one further
    // down has to empty it.
    QString error = "stale";
    EXPECT_FALSE(w->openVisualizerPromptInMainUi(" \n\t ", "id", &error));
    EXPECT_EQ(error, "Downloaded prompt data was empty.");

    // A JSON object is taken as a prompt file, so blank text in it is an error and does not fall
    // back to opening as plain text.
    EXPECT_FALSE(w->openVisualizerPromptInMainUi(R"({"text": " "})", "id", &error));
    EXPECT_TRUE(error.startsWith("Invalid prompt file:")) << error.toStdString();

    // A JSON array is no prompt object: its text goes into one tab.
    load_slot(0, Qt::red);
    EXPECT_TRUE(w->openVisualizerPromptInMainUi(R"( ["a", "b"] )", "id", &error));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(w->prompt_box->variants().size(), 1);
    EXPECT_EQ(w->prompt_box->variants()[0].label, "A");
    // The blanks around the array have been trimmed; the text inside is unchanged.
    EXPECT_EQ(w->prompt_box->promptText(), R"(["a", "b"])");
    EXPECT_EQ(w->prompt_box->variants()[0].aiModelId, gpt);
    EXPECT_EQ(slots_filled(), (QList<bool>{false, false, false}));

    QJsonObject const prompt{
        {"text", "a castle"},
        {"variants", QJsonArray{QJsonObject{{"label", "A"}, {"text", "a castle"}},
                                QJsonObject{{"label", "B"}, {"text", "a tower"}, {"aiModelId", banana}}}},
        {"images", QJsonArray{QJsonObject{{"ref", "ref3"}, {"base64image", png_base64(Qt::green)}, {"slotNumber", 3}}}}};
    // Listed before and after the call, so files already lying there do not matter and one that
    // this call leaves behind fails the test.
    QStringList const temporary_before = QDir::temp().entryList({"vireo-visualizer-prompt-*"});
    EXPECT_TRUE(w->openVisualizerPromptInMainUi(QJsonDocument(prompt).toJson(), "id", &error)) << error.toStdString();
    ASSERT_EQ(w->prompt_box->variants().size(), 2);
    EXPECT_EQ(w->prompt_box->variants()[1].text, "a tower");
    EXPECT_EQ(slots_filled(), (QList<bool>{false, false, true}));
    EXPECT_EQ(QDir::temp().entryList({"vireo-visualizer-prompt-*"}), temporary_before);
}

TEST_F(OpenPromptTest, the_metadata_prompt_goes_into_the_active_tab_with_its_model)
{
    w->file_prompt.clear();
    w->loadPromptFromExifToGui();
    EXPECT_EQ(boxes, QStringList{"No prompt data|This image does not contain any prompt information in its metadata."});

    // The second tab gets its own text and the first is made active again, so that a prompt
    // written to the wrong tab would show.
    w->prompt_box->setVariants({tl::PromptVariant(), tl::PromptVariant()});
    w->prompt_box->setActiveVariant(1);
    w->prompt_box->setPromptText("second tab");
    w->prompt_box->setActiveVariant(0);
    w->file_prompt = "a lighthouse at dusk";
    // The metadata gives the model by name; the id checked below has to be found from that name.
    w->file_model = "Nano Banana";
    w->loadPromptFromExifToGui();
    EXPECT_EQ(w->prompt_box->promptText(), "a lighthouse at dusk");
    EXPECT_EQ(w->prompt_box->variants()[1].text, "second tab");
    EXPECT_EQ(w->current_ai_model_id, banana);
    EXPECT_EQ(w->gen_aspect_ratio, QPoint(3, 2)) << "the ratio stays";
    EXPECT_NE(w->prompt_box->graphicsEffect(), nullptr) << "the prompt box glows";
    // Still the one box from the empty prompt above; the second call adds none.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(OpenPromptTest, a_new_tab_starts_with_the_headers_model_and_ratio)
{
    w->prompt_box->addVariant();
    tl::PromptVariant const b = w->prompt_box->variants().value(1);
    EXPECT_EQ(b.aiModelId, gpt);
    EXPECT_EQ(b.aiModelName, "GPT Image 1.5 Fast");
    EXPECT_EQ(QPoint(b.aspectRatioW, b.aspectRatioH), QPoint(3, 2));

    // A header model outside the catalogue: the chooser's text names it.
    w->current_ai_model_id = "gone";
    w->combo_ai_model->text = "Shown Model";
    w->prompt_box->addVariant();
    tl::PromptVariant const c = w->prompt_box->variants().value(2);
    EXPECT_EQ(c.aiModelId, "gone");
    // Opening a stored prompt under an unknown header model leaves the name empty; a new tab takes
    // the chooser's text instead.
    EXPECT_EQ(c.aiModelName, "Shown Model");
}

} // namespace main_window_open_prompt_test
