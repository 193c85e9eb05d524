/*
 * Rewrites the prompt's picture tags into phrases and appends fixed sentences. slot_tag finds the
 * candidates and tag_slot decides which of them count; the rewriting and prompt_has_reference_tag
 * share both, so they agree on what a slot tag is. The sentence helpers add to the end of a prompt
 * in place, while append_system_prompt returns a new text.
 */
#include "prompt_references.h"

#include <QRegularExpression>

namespace vireo {

namespace {

// The digits are read in full, so "@ref10" is slot 10, never slot 1 and "0".
QRegularExpression const& slot_tag()
{
    static QRegularExpression const re(QStringLiteral("@ref(?:erence)?([0-9]+)"));
    return re;
}

// The slot number of a tag's digits; 0 for numbers the tags do not cover
// (above 12, or spelled with leading zeros).
int tag_slot(QString const& digits)
{
    bool ok = false;
    int const n = digits.toInt(&ok);
    // Turning the number back into text exposes leading zeros: "01" reads as 1, but "1" differs
    // from "01". Digits too large for an int clear ok.
    if (!ok || n < 1 || n > max_reference_tag_number || QString::number(n) != digits)
        return 0;
    return n;
}

} // namespace

// Both sentences begin with a space, since append_sentence adds them directly after the full stop.
QString const annotations_sentence = QStringLiteral(
    " Consider my annotations in the image. The annotated version of the main image is provided for guidance "
    "only. Do not display any annotations in the result image.");
QString const padding_sentence = QStringLiteral(" Avoid dark grey noisy backgrounds or borders in the output image.");

QString reference_label_name(int number) { return QStringLiteral("\"Image %1\"").arg(number); }

void ensure_final_full_stop(QString& text)
{
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
}

void append_sentence(QString& prompt, QString const& sentence)
{
    ensure_final_full_stop(prompt);
    prompt += sentence;
}

void replace_refs_with_names_in_prompt(QString& prompt, QMap<int, int> const& picture_numbers, bool labels)
{
    QString const main_tag = QStringLiteral("@main");
    if (labels) {
        ensure_final_full_stop(prompt);
        int const n = picture_numbers.size();
        if (n > 0) {
            prompt += QStringLiteral(" Important: Remove the text labels ");
            for (int i = 1; i <= n; ++i) {
                // Three pictures give "Image 1", "Image 2" and "Image 3", each in quotes, with
                // "and" only before the last.
                if (i > 1)
                    prompt += i == n ? QStringLiteral(" and ") : QStringLiteral(", ");
                prompt += reference_label_name(i);
            }
            prompt += QStringLiteral(" in the upper-left corner of the image. ");
        }
        // The search for the main tag has to come before the replacement below, which removes it.
        if (prompt.contains(main_tag))
            prompt += QStringLiteral(" The main image is the image without any identifier.");
    }
    prompt.replace(main_tag, QStringLiteral("the main image"));
    prompt.replace(QStringLiteral("@annotations"), QStringLiteral("the annotated version of the main image"));

    QString out;
    out.reserve(prompt.size());
    // from marks the end of the last replaced tag. A skipped tag does not move it, so its text is
    // copied unchanged with the next stretch. With slot 2 mapped to picture 1, "@ref2" becomes
    // "Image 1" in quotes with a space on either side.
    int from = 0;
    auto it = slot_tag().globalMatch(prompt);
    while (it.hasNext()) {
        QRegularExpressionMatch const m = it.next();
        int const slot = tag_slot(m.captured(1));
        auto const picture = picture_numbers.constFind(slot);
        if (slot == 0 || picture == picture_numbers.constEnd())
            continue;
        out += prompt.midRef(from, m.capturedStart() - from);
        out += QLatin1Char(' ') + reference_label_name(*picture) + QLatin1Char(' ');
        from = m.capturedEnd();
    }
    out += prompt.midRef(from);
    prompt = out;
}

bool prompt_has_reference_tag(QString const& prompt)
{
    auto it = slot_tag().globalMatch(prompt);
    while (it.hasNext())
        if (tag_slot(it.next().captured(1)) != 0)
            return true;
    return false;
}

QString append_system_prompt(QString prompt, QString const& system_prompt)
{
    QString const s = system_prompt.trimmed();
    if (s.isEmpty())
        return prompt;
    if (!prompt.isEmpty())
        prompt += QStringLiteral("\n\n");
    return prompt + s;
}

} // namespace vireo
