#pragma once

#include "tl/image/image_unified.h"
#include "tl/widgets/grabbable_rect.h"

#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class ButtonHitAreaWrapper;
class QDrag;
class QMenu;
class QMimeData;
class QTemporaryFile;
class ref_image_bar;
class ref_image_host;
namespace tl {
class button_dark_flat;
}

// One numbered reference slot: holds at most one picture the AI model sees
// beside the prompt, with an eye button (use it or not) and a trash button.
// Pictures come from the load dialog, dropped files or image data, another
// slot dropped onto it, or stored base64 text; they go out as FreeImage
// images for sending, base64 JPEG for storing, or dragged out as a file.
//
// The file path is only ever a file the user loaded or dropped in this
// session. A name stored in a prompt file is kept as a label
// (originalFileName) and never used as a path.
class widget_reference : public QPushButton
{
    Q_OBJECT

public:
    widget_reference(int index, QWidget* parent);
    ~widget_reference() override;

    // The slot whose drag is running, null otherwise; drop handlers read it.
    static QPointer<widget_reference> widget_being_dragged;

    // Seams for tests: the load dialog (parent, caption, start path, filter;
    // empty means cancelled), the blocking run of a drag, and how long the
    // temporary file of a drag stays once the drag has ended.
    static std::function<QString(QWidget*, const QString&, const QString&, const QString&)> choose_file;
    static std::function<Qt::DropAction(QDrag&)> run_drag;
    static int drag_file_lifetime_ms;

    static constexpr int slotWidth = 170;
    static constexpr int headerHeight = 35;

    void loadImage(QString path);
    void loadImageInternal(tl::image_unified<tl::image_freeimage>& image, bool byUser);
    void loadImageInternal(tl::image_unified<tl::image_crossbreed>& image, bool byUser);
    void loadImageFromBase64(QString&& base64, const char* = nullptr);
    // Base64 JPEG of the picture: the stored text it came from unchanged,
    // else a fresh encoding; null when empty or the encoding failed.
    QString getImageAsBase64() const;
    tl::image_unified<tl::image_freeimage> getImageAsFreeimage() const;
    void clearImage();
    void copy_from(widget_reference* other);

    void setButtonEyeChecked(bool checked);
    bool isEyeChecked() const;
    bool isActiveAndEnabled() const;
    void setForceDrawDisabled(bool greyed);
    bool isForceDrawDisabled() const { return greyed_; }
    // true: the eye at full opacity; false: dimmed to half.
    void setEyeButtonGreyed(bool fullOpacity);
    void updateEyeButtonToolTip();
    void toggle_button_eye_checked();

    void show_in_view() const;
    // Writes the slot's picture as a new file into the project folder; the
    // path, or empty (a failure is shown to the user).
    QString save_to_project_folder() const;
    void adjust_widget_to_loaded_image();
    // The load dialog of a click on the slot.
    void openLoadDialog();

    bool hasImage() const { return !picture_.isNull(); }
    const tl::image_unified<tl::image_crossbreed>& image() const { return picture_; }
    int index() const { return index_; }
    const QString& name() const { return name_; }
    // The file the picture was loaded from in this session; empty otherwise.
    const QString& filePath() const { return filePath_; }
    // The name saved with the picture: the file name of filePath, else the
    // label a stored prompt brought along.
    QString originalFileName() const;
    void setOriginalFileName(const QString& label) { storedName_ = label; }
    // Where the picture is drawn in the slot.
    QRect pictureRect() const;

    // The crop that requests apply, normalised to the picture; the prompt
    // tabs keep one each, and the view edits it while the slot is shown.
    tl::grabbable_rect crop_state;

    // The slot's context menu, or null for an empty slot; the caller owns it.
    QMenu* createContextMenu();

    tl::button_dark_flat* eyeButton() const { return eye_; }
    tl::button_dark_flat* trashButton() const { return trash_; }
    ButtonHitAreaWrapper* eyeWrapper() const { return eyeWrapper_; }
    ButtonHitAreaWrapper* trashWrapper() const { return trashWrapper_; }

    // Sets the mime data's URLs to exactly the local file when path names an
    // existing regular file; false (and nothing set) otherwise.
    static bool setMimeUrlsToLocalFile(QMimeData* mime, const QString& path);

signals:
    void stateChanged();
    void referenceImageLoaded(QString refName);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ref_image_bar* bar() const;
    ref_image_host* host() const;
    // Tooltip, repaint and stateChanged after the eye state changed.
    void eyeStateChanged();
    void startDrag();
    // The file a drag carries: the loaded file, else a temporary JPEG given in
    // temporary, which goes drag_file_lifetime_ms after the drag has ended;
    // empty when neither can be had.
    QString dragFile(QPointer<QTemporaryFile>& temporary);

    tl::image_unified<tl::image_crossbreed> picture_;
    QString filePath_;
    const int index_;
    const QString name_;
    QString cachedBase64_;
    QString storedName_;
    bool greyed_ = false;
    QPoint pressPos_;
    tl::button_dark_flat* trash_ = nullptr;
    tl::button_dark_flat* eye_ = nullptr;
    ButtonHitAreaWrapper* trashWrapper_ = nullptr;
    ButtonHitAreaWrapper* eyeWrapper_ = nullptr;
};
