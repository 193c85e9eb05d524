/*
 * Builds the base page with its hidden error label, and the simplest concrete page: a centred
 * title and text with an optional icon and button. Icon and button stay hidden until set_icon or
 * show_action_button fills them, so a caller configures the page after constructing it. A click is
 * passed on as action_button_clicked, and what follows is up to whoever connects to it.
 */
#include "page.h"

#include "tl/widgets/button_dark.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace loomhub {

page::page(sign_in_dialog::StepOptions step_options, sign_in_dialog* owner)
    : QWidget(owner)
    , dialog(owner)
    , options(step_options)
{
    error_label_ = new QLabel(this);
    error_label_->setWordWrap(true);
    error_label_->setStyleSheet(QStringLiteral("font-weight: bold; background-color: rgb(255, 12, 0); "
                                               "padding-top: 0.5em; padding-bottom: 0.5em; border-radius: 5px;"));
    error_label_->hide();
}

void page::set_error(QString message)
{
    error_label_->setText(message);
    // An empty message hides the label, which is how clear_error works.
    error_label_->setVisible(!message.isEmpty());
}

error_page::error_page(QString const& title, QString const& text, sign_in_dialog::StepOptions step_options,
                       sign_in_dialog* owner)
    : page(step_options, owner)
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(20);

    icon_ = new QLabel(this);
    icon_->setFixedSize(256, 256);
    icon_->hide();
    title_ = new QLabel(title, this);
    title_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    text_ = new QLabel(text, this);
    text_->setWordWrap(true);
    action_ = new tl::button_dark(this);
    action_->hide();

    grid->addWidget(icon_, 1, 0, 2, 1);
    grid->addWidget(title_, 1, 1);
    grid->addWidget(text_, 2, 1);
    grid->addWidget(action_, 3, 0, 1, 2, Qt::AlignHCenter);
    // The empty rows 0 and 4 share the spare height equally, which keeps rows 1 to 3 vertically
    // centred.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(4, 1);

    connect(action_, &QPushButton::clicked, this, &error_page::action_button_clicked);
}

void error_page::set_icon(QString value)
{
    icon_->setPixmap(QPixmap(value).scaledToWidth(256, Qt::FastTransformation));
    icon_->show();
}

void error_page::set_title(QString value)
{
    title_->setText(value);
}

void error_page::set_text(QString value)
{
    text_->setText(value);
}

void error_page::show_action_button(QString text)
{
    action_->setText(text);
    // The cap uses the page's width at this moment: on a page 800 wide a long caption gets at most
    // 600. A later resize does not recompute it.
    action_->setFixedWidth(qMin(action_->sizeHint().width(), int(width() * 0.75)));
    action_->show();
}

} // namespace loomhub
