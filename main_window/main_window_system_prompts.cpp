// The image system prompts of the window: the manager is built with the
// window; the request flow reads the selected prompt from it.
#include "main_window.h"

#include "system_prompt_manager.h"

QString MainWindow::image_system_prompt() const
{
    return image_system_prompt_manager ? image_system_prompt_manager->systemPrompt() : QString();
}
