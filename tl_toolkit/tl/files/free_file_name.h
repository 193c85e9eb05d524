#pragma once

// A name for a new file in a folder, the same way for every writer: the names
// of its numbering are tried in turn, each a file name by fileNameForName and
// short enough for the file system, until one is free or the numbers run out.

#include <QString>

#include <functional>

namespace tl {

// How a writer numbers a name that is taken: base + separator + number +
// suffix, the number from first to last.
struct name_numbering
{
    QString separator;
    int first = 2;
    int last = 999999;
    // base + suffix, without a number, is tried before any number.
    bool plain_first = true;

    // "photo.png", "photo 2.png", "photo 3.png" ...
    static name_numbering blank() { return {QStringLiteral(" "), 2, 999999, true}; }
    // "Cats.json", "Cats_2.json", "Cats_3.json" ... (from first).
    static name_numbering underscore(int first = 2, int last = 999999)
    {
        return {QStringLiteral("_"), first, last, true};
    }
};

// What a writer makes of one name offered to it.
enum class name_answer
{
    take,  // the name is the writer's
    taken, // on to the next name
    stop,  // give up, with the reason
};

// Offers the names of numbering in folder to answer until it takes one. The
// name is base + number + suffix made a file name by fileNameForName, with
// base shortened between whole characters so that the name has at most
// NAME_MAX (255) bytes of UTF-8. The path taken; empty with error set when
// answer stopped, when base cannot be kept at all, or when the last number
// was taken too.
QString choose_file_name(QString const& folder, QString const& base, QString const& suffix,
    name_numbering const& numbering, std::function<name_answer(QString const& path, QString* error)> const& answer,
    QString* error = nullptr);

// Whether a new file may take path: taken when any entry is there, a link
// that points nowhere included; stop with the system's reason when the entry
// cannot be looked up (only "no such entry" is free).
name_answer entry_free(QString const& path, QString* error);

// The first path of numbering in folder with no entry, and whose file name
// taken (when given) does not refuse; empty with error set as above.
QString free_file_path(QString const& folder, QString const& base, QString const& suffix,
    name_numbering const& numbering, QString* error = nullptr,
    std::function<bool(QString const& file_name)> const& taken = {});

} // namespace tl
