/*
 * Checks the rules by which image models are switched on or off and a model and aspect ratio are
 * picked. The switch tests run update_model_switches on the catalogue and a private settings file,
 * then compare the returned disabled set with the two stored lists, disabled ids and seen ids. The
 * seen list is what separates a new model from one the user has already decided about. The choice
 * tests need no settings and use small hand-made inputs.
 */
#include "model_choice.h"

#include "settings_keys.h"
#include "signed_in_proxy.h"

#include "../prompt_ui/qt_print.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A QSet has no fixed order, so the ids are sorted to make failure messages comparable between
// runs.
inline void PrintTo(QSet<QString> const& set, std::ostream* os)
{
    QStringList sorted(set.begin(), set.end());
    sorted.sort();
    PrintTo(sorted, os);
}

using tl::api_proxy::ai_model_info;
using tl::api_proxy::aspect_ratio;

namespace model_choice_test {
using namespace vireo;

// The image models of the proxy client's catalogue, as the header receives them.
model_map const& catalogue()
{
    // Built on first use and shared by the tests, so the sign-in to the fake proxy happens once.
    // The map is returned by value and outlives both the fake and the client. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value.
    static model_map const models = [] {
        vireo_test::fake_ai_proxy fake;
        tl::api_proxy::api_proxy client;
        EXPECT_TRUE(vireo_test::sign_in_for_catalogue(client, fake));
        return client.get_available_models(tl::api_proxy::ai_model_type::image);
    }();
    return models;
}

QStringList bfl_ids()
{
    QStringList ids;
    for (auto it = catalogue().cbegin(); it != catalogue().cend(); ++it)
        if (it->vendor == "bfl")
            ids.append(it.key());
    return ids;
}

QSet<QString> as_set(QStringList const& list) { return {list.begin(), list.end()}; }

// Gives each test its own empty ini file. The folder must be declared before the settings: it is
// needed to build their path, and it is destroyed after they have written their last changes.
struct ModelSwitches : ::testing::Test
{
    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};

    QStringList stored(settings::key k) { return settings.value(k.name).toStringList(); }
};

TEST_F(ModelSwitches, FirstStartSwitchesEveryBflModelOff)
{
    ASSERT_TRUE(catalogue().size() > 7);
    // A precondition of the tests below: the ids offered before the seen list existed must still
    // be in the catalogue under this vendor.
    for (QString const& id : models_offered_before_seen_list())
        ASSERT_EQ(catalogue().value(id).vendor, "bfl") << id.toStdString();

    // Nothing is stored yet, which marks a first start, so the whole vendor is switched off and
    // the full catalogue is recorded as seen.
    QSet<QString> const disabled = update_model_switches(settings, catalogue());
    EXPECT_EQ(disabled, as_set(bfl_ids()));
    EXPECT_EQ(as_set(stored(settings::ai_models_disabled)), as_set(bfl_ids()));
    EXPECT_EQ(stored(settings::ai_model_ids_seen), catalogue().keys());
    EXPECT_EQ(enabled_models(catalogue(), disabled).size(), catalogue().size() - bfl_ids().size());

    // The user switches one on in the settings dialog: it stays on, being seen.
    QString const chosen = bfl_ids().first();
    QStringList still_off = stored(settings::ai_models_disabled);
    still_off.removeAll(chosen);
    settings.setValue(settings::ai_models_disabled.name, still_off);
    // The id is in the seen list by now, so a second update must respect the user's choice instead
    // of switching it off again.
    EXPECT_FALSE(update_model_switches(settings, catalogue()).contains(chosen));
    EXPECT_EQ(stored(settings::ai_model_ids_seen), catalogue().keys());
}

TEST_F(ModelSwitches, OlderSettingsKeepTheFourEarlierBflModelsOn)
{
    QString const kontext = models_offered_before_seen_list().first();
    for (QStringList const& disabled_before : {QStringList{}, QStringList{kontext}}) {
        // Removes the seen list that the previous pass stored; with it in place the settings would
        // no longer count as older ones.
        settings.clear();
        settings.setValue(settings::ai_models_disabled.name, disabled_before);
        QSet<QString> const disabled = update_model_switches(settings, catalogue());
        // Only the vendor's models outside the earlier four are new and go off. What the user had
        // disabled is added back, so the second pass expects one id more than the first.
        QSet<QString> expected = as_set(bfl_ids()) - as_set(models_offered_before_seen_list());
        expected += as_set(disabled_before);
        EXPECT_EQ(disabled, expected);
        QStringList const seen = stored(settings::ai_model_ids_seen);
        EXPECT_EQ(seen.mid(0, 4), models_offered_before_seen_list());
        EXPECT_EQ(as_set(seen), as_set(catalogue().keys()));
        // Equal size together with equal sets rules out duplicates in the stored list.
        EXPECT_EQ(seen.size(), catalogue().size());
    }
}

TEST_F(ModelSwitches, DisabledIdsThatLeftTheCatalogueAreDropped)
{
    QString const gone = QString(40, 'f');
    settings.setValue(settings::ai_model_ids_seen.name, QStringList{gone});
    settings.setValue(settings::ai_models_disabled.name, QStringList{gone, catalogue().firstKey()});
    QSet<QString> const disabled = update_model_switches(settings, catalogue());
    EXPECT_FALSE(disabled.contains(gone));
    EXPECT_TRUE(disabled.contains(catalogue().firstKey()));
    EXPECT_FALSE(stored(settings::ai_models_disabled).contains(gone));
    // The seen list keeps the vanished id in its place, although the disabled list drops it.
    EXPECT_EQ(stored(settings::ai_model_ids_seen).first(), gone);
}

TEST(ModelChoice, NamesOrderIgnoringCase)
{
    model_map models;
    models["a"].name = "Beta";
    models["b"].name = "alpha";
    models["c"].name = "Gamma";
    models["d"].name = "delta";
    // A case-sensitive sort would put the capitals first and give a, c, b, d.
    EXPECT_EQ(ids_by_name(models), (QStringList{"b", "a", "d", "c"}));
}

TEST(ModelChoice, SwitchedOffModelIsNeverChosen)
{
    model_map models;
    for (char const* id : {"1", "2", "3"})
        models[id].name = id;
    // The preferred model wins if it exists and is on; otherwise the first one still on is taken.
    // With 1 and 2 off, a wish for 2 gives 3, and with all three off the result is empty.
    struct
    {
        QSet<QString> disabled;
        QString preferred, chosen;
    } const cases[] = {
        {{}, "2", "2"},
        {{"2"}, "2", "1"},
        {{"1", "2"}, "2", "3"},
        {{}, "missing", "1"},
        {{"1"}, "", "2"},
        {{"1", "2", "3"}, "2", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(choose_model(models, c.disabled, c.preferred), c.chosen) << c.preferred.toStdString();
    EXPECT_EQ(choose_model({}, {}, "2"), "");
}

TEST(ModelChoice, ClosestRatio)
{
    using list = QVector<aspect_ratio>;
    // Closeness is the plain difference of width / height. For 16:9, about 1.78, the ratio 2:1 is
    // 0.22 away and 3:2 is 0.28 away, so 2:1 wins. An empty list returns the current ratio
    // unchanged.
    struct
    {
        list ratios;
        aspect_ratio current, chosen;
    } const cases[] = {
        {{{1, 1}, {4, 3}, {16, 9}}, {16, 9}, {16, 9}},
        {{{1, 1}, {3, 2}, {2, 1}}, {16, 9}, {2, 1}},
        {{{1, 2}, {3, 2}}, {1, 1}, {1, 2}},  // equal distances: the earlier one
        {{{4, 3}, {8, 6}}, {8, 6}, {8, 6}},  // exact beats an equally close earlier ratio
        {{{1, 1}, {16, 9}}, {0, 0}, {0, 0}}, // none chosen yet: stays none
        {{}, {16, 9}, {16, 9}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(closest_ratio(c.ratios, c.current), c.chosen) << c.current.first << ":" << c.current.second;
}

} // namespace model_choice_test
