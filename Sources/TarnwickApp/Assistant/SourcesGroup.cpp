#include "TarnwickApp/Assistant/SourcesGroup.h"

#include "TarnwickApp/Assistant/EvidenceList.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/AccessibleState.h"
#include "TarnwickApp/Look/RingedToolButton.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
SourcesGroup::SourcesGroup(Lookup lookup, QList<QJsonObject> evidence, bool open, QWidget* parent)
    : RoundedPanel(Theme::panel(), Theme::border(), parent), lookup_(std::move(lookup)),
      evidence_(std::move(evidence)), header_(new RingedToolButton(6, this)) {
    setObjectName(QStringLiteral("sources"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    header_->setObjectName(QStringLiteral("sourcesHeader"));
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setFont(tarnwick::font(TextStyle::callout, QFont::DemiBold));
    setTextColor(header_, Theme::text());
    header_->setText(title(lookup_, evidence_.size()));
    layout->addWidget(header_, 0, Qt::AlignLeft);
    reveal(open);
    connect(header_, &QToolButton::clicked, this, [this] {
        reveal(!open_);
        emit openChanged(open_);
    });
}

QString SourcesGroup::title(const Lookup& lookup, qsizetype count) {
    const QLocale locale(lookup.language == QStringLiteral("ru") ? QStringLiteral("ru_RU")
                                                                 : QStringLiteral("en_US"));
    return lookup.text(QStringLiteral("Sources ({count})"),
                       {{QStringLiteral("count"), locale.toString(qint64(count))}});
}

void SourcesGroup::setOpen(bool open) {
    if (open == open_)
        return;
    reveal(open);
    emit openChanged(open);
}

void SourcesGroup::reveal(bool open) {
    open_ = open;
    setAccessibleExpanded(header_, open);
    header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    if (open && !body_)
        buildEntries();
    if (body_)
        body_->setVisible(open);
}

void SourcesGroup::buildEntries() {
    body_ = new EvidenceList(lookup_, evidence_, this);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(body_);
}

} // namespace tarnwick
