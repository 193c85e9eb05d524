#pragma once

// What the Create and Edit buttons cost and how the token balance is shown,
// kept apart from the window so the arithmetic can be checked without one.

#include "snippet.h"
#include "token_info.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace vireo {

struct token_totals
{
    int create = 0;
    int edit = 0; // for one image; the captions multiply it by the images an edit applies to
};

// Sums base cost plus the per-image price of every image sent, over the
// enabled variants: the references loaded in a slot that the variant does not
// hide, and for an edit the main image and, with annotations, their layer.
// A model without a price counts with the current model's, or 0.
token_totals compute_token_totals(QList<tl::PromptVariant> const& variants, QString const& current_model_id,
                                  QMap<QString, tl::api_proxy::usage_price> const& prices,
                                  QSet<QString> const& loaded_references, bool annotations);

struct button_captions
{
    QString create;
    QString edit;
};

// The captions outside processing; edit_images is the current thumbnail plus
// the marked ones (at least 1).
button_captions price_captions(token_totals const& totals, int edit_images, bool selection);

// The caption templates the buttons may show, for measuring their width.
QStringList price_caption_templates();

struct token_label_look
{
    QString text;
    QString tooltip;
    QString style;
    QString colour; // "red", "yellow" or empty
};

token_label_look token_label_look_for(tl::api_proxy::token_info const& info);

} // namespace vireo
