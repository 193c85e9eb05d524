#include "main_window.h"

#include "display_colour_table.h"
#include "photoshop_api.h"
#include "service_roots.h"
#include "settings_keys.h"
#include "storage_paths.h"
#include "system_prompt_manager.h"
#include "widget_thumbnail.h"

#include "tl/app/application_log.h"
#include "tl/core/debug_output.h"
#include "tl/core/timer.h"
#include "tl/files/exiftool.h"
#include "tl/net/network_request.h"
#include "tl/widgets/button_dark.h"
#include "tl/widgets/graphics_view.h"
#include "tl/widgets/input_dialog.h"
#include "tl/widgets/view_widget.h"
#include "tl/widgets/widget_image_area.h"

#include <QApplication>
#include <QDialog>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <iostream>

namespace {
Q_LOGGING_CATEGORY(log_main_window, "vireo.main_window")
const QString toggle_expand_command = QStringLiteral("toggle_create_expand_aspect_ratio");
} // namespace

MainWindow* MainWindow::instance_ = nullptr;
std::function<QStringList()> MainWindow::start_arguments;

MainWindow::MainWindow(QWidget* parent)
    : loomhub::main_window(parent)
    , tour(this)
    , image_loader(10, this)
    , thumbnail_loader(0, this)
{
    // The table costs 64 MB; without it the window runs without display
    // colour management instead of failing to start.
    vireo::allocate_icc_lut(icc_lut);
    // Room for both neighbours of a 32-MP picture decoded ahead; more would
    // only keep pictures left behind (a run of results, each shown once).
    image_loader.set_buffer_bytes(qint64(256) << 20);

    lambda_view_change = [this] {
        auto* view = image_area ? image_area->viewer->view : nullptr;
        if (!view)
            return;
        QPointF const a = view->mapToScene(QPoint(0, 0));
        QPointF const b = view->mapToScene(QPoint(view->viewport()->width(), view->viewport()->height()));
        QRect const visible(qRound(a.x()), qRound(a.y()), qRound(b.x() - a.x()), qRound(b.y() - a.y()));
        static QRect previous;
        if (visible != previous || display_dirty) {
            update_image(QRect());
            display_dirty = false;
        }
        previous = visible;
    };

    // The picture's load waits for ExifTool's first answer: its start runs
    // while the window is made.
    tl::exiftool::start();

    tl::timer::hierarchy_mode_default() = true;
    tl::image_freeimage::ignore_non_d50_profile = true;
    tl::button_dark::enable_padding = false;

    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSansBold.ttf"));
    QApplication::setFont(QFont(QStringLiteral("FreeSans"), 12));

    setWindowTitle(QGuiApplication::applicationDisplayName());

    if (auto* log = tl::application_log::instance()) {
        log->add_shortcuts_to(this);
        log->add_command(
            toggle_expand_command,
            [this](QString) {
                create_expand_aspect_ratio_ = !create_expand_aspect_ratio_;
                std::cout << "#### Set via command: " << "create_expand_aspect_ratio" << ": "
                          << (create_expand_aspect_ratio_ ? 1 : 0) << " " << std::endl;
            },
            false);
    }

    tl::input_dialog::new_flat_style = true;

    instance_ = this;
    std::cout << std::unitbuf;
    std::cerr << std::unitbuf;

    QString const app_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(app_data).mkpath(QStringLiteral("."));
    data_root = app_data + QDir::separator();
    data_folder_history = tl::storage_paths::pathUnder(data_root, tl::storage_paths::kHistory);
    data_folder_library = tl::storage_paths::pathUnder(data_root, tl::storage_paths::kLibrary);
    data_folder_quick_start = tl::storage_paths::pathUnder(data_root, tl::storage_paths::kQuickstart);
    data_folder_system_prompts = tl::storage_paths::pathUnder(data_root, tl::storage_paths::kSystemPromptsGeneral);
    image_system_prompt_manager =
        new SystemPromptManager(&settings, vireo::settings::image_system_prompts_selected_id.name,
                                data_folder_system_prompts, vireo::settings::image_system_prompts_items.name, this);

    history_collection = new tl::SnippetCollection(this);
    history_collection->setStoragePath(data_folder_history);
    history_collection->setDefaultSnippetOptions(2);

    display_profile_load = tl::monitor_profile_helper::get_primary_display_profile();

    image_arrow_down.load(QStringLiteral(":/gui/checkbox/icon_arrow_down_2.png"));
    image_arrow_up.load(QStringLiteral(":/gui/checkbox/icon_arrow_up_2.png"));
    image_arrow_right = image_arrow_down.transformed(QTransform().rotate(90));
    image_arrow_left = image_arrow_down.transformed(QTransform().rotate(-90));

    auto* central = new QWidget(this);
    setObjectName(QStringLiteral("central"));
    setStyleSheet(QStringLiteral(
        "*{color:rgb(148,148,148);}#central{background-color:rgb(40,40,40);}QMenu   {background-color:rgb(40,40,40);}"
        "QMenu::item:selected{background-color:rgb(77,77,77);color:rgb(255,255,255);}"
        "QComboBox{padding:3px 15px 3px 15px;border-radius:3px;border:1.5px rgb(100,100,100);}"));
    setCentralWidget(central);

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(setup_layout_header());
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(setup_sidebar_left());
    middle->addWidget(setup_layout_view(), 1);
    middle->addWidget(setup_sidebar_right(), 1);
    layout->addLayout(middle, 1);
    layout->addWidget(setup_layout_thumbnail_bar());
    connect_prompt_variants();
    setup_photoshop_exchange();

    QString const fallback = settings.value(vireo::settings::d50_fallback_profile.name,
                                            vireo::settings::d50_fallback_profile_default)
                                 .toString();
    if (fallback == QLatin1String("srgb"))
        tl::image_freeimage::non_d50_profile_fallback = 0;
    else if (fallback == QLatin1String("adobe"))
        tl::image_freeimage::non_d50_profile_fallback = 1;

    display_profile = tl::monitor_profile_helper::get_primary_display_profile();

    connect_services();

    QString const proxy_root = vireo::ai_proxy_root();
    visualizer_service.init(tl::network_request::join_url(proxy_root, QStringLiteral("vis")));
    proxy.init(proxy_root);
    hand_sign_in_to_services();

    paint_view_background_texture();

    for (QWidget* child : image_area->viewer->view->findChildren<QWidget*>())
        child->setAcceptDrops(false);

    QStringList const args = start_arguments ? start_arguments() : QCoreApplication::arguments().mid(1);
    if (!args.isEmpty())
        tl::debug_out() << "args[0]" << ": " << args.first().toStdString() << " " << std::endl;

    // Each tile's drawing of its preview is made on the thread that decoded
    // it. The loader's front-end emits on this thread, its result having
    // crossed the event queue once already: a second queued hop would only
    // make each preview wait behind everything posted meanwhile.
    thumbnail_loader.set_preview_picture([ratio = devicePixelRatioF()](QImage const& preview) {
        return widget_thumbnail::fitted_picture(preview, ratio);
    });
    connect(&thumbnail_loader, &tl::background_image_loader_freeimage::signal_preview_loaded, this,
            [this](auto const& image, QString const& path, QSize original_size, QImage const& picture) {
                handle_loaded_thumbnail(image, path, original_size, picture);
            },
            Qt::DirectConnection);

    setAcceptDrops(true);
    setup_shortcuts();

    place_window();

    // A picture given to open replaces the last one, which is then not
    // decoded nor its folder listed. The normal load makes it the current
    // file of its project folder; it waits for the window's first frame, as
    // a large picture's decode would keep the window unpainted for seconds.
    // The view page shows meanwhile, not the Quick Start page.
    bool const given_file = !args.isEmpty() && QFileInfo(args.first()).isFile();
    load_settings(!given_file);
    if (!args.isEmpty()) {
        if (given_file)
            run_after_first_frame([this, given = args.first()] {
                do_load_image(given);
                // A load before the display started leaves the bar to the caller.
                update_thumbnail_bar_listed();
            });
        else
            tell_when_shown([this, given = args.first()] { image_area->load_image(given); }); // reports a folder
    }

    if (!given_file && (image_current_path.isEmpty() || !QFileInfo(image_current_path).isFile()) && view_stack)
        view_stack->setCurrentIndex(1);

    qApp->installEventFilter(this);

    if (settings.contains(vireo::settings::window_geometry.name))
        restoreGeometry(settings.value(vireo::settings::window_geometry.name).toByteArray());

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { save_settings_at_quit(); });
    wire_newcomer_detection();
    // The loads above took the folder's snapshot, and the watcher reports
    // what comes meanwhile: the first poll waits its second, as every later
    // one does, instead of listing the folder again before the window shows.
    newcomer_timer.start(1000);

    setup_guided_tour();
    constructing = false;
    // A given picture's load brings the bar to its own folder.
    if (!given_file)
        update_thumbnail_bar_listed();
}

MainWindow::~MainWindow()
{
    // Teardown of the request preparation: nothing more is delivered, the one under way is waited for.
    request_preparation.reset();
    image_loader.cancel_pending();
    thumbnail_loader.cancel_pending();
    save_settings();
    // The visualizer window has no parent and uses the window's service.
    delete visualizer_dialog;
    visualizer = nullptr;
    // The application filter must not reach a half-destroyed window.
    if (qApp)
        qApp->removeEventFilter(this);
    if (auto* log = tl::application_log::instance())
        log->remove_command(toggle_expand_command);
    if (instance_ == this)
        instance_ = nullptr;
}

void MainWindow::connect_services()
{
    connect(&proxy, &tl::api_proxy::base_service::available_models_changed, &proxy, [this] { update_model_list(); },
            Qt::DirectConnection);
    connect(&proxy, &tl::api_proxy::base_service::token_info_updated, this, [this](tl::api_proxy::token_info info) {
        qCDebug(log_main_window, "Token information update: valid=%d, used=%d, limit=%d, plan=\"%s\"", info.valid,
                info.used, info.limit, qUtf8Printable(info.subscription));
        token_state = info;
        update_ai_token_display();
        if (info.valid)
            update_token_prices(false);
    });
    connect(&proxy, &tl::api_proxy::base_service::full_token_info_updated, this,
            [this](tl::api_proxy::full_token_info info) {
                if (!info.valid)
                    return;
                prices_proxy = info.prices;
                update_token_prices(false);
            });
    connect(&visualizer_service, &tl::api_proxy::base_service::token_info_updated, this,
            [this](tl::api_proxy::token_info info) {
                if (!info.valid)
                    return;
                if (token_state.valid) {
                    token_state.used = info.used;
                    token_state.limit = info.limit;
                } else {
                    token_state = info;
                }
                update_ai_token_display();
            });
    connect(&visualizer_service, &tl::api_proxy::base_service::full_token_info_updated, this,
            [this](tl::api_proxy::full_token_info info) {
                if (info.valid)
                    prices_visualizer = info.prices;
                update_visualizer_action_button_prices();
            });
}

void MainWindow::place_window()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect const available = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    int const W = available.width(), H = available.height();
    int const w = std::min(W, 920), h = std::min(H, 580);
    setGeometry(available.x() + W / 2 - (w - 20) / 2, available.y() + H / 2 - (h - 50) / 2, w - 20, h - 50);
    setMinimumSize(900, 530);
    if (W < 900)
        move(available.x() + 10, available.y() + 10);
}

void MainWindow::paint_view_background_texture()
{
    view_background_texture = QImage(80, 80, QImage::Format_ARGB32);
    QPainter p(&view_background_texture);
    p.fillRect(0, 0, 40, 40, QColor(60, 60, 60));
    p.fillRect(40, 40, 40, 40, QColor(60, 60, 60));
    p.fillRect(40, 0, 40, 40, QColor(70, 70, 70));
    p.fillRect(0, 40, 40, 40, QColor(70, 70, 70));
}

void MainWindow::account_state_changed()
{
    loomhub::main_window::account_state_changed();
    hand_sign_in_to_services();
}

void MainWindow::hand_sign_in_to_services()
{
    std::optional<QString> const token = get_loomhub_token();
    std::optional<QString> const account = get_account_id();
    if (!token || !account)
        return;
    proxy.set_auth(*token, *account);
    visualizer_service.set_auth(*token, *account);
}
