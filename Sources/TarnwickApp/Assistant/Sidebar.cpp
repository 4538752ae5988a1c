#include "TarnwickApp/Assistant/Sidebar.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/ConversationRow.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Assistant/SymbolButton.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace tarnwick {

Sidebar::Sidebar(Model& model, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("conversations"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard stops on the rows, each named by its conversation, not on the list around.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(content);
    rowsLayout_->setContentsMargins(0, 8, 0, 8);
    rowsLayout_->setSpacing(2);
    header_ =
        makeLabel(QString(), Format::plain, tarnwick::font(TextStyle::caption, QFont::DemiBold),
                  Theme::muted(), false, content);
    header_->setContentsMargins(12, 4, 12, 4);
    rowsLayout_->addWidget(header_);
    rowsLayout_->addStretch(1);
    scroll->setWidget(content);
    // The sidebar's panel colour shows through the list.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    list_ = scroll;
    layout->addWidget(list_, 1);
    layout->addWidget(footer(std::move(openSettings)));

    connect(&model_, &Model::conversationsChanged, this, &Sidebar::rebuildRows);
    for (const auto signal :
         {&Model::selectedChanged, &Model::busyChanged, &Model::readyChanged,
          &Model::connectedChanged, &Model::versionChanged, &Model::languageCodeChanged})
        connect(&model_, signal, this, &Sidebar::redraw);
    rebuildRows();
}

QWidget* Sidebar::footer(std::function<void()> openSettings) {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("statusFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 13, 12, 12);
    status_ = new QWidget(footer);
    auto* status = new QHBoxLayout(status_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    const QFont caption = tarnwick::font(TextStyle::caption);
    statusSymbol_ =
        makeSymbol(QStringLiteral("xmark.circle"), toneColor(Tone::negative), caption, status_);
    status->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
    statusText_ = makeLabel(QString(), Format::plain, caption, Theme::text(), false, status_);
    statusText_->setObjectName(QStringLiteral("statusLine"));
    // The status is one element named by its line; the label would say it a second time.
    hideFromAccessibility(statusText_);
    status->addWidget(statusText_, 1, Qt::AlignVCenter);
    row->addWidget(status_, 1, Qt::AlignVCenter);
    settings_ = new SymbolButton(symbol(QStringLiteral("gearshape"), Theme::text()), footer);
    settings_->setObjectName(QStringLiteral("settings"));
    connect(settings_, &QPushButton::clicked, this, std::move(openSettings));
    row->addWidget(settings_, 0, Qt::AlignVCenter);
    return footer;
}

void Sidebar::rebuildRows() {
    // A refresh rebuilds the rows; the focus stays on the same conversation's row.
    std::optional<QString> focused;
    bool ringed = false;
    for (ConversationRow* row : rows_) {
        if (row == window()->focusWidget()) {
            focused = row->id();
            ringed = showsFocusRing(row);
        }
    }
    for (ConversationRow* row : rows_)
        delete row;
    rows_.clear();
    // After the header, before the closing stretch.
    int position = 1;
    for (const Conversation& conversation : model_.conversations()) {
        auto* row = new ConversationRow(conversation.id, conversation.title, list_);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QAbstractButton::clicked, this,
                [this, id = conversation.id] { model_.setSelected(id); });
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row](const QPoint& position) { offerDelete(row, position); });
        rowsLayout_->insertWidget(position++, row);
        rows_.append(row);
        if (conversation.id == focused) {
            row->show();
            row->setFocus(ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
    }
    redraw();
}

void Sidebar::focusRow(const QString& id) {
    for (ConversationRow* row : rows_) {
        if (row->id() == id)
            focusFromKeyboard(row);
    }
}

void Sidebar::offerDelete(ConversationRow* row, const QPoint& position) {
    auto* menu = new QMenu(row);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove =
        menu->addAction(Lookup{model_.languageCode()}.plain(QStringLiteral("Delete Conversation…")),
                        this, [this, id = row->id()] { model_.setDeleting(id); });
    remove->setObjectName(QStringLiteral("deleteConversation"));
    menu->popup(row->mapToGlobal(position));
}

void Sidebar::redraw() {
    const Lookup lookup{model_.languageCode()};
    header_->setText(lookup.plain(QStringLiteral("Conversations")));
    for (ConversationRow* row : rows_)
        row->setSelected(model_.selected() == row->id());
    list_->setEnabled(!model_.busy());

    const QString line = AssistantView::statusLine(model_);
    statusText_->setText(line);
    status_->setAccessibleName(line);
    setSymbol(statusSymbol_, AssistantView::statusSymbol(model_),
              toneColor(AssistantView::statusTone(model_)), statusText_->font());
    settings_->setAccessibleName(lookup.plain(QStringLiteral("Settings")));
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel());
    const QWidget* footer = findChild<QWidget*>(QStringLiteral("statusFooter"));
    painter.fillRect(QRect(0, footer->y(), width(), 1), Theme::border());
}

} // namespace tarnwick
