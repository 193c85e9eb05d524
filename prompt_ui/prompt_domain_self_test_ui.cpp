/*
 * Builds a small Quick Start library in the test context's directory, attaches a
 * QuickStartPromptModel and checks the rows it yields. The checks follow one model through three
 * states: freshly attached, switched to editor mode, and after one more snippet was added, so each
 * stage rests on the one before. Pending events are processed after the snippets are added, before
 * the rows are checked. The registration function at the end only hands over function pointers and
 * runs no check itself.
 */
#include "prompt_domain_self_test_ui.h"

#include "prompt_domain_self_test.h"
#include "quick_start_prompt_model.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"
#include "visualizer_self_test.h"

#include <QCoreApplication>

#include <memory>

namespace {

using tl::PromptDomainSelfTestContext;
using tl::Snippet;
using tl::SnippetCollection;

// Rows of the Quick Start model: headers alphabetical, prompts by name, the add row last.
void quickStartModelChecks(PromptDomainSelfTestContext& ctx)
{
    auto multi = std::make_unique<tl::SnippetMultiCollection>();
    auto* portrait = new SnippetCollection(multi.get());
    portrait->setStoragePath(ctx.path("/quickstart_model/Portrait"));
    multi->insert(QStringLiteral("Portrait"), portrait);
    auto* ecommerce = new SnippetCollection(multi.get());
    ecommerce->setStoragePath(ctx.path("/quickstart_model/E-Commerce"));
    multi->insert(QStringLiteral("E-Commerce"), ecommerce);
    // All snippets share one fixed time, so the order the checks expect cannot come from their
    // dates.
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-04-16T08:00:00"), Qt::ISODate);
    auto add = [&when](SnippetCollection* c, const char* text, const char* name, const char* category) {
        return c->addSnippet(QLatin1String(text), QLatin1String(name), QLatin1String(category), when, Snippet::UUID_NONE);
    };
    // Added out of order on purpose of the checks: B before A and Portrait before E-Commerce, so a
    // model that kept insertion order would fail.
    const Snippet portraitB = add(portrait, "portrait prompt b", "Portrait B", "Portrait");
    const Snippet portraitA = add(portrait, "portrait prompt a", "Portrait A", "Portrait");
    const Snippet ecomA = add(ecommerce, "ecommerce prompt a", "Ecom A", "E-Commerce");
    // An empty seed is taken as a failed addSnippet.
    ctx.check(!portraitB.seed.isEmpty() && !portraitA.seed.isEmpty() && !ecomA.seed.isEmpty(),
              "QuickStart model setup failed to create snippets");

    // Lets work the collections have queued finish before the model is attached.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    auto model = std::make_unique<QuickStartPromptModel>();
    model->setCollection(multi.get());
    auto value = [&model](int row, int role) { return model->data(model->index(row, 0), role); };
    auto type = [&value](int row) { return value(row, QuickStartPromptModel::EntryTypeRole).toInt(); };
    auto title = [&value](int row) { return value(row, QuickStartPromptModel::TitleRole).toString(); };
    auto category = [&value](int row) { return value(row, QuickStartPromptModel::CategoryRole).toString(); };
    // A row must lead back to its snippet, which takes both the seed and the collection holding
    // it. The collection travels as a QObject pointer, hence the cast for the comparison.
    auto locates = [&value](int row, const Snippet& s, SnippetCollection* c) {
        return value(row, QuickStartPromptModel::SeedRole).toString() == s.seed
            && value(row, QuickStartPromptModel::CollectionRole).value<QObject*>() == static_cast<QObject*>(c);
    };
    const int header = QuickStartPromptModel::CategoryHeaderEntry;
    const int tile = QuickStartPromptModel::PromptEntry;

    ctx.check(model->rowCount() == 5, "QuickStart model expected 2 category headers + 3 prompt rows");
    // A failed count is reported above; this guard keeps the checks below from reading rows that
    // do not exist.
    if (model->rowCount() >= 5) {
        ctx.check(type(0) == header, "QuickStart model first row should be category header");
        ctx.check(category(0) == QLatin1String("E-Commerce"), "QuickStart model category order should be alphabetical");
        ctx.check(type(1) == tile, "QuickStart model second row should be normal prompt tile");
        ctx.check(title(1) == QLatin1String("Ecom A"), "QuickStart model first category prompt mismatch");
        ctx.check(locates(1, ecomA, ecommerce), "QuickStart model first category prompt locator mismatch");
        ctx.check(type(2) == header, "QuickStart model third row should be second category header");
        ctx.check(category(2) == QLatin1String("Portrait"), "QuickStart model second category header mismatch");
        ctx.check(type(3) == tile && title(3) == QLatin1String("Portrait A"),
                  "QuickStart model should sort prompts alphabetically within category");
        ctx.check(type(4) == tile && title(4) == QLatin1String("Portrait B"),
                  "QuickStart model intra-category ordering mismatch");
    }
    // The same model is switched, not a new one, so the five rows must grow to six in place.
    model->setEditorMode(true);
    ctx.check(model->rowCount() == 6, "QuickStart model editor mode should append add tile");
    if (model->rowCount() > 0)
        ctx.check(type(model->rowCount() - 1) == QuickStartPromptModel::AddEntry,
                  "QuickStart model editor mode last row should be add tile");
    // Sorts behind Ecom A and so belongs in row 2, pushing the Portrait header and its prompts
    // down by one.
    const Snippet ecomB = add(ecommerce, "ecommerce prompt b", "Ecom B", "E-Commerce");
    ctx.check(!ecomB.seed.isEmpty(), "QuickStart model mutation setup failed to create follow-up snippet");
    // The change may reach the model through the event loop, so the rows are read only after it
    // has run.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Two headers, four prompts and the add row, as editor mode is still on.
    ctx.check(model->rowCount() == 7, "QuickStart model did not rebuild after collection mutation");
    if (model->rowCount() >= 4) {
        ctx.check(type(0) == header && category(0) == QLatin1String("E-Commerce"),
                  "QuickStart model mutated state lost E-Commerce header");
        ctx.check(type(1) == tile && title(1) == QLatin1String("Ecom A"),
                  "QuickStart model mutated state first E-Commerce prompt mismatch");
        ctx.check(type(2) == tile && title(2) == QLatin1String("Ecom B"),
                  "QuickStart model mutated state should keep alphabetical prompt order");
        ctx.check(locates(2, ecomB, ecommerce), "QuickStart model mutated state locator mismatch");
    }
    // The model goes first, while the collections it was given still exist.
    model.reset();
}

} // namespace

// Must run before the self tests do, or these two groups are not there to be called.
void registerPromptUiSelfTestGroups()
{
    tl::setQuickStartModelSelfTestGroup(&quickStartModelChecks);
    tl::setVisualizerSelfTestGroup(&visualizerSelfTestChecks);
}
