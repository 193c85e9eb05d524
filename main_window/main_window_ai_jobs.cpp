// The AI processing lock, cancelling, and the hand-off of replies to the
// result step.
#include "main_window.h"
#include "result_as_loaded.h"

#include "handle.h"
#include "settings_keys.h"

#include "tl/app/message_box.h"
#include "tl/files/exiftool.h"
#include "tl/widgets/button_round_vireo.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <utility>

// With an active button, only that one spins and stays enabled during the lock; without one, both
// do. Example: locking with button_edit active gives button_create target = false, so it is
// disabled without a spinner, while button_edit spins and stays clickable. Unlocking stops both
// spinners and enables both.
void MainWindow::set_ai_processing_locked(bool locked)
{
    ai_processing = locked;
    button_round_vireo* const active =
        (active_ai_button == button_create || active_ai_button == button_edit) ? active_ai_button : nullptr;
    for (button_round_vireo* button : {button_create, button_edit}) {
        if (!button)
            continue;
        bool const target = (!active && locked) || (active && button == active);
        if (target && locked)
            button->startSpinner();
        else
            button->stopSpinner();
        button->setEnabled(target || !locked);
    }
    if (drawing_tools)
        for (QAbstractButton* tool : drawing_tools->buttons())
            tool->setEnabled(!locked);
    if (button_reset_drawing)
        button_reset_drawing->setEnabled(!locked);
    update_token_prices(locked);
    if (!locked) {
        active_ai_button = nullptr;
        // The pointer is emptied before done() ends the dialog, because ai_cancel_jobs reads an
        // empty cancel_question as "closed by the unlock" once its message box returns.
        if (QPointer<QMessageBox> const question = std::exchange(cancel_question, nullptr))
            question->done(QDialog::Rejected);
    }
}

// The lock ends only when no ai_sending_guard is alive and no job still waits for a reply.
void MainWindow::unlock_ai_unless_outstanding()
{
    if (ai_processing && ai_sending == 0 && !ai_jobs.awaiting_replies())
        set_ai_processing_locked(false);
}

// Held while requests are being sent, so that a reply arriving between two of them cannot end the
// lock early. It is a count, not a flag, so guards may overlap.
MainWindow::ai_sending_guard::ai_sending_guard(MainWindow& window)
    : window_(&window)
{
    ++window.ai_sending;
}

MainWindow::ai_sending_guard::~ai_sending_guard()
{
    if (!window_)
        return;
    // Count down first: the check that follows unlocks only at ai_sending == 0, so in the other
    // order the last guard would leave the lock on.
    --window_->ai_sending;
    window_->unlock_ai_unless_outstanding();
}

void MainWindow::ai_cancel_jobs()
{
    tl::message_box box(QMessageBox::Question, tr("Cancel Processing?"),
                        tr("Do you really want to ignore the result of the AI processing?"), QMessageBox::NoButton,
                        this);
    tl::message_box::initMessageBox(box, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Replies come while the question is open: when the last one ends the
    // lock, there is nothing left to cancel, and the question goes with it.
    cancel_question = &box;
    QMessageBox::StandardButton const answer = tl::message_box::runMessageBox(box);
    // Must be read before the next line clears the pointer, which otherwise would look like a
    // close by the unlock.
    bool const closed_by_unlock = !cancel_question;
    cancel_question = nullptr;
    if (closed_by_unlock || answer != QMessageBox::Yes || !ai_processing)
        return;
    ++ai_cancel_count;
    // Unlocks directly, since unlock_ai_unless_outstanding would refuse while the cancelled jobs
    // still wait for replies.
    set_ai_processing_locked(false);
    // The requests run on; their replies are dropped when they come.
    ai_jobs.cancel_all();
}

bool MainWindow::send_ai_request(ai_job_context context, std::function<QPointer<tl::api_proxy::handle>()> const& call)
{
    // The job exists before the call so that its id is known; a call that yields no handle takes
    // it out again, or it would count as outstanding and hold the lock.
    job_ai_processing* job = ai_jobs.add();
    quint64 const id = job->id;
    QPointer<tl::api_proxy::handle> const handle = call();
    if (!handle) {
        ai_jobs.remove(id);
        return false;
    }
    // The context is captured by copy because the reply comes after this method has returned.
    ai_jobs.watch(job, handle, this, [this, context](quint64 job_id, QPointer<tl::api_proxy::handle> h) {
        hand_off_ai_reply(job_id, context, h);
    });
    ++ai_requests_sent;
    return true;
}

void MainWindow::hand_off_ai_reply(quint64 job_id, ai_job_context const& context,
                                   QPointer<tl::api_proxy::handle> handle)
{
    if (!handle)
        return; // gone with its job
    ai_reply reply = ai_reply::from(*handle);
    // A Replace result goes back to the pixel size of the region that was cut out.
    if (!context.create && context.replace && reply.image && *reply.image && context.original_width > 0 &&
        context.original_height > 0)
        reply.image = vireo::resized_exactly(*reply.image, context.original_width, context.original_height);
    ai_jobs.hand_off(job_id, [&](job_ai_processing& job) { job.completed(this, context, std::move(reply)); });
    // Checked again because the result step can process events, during which the handle may have
    // gone. deleteLater leaves the deletion to the event loop, after the callbacks now running.
    if (handle)
        handle->deleteLater();
}

// Path and settings are taken as they are now; the window itself is reached through a QPointer, as
// it may close while the result step processes events.
ai_result_environment MainWindow::ai_result_env()
{
    namespace keys = vireo::settings;
    ai_result_environment env;
    env.recovery_folder = vireo::recovery_folder();
    env.current_file_path = image_current_path;
    env.save_prompt = settings.value(keys::metadata_save_prompt.name, keys::metadata_save_prompt_default).toBool();
    env.save_model = settings.value(keys::metadata_save_ai_model.name, keys::metadata_save_ai_model_default).toBool();
    QPointer<MainWindow> self(this);
    env.model_name = [self](QString const& id) { return self ? self->ai_models.value(id).name : QString(); };
    env.critical = [self](QString const& title, QString const& text) {
        tl::message_box::critical(self, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    env.write_tags = [](QString const& path, tl::exif_tag_map const& tags) { return tl::exiftool::write_tags(path, tags); };
    env.process_events = [] { QCoreApplication::processEvents(); };
    env.read_tags = [](QString const& path) { return tl::exiftool::read_tags(path, true, false); };
    env.keep_decoded = [self](QString const& path, vireo::result_image&& decoded, QByteArray const& bytes,
                              tl::exif_tag_map const& tags) {
        QFileInfo const file(path);
        // The decoded picture is kept only if the file really exists and the picture could be made
        // equal to a loaded one; it is stored with the file's present state.
        if (self && file.isFile() &&
            vireo::make_result_as_loaded(decoded, bytes, path, vireo::tags_as_renamed(tags, path)))
            self->image_loader.store_for_next_load(std::move(decoded), file.absoluteFilePath(),
                                                  tl::file_state::of(file.absoluteFilePath()));
    };
    return env;
}

void job_ai_processing::completed(MainWindow* window, ai_job_context const& context, ai_reply reply)
{
    run_ai_result_step(*this, context, std::move(reply), window->ai_result_env());
}
