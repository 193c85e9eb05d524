#pragma once

// The text side of a request's pictures: the prompt editor's reference tags
// ("@main", "@annotations", "@ref2", "@reference2") turned into words the
// model can match with the pictures, and the fixed English sentences and the
// system prompt appended after them.

#include <QMap>
#include <QString>

namespace vireo {

// The highest slot number whose tags are replaced; higher ones stay as typed.
inline constexpr int max_reference_tag_number = 12;

// "Image n" in straight double quotes: the label burned into picture n.
QString reference_label_name(int number);

// Appends "." unless the text already ends in one.
void ensure_final_full_stop(QString& text);

// Ensures a final full stop, then appends the sentence.
void append_sentence(QString& prompt, QString const& sentence);

extern QString const annotations_sentence;
extern QString const padding_sentence;

// Rewrites the prompt in place. picture_numbers maps a slot number to the
// number of its picture among the pictures sent (1 for the first), the number
// its burned-in label carries; the label instruction names pictures 1 to
// picture_numbers.size(). Tags of slots without a picture sent stay as typed.
void replace_refs_with_names_in_prompt(QString& prompt, QMap<int, int> const& picture_numbers, bool labels);

// Whether the prompt holds one of the slot tags "@ref%1" or "@reference%1",
// %1 from 1 to 12, read with all its digits.
bool prompt_has_reference_tag(QString const& prompt);

// The prompt, a blank line and the trimmed system prompt; the prompt alone
// when the system prompt is blank, the system prompt alone after an empty prompt.
QString append_system_prompt(QString prompt, QString const& system_prompt);

} // namespace vireo
