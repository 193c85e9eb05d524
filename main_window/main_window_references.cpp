// Reference bar and the prompt variants' reference states.
#include "main_window.h"

void MainWindow::update_prompt_references() {}

bool MainWindow::getReferenceImagesFromSidebar(std::vector<tl::image_unified<tl::image_freeimage>>&) { return true; }

bool MainWindow::openSnippetInMainUi(tl::Snippet const&, tl::SnippetCollection*) { return false; }

QMap<QString, tl::SnippetPictureVariant> MainWindow::getCurrentTabPictureVariants() const { return {}; }

void MainWindow::syncRefSlotUIToCurrentTab() {}

void MainWindow::onReferenceImageLoaded(QString const&) {}
