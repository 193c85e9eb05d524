/*
 * Keeps the list of sent AI requests and turns a reply into a saved picture. A job is added,
 * watched until its handle finishes, handed to a result step once, and then removed. The result
 * step tries the project folder first and the recovery folder second, and in each the served bytes
 * before a JPEG of the decoded picture. Code called by the step may let events run, so a job can
 * be cancelled in the middle: its cancelled flag is read again before each write, and its deletion
 * waits for the step's end.
 */
#include "job_ai_processing.h"

#include "generated_file_names.h"
#include "handle.h"
#include "project_files.h"
#include "main_window_texts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

ai_reply ai_reply::from(tl::api_proxy::handle& handle)
{
    ai_reply r;
    r.ok = handle.ok;
    r.error = int(handle.error);
    r.error_text = handle.error_text;
    r.bytes = std::move(handle.result_bytes);
    r.image = std::move(handle.result_image);
    // Moving out of an optional leaves it holding a moved-from value; the reset makes the handle
    // show none at all.
    handle.result_bytes.reset();
    handle.result_image.reset();
    return r;
}

QString run_ai_result_step(job_ai_processing& job, ai_job_context const& context, ai_reply reply,
                           ai_result_environment const& env)
{
    if (job.cancelled || job.result_step_ran)
        return {};
    // Set before events may run, so that a second call for the same job from inside them returns
    // at once.
    job.result_step_ran = true;
    if (env.process_events)
        env.process_events();
    qDebug("Request finished. ok=%d, error=%d, error_text=\"%s\"", int(reply.ok), reply.error,
           qUtf8Printable(reply.error_text));

    if (!reply.ok || reply.error != 0) {
        if (env.critical)
            env.critical(main_window_texts::tr("AI Processing Error"),
                         reply.error_text.isEmpty()
                             ? main_window_texts::tr("An unknown error occurred during AI processing.")
                             : main_window_texts::tr("The server returned an error:\n\n%1").arg(reply.error_text));
        return {};
    }

    // Built once, so the file gets the same base name whichever folder and format it ends up in.
    QString const base = vireo::result_base_name(context.create, context.prompt, context.base_name,
                                                 env.current_file_path, context.label, context.variant_index,
                                                 context.variant_count, tl::generatedImageTimestampSuffix());
    QString const model_name = env.model_name ? env.model_name(context.model_id) : QString();
    tl::exif_tag_map const tags =
        vireo::result_tags(vireo::result_metadata(context.prompt, model_name, env.save_prompt, env.save_model));
    QString const project = context.project_folder.trimmed();
    // A folder renamed, removed or unmounted since the request is not made
    // again: its result goes to the recovery folder, and the user is told.
    std::vector<QString> folders;
    if (!project.isEmpty() && QFileInfo(project).isDir())
        folders.push_back(project);
    if (!env.recovery_folder.isEmpty())
        folders.push_back(env.recovery_folder);
    // Replace needs a blend and True Size a resized picture, so the served bytes are the final
    // result only for Create and for edits with neither option.
    bool const raw_allowed = context.create || (!context.replace && !context.true_size);

    std::optional<vireo::result_image> to_save;
    QString path;
    QString saved_in;
    for (QString const& folder : folders) {
        // Only the recovery folder may be created here; a project folder that has vanished since
        // the check above makes the writes fail instead.
        if (folder != project && !QDir().mkpath(folder))
            continue;
        if (raw_allowed && reply.bytes && !reply.bytes->isEmpty()) {
            if (job.cancelled)
                return {};
            QString format;
            if (!vireo::detect_image_bytes_format(*reply.bytes, &format)) {
                qWarning("Gen AI: model bytes are not a decodable image");
            } else {
                // The tags go into the temporary file, so the finished file appears
                // complete or not at all.
                // The finished file's metadata is read there too, for the decode
                // kept for its load: after the rename the new-file detector may
                // load the file as soon as events run.
                bool const keep = env.keep_decoded && env.read_tags && !to_save && reply.image && *reply.image;
                // Filled by the tag step from the temporary file; while it is empty, nothing is
                // offered to keep_decoded.
                std::optional<tl::exif_tag_map> finished_tags;
                std::function<bool(QString const&)> tag_step;
                if (!tags.isEmpty() || keep)
                    // ExifTool's wait lets events run: a cancel meanwhile drops the file.
                    tag_step = [&](QString const& temp) {
                        if (!tags.isEmpty() && !(env.write_tags && env.write_tags(temp, tags) && !job.cancelled))
                            return false;
                        if (keep)
                            finished_tags = env.read_tags(temp);
                        return tags.isEmpty() || !job.cancelled;
                    };
                QString error;
                path = vireo::write_new_file(folder, base, format, *reply.bytes, tag_step, &error);
                if (!path.isEmpty()) {
                    qDebug("Saved AI result bytes to %s", qUtf8Printable(path));
                    // The decoded picture may be moved away here because the loop ends right after
                    // and nothing reads it again.
                    if (keep && finished_tags)
                        env.keep_decoded(path, std::move(*reply.image), *reply.bytes, *finished_tags);
                    saved_in = folder;
                    break;
                }
                // A cancel can also be why the path is empty, and then the decoded picture must
                // not be tried in its place.
                if (job.cancelled)
                    return {};
                if (error == QStringLiteral("metadata"))
                    qWarning("Gen AI: could not attach prompt/model metadata to the raw result bytes; "
                             "saving through the decoded path.");
                else
                    qWarning("Gen AI: raw-bytes write failed (%s)", qUtf8Printable(error));
            }
        }

        // Reached when the bytes need a blend or crop, are missing or not decodable, or could not
        // be written. The same folder is tried again with the decoded picture.
        qDebug("Fallback to decoded image path");
        // Built for the first folder that gets here and reused for the next, since the last branch
        // moves the picture out of the reply.
        if (!to_save) {
            // Ends the whole step and not just this folder: another folder would lack the picture
            // too.
            if (!reply.image || !*reply.image) {
                qDebug("No result image.");
                if (env.critical)
                    env.critical(main_window_texts::tr("AI Processing Error"),
                                 main_window_texts::tr("No image was returned from the server."));
                return {};
            }
            if (!context.create && context.replace && context.source && *context.source) {
                // The blend works on a copy, so the shared source stays as it was when the request
                // was made.
                to_save = *context.source;
                QRectF const& area = context.selection;
                vireo::image_replace_area_blend(
                    *to_save, *reply.image, QPoint(qRound(context.region.x()), qRound(context.region.y())),
                    QRect(qRound(area.x()), qRound(area.y()), qRound(area.width()), qRound(area.height())));
            } else if (!context.create && context.true_size) {
                to_save = vireo::true_size_result(*reply.image, context.selection);
            } else {
                to_save = std::move(*reply.image);
            }
            if (!tags.isEmpty())
                to_save->tags = tags;
        }
        if (job.cancelled)
            return {};
        qDebug("Result image is %dx%d. Saving to %s as %s", to_save->width(), to_save->height(),
               qUtf8Printable(folder), qUtf8Printable(base));
        QString error;
        bool metadata_failed = false;
        // Missing metadata only gives a warning here: a path that is not empty counts as saved.
        path = vireo::save_new_image(*to_save, folder, base, QStringLiteral("jpg"), 85, &error, &metadata_failed);
        if (!path.isEmpty() && metadata_failed)
            qWarning("Gen AI: saved %s without its prompt/model metadata.", qUtf8Printable(path));
        if (!path.isEmpty()) {
            qDebug("Save ok");
            saved_in = folder;
            break;
        }
        qDebug("Save failed: %s", qUtf8Printable(error));
    }
    // Also reached when there was no folder to try: the project folder is gone and no recovery
    // folder is set.
    if (path.isEmpty()) {
        if (env.critical)
            env.critical(main_window_texts::tr("Save AI Result Failed"),
                         main_window_texts::tr("One of the AI result images could not be saved to:\n\n%1")
                             .arg(QDir(project).filePath(base + QStringLiteral(".jpg"))));
        return {};
    }
    if (saved_in != project && env.critical)
        env.critical(main_window_texts::tr("AI Result Saved Elsewhere"),
                     main_window_texts::tr("The AI result could not be saved in the project folder:\n\n%1\n\n"
                                           "It was saved to:\n\n%2")
                         .arg(QDir::toNativeSeparators(project), QDir::toNativeSeparators(path)));
    return path;
}

ai_job_list::ai_job_list(std::function<void()> on_job_left)
    : on_job_left_(std::move(on_job_left))
{
}

ai_job_list::~ai_job_list()
{
    // The jobs go without a call to on_job_left_. Their handles are only pointed to, not owned,
    // and live on.
    for (job_ai_processing* job : jobs_)
        delete job;
}

job_ai_processing* ai_job_list::add()
{
    auto* job = new job_ai_processing;
    // Ids start at 1 and are not reused, so a late signal for a job that has left finds nothing
    // instead of hitting a newer job.
    job->id = next_id_++;
    jobs_.push_back(job);
    return job;
}

job_ai_processing* ai_job_list::find(quint64 id) const
{
    auto const it = std::find_if(jobs_.begin(), jobs_.end(), [id](job_ai_processing* j) { return j->id == id; });
    return it == jobs_.end() ? nullptr : *it;
}

bool ai_job_list::awaiting_replies() const
{
    return std::any_of(jobs_.begin(), jobs_.end(), [](job_ai_processing const* j) { return !j->cancelled; });
}

void ai_job_list::remove(quint64 id)
{
    auto const it = std::find_if(jobs_.begin(), jobs_.end(), [id](job_ai_processing* j) { return j->id == id; });
    if (it == jobs_.end())
        return;
    job_ai_processing* job = *it;
    // The running step still holds a reference to the job, so it is only marked. hand_off calls
    // remove again once the step has returned, and that call deletes it.
    if (job->in_result_step) {
        job->cancelled = true;
        return;
    }
    // The job is out of the list before the callback runs, so a callback that asks for size() or
    // awaiting_replies() sees the list without it.
    jobs_.erase(it);
    delete job;
    if (on_job_left_)
        on_job_left_();
}

void ai_job_list::cancel_all()
{
    // The requests run on: their replies arrive and are dropped by the result
    // step, and each job leaves with its reply.
    for (job_ai_processing* job : jobs_)
        job->cancelled = true;
}

void ai_job_list::watch(job_ai_processing* job, tl::api_proxy::handle* handle, QObject* context,
                        std::function<void(quint64, QPointer<tl::api_proxy::handle>)> on_reply)
{
    // The connections capture the id and not the pointer, as the job may be deleted before they
    // fire.
    quint64 const id = job->id;
    job->handle = handle;
    QObject::connect(handle, &tl::api_proxy::handle::finished, context,
                     [context, id, on_reply](tl::api_proxy::handle* h) {
                         // The handle may be deleted before the timer fires; on_reply then gets a
                         // null pointer and has to check for it.
                         QPointer<tl::api_proxy::handle> guarded(h);
                         QTimer::singleShot(0, context, [id, guarded, on_reply] { on_reply(id, guarded); });
                     });
    // A handle that goes before its reply was handed over takes its job along.
    QObject::connect(handle, &QObject::destroyed, &guard_, [this, id] { remove(id); });
}

void ai_job_list::hand_off(quint64 id, std::function<void(job_ai_processing&)> const& step)
{
    job_ai_processing* job = find(id);
    // Drops a reply whose job has left, and a second one that comes while the step runs or after
    // it.
    if (!job || job->in_result_step || job->result_step_ran)
        return;
    job->in_result_step = true;
    step(*job);
    // Cleared before remove, which would otherwise only mark the job as cancelled and leave it in
    // the list. A cancelled job passes through here too, which is how it leaves.
    job->in_result_step = false;
    job->result_step_ran = true;
    remove(id);
}
