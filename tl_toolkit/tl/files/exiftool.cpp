#include "tl/files/exiftool.h"

#include "tl/files/exiftool_data.h"
#include "tl/files/exiftool_worker.h"
#include "tl/files/new_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <iterator>

namespace tl {

namespace {

QMutex& client_mutex()
{
    static QMutex mutex;
    return mutex;
}

QThread* client_thread = nullptr;
exiftool_worker* client_worker = nullptr;

const char* const failed_write_text = "files weren't updated due to errors";

// Words ExifTool takes as options rather than tags ("-delete_original" prompts
// and eats the next line, "-csv=x" imports a file). "-All:NAME" is no way out:
// it lists every duplicate instead of the preferred value.
bool is_option_word(const QString& name)
{
    static const QRegularExpression options(QStringLiteral(
        "^(?:list(?:[wfrdx]|wf|g\\d*)?|ver|(?:all|add)?tagsfromfile|@|api|args|argformat|a|duplicates|b|binary"
        "|c|coordformat|charset|config|common_args|csv|csvdelim|d|dateformat|decimal|delete_original|list_dir"
        "|e|composite|escapehtml|ec|escapec|ex|escapexml|echo\\d?|(?:ee|extractembedded)\\d*|efile\\d?"
        "|ext|extension|f|forceprint|f[-+]?\\d*|fixbase[-+]?\\d*|fast\\d*|fileorder\\d*|globaltimeshift"
        "|g(?:roupheadings|roupnames)?[\\d:]*|geotag|h|htmlformat|hex|htmldump[-+]?\\d*|i|ignore|if\\d*|j|json"
        "|k|pause|l|long|latin|lang|listitem|m|ignoreminorerrors|n|printconv|nop|o|out|overwrite_original"
        "|overwrite_original_in_place|p|printformat|preserve|password|progress\\d*(?::.*)?|q|quiet|r|recurse"
        "|require|restore_original|veryshort|s(?:hort)?\\d*|scanforxmp|sep|separator|sort|srcfile|stay_open"
        "|struct|t|tab|table|u|unknown2?|use|userparam|v(?:erbose)?\\d*|w|textout|tagout|wext|tagoutext|wm"
        "|writemode|x|exclude|xmlformat|php|z|zip|execute\\d*|help)#?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Any other single character is an unknown option that drops the command.
    return name.size() == 1 || options.match(name).hasMatch();
}

bool valid_tag_name(const QString& name)
{
    // Anything else could turn "-name=value" into another operation ("<=" reads a file).
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_:-]*#?$"));
    return pattern.match(name).hasMatch() && !is_option_word(name);
}

// ExifTool strips leading white space and line ends, drops empty lines and
// comment lines, and eats one space after "-name=". Such arguments go in its
// C-string form, which keeps them whole.
bool needs_cstr(const QString& argument)
{
    const int eq = argument.startsWith(QLatin1Char('-')) ? argument.indexOf(QLatin1Char('=')) : -1;
    return argument.isEmpty() || argument.at(0).isSpace() || argument.startsWith(QLatin1Char('#'))
        || argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r'))
        || (eq >= 0 && eq + 1 < argument.size() && argument.at(eq + 1).isSpace());
}

// ExifTool 12.57 leaves a backslash in front of '$' and '@' in C strings.
bool cstr_keeps(const QString& argument)
{
    return !argument.contains(QLatin1Char('$')) && !argument.contains(QLatin1Char('@'));
}

// "-TAG<=FILE": ExifTool takes the value from the file byte for byte, for
// values no argument line carries unchanged.
std::optional<QByteArray> value_file_line(const QString& tag, const QString& value,
    std::shared_ptr<exif_value_files>& files)
{
    if (!files)
        files = std::make_shared<exif_value_files>();
    const QString path = files->add(value);
    // ExifTool expands '%' in the name (%d, %f, %e of the target file).
    if (path.isEmpty() || path.contains(QLatin1Char('%')))
        return std::nullopt;
    return exiftool::argument_line(QStringLiteral("-%1<=%2").arg(tag, path));
}

QString reply_text(const QByteArray& data)
{
    const int nul = data.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? data : data.left(nul));
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes ExifTool's "-ec" output: control characters and the backslash come as
// \n, \r, \t, \\ or \xHH, so a value is always one line.
QByteArray unescape_c(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char e = text.at(++i);
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (i + 2 < text.size() && hex_digit(text.at(i + 1)) >= 0 && hex_digit(text.at(i + 2)) >= 0) {
                out += char(hex_digit(text.at(i + 1)) * 16 + hex_digit(text.at(i + 2)));
                i += 2;
            } else {
                out += e;
            }
            break;
        default: out += e;
        }
    }
    return out;
}

} // namespace

// The value is kept exactly: leading and trailing spaces are part of it.
exif_tag_map exiftool::parse_reply(const QByteArray& data, bool keep_bare_names)
{
    exif_tag_map map;
    const int nul = data.indexOf('\0');
    const QList<QByteArray> lines = (nul < 0 ? data : data.left(nul)).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0) {
            if (keep_bare_names)
                map.insert(QString::fromUtf8(line.mid(1)).trimmed(), QString());
            continue;
        }
        // Everything after the first '=' is the value, further '=' included.
        const QByteArray value = unescape_c(line.mid(eq + 1));
        const QString text = QString::fromUtf8(value);
        // Bytes that are not UTF-8 would come back as replacement characters
        // when written: such a tag is left out rather than altered.
        if (text.toUtf8() != value) {
            qCDebug(exiftool_log, "%s: Leaving out tag '%s': its value is not UTF-8.", Q_FUNC_INFO,
                line.left(eq).constData());
            continue;
        }
        map.insert(QString::fromUtf8(line.mid(1, eq - 1)).trimmed(), text);
    }
    return map;
}

namespace {

exif_tag_map run_read(const QString& path, const QString& operation, const QByteArray& command)
{
    // ExifTool unpacks every compressed text of a PNG it reads: measured first.
    exif_response* response = exiftool::start_task(path, operation, command, {}, path);
    exif_tag_map map;
    if (response->await(exiftool::timeout_ms))
        map = exiftool::parse_reply(response->get_data(), operation == QLatin1String("read specific tags"));
    response->deleteLater();
    return map;
}

} // namespace

void exiftool_worker_init()
{
    QMutexLocker lock(&client_mutex());
    if (client_worker)
        return;
    client_thread = new QThread;
    client_thread->setObjectName(QStringLiteral("Exiftol IO Worker"));
    client_thread->start(QThread::InheritPriority);
    client_worker = new exiftool_worker;
    client_worker->moveToThread(client_thread);
    QObject::connect(client_thread, &QThread::finished, client_worker, &QObject::deleteLater);

    bool started = false;
    if (!QMetaObject::invokeMethod(client_worker, &exiftool_worker::start, Qt::BlockingQueuedConnection, &started))
        qCWarning(exiftool_log, "Failed to call start method on exiftool worker");
    qCInfo(exiftool_log, "%s: Worker started: %s (thread=%p).", Q_FUNC_INFO, started ? "Ok" : "Failed",
        static_cast<void*>(client_thread));
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, client_thread, [] { exiftool::shutdown(false); },
            Qt::DirectConnection);
}

void exiftool::start()
{
    exiftool_worker_init();
}

void exiftool::shutdown(bool deferred)
{
    QMutexLocker lock(&client_mutex());
    if (!client_thread)
        return;
    bool stopped = false;
    if (!QMetaObject::invokeMethod(client_worker, &exiftool_worker::shutdown, Qt::BlockingQueuedConnection, &stopped))
        qCWarning(exiftool_log, "Failed to call shutdown method on exiftool worker");
    qCInfo(exiftool_log, "%s: Worker shutdown: %s", Q_FUNC_INFO, stopped ? "Ok" : "Failed");
    // The worker is deleted on its own thread as the thread finishes.
    client_worker = nullptr;
    QThread* thread = client_thread;
    client_thread = nullptr;
    thread->quit();
    if (!thread->wait(10000)) {
        qCWarning(exiftool_log, "%s: Worker thread did not stop; leaving it.", Q_FUNC_INFO);
        return;
    }
    if (deferred)
        thread->deleteLater();
    else
        delete thread;
}

void exiftool::verbose(bool value)
{
    QMutexLocker lock(&client_mutex());
    if (client_worker)
        QMetaObject::invokeMethod(client_worker, [w = client_worker, value] { w->verbose(value); });
}

void exiftool::do_ping(bool value)
{
    QMutexLocker lock(&client_mutex());
    if (client_worker)
        QMetaObject::invokeMethod(client_worker, [w = client_worker, value] { w->do_ping(value); });
}

qint64 exiftool::process_id()
{
    QMutexLocker lock(&client_mutex());
    qint64 pid = 0;
    if (client_worker)
        QMetaObject::invokeMethod(client_worker, &exiftool_worker::process_id, Qt::BlockingQueuedConnection, &pid);
    return pid;
}

int exiftool::pending_commands()
{
    QMutexLocker lock(&client_mutex());
    int count = 0;
    if (client_worker)
        QMetaObject::invokeMethod(client_worker, &exiftool_worker::pending_commands, Qt::BlockingQueuedConnection,
            &count);
    return count;
}

exif_response* exiftool::start_task(const QString& path, const QString& operation, const QByteArray& command,
    std::shared_ptr<exif_value_files> files, const QString& measured_file)
{
    exiftool_worker_init();
    auto* response = new exif_response;
    response->set_path(path);
    QMutexLocker lock(&client_mutex());
    const bool on_worker_thread = client_thread && QThread::currentThread() == client_thread;
    if (!client_worker || on_worker_thread
        || !QMetaObject::invokeMethod(client_worker,
            // Moved on, so the task alone decides when the files go.
            [w = client_worker, link = response->delivery(), operation, command, files = std::move(files),
                measured_file]() mutable { w->add_task(link, operation, command, std::move(files), measured_file); },
            Qt::BlockingQueuedConnection)) {
        qCWarning(exiftool_log, "%s: Failed to invoke add_task method in exiftool worker.", Q_FUNC_INFO);
        response->abort(exif_error::aborted);
    }
    return response;
}

std::optional<QByteArray> exiftool::argument_line(const QString& argument)
{
    if (argument.contains(QChar(0)))
        return std::nullopt;
    if (!needs_cstr(argument))
        return argument.toUtf8() + '\n';
    if (!cstr_keeps(argument))
        return std::nullopt;
    QByteArray line = "#[CSTR]";
    for (const char c : argument.toUtf8()) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '"': line += "\\\""; break;
        default: line += c;
        }
    }
    return line + '\n';
}

std::optional<QByteArray> exiftool::path_line(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Absolute: ExifTool keeps the working directory it was started in, and an
    // absolute path never reads as an option.
    return argument_line(QFileInfo(path).absoluteFilePath());
}

exif_tag_map exiftool::read_tags(const QString& path, bool group_names, bool log_map)
{
    const auto file = path_line(path);
    if (!file) {
        qCWarning(exiftool_log, "%s: Cannot pass the path '%s' to exiftool.", Q_FUNC_INFO, qUtf8Printable(path));
        return {};
    }
    // "-ec" keeps line ends and edge spaces in values (see parse_reply).
    QByteArray command = "-ec\n";
    // With groups, every copy of a tag: the one ExifTool would list alone
    // keyed "Group:Name", each further one with its copy number between
    // ("XMP-dc:Copy1:Description"). Look-ups by plain name choose among them
    // by group; a save copies back only the first kind, as without "-a".
    if (group_names)
        command += "-a\n-G1:4\n";
    command += *file;
    exif_tag_map map = run_read(path, QStringLiteral("read"), command);
    if (log_map)
        qCDebug(exiftool_log) << path << map;
    return map;
}

exif_tag_map exiftool::read_specific_tags(const QString& path, const std::vector<QString>& tags)
{
    const auto file = path_line(path);
    if (!file) {
        qCWarning(exiftool_log, "%s: Cannot pass the path '%s' to exiftool.", Q_FUNC_INFO, qUtf8Printable(path));
        return {};
    }
    QByteArray command = "-ec\n";
    int sent = 0;
    for (const QString& tag : tags) {
        if (!valid_tag_name(tag)) {
            qCWarning(exiftool_log, "%s: Skipping invalid tag name '%s'.", Q_FUNC_INFO, qUtf8Printable(tag));
            continue;
        }
        command += '-' + tag.toUtf8() + '\n';
        ++sent;
    }
    // With no tag named, ExifTool would list every tag.
    if (sent == 0 && !tags.empty())
        return {};
    command += *file;
    return run_read(path, QStringLiteral("read specific tags"), command);
}

exif_response* exiftool::write_tags_async(const QString& path, const exif_tag_map& tags)
{
    const auto file = path_line(path);
    if (!file) {
        qCWarning(exiftool_log, "%s: Cannot pass the path '%s' to exiftool.", Q_FUNC_INFO, qUtf8Printable(path));
        auto* response = new exif_response;
        response->set_path(path);
        response->abort(exif_error::aborted);
        return response;
    }
    QByteArray command = "\n" + *file + "-overwrite_original_in_place\n-m\n";
    std::shared_ptr<exif_value_files> files;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        const QString argument = QStringLiteral("-%1=%2").arg(it.key(), it.value());
        std::optional<QByteArray> line;
        if (valid_tag_name(it.key()) && !it.value().contains(QChar(0)))
            line = needs_cstr(argument) && !cstr_keeps(argument) ? value_file_line(it.key(), it.value(), files)
                                                                   : argument_line(argument);
        if (!line) {
            qCWarning(exiftool_log, "%s: Leaving out tag '%s': it cannot be passed to exiftool.", Q_FUNC_INFO,
                qUtf8Printable(it.key()));
            continue;
        }
        command += *line;
    }
    return start_task(path, QStringLiteral("write"), command, std::move(files));
}

bool exiftool::write_tags(const QString& path, const exif_tag_map& tags)
{
    // ExifTool opens the name itself and puts its own temporary file beside
    // it: in a folder others write to, either name may be a link swapped in.
    // It works on a copy in a folder only this program writes (owner-only),
    // and the result goes back through the file's own descriptor.
    QString error;
    QByteArray bytes;
    if (!read_file_checked(path, &bytes, &error)) {
        qCWarning(exiftool_log, "%s: Cannot read '%s': %s.", Q_FUNC_INFO, qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vireo-exif-XXXXXX"));
    if (!folder.isValid()) {
        qCWarning(exiftool_log, "%s: No private folder for writing '%s'.", Q_FUNC_INFO, qUtf8Printable(path));
        return false;
    }
    // The same extension: ExifTool goes by it first.
    const QString suffix = QFileInfo(path).suffix();
    const QString copy = folder.filePath(suffix.isEmpty() ? QStringLiteral("picture")
                                                          : QStringLiteral("picture.") + suffix);
    {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()
            || !file.flush()) {
            qCWarning(exiftool_log, "%s: Cannot copy '%s': %s.", Q_FUNC_INFO, qUtf8Printable(path),
                qUtf8Printable(file.errorString()));
            return false;
        }
    }
    exif_response* response = write_tags_async(copy, tags);
    bool ok = response->await(timeout_ms);
    if (ok) {
        const QString text = reply_text(response->get_data());
        if (text.contains(QLatin1String(failed_write_text))) {
            qCWarning(exiftool_log, "%s: Failed to execute command on '%s': '%s'.", Q_FUNC_INFO,
                qUtf8Printable(path), qUtf8Printable(text));
            ok = false;
        }
    }
    response->deleteLater();
    if (!ok)
        return false;
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly)) {
        qCWarning(exiftool_log, "%s: Cannot read back '%s'.", Q_FUNC_INFO, qUtf8Printable(path));
        return false;
    }
    bytes = written.readAll();
    if (written.error() != QFileDevice::NoError || !write_file_checked(path, bytes, &error)) {
        qCWarning(exiftool_log, "%s: Cannot write '%s': %s.", Q_FUNC_INFO, qUtf8Printable(path),
            qUtf8Printable(error.isEmpty() ? written.errorString() : error));
        return false;
    }
    return true;
}

void exiftool::set_application_info(exif_tag_map& tags)
{
    const QString info = QStringLiteral("%1 - %2").arg(QCoreApplication::organizationName(),
        QCoreApplication::applicationName());
    tags.insert(QStringLiteral("Software"), info);
    tags.insert(QStringLiteral("CreatorTool"), info);
}

bool exiftool::write_application_info_to_exif(const QString& path)
{
    exif_tag_map tags;
    set_application_info(tags);
    return write_tags(path, tags);
}

exif_tag_map exiftool::remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_location)
{
    exif_tag_map result;
    const auto& location = exiftool_data::location_tags();
    const auto& look = exiftool_data::look_tags();
    const auto& layout = exiftool_data::layout_tags();
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        const QString& name = it.key();
        if (exiftool_data::is_forbidden_tag(name) || look.contains(name) || layout.contains(name)
            || (!keep_location && location.contains(name)))
            continue;
        result.insert(name, it.value());
    }
    return result;
}

exif_tag_map exiftool::copyable_tags(const exif_tag_map& tags)
{
    exif_tag_map result;
    const auto& look = exiftool_data::look_tags();
    const auto& layout = exiftool_data::layout_tags();
    const auto& location = exiftool_data::location_tags();
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        const QString& key = it.key();
        const int colon = key.indexOf(QLatin1Char(':'));
        // A second colon: a further copy of a tag ("XMP-dc:Copy1:Description"),
        // which ExifTool would not list without "-a".
        if (colon <= 0 || key.indexOf(QLatin1Char(':'), colon + 1) >= 0)
            continue;
        QString name = key.mid(colon + 1);
        if (name.endsWith(QLatin1Char('#')))
            name.chop(1);
        if (name.isEmpty() || !exiftool_data::is_copyable_group(key.left(colon)) || exiftool_data::is_pseudo_tag(name)
            || exiftool_data::is_forbidden_tag(name) || look.contains(name) || layout.contains(name)
            || location.contains(name))
            continue;
        result.insert(key, it.value());
    }
    return result;
}

exif_tag_map exiftool::saved_copy_tags(const exif_tag_map& tags, bool copy, bool reset_orientation, int width,
    int height)
{
    exif_tag_map map = copy ? copyable_tags(tags) : exif_tag_map();
    // The values set here replace the source's, whatever group it had them in.
    for (auto it = map.begin(); it != map.end();) {
        const QString name = exif_tag_bare_name(it.key());
        const bool replaced = name == QLatin1String("ExifImageWidth") || name == QLatin1String("ExifImageHeight")
            || (reset_orientation && name == QLatin1String("Orientation"));
        it = replaced ? map.erase(it) : std::next(it);
    }
    // The pixels are upright already; "#" writes the number without conversion.
    if (reset_orientation)
        map.insert(QStringLiteral("Orientation#"), QStringLiteral("1"));
    map.insert(QStringLiteral("ExifImageWidth"), QString::number(width));
    map.insert(QStringLiteral("ExifImageHeight"), QString::number(height));
    return remove_nonwriteable_tags(map, false);
}

} // namespace tl
