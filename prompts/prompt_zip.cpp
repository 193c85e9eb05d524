/*
 * Takes one prompt entry out of a zip file, builds a zip around one, or swaps its data, all
 * through libzip. Reading opens a descriptor, lets findPromptEntry choose the entry and has
 * readEntry check and unpack it. Building and replacing work in memory through MemoryArchive: open
 * comes first, closeAndTake last, and the destructor releases whatever is left. Failures return an
 * empty array with the reason in the caller's error string; an entry of zero length also comes
 * back empty, but without a reason.
 */
#include "prompt_zip.h"

#include "regular_file.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <zip.h>

namespace tl::prompt_zip {

namespace {

qint64 s_maxEntryBytesForTests = 0;

// The constant false lets a bool function report and fail in one statement; callers that return
// bytes ignore it. A null error drops the text.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString archiveError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

QString codeError(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

// Index of the prompt entry, or -1.
zip_int64_t findPromptEntry(zip_t* za, const QString& expectedName)
{
    const QByteArray expected = expectedName.toUtf8();
    // An exact full name wins even if a nested entry with the same last component comes earlier in
    // the archive.
    const zip_int64_t exact = zip_name_locate(za, expected.constData(), ZIP_FL_ENC_GUESS);
    if (exact >= 0)
        return exact;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name)
            continue;
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String("__MACOSX")))
            continue;
        // With "a.json" expected, "pack/a.json" matches, while "pack/" and "__MACOSX/a.json" were
        // skipped above. The comparison is case-sensitive, and an expected name that itself
        // contains a slash can match only in the exact lookup.
        if (name.section(QLatin1Char('/'), -1) == expectedName)
            return i;
    }
    return -1;
}

// Reads the whole entry, refusing sizes no prompt has before allocating.
QByteArray readEntry(zip_t* za, zip_int64_t index, QString* error)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        setError(error, QStringLiteral("entry size unknown"));
        return {};
    }
    // The size is the archive's own claim. Under the default limit of 268435456 bytes this check
    // also keeps the int conversion of the buffer size in range.
    if (st.size > zip_uint64_t(maxEntryBytes())) {
        setError(error, QStringLiteral("entry claims %1 bytes, more than the %2 a prompt may have")
                            .arg(st.size).arg(maxEntryBytes()));
        return {};
    }
    // Deflate cannot expand beyond about 1032:1; a larger claim is a lie.
    if ((st.valid & ZIP_STAT_COMP_SIZE) && st.size > st.comp_size * 1100 + 65536) {
        // 100 compressed bytes may claim up to 100 * 1100 + 65536 = 175536 bytes; one more ends
        // here. The constant part leaves room for very small entries.
        setError(error, QStringLiteral("entry claims an impossible size"));
        return {};
    }
    zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!zf) {
        setError(error, archiveError(za));
        return {};
    }
    QByteArray bytes(int(st.size), Qt::Uninitialized);
    zip_int64_t total = 0;
    while (total < zip_int64_t(st.size)) {
        // One call may deliver less than asked, so each round continues at total. Zero (early end)
        // and -1 (error) both stop the loop and show up as a short total.
        const zip_int64_t n = zip_fread(zf, bytes.data() + total, st.size - zip_uint64_t(total));
        if (n <= 0)
            break;
        total += n;
    }
    char extra = 0;
    // Reading past the end lets the library verify the entry's CRC.
    const zip_int64_t tail = total == zip_int64_t(st.size) ? zip_fread(zf, &extra, 1) : -1;
    // Fetched before zip_fclose, which frees the handle the text belongs to.
    QString fileError = QString::fromUtf8(zip_file_strerror(zf));
    zip_fclose(zf);
    if (total != zip_int64_t(st.size)) {
        setError(error, QStringLiteral("entry truncated or corrupt (%1)").arg(fileError));
        return {};
    }
    // 0 is a proper end of data, -1 a failed read such as a CRC mismatch, and 1 means a byte
    // followed the claimed size. An empty entry skips the loop but still goes through this test.
    if (tail != 0) {
        setError(error, tail < 0 ? QStringLiteral("entry corrupt (%1)").arg(fileError)
                                 : QStringLiteral("entry longer than it claims"));
        return {};
    }
    return bytes;
}

// Opens an archive over an in-memory buffer source that outlives zip_close,
// so the written archive can be taken back as bytes.
struct MemoryArchive
{
    zip_source_t* source = nullptr;
    zip_t* za = nullptr;

    // zip_discard drops the archive, its unsaved changes and its reference to the source; the
    // second call drops this object's own reference. After a successful closeAndTake only the
    // second is left to do.
    ~MemoryArchive()
    {
        if (za)
            zip_discard(za);
        if (source)
            zip_source_free(source);
    }

    bool open(const QByteArray* initial, int flags, QString* error)
    {
        zip_error_t err;
        zip_error_init(&err);
        // libzip may free the initial buffer once it rewrote the archive in
        // place, so it gets a malloc'd copy it owns.
        void* owned = nullptr;
        if (initial && !initial->isEmpty()) {
            owned = std::malloc(size_t(initial->size()));
            if (!owned)
                return setError(error, QStringLiteral("out of memory"));
            std::memcpy(owned, initial->constData(), size_t(initial->size()));
        }
        // The last argument makes the source release the buffer with free(), hence the malloc
        // above. If no source is created, the buffer is still ours to free.
        source = zip_source_buffer_create(owned, owned ? zip_uint64_t(initial->size()) : 0, owned ? 1 : 0, &err);
        if (!source) {
            std::free(owned);
            setError(error, QString::fromUtf8(zip_error_strerror(&err)));
            zip_error_fini(&err);
            return false;
        }
        // Raises the count from one to two: a successful open takes one reference, and the other
        // keeps the written bytes reachable after zip_close.
        zip_source_keep(source);
        za = zip_open_from_source(source, flags, &err);
        if (!za) {
            // A failed open takes no reference: drop the one meant for the archive.
            zip_source_free(source);
            setError(error, QStringLiteral("libzip zip_open error %1: %2")
                                .arg(zip_error_code_zip(&err)).arg(QString::fromUtf8(zip_error_strerror(&err))));
            zip_error_fini(&err);
            return false;
        }
        zip_error_fini(&err);
        return true;
    }

    QByteArray closeAndTake(QString* error)
    {
        // A failed zip_close leaves the archive allocated, so za stays set and the destructor
        // discards it.
        if (zip_close(za) != 0) {
            setError(error, QStringLiteral("libzip zip_close error %1: %2")
                                .arg(zip_error_code_zip(zip_get_error(za))).arg(archiveError(za)));
            return {};
        }
        // zip_close has freed the archive; a pointer kept here would be discarded again by the
        // destructor.
        za = nullptr;
        QByteArray out;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(source, &st) != 0 || zip_source_open(source) != 0) {
            setError(error, QStringLiteral("cannot read the written archive"));
            return {};
        }
        out.resize(int(st.size));
        const zip_int64_t n = zip_source_read(source, out.data(), st.size);
        zip_source_close(source);
        if (n != zip_int64_t(st.size)) {
            setError(error, QStringLiteral("cannot read the written archive"));
            return {};
        }
        return out;
    }
};

} // namespace

QByteArray buildSingleEntryArchive(const QString& entryName, const QByteArray& content, QString* error)
{
    MemoryArchive archive;
    if (!archive.open(nullptr, ZIP_CREATE | ZIP_TRUNCATE, error))
        return {};
    // The 0 means libzip does not take over content: the bytes must stay alive and unchanged until
    // closeAndTake, when they are compressed.
    zip_source_t* data = zip_source_buffer(archive.za, content.constData(), zip_uint64_t(content.size()), 0);
    if (!data) {
        setError(error, QStringLiteral("libzip zip_file_add error: %1").arg(archiveError(archive.za)));
        return {};
    }
    const QByteArray name = entryName.toUtf8();
    // On success the archive owns data; on failure it is still ours and has to be freed.
    if (zip_file_add(archive.za, name.constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
        setError(error, QStringLiteral("libzip zip_file_add error: %1").arg(archiveError(archive.za)));
        zip_source_free(data);
        return {};
    }
    return archive.closeAndTake(error);
}

QByteArray readPromptEntry(const QString& zipPath, const QString& expectedName, QString* error)
{
    QString reason;
    const int fd = openRegularFileDescriptor(zipPath, &reason);
    if (fd < 0) {
        setError(error, QStringLiteral("not a readable zip archive (%1)").arg(reason));
        return {};
    }
    int code = 0;
    zip_t* za = zip_fdopen(fd, 0, &code); // read-only by nature
    if (!za) {
        ::close(fd); // a failed open leaves the descriptor to its caller
        setError(error, QStringLiteral("not a readable zip archive (%1)").arg(codeError(code)));
        return {};
    }
    QByteArray bytes;
    const zip_int64_t index = findPromptEntry(za, expectedName);
    if (index < 0)
        setError(error, QStringLiteral("no entry named %1").arg(expectedName));
    else
        bytes = readEntry(za, index, error);
    // Reached whether or not an entry was found. Nothing was changed, so the archive is discarded
    // instead of closed.
    zip_discard(za);
    return bytes;
}

qint64 maxEntryBytes()
{
    return s_maxEntryBytesForTests > 0 ? s_maxEntryBytesForTests : kMaxEntryBytes;
}

qint64 maxArchiveBytes()
{
    return 2 * maxEntryBytes();
}

void setMaxEntryBytesForTests(qint64 bytes)
{
    s_maxEntryBytesForTests = bytes;
}

QByteArray replacePromptEntry(const QByteArray& archiveBytes, const QString& expectedName,
                              const QByteArray& content, QString* error)
{
    MemoryArchive archive;
    if (!archive.open(&archiveBytes, 0, error))
        return {};
    // The same search as in readPromptEntry, so the entry replaced is the one that function would
    // read.
    const zip_int64_t index = findPromptEntry(archive.za, expectedName);
    if (index < 0) {
        setError(error, QStringLiteral("no entry named %1").arg(expectedName));
        return {};
    }
    zip_source_t* data = zip_source_buffer(archive.za, content.constData(), zip_uint64_t(content.size()), 0);
    if (!data) {
        setError(error, archiveError(archive.za));
        return {};
    }
    if (zip_file_replace(archive.za, zip_uint64_t(index), data, ZIP_FL_ENC_UTF_8) != 0) {
        setError(error, archiveError(archive.za));
        zip_source_free(data);
        return {};
    }
    return archive.closeAndTake(error);
}

} // namespace tl::prompt_zip
