// The visualizer panel: construction, layout and sizing, session settings.
#include "visualizer_widget.h"

#include "visualizer_settings_keys.h"
#include "visualizer_thumbnail_cache.h"

#include "tl/files/background_picture_reader.h"
#include "tl/widgets/button_round_vireo.h"
#include "tl/widgets/label.h"
#include "tl/widgets/style_scrollbars.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace keys = visualizer_settings_keys;

std::function<QString(QWidget*, QString const&, QString const&, QString const&)> VisualizerWidget::choose_file;
// When set, contentBoxSize() takes the height from here and does not ask the real screen.
std::function<int(QWidget const*)> VisualizerWidget::screen_height;

QStyledItemDelegate* make_category_list_item_delegate(QObject* parent); // visualizer_widget_pictures.cpp

namespace {

// The parts left and right of the knob have the groove's colour, so no filled stretch shows. The
// knob is 19 pixels high on a groove of 3, hence the margin of -8 above and below: 3 + 8 + 8 = 19.
QString const slider_sheet = QStringLiteral(
    "QSlider::groove:horizontal{height:3px;background:rgb(150,150,150);border-radius:1px;}"
    "QSlider::sub-page:horizontal{height:3px;background:rgb(150,150,150);border-radius:1px;}"
    "QSlider::add-page:horizontal{height:3px;background:rgb(150,150,150);border-radius:1px;}"
    "QSlider::handle:horizontal{image:url(:/gui/fader/slider_knob.png);width:19px;height:19px;margin:-8px 0;}");

// Adding 0.5 before the cut rounds to the nearest step: 0.126 gives 13, not 12.
int slider_position(float weight) { return int(weight * 100.0f + 0.5f); }

QSlider* make_slider(float weight, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, 100);
    slider->setValue(slider_position(weight));
    slider->setStyleSheet(slider_sheet);
    return slider;
}

} // namespace

VisualizerWidget::VisualizerWidget(tl::api_proxy::prompt_visualizer_service* service, QWidget* parent)
    : QWidget(parent)
    , service_(service)
{
    // Three parallel lists get one entry per grid cell up front, so that they can be indexed by
    // cell before any picture has arrived.
    for (int i = 0; i < cell_count; ++i) {
        cellIds_.append(QString());
        cellPictures_.append(QPixmap());
        cellHandles_.append(handle_pointer());
    }
    setStyleSheet(QStringLiteral("background:rgb(47,47,47);"));

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(7, 14, 14, 14);
    top->setSpacing(12);
    // The columns create the buttons and sliders connected below, so they have to be built first.
    // The left one must come before the right one, since contentBoxSize() finds the right column
    // by its place in this layout.
    buildLeftColumn(top);
    buildRightColumn(top);

    similarityTimer_ = new QTimer(this);
    // Each slider move starts the 200 ms anew, so dragging leads to one search after the hand
    // comes to rest and not to one per step.
    similarityTimer_->setSingleShot(true);
    similarityTimer_->setInterval(200);
    connect(similarityTimer_, &QTimer::timeout, this, &VisualizerWidget::requestSimilarityForCurrentState);
    rescaleTimer_ = new QTimer(this);
    rescaleTimer_->setSingleShot(true);
    // The same idea for pictures: while the window is being resized, scaling waits until 50 ms
    // have passed without a further change.
    rescaleTimer_->setInterval(50);
    connect(rescaleTimer_, &QTimer::timeout, this, &VisualizerWidget::rescaleCachedPixmapsToFitPreviewAndGridCells);
    uploadReader_ = new tl::background_picture_reader(this);
    connect(uploadReader_, &tl::background_picture_reader::read, this, &VisualizerWidget::onUploadRead);

    // Connected after the sliders received their first values, so building the panel starts no
    // search. A slider step is 0.01 of the weight; position 37 gives 0.37.
    connect(subjectSlider_, &QSlider::valueChanged, this, [this](int value) {
        subjectWeight_ = float(value) / 100.0f;
        emit subjectWeightChanged(subjectWeight_);
        similarityTimer_->start();
    });
    connect(randomnessSlider_, &QSlider::valueChanged, this, [this](int value) {
        randomness_ = float(value) / 100.0f;
        emit randomnessChanged(randomness_);
        similarityTimer_->start();
    });
    // The signal goes out before the panel acts, so a directly connected listener runs first.
    connect(uploadButton_, &QPushButton::clicked, this, [this] {
        emit uploadImageClicked();
        onUploadImageClicked();
    });
    // The panel only announces this click; what follows is up to whoever listens.
    connect(takeMainImageButton_, &QPushButton::clicked, this, [this] { emit takeMainImageClicked(); });
    connect(getImageButton_, &QPushButton::clicked, this, [this] {
        emit loadImageClicked();
        onGetImageClicked();
    });
    connect(getPromptButton_, &QPushButton::clicked, this, [this] {
        emit loadPromptClicked();
        onGetPromptClicked();
    });

    updateButtonsEnabled();
    updateActionButtonWidths();
    clearCurrentImage();
    for (int i = 0; i < cell_count; ++i)
        setCellPlaceholder(i);
    visualizer_thumbnail_cache::cleanupExpired();
    // Connected after clearCurrentImage() above, so nothing signalled during setup overwrites the
    // stored session that restoreSessionOrRequestRandom() reads later.
    connectSessionPersistenceToDefaultSettings();
    requestCategories();
}

VisualizerWidget::~VisualizerWidget()
{
    // An upload being decoded is waited for, and its result dropped.
    disconnect(uploadReader_, nullptr, this, nullptr);
    // Deleted by hand and not left to the QObject parent, which would do it only after the panel's
    // own members are gone.
    delete uploadReader_;
    similarityTimer_->stop();
    rescaleTimer_->stop();
    // Requests under way are given up while the handle members still exist; the base class
    // destructor runs too late for that.
    cancelPendingRequest(similarityHandle_);
    cancelPendingRequest(currentThumbnailHandle_);
    cancelPendingRequest(categoriesHandle_);
    cancelUserInitiatedFetches();
    for (handle_pointer& slot : cellHandles_)
        cancelPendingRequest(slot);
    cancelAllCategoryThumbnailHandles();
}

void VisualizerWidget::buildLeftColumn(QHBoxLayout* top)
{
    // The left pane has a fixed width, so all extra width goes to the right column.
    leftPane_ = new QWidget(this);
    auto* column = new QVBoxLayout(leftPane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    categoryList_ = new QListWidget(leftPane_);
    categoryList_->setFrameShape(QFrame::NoFrame);
    categoryList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With tracking on, the list receives mouse moves without a pressed button and can follow the
    // item under the pointer.
    categoryList_->setMouseTracking(true);
    categoryList_->viewport()->setAttribute(Qt::WA_Hover, true);
    categoryList_->setFocusPolicy(Qt::NoFocus);
    categoryList_->setAttribute(Qt::WA_MacShowFocusRect, false);
    categoryList_->setIconSize(QSize(72, 48));
    categoryList_->setSpacing(3);
    // The view then takes one item's size for all of them, so every entry must have the same
    // height and width.
    categoryList_->setUniformItemSizes(true);
    categoryList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryList_->setStyleSheet(QStringLiteral(
        "QListWidget{background-color:rgb(47,47,47);border:none;color:rgb(245,245,245);outline:none;}"
        "QListWidget::viewport{background-color:rgb(47,47,47);border:none;}"));
    // A view does not own its delegate; passing the list as parent ties the delegate's life to it.
    categoryList_->setItemDelegate(make_category_list_item_delegate(categoryList_));
    tl::style_scrollbars(categoryList_);
    connect(categoryList_, &QListWidget::itemSelectionChanged, this, &VisualizerWidget::onCategorySelectionChanged);
    column->addWidget(categoryList_, 1);

    leftPane_->setFixedWidth(category_pane_min_width);
    top->addWidget(leftPane_, 0);
}

void VisualizerWidget::buildRightColumn(QHBoxLayout* top)
{
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // This has to be the second item of the top layout: contentBoxSize() reads the column's width
    // from itemAt(1).
    top->addLayout(right, 1);

    auto* upper = new QWidget(this);
    upper->setStyleSheet(QStringLiteral("QWidget{background-color:rgb(47,47,47);}"));
    auto* box = new QVBoxLayout(upper);
    box->setContentsMargins(12, 4, 12, 10);
    box->setSpacing(8);
    right->addWidget(upper);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto make_button = [upper](QString const& caption) {
        auto* b = new button_round_vireo(caption, upper);
        b->setFixedHeight(24);
        return b;
    };
    uploadButton_ = make_button(tr("Upload Image"));
    takeMainImageButton_ = make_button(tr("Take Main Image"));
    getImageButton_ = make_button(tr("Get Image"));
    getPromptButton_ = make_button(tr("Get Prompt"));
    auto* separator = new QFrame(upper);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setLineWidth(1);
    separator->setFixedHeight(14);
    separator->setStyleSheet(QStringLiteral("QFrame{color:rgb(95,95,95);}"));
    buttons->addWidget(uploadButton_);
    buttons->addWidget(takeMainImageButton_);
    buttons->addWidget(separator);
    buttons->addWidget(getImageButton_);
    buttons->addWidget(getPromptButton_);
    buttons->addStretch();
    box->addLayout(buttons);
    actionRow_ = buttons;

    previewFrame_ = new QWidget(upper);
    // The style sheet selects by this name, so the transparent background applies to the frame
    // alone and not to the label in it.
    previewFrame_->setObjectName(QStringLiteral("visualizer-current-image-frame"));
    // The height policy is fixed because updatePreviewGeometry() gives the frame its size; the
    // layout must not stretch it.
    previewFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    previewFrame_->setStyleSheet(QStringLiteral("QWidget#visualizer-current-image-frame{background:transparent;}"));
    auto* previewBox = new QVBoxLayout(previewFrame_);
    previewBox->setContentsMargins(0, 0, 0, 0);
    previewBox->setSpacing(0);
    previewLabel_ = new QLabel(previewFrame_);
    previewLabel_->setObjectName(QStringLiteral("visualizer-preview"));
    previewLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    previewLabel_->setAlignment(Qt::AlignCenter);
    previewLabel_->setStyleSheet(QStringLiteral("QLabel{background:rgb(47,47,47);color:rgb(240,240,240);}"));
    previewBox->addWidget(previewLabel_);
    box->addWidget(previewFrame_, 0, Qt::AlignHCenter);

    auto* subjectCaption = new tl::label(tr("Subject"), upper);
    auto* colorCaption = new tl::label(tr("Color"), upper);
    auto* similarCaption = new tl::label(tr("Similar"), upper);
    auto* randomCaption = new tl::label(tr("Random"), upper);
    // Each column as wide as its wider caption needs, as the label lays it out (margins included).
    for (tl::label* caption : {subjectCaption, colorCaption, similarCaption, randomCaption}) {
        caption->setStyleSheet(QStringLiteral("color:rgb(180,180,180);"));
        // Applies the style sheet now. The size hints read below would otherwise be those of an
        // unstyled label.
        caption->ensurePolished();
    }
    // The left captions of both rows share one width, and so do the right ones, so the two sliders
    // begin and end at the same places. If "Subject" needs 50 pixels and "Similar" 46, both get
    // 50.
    int const leftWidth = std::max(subjectCaption->sizeHint().width(), similarCaption->sizeHint().width());
    int const rightWidth = std::max(colorCaption->sizeHint().width(), randomCaption->sizeHint().width());
    subjectSlider_ = make_slider(subjectWeight_, upper);
    randomnessSlider_ = make_slider(randomness_, upper);
    // The captions were created as children of the upper box so that they could be measured
    // together; here they move into their row. The row's width is set later, together with the
    // preview's.
    auto make_row = [&](tl::label* left, QSlider* slider, tl::label* rightCaption) {
        auto* row = new QWidget(upper);
        row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, 0, 6, 0);
        layout->setSpacing(8);
        for (tl::label* caption : {left, rightCaption})
            caption->setParent(row);
        left->setFixedWidth(leftWidth);
        rightCaption->setFixedWidth(rightWidth);
        slider->setParent(row);
        layout->addWidget(left);
        layout->addWidget(slider, 1);
        layout->addWidget(rightCaption);
        box->addWidget(row, 0, Qt::AlignHCenter);
        return row;
    };
    sliderRow1_ = make_row(subjectCaption, subjectSlider_, colorCaption);
    sliderRow2_ = make_row(similarCaption, randomnessSlider_, randomCaption);

    buildGrid(this);
    right->addWidget(gridFrame_, 0, Qt::AlignHCenter);
    right->addStretch(1);
}

void VisualizerWidget::buildGrid(QWidget* column)
{
    gridFrame_ = new QWidget(column);
    gridFrame_->setObjectName(QStringLiteral("visualizer-grid-frame"));
    gridFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gridLayout_ = new QGridLayout(gridFrame_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(0);
    // Four equal columns, with the first row twice as high as the other two. A top cell spans two
    // columns, so it is half the grid wide and half of it high, and a small cell is a quarter each
    // way: both have the same proportions.
    for (int c = 0; c < 4; ++c)
        gridLayout_->setColumnStretch(c, 1);
    gridLayout_->setRowStretch(0, 2);
    gridLayout_->setRowStretch(1, 1);
    gridLayout_->setRowStretch(2, 1);

    for (int i = 0; i < cell_count; ++i) {
        auto* cell = new QPushButton(gridFrame_);
        cell->setMinimumSize(34, 34);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        cell->setFlat(true);
        cell->setAutoDefault(false);
        cell->setDefault(false);
        cell->setFocusPolicy(Qt::NoFocus);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setIconSize(QSize(0, 0));
        cell->installEventFilter(this);
        // The index is captured by value, so each button reports its own cell.
        connect(cell, &QPushButton::clicked, this, [this, i] { onGridCellClicked(i); });
        // Cells 0 and 1 fill the top row at columns 0 and 2. The rest run four to a row: cell 7
        // gives (7 - 2) / 4 = 1 and (7 - 2) % 4 = 1, so it stands in row 2, column 1.
        if (i < 2)
            gridLayout_->addWidget(cell, 0, 2 * i, 1, 2);
        else
            gridLayout_->addWidget(cell, 1 + (i - 2) / 4, (i - 2) % 4);
        cellButtons_.append(cell);
    }
}

void VisualizerWidget::connectSessionPersistenceToDefaultSettings()
{
    // A new QSettings is made for each write, so it uses the path in force at that moment. That is
    // why settings redirected before the panel is built stay redirected for its writes.
    connect(this, &VisualizerWidget::currentIdChanged, this,
            [](QString const& id) { QSettings().setValue(keys::kLastCurrentId, id); });
    connect(this, &VisualizerWidget::subjectWeightChanged, this,
            [](float value) { QSettings().setValue(keys::kSubjectWeight, value); });
    connect(this, &VisualizerWidget::randomnessChanged, this,
            [](float value) { QSettings().setValue(keys::kRandomness, value); });
}

void VisualizerWidget::restoreSessionOrRequestRandom()
{
    // Weights come first, since both branches below may lead to a search that uses them.
    QSettings const settings;
    {
        // Restoring is not a move: no change signal, no settings write, no search.
        QSignalBlocker const a(subjectSlider_);
        QSignalBlocker const b(randomnessSlider_);
        setSubjectWeight(settings.value(keys::kSubjectWeight, keys::kSubjectWeightDefault)
                             .toFloat());
        setRandomness(settings.value(keys::kRandomness, keys::kRandomnessDefault).toFloat());
    }

    QString id = settings.value(keys::kLastCurrentId).toString();
    // The last picture shown wins, then the id stored for the list, then the one stored for the
    // category. Only when all three are empty does the panel start from a random id.
    if (id.isEmpty())
        id = settings.value(keys::kListImageId).toString();
    if (id.isEmpty())
        id = settings.value(keys::kCategoryId).toString();
    if (id.isEmpty()) {
        requestSimilarityForRandomId();
    } else {
        dropCustomerImage();
        browseTo(id);
    }
    // Set after the branch above, so it holds the id that is current once the restore has been
    // started.
    pendingListSelectionId_ = currentId_;
}

namespace {

// Stores value clamped to 0..1 and moves the slider when it shows another value.
void set_weight(float& weight, QSlider* slider, float value)
{
    // The member is written directly, so the weight is right even while the slider's signals are
    // blocked, as during a restore. Without a block, moving the slider runs its handler, which
    // stores the rounded value: 0.126 moves it to 13 and ends as 0.13. With a block, 0.126 stays.
    weight = std::clamp(value, 0.0f, 1.0f);
    int const position = int(std::lround(weight * 100.0f));
    if (slider->value() != position)
        slider->setValue(position);
}

} // namespace

void VisualizerWidget::setSubjectWeight(float value) { set_weight(subjectWeight_, subjectSlider_, value); }

void VisualizerWidget::setRandomness(float value) { set_weight(randomness_, randomnessSlider_, value); }

void VisualizerWidget::setCurrentGridIndex(int index)
{
    if (index == gridIndex_)
        return;
    gridIndex_ = index;
    refreshGridSelectionStyle();
}

void VisualizerWidget::updateButtonsEnabled()
{
    // Both actions need an id to ask the service about, so an empty one switches both off.
    bool const has_id = !currentId_.isEmpty();
    getImageButton_->setEnabled(has_id);
    // A category's cover picture has no prompt of its own: the service would
    // only answer that the request was invalid.
    getPromptButton_->setEnabled(has_id && !isCategoryCover(currentId_));
}

bool VisualizerWidget::isCategoryCover(QString const& id) const
{
    if (!categoryList_)
        return false;
    // Compares with the ids stored in the list's items. While the list is still empty no id counts
    // as a cover, so the answer can change once categories arrive, and the button states depend on
    // being updated again then.
    for (int row = 0; row < categoryList_->count(); ++row)
        if (categoryList_->item(row)->data(Qt::UserRole).toString() == id)
            return true;
    return false;
}

QSize VisualizerWidget::contentBoxSize(QWidget* frame) const
{
    // Computes one 3:2 box used for both the preview and the grid, so the two match. With a column
    // 600 wide, 900 of height, 100 of it for buttons and sliders, and a screen 1000 high, half of
    // the remaining 800 is 400. That is below the cap of 420 and equal to 2 * 600 / 3, so the box
    // is 600 by 400.
    QLayout* const top = layout();
    int const columnWidth = top && top->count() >= 2 ? top->itemAt(1)->geometry().width() : frame->width();
    // Before the layout has given the column a width, an invalid size is returned, and the callers
    // leave their frames as they are.
    if (columnWidth < 1)
        return QSize();

    int screenHeight = 0;
    if (screen_height) {
        screenHeight = screen_height(this);
    } else {
        // The window has no handle until its native window is created; the primary screen serves
        // until then.
        QScreen* s = window()->windowHandle() ? window()->windowHandle()->screen() : nullptr;
        if (!s)
            s = QGuiApplication::primaryScreen();
        if (s)
            screenHeight = s->availableGeometry().height();
    }
    // Keeps the box from growing beyond 42 percent of the screen's height; without a known screen
    // the cap is 360.
    int const cap = screenHeight > 0 ? std::max(1, int(std::lround(screenHeight * 0.42))) : 360;

    // Halved because preview and grid lie one above the other and share the height.
    int h = std::max(1, availableContentHeight() - previewContainerChromeHeight()) / 2;
    h = std::max(h, 1);
    h = std::min(h, cap);
    // A narrow column limits the height, so the width computed from it still fits. A column of 100
    // allows 66, and 3 * 66 / 2 gives a width of 99.
    h = std::min(h, columnWidth < 3 ? 1 : 2 * columnWidth / 3);
    int const w = std::max(1, std::min(columnWidth, 3 * h / 2));
    return QSize(w, h);
}

void VisualizerWidget::updatePreviewGeometry()
{
    QSize const box = contentBoxSize(previewFrame_);
    if (!box.isValid())
        return;
    // The slider rows take the preview's width, so their edges line up with the picture.
    previewFrame_->setFixedSize(box);
    sliderRow1_->setFixedWidth(box.width());
    sliderRow2_->setFixedWidth(box.width());
}

void VisualizerWidget::updateGridGeometry()
{
    QSize const box = contentBoxSize(gridFrame_);
    if (box.isValid())
        gridFrame_->setFixedSize(box);
}

int VisualizerWidget::availableContentHeight() const
{
    QMargins const m = layout()->contentsMargins();
    // At least 1, so a panel smaller than its margins does not pass a negative height on to the
    // box computation.
    return std::max(1, height() - m.top() - m.bottom());
}

int VisualizerWidget::previewContainerChromeHeight() const
{
    int const buttons = uploadButton_ ? uploadButton_->sizeHint().height() + 38 : 62;
    int const font_height = fontMetrics().height();
    // Each slider row counts as high as the taller of its text and its slider, since a large font
    // can exceed the slider.
    return buttons + std::max(font_height, subjectSlider_->sizeHint().height()) +
           std::max(font_height, randomnessSlider_->sizeHint().height());
}

void VisualizerWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The frames follow at once, while scaling the pictures, the costly part, waits for the timer.
    updatePreviewGeometry();
    updateGridGeometry();
    rescaleTimer_->start();
}

void VisualizerWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshActionButtonLabels();
    // What follows belongs to the first showing only; hiding and showing the panel again must not
    // restore the session over the user's present picture.
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    // Waits for the event loop, so that the layout has given the columns their real widths, from
    // which both boxes are computed. The session comes last, when preview and grid have their
    // sizes. If the panel is destroyed before then, the call is dropped with it.
    QTimer::singleShot(0, this, [this] {
        refreshGridSelectionStyle();
        updatePreviewGeometry();
        updateGridGeometry();
        restoreSessionOrRequestRandom();
    });
}
