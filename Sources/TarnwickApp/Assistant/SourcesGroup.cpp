#include "TarnwickApp/Assistant/SourcesGroup.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/KeyOrder.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/AccessibleState.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

QString textOf(const QJsonObject& item, const QString& key) {
    const QJsonValue value = item.value(key);
    return value.isString() ? value.toString() : QString();
}

QWidget* headingRow(const QJsonObject& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* id =
        makeLabel(textOf(item, QStringLiteral("id")), Format::plain,
                  tarnwick::font(TextStyle::monospacedCaption), Theme::focus(), false, row);
    // Identifiers are short: they keep their own width beside the title.
    id->setWordWrap(false);
    layout->addWidget(id, 0, Qt::AlignVCenter);
    layout->addWidget(makeLabel(textOf(item, QStringLiteral("title")), Format::plain,
                                tarnwick::font(TextStyle::body, QFont::Bold), Theme::text(), false,
                                row),
                      1, Qt::AlignVCenter);
    return row;
}

QString sourceLine(const Lookup& lookup, const QJsonObject& item) {
    const QJsonValue measured = item.value(QStringLiteral("measured_at"));
    return textOf(item, QStringLiteral("source")) + QStringLiteral(" · ") +
           (measured.isString() ? measured.toString()
                                : lookup.plain(QStringLiteral("measurement time unknown")));
}

QWidget* entry(const Lookup& lookup, const QJsonObject& item, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("evidence"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(4);
    layout->addWidget(headingRow(item, box));
    layout->addWidget(makeLabel(sourceLine(lookup, item), Format::plain,
                                tarnwick::font(TextStyle::monospacedCaption), Theme::muted(), false,
                                box));
    const QJsonValue facts = item.value(QStringLiteral("facts"));
    if (!facts.isObject())
        return box;
    const QJsonObject record = facts.toObject();
    for (const QString& key : sortedKeys(record.keys())) {
        const QString line =
            key + QStringLiteral(": ") + AssistantView::describe(record.value(key));
        QLabel* fact = makeLabel(line, Format::plain, tarnwick::font(TextStyle::callout),
                                 Theme::text(), true, box);
        fact->setObjectName(QStringLiteral("fact"));
        layout->addWidget(fact);
    }
    return box;
}

} // namespace

SourcesGroup::SourcesGroup(Lookup lookup, QList<QJsonObject> evidence, bool open, QWidget* parent)
    : RoundedPanel(Theme::panel(), Theme::border(), parent), lookup_(std::move(lookup)),
      evidence_(std::move(evidence)), header_(new QToolButton(this)) {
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
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("sourcesBody"));
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QJsonObject& item : evidence_)
        layout->addWidget(entry(lookup_, item, body_));
    static_cast<QVBoxLayout*>(this->layout())->addWidget(body_);
}

} // namespace tarnwick
