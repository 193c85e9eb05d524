// Model catalogue, prices, token display and the Create/Edit mode icon.
#include "main_window.h"

#include "tl/widgets/label.h"

void MainWindow::update_model_list() {}

void MainWindow::set_ai_model(QString const& id) { current_ai_model_id = id; }

void MainWindow::update_token_prices(bool) {}

void MainWindow::update_ai_token_display()
{
    if (!label_tokens)
        return;
    QString const used = token_state.valid ? QString::number(token_state.used) : QStringLiteral("?");
    QString const limit = token_state.valid ? QString::number(token_state.limit) : QStringLiteral("?");
    label_tokens->setText(tr("Tokens: %1/%2").arg(used, limit));
    label_tokens->setToolTip(tr("Your current subscription: %1").arg(token_state.subscription));
}

void MainWindow::update_visualizer_action_button_prices() {}

void MainWindow::update_gen_edit_warning_icon() {}
