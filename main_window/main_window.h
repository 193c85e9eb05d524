#pragma once

#include "account_main_window.h"
#include "ai_model_info.h"
#include "api_proxy.h"
#include "folder_scanner.h"
#include "job_ai_processing.h"
#include "project_files.h"
#include "prompt_library.h"
#include "prompt_visualizer_service.h"
#include "ref_image_host.h"
#include "reference_images.h"
#include "request_preparer.h"
#include "snippet.h"
#include "snippet_collection.h"
#include "snippet_multi_collection.h"
#include "token_info.h"

#include "tl/colour/monitor_profile_helper.h"
#include "tl/files/background_image_loader.h"
#include "tl/image/image_simple.h"
#include "tl/image/image_unified.h"
#include "tl/widgets/checkbox.h"
#include "tl/widgets/grabbable_rect.h"
#include "tl/widgets/guided_tour.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfoList>
#include <QFileSystemWatcher>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSettings>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTransform>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QButtonGroup;
class QDialog;
class QUrl;
class QHBoxLayout;
class QLayoutItem;
class QLabel;
class QMenu;
class QMessageBox;
class QMimeData;
class QPainter;
class QStackedWidget;
class QVBoxLayout;
class button_round_vireo;
class widget_resize_handle;

// Widgets and records of later parts of the window; the window holds them by
// pointer only.
class QuickStartGridWidget;
class QuickStartPromptModel;
class SystemPromptManager;
class VisualizerWidget;
class job_ai_processing;
class ref_image_bar;
class thumbnail_strip;
class widget_thumbnail;
class widget_watermark_corner;

namespace tl {
class PromptBox;
class button_dark;
class button_dark_flat;
class fader_long_round;
class label;
class native_button_combobox;
class navigator_zoom_widget_2;
class panel;
class photoshop_api;
class photoshop_waiting_overlay;
class scrollarea_with_events;
class textedit;
class widget_fold;
class widget_image_area;
class widget_with_events;
} // namespace tl

// The program's main window: one class spread over the main_window_*.cpp
// files by concern (construction, settings, view, display, side bars,
// header, request flow, project folder, thumbnails, loading, saving, events).
class MainWindow : public loomhub::main_window, public ref_image_host
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The one window of the process, set during construction.
    static MainWindow* instance_;
    // The command-line arguments after the program, read by the constructor;
    // empty hook: the application's. Tests replace it.
    static std::function<QStringList()> start_arguments;

    bool create_expand_aspect_ratio() const { return create_expand_aspect_ratio_; }

    // Services and stores (main_window.cpp).
    tl::guided_tour tour;
    tl::api_proxy::api_proxy proxy;
    tl::api_proxy::prompt_visualizer_service visualizer_service;
    tl::api_proxy::token_info token_state;
    QMap<QString, tl::api_proxy::usage_price> prices_proxy;
    QMap<QString, tl::api_proxy::usage_price> prices_visualizer;
    QMap<QString, tl::api_proxy::ai_model_info> ai_models;
    QSet<QString> ai_models_disabled;
    QString current_ai_model_id;
    bool ai_processing = false;
    tl::SnippetMultiCollection library_collection;
    tl::SnippetMultiCollection quick_start_collection;
    tl::SnippetCollection* history_collection = nullptr;
    SystemPromptManager* image_system_prompt_manager = nullptr;
    QString data_root;
    QString data_folder_history;
    QString data_folder_library;
    QString data_folder_quick_start;
    QString data_folder_system_prompts;

    QImage view_background_texture;
    QFileSystemWatcher folder_watcher;
    QTimer newcomer_timer;
    // Lists the watched folder for the watcher's notifications and the polls.
    vireo::folder_scanner newcomer_scanner;
    // Notifications that come close together are answered by one scan, at
    // most one scan starting per newcomer_merge_ms.
    QTimer newcomer_merge_timer;
    int newcomer_merge_ms = 250;
    QElapsedTimer newcomer_scan_started;
    // A notification came while a scan was under way: one more follows it.
    bool newcomer_scan_again = false;
    // A rewritten file's preview is made again at most once per this many ms;
    // writes in between are taken by one remake when the time is up.
    int thumbnail_remake_ms = 1000;
    QTimer thumbnail_remake_timer;
    QHash<QString, qint64> thumbnail_remade_at;
    QSet<QString> thumbnail_remakes_waiting;
    QElapsedTimer thumbnail_remake_clock;
    bool newcomer_detection_enabled = true;
    tl::background_image_loader_freeimage image_loader;
    tl::background_image_loader_freeimage thumbnail_loader;
    QString image_current_path;
    QString dir_save;
    QStringList project_folder_previous;

    tl::monitor_profile_helper monitor_profile_load;
    QImage image_arrow_down;
    QImage image_arrow_up;
    QImage image_arrow_right; // the down arrow turned by +90 degrees
    QImage image_arrow_left;  // the down arrow turned by -90 degrees
    QSettings settings;
    // The picture, the only full-size copy the window keeps: taken over from
    // the image area, which then holds none.
    tl::image_unified<tl::image_freeimage> image_current;
    tl::grabbable_rect selection_rect;
    // Pen strokes and texts; made at the picture's size by the first of them.
    tl::image_unified<tl::image_crossbreed> image_markings;
    // The size of what the view shows (the picture or a reference slot's),
    // against which a change of the shown size keeps the zoom.
    QSize shown_size;
    tl::monitor_profile_helper monitor_profile_display;
    // The display colour table; without storage (allocation failed) the
    // display runs without colour management.
    tl::image_simple<4> icc_lut;
    // The profiles the table was last filled for (empty: the identity); it
    // is 64 MB, so a load with the same profiles keeps it as it is.
    std::optional<QByteArray> icc_lut_filled_for;
    tl::cms_profile display_profile_load;
    tl::cms_profile display_profile;
    tl::cms_transform display_transform;

    QColor view_background_color_custom = QColor(64, 64, 128);
    QColor view_background_color = QColor(32, 32, 32);
    QColor pen_color = QColor(255, 0, 0, 255);
    float eraser_factor = 5.f;
    int viewed_reference_index = -1;

    // Text labels on the image (main_window_text_labels.cpp). The anchor is
    // the label's top-left corner in image coordinates, (-1, -1) while none
    // is being placed; text_rect is the label text in view coordinates.
    void setup_text_bar(QWidget* view);
    bool correct_text_position();
    void start_text_label(QPointF scene);
    // Follows the cursor while the label is being moved; ends the move.
    void follow_text_drag();
    void end_text_drag();
    void confirm_text_label();
    void cancel_text_label();
    void paint_text_label_preview(QPainter& p);
    // The label text's rectangle at the view's zoom for the current anchor.
    QRect compute_text_rect() const;
    QWidget* text_bar = nullptr;
    tl::textedit* text_edit = nullptr;
    tl::button_dark* button_text_move = nullptr;
    tl::button_dark* button_text_confirm = nullptr;
    tl::button_dark* button_text_cancel = nullptr;
    QPointF text_anchor = QPointF(-1, -1);
    QRect text_rect;
    bool text_pinned_right = false;
    bool text_pinned_bottom = false;
    QPointF text_drag_offset = QPointF(0, 0);
    bool text_dragging = false;
    float text_size_factor = 0.02f;

    // AI watermark (main_window_watermark.cpp).
    QHBoxLayout* setup_layout_watermark();
    // In image coordinates for the scene shown; the render passes the size
    // of the image it renders.
    QRectF ai_watermark_rect() const;
    QRectF ai_watermark_rect(QSizeF image) const;
    void choose_ai_watermark(QString const& path);
    void clear_ai_watermark();
    void watermark_corner_clicked();
    void paint_ai_watermark_overlay(QPainter& p);
    // Draws the chosen label into out, a render of region of the current image.
    void burn_in_ai_watermark(QImage& out, QRect region) const;
    tl::image_unified<tl::image_crossbreed> ai_watermark_image;
    QString ai_watermark_path;
    widget_watermark_corner* watermark_corner_widget = nullptr;
    tl::native_button_combobox* ai_watermark_combobox = nullptr;
    // The drop-down's first entry, "None"; loading an image clicks it.
    tl::button_dark_flat* ai_watermark_none = nullptr;

    bool display_dirty = false;
    bool display_ready = false;
    bool display_suppressed = false;
    // The view's paint is recomputing the display; a paint it asks for meanwhile starts no other.
    bool display_update_pending = false;
    bool view_fitted = true;

    std::unique_ptr<tl::photoshop_api> photoshop;
    tl::photoshop_waiting_overlay* photoshop_waiting = nullptr;
    std::function<void()> lambda_view_change;
    bool first_show_done = false;
    // While the constructor runs, what it has to tell the user waits until
    // the window is on screen, not over a window not yet drawn.
    bool constructing = true;
    std::vector<std::function<void()>> told_after_first_show;
    void tell_when_shown(std::function<void()> tell);
    // Runs once the window has drawn its first frame on screen; at once
    // (on the next event-loop turn) when it is not shown by then, and after
    // two seconds when it is shown but not drawn (minimised).
    void run_after_first_frame(std::function<void()> run);
    bool quick_start_loaded = false;
    bool refreshing_prompt_library = false;

    // Settings (main_window_settings.cpp).
    // last_image: also open the last picture and watch its project folder
    // (false when a picture given at start takes its place).
    void load_settings(bool last_image = true);
    void save_settings();
    // Saves the settings as the program quits and, once, tells when they did
    // not reach the disk (the settings saved before are kept then).
    void save_settings_at_quit();
    bool told_settings_not_saved = false;
    bool validate_settings();
    // The start-up chain after a load; also run once when reopening is off,
    // so that the display is computed.
    void start_display_chain();
    QPoint gen_aspect_ratio = QPoint(0, 0);
    QString last_manually_selected_category;

    // Image view and annotation tools (main_window_view.cpp).
    QWidget* setup_layout_view();
    void setup_layout_drawing(QVBoxLayout* layout);
    void zoom_to_fit();
    void relative_zoom_push();
    void relative_zoom_pop();
    void set_viewed_reference_image(int n);
    tl::grabbable_rect& rect_crop();
    tl::grabbable_rect const& rect_crop() const;
    // Adopts an image the image area loaded by itself.
    void adopt_area_image();
    // The markings layer at the picture's size; false without a picture.
    bool ensure_markings();
    // The brush radius in image pixels for the current view scale.
    float brush_radius(bool eraser) const;
    // One pen or eraser segment into the markings layer; (0, 0) as preceding
    // point means none.
    void draw_stroke(QPoint from, QPoint to, QPoint preceding, bool eraser);

    tl::widget_image_area* image_area = nullptr;
    QStackedWidget* view_stack = nullptr;
    QuickStartGridWidget* quick_start_grid = nullptr;
    QWidget* quick_start_page = nullptr;
    QuickStartPromptModel* quick_start_model = nullptr;
    tl::button_dark_flat* button_close_quick_start = nullptr;
    tl::button_dark_flat* button_close_ref_view = nullptr;
    button_round_vireo* button_text_tool = nullptr;
    button_round_vireo* button_pen = nullptr;
    button_round_vireo* button_eraser = nullptr;
    button_round_vireo* button_reset_drawing = nullptr;
    QButtonGroup* drawing_tools = nullptr;
    int relative_zoom_max_side = 0;
    QPointF relative_zoom_center;
    float relative_zoom_scale = 0.f;
    QMenu* menu_view_background = nullptr;
    // The view's zoom and scroll offsets the last frame was drawn at.
    QTransform view_mapping_painted;
    // Stroke points in image pixels: current, previous, the one before.
    QPoint stroke_points[3];
    // The view position of the last mouse event, for panning by drag.
    QPoint pan_from;

    // Display composition and colour table (main_window_display.cpp).
    void update_image(QRect rect);
    // What calc_image draws besides the colour panel's adjustments: the
    // hatching and the display colour table while their buttons are on, and
    // the markings.
    struct calc_image_options
    {
        bool hatching = true;
        bool display_table = true;
        bool markings = true;
    };
    // out: Format_ARGB32, owned alone (the bands write through it from several threads).
    void calc_image(tl::image_access<tl::pixel_argb> input, QImage& out, QRect band, QRect visible,
                    calc_image_options options);
    void setup_layout_general_color_manipulation(QVBoxLayout* layout);
    void reset_color_faders();
    void update_icc_lut();
    void neutral_icc_lut(tl::image_simple<4>& lut);
    void set_view_background_color(QColor const& c);
    // State of the pass under way, set before its bands run: the image pixels
    // the buffer covers (aligned outward, cut to the image), image pixels per
    // buffer pixel and the image position of buffer pixel (0, 0).
    QRect display_visible_rect;
    float display_scale = 1.f;
    QPointF display_offset;
    tl::widget_fold* fold_photo = nullptr;
    tl::fader_long_round* fader_contrast = nullptr;
    tl::fader_long_round* fader_chroma = nullptr;
    tl::fader_long_round* fader_luminance = nullptr;
    tl::button_dark_flat* cb_multiply_contrast = nullptr;
    tl::button_dark_flat* cb_multiply_chroma = nullptr;
    tl::button_dark_flat* cb_multiply_luminance = nullptr;
    tl::button_dark_flat* button_color_eye = nullptr;
    tl::button_dark_flat* button_save_photo = nullptr;
    tl::button_dark_flat* button_reset_colors = nullptr;

    // Right side bar (main_window_sidebar_right.cpp).
    QWidget* setup_sidebar_right();
    void set_sidebar_right_collapsed(bool collapsed);
    tl::navigator_zoom_widget_2* navigator = nullptr;
    tl::button_dark_flat* button_hatching = nullptr;
    tl::button_dark_flat* button_icc = nullptr;
    tl::label* label_tokens = nullptr;
    tl::scrollarea_with_events* sidebar_right = nullptr;
    QWidget* sidebar_right_content = nullptr;
    tl::button_dark_flat* button_collapse_right = nullptr;
    button_round_vireo* button_send_to_editor = nullptr;
    button_round_vireo* button_add_from_editor = nullptr;

    // Header (main_window_header.cpp).
    QWidget* setup_layout_header();
    // A row with the "Remove BG" and "AI Upscale" buttons; the window does not use it.
    void setup_layout_ai_actions(QVBoxLayout* layout);
    // Folds the header to a thin strip or opens it again; a tour tip keeps it open.
    void fold_header(bool folded);
    void style_dropdown(tl::native_button_combobox* dropdown);
    void applyGlowEffect(QWidget* widget, int duration_ms);
    // The widest Create/Edit button over all of its captions.
    int getMaxGenCreateEditReplaceCropButtonWidth();
    void show_settings_dialog();
    void show_program_info();
    tl::widget_with_events* header = nullptr;
    tl::widget_with_events* header_inner = nullptr;
    QHBoxLayout* header_layout = nullptr;
    tl::button_dark_flat* header_fold_button = nullptr;
    QSize header_fold_button_size = QSize(18, 9);
    tl::PromptBox* prompt_box = nullptr;
    tl::native_button_combobox* combo_ai_model = nullptr;
    tl::native_button_combobox* combo_aspect_ratio = nullptr;
    button_round_vireo* button_create = nullptr;
    button_round_vireo* button_edit = nullptr;
    checkbox_special* button_selection = nullptr;
    checkbox_special* button_true_size = nullptr;
    tl::button_dark* button_settings = nullptr;
    tl::button_dark* button_info = nullptr;
    widget_resize_handle* header_resize_handle = nullptr;
    // The Selection toggle of the header is checked.
    bool selection_active() const;

    // Model list (main_window_model_list.cpp), prices and token display (main_window_tokens.cpp).
    void update_model_list();
    // The catalogue's image models that are switched on, in id order.
    QMap<QString, tl::api_proxy::ai_model_info> ai_models_enabled() const;
    void set_ai_model(QString const& id, QString const& name);
    void set_gen_size(tl::api_proxy::aspect_ratio ratio, QString const& label);
    int max_reference_slots = 1;
    int model_reference_limit = 0;
    void update_token_prices(bool force);
    void update_ai_token_display();
    void update_visualizer_action_button_prices();
    void update_gen_edit_warning_icon();
    int visualizer_image_price = 0;
    int visualizer_prompt_price = 0;

    // Request flow (main_window_requests.cpp).
    // The current image as sent: the region request_region(area) gives, with
    // the colour panel's adjustments and, when asked, the markings. Empty for
    // an empty region.
    tl::image_unified<tl::image_crossbreed> generate_full_image(bool with_markings, QRect area, bool with_watermark);
    // What Save Image writes: generate_full_image(false, QRect(), true)
    // rendered straight into the bitmap that is saved, so that a save holds
    // one copy of the picture beside it, for as long as it runs; opaque: three
    // bytes a pixel, the alpha dropped (for formats without one).
    tl::image_unified<tl::image_freeimage> generate_image_to_save(bool opaque);
    // The bytes of one strip of an opaque save's rendering.
    qint64 save_strip_bytes = qint64(16) << 20;
    // Renders region of image_current into out (region's size, owned alone).
    void render_full_image(QImage& out, QRect region, bool with_markings, bool with_watermark);
    // The region of image_current that generate_full_image renders for area
    // (empty: the selection while it is on), cut to the image; a selection
    // outside the image gives an empty region, which callers refuse with
    // vireo::check_request_region before rendering.
    QRect request_region(QRect area) const;
    // Transparent pixels to white, then conversion to sRGB with the sRGB profile attached.
    void fixup_image(tl::image_unified<tl::image_freeimage>& image) const;
    // Every pixel whose alpha is 0 becomes 0x00ffffff; no colour transform.
    void fixup_image(tl::image_unified<tl::image_crossbreed>& image) const;
    // The shown picture: the viewed reference slot's, else image_current.
    tl::image_access<tl::pixel_argb> get_input_image();
    // Whether the image (or its selection) lies in the current model's resolution class.
    std::pair<bool, QString> check_fit_for_edit() const;
    bool draw_bt_press_checks();
    // picture_numbers: slot number -> number of its picture as sent (ReferenceImagesResult::picture_numbers).
    void replace_refs_with_names_in_prompt(QString& prompt, QMap<int, int> const& picture_numbers, bool labels) const;

    // Create and Edit (main_window_ai_flow.cpp): the request modes, the
    // checks, the history entry and one request per enabled prompt variant.
    void ai_button_clicked(bool create_button);
    // With synchronous the checks run and the sending starts at once; done
    // then hears whether the requests were sent, once, when true was returned.
    bool ai_generate_or_edit_image(bool create, bool replace, button_round_vireo* button, bool synchronous,
                                   bool multi_image, std::function<void(bool sent)> done = {});
    void ai_generate_or_edit_multiple_images(bool create, bool replace, button_round_vireo* button, bool multi_image);
    // True when the tabs passed their checks and their sending started;
    // done hears (then only) whether they were sent, after the pictures were
    // made ready off the GUI thread.
    bool ai_generate_or_edit_image_inner(bool create, QList<tl::PromptVariant> const& variants, bool replace,
                                         bool true_size, std::function<QString(tl::PromptVariant const&, int)> tab_name,
                                         bool multi_image, std::function<void(bool sent)> done = {});
    // A multi-image batch: its tiles in order and how far it got.
    struct ai_batch;
    void ai_batch_next_tile(std::shared_ptr<ai_batch> const& batch);
    void ai_batch_end(std::shared_ptr<ai_batch> const& batch);
    // The label trimmed, else "Tab n".
    static QString variant_tab_name(tl::PromptVariant const& variant, int index);
    // The question before a Replace with a model other than the two recommended.
    static QString model_recommendation_text();

    // System prompts (main_window_system_prompts.cpp): the selected image
    // system prompt that every request appends; empty for none.
    QString image_system_prompt() const;

    // Lock, cancel and replies (main_window_ai_jobs.cpp).
    void set_ai_processing_locked(bool locked);
    // The one rule of the lock, checked whenever a job leaves the list and
    // when sending ends: unlocks unless a job that was not cancelled is still
    // in the list or requests are still being sent.
    void unlock_ai_unless_outstanding();
    // While one lives, requests are being sent (a batch loads its tiles, a
    // start waits for its turn): jobs leaving meanwhile keep the lock. The
    // last one to go checks the lock.
    class ai_sending_guard
    {
    public:
        explicit ai_sending_guard(MainWindow& window);
        ~ai_sending_guard();
        ai_sending_guard(ai_sending_guard const&) = delete;
        ai_sending_guard& operator=(ai_sending_guard const&) = delete;

    private:
        QPointer<MainWindow> window_;
    };
    // Whether requests run or are being sent: the picture on screen must not
    // change then.
    bool ai_busy() const { return ai_processing || ai_sending > 0; }
    void ai_cancel_jobs();
    // Registers a job for the request that call sends; false when nothing was sent.
    bool send_ai_request(ai_job_context context, std::function<QPointer<tl::api_proxy::handle>()> const& call);
    void hand_off_ai_reply(quint64 job_id, ai_job_context const& context, QPointer<tl::api_proxy::handle> handle);
    ai_result_environment ai_result_env();
    ai_job_list ai_jobs{[this] { unlock_ai_unless_outstanding(); }};
    button_round_vireo* active_ai_button = nullptr;
    // Counts confirmed cancels; a deferred start sends nothing after one.
    quint64 ai_cancel_count = 0;
    // "Cancel Processing?" while it is open; closed when the lock ends meanwhile.
    QPointer<QMessageBox> cancel_question;
    // Sending guards alive.
    int ai_sending = 0;
    // Scales and encodes the pictures of the requests off the GUI thread;
    // torn down first when the window goes.
    std::unique_ptr<vireo::request_preparer> request_preparation = std::make_unique<vireo::request_preparer>();
    // Counts requests sent; what was sent goes into the history.
    quint64 ai_requests_sent = 0;
    struct ai_batch
    {
        QStringList paths;
        int next = 0;
        quint64 cancels = 0; // ai_cancel_count at the start: a cancel ends the batch
        bool create = false;
        bool replace = false;
        button_round_vireo* button = nullptr;
        bool multi_image = false;
        // Keeps the window locked between the tiles.
        std::shared_ptr<ai_sending_guard> sending;
    };

    // Reference bar and prompt variants (main_window_references.cpp).
    // The bar with the window as its host; the left side bar places it.
    ref_image_bar* setup_reference_bar();
    // Keeps the side bar and the header in step with the active prompt tab.
    void connect_prompt_variants();
    ref_image_bar* reference_bar = nullptr;
    void update_prompt_references();
    void syncSidebarToActiveVariant();
    void applyActiveVariantToSidebar();
    void syncRefSlotUIToCurrentTab();
    QMap<QString, tl::SnippetPictureVariant> getCurrentTabPictureVariants() const;
    void syncOneRefSlotToAllVariants(QString const& ref_name);
    void onReferenceImageLoaded(QString const& ref_name);
    void setGenParamsInUI(QString const& model_id, QString const& model_name, int ratio_w, int ratio_h, bool glow);
    void applyActiveVariantToGenParams();
    QString formatTabValidationMessage(int enabled_count, QStringList const& tab_names, QString const& single,
                                       QString const& multiple) const;
    QString modelIdForVariantOrDefault(tl::SnippetVariant const& variant) const;
    QPair<int, int> aspectRatioForVariantOrDefault(tl::SnippetVariant const& variant) const;
    void setModelInActiveVariantAndDefault(QString const& id, QString const& name);
    void setRatioInActiveVariantAndDefault(int w, int h);
    // A slot holds a picture that the states do not hide.
    bool hasSidebarReferenceImagesForVisibilityMap(QMap<QString, tl::SnippetPictureVariant> const& states) const;
    // The prepared reference pictures of one variant; main_size invalid for Create.
    vireo::ReferenceImagesResult getReferenceImagesFromSidebar(tl::api_proxy::ai_model_info const& model, bool labels,
                                                               QSize main_size,
                                                               QMap<QString, tl::SnippetPictureVariant> const* states,
                                                               QPair<int, int> aspect) const;

    // Opening whole prompts (main_window_open_prompt.cpp): every tab is
    // replaced, tabs without model or ratio take the header's, the side bar
    // gets the prompt's pictures.
    bool openSnippetInMainUi(tl::Snippet const& snippet, tl::SnippetCollection* collection);
    bool openSnippetInMainUi(tl::Snippet const& snippet, QMap<QString, tl::SnippetPicture> pictures);
    bool openVisualizerPromptInMainUi(QString const& prompt, QString const& source_id, QString* error);
    // A new tab starts with the header's model and ratio.
    void onPromptVariantAdded(int index);

    // Prompt library panel (main_window_prompt_library.cpp).
    struct PromptNameConflictResolution
    {
        tl::SnippetCollection* collection = nullptr; // null: nothing to replace
        QStringList seeds;
    };
    void setup_layout_selects(QVBoxLayout* layout);
    // The library from its folder; its change signal fills the panel.
    void load_prompt_library();
    void refreshPromptLibraryUiFromCollections();
    void rebuildCategoryComboBox();
    void populatePromptsForCategory(QString const& category);
    QHBoxLayout* createCategoryItemUI(QString const& category);
    QHBoxLayout* createPromptItemUI(tl::Snippet const& snippet, QString const& category);
    void onLibraryCategorySelectedFromUi(QString const& category);
    void renameLibraryCategoryFromGui(QString const& category);
    void removeSavedPromptFromGui(tl::Snippet const& snippet, QString const& category, bool quickStart,
                                  QHBoxLayout* row);
    // Never null: a new category gets its folder and an empty collection.
    tl::SnippetCollection* collectionForLibraryCategory(QString const& category, bool* created = nullptr);
    tl::SnippetCollection* quickStartCollectionForCategory(QString const& category, bool* created = nullptr);
    void positionDialogUnderPromptBox(QDialog* dialog);
    tl::panel* prompt_library_panel = nullptr;
    tl::native_button_combobox* library_category_select = nullptr;
    tl::native_button_combobox* library_prompt_select = nullptr;

    // Saving the current prompt (main_window_save_prompt.cpp).
    void addCurrentPromptToLibraryFromGui();
    // False when the user keeps the prompt of that name (or no record is given).
    bool preparePromptNameReplacement(tl::SnippetCollection* collection, QString const& name,
                                      QString const& excludeSeed, PromptNameConflictResolution* resolution);
    // True when nothing was saved. write: how the request is stored; empty
    // means as a new prompt of collection.
    using prompt_writer = std::function<tl::PromptSaveResult(tl::PromptSaveRequest&&)>;
    bool savePromptWithConflictResolution(QString const& name, QString const& excludeSeed,
                                          tl::SnippetCollection* collection, tl::PromptSaveRequest&& request,
                                          QString const& errorTitle, QString const& errorText, tl::Snippet* written,
                                          PromptNameConflictResolution const* resolution,
                                          prompt_writer const& write = {});
    // The replaced prompts go to the trash; one that cannot stays, with a message titled errorTitle.
    void applyPromptNameReplacement(PromptNameConflictResolution const& resolution, QString const& keepSeed,
                                    QString const& errorTitle = QString());

    // Editing and duplicating saved prompts (main_window_edit_prompt.cpp).
    void editSavedPromptFromGui(tl::Snippet const& snippet, QString const& category, bool quickStart);

    // Quick Start page (main_window_quick_start.cpp).
    QWidget* setup_quick_start_grid();
    // Loads the Quick Start store from its folder the first time only.
    void ensureQuickStartLoaded();
    // The first show's Quick Start step: the shipped prompts copied in, the
    // store loaded while the page is on screen.
    void quick_start_first_show();
    // Shows the Quick Start page (the home button); editor mode while Ctrl or
    // Meta is held.
    void show_quick_start(Qt::KeyboardModifiers modifiers);
    // Opens a card's prompt in the prompt editor.
    void open_quick_start_prompt(QString const& seed);

    // Quick Start files (main_window_quick_start_files.cpp): the shipped
    // prompts copied in, import, card texts and thumbnails.
    bool extractBundledQuickStartPrompts();
    // The shipped Quick Start folder; empty: the platform layer's. Tests set it.
    QString quick_start_bundled_path;
    // The open-file dialog (parent, title, start folder, filter) -> path,
    // empty when cancelled; empty hook: QFileDialog. Tests replace it.
    std::function<QString(QWidget*, QString const&, QString const&, QString const&)> choose_open_file;

    // Prompt history pop-up (main_window_history.cpp).
    void populatePromptHistory();
    QHBoxLayout* createHistoryItemUI(tl::Snippet const& entry);
    // A row for entry at the top of the pop-up.
    void add_history_row(tl::Snippet const& entry);
    void restorePromptFromHistory(tl::Snippet const& entry);
    // The setting "prompt_history_limit".
    int history_limit() const;

    // System prompt and prompt assistant pop-ups (main_window_prompt_popups.cpp).
    void show_image_system_prompt_dialog();
    void show_prompt_assistant();

    // "Visual Inspiration" window (main_window_visualizer.cpp): made on first
    // use, then kept and only hidden by closing.
    void open_visualizer();
    void visualizer_take_main_image();
    void visualizer_save_full_image(QByteArray const& bytes, QString const& source_id);
    void visualizer_open_prompt(QString const& prompt, QString const& source_id);
    QDialog* visualizer_dialog = nullptr;
    VisualizerWidget* visualizer = nullptr;

    // Project folder and new files (main_window_folder.cpp).
    QWidget* setup_sidebar_left();
    void update_menu_project_folder();
    void set_newcomer_detector_path(QString const& path);
    // One scan of the watched folders on this thread, answered at once.
    void newcomer_detector(bool snapshot_only);
    // The watcher's notification: a scan on the scanner's thread, merged
    // with the notifications around it.
    void newcomer_notified();
    // The new-file timer: confirms the files seen arriving by their states
    // alone, else asks for a scan as a notification does.
    void newcomer_poll();
    // What a scan found, compared with what the last one found (below).
    void take_newcomer_scan(vireo::folder_scan const& scan, bool snapshot_only);
    // What the detector knows, for a look to be compared with.
    vireo::newcomer_base newcomer_known(bool snapshot_only) const;
    // The previews of files written again, at most one remake per file per
    // thumbnail_remake_ms.
    void remake_previews_in_time(QStringList const& paths);
    void wire_newcomer_detection();
    bool validate_dir_save();
    void warn_folder_change_during_ai_processing();
    // The folder switch of a load: folder is absolute with a trailing separator.
    void switch_project_folder(QString const& folder, QString const& path);
    // The folder switch without loading anything: the picture on screen stays.
    void set_project_folder(QString const& folder, QString const& path);
    // The folder chooser titled "Select Project Folder"; empty when cancelled.
    QString ask_for_project_folder();
    // A folder chosen for a request becomes the project folder with the
    // picture on screen kept; a picture without a file is written into it
    // first. False when nothing changed.
    bool use_chosen_project_folder(QString const& chosen);
    // Writes a picture without a file into folder as "Screenshot <time>.png";
    // the path written, or empty after telling the user.
    QString write_screenshot(QImage const& image, QString const& folder);
    QString reference_project_folder() const override;
    QString reference_load_folder() const override;
    void fixup_reference_image(tl::image_unified<tl::image_crossbreed>& image) const override;
    // The folder chooser (parent, title, start location) -> folder, empty when
    // cancelled; empty hook: QFileDialog. Tests replace it.
    std::function<QString(QWidget*, QString const&, QString const&)> choose_folder;
    QWidget* sidebar_left = nullptr;
    tl::scrollarea_with_events* sidebar_left_scroll = nullptr;
    tl::button_dark_flat* button_folder = nullptr;
    tl::button_dark_flat* button_collapse_left = nullptr;
    QMenu* menu_project_folder = nullptr;
    // The image files taken as arrived: listed by a folder switch, or seen
    // unchanged by two scans in a row.
    QSet<QString> newcomer_snapshot;
    // Counts changes of the snapshot and the states: a look compared with
    // an earlier count is compared again.
    quint64 newcomer_generation = 0;
    // Size and modification time of every image file the last scan listed:
    // the one record of whether a file was written since. The detector takes
    // an arrival once it holds still, the bar remakes a rewritten file's preview.
    vireo::file_states newcomer_states;
    // A scan that takes this long or longer is not repeated every second.
    float newcomer_slow_scan_seconds = 0.2f;
    // How long the last full scan took, in seconds.
    float newcomer_scan_seconds = 0;
    // Files seen with content but not yet taken: they may still be written.
    QStringList newcomer_waiting;
    // How soon a file seen for the first time is looked at again (its state alone).
    static constexpr int newcomer_confirm_ms = 250;
    // The watched folder's image files as the last scan listed them (name
    // order), and that folder, absolute and clean. While an arrival is
    // loaded, the scan that found it serves the load's own snapshot.
    QFileInfoList newcomer_listing;
    // Its files' absolute paths, in the same order.
    QStringList newcomer_listing_paths;
    QString newcomer_listing_folder;
    bool newcomer_listing_reusable = false;
    // The absolute paths of the image files of folder in name order: the
    // detector's last listing of it while it watches that folder, else a new
    // listing.
    QStringList project_listing_paths(QString const& folder) const;
    // The detector watches folder alone and its last listing of it serves.
    bool knows_listing_of(QString const& folder) const;
    // The picture step places from path in the bar's order, wrapping at both
    // ends and passing files gone since; empty when the bar cannot tell (the
    // picture is not in it, or the bar is not the detector's folder).
    QString neighbour_in_bar(QString const& path, int step) const;
    // The sorting the bar's tiles were put in order by.
    QString thumbnail_bar_sorting;
    // The folder watcher watches that folder and no other.
    bool watches_only(QString const& folder) const;

    // Thumbnail bar (main_window_thumbnails.cpp).
    QWidget* setup_layout_thumbnail_bar();
    void update_thumbnail_bar();
    // The same with the project folder's listing in hand (any order); with
    // the absolute paths of a listing in name order, which the name sorting
    // keeps, each file's path is not asked again.
    void update_thumbnail_bar(QFileInfoList listing, QStringList const& name_order_paths = {});
    // The same with the project folder's listing (the detector's while it
    // watches the folder).
    void update_thumbnail_bar_listed();
    // Previews of files written again since their tile was made are made anew.
    void remake_thumbnail_previews(QStringList const& paths);
    // Asks for the previews of the tiles in view (or of the view centred on
    // the tile at index centre) and of their neighbours, nearest first; the
    // others wait until they come into view.
    void request_visible_thumbnail_previews(int centre = -1);
    // After the thumbnail loader's cancel: what was on its way is asked for again when in view.
    void forget_pending_thumbnail_previews();
    // picture: the tile's drawing of the preview, made where it was decoded (may be null).
    void handle_loaded_thumbnail(tl::image_unified<tl::image_freeimage> const& image, QString const& path,
                                 QSize original_size, QImage const& picture = QImage());
    std::vector<widget_thumbnail*> get_selected_thumbnails() const;
    void deselect_thumbnails();
    // The tiles in bar order.
    std::vector<widget_thumbnail*> thumbnails() const;
    // A tile's click with the keyboard modifiers held: load, Ctrl or Shift selection.
    void thumbnail_clicked(QString const& path, Qt::KeyboardModifiers mods);
    QWidget* thumbnail_bar = nullptr;
    // The bar's content: the tiles in bar order, by path and by index.
    thumbnail_strip* thumbnail_tile_strip = nullptr;
    tl::button_dark_flat* button_collapse_thumbnails = nullptr;
    // The first rebuild waits for the window's first paint.
    bool thumbnail_bar_started = false;
    bool thumbnail_bar_deferred = false;
    // A large folder gets its tiles in slices, those nearest the view first:
    // until a tile is made, its spot stays empty.
    bool thumbnail_slice_queued = false;
    void make_thumbnail_tiles_slice();
    // The tile of a path in the bar, made now if it was still to come; null
    // for a path not in the bar.
    widget_thumbnail* thumbnail_tile_made(QString const& path);
    // Paths whose preview was asked for, and those of them not yet delivered.
    QSet<QString> thumbnail_previews_asked;
    QSet<QString> thumbnail_previews_pending;

    // Loading (main_window_loading.cpp).
    void do_load_image(QString const& path);
    void load_image(QString const& path);
    // do_load_image without the queue; a folder calls it again for its first image.
    void load_path(QString const& path);
    // Nothing on screen: no picture, no markings, no file prompt.
    void clear_shown_image();
    // Another picture arrived: the selection is the whole of it again.
    void reset_selection();
    // While requests run or are sent, another picture would be sent in place
    // of the one shown: says so and gives true.
    bool refuse_load_while_ai_busy();
    void load_mime(QMimeData const* mime, Qt::KeyboardModifiers modifiers);
    void setFileDragHovering(bool hovering);
    void updateFileDragCopyCursorFromModifiers();
    void applyIncomingFileDropAction(QDropEvent* event);
    void clearFileDragCopyCursor();
    // The prompt and model stored in the file on screen.
    QString file_prompt;
    QString file_model;
    // The file on screen as it was read: a request sending the file tells by
    // it whether another program changed it since.
    tl::file_state image_file_state;
    bool file_drag_hovering = false;
    bool copy_cursor_shown = false;
    QTimer* hover_timer = nullptr;
    // Loads asked for while one runs (its metadata read lets events through)
    // wait here and run after it.
    bool loading_image = false;
    QStringList loads_waiting;

    // Saving (main_window_saving.cpp).
    void save_image();
    bool save_raw_image_bytes_to_workspace(QByteArray const& bytes, QString const& stem, QString* saved_path,
                                           QString* error_text);
    // The save dialog (parent, title, start location, filter) -> path, empty
    // when cancelled; empty hook: QFileDialog. Tests replace it.
    std::function<QString(QWidget*, QString const&, QString const&, QString const&)> choose_save_file;

    // External editor exchange (main_window_photoshop.cpp).
    static QString send_to_app_short_name();
    static QString send_to_app_display_name();
    // The overlay and the "Send to" / "Add from" buttons' handlers.
    void setup_photoshop_exchange();
    void updateSendToButtonLabels();
    // The bridge for the stored version, made on first use.
    tl::photoshop_api& photoshop_bridge();
    void replace_photoshop_bridge(QString const& version);
    void send_to_editor(QString const& key, QString const& display);
    void add_from_editor(QString const& key, QString const& display);
    // The first "pattern filled with n" (n = 1, 2, ...) not taken in folder;
    // empty when none is free.
    static QString next_editor_file_path(QString const& folder, QString const& pattern);

    // Settings dialog and information box (main_window_settings_dialog.cpp).
    // Runs a modal dialog of the window; empty hook: exec(). Tests replace it.
    std::function<void(QDialog&)> run_dialog;
    // Opens a web page in the browser; empty hook: QDesktopServices. Tests replace it.
    std::function<void(QUrl const&)> open_url;

    // Guided tour (main_window_tour.cpp): the tips, the hooks and the start.
    void setup_guided_tour();
    void start_guided_tour();

    // Events (main_window_events.cpp) and shortcuts (main_window_shortcuts.cpp).
    void setup_shortcuts();
    // The neighbour in the folder's thumbnail order: -1 previous, +1 next.
    void step_image(int direction);
    void print_color_at_mouse_position();
    // The window position of the last mouse move over the window.
    QPoint last_mouse_position;

    // Also receives the application object's events while visible.
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

public slots:
    void account_state_changed() override;
    void onPromptHistorySettingsChanged();
    void loadPromptFromExifToGui();
    void editQuickStartPromptFromGui(QString seed);
    void importQuickStartPromptFromGui();
    void revealQuickStartFileInSystemBrowser(QString filePath);
    void saveQuickStartCardTextFromGui(QString seed, QString name, QString titleDescription);
    void updateQuickStartThumbnailFromGui(QString seed, QImage image);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Both services get token and account id once both are known.
    void hand_sign_in_to_services();
    void connect_services();
    void place_window();
    void paint_view_background_texture();

    bool create_expand_aspect_ratio_ = false;
};
