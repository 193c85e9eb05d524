/*
 * Works out what selecting a prompt tab changes in the header, picks the validation text and tests
 * an image for one repeated pixel value. The functions share no state: each result follows from
 * the arguments alone, and the caller has to apply a returned change itself.
 */
#include "variant_gen_params.h"

#include <cstdint>
#include <cstring>

namespace vireo {

gen_params_change decide_gen_params(QMap<QString, tl::api_proxy::ai_model_info> const& models,
                                    QString const& current_model_id, QPair<int, int> current_ratio,
                                    QString const& model_id, QString const& model_name, int ratio_w, int ratio_h)
{
    gen_params_change change;
    // An id missing from the catalogue falls back to the name search. A known id that equals the
    // current one ends here with nothing set, even if the name differs.
    if (!model_id.isEmpty() && models.contains(model_id)) {
        if (model_id != current_model_id) {
            change.model_id = model_id;
            change.model_name = models.value(model_id).name;
        }
    } else if (!model_name.isEmpty()) {
        for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
            if (it->name != model_name)
                continue;
            if (it.key() != current_model_id) {
                change.model_id = it.key();
                change.model_name = it->name;
            }
            // Ends the search even when the match is the current model, so a later model of the
            // same name is not picked instead.
            break;
        }
    }
    // The pairs are compared unreduced: with 16:9 current, 16:9 sets nothing and 32:18 counts as a
    // change.
    if (ratio_w >= 1 && ratio_h >= 1 && qMakePair(ratio_w, ratio_h) != current_ratio) {
        change.ratio = true;
        change.ratio_w = ratio_w;
        change.ratio_h = ratio_h;
    }
    return change;
}

QString format_tab_validation_message(int enabled_count, QStringList const& tab_names, QString const& single,
                                      QString const& multiple)
{
    if (enabled_count <= 1)
        return single;
    // replace works in place, so it runs on a copy of the const text.
    return QString(multiple).replace(QStringLiteral("%1"), tab_names.join(QStringLiteral(", ")));
}

bool image_is_uniform(QImage const& image)
{
    if (image.isNull())
        return true;
    std::int64_t const words = std::int64_t(image.width()) * image.height() * image.depth() / 8 / 4;
    if (words < 1)
        return true;
    uchar const* bits = image.constBits();
    std::uint32_t first;
    std::memcpy(&first, bits, 4);
    for (std::int64_t i = 1; i < words; ++i) {
        std::uint32_t w;
        std::memcpy(&w, bits + i * 4, 4);
        if (w != first)
            return false;
    }
    return true;
}

} // namespace vireo
