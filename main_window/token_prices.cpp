/*
 * Works out what a create and an edit cost in tokens and turns the sums into button captions;
 * separately, it styles the label showing the token balance. compute_token_totals adds up the
 * enabled prompt variants, and its result goes to price_captions, which multiplies the edit cost
 * by the number of images to edit.
 */
#include "token_prices.h"
#include "main_window_texts.h"

#include <QCoreApplication>

namespace vireo {

namespace {

// A model without a price is charged as the current model; if that has none either, a
// default-constructed price is returned.
tl::api_proxy::usage_price price_of(QMap<QString, tl::api_proxy::usage_price> const& prices, QString const& model,
                                    QString const& current_model_id)
{
    auto it = prices.constFind(model);
    if (it == prices.constEnd())
        it = prices.constFind(current_model_id);
    return it == prices.constEnd() ? tl::api_proxy::usage_price() : *it;
}

} // namespace

token_totals compute_token_totals(QList<tl::PromptVariant> const& variants, QString const& current_model_id,
                                  QMap<QString, tl::api_proxy::usage_price> const& prices,
                                  QSet<QString> const& loaded_references, bool annotations)
{
    // An edit is charged for one input image beyond the references, or two with annotations.
    int const main_inputs = annotations ? 2 : 1;
    token_totals totals;
    bool any = false;
    for (tl::PromptVariant const& variant : variants) {
        if (!variant.enabled)
            continue;
        any = true;
        QString const model = variant.aiModelId.isEmpty() ? current_model_id : variant.aiModelId;
        tl::api_proxy::usage_price const price = price_of(prices, model, current_model_id);
        int sent = 0;
        for (QString const& name : loaded_references) {
            auto const state = variant.pictureStates.constFind(name);
            // A loaded reference the variant holds no state for counts as sent; only one marked
            // inactive is left out.
            if (state == variant.pictureStates.constEnd() || state->active)
                ++sent;
        }
        totals.create += price.base_cost + sent * price.per_input_image;
        // With a base cost of 10, 2 per image, three references sent and annotations on, create
        // adds 16 and edit adds 20.
        totals.edit += price.base_cost + (sent + main_inputs) * price.per_input_image;
    }
    // With no variant enabled the buttons still show a price, that of the current model without
    // references.
    if (!any) {
        tl::api_proxy::usage_price const price = price_of(prices, current_model_id, current_model_id);
        totals.create = price.base_cost;
        totals.edit = price.base_cost + main_inputs * price.per_input_image;
    }
    return totals;
}

button_captions price_captions(token_totals const& totals, int edit_images, bool selection)
{
    // Zero or negative counts are treated as one image. At an edit total of 20, three images show
    // 60 on both buttons. A selection takes precedence over the ratio captions, but its price is
    // multiplied too.
    int const k = qMax(1, edit_images);
    QString const edit = QString::number(totals.edit * k);
    if (selection)
        return {main_window_texts::tr("Crop (★%1)").arg(edit), main_window_texts::tr("Replace (★%1)").arg(edit)};
    if (k >= 2)
        return {main_window_texts::tr("Edit to Ratio (★%1)").arg(edit),
                main_window_texts::tr("Edit Original (★%1)").arg(edit)};
    return {main_window_texts::tr("Create (★%1)").arg(totals.create), main_window_texts::tr("Edit (★%1)").arg(edit)};
}

// The same texts price_captions fills in, with their placeholders left in place; a caption added
// or reworded there has to be changed here as well.
QStringList price_caption_templates()
{
    return {main_window_texts::tr("Create (★%1)"),        main_window_texts::tr("Edit (★%1)"),
            main_window_texts::tr("Replace (★%1)"),       main_window_texts::tr("Crop (★%1)"),
            main_window_texts::tr("Edit to Ratio (★%1)"), main_window_texts::tr("Edit Original (★%1)")};
}

token_label_look token_label_look_for(tl::api_proxy::token_info const& info)
{
    token_label_look look;
    QString used = QStringLiteral("?");
    QString limit = QStringLiteral("?");
    look.tooltip = main_window_texts::tr("This shows how many GenAI tokens you have used/have available.");
    look.style = QStringLiteral(
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}");
    if (info.valid) {
        used = QString::number(info.used);
        limit = QString::number(info.limit);
        // Single precision as the balance is shown; 0 of 0 is not a number and gets no colour.
        float const ratio = float(info.used) / float(info.limit);
        // 96 of 100 gives red and 90 of 100 yellow, while exactly 80 of 100 stays uncoloured. Any
        // use against a limit of 0 divides to infinity and so gives red.
        if (ratio > 0.95f)
            look.colour = QStringLiteral("red");
        else if (ratio > 0.8f)
            look.colour = QStringLiteral("yellow");
        if (!info.subscription.isEmpty())
            look.tooltip +=
                QStringLiteral("\n") + main_window_texts::tr("Your current subscription: %1").arg(info.subscription);
    }
    if (!look.colour.isEmpty())
        look.style += QStringLiteral("QLabel{color: %1;}").arg(look.colour);
    // Without valid info both numbers remain question marks.
    look.text = main_window_texts::tr("Tokens: %1/%2").arg(used, limit);
    return look;
}

} // namespace vireo
