#pragma once

#include "prompt_visualizer_service.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;
class button_round_vireo;

namespace tl {
class background_picture_reader;
}

// The panel of the "Visual Inspiration" window: browses the example images of
// the prompt visualizer service. Categories on the left; on the right the
// action buttons, the current image, the two search sliders and a grid of ten
// similar images. "Get Image" and "Get Prompt" results leave only through the
// signals; the host saves the image or opens the prompt.
class VisualizerWidget : public QWidget
{
    Q_OBJECT

public:
    using handle_pointer = QPointer<tl::api_proxy::prompt_visualizer_handle>;
    static constexpr int cell_count = 10;
    // The category pane grows with its names up to this width; longer names are elided.
    static constexpr int category_pane_min_width = 270;
    static constexpr int category_pane_max_width = 480;

    // service may be null: the panel is then built but never requests anything.
    VisualizerWidget(tl::api_proxy::prompt_visualizer_service* service, QWidget* parent = nullptr);
    ~VisualizerWidget() override;

    // Seams the tests replace: the open-file dialog (caption, start folder,
    // filter) and the available height of the screen showing a widget.
    static std::function<QString(QWidget*, QString const&, QString const&, QString const&)> choose_file;
    static std::function<int(QWidget const*)> screen_height;

    // Prices below 1 are shown as no price.
    void updateActionButtonPrices(int imagePrice, int promptPrice);
    void setSubjectWeight(float value);
    void setRandomness(float value);
    void setCurrentGridIndex(int index);
    void updateButtonsEnabled();
    // The id is one of the category list's cover pictures.
    bool isCategoryCover(QString const& id) const;

    // An outside picture as the starting point (a null picture drops it).
    void loadCustomerImage(QImage const& image);
    // The size a customer picture is searched in: shorter side 518, longer
    // side at most 4096; empty when a side would vanish.
    static QSize customerPictureSize(QSize size);
    // The picture of an uploaded file as the program's loader decodes it (every
    // format the dialog offers, after its size check), at customerPictureSize;
    // null when it does not decode. Runs on any thread.
    static QImage customerPictureFromFile(QString const& path);
    void setCurrentId(QString const& id);
    void restoreCurrentId(QString const& id);
    void restoreSelectedListImageId(QString const& id);
    void restoreSessionOrRequestRandom();

    // Pictures.
    void setCurrentImageFromPixmap(QPixmap const& pixmap);
    void clearCurrentImage();
    void applyThumbnailToCell(int index, QPixmap const& pixmap);
    void updateGridCellThumbnailPresentation(int index);
    void applyCategoryThumbnail(QString const& id, QPixmap const& pixmap);
    void updateCategoryListPaneWidth();

    // Layout.
    void updatePreviewGeometry();
    void updateGridGeometry();
    int availableContentHeight() const;
    int previewContainerChromeHeight() const;
    void rescaleCachedPixmapsToFitPreviewAndGridCells();
    void updateActionButtonWidths();
    // The panel is never narrower than the category pane beside the whole row
    // of action buttons, so that the row is never squeezed.
    void keepActionRowWhole();
    void refreshActionButtonLabels();
    void refreshGridSelectionStyle();

    // Requests.
    void requestSimilarityForCurrentState();
    void requestSimilarityFromCurrentId();
    void requestSimilarityFromCustomerImage();
    void requestSimilarityForRandomId();
    void requestLargeThumbnailForCurrentId();
    void requestThumbnailFor(int cell);
    void requestCategories();
    void requestCategoryThumbnail(QString const& id);
    void onGridCellClicked(int index);
    void promoteCellToCurrent(int index);
    void onUploadImageClicked();
    void onGetImageClicked();
    void onGetPromptClicked();

    // Delivery rule of the user-initiated fetches: only for the current id.
    bool isFetchResultCurrent(QString const& id) const;
    bool deliverFullImageReady(QString const& id, QByteArray const& bytes);
    bool deliverFullImageFetchFailed(QString const& id, QString const& reason);
    bool deliverPromptReady(QString const& id, QString const& text);
    bool deliverPromptFetchFailed(QString const& id, QString const& reason);

    // What the panel holds, for its host and tests.
    QString currentId() const { return currentId_; }
    QImage customerImage() const { return customerImage_; }
    QPixmap currentPicture() const { return currentPicture_; }
    QStringList cellIds() const { return cellIds_; }
    QPixmap cellPicture(int index) const { return cellPictures_.value(index); }
    int gridIndex() const { return gridIndex_; }
    float subjectWeight() const { return subjectWeight_; }
    float randomness() const { return randomness_; }
    int imagePrice() const { return imagePrice_; }
    int promptPrice() const { return promptPrice_; }
    QString selectedListId() const { return selectedListId_; }
    QString pendingListSelectionId() const { return pendingListSelectionId_; }
    // Decodes the files "Upload Image" chose; busy while one is read.
    tl::background_picture_reader* uploadReader() const { return uploadReader_; }

    QListWidget* categoryList() const { return categoryList_; }
    QWidget* leftPane() const { return leftPane_; }
    QLabel* previewLabel() const { return previewLabel_; }
    QWidget* previewFrame() const { return previewFrame_; }
    QWidget* gridFrame() const { return gridFrame_; }
    QWidget* sliderRow(int index) const { return index == 0 ? sliderRow1_ : sliderRow2_; }
    QPushButton* cellButton(int index) const { return cellButtons_.value(index); }
    QSlider* subjectSlider() const { return subjectSlider_; }
    QSlider* randomnessSlider() const { return randomnessSlider_; }
    QTimer* similarityTimer() const { return similarityTimer_; }
    button_round_vireo* uploadImageButton() const { return uploadButton_; }
    button_round_vireo* takeMainImageButton() const { return takeMainImageButton_; }
    button_round_vireo* getImageButton() const { return getImageButton_; }
    button_round_vireo* getPromptButton() const { return getPromptButton_; }

    // The stand-in of a missing picture (width and height at least 1).
    static QPixmap placeholderPixmap(QSize size);
    // A category row's icon: 72 x 48 rounded tile, the picture covering it.
    static QPixmap categoryTile(QPixmap const& picture);

signals:
    void gridCellClicked(int index);
    void uploadImageClicked();
    void takeMainImageClicked();
    void loadImageClicked();
    void loadPromptClicked();
    void fullImageReady(QByteArray imageBytes, QString sourceId);
    void fullImageFetchFailed(QString sourceId, QString reason);
    void promptReady(QString promptText, QString sourceId);
    void promptFetchFailed(QString sourceId, QString reason);
    void subjectWeightChanged(float value);
    void randomnessChanged(float value);
    void listImageSelected(QString imageId);
    void currentIdChanged(QString id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLeftColumn(QHBoxLayout* top);
    void buildRightColumn(QHBoxLayout* top);
    void buildGrid(QWidget* column);
    void connectSessionPersistenceToDefaultSettings();
    void setCellPlaceholder(int index);
    // The 3:2 box of the preview and of the grid.
    QSize contentBoxSize(QWidget* frame) const;
    void dropCustomerImage() { customerImage_ = QImage(); }
    // The file "Upload Image" chose, decoded: it becomes the customer image,
    // or is refused with a message.
    void onUploadRead(quint64 request, QImage const& picture);
    // Another picture was chosen while an upload was read: its result is dropped.
    void dropUploadInProgress();
    // Makes id current and asks for its picture and its similar images.
    void browseTo(QString const& id);

    void onCategorySelectionChanged();
    void onSimilarityFinished(tl::api_proxy::prompt_visualizer_handle* h);
    void onCellThumbnailFinished(int cell, QString const& id, tl::api_proxy::prompt_visualizer::thumbnail_size size,
                                 tl::api_proxy::prompt_visualizer_handle* h);
    void onCurrentThumbnailFinished(QString const& id, tl::api_proxy::prompt_visualizer_handle* h);
    void onCategoriesFinished(tl::api_proxy::prompt_visualizer_handle* h);
    void onCategoryThumbnailFinished(QString const& id, tl::api_proxy::prompt_visualizer_handle* h);
    void onFullImageFinished(QString const& id, tl::api_proxy::prompt_visualizer_handle* h);
    void onPromptFinished(QString const& id, tl::api_proxy::prompt_visualizer_handle* h);

    // Cancel rule: disconnect, cancel, empty the slot.
    void cancelPendingRequest(handle_pointer& slot);
    void cancelUserInitiatedFetches();
    void cancelAllCategoryThumbnailHandles();
    void cancelSimilarityAndCells();
    // Match rule: the reply is taken only when slot holds exactly h;
    // otherwise h is cancelled.
    bool takeReply(handle_pointer& slot, tl::api_proxy::prompt_visualizer_handle* h);
    // Puts h in slot and sends its reply to onReply; false when there is no handle.
    bool startRequest(handle_pointer& slot, handle_pointer const& h,
                      std::function<void(tl::api_proxy::prompt_visualizer_handle*)> const& onReply);
    void beginSimilarity(handle_pointer const& h);

    tl::api_proxy::prompt_visualizer_service* service_ = nullptr;

    QLabel* previewLabel_ = nullptr;
    QWidget* previewFrame_ = nullptr;
    QWidget* gridFrame_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QListWidget* categoryList_ = nullptr;
    QWidget* leftPane_ = nullptr;
    QHBoxLayout* actionRow_ = nullptr;
    QWidget* sliderRow1_ = nullptr;
    QWidget* sliderRow2_ = nullptr;
    QSlider* subjectSlider_ = nullptr;
    QSlider* randomnessSlider_ = nullptr;
    QTimer* similarityTimer_ = nullptr;
    QTimer* rescaleTimer_ = nullptr;
    tl::background_picture_reader* uploadReader_ = nullptr;
    quint64 uploadRequest_ = 0; // 0: no upload is read
    QString uploadPath_;
    button_round_vireo* uploadButton_ = nullptr;
    button_round_vireo* takeMainImageButton_ = nullptr;
    button_round_vireo* getImageButton_ = nullptr;
    button_round_vireo* getPromptButton_ = nullptr;

    int imagePrice_ = 0;
    int promptPrice_ = 0;
    QList<QPushButton*> cellButtons_;
    int gridIndex_ = -1;
    QImage customerImage_;
    QPixmap currentPicture_;
    QStringList cellIds_;
    QList<QPixmap> cellPictures_;

    handle_pointer similarityHandle_;
    handle_pointer currentThumbnailHandle_;
    handle_pointer categoriesHandle_;
    handle_pointer fullImageHandle_;
    handle_pointer promptHandle_;
    QList<handle_pointer> cellHandles_;
    QHash<QString, handle_pointer> categoryThumbnailHandles_;

    QString currentId_;
    QString selectedListId_;
    QString pendingListSelectionId_;
    float subjectWeight_ = 0.5f;
    float randomness_ = 0.18f;
    bool firstShowDone_ = false;
};
