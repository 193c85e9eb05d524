// The German catalogues against the sources: lupdate brings copies of them in
// step with the texts marked for translation, and every entry must then have a
// finished translation that keeps the placeholders of its source.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace translation_catalogues_test {

// One message of a catalogue together with its context: the same source text may stand in several
// contexts, each with its own translation.
struct catalogue_entry
{
    QString context;
    QString source;
    bool numerus = false;
    // Set for any type on the translation element, so an entry marked obsolete or vanished counts
    // as unfinished too.
    bool unfinished = false;
    QStringList forms; // one translation, or one per plural form
};

// Streams through the file once and collects its messages in file order. On a failure it sets
// *error and returns what it has read so far; on success it leaves *error alone, so the caller
// must pass in an empty string.
std::vector<catalogue_entry> read_catalogue(QString const& path, QString* error)
{
    std::vector<catalogue_entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringRef const name = xml.name();
        if (name == QLatin1String("name")) {
            // A context's name comes before its messages, so the last name read applies to every
            // message up to the next one.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            catalogue_entry entry;
            entry.context = context;
            entry.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
            // Visits the direct children of the message and stops at its end tag. Each branch must
            // consume its child completely, or the loop would take the child's end for the
            // message's.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    entry.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    // A finished translation has no type attribute, which reads as an empty
                    // string.
                    entry.unfinished = !xml.attributes().value("type").isEmpty();
                    if (entry.numerus) {
                        // Each child element of a plural translation is one form, in the order of
                        // the language's plural rules.
                        while (xml.readNextStartElement())
                            entry.forms << xml.readElementText();
                    } else {
                        // An empty translation element still adds one empty string, so forms being
                        // non-empty does not yet mean that there is a text.
                        entry.forms << xml.readElementText();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
            entries.push_back(entry);
        }
    }
    // A parse error also makes atEnd() true, so malformed XML ends the loop above and is reported
    // here.
    if (xml.hasError())
        *error = xml.errorString() + " at line " + QString::number(xml.lineNumber());
    return entries;
}

// "%1", "%L2" and "%n" as the numbers or "n" they name; order does not matter.
QSet<QString> placeholders(QString const& text)
{
    // The optional L stands outside the captured group, so "%L1" and "%1" both give "1". A percent
    // sign with neither a digit nor n after it, as in "100 %", gives nothing.
    static QRegularExpression const pattern(QStringLiteral("%L?(\\d+|n)"));
    QSet<QString> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// A German singular may say "ein Bild" instead of "%n Bild": only the first
// plural form may leave out %n.
bool keeps_placeholders(catalogue_entry const& entry)
{
    // Without any forms the loop does not run and the result is true; missing texts are left to
    // finished().
    QSet<QString> const wanted = placeholders(entry.source);
    for (int i = 0; i < entry.forms.size(); ++i) {
        QSet<QString> have = placeholders(entry.forms[i]);
        // Only the count is forgiven. For "%n image(s) in %1" the form "ein Bild" gets "n" added
        // but still lacks "1", so it fails.
        if (entry.numerus && i == 0 && wanted.contains("n"))
            have.insert("n");
        // Comparing whole sets catches a placeholder that was added as well as one that was
        // dropped.
        if (have != wanted)
            return false;
    }
    return true;
}

bool finished(catalogue_entry const& entry)
{
    // The test for an empty list is needed because none_of is true for an empty range.
    if (entry.unfinished || entry.forms.isEmpty())
        return false;
    return std::none_of(entry.forms.begin(), entry.forms.end(), [](QString const& f) { return f.isEmpty(); });
}

class TranslationCatalogues : public ::testing::Test
{
protected:
    // Runs once before the suite's tests, so they share one run of the script and its updated
    // copies.
    static void SetUpTestSuite()
    {
        // Static, so that the folder outlives this function and is still there when the tests read
        // it.
        static QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        QProcess update;
        // Puts standard error into the same stream, so the readAll() calls below see warnings as
        // well.
        update.setProcessChannelMode(QProcess::MergedChannels);
        update.start("bash", {QStringLiteral(VIREO_TEST_DIR "/../scripts/update-translations.sh"), folder});
        ASSERT_TRUE(update.waitForFinished(120000)) << update.errorString().toStdString();
        // The exit code means something only if the process ended normally, so this comes first.
        ASSERT_EQ(update.exitStatus(), QProcess::NormalExit);
        // readAll() empties the buffer, but the message is built only on a failure; after a
        // success the output is still there for the next check.
        ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();
        // lupdate warns of texts it cannot give a context: they would never be found at run time.
        EXPECT_EQ(QString::fromUtf8(update.readAll()).trimmed().toStdString(), "");
    }

    // Catalogue name -> its entries, as lupdate left the copies.
    static QMap<QString, std::vector<catalogue_entry>> catalogues()
    {
        QMap<QString, std::vector<catalogue_entry>> all;
        for (QString const& name : QDir(folder).entryList({"*.ts"}, QDir::Files)) {
            QString error;
            all[name] = read_catalogue(QDir(folder).filePath(name), &error);
            // Does not stop the loop, so one unreadable catalogue does not hide errors in the
            // others.
            EXPECT_TRUE(error.isEmpty()) << name.toStdString() << ": " << error.toStdString();
        }
        return all;
    }

    // One failure per context that has entries failing the check, naming them.
    static void expect_each_context(char const* what, std::function<bool(catalogue_entry const&)> const& ok)
    {
        auto const all = catalogues();
        // The map keeps its keys sorted, so the expected names must be in alphabetical order. A
        // missing catalogue fails here instead of passing for want of entries, and a new one has
        // to be added to the list.
        ASSERT_EQ(all.keys(), (QStringList{"corvane_de.ts", "loomhub_de.ts", "toolkit_de.ts", "vireo_de.ts"}));
        for (auto it = all.begin(); it != all.end(); ++it) {
            // Grouped by context, so that many bad entries in one context give one failure with a
            // list.
            QMap<QString, QStringList> failing;
            for (catalogue_entry const& entry : it.value())
                if (!ok(entry))
                    failing[entry.context] << entry.source;
            for (auto f = failing.begin(); f != failing.end(); ++f)
                ADD_FAILURE() << it.key().toStdString() << ", context " << f.key().toStdString() << ": "
                              << f.value().size() << " " << what << ":\n  "
                              << f.value().join("\n  ").toStdString();
        }
    }

    // Set by SetUpTestSuite and read by catalogues().
    static QString folder;
};

QString TranslationCatalogues::folder;

TEST_F(TranslationCatalogues, every_marked_text_has_a_finished_german_translation)
{
    expect_each_context("texts without a finished translation", finished);
}

TEST_F(TranslationCatalogues, translations_keep_the_placeholders_of_their_source)
{
    // Entries that are not finished pass here, since the test above already reports them.
    expect_each_context("translations that drop or add a placeholder",
                        [](catalogue_entry const& e) { return !finished(e) || keeps_placeholders(e); });
}

TEST(TranslationPlaceholders, compared_as_sets_with_an_optional_count_in_the_singular)
{
    struct placeholder_case
    {
        const char* source;
        bool numerus;
        QStringList forms;
        bool kept;
    };
    placeholder_case const cases[] = {
        {"%1 of %2", false, {"%2 von %1"}, true},
        {"%1 of %2", false, {"%1 von"}, false},
        {"Save", false, {"Speichern %1"}, false},
        {"%L1 MB", false, {"%1 MB"}, true},
        {"%1 aspect ratio, but %1 is %3", false, {"%1: Seitenverhältnis %3"}, true},
        {"%n image(s)", true, {"ein Bild", "%n Bilder"}, true},
        {"%n image(s)", true, {"%n Bild", "Bilder"}, false},
        {"%n image(s) in %1", true, {"ein Bild", "%n Bilder in %1"}, false},
    };
    for (auto const& c : cases) {
        // The context and the unfinished flag do not matter to keeps_placeholders(), so fixed
        // values will do.
        catalogue_entry entry{"c", c.source, c.numerus, false, c.forms};
        EXPECT_EQ(keeps_placeholders(entry), c.kept) << c.source << " -> " << c.forms.join(" | ").toStdString();
    }
}

} // namespace translation_catalogues_test
