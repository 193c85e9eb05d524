#pragma once

// One sent AI request (a job), the values it was built from, the window's
// list of running jobs, and the result step that writes a reply into the
// project folder.

#include "ai_result.h"

#include "tl/image/exif_tag_map.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MainWindow;

namespace tl::api_proxy {
class handle;
}

class job_ai_processing;

// The values a request was built from, handed with its reply to the result step.
struct ai_job_context
{
    MainWindow* window = nullptr;
    bool create = false;
    int variant_count = 0;
    bool replace = false;
    bool true_size = false;
    QString base_name;    // edits: the edited file's complete base name
    QString prompt;       // trimmed, before tags are replaced or sentences added
    QString label;
    QString model_id;
    QRectF region;        // edits: the grown Replace region; Create: the selection
    QRectF selection;     // Replace: the area blended; True Size: its size is the result's
    int original_width = 0; // edits: the main image before fitting to the model
    int original_height = 0;
    int variant_index = 0;
    QString project_folder; // where the result goes: the folder when the request was sent
    // Replace: the image the request was made from; its result is blended
    // into a copy of it, whatever the window shows when the reply comes.
    std::shared_ptr<vireo::result_image const> source;
};

// What the result step needs of a reply, taken before anything lets events
// run (the handle may be deleted meanwhile).
struct ai_reply
{
    bool ok = true;
    int error = 0;
    QString error_text;
    std::optional<QByteArray> bytes;
    std::optional<vireo::result_image> image;

    // Takes the handle's bytes and decoded picture; the handle is done with.
    static ai_reply from(tl::api_proxy::handle& handle);
};

// The window's side of the result step.
struct ai_result_environment
{
    // Takes results whose project folder is gone or refuses them.
    QString recovery_folder;
    QString current_file_path;
    bool save_prompt = true;
    bool save_model = true;
    std::function<QString(QString const& model_id)> model_name;
    std::function<void(QString const& title, QString const& text)> critical;
    std::function<bool(QString const& path, tl::exif_tag_map const& tags)> write_tags;
    std::function<void()> process_events;
    // Offered the proxy's decode of bytes written unchanged to path, with the
    // metadata read from the file just before its rename, for the file's load
    // to take instead of decoding the file again.
    std::function<void(QString const& path, vireo::result_image&& decoded, QByteArray const& bytes,
                       tl::exif_tag_map const& tags)>
        keep_decoded;
    std::function<tl::exif_tag_map(QString const& path)> read_tags;
};

class job_ai_processing
{
public:
    std::atomic<bool> cancelled{false};

    quint64 id = 0;
    QPointer<tl::api_proxy::handle> handle;
    bool in_result_step = false; // a removal meanwhile waits for the step's end
    bool result_step_ran = false;

    // The result step of the window for the reply of this job.
    void completed(MainWindow* window, ai_job_context const& context, ai_reply reply);
};

// Reports server errors and writes the result: the served bytes unchanged
// when they decode and need no blend or crop, else the decoded image as JPEG.
// Gives the path written, or empty. Runs once per job.
QString run_ai_result_step(job_ai_processing& job, ai_job_context const& context, ai_reply reply,
                           ai_result_environment const& env);

// The window's running jobs in the order they were sent.
class ai_job_list
{
public:
    // on_job_left runs whenever a job has left the list: its result step
    // ended, its request went without a reply, or it was never sent.
    explicit ai_job_list(std::function<void()> on_job_left = {});
    ai_job_list(ai_job_list const&) = delete;
    ai_job_list& operator=(ai_job_list const&) = delete;
    ~ai_job_list();

    job_ai_processing* add();
    job_ai_processing* find(quint64 id) const;
    // Deletes the job, or, while its result step runs, marks it for the step's end.
    void remove(quint64 id);
    // Sets every job's cancelled flag; the requests are not aborted, and each
    // job stays until its reply came and was dropped.
    void cancel_all();
    // Watches a sent request: its reply reaches on_reply on the next
    // event-loop turn, with the window as context; a request that ends
    // without a reply (aborted, handle deleted) removes its job.
    void watch(job_ai_processing* job, tl::api_proxy::handle* handle, QObject* context,
               std::function<void(quint64 id, QPointer<tl::api_proxy::handle> handle)> on_reply);
    // Runs the result step for one reply at most once and removes the job.
    void hand_off(quint64 id, std::function<void(job_ai_processing& job)> const& step);

    // Whether a job that was not cancelled is still in the list: its reply
    // or the end of its result step is still to come.
    bool awaiting_replies() const;

    std::vector<job_ai_processing*> const& jobs() const { return jobs_; }
    std::size_t size() const { return jobs_.size(); }
    bool empty() const { return jobs_.empty(); }

private:
    std::vector<job_ai_processing*> jobs_;
    quint64 next_id_ = 1;
    std::function<void()> on_job_left_;
    // Context of the handle connections; declared last, so it goes first and
    // no handle reaches a list that is being destroyed.
    QObject guard_;
};
